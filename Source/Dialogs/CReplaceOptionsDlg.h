// The replace options dialog (view resource 171): when a stage emitter is replaced by a
// library emitter, which of its keyed properties (and its tint colour) the new emitter keeps.
// The choice is an 18-bit mask, remembered in the global state for the rest of the run.
#pragma once

#include "LDialogBox.h"

#include <cstdint>

class LControl;

class CReplaceOptionsDlg : public LDialogBox
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("ROdg");
    static constexpr ResIDT kResID = 171;
    static constexpr int kBoxCount = 18;
    // The boxes in mask-bit order (bit i is box i).
    static constexpr PaneIDT kBoxes[kBoxCount] = {
        LvFourCC("chli"), LvFourCC("chnu"), LvFourCC("chsi"), LvFourCC("chve"), LvFourCC("chwe"),
        LvFourCC("chsp"), LvFourCC("chmr"), LvFourCC("chbo"), LvFourCC("chzo"), LvFourCC("chvi"),
        LvFourCC("chts"), LvFourCC("chea"), LvFourCC("cher"), LvFourCC("chac"), LvFourCC("chan"),
        LvFourCC("chtc"), LvFourCC("chwi"), LvFourCC("chhe")};
    static constexpr PaneIDT kPaneCheckAll = LvFourCC("bnca");
    static constexpr int kWidthBox = 16;
    static constexpr int kHeightBox = 17;

    explicit CReplaceOptionsDlg(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());

    // The class and its layout, for the layout builder; once is enough, more do nothing.
    static void Register();

    // After the three shape bytes are set: the boxes from the remembered mask, the last two
    // titled and enabled for the shape.
    void DoInit();
    void ListenToMessage(MessageT message, void* ioParam) override;
    void CheckAll();
    // The mask from the boxes; a disabled box still counts.
    void UpdateValues();

    // Runs the dialog for a replaced emitter of shape (EmitterShape) and circle flag; after
    // OK the mask chosen is remembered and true returned.
    static bool Ask(LCommander* commander, int shape, bool circle);

    std::uint32_t m_nMask = 0;
    unsigned char m_bAllChecked = 0;
    unsigned char m_bHasWidth = 0;
    unsigned char m_bHasHeight = 0;
    unsigned char m_bWidthHeightShape = 0;
    LControl* m_pBoxes[kBoxCount] = {};
    LControl* m_pCheckAll = nullptr;
};
