/*
 * Keeps the shape pointers of particle types valid while library shapes and folders are deleted or
 * moved, reports who uses a shape, and turns shape frames into pictures. The walkers at the top
 * visit the templates of the library, the project, the stage and extra emitters, and the functions
 * below hand them lambdas that count, redirect or look. A deletion chooses a replacement,
 * redirects the users and only then removes and frees the shape or folder. The frame functions at
 * the end work on pixels alone, with Lv_FrameHasPixels as their common guard.
 */
#include "LvShapeEdits.h"

#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CMultiTexture.h"
#include "CStageView.h"
#include "CTexture.h"
#include "CTextureGroup.h"

#include <algorithm>

namespace
{
CTextureGroup* Folder(const CLvObArray& groups, int i)
{
    // An index out of range gives null, so a selection of -1 can be passed in directly.
    return i >= 0 && i < groups.GetSize() ? static_cast<CTextureGroup*>(groups[i]) : nullptr;
}

// Calls fn for each particle type of a template; null templates are skipped.
template <class Fn>
void ForTypes(CEmitterType* type, Fn&& fn)
{
    if (type == nullptr)
        return;
    for (int i = 0; i < type->m_arrParticleTypes.GetSize(); ++i)
        if (CEmParticleType* pt = type->GetParticleType(i))
            fn(pt);
}

// The templates an emitter draws from: its own, a super emitter's list and its free emitters'.
template <class Fn>
void ForEmitterTemplates(CEmitter* emitter, Fn&& fn)
{
    if (emitter == nullptr)
        return;
    // The template may be null and may turn up more than once; the callbacks passed in here, once
    // and look, cope with both.
    fn(emitter->m_pEmitterType);
    for (int i = 0; i < emitter->m_arrEmitterTypes.GetSize(); ++i)
        fn(static_cast<CEmitterType*>(emitter->m_arrEmitterTypes[i]));
    for (int i = 0; i < emitter->m_arrFreeEmitters.GetSize(); ++i)
        if (auto* free = static_cast<CEmitter*>(emitter->m_arrFreeEmitters[i]))
            fn(free->m_pEmitterType);
}

// Each template of the library with its folder and the library emitter at the same index.
template <class Fn>
void ForLibraryTemplates(const CLvGlobal& app, Fn&& fn)
{
    for (int g = 0; g < app.m_arrEmitterGroups.GetSize(); ++g)
    {
        auto* group = static_cast<CEmitterGroup*>(app.m_arrEmitterGroups[g]);
        // Testing the folder in the loop condition makes a null folder run no rounds. The template
        // and the emitter are passed on unchecked, so each callback tests them for null.
        for (int t = 0; group != nullptr && t < group->m_arrEmitterTypes.GetSize(); ++t)
            fn(g, *group, group->GetEmitterType(t), group->GetEmitter(t));
    }
}

// Every project template, the stage emitters' templates and the extra emitters' templates:
// each template once.
template <class Fn>
void ForProjectSideTemplates(CLvGlobal& app, const LvExtraEmitters& extra, Fn&& fn)
{
    // A template can be reached by several routes, for instance from the project list and from a
    // stage emitter, so those already handled are remembered.
    std::vector<CEmitterType*> seen;
    auto once = [&](CEmitterType* type) {
        if (type == nullptr || std::find(seen.begin(), seen.end(), type) != seen.end())
            return;
        seen.push_back(type);
        fn(type);
    };
    for (int i = 0; i < app.m_arrProjEmitterTypes.GetSize(); ++i)
        once(static_cast<CEmitterType*>(app.m_arrProjEmitterTypes[i]));
    // Without a main window or a stage, only the project's templates and the extra emitters are
    // visited.
    if (app.m_pMainFrame != nullptr && app.m_pMainFrame->GetStage() != nullptr)
    {
        const CLvObArray& layers = app.m_pMainFrame->GetStage()->GetModel().m_layers;
        for (int l = 0; l < layers.GetSize(); ++l)
        {
            auto* layer = static_cast<CLayer*>(layers[l]);
            for (int e = 0; layer != nullptr && e < layer->m_arrEmitters.GetSize(); ++e)
                ForEmitterTemplates(static_cast<CEmitter*>(layer->m_arrEmitters[e]), once);
        }
    }
    for (CEmitter* emitter : extra)
        ForEmitterTemplates(emitter, once);
}
} // namespace

