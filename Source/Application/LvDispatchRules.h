// The main window's rules that need no window: which commands and toolbar buttons are
// enabled, what a key does, where a rewind goes and what the frame-rate readout says. The
// window gathers the state, these decide.
#pragma once

#include "LvUiTypes.h"

#include <cstdint>
#include <optional>
#include <string>

struct SKeyEvent;

// What the enabling of commands and buttons reads.
struct SDispatchState
{
    bool bPlaying = false;         // P
    bool bRecording = false;       // R: a motion path is being recorded
    bool bOutputting = false;      // O
    bool bSelected = false;        // S: an emitter, deflector, blocker or force is current
    bool bOffsetRow = false;       // K: the current layer's offset row is selected
    bool bPointEditing = false;    // E
    bool bClipboard = false;       // C
    bool bCurrentNonForce = false; // an emitter, deflector or blocker is current
    bool bSelectTool = false;
    bool bMoveMode = false;
    bool bLinePointMove = false;
    bool bModified = false;
    bool bLayerHasObjects = false;
    bool bRecentFiles = false;
    bool bLoop = false;
    bool bBlur = false;
    bool bAddDeflector = false, bAddBlocker = false, bAddForce = false;
    int nUndoPos = -1;
    int nUndoRecords = 0;
    // Work that comes with other parts of the program: its rows stay off until then.
    bool bClipboardBuilt = false;
    bool bOutputBuilt = false;
};

struct SCommandAnswer
{
    bool bEnabled = false;
    std::optional<bool> bMark; // a check mark, when the row marks
    std::string strName;       // a new item text, when not empty
};

// One table for the menus and the toolbar; nothing for codes the window does not answer.
// undoName and redoName are the step names of the records undo and redo would take back.
std::optional<SCommandAnswer> Lv_CommandStatus(CommandT command, const SDispatchState& s,
                                               const std::string& undoName = {},
                                               const std::string& redoName = {});

// What a key does in the main window.
enum class LvKeyOp
{
    kNone,       // consumed, nothing happens
    kCommand,    // the dispatcher runs nCommand
    kProperties, // the stage's properties dialog for the selection
    kToggleBlur,
    kDeleteKey, // EditEmitterDeleteKey
    kManageLibrary,
    kThumbnail,
    kFlipCnia,
    kGraphZoom,
    kFramesBack5,
    kFramesForward5,
    kPreviousObject, // Shift-Tab
    kNudge,          // nCommand is the nudge, then the menus are marked for update
    kNumericKeys,    // the graph editor's numeric entry; bFlag: frame field
    kStartScroll,
    kStartZoom,
    kDelete,
    kNextObject,
    kPrevKey,
    kNextKey,
    kFrameBack,
    kFrameForward,
    kSpace,
};

struct SKeyAction
{
    LvKeyOp op = LvKeyOp::kNone;
    CommandT nCommand = 0;
    bool bFlag = false;
};

SKeyAction Lv_KeyAction(const SKeyEvent& key);

// What a key does, in the manual's words (HTML). Kept beside the rules so that the manual's page
// of keys and the census that presses every key read the same table: a key given another op
// gets the other op's words, and its census row, which names the op, no longer matches. Empty
// for kNone, and for kCommand and kNudge, whose words are the menu item running
// Lv_MenuTwin(nCommand).
std::string Lv_KeyWords(const SKeyAction& action);

// The menu bar's code for a toolbar button's code that does the same ('rewI' for 'rewi',
// 'selA' for 'emmi'); any other code is its own.
CommandT Lv_MenuTwin(CommandT command);

// Frames from controls and keys stay within 0..kMaxFrame (a huge typed frame would re-simulate
// for hours).
constexpr int kLvMaxFrame = 99999;
int Lv_ClampFrame(long long frame);

// Rewind: to the frame playback last started at, or to 0 when already there.
int Lv_RewindTarget(int currentFrame, int playStartFrame);

// The frame-rate readout: elapsed ticks since the last one; the frames drawn since, or
// nullopt when the measured pane is missing. Nothing to show below 60 ticks.
std::optional<std::string> Lv_FrameRateText(std::uint32_t elapsedTicks, std::optional<int> framesDrawn,
                                            int fps);
