// The global object's bookkeeping of shapes: where a shape's frames sit in the flat texture
// order, and keeping the project's own shape list in step with the project's templates.
#include "CEmParticleType.h"
#include "CEmitterType.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "CTextureGroup.h"

namespace
{
// Sums the frame counts of the shapes ahead of the given one, which is matched by address. If it
// is not in the list, found stays as it was and the result is the frame count of the whole list,
// which IndexInFolders adds to its running total. With shapes of 3, 1 and 4 frames, the third
// gives 4 and a missing one gives 8.
int FrameCountBefore(const CLvObArray& shapes, const CMultiTexture* shape, bool& found)
{
    int n = 0;
    for (int s = 0; s < shapes.GetSize(); ++s)
    {
        if (shapes[s] == shape)
        {
            found = true;
            return n;
        }
        if (shapes[s] != nullptr)
            n += static_cast<const CMultiTexture*>(shapes[s])->GetFrameCount();
    }
    return n;
}

// Folders follow one another in the flat order: after a first folder of 8 frames, a shape with 3
// frames ahead of it in the second gets 8 + 3 = 11. Null folders take up no index.
int IndexInFolders(const CLvObArray& groups, const CMultiTexture* shape)
{
    int n = 0;
    for (int f = 0; f < groups.GetSize(); ++f)
    {
        if (groups[f] == nullptr)
            continue;
        bool found = false;
        const int before =
            FrameCountBefore(static_cast<const CTextureGroup*>(groups[f])->m_arrShapes, shape, found);
        if (found)
            return n + before;
        n += before;
    }
    return -1;
}
} // namespace

// The result indexes the name arrays that BuildParticleTextures and BuildLocalTextures fill; it
// holds because both sides walk the shapes in the same order and skip null entries. A set bProject
// overrides bBrowse. A null or unlisted shape gives 0, which is also the index of the first shape.
int CLvTextureNames::TexturePointerToIndex(CMultiTexture* shape, int bProject, int bBrowse)
{
    if (shape == nullptr)
        return 0;
    if (bProject)
    {
        bool found = false;
        const int n = FrameCountBefore(Whole().m_arrProjShapes, shape, found);
        return found ? n : 0;
    }
    const CLvLibraryStore& library = Whole();
    const int n =
        IndexInFolders(bBrowse ? library.m_arrBrowseTextureGroups : library.m_arrTextureGroups, shape);
    return n < 0 ? 0 : n;
}

CMultiTexture* CLvLibraryStore::FindFirstTexture(int nSkipFolder)
{
    return CTextureGroup::FirstShape(m_arrTextureGroups, nSkipFolder);
}

// Matches by IsEqual, not by address, and takes the first match in folder order. nFolder and
// nIndex are written only when 1 is returned; nIndex is the place within the folder, not a flat
// frame index.
int CLvLibraryStore::GlobalTextureExists(CMultiTexture* shape, int& nFolder, int& nIndex)
{
    if (shape == nullptr)
        return 0;
    for (int f = 0; f < m_arrTextureGroups.GetSize(); ++f)
    {
        const auto* group = static_cast<const CTextureGroup*>(m_arrTextureGroups[f]);
        if (group == nullptr)
            continue;
        for (int s = 0; s < group->m_arrShapes.GetSize(); ++s)
        {
            const CMultiTexture* candidate = group->GetShape(s);
            if (candidate != nullptr && candidate->IsEqual(*shape))
            {
                nFolder = f;
                nIndex = s;
                return 1;
            }
        }
    }
    return 0;
}

// The shape returned still belongs to the project's list, so the caller must not delete it.
CMultiTexture* CLvProjectStore::LocalTextureExists(CMultiTexture* shape)
{
    if (shape == nullptr)
        return nullptr;
    for (int s = 0; s < m_arrProjShapes.GetSize(); ++s)
    {
        auto* candidate = static_cast<CMultiTexture*>(m_arrProjShapes[s]);
        if (candidate != nullptr && candidate->IsEqual(*shape))
            return candidate;
    }
    return nullptr;
}

