/*
 * Watches the whole application's events and turns wheel turns over one window into messages. The
 * constructor installs a filter on the application object; the filter picks out wheel events of
 * that window or its descendants and hands the delta to DoScrollEvent, whose true result stops Qt
 * from delivering them further.
 */
#include "CViewerScrollWheel.h"

#include <QApplication>
#include <QWheelEvent>

namespace
{
class WheelFilter : public QObject
{
public:
    WheelFilter(CViewerScrollWheel& owner, QPointer<QWidget>& window) : m_owner(owner), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel || m_window.isNull())
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || (widget != m_window && !m_window->isAncestorOf(widget)))
            return false;
        const QPoint angle = static_cast<QWheelEvent*>(event)->angleDelta();
        // Both axes step alike.
        const int delta = angle.y() != 0 ? angle.y() : angle.x();
        if (delta == 0)
            return false;
        return m_owner.DoScrollEvent(delta);
    }

private:
    CViewerScrollWheel& m_owner;
    // Refers to the owner's own QPointer, which Qt clears when the window is destroyed, so later
    // events pass untouched.
    QPointer<QWidget>& m_window;
};
} // namespace

CViewerScrollWheel::CViewerScrollWheel(QWidget* window) : m_pWindow(window)
{
    m_pFilter = std::make_unique<WheelFilter>(*this, m_pWindow);
    if (qApp != nullptr)
        qApp->installEventFilter(m_pFilter.get());
}

CViewerScrollWheel::~CViewerScrollWheel()
{
    if (qApp != nullptr)
        qApp->removeEventFilter(m_pFilter.get());
}

bool CViewerScrollWheel::DoScrollEvent(std::int32_t delta)
{
    BroadcastMessage(msg_ScrollWheel, &delta);
    return true;
}
