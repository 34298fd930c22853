// The stage menus' status rules on scene objects made here: what each item offers per kind of
// object, while playing, on the layer-offset path and with the clipboard, and the menus'
// run codes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CBlocker.h"
#include "CDeflector.h"
#include "CEPoint.h"
#include "CEmitter.h"
#include "CForce.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "LMenu.h"
#include "LvStageCommands.h"

namespace
{
// Lets the tests write a command as its four-character code.
CommandT C(const char* code)
{
    return static_cast<CommandT>(LvFourCCFromString(code));
}

// Works for the object kinds that have an m_arrPoints list. Each call starts again at x = 0, so a
// second call repeats positions; the rules tested here depend on the number of points, not on
// where they lie.
template <class T>
void AddPoints(T& object, int count)
{
    for (int i = 0; i < count; ++i)
        object.m_arrPoints.Add(new CEPoint(10.0f * i, 5.0f));
}

// One object of each kind at frame 0 with a path key there.
class StageCommandRules : public ::testing::Test
{
protected:
    // The framework builds a new fixture and calls this before each test, so shapes, keys and
    // points changed in one test do not reach the next.
    void SetUp() override
    {
        layer.m_pApp = &m_app;
        emitter = std::make_unique<CEmitter>(0.0f, 0.0f);
        emitter->m_pApp = &m_app;
        // The first argument of AddKey is the frame, so each object has a key at frame 0 and the
        // key items have something to act on.
        emitter->AddKey(0, 0, 0);
        deflector = std::make_unique<CDeflector>(0.0f, 0.0f);
        deflector->m_pApp = &m_app;
        deflector->AddKey(0, 0, 0);
        AddPoints(*deflector, 3);
        blocker = std::make_unique<CBlocker>(0.0f, 0.0f);
        blocker->m_pApp = &m_app;
        blocker->AddKey(0, 0, 0);
        AddPoints(*blocker, 3);
        force = std::make_unique<CForce>(0.0f, 0.0f);
        force->m_pApp = &m_app;
        force->AddKey(0, 0, 0);
        // The facts start out permissive, with a layer, the emitter dialog and both library
        // entries present, so a test can switch off one condition and see its effect. No object is
        // set here, which makes plain facts the case of nothing selected.
        facts.pLayer = &layer;
        facts.bEmitterDialog = true;
        facts.bLibraryFolder = facts.bLibraryEmitter = true;
    }

    // Returns a copy of the facts with one object selected: 0 emitter, 1 deflector, 2 blocker, 3
    // force. The kind indexes the array below, so it must lie in that range and the array must
    // keep this order. The copy points at the fixture's own object, so later changes to that
    // object are still seen.
    SStageCommandFacts With(int kind)
    {
        SStageCommandFacts f = facts;
        f.nKind = kind;
        CLvObject* objects[] = {emitter.get(), deflector.get(), blocker.get(), force.get()};
        f.pObject = objects[kind];
        return f;
    }
    // "on", "off" or "super" (the main window answers).
    static std::string Answer(CommandT command, const SStageCommandFacts& f)
    {
        // The status is optional: an empty one means the command is not answered here, which
        // differs from answering that it is disabled.
        const auto st = Lv_StageCommandStatus(command, f);
        return !st ? "super" : st->bEnabled ? "on" : "off";
    }

