// The stage's contextual menus, their items and the rules that enable them.
#include "LvStageCommands.h"

#include "CBlocker.h"
#include "CCMAttachment.h"
#include "CDeflector.h"
#include "CEmitter.h"
#include "CForce.h"
#include "CKey.h"
#include "CLayer.h"
#include "CStageMouse.h"
#include "CStageView.h"
#include "LMenu.h"

#include <algorithm>

namespace
{
using R = LvStageRule;
using S = LvStageScope;

// Holds the stage's contextual menus as one table and derives from it the registered menus, the
// item lookup and the answers to status queries. Each row ties a menu position to a status code, a
// scope, one rule per object kind and the function that runs it. A status query finds the row by
// its code, lets the scope settle view, paste and offset commands, and uses Answer with the rule
// of the selected kind for object commands. An empty answer means that the caller should ask its
// base class. The table is built once on first use and stays constant, so pointers to its rows
// remain valid.
constexpr CommandT Code(const char (&c)[5])
{
    return LvFourCC(c);
}

// Read when the item runs, not when the menu is built, so Paste gets the pane position that the
// mouse object holds at that moment.
QPoint MenuClick(CStageView& v)
{
    return QPoint(v.GetMouse().m_nMenuClickH, v.GetMouse().m_nMenuClickV);
}

const std::vector<SStageMenuItem>& Items()
{
    using namespace LvStageMenu;
    // The four rules of a row stand for emitter, deflector, blocker and force, in that order; they
    // are read only for S::kObject, so other scopes leave them empty. Several codes, such as those
    // for Properties, Cut and Paste, occur in more than one menu. Such rows must keep the same
    // scope and rules, because a status query sees only the first of them.
    static const std::vector<SStageMenuItem> items = {
        {kStage,
         3,
         Code("bgcl"),
         S::kView,
         {},
         [](CStageView& v) { v.ChooseBackgroundColor(); },
         "Background Color..."},
        {kStage, 5, Code("zoom"), S::kView, {}, [](CStageView& v) { v.StartZoom(); }, "Zoom Tool"},
        {kStage, 6, Code("ztof"), S::kView, {}, [](CStageView& v) { v.ZoomToFit(); }, "Zoom to Fit"},
        {kStage, 7, Code("z100"), S::kView, {}, [](CStageView& v) { v.Zoom100(); }, "Zoom 100%"},
        {kStage, 9, Code("scrl"), S::kView, {}, [](CStageView& v) { v.StartScroll(); }, "Scroll Tool"},
        {kStage, 10, Code("scrc"), S::kView, {}, [](CStageView& v) { v.CenterStage(); }, "Center Stage"},
        {kStage,
         12,
         Code("rszm"),
         S::kView,
         {},
         [](CStageView& v) { v.ResetZoomAndScroll(); },
         "Reset Zoom and Scroll"},
        {kStage,
         14,
         Code("pas1"),
         S::kPaste,
         {},
         [](CStageView& v) { v.PasteAtClick(MenuClick(v)); },
         "Paste"},

        {kObject,
         3,
         Code("prop"),
         S::kObject,
         {R::kProperties, R::kOn, R::kOn, R::kOn},
         [](CStageView& v) { v.DoPropertiesDialog(); },
         "Properties..."},
        {kObject,
         5,
         Code("addp"),
         S::kObject,
         {R::kPointOrLine, R::kOn, R::kOn, R::kOff},
         [](CStageView& v) { v.GetMouse().LinePointAdd(); },
         "Add Point"},
        {kObject,
         6,
         Code("mvpt"),
         S::kObject,
         {R::kLinePoint, R::kPoint, R::kPoint, R::kOff},
         [](CStageView& v) { v.GetMouse().LinePointMove(); },
         "Move Point"},
        {kObject,
         7,
         Code("dlpt"),
         S::kObject,
         {R::kLinePointMore, R::kPointMore2, R::kPointMore3, R::kOff},
         [](CStageView& v) { v.GetMouse().LinePointDelete(); },
         "Delete Point"},
        {kObject,
         9,
         Code("mpoi"),
         S::kObject,
         {R::kNotPoint, R::kSuper, R::kSuper, R::kSuper},
         [](CStageView& v) { v.GetMouse().MakePoint(); },
         "Make Point"},
        {kObject,
         10,
         Code("mlin"),
         S::kObject,
         {R::kNotLine, R::kSuper, R::kSuper, R::kSuper},
         [](CStageView& v) { v.GetMouse().MakeLine(); },
         "Make Line"},
        {kObject,
         11,
         Code("mell"),
         S::kObject,
         {R::kNotEllipse, R::kSuper, R::kSuper, R::kSuper},
         [](CStageView& v) { v.GetMouse().MakeEllipse(0); },
         "Make Ellipse"},
        {kObject,
         12,
         Code("mcir"),
         S::kObject,
         {R::kNotCircle, R::kSuper, R::kSuper, R::kSuper},
         [](CStageView& v) { v.GetMouse().MakeEllipse(1); },
         "Make Circle"},
        {kObject,
         13,
         Code("mare"),
         S::kObject,
         {R::kNotArea, R::kSuper, R::kSuper, R::kSuper},
         [](CStageView& v) { v.GetMouse().MakeArea(); },
         "Make Area"},
        {kObject,
         15,
         Code("curv"),
         S::kObject,
         {R::kCurved, R::kCurved, R::kCurved, R::kCurved},
         [](CStageView& v) { v.GetMouse().ToggleKeyLinear(); },
         "Curved Key"},
        {kObject,
         16,
         Code("conn"),
         S::kObject,
         {R::kConnected, R::kConnected, R::kConnected, R::kConnected},
         [](CStageView& v) { v.GetMouse().ToggleKeyConnected(); },
         "Connected Tangents"},
        {kObject,
         18,
         Code("ad2l"),
         S::kObject,
         {R::kLibraryFolder, R::kSuper, R::kSuper, R::kSuper},
         [](CStageView& v) { v.AddToLibrary(); },
         "Add to Library..."},
        {kObject,
         19,
         Code("recp"),
         S::kObject,
         {R::kOn, R::kSuper, R::kSuper, R::kSuper},
         [](CStageView& v) { v.GetMouse().OnRecordPosition(); },
         "Record Position"},
        {kObject,
         20,
         Code("repl"),
         S::kObject,
         {R::kLibraryEmitter, R::kOff, R::kOff, R::kOff},
         [](CStageView& v) { v.ReplaceEmitter(); },
         "Replace with Library Emitter..."},
        {kObject,
         21,
         Code("rENA"),
         S::kObject,
         {R::kOn, R::kOn, R::kOn, R::kOn},
         [](CStageView& v) { v.DoRename(); },
         "Rename..."},
        {kObject,
         23,
         cmd_Cut,
         S::kObject,
         {R::kOn, R::kOn, R::kOn, R::kOn},
         [](CStageView& v) { v.OnEditCut(); },
         "Cut"},
        {kObject,
         24,
         cmd_Copy,
         S::kObject,
         {R::kOn, R::kOn, R::kOn, R::kOn},
         [](CStageView& v) { v.OnEditCopy(); },
         "Copy"},
        {kObject,
         25,
         Code("pas1"),
         S::kPaste,
         {},
         [](CStageView& v) { v.PasteAtClick(MenuClick(v)); },
         "Paste"},

        {kOtherObject,
         3,
         Code("prop"),
         S::kObject,
         {R::kProperties, R::kOn, R::kOn, R::kOn},
         [](CStageView& v) { v.DoPropertiesDialog(); },
         "Properties..."},
        {kOtherObject,
         5,
         Code("addp"),
         S::kObject,
         {R::kPointOrLine, R::kOn, R::kOn, R::kOff},
         [](CStageView& v) { v.GetMouse().LinePointAdd(); },
         "Add Point"},
        {kOtherObject,
         6,
         Code("mvpt"),
         S::kObject,
         {R::kLinePoint, R::kPoint, R::kPoint, R::kOff},
         [](CStageView& v) { v.GetMouse().LinePointMove(); },
         "Move Point"},
        {kOtherObject,
         7,
         Code("dlpt"),
         S::kObject,
         {R::kLinePointMore, R::kPointMore2, R::kPointMore3, R::kOff},
         [](CStageView& v) { v.GetMouse().LinePointDelete(); },
         "Delete Point"},
        {kOtherObject,
         9,
         Code("curv"),
         S::kObject,
         {R::kCurved, R::kCurved, R::kCurved, R::kCurved},
         [](CStageView& v) { v.GetMouse().ToggleKeyLinear(); },
         "Curved Key"},
        {kOtherObject,
         10,
         Code("conn"),
         S::kObject,
         {R::kConnected, R::kConnected, R::kConnected, R::kConnected},
         [](CStageView& v) { v.GetMouse().ToggleKeyConnected(); },
         "Connected Tangents"},
        {kOtherObject,
         12,
         cmd_Cut,
         S::kObject,
         {R::kOn, R::kOn, R::kOn, R::kOn},
         [](CStageView& v) { v.OnEditCut(); },
         "Cut"},
        {kOtherObject,
         13,
         cmd_Copy,
         S::kObject,
         {R::kOn, R::kOn, R::kOn, R::kOn},
         [](CStageView& v) { v.OnEditCopy(); },
         "Copy"},
        {kOtherObject,
         14,
         Code("pas1"),
         S::kPaste,
         {},
         [](CStageView& v) { v.PasteAtClick(MenuClick(v)); },
         "Paste"},

        {kLayerOffset,
         3,
         Code("obrk"),
         S::kOffset,
         {},
         [](CStageView& v) { v.GetMouse().LayerOffsetBreak(); },
         "Break Path Here"},
    };
    return items;
}

// Returns the first row with this code, whichever menu it belongs to. The run function is
// therefore looked up by menu and item in Lv_FindStageMenuItem instead.
const SStageMenuItem* FindByStatus(CommandT status)
{
    for (const SStageMenuItem& item : Items())
        if (item.nStatus == status)
            return &item;
    return nullptr;
}

// The casts are unchecked, so kind must be the object's real kind. Callers must expect null, both
// for an unknown kind and for a frame where GetKey finds no key.
CKey* KeyOf(int kind, CLvObject* object, int frame)
{
    switch (kind)
    {
    case 0:
        return static_cast<CEmitter*>(object)->GetKey(frame);
    case 1:
        return static_cast<CDeflector*>(object)->GetKey(frame);
    case 2:
        return static_cast<CBlocker*>(object)->GetKey(frame);
    case 3:
        return static_cast<CForce*>(object)->GetKey(frame);
    default:
        return nullptr;
    }
}

// A selected point that is in the list, and how many points there are.
bool PointSelected(int kind, CLvObject* object, int& count)
{
    const CLvObArray* points = nullptr;
    // Stays -1 for a force, which has no points here; the result is then false and the count 0.
    int sel = -1;
    if (kind == 0)
    {
        points = &static_cast<CEmitter*>(object)->m_arrPoints;
        sel = static_cast<CEmitter*>(object)->m_nSelPoint;
    }
    else if (kind == 1 || kind == 2)
    {
        // Deflectors and blockers are read through their common base, so one cast serves both
        // kinds.
        points = &static_cast<CKeyedPolygon*>(object)->m_arrPoints;
        sel = static_cast<CKeyedPolygon*>(object)->m_nSelPoint;
    }
    count = points != nullptr ? points->GetSize() : 0;
    return points != nullptr && sel >= 0 && sel < count;
}

// Turns one rule into a status for the selected object. Lv_StageCommandStatus must have checked
// the object and the kind first, because PointSelected casts and reads the object without a test
// of its own.
std::optional<SCommandStatus> Answer(LvStageRule rule, const SStageCommandFacts& f, CKey* key)
{
    SCommandStatus st;
    st.nMark = kCheckMarkChar;
    const auto* e = f.nKind == 0 ? static_cast<const CEmitter*>(f.pObject) : nullptr;
    // For kinds other than emitters the shape is -1, so rules that require a point or line shape
    // come out disabled.
    const int shape = e != nullptr ? e->m_nShape : -1;
    int count = 0;
    const bool point = PointSelected(f.nKind, f.pObject, count);
    switch (rule)
    {
    case R::kSuper:
        // No status at all, unlike the disabled one of kOff: FindCommandStatus then passes the
        // command on to GLView.
        return std::nullopt;
    case R::kOn:
        st.bEnabled = true;
        break;
    case R::kOff:
        break;
    case R::kProperties:
        st.bEnabled = f.nKind != 0 || f.bEmitterDialog;
        break;
    case R::kPointOrLine:
        st.bEnabled = shape == kShapePoint || shape == kShapeLine;
        break;
    case R::kLinePoint:
        st.bEnabled = shape == kShapeLine && point;
        break;
    // The count must exceed 2, so a line of 3 points allows Delete Point and a line of 2 does not.
    case R::kLinePointMore:
        st.bEnabled = shape == kShapeLine && point && count > 2;
        break;
    case R::kPoint:
        st.bEnabled = point;
        break;
    case R::kPointMore2:
        st.bEnabled = point && count > 2;
        break;
    // Used for blockers, where Delete Point needs at least 4 points; deflectors use kPointMore2
    // and need only 3.
    case R::kPointMore3:
        st.bEnabled = point && count > 3;
        break;
    case R::kNotPoint:
        st.bEnabled = shape != kShapePoint;
        break;
    case R::kNotLine:
        st.bEnabled = shape != kShapeLine;
        break;
    // A circle is an ellipse with m_bCircle set. For a circle, Make Ellipse is therefore enabled
    // and Make Circle disabled, and for a plain ellipse it is the other way round. Reading e is
    // possible here because a null e leaves the shape at -1, which fails the first test.
    case R::kNotEllipse:
        st.bEnabled = !(shape == kShapeEllipse && e->m_bCircle == 0);
        break;
    case R::kNotCircle:
        st.bEnabled = !(shape == kShapeEllipse && e->m_bCircle != 0);
        break;
    case R::kNotArea:
        st.bEnabled = shape != kShapeArea;
        break;
    // Needs a key on the current frame; without one the item stays disabled. The check mark shows
    // that the key is not linear.
    case R::kCurved:
        if (key != nullptr)
        {
            st.bEnabled = true;
            st.bUsesMark = key->m_bLinear == 0;
        }
        break;
    case R::kConnected:
        if (key != nullptr)
            st.bEnabled = st.bUsesMark = key->m_bJoined != 0;
        break;
    case R::kLibraryFolder:
        st.bEnabled = f.bLibraryFolder;
        break;
    case R::kLibraryEmitter:
        st.bEnabled = f.bLibraryFolder && f.bLibraryEmitter;
        break;
    }
    return st;
}
} // namespace

