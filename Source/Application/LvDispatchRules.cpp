/*
 * Answers what commands, keys and frame displays should do from the values passed in; it keeps no
 * changing state and carries no command out. Lv_CommandStatus checks a four-character code against
 * an SDispatchState and gives its enabling, mark and name. Lv_KeyAction picks one key group by
 * modifier and returns an SKeyAction, which Lv_KeyWords can turn into help text. Lv_MenuTwin leads
 * from toolbar codes to menu codes, and the last functions work out frame numbers and the
 * frame-rate text. Case matters in the codes: "play" and "plaY" are two commands with different
 * rules.
 */
#include "LvDispatchRules.h"

#include "LvUiTypes.h"
#include "UModifierKeys.h"

#include <Qt>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace
{
// Makes the code at run time, so that lists and tables can hold plain string literals. Shorter
// words need their padding blanks, as in "up  " and "new ".
CommandT Code(const char* text)
{
    return static_cast<CommandT>(LvFourCCFromString(text));
}

bool IsOneOf(CommandT command, std::initializer_list<const char*> codes)
{
    return std::any_of(codes.begin(), codes.end(), [command](const char* c) { return command == Code(c); });
}

// Shared by the menu's add modes ('addD', 'addB', 'addF') and the toolbar's codes for them, so
// both are enabled and disabled together. One flag set is enough to refuse.
bool AddModeAllowed(const SDispatchState& s)
{
    return !s.bPlaying && !s.bSelectTool && !s.bPointEditing && !s.bOffsetRow && !s.bRecording;
}

// Needs the select tool, which AddModeAllowed refuses, so moving and adding are never allowed at
// the same time. A move already under way also refuses a new one.
bool MoveAllowed(const SDispatchState& s)
{
    return s.bSelectTool && !s.bPlaying && !s.bMoveMode && !s.bLinePointMove && !s.bOffsetRow &&
           !s.bRecording && s.bSelected;
}

bool OutputAllowed(const SDispatchState& s)
{
    // A running output must stay stoppable, also while playing.
    return s.bOutputBuilt && (s.bOutputting || (!s.bPlaying && !s.bRecording));
}

// Leaves the mark and the name at their defaults; a command with a changing name sets strName on
// the result afterwards.
SCommandAnswer Enabled(bool b)
{
    SCommandAnswer a;
    a.bEnabled = b;
    return a;
}

SCommandAnswer Marked(bool enabled, bool mark)
{
    SCommandAnswer a = Enabled(enabled);
    a.bMark = mark;
    return a;
}
} // namespace

