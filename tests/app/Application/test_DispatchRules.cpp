// The main window's rules without a window: one status table for menus and toolbar, the key
// table, the frame-rate readout, rewind and the frame range.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <Qt>

#include "LvDispatchRules.h"
#include "LvUiTypes.h"
#include "UModifiers.h"

namespace
{
// Packs a four-character code into the number the rules take, so the tables below can show
// commands as text. Letter case counts: "play" and "plaY" are two commands with different rules.
CommandT C(const char* code)
{
    return static_cast<CommandT>(LvFourCCFromString(code));
}

// A code without a status row fails the expectation as well as returning false, so a mistyped code
// cannot pass as a row that expects a disabled command. EXPECT_TRUE does not stop the test, which
// is why the return still tests the optional before reading it.
bool EnabledFor(const char* code, const SDispatchState& s)
{
    const auto a = Lv_CommandStatus(C(code), s);
    EXPECT_TRUE(a.has_value()) << code;
    return a && a->bEnabled;
}
} // namespace

TEST(DispatchRules, StatusTableFollowsTheStateFlags)
{
    struct SCase
    {
        // Some codes end in a blank, as "new " does, because a code has four characters.
        const char* code;
        // An empty function stands for the default state, with no flag touched.
        std::function<void(SDispatchState&)> set;
        bool enabled;
    };
    auto playing = [](SDispatchState& s) { s.bPlaying = true; };
    auto recording = [](SDispatchState& s) { s.bRecording = true; };
    // Playing is set along with the output flags, so the "outp" row shows that playing does not
    // turn the command off while output runs.
    auto outputting = [](SDispatchState& s) {
        s.bOutputBuilt = true;
        s.bOutputting = true;
        s.bPlaying = true;
    };
    auto selectedForce = [](SDispatchState& s) { s.bSelected = true; };
    auto selectTool = [](SDispatchState& s) { s.bSelectTool = true; };
    // Several codes appear twice with one flag changed, which ties the result to that flag: "save"
    // is off in the default state and on once bModified is set.
    const SCase cases[] = {
        {"new ", {}, true},
        {"new ", playing, false},
        {"open", recording, false},
        {"save", {}, false}, // not modified
        {"save", [](SDispatchState& s) { s.bModified = true; }, true},
        {"proj", playing, false},
        {"rewi", {}, true},
        {"fnum", playing, false},
        {"play", recording, false},
        {"plaY", recording, true},  // the menu item can always stop
        {"outp", outputting, true}, // a running output stays stoppable while playing
        {"svoT",
         [](SDispatchState& s) {
             s.bPlaying = true;
             s.bOutputBuilt = true;
         },
         false},
        {"defl", {}, true},
        {"defl", selectTool, false},
        {"addF", [](SDispatchState& s) { s.bOffsetRow = true; }, false},
        {"addB", [](SDispatchState& s) { s.bPointEditing = true; }, false},
        {"move", selectTool, false}, // nothing selected
        {"movE", [](SDispatchState& s) { s.bSelectTool = s.bSelected = true; }, true},
        {"move", [](SDispatchState& s) { s.bSelectTool = s.bSelected = s.bMoveMode = true; }, false},
        // The toolbar's nudges move a current force, the menu's do not.
        {"left", selectedForce, true},
        {"nudL", selectedForce, false},
        {"nudU", [](SDispatchState& s) { s.bOffsetRow = true; }, true},
        {"righ", [](SDispatchState& s) { s.bSelected = s.bRecording = true; }, false},
        {"sela", {}, false},
        {"sela", [](SDispatchState& s) { s.bLayerHasObjects = true; }, true},
        {"opnr", [](SDispatchState& s) { s.bRecentFiles = true; }, true},
        {"opnr", {}, false},
        {"RF0Q", playing, true},
        // Clipboard rows stay off until the clipboard commands exist.
        {"copy", [](SDispatchState& s) { s.bSelected = true; }, false},
        {"copy", [](SDispatchState& s) { s.bSelected = s.bClipboardBuilt = true; }, true},
        {"past", [](SDispatchState& s) { s.bClipboard = s.bClipboardBuilt = s.bOffsetRow = true; }, false},
    };
    for (const SCase& c : cases)
    {
        // A fresh state for each row keeps the flags of one case out of the next.
        SDispatchState s;
        // Calling an empty std::function throws, so rows written with {} go in with the default
        // state.
        if (c.set)
            c.set(s);
        EXPECT_EQ(EnabledFor(c.code, s), c.enabled) << "'" << c.code << "'";
    }
    // An unknown code gives no status at all, which differs from a known command that is disabled.
    EXPECT_FALSE(Lv_CommandStatus(C("xyzw"), SDispatchState{}).has_value());
}

