// The blocker's properties (view resource 158): whether it shows the footage of the nearest
// layer below that has some, and its name.
// The dialog mirrors its box; the stage view copies the mirror and the name into the blocker
// after OK.
#pragma once

#include "CSwitchNameDlg.h"

class CBlocker;

class CBlockerPropertiesDlg : public CSwitchNameDlg
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("BPrp");
    static constexpr ResIDT kResID = 158;
    static constexpr PaneIDT kPaneSwitch = LvFourCC("chlb");
    static constexpr PaneIDT kPaneName = LvFourCC("edbn");

    explicit CBlockerPropertiesDlg(const SPaneSpec& spec,
                                   LCommander* super = LCommander::GetDefaultCommander());
    ~CBlockerPropertiesDlg() override;

    static void Register();

    // Shows the blocker's switch and name; the opener sets m_pBlocker first.
    void DoInit();
    void ListenToMessage(MessageT message, void* ioParam) override;

    CBlocker* m_pBlocker = nullptr;
};