// The first matching code decides. An empty optional means that the code has no rule here, which
// is different from an answer of disabled. idle says only that nothing is playing; recording and
// output are separate flags and are tested where they matter.
std::optional<SCommandAnswer> Lv_CommandStatus(CommandT c, const SDispatchState& s,
                                               const std::string& undoName, const std::string& redoName)
{
    const bool idle = !s.bPlaying;
    if (c == Code("undo"))
    {
        // nUndoPos is the index of the record to undo next, -1 for none. With 3 records and
        // position 2, undo is enabled and redo is not; at -1 it is the other way round; with no
        // records and -1 both are disabled.
        SCommandAnswer a = Enabled(idle && s.nUndoPos >= 0);
        a.strName = undoName.empty() ? "Undo" : "Undo " + undoName;
        return a;
    }
    if (c == Code("redo"))
    {
        SCommandAnswer a = Enabled(idle && s.nUndoPos < s.nUndoRecords - 1);
        a.strName = redoName.empty() ? "Redo" : "Redo " + redoName;
        return a;
    }
    if (c == Code("plaY"))
    {
        // The name is what the command would do next, so it changes with the state. It stays
        // enabled while playing, or there would be no way to stop with it.
        SCommandAnswer a = Enabled(true);
        a.strName = s.bPlaying ? "Stop" : "Play";
        return a;
    }
    if (c == Code("play"))
        return Enabled(!s.bOutputting && !s.bRecording);
    if (c == Code("looP"))
        return Marked(idle, s.bLoop);
    if (c == Code("mblr"))
        return Marked(true, s.bBlur);
    if (c == Code("addD"))
        return Marked(AddModeAllowed(s), s.bAddDeflector);
    if (c == Code("addB"))
        return Marked(AddModeAllowed(s), s.bAddBlocker);
    if (c == Code("addF"))
        return Marked(AddModeAllowed(s), s.bAddForce);
    if (IsOneOf(c, {"defl", "bloc", "forc"}))
        return Enabled(AddModeAllowed(s));
    if (IsOneOf(c, {"movE", "move"}))
        return Enabled(MoveAllowed(s));
    if (IsOneOf(c, {"svoT", "outp", "svoL"}))
        return Enabled(OutputAllowed(s));
    if (c == Code("sela"))
        return Enabled(idle && s.bLayerHasObjects);
    if (c == Code("save"))
        return Enabled(idle && s.bModified);
    if (c == Code("selA"))
        return Marked(idle, s.bSelectTool);
    if (IsOneOf(c, {"sava", "note", "pref", "proj", "nlyr", "chUP", "rewI", "scPR", "emmi", "show", "rewi",
                    "loop", "fram", "fnum", "sfrm", "snum", "efrm", "enum", "lyFT"}) ||
        c == 27)
        return Enabled(idle);
    if (c == Code("opnr"))
        return Enabled(s.bRecentFiles);
    // Pasting needs a filled clipboard but no selection; copy and cut below need the selection
    // instead.
    if (c == Code("past"))
        return Enabled(s.bClipboardBuilt && idle && s.bClipboard && !s.bOffsetRow && !s.bRecording);
    if (IsOneOf(c, {"open", "new "}))
        return Enabled(idle && !s.bRecording);
    if (IsOneOf(c, {"copy", "cut "}))
        return Enabled(s.bClipboardBuilt && idle && s.bSelected && !s.bOffsetRow && !s.bRecording);
    // The menu's nudges leave a current force alone; the toolbar's move it.
    if (IsOneOf(c, {"nudU", "nudL", "nudR", "nudD"}))
        return Enabled(idle && !s.bRecording && (s.bCurrentNonForce || s.bOffsetRow));
    // bOffsetRow stands in for a selection: with it set, the arrows work although no object is
    // selected.
    if (IsOneOf(c, {"left", "up  ", "down", "righ"}))
        return Enabled(idle && !s.bRecording && (s.bSelected || s.bOffsetRow));
    // Recent items send 'RF0A' plus their index, so their codes are consecutive numbers and a
    // range test covers them.
    if (c >= Code("RF0A") && c <= Code("RF0Q"))
        return Enabled(true);
    return std::nullopt;
}

namespace
{
SKeyAction Op(LvKeyOp op, CommandT command = 0, bool flag = false)
{
    return {op, command, flag};
}

// A key not listed gives a default SKeyAction and does not fall back to the plain keys, so Command
// with Left is no frame step.
SKeyAction CommandKey(int key)
{
    switch (key)
    {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Op(LvKeyOp::kProperties);
    case Qt::Key_B:
        return Op(LvKeyOp::kToggleBlur);
    case Qt::Key_D:
        return Op(LvKeyOp::kDeleteKey);
    case Qt::Key_M:
        return Op(LvKeyOp::kManageLibrary);
    case Qt::Key_R:
        return Op(LvKeyOp::kCommand, Code("rewi"));
    case Qt::Key_T:
        return Op(LvKeyOp::kThumbnail);
    default:
        return {};
    }
}

SKeyAction ControlKey(int key)
{
    if (key == Qt::Key_Left)
        return Op(LvKeyOp::kFramesBack5);
    if (key == Qt::Key_Right)
        return Op(LvKeyOp::kFramesForward5);
    // The keys count from 1 and the codes from 0: key 3 gives 'sly0' + 2, which is 'sly2'. Key 0
    // follows 9 and takes 'sly9'. The sum relies on Qt's digit keys being consecutive and on the
    // code's last character being its lowest byte.
    if (key >= Qt::Key_1 && key <= Qt::Key_9)
        return Op(LvKeyOp::kCommand, Code("sly0") + static_cast<CommandT>(key - Qt::Key_1));
    if (key == Qt::Key_0)
        return Op(LvKeyOp::kCommand, Code("sly9"));
    return {};
}

// Shift acts differently by key: it chooses between two actions for A, makes no difference for P,
// and rules out Z and the Control keys' actions. So Option with Left goes five frames back, while
// Option and Shift with Left gives the empty action.
SKeyAction OptionKey(int key, bool shift)
{
    if (key == Qt::Key_A)
        return shift ? Op(LvKeyOp::kFlipCnia) : Op(LvKeyOp::kCommand, Code("alph"));
    if (key == Qt::Key_P)
        return Op(LvKeyOp::kCommand, Code("proj"));
    if (key == Qt::Key_Z && !shift)
        return Op(LvKeyOp::kGraphZoom);
    // The Control keys' frame steps and layout saves: the desktop keeps the Super key (which
    // Qt reports as Control's) for itself, so these also come with Option (Alt).
    if (!shift)
        return ControlKey(key);
    return {};
}

SKeyAction ShiftKey(int key)
{
    switch (key)
    {
    // Qt usually reports Shift with Tab as Key_Backtab; with both listed, either form selects the
    // previous object.
    case Qt::Key_Backtab:
    case Qt::Key_Tab:
        return Op(LvKeyOp::kPreviousObject);
    // The arrows carry the menu's nudge codes under kNudge and not kCommand, so the receiver can
    // tell them from an ordinary command.
    case Qt::Key_Left:
        return Op(LvKeyOp::kNudge, Code("nudL"));
    case Qt::Key_Right:
        return Op(LvKeyOp::kNudge, Code("nudR"));
    case Qt::Key_Up:
        return Op(LvKeyOp::kNudge, Code("nudU"));
    case Qt::Key_Down:
        return Op(LvKeyOp::kNudge, Code("nudD"));
    default:
        return {};
    }
}

SKeyAction PlainKey(int key)
{
    switch (key)
    {
    // N and F share one op, and the flag tells them apart: false asks for a curve's value, true
    // for a frame. The two kNumericKeys rows of kKeyWords follow the same meaning.
    case Qt::Key_N:
        return Op(LvKeyOp::kNumericKeys, 0, false);
    case Qt::Key_F:
        return Op(LvKeyOp::kNumericKeys, 0, true);
    case Qt::Key_M:
        return Op(LvKeyOp::kCommand, Code("move"));
    case Qt::Key_S:
        return Op(LvKeyOp::kStartScroll);
    case Qt::Key_Z:
        return Op(LvKeyOp::kStartZoom);
    case Qt::Key_P:
        return Op(LvKeyOp::kCommand, Code("show"));
    case Qt::Key_A:
        return Op(LvKeyOp::kCommand, Code("emmi"));
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return Op(LvKeyOp::kDelete);
    case Qt::Key_Tab:
        return Op(LvKeyOp::kNextObject);
    case Qt::Key_Up:
        return Op(LvKeyOp::kPrevKey);
    case Qt::Key_Down:
        return Op(LvKeyOp::kNextKey);
    case Qt::Key_Left:
        return Op(LvKeyOp::kFrameBack);
    case Qt::Key_Right:
        return Op(LvKeyOp::kFrameForward);
    case Qt::Key_Space:
        return Op(LvKeyOp::kSpace);
    default:
        return {};
    }
}
} // namespace