TEST(DispatchRules, UndoRedoNamesAndMarks)
{
    SDispatchState s;
    // Position 0 of two records leaves one record to undo and one to redo, so both commands are
    // on. Below, position -1 with no records turns both off.
    s.nUndoPos = 0;
    s.nUndoRecords = 2;
    // The third argument names the step to undo and the fourth the step to redo; each is appended
    // to its own verb.
    auto undo = Lv_CommandStatus(C("undo"), s, "Move Emitter", "Delete Force");
    auto redo = Lv_CommandStatus(C("redo"), s, "Move Emitter", "Delete Force");
    EXPECT_TRUE(undo->bEnabled);
    EXPECT_EQ(undo->strName, "Undo Move Emitter");
    EXPECT_TRUE(redo->bEnabled);
    EXPECT_EQ(redo->strName, "Redo Delete Force");
    s.nUndoPos = -1;
    s.nUndoRecords = 0;
    // Without step names the texts fall back to the bare verbs.
    undo = Lv_CommandStatus(C("undo"), s);
    redo = Lv_CommandStatus(C("redo"), s);
    EXPECT_FALSE(undo->bEnabled);
    EXPECT_EQ(undo->strName, "Undo");
    EXPECT_FALSE(redo->bEnabled);
    EXPECT_EQ(redo->strName, "Redo");

    // The mark and the enabled state are independent: while playing, the loop command is disabled
    // but still shows its mark.
    s.bPlaying = true;
    s.bLoop = true;
    EXPECT_EQ(Lv_CommandStatus(C("plaY"), s)->strName, "Stop");
    EXPECT_EQ(Lv_CommandStatus(C("looP"), s)->bMark, true);
    EXPECT_FALSE(Lv_CommandStatus(C("looP"), s)->bEnabled);
    s.bPlaying = false;
    s.bAddBlocker = true;
    EXPECT_EQ(Lv_CommandStatus(C("addB"), s)->bMark, true);
    // With only bAddBlocker set, the mark belongs to "addB" alone and "addD" stays unmarked.
    EXPECT_EQ(Lv_CommandStatus(C("addD"), s)->bMark, false);
    EXPECT_EQ(Lv_CommandStatus(C("plaY"), s)->strName, "Play");
}