// Gate for ObeyCommand: a menu added to the table but not here would have its commands passed to
// GLView, and it would also need a line in Lv_RegisterStageMenus.
bool LvStageMenu::IsStageMenu(short menu)
{
    return menu == kStage || menu == kObject || menu == kOtherObject || menu == kLayerOffset;
}

const std::vector<SStageMenuItem>& Lv_StageMenuItems()
{
    return Items();
}

// Splits the code into menu and item: 200 * 65536 + 5 means item 5 of menu 200. Gives null for
// positions without a row, which Lv_RegisterStageMenus uses to find the separators.
const SStageMenuItem* Lv_FindStageMenuItem(CommandT runCode)
{
    const auto menu = static_cast<short>(runCode >> 16);
    const int item = static_cast<int>(runCode & 0xFFFF);
    for (const SStageMenuItem& i : Items())
        if (i.nMenu == menu && i.nItem == item)
            return &i;
    return nullptr;
}

void Lv_RegisterStageMenus()
{
    // Makes later calls do nothing, so each menu is registered once.
    static bool done = false;
    if (done)
        return;
    done = true;
    const std::pair<short, const char*> menus[] = {{LvStageMenu::kStage, "Stage"},
                                                   {LvStageMenu::kObject, "Emitter"},
                                                   {LvStageMenu::kOtherObject, "Object"},
                                                   {LvStageMenu::kLayerOffset, "Layer Offset"}};
    for (const auto& [id, title] : menus)
    {
        int last = 0;
        // The highest item number sets the menu's length, so rows need not be in order within the
        // table.
        for (const SStageMenuItem& i : Items())
            if (i.nMenu == id)
                last = std::max(last, i.nItem);
        std::vector<SMenuItem> entries;
        // Walks every position, not just the rows, so that an entry's place in the menu keeps
        // matching its item number. Positions without a row become separators: the stage menu has
        // items 3 and 5 but no 4, so a line appears between Background Color and Zoom Tool. Item
        // numbers must be above kOwnMenuItemOffset, or no entry is made for them.
        for (int n = CCMAttachment::kOwnMenuItemOffset + 1; n <= last; ++n)
        {
            SMenuItem entry;
            entry.strText = "-";
            if (const SStageMenuItem* i = Lv_FindStageMenuItem(LvStageMenu::RunCode(id, n)))
            {
                entry.strText = i->pszText;
                entry.nCommand = i->nStatus;
            }
            entries.push_back(entry);
        }
        LMenu::Register(LMenu(id, title, std::move(entries)));
    }
}