namespace
{
// Points p at the project's equal shape, appending a copy when there is none; true when it
// appended one.
bool AdoptProjectShape(CLvGlobal& app, CEmParticleType* p)
{
    if (p == nullptr || p->m_pShape == nullptr)
        return false;
    if (CMultiTexture* equal = app.LocalTextureExists(p->m_pShape))
    {
        p->m_pShape = equal;
        return false;
    }
    // The project's list owns the copy, so the particle type no longer depends on a shape that
    // goes when its library is replaced.
    auto* copy = new CMultiTexture(p->m_pShape);
    app.m_arrProjShapes.Add(copy);
    p->m_pShape = copy;
    return true;
}
} // namespace

void CLvProjectStore::AdjustLocalTextures(CEmitterType* t)
{
    // The rebuild uploads every project frame again, so it waits until all particle types are done
    // and runs once at most.
    bool appended = false;
    for (int i = 0; i < t->m_arrParticleTypes.GetSize(); ++i)
        appended |= AdoptProjectShape(Whole(), t->GetParticleType(i));
    if (appended)
        Whole().BuildLocalTextures();
}

void CLvProjectStore::AdjustLocalTextures(CEmParticleType* p)
{
    if (AdoptProjectShape(Whole(), p))
        Whole().BuildLocalTextures();
}

void CLvProjectStore::RemoveLocalEmitterType(CEmitterType* t)
{
    // Only a template of the project leaves it: one of anything else (a library's, which a
    // load may already have freed) is not read, and its shapes are none of the project's.
    bool bOwn = false;
    for (int i = 0; i < m_arrProjEmitterTypes.GetSize() && !bOwn; ++i)
        bOwn = t != nullptr && m_arrProjEmitterTypes[i] == t;
    if (!bOwn)
        return;
    // The mark is kept in the shape itself, so one left from earlier would get a shape deleted
    // that is still in use.
    for (int s = 0; s < m_arrProjShapes.GetSize(); ++s)
        static_cast<CMultiTexture*>(m_arrProjShapes[s])->m_bMarked = 0;

    // Comparing addresses is enough, because AdoptProjectShape points equal shapes at one shared
    // entry.
    auto usedElsewhere = [&](const CMultiTexture* shape) {
        for (int i = 0; i < m_arrProjEmitterTypes.GetSize(); ++i)
        {
            auto* other = static_cast<CEmitterType*>(m_arrProjEmitterTypes[i]);
            if (other == t || other == nullptr)
                continue;
            for (int k = 0; k < other->m_arrParticleTypes.GetSize(); ++k)
            {
                if (other->GetParticleType(k)->m_pShape == shape)
                    return true;
            }
        }
        return false;
    };
    // Shapes are marked first and deleted later: two particle types of t can share a shape, and
    // marking it twice does no harm where deleting it twice would.
    for (int i = 0; i < t->m_arrParticleTypes.GetSize(); ++i)
    {
        const CMultiTexture* shape = t->GetParticleType(i)->m_pShape;
        if (shape == nullptr || usedElsewhere(shape))
            continue;
        for (int s = 0; s < m_arrProjShapes.GetSize(); ++s)
        {
            if (m_arrProjShapes[s] == shape)
                static_cast<CMultiTexture*>(m_arrProjShapes[s])->m_bMarked = 1;
        }
    }

    bool removed = false;
    int s = 0;
    // RemoveAt moves the next shape into place s, so s only advances when nothing was removed.
    while (s < m_arrProjShapes.GetSize())
    {
        auto* shape = static_cast<CMultiTexture*>(m_arrProjShapes[s]);
        if (shape->m_bMarked)
        {
            delete shape;
            m_arrProjShapes.RemoveAt(s);
            removed = true;
            continue;
        }
        ++s;
    }
    // Removed frames shift the index of those behind them, so the names are built anew. The
    // rebuild reads only m_arrProjShapes, not t, whose particle types still point at the deleted
    // shapes.
    if (removed)
        Whole().BuildLocalTextures();

    for (int i = 0; i < m_arrProjEmitterTypes.GetSize(); ++i)
    {
        if (m_arrProjEmitterTypes[i] == t)
        {
            delete t;
            m_arrProjEmitterTypes.RemoveAt(i);
            break;
        }
    }
}
