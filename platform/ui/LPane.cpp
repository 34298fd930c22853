#include "LPane.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>

#include "LView.h"
#include "LWindow.h"
#include "UEventLoop.h"
#include "UModifiers.h"
#include "UTickClock.h"

LPane* LPane::sLastPaneMoused = nullptr;
LView* LPane::sDefaultView = nullptr;

namespace
{
const char* const kPaneProperty = "lvPane";

// One filter serves every pane: it turns the widget's events into pane calls.
class LPaneEventFilter : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        LPane* pane = widget != nullptr ? LPane::FromWidget(widget) : nullptr;
        bool bHandled = false;
        if (pane != nullptr)
            LvGuardEvent([&] { bHandled = pane->HandleWidgetEvent(event); });
        return bHandled;
    }
};

LPaneEventFilter& PaneFilter()
{
    static auto* filter = new LPaneEventFilter;
    return *filter;
}
} // namespace

LPane::LPane(const SPaneSpec& spec, LView* super, QWidget* widget)
    : m_nPaneID(spec.nPaneID), m_pSuperView(super), m_pWidget(widget), m_strDescriptor(spec.strText)
{
    if (m_pWidget == nullptr)
        m_pWidget = new LPaneWidget;
    m_pWidget->setProperty(kPaneProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    m_pWidget->installEventFilter(&PaneFilter());
    if (super != nullptr)
    {
        m_pWidget->setParent(super->GetContentWidget());
        super->AddSubPane(this);
        m_pWidget->setVisible(spec.bVisible);
    }
    if (!spec.rFrame.isNull())
        m_pWidget->setGeometry(spec.rFrame);
    m_pWidget->setEnabled(spec.bEnabled);
    m_frameBinding = spec.frameBinding;
}

LPane::~LPane()
{
    if (sLastPaneMoused == this)
        sLastPaneMoused = nullptr;
    if (m_pSuperView != nullptr)
        m_pSuperView->RemoveSubPane(this);
    if (m_pWidget != nullptr)
    {
        m_pWidget->setProperty(kPaneProperty, QVariant());
        delete m_pWidget.data();
    }
}

LPane* LPane::FromWidget(const QWidget* widget)
{
    const QVariant v = widget->property(kPaneProperty);
    return v.isValid() ? reinterpret_cast<LPane*>(v.value<quintptr>()) : nullptr;
}

LWindow* LPane::GetWindow() const
{
    const LPane* p = this;
    while (p->m_pSuperView != nullptr)
        p = p->m_pSuperView;
    return dynamic_cast<LWindow*>(const_cast<LPane*>(p));
}

LPane* LPane::FindPaneByID(PaneIDT id)
{
    return id == m_nPaneID ? this : nullptr;
}

LPane* LPane::FindDeepestSubPaneAt(QPoint portPt)
{
    return IsVisible() && CalcPortFrameRect().contains(portPt) ? this : nullptr;
}

void LPane::Show()
{
    if (m_pWidget->isHidden())
    {
        m_pWidget->show();
        ShowSelf();
    }
}

void LPane::Hide()
{
    if (!m_pWidget->isHidden())
    {
        m_pWidget->hide();
        HideSelf();
    }
}

bool LPane::IsVisible() const
{
    return m_pWidget != nullptr && m_pWidget->isVisible();
}
void LPane::Enable()
{
    m_pWidget->setEnabled(true);
}
void LPane::Disable()
{
    m_pWidget->setEnabled(false);
}
bool LPane::IsEnabled() const
{
    return m_pWidget->isEnabled();
}
bool LPane::IsActive() const
{
    return m_pWidget != nullptr && m_pWidget->isActiveWindow();
}

QSize LPane::GetFrameSize() const
{
    return m_pWidget->size();
}

QSize LPane::GetWantedFrameSize() const
{
    // A pane inside a window that has a window of its own (the GL panes and the views that hold
    // them) hears each size back from the window system, late on a busy display: what its
    // widget shows then may be a size asked for earlier, not one set from outside, and
    // following it would keep the difference for good. Nothing but its view sizes such a pane.
    // A top-level window is sized from outside too, by the user: it follows what it shows.
    if (m_szShown.isValid() && m_pWidget->internalWinId() != 0 && !m_pWidget->isWindow())
        return m_szWanted;
    return m_pWidget->size() == m_szShown ? m_szWanted : m_pWidget->size();
}

QRect LPane::CalcPortFrameRect() const
{
    const LWindow* window = GetWindow();
    if (window == nullptr)
        return QRect(QPoint(0, 0), GetFrameSize());
    if (window == this)
        return QRect(QPoint(0, 0), window->GetContentWidget()->size());
    const QPoint topLeft = m_pWidget->mapTo(window->GetContentWidget(), QPoint(0, 0));
    return QRect(topLeft, GetFrameSize());
}

QPoint LPane::PortToLocalPoint(QPoint portPt) const
{
    return portPt - CalcPortFrameRect().topLeft();
}
QPoint LPane::LocalToPortPoint(QPoint localPt) const
{
    return localPt + CalcPortFrameRect().topLeft();
}

QPoint LPane::GlobalToPortPoint(QPoint globalPt) const
{
    const LWindow* window = GetWindow();
    const QWidget* port = window != nullptr ? window->GetContentWidget() : m_pWidget.data();
    return port->mapFromGlobal(globalPt);
}

void LPane::ResizeFrameBy(int dw, int dh, bool bRefresh)
{
    // Counted from the wanted size, so a pane squeezed below nothing by a shrinking window
    // gets its old size back when the window grows again.
    const QSize wanted = GetWantedFrameSize() + QSize(dw, dh);
    m_pWidget->resize(wanted.expandedTo(QSize(0, 0)));
    m_szWanted = wanted;
    m_szShown = m_pWidget->size();
    if (bRefresh)
        Refresh();
}

SFrameAdaptation LvFrameAdaptation(const SPaneBindings& binding, int dw, int dh)
{
    SFrameAdaptation a;
    if (binding.bRight)
    {
        if (binding.bLeft)
            a.grow.setWidth(dw);
        else
            a.move.setX(dw);
    }
    if (binding.bBottom)
    {
        if (binding.bTop)
            a.grow.setHeight(dh);
        else
            a.move.setY(dh);
    }
    return a;
}

void LPane::AdaptToSuperFrameSize(int dw, int dh, bool bRefresh)
{
    const SFrameAdaptation a = LvFrameAdaptation(m_frameBinding, dw, dh);
    if (!a.grow.isNull())
        ResizeFrameBy(a.grow.width(), a.grow.height(), bRefresh);
    if (!a.move.isNull())
        MoveBy(a.move.x(), a.move.y(), bRefresh);
}

void LPane::MoveBy(int dh, int dv, bool bRefresh)
{
    m_pWidget->move(m_pWidget->pos() + QPoint(dh, dv));
    if (bRefresh)
        Refresh();
}

void LPane::ResizeFrameTo(int w, int h, bool bRefresh)
{
    // From the size ResizeFrameBy counts from, or the pane lands off by what they differ.
    const QSize base = GetWantedFrameSize();
    ResizeFrameBy(w - base.width(), h - base.height(), bRefresh);
}

void LPane::PlaceInSuperFrameAt(int x, int y, bool bRefresh)
{
    MoveBy(x - m_pWidget->x(), y - m_pWidget->y(), bRefresh);
}

// A scroll area paints its contents in its inner view; updating only the frame around it
// would leave the old contents showing until something else repaints them.
void LPane::Refresh()
{
    PictureOutdated();
    // A scroll bar repaints itself when its range or place changes. Left in the region, every
    // refresh of the pane around it would paint it again, which for a long bar costs as much
    // as the pane's own drawing.
    QRegion region(m_pWidget->rect());
    for (const QScrollBar* bar : m_pWidget->findChildren<QScrollBar*>())
        if (bar->isVisible())
            region -= QRect(bar->mapTo(m_pWidget, QPoint(0, 0)), bar->size());
    m_pWidget->update(region);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(m_pWidget))
        area->viewport()->update();
}
void LPane::Draw()
{
    PictureOutdated();
    m_pWidget->repaint();
    if (auto* area = qobject_cast<QAbstractScrollArea*>(m_pWidget))
        area->viewport()->repaint();
}