void Lv_SetLibraryModified()
{
    if (mainWindow != nullptr)
        mainWindow->m_bLibraryModified = 1;
}

int Lv_LibraryShapeCount(const CLvGlobal& app)
{
    int n = 0;
    for (int f = 0; f < app.m_arrTextureGroups.GetSize(); ++f)
        if (const CTextureGroup* folder = Folder(app.m_arrTextureGroups, f))
            n += folder->m_arrShapes.GetSize();
    return n;
}

int Lv_CountLibraryShapeUsers(CLvGlobal& app, const LvShapeMatch& match, bool replace,
                              CMultiTexture* replacement)
{
    int count = 0;
    ForLibraryTemplates(app, [&](int, CEmitterGroup&, CEmitterType* type, CEmitter* emitter) {
        const bool super = emitter != nullptr && emitter->m_bSuperEmitter;
        // Builds the callback for one template; counted says whether its matches add to the
        // result. They are redirected either way when replace is set.
        auto visit = [&](bool counted) {
            return [&, counted](CEmParticleType* pt) {
                if (!match(pt->m_pShape))
                    return;
                count += counted ? 1 : 0;
                // The replacement may be null, which leaves the type without a shape.
                if (replace)
                    pt->m_pShape = replacement;
            };
        };
        // For a super emitter the listed templates count and its own does not: two matches in the
        // list and one in its own template give 2, with all three redirected. The list goes first,
        // because a template found in both places would otherwise be redirected before it was
        // counted.
        if (super)
            for (int s = 0; s < emitter->m_arrEmitterTypes.GetSize(); ++s)
                ForTypes(static_cast<CEmitterType*>(emitter->m_arrEmitterTypes[s]), visit(true));
        ForTypes(type, visit(!super));
    });
    return count;
}

int Lv_RedirectOtherShapeUsers(CLvGlobal& app, const LvExtraEmitters& extra, const LvShapeMatch& match,
                               CMultiTexture* replacement)
{
    int count = 0;
    ForProjectSideTemplates(app, extra, [&](CEmitterType* type) {
        ForTypes(type, [&](CEmParticleType* pt) {
            if (match(pt->m_pShape))
            {
                pt->m_pShape = replacement;
                ++count;
            }
        });
    });
    return count;
}

CMultiTexture* Lv_ShapeReplacement(CLvGlobal& app, int folder, int index)
{
    const CTextureGroup* group = Folder(app.m_arrTextureGroups, folder);
    if (group == nullptr)
        return nullptr;
    const int n = group->m_arrShapes.GetSize();
    // Takes the shape before the given one, and for the first shape the last of the folder: among
    // three shapes, index 2 gives shape 1 and index 0 gives shape 2. For a folder's only shape, or
    // an index out of range, the choice falls to FindFirstTexture, which may give null.
    if (index > 0 && index < n)
        return group->GetShape(index - 1);
    if (index == 0 && n > 1)
        return group->GetShape(n - 1);
    return app.FindFirstTexture(folder);
}

// Looks through project, stage, extra and undo emitters, but not through the library's templates.
bool Lv_ProjectShapeUsedElsewhere(CLvGlobal& app, const CMultiTexture* shape, const CEmParticleType* except,
                                  const LvExtraEmitters& extra)
{
    if (shape == nullptr)
        return false;
    bool used = false;
    auto look = [&](CEmitterType* type) {
        ForTypes(type, [&](CEmParticleType* pt) { used |= pt != except && pt->m_pShape == shape; });
    };
    ForProjectSideTemplates(app, extra, look);
    // Undo copies own copies of their shapes today; looking costs nothing and keeps a copy
    // that ever shares a shape from pointing at freed memory.
    for (int i = 0; i < app.m_arrUndoEmitters.GetSize(); ++i)
        ForEmitterTemplates(static_cast<CEmitter*>(app.m_arrUndoEmitters[i]), look);
    return used;
}

