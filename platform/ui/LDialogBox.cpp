#include "LDialogBox.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QWindow>

#include "LControls.h"
#include "UModalScript.h"
#include "UReanimator.h"

namespace
{
// Keys typed at a dialog that is not on the screen yet were meant for something the user can
// see: a dialog opened by a double click took the name typed right after it, and once the next
// command's shortcut and a path, and renamed a layer to that path. A dialog's window takes keys
// only once it is exposed; Qt paints a window when its exposure is handled, so by the time a
// later key is read, the dialog is on the screen.
class CDialogArrival : public QObject
{
public:
    static void Install()
    {
        static CDialogArrival* filter = nullptr;
        if (filter == nullptr && qApp != nullptr)
        {
            filter = new CDialogArrival;
            qApp->installEventFilter(filter);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type())
        {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            return IsUnshownDialog(watched);
        default:
            return false;
        }
    }

private:
    static bool IsUnshownDialog(QObject* object)
    {
        const auto* widget = qobject_cast<QWidget*>(object);
        if (widget == nullptr)
            return false;
        const QWidget* top = widget->window();
        // A script answering in a test is no one typing ahead of the screen.
        if (top->windowType() != Qt::Dialog || UModalScript::IsActive())
            return false;
        const QWindow* handle = top->windowHandle();
        return handle == nullptr || !handle->isExposed();
    }
};
} // namespace

LDialogBox::LDialogBox(const SPaneSpec& spec, LCommander* super) : LWindow(spec, super)
{
    QWidget* widget = GetWidget();
    // Parented, the window system keeps the dialog over its window (transient-for) and Select
    // places it there, rather than at the screen's corner.
    if (QWidget* parent = LWindow::DialogParent(); parent != nullptr && parent != widget)
        widget->setParent(parent, widget->windowFlags() | Qt::Dialog);
    widget->setWindowFlag(Qt::Dialog, true);
    widget->setWindowModality(Qt::ApplicationModal);
    CDialogArrival::Install();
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
