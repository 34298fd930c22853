/*
 * Times a running re-simulation on the tick clock and puts up a small progress window once it has
 * taken long enough. Begin records the start, Continue either returns early or refreshes the
 * window and lets events run, and End or ShowStopped finishes the run. The window is created when
 * first needed and then reused; its stop flag, set by the Escape key, is what Continue answers
 * with.
 */
#include "CResimulationBusy.h"

#include "UEventLoop.h"
#include "UTickClock.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

// The modality doubles as the window's state: application-modal while simulating, non-modal for
// the notice afterwards. The mouse handler tells the two apart by it.
class CBusyWindow : public QFrame
{
public:
    CBusyWindow() : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setFrameShape(QFrame::Box);
        setObjectName("ResimulationBusy");
        auto* layout = new QVBoxLayout(this);
        m_pLabel = new QLabel(this);
        m_pBar = new QProgressBar(this);
        m_pBar->setTextVisible(false);
        layout->addWidget(m_pLabel);
        layout->addWidget(m_pBar);
        setFixedWidth(320);
        m_hideTimer.setSingleShot(true);
        QObject::connect(&m_hideTimer, &QTimer::timeout, this, [this] { hide(); });
    }

    void SetText(const QString& text, int value, int maximum)
    {
        m_pLabel->setText(text);
        m_pBar->setRange(0, std::max(1, maximum));
        // QProgressBar ignores a value outside its range, so the value is clamped to the same
        // bounds.
        m_pBar->setValue(std::clamp(value, 0, std::max(1, maximum)));
    }

    QLabel* m_pLabel;
    QProgressBar* m_pBar;
    QTimer m_hideTimer;
    bool m_bStop = false;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            m_bStop = true;
        else
            QFrame::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent*) override
    {
        // The notice after a stop goes at a click; the indicator itself stays.
        if (windowModality() == Qt::NonModal)
            hide();
    }
};

CResimulationBusy::CResimulationBusy(QWidget* owner) : m_pOwner(owner) {}

CResimulationBusy::~CResimulationBusy() = default;

void CResimulationBusy::Begin(int target, int layerCount)
{
    m_fStart = m_fLastPoll = UTickClock::Now();
    m_nTarget = std::max(0, target);
    m_nLayers = std::max(1, layerCount);
    m_bHandledEvents = false;
    if (m_pWindow)
    {
        // A stop left from the run before would end this one at its first poll, and a hide timer
        // still running would take the new indicator away.
        m_pWindow->m_bStop = false;
        m_pWindow->m_hideTimer.stop();
        m_pWindow->hide();
    }
}

bool CResimulationBusy::Continue(int layer, int frame)
{
    m_bHandledEvents = false;
    const double now = UTickClock::Now();
    if (now - m_fStart < kShowAfterTicks)
        return true;
    // Polled less than 2 ticks ago: the flag is only read and no events run, so HandledEvents()
    // stays false.
    if (IsShown() && now - m_fLastPoll < kPollTicks)
        return !m_pWindow->m_bStop;
    m_fLastPoll = now;
    if (!IsShown())
        Show();
    QString text = QString("Simulating frame %1 of %2").arg(frame).arg(m_nTarget);
    if (m_nLayers > 1)
        text += QString(" (layer %1 of %2)").arg(layer + 1).arg(m_nLayers);
    text += QString(".\nPress Escape to stop here.");
    // Progress runs over all layers: with 3 layers and target 100, frame 40 of layer 1 gives 1 *
    // 100 + 40 = 140 of 300.
    m_pWindow->SetText(text, layer * m_nTarget + frame, m_nLayers * m_nTarget);
    UEventLoop::CheckEvents();
    m_bHandledEvents = true;
    // Read after the events, so an Escape handled just now already counts.
    return !m_pWindow->m_bStop;
}

void CResimulationBusy::Show()
{
    if (!m_pWindow)
        m_pWindow = std::make_unique<CBusyWindow>();
    CBusyWindow* w = m_pWindow.get();
    w->m_hideTimer.stop();
    // Qt applies a new modality only when a window is shown again, so one still up as a notice is
    // hidden first.
    w->hide();
    w->setWindowModality(Qt::ApplicationModal);
    w->SetText(QString(), 0, 1);
    // Centring below needs the final width and height.
    w->adjustSize();
    if (m_pOwner != nullptr)
    {
        const QPoint centre = m_pOwner->mapToGlobal(m_pOwner->rect().center());
        w->move(centre - QPoint(w->width() / 2, w->height() / 2));
    }
    w->show();
    w->raise();
    w->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
    // Without a window manager giving it the focus, Escape must still reach it.
    w->grabKeyboard();
}

void CResimulationBusy::End()
{
    if (!m_pWindow)
        return;
    // Gives back the keyboard that Show grabbed, so that keys reach the other windows again.
    m_pWindow->releaseKeyboard();
    m_pWindow->hide();
}

void CResimulationBusy::ShowStopped(int reached, int target)
{
    // Show serves here to create the window; the keyboard grab and the modality it sets are undone
    // just below.
    if (!m_pWindow)
        Show();
    CBusyWindow* w = m_pWindow.get();
    w->releaseKeyboard();
    w->hide();
    // The notice must not block the window it reports on.
    w->setWindowModality(Qt::NonModal);
    w->SetText(QString("Stopped at frame %1 of %2.").arg(reached).arg(target), reached, std::max(1, target));
    w->m_bStop = false;
    w->show();
    w->m_hideTimer.start(kNoticeMilliseconds);
}

bool CResimulationBusy::IsShown() const
{
    return m_pWindow && m_pWindow->isVisible();
}

bool CResimulationBusy::IsStopRequested() const
{
    return m_pWindow && m_pWindow->m_bStop;
}

std::string CResimulationBusy::GetText() const
{
    return m_pWindow ? m_pWindow->m_pLabel->text().toStdString() : std::string();
}

QWidget* CResimulationBusy::GetWidget() const
{
    return m_pWindow.get();
}