void LPane::FinishCreate()
{
    if (m_bFinished)
        return;
    m_bFinished = true;
    FinishCreateSelf();
}

void LPane::Click(const SMouseDownEvent& event)
{
    SMouseDownEvent copy = event;
    if (ExecuteAttachments(msg_Click, &copy))
        ClickSelf(event);
}

SMouseDownEvent LvMakeMouseDownEvent(const LPane& pane, QPoint localPt, int nButton, std::uint16_t modifiers,
                                     std::uint32_t timeMs)
{
    SMouseDownEvent ev;
    ev.whereLocal = localPt;
    ev.wherePort = pane.LocalToPortPoint(localPt);
    ev.nButton = nButton;
    ev.macEvent.what = kMouseDownEvent;
    ev.macEvent.when = static_cast<std::uint32_t>(timeMs * kTicksPerSecond / 1000.0);
    ev.macEvent.where = pane.GetWidget()->mapToGlobal(localPt);
    ev.macEvent.modifiers = modifiers;
    return ev;
}

bool LPane::HandleWidgetEvent(QEvent* event)
{
    switch (event->type())
    {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton)
            Click(LvMakeMouseDownEvent(*this, me->position().toPoint(), 1,
                                       UModifiers::FromQt(me->modifiers()),
                                       static_cast<std::uint32_t>(me->timestamp())));
        return false;
    }
    case QEvent::ContextMenu: {
        auto* ce = static_cast<QContextMenuEvent*>(event);
        // The menu key asks for a menu without pointing at anything: no button.
        const int button = ce->reason() == QContextMenuEvent::Mouse ? 2 : 0;
        SMouseDownEvent ev =
            LvMakeMouseDownEvent(*this, ce->pos(), button, UModifiers::FromQt(ce->modifiers()),
                                 UTickClock::TickCount() * 1000 / 60);
        // An attachment that shows a menu tells the host not to go on.
        return !ExecuteAttachments(msg_ContextClick, &ev);
    }
    default:
        return false;
    }
}

LPaneWidget::LPaneWidget(QWidget* parent) : QWidget(parent) {}

void LPaneWidget::paintEvent(QPaintEvent*)
{
    if (LPane* pane = LPane::FromWidget(this))
    {
        QPainter painter(this);
        pane->DrawSelf(painter);
    }
}
