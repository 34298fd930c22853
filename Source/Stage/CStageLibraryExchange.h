// The stage's exchange with the current emitter library, without windows: a stage emitter
// added to the library as a new template, and a stage emitter replaced by a library emitter
// (one undo step). The questions and dialogs are asked through SLibraryExchangeAsk, so the
// stage shows its dialogs and a test answers them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CEmitter;
class CEmitterType;
class CLayer;
class CLvGlobal;
class CLvObArray;
class CLvString;
class CStageModel;
class CUndoBuffer;

struct SLibraryExchangeAsk
{
    // The add-to-library name, preset to the template's name; false on Cancel.
    std::function<bool(CLvString& name)> libraryName;
    // The Yes/No question before a replacement; true for Yes.
    std::function<bool(const std::string& question)> confirm;
    // The replace options for a stage emitter of shape (and circle flag); true after OK, the
    // chosen mask then in the global state's remembered replace mask.
    std::function<bool(int shape, bool circle)> replaceOptions;
    // The name of the new stage emitter under a title; false on Cancel (the name is kept).
    std::function<bool(const std::string& title, std::string& name)> stageName;
};

// The library folder, template and library emitter the library panel has selected, and the
// stage's selected emitter; null for any index that names none.
struct SLibrarySelection
{
    CEmitter* pLibraryEmitter = nullptr;
    CEmitterType* pLibraryTemplate = nullptr;
    CLayer* pLayer = nullptr;
    CEmitter* pStageEmitter = nullptr;
    int nStageIndex = -1;

    static SLibrarySelection Of(CLvGlobal& app, CStageModel& stage);
};

struct SAddToLibraryResult
{
    bool bAdded = false;
    // Shapes were copied into the library: its textures need building.
    bool bShapesAdded = false;
};

// The stage's selected emitter copied into the selected library folder as a template named
// by the dialog, with its library emitter; a super emitter's templates join the folder too,
// each with a library emitter of its own. Shapes the library holds are shared, others copied
// into the current shape folder (one made when there is none). No undo step.
SAddToLibraryResult Lv_AddStageEmitterToLibrary(CLvGlobal& app, CStageModel& stage,
                                                const SLibraryExchangeAsk& ask);
// The same for any emitter, named name, into library folder folderIndex (nothing when there
// is no such folder).
SAddToLibraryResult Lv_AddEmitterToLibrary(CLvGlobal& app, CEmitter& emitter, const CLvString& name,
                                           int folderIndex);

// The stage's selected emitter replaced by the library's selected emitter, keeping its name,
// shape, path and the keyed properties the options mask keeps; the new emitter, or null when
// the user said No or cancelled (then nothing changes). One undo step.
CEmitter* Lv_ReplaceStageEmitter(CUndoBuffer& undo, const SLibraryExchangeAsk& ask);

// A copy of a library or clipboard template among the project's templates, sharing the source's
// shapes until it is pointed at equal project shapes (copies added where there are none), so
// nothing of the project refers to the source afterwards.
CEmitterType* Lv_ProjectTemplateCopy(CLvGlobal& app, CEmitterType* type);

// Gives emitter project copies (as above) of its own template and, for a super emitter, of the
// templates it launches (launched, or null): its own first, then the launched ones in order, one
// copy for each template however often it is named. Whatever the emitter named before is let
// go, not deleted.
void Lv_GiveProjectTemplates(CLvGlobal& app, CEmitter& emitter, CEmitterType* own,
                             const CLvObArray* launched);

// The question asked before a replacement.
std::string Lv_ReplaceQuestion(const char* stageName, const char* libraryName);
