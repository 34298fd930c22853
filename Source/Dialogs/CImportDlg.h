// The keyframe import options (view resource 163): where the text comes from, and whether the
// layer's offset and angle are taken out of the imported positions and Y flipped. The dialog
// only mirrors its controls into its fields; Ask runs it for the hierarchy's import.
#pragma once

#include <cstdint>

#include "LDialogBox.h"

class CImportDlg : public LDialogBox
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("IMdg");
    static constexpr ResIDT kResID = 163;
    static constexpr PaneIDT kPaneSource = LvFourCC("list");
    static constexpr PaneIDT kPaneOffset = LvFourCC("chao");
    static constexpr PaneIDT kPaneAngle = LvFourCC("chaa");
    static constexpr PaneIDT kPaneFlip = LvFourCC("chfl");

    // Sources, the popup's items 1 to 3.
    enum ESource : int32_t
    {
        kClipboardWithZ = 0,
        kClipboardWithoutZ = 1,
        kTextFile = 2,
    };

    explicit CImportDlg(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());
    ~CImportDlg() override;

    // The class and its layout, for the layout builder.
    static void Register();

    // Shows the fields in the controls; the opener sets them first. A missing control raises
    // "nilP".
    void DoInit();
    void ListenToMessage(MessageT message, void* ioParam) override;

    // A kept source as the popup can show it: below 0 is 0, 3 or more is 2.
    static int32_t ClampSource(int32_t source);

    struct SChoice
    {
        int32_t nSource = kTextFile;
        bool bAngle = false;
        bool bOffset = false;
        bool bFlip = false;
    };
    // Runs the dialog for the import. A layer offset or angle target (bLayerTarget) leaves the
    // layer boxes disabled and off. After OK the source and the flip box are kept in m_app for
    // next time; Cancel keeps nothing and returns false.
    static bool Ask(LCommander* commander, bool bLayerTarget, SChoice& choice);

    int32_t m_nSource;
    unsigned char m_bOffsetAllowed = 1;
    unsigned char m_bAngleAllowed = 1;
    unsigned char m_bAngle = 0;
    unsigned char m_bOffset = 0;
    unsigned char m_bFlip;
};
