// Smoothing of a motion path just recorded on the stage (view resource 147): one slider sets
// the width of a forward moving average over the recorded positions, and every move of it
// recomputes the emitter's path from the positions as recorded, so a position of the slider
// always gives the same path. There is no Cancel: closing the dialog keeps what is set.
#pragma once

#include <functional>

#include "CLvObArray.h"
#include "LDialogBox.h"

class CEmitter;
class LControl;

class CSmoothingDlg : public LDialogBox
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("PTsm");
    static constexpr ResIDT kResID = 147;
    static constexpr PaneIDT kPaneSlider = LvFourCC("slsm");
    static constexpr PaneIDT kPaneNumber = LvFourCC("stnm");
    static constexpr int kMinWindow = 1;
    static constexpr int kMaxWindow = 30;

    explicit CSmoothingDlg(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());
    ~CSmoothingDlg() override;

    static void Register();

    // Keys of path from recorded (deep copies of the same keys as recorded) averaged over a
    // window of n keys forward from each key at or after startFrame; the last n - 1 keys and
    // those before startFrame take their recorded positions. A window below 1 counts as 1.
    // Frames and Bezier controls are left alone.
    static void Smooth(const CLvObArray& recorded, CLvObArray& path, int n, int startFrame);

    // The emitter whose path was recorded from startFrame on: its keys are copied now, before
    // any message can ask for a smoothing. redraw shows the stage after each change.
    void SetUp(CEmitter* emitter, int startFrame, std::function<void()> redraw);
    void ListenToMessage(MessageT message, void* ioParam) override;

    CEmitter* m_pEmitter = nullptr;
    CLvObArray m_arrRecorded; // CKey copies, owned
    int m_nStartFrame = 0;

protected:
    void FinishCreateSelf() override;

private:
    void DeleteRecorded();

    LControl* m_pSlider = nullptr;
    std::function<void()> m_fnRedraw;
};
