// What the emitter properties dialog does to the library and to the edited emitter, without
// its windows: which edit buttons a selection allows, the add and delete operations on
// folders, templates, particle types and free-emitter types, the preview emitter's copy of
// the selected library emitter and its copy back. The dialog asks its questions and moves
// its panes around these.
#pragma once

#include <array>
#include <functional>
#include <string>

class CEmParticleType;
class CEmitter;
class CEmitterGroup;
class CEmitterType;
class CLvGlobal;
class CLvString;

// The eight edit buttons, in the order of their table.
enum class EEmitterDlgButton : int
{
    kAddFolder,    // "bnaf"
    kDelFolder,    // "bndf"
    kAddEmitter,   // "bnae"
    kDelEmitter,   // "bnde"
    kAddParticle,  // "bnap"
    kDelParticle,  // "bndp"
    kDelFree,      // "bdfe"
    kAddToLibrary, // "bnAd"
    kCount
};
using SEmitterDlgButtons = std::array<bool, static_cast<int>(EEmitterDlgButton::kCount)>;

// The selection the buttons are shown for.
enum class EEmitterDlgSituation : int
{
    kStageNothing,    // stage mode, no particle or free-emitter type
    kStageParticle,   // stage mode, a particle type
    kStageFree,       // stage mode, a free-emitter type alone
    kLibraryFolder,   // library mode, a folder row
    kLibraryEmitter,  // library mode, a template row
    kLibraryFree,     // library mode, a free-emitter type row
    kLibraryParticle, // library mode, a particle-type row
    kLibraryNone,     // library mode, nothing selected
};

class CEmitterPropsModel
{
public:
    CEmitterPropsModel(CLvGlobal& app, bool libraryMode, CEmitter* edited)
        : m_app(app), m_bLibrary(libraryMode), m_pEdited(edited)
    {
    }

    bool IsLibraryMode() const { return m_bLibrary; }
    CEmitter* Edited() const { return m_pEdited; }
    void SetEdited(CEmitter* edited) { m_pEdited = edited; }
    void SetLibraryMode(bool libraryMode) { m_bLibrary = libraryMode; }

    // The particles page's indices (-1 none).
    int m_nParticle = -1;
    int m_nFree = -1;

    EEmitterDlgSituation Situation() const;
    SEmitterDlgButtons Buttons() const;

    // The selected library folder, template and library emitter (null when none).
    CEmitterGroup* SelectedFolder() const;
    CEmitterType* SelectedTemplate() const;
    CEmitter* SelectedLibraryEmitter() const;
    // The template whose particle types the particle operations act on: the selected
    // free-emitter type of a super emitter (the first when none is selected), else the edited
    // emitter's template.
    CEmitterType* ParticleOwner() const;

    // The preview emitter made a copy of the selected library emitter, sharing its template
    // and free-emitter types; the particle types it shows activated.
    void UpdatePreviewEmitter(bool previewAll);
    // Which particle types the preview emits, and its particle arrays rebuilt.
    void ActivateParticleTypes(bool previewAll);
    // The edited emitter's settings and keys back into the selected library emitter, the
    // pre-run count from the page first; nothing without a selected library emitter.
    void CheckSaveEmitter(int preRun);

    // Edits. The Add* return the index of what was added; the Del* what stops them, empty
    // when they were done. None of them asks anything.
    int AddFolder();
    std::string DelFolder();
    int AddEmitter();
    std::string DelEmitter();
    int AddParticleType();
    std::string DelParticleType();
    std::string DelFreeEmitterType();
    // Stage mode: the edited emitter into the selected library folder (folder 0 when none is,
    // made when the library has none) as a template of name; its shapes move into the library.
    // True when shapes were copied into the library.
    bool AddToLibrary(const CLvString& name);

    // A default template: one white, opaque particle type with the library's first shape, and
    // the default thumbnail.
    CEmitterType* NewDefaultTemplate() const;
    CEmParticleType* NewDefaultParticleType() const;

    // The super emitter of the library launching a template, with its name; null when none.
    CEmitterType* LibraryLauncherOf(const CEmitterType* type, const CEmitterGroup* except = nullptr) const;

    // Set when a project shape was deleted (the project textures need rebuilding).
    bool m_bProjectShapesChanged = false;
    // Stage mode: whether a stage emitter other than the edited one uses a project template.
    std::function<bool(const CEmitterType*)> m_fnOtherStageUser;

private:
    // Deletes the project shape unless a project template or stage emitter other than
    // through skip still uses it.
    void DropProjectShapeIfUnused(const CEmParticleType* skip);

    CLvGlobal& m_app;
    bool m_bLibrary;
    CEmitter* m_pEdited;
};
