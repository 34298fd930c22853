#include "LDialogBox.h"

#include <QMainWindow>

#include "LControls.h"
#include "UReanimator.h"

LDialogBox::LDialogBox(const SPaneSpec& spec, LCommander* super) : LWindow(spec, super)
{
    QWidget* widget = GetWidget();
    // Parented, the window system keeps the dialog over its window (transient-for) and Select
    // places it there, rather than at the screen's corner.
    if (QWidget* parent = LWindow::DialogParent(); parent != nullptr && parent != widget)
        widget->setParent(parent, widget->windowFlags() | Qt::Dialog);
    widget->setWindowFlag(Qt::Dialog, true);
    widget->setWindowModality(Qt::ApplicationModal);
}

void LDialogBox::FinishCreateSelf()
{
    UReanimator::LinkListenerToControls(this, this);
}

void LDialogBox::ListenToMessage(MessageT message, void*)
{
    if (m_sink)
        m_sink(message);
}

namespace
{
LPushButton* FindButtonIn(const LView* view, bool bDefault)
{
    for (LPane* p : view->GetSubPanes())
    {
        if (auto* b = dynamic_cast<LPushButton*>(p);
            b != nullptr && (bDefault ? b->IsDefaultButton() : b->IsCancelButton()))
            return b;
        if (auto* v = dynamic_cast<LView*>(p))
            if (LPushButton* b = FindButtonIn(v, bDefault))
                return b;
    }
    return nullptr;
}
} // namespace

LPushButton* LDialogBox::FindButton(bool bDefault) const
{
    return FindButtonIn(this, bDefault);
}
LPushButton* LDialogBox::GetDefaultButton() const
{
    return FindButton(true);
}
LPushButton* LDialogBox::GetCancelButton() const
{
    return FindButton(false);
}

bool LDialogBox::HandleKeyPress(const SKeyEvent& key)
{
    LPushButton* button = nullptr;
    if (key.nKey == Qt::Key_Return || key.nKey == Qt::Key_Enter)
        button = GetDefaultButton();
    else if (key.nKey == Qt::Key_Escape)
        button = GetCancelButton();
    if (button != nullptr && button->IsEnabled())
    {
        button->SimulateHotSpotClick();
        return true;
    }
    // A modal dialog is where its keys end: one it leaves unused would otherwise climb the
    // commanders above it and act on the window behind, unseen.
    if (GetWidget()->isModal())
        return false;
    return LWindow::HandleKeyPress(key);
}

void LDialogBox::AttemptClose()
{
    if (LPushButton* cancel = GetCancelButton())
        cancel->SimulateHotSpotClick();
    else
        ListenToMessage(msg_Cancel, nullptr);
}
