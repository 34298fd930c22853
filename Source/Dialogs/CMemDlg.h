// The texture-memory dialog (view resource 157): what the project's own shapes and the current
// library's shapes take of texture memory.
#pragma once

#include "LvUiTypes.h"

#include <cstdint>

class CMultiTexture;
class LDialogBox;
class LCommander;

class CMemDlg
{
public:
    static constexpr ResIDT kResID = 157;
    static constexpr PaneIDT kPaneProjectShapes = LvFourCC("stps");
    static constexpr PaneIDT kPaneProjectTotal = LvFourCC("stpt");
    static constexpr PaneIDT kPaneLibraryShapes = LvFourCC("stls");
    static constexpr PaneIDT kPaneTotal = LvFourCC("stlt");
    static constexpr PaneIDT kPaneMegabytes = LvFourCC("stmb");

    static void Register();
    // Kilobytes of one shape: frames x its first frame's size, depth and colour.
    static std::int64_t ShapeKilobytes(const CMultiTexture& shape);
    // Kilobytes of the project's own shapes and of every shape of the current library.
    static std::int64_t CalcProjectTextureSize();
    static std::int64_t CalcLibraryTextureSize();
    // Fills the five texts of a dialog built from the layout.
    static void DoInit(LDialogBox& dialog);
    // Shows the dialog until OK or Cancel.
    static void Run(LCommander* commander);
};
