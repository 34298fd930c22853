// The deflector's properties (view resource 151): bounce, hit probability and thickness on
// three sliders of 31 steps, whether it is drawn, and its name. The sliders and the box write
// into the deflector at once, so the stage shows each change at its next drawing; the stage
// view keeps the values from before to put back on Cancel and reads the name after OK.
#pragma once

#include <string>

#include "LDialogBox.h"

class CDeflector;
class LControl;
class LEditText;

class CDeflectorPropsDlg : public LDialogBox
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("DPrp");
    static constexpr ResIDT kResID = 151;
    static constexpr PaneIDT kPaneBounce = LvFourCC("slbn");
    static constexpr PaneIDT kPaneHit = LvFourCC("slht");
    static constexpr PaneIDT kPaneThickness = LvFourCC("slth");
    static constexpr PaneIDT kPaneVisible = LvFourCC("chvs");
    static constexpr PaneIDT kPaneName = LvFourCC("eddn");
    static constexpr std::size_t kMaxName = 127;
    static constexpr int kSliderMax = 30;

    // One step of each slider, in single precision as stored: bounce 0..2, hit probability
    // 0..1, thickness 0..90.
    static constexpr float kBounceStep = 0.06666667f;
    static constexpr float kHitStep = 0.033333335f;
    static constexpr float kThicknessStep = 3.0f;

    // The slider position that shows a stored value, and the value a position stores.
    static int SliderPosition(float value, float step);
    static float SliderValue(int position, float step);

    explicit CDeflectorPropsDlg(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());
    ~CDeflectorPropsDlg() override;

    static void Register();

    // Shows the deflector's values; the opener sets m_pDeflector first ("nilP" without one).
    void DoInit();
    void ListenToMessage(MessageT message, void* ioParam) override;
    // The name field's text within kMaxName bytes, cut on a UTF-8 character boundary.
    std::string GetName() const;

    CDeflector* m_pDeflector = nullptr;

protected:
    void FinishCreateSelf() override;

private:
    LControl* m_pBounce = nullptr;
    LControl* m_pHit = nullptr;
    LControl* m_pThickness = nullptr;
    LControl* m_pVisible = nullptr;
    LEditText* m_pName = nullptr;
};