bool Lv_DeleteSelectedShape(CLvGlobal& app, const LvExtraEmitters& extra)
{
    CTextureGroup* group = Folder(app.m_arrTextureGroups, app.m_nSelTextureGroup);
    const int index = app.m_nSelTexture;
    CMultiTexture* shape = group != nullptr ? group->GetShape(index) : nullptr;
    if (shape == nullptr)
        return false;
    // Chosen while the shape is still in its folder, since the index refers to the list before the
    // removal.
    CMultiTexture* replacement = Lv_ShapeReplacement(app, app.m_nSelTextureGroup, index);
    const LvShapeMatch match = [shape](const CMultiTexture* s) { return s == shape; };
    Lv_CountLibraryShapeUsers(app, match, true, replacement);
    Lv_RedirectOtherShapeUsers(app, extra, match, replacement);
    group->m_arrShapes.RemoveAt(index);
    delete shape;
    // The selection stays on the same index, which now names the following shape. It steps back if
    // the last one went, and becomes -1 in an emptied folder.
    if (app.m_nSelTexture >= group->m_arrShapes.GetSize())
        app.m_nSelTexture = group->m_arrShapes.GetSize() - 1;
    return true;
}

namespace
{
LvShapeMatch FolderMatch(const CTextureGroup* group)
{
    // The match reads the folder's list at each call, so it must not be used once the folder is
    // deleted. A null shape does not match, so types without a shape are left alone.
    return [group](const CMultiTexture* s) {
        if (s == nullptr)
            return false;
        for (int i = 0; i < group->m_arrShapes.GetSize(); ++i)
            if (group->m_arrShapes[i] == s)
                return true;
        return false;
    };
}
} // namespace

std::optional<std::string> Lv_FolderDeletionRefused(CLvGlobal& app, const LvExtraEmitters& extra)
{
    const CTextureGroup* group = Folder(app.m_arrTextureGroups, app.m_nSelTextureGroup);
    // No refusal is given when there is no folder at all, so the caller must check that case
    // itself, as Lv_DeleteSelectedFolder does.
    if (group == nullptr || app.FindFirstTexture(app.m_nSelTextureGroup) != nullptr)
        return std::nullopt;
    const LvShapeMatch match = FolderMatch(group);
    // Counting only: a replacement of the users by themselves changes nothing.
    int users = Lv_CountLibraryShapeUsers(app, match, false, nullptr);
    bool otherUsers = false;
    // Lv_RedirectOtherShapeUsers writes to each match, so these users are looked up with a
    // separate walk that changes nothing.
    ForProjectSideTemplates(app, extra, [&](CEmitterType* type) {
        ForTypes(type, [&](CEmParticleType* pt) { otherUsers |= match(pt->m_pShape); });
    });
    if (users == 0 && !otherUsers)
        return std::nullopt;
    return std::string("The shapes of this folder are in use, and no other folder holds a shape to give "
                       "their particle types instead.\n\nAdd a shape to another folder first.");
}

bool Lv_DeleteSelectedFolder(CLvGlobal& app, const LvExtraEmitters& extra)
{
    CTextureGroup* group = Folder(app.m_arrTextureGroups, app.m_nSelTextureGroup);
    if (group == nullptr || Lv_FolderDeletionRefused(app, extra))
        return false;
    // This can be null only when no visited type uses the folder's shapes, because the refusal
    // check above has already turned away the other case.
    CMultiTexture* replacement = app.FindFirstTexture(app.m_nSelTextureGroup);
    const LvShapeMatch match = FolderMatch(group);
    Lv_CountLibraryShapeUsers(app, match, true, replacement);
    Lv_RedirectOtherShapeUsers(app, extra, match, replacement);
    app.m_arrTextureGroups.RemoveAt(app.m_nSelTextureGroup);
    // Freed last, since match reads the folder during both redirections.
    delete group;
    // Deleting folder 2 of three leaves two and selects folder 1; when none is left the index is
    // 0.
    app.m_nSelTextureGroup =
        std::clamp(app.m_nSelTextureGroup, 0, std::max(0, app.m_arrTextureGroups.GetSize() - 1));
    app.m_nSelTexture = -1;
    return true;
}

