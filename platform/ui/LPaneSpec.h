#pragma once
// What a view resource says about one pane. Layouts are written in code as trees of these;
// the class registered under nClassID reads the fields it needs, like a class reading its
// stream data.

#include <cstdint>
#include <string>
#include <vector>

#include <QRect>

#include "LvUiTypes.h"

// Field kinds of an edit field (nFlags of an 'etxt' pane).
enum : std::uint32_t
{
    kEditAnyText = 0,
    kEditInteger = 1,         // optional minus sign, digits
    kEditUnsignedInteger = 2, // digits only
    kEditNumber = 3,          // optional minus sign, digits, one decimal point
};

// Flags of a push button (nFlags of a 'push' pane).
enum : std::uint32_t
{
    kButtonDefault = 1, // Return and Enter click it
    kButtonCancel = 2,  // Escape clicks it
};

// Which edges of a pane keep their distance to the same edge of its super view when that
// view changes size. Bound on both sides of an axis, the pane stretches along it; bound on
// the far side only (right or bottom), it moves; otherwise it stays where it is.
struct SPaneBindings
{
    bool bLeft = false;
    bool bTop = false;
    bool bRight = false;
    bool bBottom = false;
    bool operator==(const SPaneBindings&) const = default;
};

struct SPaneSpec
{
    ClassIDT nClassID = 0;
    PaneIDT nPaneID = kPaneIDNone;
    QRect rFrame;        // in the super view; a window's gives its content size
    std::string strText; // title, caption, initial text, OpenGL keywords
    std::int32_t nValue = 0;
    std::int32_t nMin = 0;
    std::int32_t nMax = 0;
    MessageT nMessage = 0;             // the value message; 0 means the pane's own ID
    std::vector<std::string> arrItems; // menu items of popups, rows of lists, tab titles
    ResIDT nResID = kResIDNone;        // picture, graphic or menu ID
    std::uint32_t nFlags = 0;
    std::vector<std::int32_t> arrValues; // further numbers a class reads (icon IDs, pane IDs, colours)
    bool bVisible = true;
    bool bEnabled = true;
    SPaneBindings frameBinding;
    std::vector<SPaneSpec> arrSubPanes;
    std::vector<SPaneSpec> arrAttachments; // nClassID names a registered attachment class
};

// One pane of a layout written in code.
inline SPaneSpec LvMakePaneSpec(ClassIDT classID, PaneIDT paneID, QRect frame, std::string text = {})
{
    SPaneSpec s;
    s.nClassID = classID;
    s.nPaneID = paneID;
    s.rFrame = frame;
    s.strText = std::move(text);
    return s;
}