SKeyAction Lv_KeyAction(const SKeyEvent& key)
{
    // A key belongs to the group of the first modifier held, in this order.
    const std::uint16_t m = key.modifiers;
    // The first group that matches has the last word: Command and Shift with R is 'rewi', with
    // Shift ignored. Only the Option group is told whether Shift is held, so changing this order
    // changes which key combinations exist.
    if ((m & kCommandKey) != 0)
        return CommandKey(key.nKey);
    if ((m & kOptionKey) != 0)
        return OptionKey(key.nKey, (m & kShiftKey) != 0);
    if ((m & kControlKey) != 0)
        return ControlKey(key.nKey);
    if ((m & kShiftKey) != 0)
        return ShiftKey(key.nKey);
    return PlainKey(key.nKey);
}

namespace
{
// One row of the help text. bFlag counts only for kNumericKeys, the one op with two rows; the
// other rows leave it false.
struct SKeyWords
{
    LvKeyOp op;
    bool bFlag;
    const char* text;
};

// Each op's words, checked against what the key does in the running window.
constexpr SKeyWords kKeyWords[] = {
    {LvKeyOp::kProperties, false,
     "the properties dialog of the selected emitter, deflector, blocker or force (not while playing)"},
    {LvKeyOp::kToggleBlur, false, "motion blur on or off"},
    {LvKeyOp::kDeleteKey, false,
     "deletes the selected object's position key at the current frame, or the layer's offset key there "
     "when the layer's Offset row is selected; a path's only key and the key of the first frame stay"},
    {LvKeyOp::kManageLibrary, false, "the Library Manager (not while playing)"},
    {LvKeyOp::kThumbnail, false,
     "a new thumbnail: of the library's selected emitter, from the emitter preview, when the emitter "
     "preview or the library panel was clicked last; else of the project, from the stage"},
    {LvKeyOp::kFlipCnia, false,
     "switches the output's option <i>Additive particles add no alpha</i>, which the alpha view shows"},
    {LvKeyOp::kGraphZoom, false,
     "the graph editor's Graph Zoom dialog: its zoom along frames and values (not for a curve over a "
     "particle's life)"},
    {LvKeyOp::kFramesBack5, false, "five frames back (not before the first frame)"},
    {LvKeyOp::kFramesForward5, false, "five frames forward"},
    {LvKeyOp::kPreviousObject, false,
     "selects the previous object of the selected object's kind in the layer, or the previous shape point "
     "once a point is selected; from the first it goes round to the last"},
    {LvKeyOp::kNextObject, false,
     "selects the next object of the selected object's kind in the layer, or the next shape point once a "
     "point is selected; from the last it goes round to the first"},
    {LvKeyOp::kNumericKeys, false,
     "asks for the value of the graph editor's curve at the current frame and keys it there (for a motion "
     "path, its X and Y)"},
    {LvKeyOp::kNumericKeys, true, "asks for a frame and goes to it"},
    {LvKeyOp::kStartScroll, false,
     "the scroll tool: the next drag on the stage scrolls it; the key again puts the tool away"},
    {LvKeyOp::kStartZoom, false,
     "the zoom tool: the next drag on the stage zooms it; the key again puts the tool away"},
    {LvKeyOp::kDelete, false, "deletes the selected objects, or the selected shape point"},
    {LvKeyOp::kPrevKey, false,
     "goes to the previous key of the curve the graph editor shows (on a curve over a particle's life, "
     "selects the previous key)"},
    {LvKeyOp::kNextKey, false,
     "goes to the next key of the curve the graph editor shows (on a curve over a particle's life, selects "
     "the next key)"},
    {LvKeyOp::kFrameBack, false, "one frame back"},
    {LvKeyOp::kFrameForward, false, "one frame forward"},
    {LvKeyOp::kSpace, false, "plays or stops; asks whether to stop an output that is running"},
};

// Toolbar codes and the menu codes beside them.
constexpr std::pair<const char*, const char*> kMenuTwins[] = {
    {"emmi", "selA"}, {"defl", "addD"}, {"bloc", "addB"}, {"forc", "addF"}, {"move", "movE"},
    {"left", "nudL"}, {"righ", "nudR"}, {"up  ", "nudU"}, {"down", "nudD"}, {"play", "plaY"},
    {"rewi", "rewI"}, {"loop", "looP"}, {"outp", "svoT"},
};
} // namespace