// Works from the facts alone and changes nothing. The order of the tests matters: view and paste
// commands are settled before the layer is examined, so they get an answer even without a current
// layer.
std::optional<SCommandStatus> Lv_StageCommandStatus(CommandT command, const SStageCommandFacts& f)
{
    const SStageMenuItem* item = FindByStatus(command);
    if (item == nullptr)
        return std::nullopt;
    SCommandStatus st;
    switch (item->eScope)
    {
    case S::kView:
        st.bEnabled = !f.bPlaying && !f.bOutputting;
        return st;
    case S::kPaste:
        // Paste needs a filled clipboard and is held back during playback, while the offset path
        // is shown and while recording is armed.
        st.bEnabled = !f.bPlaying && f.bClipboard && !f.bShowOffsetPath && !f.bRecordArmed;
        return st;
    case S::kOffset:
    case S::kObject:
        break;
    }
    if (f.pLayer == nullptr)
        return std::nullopt;
    // While the offset path is shown, object commands get no answer here, even if an object is
    // still selected. Without the path it is the offset command that gets none.
    if (f.bShowOffsetPath)
    {
        if (item->eScope != S::kOffset)
            return std::nullopt;
        st.nMark = kCheckMarkChar;
        CKey* key = f.pLayer->GetKey(f.nFrame);
        // Frame 0 is marked but not enabled, whether or not it has a key, so the path cannot be
        // broken there. On later frames the item needs a key, and the mark tells whether that key
        // is joined.
        if (f.nFrame == 0)
            st.bUsesMark = true;
        else if (key != nullptr)
        {
            st.bEnabled = !f.bPlaying;
            st.bUsesMark = true;
            st.nMark = key->m_bJoined != 0 ? kCheckMarkChar : kNoMarkChar;
        }
        return st;
    }
    // Guards the casts and the rule index that follow: nKind must be 0 to 3 and the object
    // present.
    if (item->eScope != S::kObject || f.pObject == nullptr || f.nKind < 0 || f.nKind > 3)
        return std::nullopt;
    // During playback object commands get the default status instead of no answer, so GLView is
    // not asked about them and no key is looked up.
    if (f.bPlaying)
        return st;
    return Answer(item->arrRules[f.nKind], f, KeyOf(f.nKind, f.pObject, f.nFrame));
}
