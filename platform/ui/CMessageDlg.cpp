#include "CMessageDlg.h"

#include "UModalScript.h"

void CMessageDlg::InitDialog()
{
    auto* okay = m_pDialog->FindRequiredPane<LPushButton>(LvFourCC("okay"));
    auto* cancel = m_pDialog->FindRequiredPane<LPushButton>(LvFourCC("canc"));
    auto* text = m_pDialog->FindRequiredPane<LStaticText>(LvFourCC("mesg"));
    if (m_pText != nullptr)
        text->SetDescriptor(m_pText);
    if (m_bYesNo)
    {
        okay->SetDescriptor("Yes");
        cancel->SetDescriptor("No");
    }
    if (!m_strOnlyButton.empty())
    {
        okay->SetDescriptor(m_strOnlyButton);
        cancel->Hide();
    }
    if (!m_strTitle.empty())
        m_pDialog->SetTitle(m_strTitle);
}

int AfxMessageBox(const char* text, int type)
{
    CMessageDlg dlg;
    dlg.m_bYesNo = type == 1;
    if (type == kMessageOKOnly)
        dlg.m_strOnlyButton = "OK";
    dlg.m_pText = text;
    LCommander commander;
    return dlg.DoModal(&commander, kMessageDialogID);
}

int LvAlert(const std::string& title, const std::string& text, const std::string& button)
{
    CMessageDlg dlg;
    dlg.m_pText = text.c_str();
    dlg.m_strOnlyButton = button;
    dlg.m_strTitle = title;
    LCommander commander;
    return dlg.DoModal(&commander, kMessageDialogID);
}

int LvAskSaveChanges(const std::string& documentName, const std::string& appName, bool bQuitting)
{
    std::string text =
        "Do you want to save the changes you made in the document \u201C" + documentName + "\u201D";
    text += bQuitting ? " before quitting " + appName + "?" : " before closing it?";
    text += "\n\nYour changes will be lost if you don't save them.";

    // The keyboard target goes back where it was once the question is gone, as after any modal
    // dialog: otherwise it falls with the dialog's commanders to nobody, and the menus stay dead
    // after a Cancel until something else is clicked.
    LCommander* previous = LCommander::GetTarget();
    struct StRestore
    {
        LCommander* previous;
        ~StRestore()
        {
            if (LCommander::IsAlive(previous))
                LCommander::SwitchTarget(previous);
        }
    } restore{previous};
    LCommander commander;
    StDialogHandler handler(kSaveChangesDialogID, &commander);
    LDialogBox* dialog = handler.GetDialog();
    dialog->FindRequiredPane<LStaticText>(LvFourCC("mesg"))->SetDescriptor(text);
    dialog->Select();
    UModalScript::RecordShown(kSaveChangesDialogID, *dialog);
    for (;;)
    {
        const MessageT message = handler.DoDialog();
        if (message == msg_OK)
            return kSaveChangesSave;
        if (message == msg_Cancel)
            return kSaveChangesCancel;
        if (message == static_cast<MessageT>(kDontSaveButtonID))
            return kSaveChangesDontSave;
    }
}