std::string Lv_KeyWords(const SKeyAction& action)
{
    // The flag is left out of the comparison for other ops, so its value cannot hide their words.
    // kCommand and kNudge have no row and give an empty text, because their meaning lies in the
    // action's command code.
    for (const SKeyWords& w : kKeyWords)
        if (w.op == action.op && (w.op != LvKeyOp::kNumericKeys || w.bFlag == action.bFlag))
            return w.text;
    return {};
}

// Works in one direction: 'emmi' gives 'selA', while a menu code or a code without a twin comes
// back unchanged. Twins can differ in Lv_CommandStatus, so they are not interchangeable there:
// 'left' is enabled by any selection, 'nudL' needs bCurrentNonForce or the offset row.
CommandT Lv_MenuTwin(CommandT command)
{
    for (const auto& [toolbar, menu] : kMenuTwins)
        if (command == Code(toolbar))
            return Code(menu);
    return command;
}

int Lv_ClampFrame(long long frame)
{
    // Takes a long long so that a caller can add a step to a large frame number without
    // overflowing int; the value is narrowed only after the clamp. A frame of -5 becomes 0.
    return static_cast<int>(std::clamp<long long>(frame, 0, kLvMaxFrame));
}

int Lv_RewindTarget(int currentFrame, int playStartFrame)
{
    // With a play start of 30, a rewind from frame 75 goes to 30 and a second one goes to 0. From
    // 0 it leads to 30 again.
    return currentFrame == playStartFrame ? 0 : playStartFrame;
}

std::optional<std::string> Lv_FrameRateText(std::uint32_t elapsedTicks, std::optional<int> framesDrawn,
                                            int fps)
{
    // Ticks count as sixtieths of a second, so there is no text before a full second has passed.
    // This also keeps the division below away from zero.
    if (elapsedTicks < 60)
        return std::nullopt;
    char text[64];
    // A missing count shows a bare 0, while a count of zero shows 0.0. For 45 frames in 90 ticks
    // the rate is 45 x 60 / 90, and with fps 30 the text is "30.0 fps (30)".
    if (!framesDrawn)
        std::snprintf(text, sizeof text, "  0  fps (%d)", fps);
    else
        std::snprintf(text, sizeof text, "%3.1f fps (%d)",
                      static_cast<double>(*framesDrawn) * 60.0 / static_cast<double>(elapsedTicks), fps);
    return std::string(text);
}