    CLayer layer;
    std::unique_ptr<CEmitter> emitter;
    std::unique_ptr<CDeflector> deflector;
    std::unique_ptr<CBlocker> blocker;
    std::unique_ptr<CForce> force;
    SStageCommandFacts facts;
};

TEST_F(StageCommandRules, EachItemAnswersPerKindOfObject)
{
    // The line shape is what turns mlin off in the table, and its two points with index 1 selected
    // give mvpt a valid point.
    emitter->m_nShape = kShapeLine;
    AddPoints(*emitter, 2);
    emitter->m_nSelPoint = 1;
    deflector->m_nSelPoint = 0;
    blocker->m_nSelPoint = 0;
    struct Row
    {
        CommandT command;
        const char* emitter;
        const char* deflector;
        const char* blocker;
        const char* force;
    };
    const Row rows[] = {
        {C("prop"), "on", "on", "on", "on"},
        {C("rENA"), "on", "on", "on", "on"},
        {cmd_Cut, "on", "on", "on", "on"},
        {cmd_Copy, "on", "on", "on", "on"},
        {C("addp"), "on", "on", "on", "off"},
        {C("mvpt"), "on", "on", "on", "off"},
        // Two emitter points and three blocker points are the fewest each keeps.
        {C("dlpt"), "off", "on", "off", "off"},
        {C("mpoi"), "on", "super", "super", "super"},
        {C("mlin"), "off", "super", "super", "super"},
        {C("mare"), "on", "super", "super", "super"},
        {C("ad2l"), "on", "super", "super", "super"},
        {C("recp"), "on", "super", "super", "super"},
        {C("repl"), "on", "off", "off", "off"},
        {C("curv"), "on", "on", "on", "on"},
        {C("obrk"), "super", "super", "super", "super"},
        {C("plaY"), "super", "super", "super", "super"},
    };
    for (const Row& r : rows)
    {
        const std::string code = std::to_string(r.command);
        EXPECT_EQ(Answer(r.command, With(0)), r.emitter) << code;
        EXPECT_EQ(Answer(r.command, With(1)), r.deflector) << code;
        EXPECT_EQ(Answer(r.command, With(2)), r.blocker) << code;
        EXPECT_EQ(Answer(r.command, With(3)), r.force) << code;
    }
    // One more point each lifts the emitter to three and the blocker to four, above their
    // minimums, so deleting becomes possible.
    AddPoints(*emitter, 1);
    AddPoints(*blocker, 1);
    EXPECT_EQ(Answer(C("dlpt"), With(0)), "on");
    EXPECT_EQ(Answer(C("dlpt"), With(2)), "on");
    // A selected point index past the list is no selected point.
    deflector->m_nSelPoint = 3;
    // SetUp gave the deflector three points, so 2 is the last valid index and 3 the first beyond
    // it.
    EXPECT_EQ(Answer(C("mvpt"), With(1)), "off");
}

TEST_F(StageCommandRules, ShapeItemsFollowTheEmissionShape)
{
    struct Row
    {
        int shape;
        int circle;
        const char *point, *line, *ellipse, *circleItem, *area, *addPoint;
    };
    // The item for the current shape is off, since choosing it would change nothing. Circle and
    // ellipse share one shape value and are told apart by m_bCircle, so with the flag at 1 the
    // circle item is off and the ellipse item on. Points can be added to the point and line
    // shapes, but not to the ellipse or area.
    const Row rows[] = {
        {kShapePoint, 0, "off", "on", "on", "on", "on", "on"},
        {kShapeLine, 0, "on", "off", "on", "on", "on", "on"},
        {kShapeEllipse, 0, "on", "on", "off", "on", "on", "off"},
        {kShapeEllipse, 1, "on", "on", "on", "off", "on", "off"},
        {kShapeArea, 0, "on", "on", "on", "on", "off", "off"},
    };
    for (const Row& r : rows)
    {
        emitter->m_nShape = r.shape;
        emitter->m_bCircle = r.circle;
        const std::string at = "shape " + std::to_string(r.shape) + " circle " + std::to_string(r.circle);
        EXPECT_EQ(Answer(C("mpoi"), With(0)), r.point) << at;
        EXPECT_EQ(Answer(C("mlin"), With(0)), r.line) << at;
        EXPECT_EQ(Answer(C("mell"), With(0)), r.ellipse) << at;
        EXPECT_EQ(Answer(C("mcir"), With(0)), r.circleItem) << at;
        EXPECT_EQ(Answer(C("mare"), With(0)), r.area) << at;
        EXPECT_EQ(Answer(C("addp"), With(0)), r.addPoint) << at;
    }
}

TEST_F(StageCommandRules, KeyItemsMarkCurvedAndConnectedKeys)
{
    // This is the emitter's own key, so the flags set in the loop are seen by the status calls
    // through With(0).
    CKey* key = emitter->GetKey(0);
    ASSERT_NE(key, nullptr);
    struct Row
    {
        int linear, joined;
        bool curvMark, connOn;
    };
    // The curve item is marked when the key is not linear, while the connect item is both enabled
    // and marked by m_bJoined. A key that is neither linear nor joined therefore has a mark on
    // curv and a disabled conn.
    for (const Row& r : {Row{1, 0, false, false}, Row{0, 1, true, true}, Row{0, 0, true, false}})
    {
        key->m_bLinear = r.linear;
        key->m_bJoined = r.joined;
        const auto curv = Lv_StageCommandStatus(C("curv"), With(0));
        const auto conn = Lv_StageCommandStatus(C("conn"), With(0));
        ASSERT_TRUE(curv && conn);
        EXPECT_TRUE(curv->bEnabled);
        EXPECT_EQ(curv->bUsesMark, r.curvMark);
        // The mark character is set even when bUsesMark is false, so bUsesMark alone says whether
        // it applies.
        EXPECT_EQ(curv->nMark, kCheckMarkChar);
        EXPECT_EQ(conn->bEnabled, r.connOn);
        EXPECT_EQ(conn->bUsesMark, r.connOn);
    }
    // Without a key at the frame both are off.
    SStageCommandFacts f = With(3);
    f.nFrame = 40;
    // The force has a key at frame 0 only, and clearing the selected key leaves no other way to
    // find one.
    force->m_nSelKey = -1;
    EXPECT_EQ(Answer(C("curv"), f), "off");
    EXPECT_EQ(Answer(C("conn"), f), "off");
}

TEST_F(StageCommandRules, PlayingDisablesEveryItemOfTheMenus)
{
    for (int kind = 0; kind < 4; ++kind)
    {
        SStageCommandFacts f = With(kind);
        f.bPlaying = true;
        // A filled clipboard would otherwise enable pasting, so a disabled paste item must come
        // from playing.
        f.bClipboard = true;
        for (const SStageMenuItem& item : Lv_StageMenuItems())
        {
            // Items of the offset scope belong to the layer-offset path, which is not shown in
            // this test.
            if (item.eScope == LvStageScope::kOffset)
                continue;
            const auto st = Lv_StageCommandStatus(item.nStatus, f);
            // Passing a command on is not enough here: the item has to be answered and disabled,
            // and the value must exist before it is read below.
            ASSERT_TRUE(st.has_value()) << item.pszText;
            EXPECT_FALSE(st->bEnabled) << item.pszText;
        }
        // The menu bar's own commands stay the main window's, so Stop can still be chosen.
        EXPECT_EQ(Answer(C("plaY"), f), "super");
    }
}

TEST_F(StageCommandRules, ViewAndPasteItemsNeedNoSelection)
{
    // Neither an object nor a layer is set, so these answers must not depend on one.
    SStageCommandFacts f;
    EXPECT_EQ(Answer(C("ztof"), f), "on");
    EXPECT_EQ(Answer(C("pas1"), f), "off") << "empty clipboard";
    f.bClipboard = true;
    EXPECT_EQ(Answer(C("pas1"), f), "on");
    // The clipboard stays filled while recording and the offset path are switched on one at a
    // time, so each is shown to block pasting by itself.
    f.bRecordArmed = true;
    EXPECT_EQ(Answer(C("pas1"), f), "off");
    f.bRecordArmed = false;
    f.bShowOffsetPath = true;
    EXPECT_EQ(Answer(C("pas1"), f), "off");
    // A running output keeps the stage where it was set up.
    f = {};
    f.bOutputting = true;
    for (const char* code : {"bgcl", "zoom", "ztof", "z100", "scrl", "scrc", "rszm"})
        EXPECT_EQ(Answer(C(code), f), "off") << code;
    // Nothing selected, or an index beyond the list: the main window answers.
    EXPECT_EQ(Answer(C("prop"), facts), "super");
}

TEST_F(StageCommandRules, OffsetRowAnswersOnlyTheBreakItem)
{
    // Keys at 0 and 20 give the break item a first key, which it refuses, and a later one, which
    // it accepts.
    layer.AddKey(0, 0, 0);
    layer.AddKey(20, 10, 10);
    SStageCommandFacts f = With(0);
    f.bShowOffsetPath = true;
    EXPECT_EQ(Answer(C("prop"), f), "super");
    EXPECT_EQ(Answer(C("pas1"), f), "off");
    auto st = Lv_StageCommandStatus(C("obrk"), f);
    ASSERT_TRUE(st);
    EXPECT_FALSE(st->bEnabled) << "frame 0";
    EXPECT_TRUE(st->bUsesMark);
    EXPECT_EQ(st->nMark, kCheckMarkChar);
    f.nFrame = 20;
    // The item stays marked in both states and the character tells them apart: an unjoined key
    // gives kNoMarkChar, a joined one kCheckMarkChar. Code that reads bUsesMark alone would miss
    // the difference.
    layer.GetKey(20)->m_bJoined = 0;
    st = Lv_StageCommandStatus(C("obrk"), f);
    EXPECT_TRUE(st->bEnabled && st->bUsesMark);
    EXPECT_EQ(st->nMark, kNoMarkChar);
    layer.GetKey(20)->m_bJoined = 1;
    EXPECT_EQ(Lv_StageCommandStatus(C("obrk"), f)->nMark, kCheckMarkChar);
    // Frame 7 lies between the two keys; the neighbouring keys do not stand in for a missing one.
    f.nFrame = 7;
    st = Lv_StageCommandStatus(C("obrk"), f);
    EXPECT_FALSE(st->bEnabled || st->bUsesMark) << "no key at the frame";
}

TEST_F(StageCommandRules, DialogsAndLibraryIndicesGateTheirItems)
{
    SStageCommandFacts f = With(0);
    // f is a copy, so the fixture's facts keep the flag and With(1) below starts with it true
    // again.
    f.bEmitterDialog = false;
    EXPECT_EQ(Answer(C("prop"), f), "off");
    EXPECT_EQ(Answer(C("prop"), With(1)), "on");
    f = With(0);
    // Replacing needs a library emitter, while adding to the library needs just the folder, so
    // ad2l stays on until the folder is gone too.
    f.bLibraryEmitter = false;
    EXPECT_EQ(Answer(C("repl"), f), "off");
    EXPECT_EQ(Answer(C("ad2l"), f), "on");
    f.bLibraryFolder = false;
    EXPECT_EQ(Answer(C("ad2l"), f), "off");
}

TEST(StageMenus, RunCodesMatchTheMenuPositions)
{
    // Registration has to come first, because LMenu::Find below looks up the registered menus.
    Lv_RegisterStageMenus();
    for (const SStageMenuItem& item : Lv_StageMenuItems())
    {
        const LMenu* menu = LMenu::Find(item.nMenu);
        ASSERT_NE(menu, nullptr) << item.nMenu;
        const auto& items = menu->GetItems();
        // Item numbers run two ahead of the one-based position: item 3 is position 1, stored at
        // index 0. Inserting a menu line without renumbering the table would make the command
        // comparison below fail.
        const size_t position = static_cast<size_t>(item.nItem - 2);
        ASSERT_LE(position, items.size()) << item.pszText;
        EXPECT_EQ(items[position - 1].nCommand, item.nStatus) << item.pszText;
        // The addresses are compared, so the lookup must return the entry of the table itself and
        // not an equal copy.
        EXPECT_EQ(Lv_FindStageMenuItem(LvStageMenu::RunCode(item.nMenu, item.nItem)), &item);
    }
    EXPECT_EQ(Lv_FindStageMenuItem(LvStageMenu::RunCode(LvStageMenu::kObject, 4)), nullptr) << "a separator";
    // The menu number fills the high 16 bits and the item number the low ones, so menu 149 with
    // item 25 gives 9764889.
    EXPECT_EQ(LvStageMenu::RunCode(LvStageMenu::kObject, 25), 149 * 65536 + 25);
}
} // namespace
