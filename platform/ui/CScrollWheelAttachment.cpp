/*
 * Filters the application's mouse events and turns wheel and middle-button input into calls on the
 * pane under the pointer. LWheelFilter decodes the Qt event, and PaneAt finds the pane. A wheel
 * turn climbs from that pane through its super views to the first one that can zoom or scroll. A
 * middle press instead fixes one stage, which receives the drags and the release until HandleUp or
 * another press clears it. An event no handler takes goes on to its widget.
 */
#include "CScrollWheelAttachment.h"

#include <algorithm>

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include "GLView.h"
#include "LWindow.h"
#include "UEventLoop.h"

namespace
{
constexpr int kDegreesPerNotch = 120; // eighths of a degree

LPane* PaneAt(QPoint global, QWidget* receiver)
{
    LWindow* window = nullptr;
    // Climbs from the receiving widget to the first pane that has a window; the search by screen
    // position is used only when this finds none.
    for (QWidget* w = receiver; w != nullptr && window == nullptr; w = w->parentWidget())
        if (LPane* pane = LPane::FromWidget(w))
            window = pane->GetWindow();
    if (window == nullptr)
        window = LWindow::FindWindowAt(global);
    if (window == nullptr)
        return nullptr;
    return window->FindDeepestSubPaneAt(window->GlobalToPortPoint(global));
}

class LWheelFilter : public QObject
{
public:
    explicit LWheelFilter(CScrollWheelAttachment* att) : m_pAtt(att) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An application filter sees events for every object, and the casts to QWidget below are
        // valid only for widgets.
        if (!watched->isWidgetType())
            return false;
        bool bTaken = false;
        switch (event->type())
        {
        case QEvent::Wheel: {
            auto* we = static_cast<QWheelEvent*>(event);
            const QPoint d = we->angleDelta();
            const bool vertical = std::abs(d.y()) >= std::abs(d.x());
            const int raw = vertical ? d.y() : d.x();
            if (raw == 0)
                return false;
            // Small turns from fine-grained wheels still count as one notch: 240 gives 2, 60 gives
            // 1 and -30 gives -1.
            const long delta = raw / kDegreesPerNotch != 0 ? raw / kDegreesPerNotch : (raw > 0 ? 1 : -1);
            LvGuardEvent([&] {
                bTaken = m_pAtt->DoScrollEvent(vertical, delta, we->globalPosition().toPoint(),
                                               static_cast<QWidget*>(watched));
            });
            return bTaken;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(event);
            const QPoint global = me->globalPosition().toPoint();
            // A move event carries no button of its own, so drags test the set of held buttons,
            // while press and release test the button that changed.
            if (event->type() == QEvent::MouseButtonPress && me->button() == Qt::MiddleButton)
                LvGuardEvent([&] { bTaken = m_pAtt->HandleDown(global, static_cast<QWidget*>(watched)); });
            else if (event->type() == QEvent::MouseMove && (me->buttons() & Qt::MiddleButton))
                LvGuardEvent([&] { bTaken = m_pAtt->HandleDrag(global); });
            else if (event->type() == QEvent::MouseButtonRelease && me->button() == Qt::MiddleButton)
                LvGuardEvent([&] { bTaken = m_pAtt->HandleUp(global); });
            return bTaken;
        }
        default:
            return false;
        }
    }

private:
    CScrollWheelAttachment* m_pAtt;
};
} // namespace

CScrollWheelAttachment::CScrollWheelAttachment() : LAttachment(-2, true), m_pFilter(new LWheelFilter(this))
{
    // Without an application object no filter is installed, and the handlers then run only when
    // called directly.
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->installEventFilter(m_pFilter.get());
}

CScrollWheelAttachment::~CScrollWheelAttachment()
{
    // The filter holds a raw pointer to this attachment, so it stops receiving events before the
    // attachment goes away.
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(m_pFilter.get());
}

float CScrollWheelAttachment::NextZoom(float zoom, long delta)
{
    // Only the sign of delta counts, so a turn of two notches in one event is still one step. The
    // step comes from the zoom before the change: 2.0 goes up to 2.1 and then to 2.3, and 0.5 goes
    // down to 0.4 and then to 0.35.
    const float step = zoom > 2.0f ? 0.2f : (zoom >= 0.5f ? 0.1f : 0.05f);
    if (delta < 0)
    {
        zoom -= step;
        if (zoom < step)
            zoom = step;
    }
    else
    {
        zoom += step;
    }
    return zoom;
}

bool CScrollWheelAttachment::DoScrollEvent(bool vertical, long delta, QPoint where, QWidget* receiver)
{
    for (LPane* pane = PaneAt(where, receiver); pane != nullptr; pane = pane->GetSuperView())
    {
        if (auto* zoomable = dynamic_cast<CWheelZoomTarget*>(pane))
        {
            float zoom = NextZoom(zoomable->GetWheelZoom(), delta);
            // Applied after the step: zooming out from 1.0 gives 0.9, which is raised back to 1.0,
            // and the event still counts as taken.
            if (zoomable->WantsFullSizeZoom())
                zoom = std::max(zoom, 1.0f);
            zoomable->SetWheelZoom(zoom);
            return true;
        }
        if (auto* scrollable = dynamic_cast<CWheelScrollTarget*>(pane))
        {
            const long part = delta > 0 ? kScrollUpPart : kScrollDownPart;
            if (vertical)
                scrollable->OnVScroll(part, 0);
            else
                scrollable->OnHScroll(part, 0);
            return true;
        }
    }
    // Anything else (lists, scroll areas) scrolls itself.
    return false;
}

bool CScrollWheelAttachment::HandleDown(QPoint where, QWidget* receiver)
{
    // A press anywhere else forgets the last stage, so a later drag cannot reach a stage
    // that was not pressed (or no longer exists).
    m_pStage = nullptr;
    m_pStageWidget = nullptr;
    LPane* pane = PaneAt(where, receiver);
    // Only the deepest pane is tried, without climbing, and it must be both an OpenGL view and a
    // drag target.
    auto* stage = dynamic_cast<GLView*>(pane);
    auto* draggable = dynamic_cast<CMiddleDragTarget*>(pane);
    if (stage == nullptr || draggable == nullptr)
        return false;
    m_pStage = stage;
    // The QPointer empties itself when the widget is destroyed, which tells HandleDrag and
    // HandleUp that the stage is gone; the raw m_pStage cannot show that.
    m_pStageWidget = stage->GetWidget();
    draggable->StartScroll();
    stage->MouseDown(stage->GetWidget()->mapFromGlobal(where));
    return true;
}

bool CScrollWheelAttachment::HandleDrag(QPoint where)
{
    if (m_pStage == nullptr || m_pStageWidget == nullptr)
        return false;
    m_pStage->MouseDrag(m_pStageWidget->mapFromGlobal(where));
    return true;
}

bool CScrollWheelAttachment::HandleUp(QPoint where)
{
    if (m_pStage == nullptr || m_pStageWidget == nullptr)
        return false;
    GLView* stage = m_pStage;
    // Cleared before MouseUp, so anything that call sets off finds no drag in progress.
    m_pStage = nullptr;
    stage->MouseUp(m_pStageWidget->mapFromGlobal(where));
    return true;
}
