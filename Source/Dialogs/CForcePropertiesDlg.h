// The force's properties (view resource 159): whether it is drawn on the stage, and its name.
// The dialog mirrors its box; the stage view copies the mirror and the name into the force
// after OK.
#pragma once

#include "CSwitchNameDlg.h"

class CForce;

class CForcePropertiesDlg : public CSwitchNameDlg
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("FPrp");
    static constexpr ResIDT kResID = 159;
    static constexpr PaneIDT kPaneSwitch = LvFourCC("chvs");
    static constexpr PaneIDT kPaneName = LvFourCC("edfn");

    explicit CForcePropertiesDlg(const SPaneSpec& spec,
                                 LCommander* super = LCommander::GetDefaultCommander());
    ~CForcePropertiesDlg() override;

    static void Register();

    // Shows the force's switch and name; the opener sets m_pForce first.
    void DoInit();
    void ListenToMessage(MessageT message, void* ioParam) override;

    CForce* m_pForce = nullptr;
};