bool Lv_DropShapeRow(CLvObArray& groups, const SShapeRowRef& source,
                     const std::optional<SShapeRowRef>& destination, int& selFolder, int& selShape)
{
    if (!source.IsFolder())
    {
        if (!destination)
            return false;
        const int a = source.nFolder, i = source.nShape, b = destination->nFolder;
        CTextureGroup* from = Folder(groups, a);
        CTextureGroup* to = Folder(groups, b);
        if (from == nullptr || to == nullptr || i >= from->m_arrShapes.GetSize())
            return false;
        // Dropping on a folder inserts at its front, and dropping on a shape inserts right after
        // it.
        const int p = destination->IsFolder() ? 0 : destination->nShape + 1;
        if (p > to->m_arrShapes.GetSize())
            return false;
        CLvObject* shape = from->m_arrShapes[i];
        to->m_arrShapes.InsertAt(p, shape);
        // The insertion comes first and pushes a source behind it up by one: with i = 3 and p = 1
        // in the same folder, the old entry is at 4. With i == p the two equal pointers are
        // neighbours, so removing either one gives the same order.
        const int removeAt = a == b && i > p ? i + 1 : i;
        from->m_arrShapes.RemoveAt(removeAt);
        selFolder = b;
        // Removing an entry before the insertion point moves the shape back by one: shape 0
        // dropped on shape 2 has p = 3 and ends at 2.
        selShape = a == b && removeAt < p && p > 0 ? p - 1 : p;
        return true;
    }
    const int a = source.nFolder;
    // Without a destination b is -1, so the folder is inserted at the front.
    const int b = destination ? destination->nFolder : -1;
    if (a == b || Folder(groups, a) == nullptr || b >= groups.GetSize())
        return false;
    CLvObject* folder = groups[a];
    groups.InsertAt(b + 1, folder);
    // Folder 3 dropped on folder 0 is inserted at 1, its old entry is removed at 4 and 1 is
    // selected. Folder 0 dropped on folder 2 is inserted at 3, removed at 0 and ends at 2.
    groups.RemoveAt(b < a ? a + 1 : a);
    selFolder = b < a ? b + 1 : b;
    selShape = -1;
    return true;
}

std::vector<SShapeUser> Lv_ListShapeUsers(const CLvGlobal& app, const CMultiTexture* shape)
{
    std::vector<SShapeUser> users;
    if (shape == nullptr)
        return users;
    auto uses = [shape](CEmitterType* type) {
        bool found = false;
        ForTypes(type, [&](CEmParticleType* pt) { found |= pt->m_pShape == shape; });
        return found;
    };
    ForLibraryTemplates(app, [&](int g, CEmitterGroup& group, CEmitterType* type, CEmitter* emitter) {
        const std::string folderName(group.m_strName);
        const std::string name = type != nullptr ? std::string(type->m_strName) : std::string();
        if (emitter != nullptr && emitter->m_bSuperEmitter)
        {
            // Each listed template that uses the shape adds an entry under the name of the super
            // emitter's own template, so one name can appear several times. The own template is
            // not searched, in line with the count in Lv_CountLibraryShapeUsers.
            for (int s = 0; s < emitter->m_arrEmitterTypes.GetSize(); ++s)
                if (uses(static_cast<CEmitterType*>(emitter->m_arrEmitterTypes[s])))
                    users.push_back({g, folderName, name});
        }
        else if (uses(type))
            users.push_back({g, folderName, name});
    });
    return users;
}

bool Lv_FrameHasPixels(const CTexture* frame)
{
    if (frame == nullptr || frame->m_pPixels == nullptr || frame->m_nWidth <= 0 || frame->m_nHeight <= 0)
        return false;
    // The 64-bit factor keeps the product from overflowing at large widths. A row must hold at
    // least all its texels, which also rules out a negative row size.
    const std::int64_t texel = frame->m_bColor ? 4 : 1;
    return frame->m_nRowBytes >= frame->m_nWidth * texel;
}

