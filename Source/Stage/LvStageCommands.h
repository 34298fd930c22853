// The stage's contextual menus as one table: each item's run code (menu x 65536 + item), the
// command its status is asked by, the rule that enables it for each kind of object and the
// operation it runs. The rules need no window: the stage gathers the facts, these decide.
#pragma once

#include "LCommander.h"
#include "LvUiTypes.h"

#include <optional>
#include <vector>

class CLayer;
class CLvObject;
class CStageView;

namespace LvStageMenu
{
constexpr short kStage = 142;
constexpr short kObject = 149;
constexpr short kOtherObject = 155;
constexpr short kLayerOffset = 170;

constexpr CommandT RunCode(short menu, int item)
{
    return static_cast<CommandT>(menu) * 65536 + item;
}
bool IsStageMenu(short menu);
} // namespace LvStageMenu

// How an item answers for one kind of object. kSuper leaves the answer to the main window.
enum class LvStageRule : unsigned char
{
    kSuper,
    kOn,
    kOff,
    kProperties,    // on when the kind's dialog is there
    kPointOrLine,   // emitter shape point or line
    kLinePoint,     // emitter shape line with a point selected
    kLinePointMore, // ...and more than 2 points
    kPoint,         // a point selected
    kPointMore2,    // a point selected of more than 2
    kPointMore3,    // a point selected of more than 3
    kNotPoint,
    kNotLine,
    kNotEllipse, // off only on an ellipse that is no circle
    kNotCircle,  // off only on a circle
    kNotArea,
    kCurved,
    kConnected,
    kLibraryFolder, // a library folder to add to
    kLibraryEmitter // a library folder and emitter to take from
};

// Items answered the same whatever is selected.
enum class LvStageScope : unsigned char
{
    kView, // the stage menu's view items
    kPaste,
    kOffset, // the layer-offset break
    kObject  // by the kind of the selected object
};

struct SStageMenuItem
{
    short nMenu;
    int nItem;
    CommandT nStatus;
    LvStageScope eScope;
    LvStageRule arrRules[4]; // emitter, deflector, blocker, force
    void (*pfnRun)(CStageView&);
    const char* pszText;
};

// Every item of the four menus, in menu order; positions without an item are separators.
const std::vector<SStageMenuItem>& Lv_StageMenuItems();
// The item a run code names, or null (also for a separator's code).
const SStageMenuItem* Lv_FindStageMenuItem(CommandT runCode);
// Registers the four menus once.
void Lv_RegisterStageMenus();

// What the rules read. pObject is the selected object of kind nKind (0 emitter .. 3 force),
// null when nothing is selected or the selected index is out of range.
struct SStageCommandFacts
{
    bool bPlaying = false;
    bool bOutputting = false;
    bool bClipboard = false;
    bool bShowOffsetPath = false;
    bool bRecordArmed = false;
    int nFrame = 0;
    CLayer* pLayer = nullptr;
    int nKind = -1;
    CLvObject* pObject = nullptr;
    bool bEmitterDialog = false;
    bool bLibraryFolder = false;
    bool bLibraryEmitter = false;
};

// The status of a command of the stage's menus; nothing when the main window answers it.
std::optional<SCommandStatus> Lv_StageCommandStatus(CommandT command, const SStageCommandFacts& facts);
