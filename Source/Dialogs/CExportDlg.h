// The keyframe export options (view resource 164): where the text goes, and whether the
// layer's offset is taken out of the exported positions. The dialog only mirrors its controls
// into its fields; Ask runs it for the hierarchy's export.
#pragma once

#include <cstdint>

#include "LDialogBox.h"

class CExportDlg : public LDialogBox
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("EXdg");
    static constexpr ResIDT kResID = 164;
    static constexpr PaneIDT kPaneDestination = LvFourCC("list");
    static constexpr PaneIDT kPaneOffset = LvFourCC("chro");

    explicit CExportDlg(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());
    ~CExportDlg() override;

    static void Register();

    // Shows the fields in the controls ("nilP" for a missing one).
    void DoInit();
    void ListenToMessage(MessageT message, void* ioParam) override;

    // The kept destination as the dialog presets it: 0..2, so the text file is never the
    // preset choice.
    static int32_t ClampDestination(int32_t destination);

    struct SChoice
    {
        int32_t nDestination = 2; // EKeyTextDestination
        bool bOffset = false;
    };
    // Runs the dialog for the export. A layer offset target (bOffsetTarget) leaves the offset
    // box disabled and off. After OK the destination (0..3) is kept in m_app; Cancel keeps
    // nothing and returns false.
    static bool Ask(LCommander* commander, bool bOffsetTarget, SChoice& choice);

    int32_t m_nDestination = 0;
    unsigned char m_bOffsetAllowed = 1;
    unsigned char m_bOffset = 0;
};
