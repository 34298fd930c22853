#include "CDialog.h"

#include <QEventLoop>

#include "LControl.h"
#include "UReanimator.h"

bool gFocusLocked = false;
bool CDialog::sLocksFocus = true;

StDialogHandler::StDialogHandler(ResIDT resID, LCommander* superCommander)
    : LCommander(superCommander), m_nResID(resID)
{
    m_pDialog.reset(UReanimator::CreateView<LDialogBox>(resID, this));
    m_pDialog->SetMessageSink([this](MessageT message) { Post(message); });
    if (UModalScript::IsActive())
    {
        m_bScripted = true;
        if (auto answer = UModalScript::TakeAnswer(resID))
            m_arrSteps.assign(answer->arrSteps.begin(), answer->arrSteps.end());
    }
}

StDialogHandler::~StDialogHandler()
{
    if (m_pLoop != nullptr)
        m_pLoop->quit();
    m_pDialog.reset();
}

void StDialogHandler::Post(MessageT message)
{
    m_arrMessages.push_back(message);
    if (m_pLoop != nullptr)
        m_pLoop->quit();
}

bool StDialogHandler::RunScriptStep()
{
    if (m_arrSteps.empty())
        return false;
    const SModalStep step = m_arrSteps.front();
    m_arrSteps.pop_front();
    if (step.nClickPane != kPaneIDNone)
        m_pDialog->FindRequiredPane<LControl>(step.nClickPane)->SimulateHotSpotClick();
    if (step.nMessage != msg_Nothing)
        Post(step.nMessage);
    if (step.action)
        step.action(*m_pDialog);
    return true;
}

MessageT StDialogHandler::DoDialog()
{
    while (m_arrMessages.empty())
    {
        if (m_bScripted)
        {
            // With the script used up, nobody is there to answer: the dialog is cancelled.
            if (!RunScriptStep())
                Post(msg_Cancel);
            continue;
        }
        QEventLoop loop;
        m_pLoop = &loop;
        // Once the program quits (a quit signal during the dialog), every further loop ends at
        // once: the dialog is cancelled instead of spinning.
        const int ended = loop.exec();
        m_pLoop = nullptr;
        if (ended < 0 && m_arrMessages.empty())
            Post(msg_Cancel);
    }
    const MessageT message = m_arrMessages.front();
    m_arrMessages.pop_front();
    return message;
}

namespace
{
// gFocusLocked is set exactly while the dialog runs, also when the dialog fails.
class StFocusLock
{
public:
    explicit StFocusLock(bool bLock) : m_bLock(bLock)
    {
        if (m_bLock)
            gFocusLocked = true;
    }
    ~StFocusLock()
    {
        if (m_bLock)
            gFocusLocked = false;
    }
    StFocusLock(const StFocusLock&) = delete;
    StFocusLock& operator=(const StFocusLock&) = delete;

private:
    bool m_bLock;
};
} // namespace

int CDialog::DoModal(LCommander* superCommander, ResIDT resID)
{
    StFocusLock lock(sLocksFocus);
    LCommander* previousTarget = LCommander::GetTarget();
    struct StEnd
    {
        CDialog* dlg;
        LCommander* previous;
        ~StEnd()
        {
            dlg->m_pDialog = nullptr;
            dlg->m_bRunning = false;
            if (LCommander::IsAlive(previous))
                LCommander::SwitchTarget(previous);
        }
    };
    // The handler goes first when the scope ends, so the target is restored after the
    // dialog is gone.
    StEnd end{this, previousTarget};
    StDialogHandler handler(resID, superCommander);
    m_pDialog = handler.GetDialog();
    InitDialog();
    m_pDialog->Select();
    UModalScript::RecordShown(resID, *m_pDialog);

    m_nResult = kDialogCancel;
    m_bRunning = true;
    while (m_bRunning)
    {
        const MessageT message = handler.DoDialog();
        if (message == msg_Cancel)
        {
            OnCancel();
            break;
        }
        if (message == msg_OK)
        {
            OnOK();
            m_nResult = kDialogOK;
            break;
        }
    }
    return m_nResult;
}
