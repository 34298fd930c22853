/*
 * Asks for a library emitter's name in a modal dialog. Ask registers the class and layout, and its
 * CRun helper copies the caller's name into the dialog and fills the field. On OK, ListenToMessage
 * moves the typed text into m_strName, from where CRun hands it back to the caller.
 */
#include "CAddToLibNameDlg.h"

#include "CDialog.h"
#include "LControls.h"
#include "LException.h"
#include "LvUiTypes.h"
#include "ULayoutSpecs.h"
#include "UReanimator.h"
#include "URegistrar.h"

#include <string>

namespace
{
SPaneSpec AddToLibNameLayout()
{
    using U = ULayoutSpecs;
    SPaneSpec d = U::Pane(CAddToLibNameDlg::class_ID, kPaneIDNone, QRect(0, 0, 400, 140), "Add to Library");
    d.arrSubPanes.push_back(
        U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(20, 16, 360, 22), "Name of the new library emitter:"));
    SPaneSpec field = U::Pane(LvFourCC("etxt"), CAddToLibNameDlg::kPaneName, QRect(20, 44, 360, 26));
    field.nMax = static_cast<int>(CLvString::kMaxLength);
    d.arrSubPanes.push_back(std::move(field));
    U::AddOkCancel(d);
    return d;
}
} // namespace

CAddToLibNameDlg::CAddToLibNameDlg(const SPaneSpec& spec, LCommander* super) : LDialogBox(spec, super) {}

void CAddToLibNameDlg::Register()
{
    // Ask calls this on each run; the flag limits the registration to the first call.
    static bool bDone = false;
    if (bDone)
        return;
    bDone = true;
    URegistrar::RegisterClass<CAddToLibNameDlg>(class_ID);
    UReanimator::RegisterLayout(kResID, AddToLibNameLayout);
}

void CAddToLibNameDlg::DrawSelf(QPainter& painter)
{
    ShowName();
    LDialogBox::DrawSelf(painter);
}

void CAddToLibNameDlg::ShowName()
{
    // The fill happens once. Without this guard each repaint through DrawSelf would overwrite what
    // the user has typed.
    if (!m_bFirstDraw)
        return;
    m_bFirstDraw = 0;
    auto* field = FindRequiredPane<LEditText>(kPaneName);
    SetLatentSub(field);
    field->SetText(LvCutUtf8(static_cast<const char*>(m_strName), kMaxShownName));
    LCommander::SwitchTarget(field);
    field->SelectAll();
}

void CAddToLibNameDlg::ListenToMessage(MessageT message, void* ioParam)
{
    if (message == msg_OK)
    {
        // The string's storage holds the text, cut on a character boundary when longer.
        m_strName =
            LvCutUtf8(FindRequiredPane<LEditText>(kPaneName)->GetText(), CLvString::kMaxLength).c_str();
    }
    // The base class gets the message last, so m_strName already holds the typed text when OnOK
    // reads it.
    LDialogBox::ListenToMessage(message, ioParam);
}

bool CAddToLibNameDlg::Ask(LCommander* commander, CLvString& name)
{
    class CRun : public CDialog
    {
    public:
        explicit CRun(CLvString& name) : m_name(name) {}
        void InitDialog() override
        {
            CAddToLibNameDlg* dlg = Dialog();
            // The name must be set before ShowName, which uses up m_bFirstDraw and would otherwise
            // leave the default "unnamed" in the field.
            dlg->m_strName = m_name;
            dlg->ShowName();
        }
        // This is the only write to the caller's string, so a cancelled dialog leaves it as it
        // was.
        void OnOK() override { m_name = Dialog()->m_strName; }

    private:
        CAddToLibNameDlg* Dialog() const
        {
            auto* dlg = dynamic_cast<CAddToLibNameDlg*>(m_pDialog);
            if (dlg == nullptr)
                throw LException(err_NilPointer, "add-to-library name dialog");
            return dlg;
        }
        CLvString& m_name;
    };
    // The layout has to be known under kResID before DoModal asks for it.
    Register();
    CRun run(name);
    return run.DoModal(commander, kResID) == kDialogOK;
}