TEST(DispatchRules, KeyTableRows)
{
    struct SRow
    {
        int key;
        std::uint16_t mods;
        LvKeyOp op;
        // Null means the row expects an operation without a command, and the loop then leaves
        // nCommand unchecked.
        const char* command; // for kCommand and kNudge
    };
    // The digit keys follow their order on the keyboard, so the code's last digit is one less than
    // the key: 1 gives "sly0", 9 gives "sly8", and 0, standing after 9, gives "sly9". Rows that
    // expect kNone matter as much as the others, since they pin down combinations that must not
    // fall through to another group.
    const SRow rows[] = {
        {Qt::Key_Return, kCommandKey, LvKeyOp::kProperties, nullptr},
        {Qt::Key_B, kCommandKey, LvKeyOp::kToggleBlur, nullptr},
        {Qt::Key_D, kCommandKey, LvKeyOp::kDeleteKey, nullptr},
        {Qt::Key_M, kCommandKey, LvKeyOp::kManageLibrary, nullptr},
        {Qt::Key_R, kCommandKey, LvKeyOp::kCommand, "rewi"},
        {Qt::Key_T, kCommandKey, LvKeyOp::kThumbnail, nullptr},
        {Qt::Key_A, kOptionKey | kShiftKey, LvKeyOp::kFlipCnia, nullptr},
        {Qt::Key_A, kOptionKey, LvKeyOp::kCommand, "alph"},
        {Qt::Key_P, kOptionKey, LvKeyOp::kCommand, "proj"},
        {Qt::Key_P, kOptionKey | kShiftKey, LvKeyOp::kCommand, "proj"},
        {Qt::Key_Z, kOptionKey, LvKeyOp::kGraphZoom, nullptr},
        {Qt::Key_Left, kControlKey, LvKeyOp::kFramesBack5, nullptr},
        {Qt::Key_Right, kControlKey, LvKeyOp::kFramesForward5, nullptr},
        {Qt::Key_1, kControlKey, LvKeyOp::kCommand, "sly0"},
        {Qt::Key_9, kControlKey, LvKeyOp::kCommand, "sly8"},
        {Qt::Key_0, kControlKey, LvKeyOp::kCommand, "sly9"},
        // The same with Option: desktops keep the Super key that Qt reports as Control.
        {Qt::Key_Left, kOptionKey, LvKeyOp::kFramesBack5, nullptr},
        {Qt::Key_Right, kOptionKey, LvKeyOp::kFramesForward5, nullptr},
        {Qt::Key_1, kOptionKey, LvKeyOp::kCommand, "sly0"},
        {Qt::Key_0, kOptionKey, LvKeyOp::kCommand, "sly9"},
        {Qt::Key_Left, kOptionKey | kShiftKey, LvKeyOp::kNone, nullptr},
        {Qt::Key_Backtab, kShiftKey, LvKeyOp::kPreviousObject, nullptr},
        {Qt::Key_Left, kShiftKey, LvKeyOp::kNudge, "nudL"},
        {Qt::Key_Right, kShiftKey, LvKeyOp::kNudge, "nudR"},
        {Qt::Key_Up, kShiftKey, LvKeyOp::kNudge, "nudU"},
        {Qt::Key_Down, kShiftKey, LvKeyOp::kNudge, "nudD"},
        {Qt::Key_N, 0, LvKeyOp::kNumericKeys, nullptr},
        {Qt::Key_M, 0, LvKeyOp::kCommand, "move"},
        {Qt::Key_S, 0, LvKeyOp::kStartScroll, nullptr},
        {Qt::Key_Z, 0, LvKeyOp::kStartZoom, nullptr},
        {Qt::Key_P, 0, LvKeyOp::kCommand, "show"},
        {Qt::Key_A, 0, LvKeyOp::kCommand, "emmi"},
        {Qt::Key_Backspace, 0, LvKeyOp::kDelete, nullptr},
        {Qt::Key_Delete, 0, LvKeyOp::kDelete, nullptr},
        {Qt::Key_Tab, 0, LvKeyOp::kNextObject, nullptr},
        {Qt::Key_Up, 0, LvKeyOp::kPrevKey, nullptr},
        {Qt::Key_Down, 0, LvKeyOp::kNextKey, nullptr},
        {Qt::Key_Left, 0, LvKeyOp::kFrameBack, nullptr},
        {Qt::Key_Right, 0, LvKeyOp::kFrameForward, nullptr},
        {Qt::Key_Space, 0, LvKeyOp::kSpace, nullptr},
        // The first modifier held picks the group: Command before Control.
        {Qt::Key_Left, kCommandKey | kControlKey, LvKeyOp::kNone, nullptr},
        {Qt::Key_Q, 0, LvKeyOp::kNone, nullptr},
        {Qt::Key_B, kShiftKey, LvKeyOp::kNone, nullptr},
    };
    for (const SRow& r : rows)
    {
        SKeyEvent key;
        key.nKey = r.key;
        key.modifiers = r.mods;
        const SKeyAction a = Lv_KeyAction(key);
        // The operation is compared for every row, and the message carries key and modifiers
        // because the table has no names for its rows.
        EXPECT_EQ(a.op, r.op) << "key " << r.key << " mods " << r.mods;
        if (r.command != nullptr)
        {
            EXPECT_EQ(a.nCommand, C(r.command)) << r.command;
        }
    }
    // F without modifiers is tested apart from the table, which has no column for bFlag.
    SKeyEvent f;
    f.nKey = Qt::Key_F;
    EXPECT_TRUE(Lv_KeyAction(f).bFlag);
}

TEST(DispatchRules, FrameRateReadoutRewindAndFrameRange)
{
    // The readout waits for 60 ticks, so 59 gives no text. The rate is frames times 60 over ticks:
    // 25 frames in 120 ticks make 12.5, and 30 in 60 make 30.0. The last argument is only shown in
    // the brackets. A missing frame count gives the padded zero text.
    EXPECT_FALSE(Lv_FrameRateText(59, 30, 30).has_value());
    EXPECT_EQ(Lv_FrameRateText(60, 30, 30), std::string("30.0 fps (30)"));
    EXPECT_EQ(Lv_FrameRateText(120, 25, 24), std::string("12.5 fps (24)"));
    EXPECT_EQ(Lv_FrameRateText(60, std::nullopt, 30), std::string("  0  fps (30)"));

    // Rewinding goes to the second argument first, and to 0 when already there: from 40 it lands
    // on 10, and from 10 on 0.
    EXPECT_EQ(Lv_RewindTarget(40, 10), 10);
    EXPECT_EQ(Lv_RewindTarget(10, 10), 0);
    EXPECT_EQ(Lv_RewindTarget(0, 0), 0);

    // Values below the range are raised to 0, values above it are cut to kLvMaxFrame, and a frame
    // inside it comes back unchanged.
    EXPECT_EQ(Lv_ClampFrame(-5), 0);
    EXPECT_EQ(Lv_ClampFrame(999999998), kLvMaxFrame);
    EXPECT_EQ(Lv_ClampFrame(1234), 1234);
}
