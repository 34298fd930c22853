// The emitter properties dialog as the pages and tabs inside it see it. They find it by
// walking up their superviews, so each page builds and is tested without the dialog class.
#pragma once

#include <QSize>

#include "LvUiTypes.h"

class CEmitter;
class CEmParticleType;
class CPreviewView;
class CTreeTable;
class LCommander;
class LPane;

class IEmitterDialogHost
{
public:
    virtual ~IEmitterDialogHost() = default;

    // True while a library template is edited, false for a stage emitter.
    virtual bool EditsLibraryEmitter() const = 0;
    // The emitter being edited (the preview's emitter; for a library template it points at
    // the library's own template, so edits of its types act on the library).
    virtual CEmitter* EditedEmitter() const = 0;
    // The dialog's preview ("rit1") and hierarchy tree ("CAST"); none while not built.
    virtual CPreviewView* DialogPreview() const = 0;
    virtual CTreeTable* HierarchyTable() const = 0;
    // The commander sub-dialogs run under.
    virtual LCommander* DialogCommander() = 0;

    // The preview-all box ("chfe") and the selected particle type and free-emitter type
    // (-1 for none) the particles preview is built from.
    virtual bool PreviewAll() const = 0;
    virtual int SelectedParticleTypeIndex() const = 0;
    virtual int SelectedFreeEmitterIndex() const = 0;

    // The particle type's shape changed (the shape tab): the particles page shows frame 0 of
    // the new shape, its frame controls and the colour or alpha-only indicator.
    virtual void ShowParticleTypeShape() = 0;
    // Which particle types of the preview emitter are active, rebuilt (the particles page).
    virtual void UpdateParticlesPreview() = 0;

    // ---- additions: append here with a neutral default body, never pure ----
    // The edited emitter's settings and keys back into the library emitter it came from
    // (library mode; the emitter page's shape changes call it so the library follows at once).
    virtual void CheckSaveEmitter() {}
};

// The host enclosing a pane, or none.
IEmitterDialogHost* Lv_FindEmitterDialogHost(const LPane* pane);

// Layouts the dialog's multi-panel views are built from. The emitter page and the particles
// page are the panels of "tbvw"; the behaviour, shape and colour tabs those of "vbvw".
namespace LvEmitterDialogLayouts
{
constexpr ResIDT kDialogID = 130;
constexpr ResIDT kEmitterPageID = 1301;
constexpr ResIDT kParticlesPageID = 1302;
constexpr ResIDT kBehaviorTabID = 1310;
constexpr ResIDT kShapeTabID = 1311;
constexpr ResIDT kColorsTabID = 1312;
// The room a page has in "tbvw", and a tab in "vbvw" of the particles page.
constexpr QSize kPageSize{660, 500};
constexpr QSize kTabSize{640, 380};
} // namespace LvEmitterDialogLayouts
