// The layout-names dialog ('LNdg', view resource 161): the names of the ten window layouts,
// one field each, for the Window menu's layout items.
#pragma once

#include "CLvStringArray.h"
#include "LDialogBox.h"

class CLayoutNamesDlg : public LDialogBox
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("LNdg");
    static constexpr ResIDT kResID = 161;
    static constexpr int kLayoutCount = 10;
    // The most of a name kept.
    static constexpr std::size_t kMaxName = 32;

    explicit CLayoutNamesDlg(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());
    // The class and its layout, once.
    static void Register();
    // Field i (0..9): pane "ed01".."ed10".
    static PaneIDT FieldID(int i);

    // Shows the names of names in the fields.
    void DoInit(const CLvStringArray& names);
    // The fields' texts into names, each cut to kMaxName bytes.
    void ReadNames(CLvStringArray& names) const;

    // Runs the dialog on names; true after OK, when the names have been taken.
    static bool Run(LCommander* commander, CLvStringArray& names);
};
