// Keyframe text import and export over the project: which keys the stage's selection names,
// the options dialogs, the clipboard and text files, and the key replacement. The hierarchy
// panel's 'impo' and 'expo' commands call Import and Export and supply, through
// SKeyTransferHost, the file choosers, the undo records around the replacement and the
// redraw afterwards.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "CKeyframeText.h"

class CLayer;
class CLvObject;
class CStageModel;
class LCommander;

// The keys an import replaces or an export writes, in the order the selection decides them.
enum class EKeyTargetKind
{
    kNone,
    kLayerAngle,
    kLayerOffset,
    kEmitter,
    kDeflector,
    kBlocker,
    kForce,
};

struct SKeyTarget
{
    EKeyTargetKind eKind = EKeyTargetKind::kNone;
    CLayer* pLayer = nullptr;
    CLvObject* pObject = nullptr; // the emitter, deflector, blocker or force
    int nIndex = -1;              // the object's index in its layer, or the layer's index

    bool IsValid() const { return eKind != EKeyTargetKind::kNone; }
    bool IsLayer() const
    {
        return eKind == EKeyTargetKind::kLayerAngle || eKind == EKeyTargetKind::kLayerOffset;
    }
};

// The undo record an import makes before (bAfter false) and after its key replacement.
struct SKeyUndoRecord
{
    int nAction = 0;
    const char* pStepName = "";
};

struct SKeyTransferHost
{
    LCommander* pCommander = nullptr;
    // The text-file chooser and the save dialog: the chosen path, empty when cancelled.
    // Left empty, the program's own (ChooseTextFile, ChooseSaveFile) are used.
    std::function<std::string(const std::string& startPath)> chooseTextFile;
    std::function<std::string(const std::string& startPath, const std::string& defaultName)> chooseSaveFile;
    // Called with the target before and after its keys are replaced.
    std::function<void(const SKeyTarget&, const SKeyUndoRecord&, bool bAfter)> recordUndo;
    // After an import: redraw the stage and the graph editor, mark the project modified.
    std::function<void()> importDone;
};

class CKeyframeTransfer
{
public:
    // The longest path kept as the remembered import or export path.
    static constexpr std::size_t kMaxKeptPath = 1023;

    // Layer angle row, layer offset row, then the current emitter, deflector, blocker and
    // force of the current layer. kNone when nothing can take keys.
    static SKeyTarget FindTarget(CStageModel& model, bool bAngleRow, bool bOffsetRow);
    static SKeyUndoRecord UndoRecord(const SKeyTarget& target, bool bAfter);

    // The whole command: options, reading, first-frame question, replacement, messages.
    static void Import(CStageModel& model, const SKeyTarget& target, const SKeyTransferHost& host);
    // The whole command: options, rows, clipboard or file. The project is left as it was.
    static void Export(CStageModel& model, const SKeyTarget& target, const SKeyTransferHost& host);

    // Replaces the target's keys with the values read (key frames made). Positions are stage
    // pixels; bRotate turns them back by the layer angle at each key's frame about the stage
    // centre, bSubtractOffset takes the layer offset there out. Path keys come out linear.
    static void ReplaceKeys(CStageModel& model, const SKeyTarget& target,
                            const std::vector<SKeyTextValue>& values, bool bRotate, bool bSubtractOffset);
    // The rows an export writes. False when a curved path spans too many frames.
    static bool TargetRows(CStageModel& model, const SKeyTarget& target, bool bSubtractOffset,
                           std::vector<SKeyTextRow>& rows);

    // The chooser of text files and the save dialog, with their titles; empty on Cancel.
    static std::string ChooseTextFile(const std::string& startPath);
    static std::string ChooseSaveFile(const std::string& startPath, const std::string& defaultName);

    // The clipboard's text as UTF-8 bytes, and the clipboard set to exactly these bytes.
    static std::string ClipboardBytes();
    static void SetClipboardBytes(const std::string& bytes);
    // The largest text file an import reads: far beyond any file an export of kMaxRows rows
    // writes, and small enough to hold in memory at once.
    static constexpr std::size_t kMaxTextFileBytes = std::size_t(128) << 20;
    // Whole files. ReadTextFile refuses a file over kMaxTextFileBytes (setting *pTooLarge);
    // WriteTextFile replaces the file only once everything is written; *pError, when given,
    // receives why it could not.
    static bool ReadTextFile(const std::string& path, std::string& bytes, bool* pTooLarge = nullptr);
    static bool WriteTextFile(const std::string& path, const std::string& bytes,
                              std::string* pError = nullptr);

private:
    static void GotoCurrentFrame(const SKeyTarget& target, int frame);
};
