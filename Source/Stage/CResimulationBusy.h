// The busy indicator of a long re-simulation. A jump far into a project re-simulates every
// layer from frame 0 for seconds; rather than leave the window frozen, after half a second
// a small window over the stage shows the frame reached and lets Escape stop. While it is
// up it is application-modal, so the events it handles cannot edit the project under the
// simulation, and menu commands stay blocked (UEventLoop::CheckEvents).
#pragma once

#include <memory>
#include <string>

class QWidget;
class CBusyWindow;

class CResimulationBusy
{
public:
    static constexpr double kShowAfterTicks = 30.0; // half a second
    // Events are handled at most this often, so the simulation keeps most of the time.
    static constexpr double kPollTicks = 2.0;
    static constexpr int kNoticeMilliseconds = 3000;

    // owner: the stage's widget, over which the indicator is centred.
    explicit CResimulationBusy(QWidget* owner);
    ~CResimulationBusy();
    CResimulationBusy(const CResimulationBusy&) = delete;
    CResimulationBusy& operator=(const CResimulationBusy&) = delete;

    // A re-simulation of layerCount layers to target starts now (on the tick clock).
    void Begin(int target, int layerCount);
    // After each sample: shows or updates the indicator once it is due, handles the pending
    // events, and answers false once Escape was pressed. HandledEvents() then says whether
    // other code ran (the caller's OpenGL context may no longer be current).
    bool Continue(int layer, int frame);
    bool HandledEvents() const { return m_bHandledEvents; }
    // The re-simulation ended: the indicator goes away.
    void End();
    // It was stopped: the indicator says where, then goes away by itself.
    void ShowStopped(int reached, int target);

    bool IsShown() const;
    bool IsStopRequested() const;
    std::string GetText() const;
    QWidget* GetWidget() const;

private:
    void Show();

    QWidget* m_pOwner;
    std::unique_ptr<CBusyWindow> m_pWindow;
    double m_fStart = 0, m_fLastPoll = 0;
    int m_nTarget = 0, m_nLayers = 1;
    bool m_bHandledEvents = false;
};
