// The rules of the shape tab that need no window: who uses a library or project shape and
// where those users go when it is deleted, the browser's drops, the shape display's picture and
// the names of exported frames.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CEmitter;
class CEmParticleType;
class CLvGlobal;
class CLvObArray;
class CMultiTexture;
class CTexture;

// The emitters besides the library and the project that may hold particle types of their own:
// the dialog's edited emitter and its preview's emitter (either may be null or the same).
using LvExtraEmitters = std::vector<CEmitter*>;

// Which particle types a shape deletion looks at.
using LvShapeMatch = std::function<bool(const CMultiTexture*)>;

// The library's users of the shapes that match: for each emitter folder and template (with the
// library emitter at the same index), a super emitter's sub-template types are counted, the
// template's own types counted only when the emitter is not a super emitter. With a replacement
// every user found is redirected to it (null: no shape).
int Lv_CountLibraryShapeUsers(CLvGlobal& app, const LvShapeMatch& match, bool replace,
                              CMultiTexture* replacement);

// Every other particle type that may point at a library shape: the project's templates, the
// stage emitters' templates (reached through the global main window), the extra emitters'
// templates and their free emitters'. Redirects the matches; returns how many there were.
int Lv_RedirectOtherShapeUsers(CLvGlobal& app, const LvExtraEmitters& extra, const LvShapeMatch& match,
                               CMultiTexture* replacement);

// Where the users of shape index of folder go when it is deleted: the shape before it, the
// folder's last shape when it is the first of several, else the first shape of another folder.
CMultiTexture* Lv_ShapeReplacement(CLvGlobal& app, int folder, int index);

// Whether anything but the particle type except refers to a project shape: a project
// template, a stage emitter, an undo copy or an extra emitter.
bool Lv_ProjectShapeUsedElsewhere(CLvGlobal& app, const CMultiTexture* shape, const CEmParticleType* except,
                                  const LvExtraEmitters& extra);

// Deletes the selected library shape, redirecting every user first; the selected shape index
// comes back into range (-1 for an emptied folder). False when no shape is selected.
bool Lv_DeleteSelectedShape(CLvGlobal& app, const LvExtraEmitters& extra);
// Why the selected folder may not be deleted: its shapes are used and no other folder holds a
// shape to give their users. Nothing when it may.
std::optional<std::string> Lv_FolderDeletionRefused(CLvGlobal& app, const LvExtraEmitters& extra);
// Deletes the selected folder with its shapes after redirecting their users to the first shape
// of another folder; the selection becomes that folder's row, in range. False when the folder
// is not there or may not be deleted.
bool Lv_DeleteSelectedFolder(CLvGlobal& app, const LvExtraEmitters& extra);

// Marks the library changed in the main window (saved when the window closes); nothing
// without a main window.
void Lv_SetLibraryModified();

// Shapes in all the library's folders together.
int Lv_LibraryShapeCount(const CLvGlobal& app);

// A row of the shape browser: a folder (shape -1) or a shape of a folder.
struct SShapeRowRef
{
    int nFolder = 0;
    int nShape = -1;
    bool IsFolder() const { return nShape < 0; }
};

// A drop of source on the row just above the drop line (none for line 0): moves a shape into
// or within a folder, or a folder after another; sets the selection to where the moved row
// landed. False when nothing moved.
bool Lv_DropShapeRow(CLvObArray& groups, const SShapeRowRef& source,
                     const std::optional<SShapeRowRef>& destination, int& selFolder, int& selShape);

// The library emitters whose particle types use a shape: one entry per template (per sub-template
// of a super emitter, named after the super emitter's template), in library order.
struct SShapeUser
{
    int nFolder = 0;
    std::string strFolder;
    std::string strTemplate;
};
std::vector<SShapeUser> Lv_ListShapeUsers(const CLvGlobal& app, const CMultiTexture* shape);

// The shape display's picture: width x height pixels 0xffRRGGBB, the frame scaled into the pane
// with its aspect kept, grey 96 on its right and bottom edges and beyond, composited over a
// checkerboard when asked. A frame without pixels (or with fewer bytes than its size needs)
// leaves the picture black.
std::vector<std::uint32_t> Lv_LayoutShapeFrame(const CTexture* frame, int width, int height,
                                               bool checkerboard);

// Whether a frame's bytes are all there: size, depth and row bytes agree and pixels exist.
bool Lv_FrameHasPixels(const CTexture* frame);
// A frame as RGBA for export: a colour frame's bytes as they are, an alpha-only frame's byte in
// all four. Empty for a frame without pixels.
std::vector<std::uint8_t> Lv_FrameToRgba(const CTexture& frame);