std::vector<std::uint32_t> Lv_LayoutShapeFrame(const CTexture* frame, int width, int height,
                                               bool checkerboard)
{
    width = std::max(0, width);
    height = std::max(0, height);
    // Starts as opaque black, which is what the caller gets for a frame without pixels; a zero or
    // negative size gives an empty picture.
    std::vector<std::uint32_t> picture(static_cast<size_t>(width) * static_cast<size_t>(height), 0xff000000u);
    if (!Lv_FrameHasPixels(frame))
        return picture;
    const int tw = frame->m_nWidth, th = frame->m_nHeight;
    float sx = static_cast<float>(width) / static_cast<float>(tw);
    float sy = static_cast<float>(height) / static_cast<float>(th);
    // Shrinks the scale of the shorter side, so the frame keeps its proportions in a square
    // picture. A 200 x 100 frame in 100 x 100 starts with sx = 0.5 and sy = 1, and sy becomes 0.5.
    if (tw > th)
        sy *= static_cast<float>(th) / static_cast<float>(tw);
    else if (tw < th)
        sx *= static_cast<float>(tw) / static_cast<float>(th);
    const int texel = frame->m_bColor ? 4 : 1;
    auto rgb = [](int r, int g, int b) {
        return 0xff000000u | (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
               static_cast<std::uint32_t>(b);
    };
    for (int y = 0; y < height; ++y)
    {
        // Positions beyond the scaled frame are held at its last row. In the 200 x 100 example, v
        // is 99 from y = 50 on.
        const int v = std::min(static_cast<int>(static_cast<float>(y) / sy), th - 1);
        const unsigned char* row = frame->m_pPixels + static_cast<std::ptrdiff_t>(v) * frame->m_nRowBytes;
        for (int x = 0; x < width; ++x)
        {
            std::uint32_t& out =
                picture[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            const int u = std::min(static_cast<int>(static_cast<float>(x) / sx), tw - 1);
            // The last texel row and column are painted grey instead of shown, and since positions
            // outside the frame are held there, the unused area turns grey as well.
            if (u == tw - 1 || v == th - 1)
            {
                out = rgb(96, 96, 96);
                continue;
            }
            // Tiles are 8 pixels wide and high: (0, 0) gets 179 and (8, 0) gets 230.
            const int bg = (x / 8) % 2 == (y / 8) % 2 ? 179 : 230;
            const unsigned char* p = row + static_cast<std::ptrdiff_t>(u) * texel;
            if (frame->m_bColor)
            {
                // Over the checkerboard red blends towards 255, but green and blue towards bg, so
                // a fully transparent texel on a darker tile is (255, 179, 179). Without it the
                // colour fades to black.
                const int r = p[0], g = p[1], b = p[2], a = p[3];
                out = checkerboard ? rgb((r * a + 255 * (255 - a)) / 255, (g * a + bg * (255 - a)) / 255,
                                         (b * a + bg * (255 - a)) / 255)
                                   : rgb(r * a / 255, g * a / 255, b * a / 255);
            }
            else
            {
                // The single byte serves as both grey level and alpha: 128 on a darker tile gives
                // (191, 153, 153).
                const int a = p[0];
                out = checkerboard ? rgb((a * a + 255 * (255 - a)) / 255, (a * a + bg * (255 - a)) / 255,
                                         (a * a + bg * (255 - a)) / 255)
                                   : rgb(a, a, a);
            }
        }
    }
    return picture;
}

std::vector<std::uint8_t> Lv_FrameToRgba(const CTexture& frame)
{
    std::vector<std::uint8_t> rgba;
    // An unusable frame gives an empty vector, which callers can tell from a picture by its size.
    if (!Lv_FrameHasPixels(&frame))
        return rgba;
    const size_t w = static_cast<size_t>(frame.m_nWidth), h = static_cast<size_t>(frame.m_nHeight);
    rgba.resize(w * h * 4);
    for (size_t y = 0; y < h; ++y)
    {
        // Source rows are stepped by m_nRowBytes and may carry padding, while the output rows are
        // packed at w * 4 bytes.
        const unsigned char* row = frame.m_pPixels + y * static_cast<size_t>(frame.m_nRowBytes);
        std::uint8_t* out = rgba.data() + y * w * 4;
        // Without colour the one byte goes into all four channels, alpha included: 128 becomes
        // 128, 128, 128, 128.
        if (frame.m_bColor)
            std::copy(row, row + w * 4, out);
        else
            for (size_t x = 0; x < w; ++x)
                std::fill(out + x * 4, out + x * 4 + 4, row[x]);
    }
    return rgba;
}
