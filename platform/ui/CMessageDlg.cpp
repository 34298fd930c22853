/*
 * Asks the user questions in modal dialogs and turns the button pressed into a return value.
 * AfxMessageBox and LvAlert fill in a CMessageDlg and run it through DoModal, which knows only OK
 * and Cancel. LvAskSaveChangesAs has up to four answers, so it drives a StDialogHandler itself;
 * LvAskSaveChanges and LvAskAboutChangedFile are built on it. Both paths set the text first and
 * then let the dialog grow to fit it.
 */
#include "CMessageDlg.h"

#include "UModalScript.h"

#include <QLabel>

namespace
{
// A longer text (a file's path and the system's reason) gets the lines it needs: the dialog
// grows and its buttons move down by the same, so no line is cut off at the bottom.
void GrowToFitText(LDialogBox& dialog, LStaticText& message, std::initializer_list<PaneIDT> buttons)
{
    auto* label = qobject_cast<QLabel*>(message.GetWidget());
    if (label == nullptr || !label->wordWrap())
        return;
    // If the text needs 95 pixels and its frame has 60, the dialog and the text grow by 35 and the
    // buttons move down by 35. A shorter text never shrinks the dialog.
    const int more = label->heightForWidth(message.GetFrameSize().width()) - message.GetFrameSize().height();
    if (more <= 0)
        return;
    dialog.ResizeFrameBy(0, more, false);
    message.ResizeFrameBy(0, more, false);
    for (PaneIDT id : buttons)
        dialog.FindRequiredPane<LPane>(id)->MoveBy(0, more, false);
}
} // namespace

void CMessageDlg::InitDialog()
{
    auto* okay = m_pDialog->FindRequiredPane<LPushButton>(LvFourCC("okay"));
    auto* cancel = m_pDialog->FindRequiredPane<LPushButton>(LvFourCC("canc"));
    auto* text = m_pDialog->FindRequiredPane<LStaticText>(LvFourCC("mesg"));
    // Null keeps the text that the layout brought.
    if (m_pText != nullptr)
        text->SetDescriptor(m_pText);
    if (m_bYesNo)
    {
        okay->SetDescriptor("Yes");
        cancel->SetDescriptor("No");
    }
    // This comes after the Yes and No labels, so a single button's label wins when both are set.
    if (!m_strOnlyButton.empty())
    {
        okay->SetDescriptor(m_strOnlyButton);
        cancel->Hide();
    }
    if (!m_strTitle.empty())
        m_pDialog->SetTitle(m_strTitle);
    // The height is measured last, because it depends on the text set above.
    GrowToFitText(*m_pDialog, *text, {LvFourCC("okay"), LvFourCC("canc")});
}

int AfxMessageBox(const char* text, int type)
{
    CMessageDlg dlg;
    dlg.m_bYesNo = type == 1;
    if (type == kMessageOKOnly)
        dlg.m_strOnlyButton = "OK";
    // Only the pointer is kept, so the text must stay valid until DoModal returns.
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
    return LvAskSaveChangesAs(text, "Save");
}

int LvAskSaveChangesAs(const std::string& text, const std::string& saveButton,
                       const std::string& dontSaveButton, const std::string& fourthButton)
{
    // The keyboard target goes back where it was once the question is gone, as after any modal
    // dialog: otherwise it falls with the dialog's commanders to nobody, and the menus stay dead
    // after a Cancel until something else is clicked.
    LCommander* previous = LCommander::GetTarget();
    // Declared before the commander and the handler, this is destroyed after them, on every return
    // and on an exception. The previous target may have been destroyed while the question was up,
    // hence the IsAlive test.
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
    auto* message = dialog->FindRequiredPane<LStaticText>(LvFourCC("mesg"));
    message->SetDescriptor(text);
    dialog->FindRequiredPane<LPushButton>(LvFourCC("okay"))->SetDescriptor(saveButton);
    if (!dontSaveButton.empty())
        dialog->FindRequiredPane<LPushButton>(kDontSaveButtonID)->SetDescriptor(dontSaveButton);
    auto* fourth = dialog->FindRequiredPane<LPushButton>(kFourthButtonID);
    if (fourthButton.empty())
        fourth->Hide();
    else
        fourth->SetDescriptor(fourthButton);
    GrowToFitText(*dialog, *message,
                  {LvFourCC("okay"), LvFourCC("canc"), kDontSaveButtonID, kFourthButtonID});
    dialog->Select();
    UModalScript::RecordShown(kSaveChangesDialogID, *dialog);
    // A message that matches none of the four answers is dropped and the wait goes on. A script
    // that runs out still ends the loop, since DoDialog then delivers msg_Cancel.
    for (;;)
    {
        const MessageT message = handler.DoDialog();
        if (message == msg_OK)
            return kSaveChangesSave;
        if (message == msg_Cancel)
            return kSaveChangesCancel;
        if (message == static_cast<MessageT>(kDontSaveButtonID))
            return kSaveChangesDontSave;
        if (message == static_cast<MessageT>(kFourthButtonID))
            return kSaveChangesFourth;
    }
}

// The buttons are relabelled, so the answers change meaning: kSaveChangesDontSave comes from
// "Replace", and the real "Don't Save" is the fourth button. Without bDontSave its label is empty,
// which hides it.
LvChangedFileAnswer LvAskAboutChangedFile(const std::string& text, const std::function<bool()>& saveAs,
                                          bool bDontSave)
{
    for (;;)
    {
        const int answer = LvAskSaveChangesAs(text, "Save As...", "Replace", bDontSave ? "Don't Save" : "");
        if (answer == kSaveChangesCancel)
            return LvChangedFileAnswer::kCancel;
        if (answer == kSaveChangesDontSave)
            return LvChangedFileAnswer::kReplace;
        if (answer == kSaveChangesFourth)
            return LvChangedFileAnswer::kDontSave;
        // The question's dialog is already gone when saveAs runs, and a false result brings it up
        // anew.
        if (saveAs())
            return LvChangedFileAnswer::kSavedAs;
    }
}
