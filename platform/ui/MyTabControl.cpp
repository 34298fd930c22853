/*
 * Keeps a dialog's tree in step with its page tabs and its preview plain while a colour is picked.
 * A press on the other page's tab clears mTreeSynced; the next change of value sends
 * msg_SwitchPage to the control itself, which selects the tree row and sets the flag again. Page
 * changes made while the flag is set leave the tree alone.
 */
#include "MyTabControl.h"

#include <QMouseEvent>
#include <QTabBar>

#include "LView.h"

MyTabControl::MyTabControl(const SPaneSpec& spec, LView* super) : LTabsControl(spec, super) {}

bool MyTabControl::HandleWidgetEvent(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress)
    {
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint pt = me->position().toPoint();
        // A click on the tab of the page not shown is the user switching pages.
        const int tab = static_cast<QTabBar*>(GetWidget())->tabAt(pt) + 1;
        // tabAt counts from 0 and gives -1 off the tabs, so tab is 0 there and matches neither
        // page.
        if (me->button() == Qt::LeftButton && pt.y() <= GetFrameSize().height() &&
            ((tab == 1 && GetValue() == 2) || (tab == 2 && GetValue() == 1)))
            mTreeSynced = false;
    }
    return LTabsControl::HandleWidgetEvent(event);
}

void MyTabControl::SetValue(std::int32_t value)
{
    const std::int32_t old = GetValue();
    LTabsControl::SetValue(value);
    // The value is read back after the base call, so only a change that took effect is announced.
    if (GetValue() != old)
    {
        std::int32_t page = GetValue();
        ListenToMessage(msg_SwitchPage, &page);
    }
}

void MyTabControl::ListenToMessage(MessageT message, void* ioParam)
{
    if (message != msg_SwitchPage || mTreeSynced)
        return;
    // Set before the selection, so a switch message that arrives while SelectEmitter runs returns
    // at once.
    mTreeSynced = true;
    const std::int32_t page = ioParam != nullptr ? *static_cast<std::int32_t*>(ioParam) : GetValue();
    LView* view = GetSuperView();
    auto* tree = dynamic_cast<CEmitterTreeSelector*>(view != nullptr ? view->FindPaneByID(kTreeID) : nullptr);
    if (tree == nullptr)
        throw LException(err_NilPointer, "pane 'CAST'");
    tree->SelectEmitter(page == 1);
}

MyLGAColorSwatchControl::MyLGAColorSwatchControl(const SPaneSpec& spec, LView* super)
    : LColorSwatch(spec, super)
{
}

void MyLGAColorSwatchControl::ClickSelf(const SMouseDownEvent& event)
{
    if (!IsEnabled())
        return;
    if (mOwnerDlg != nullptr)
        mOwnerDlg->SetPreviewPlainDrawing(true);
    // The pick itself stays quiet: the one broadcast of a click comes when it is done.
    StopBroadcasting();
    try
    {
        LColorSwatch::ClickSelf(event);
    }
    catch (...)
    {
        // Undone before rethrowing, or a failed pick would leave the swatch silent and the preview
        // plain.
        StartBroadcasting();
        if (mOwnerDlg != nullptr)
            mOwnerDlg->SetPreviewPlainDrawing(false);
        throw;
    }
    StartBroadcasting();
    // Comes after StartBroadcasting, since DoneTracking sends the click's one message.
    DoneTracking(1, true);
}

void MyLGAColorSwatchControl::DoneTracking(std::int16_t, bool)
{
    if (mOwnerDlg != nullptr)
        mOwnerDlg->SetPreviewPlainDrawing(false);
    // Listeners get a pointer to this local, good only during the broadcast.
    RGBColor color = GetSwatchColor();
    if (GetValueMessage() != msg_Nothing)
        BroadcastMessage(GetValueMessage(), &color);
}
