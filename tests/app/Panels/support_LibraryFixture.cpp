/*
 * Builds small shape, folder and template libraries for tests and reads them back for checking.
 * Shapes come first, since templates take them as particle shapes, and a template needs its
 * folder; an emitter already in a folder can then be turned into a super emitter. A folder keeps
 * templates and emitters in two parallel arrays, where the same index means a matching pair, and
 * the consistency check tests that rule on the library held in m_app.
 */
#include "support_LibraryFixture.h"

#include <cstring>
#include <set>

#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "CTexture.h"
#include "CTextureGroup.h"

CMultiTexture* LvTestShape(int seed, int frames)
{
    auto* shape = new CMultiTexture;
    for (int f = 0; f < frames; ++f)
    {
        auto* frame = new CTexture;
        frame->AllocatePixels(4, 4, 1);
        // Values wrap at 256: seed 250, frame 1, byte 10 gives 261, stored as 5. Seed 10's frame 1
        // equals seed 11's frame 0, so keep seeds at least the frame count apart when frames must
        // differ.
        for (std::size_t i = 0; i < frame->GetImageBytes(); ++i)
            frame->m_pPixels[i] = static_cast<unsigned char>(seed + f + static_cast<int>(i));
        shape->m_arrFrames.Add(frame);
    }
    return shape;
}

CTextureGroup* LvAddShapeFolder(CLvObArray& shapes, std::vector<CMultiTexture*> members)
{
    auto* group = new CTextureGroup;
    for (CMultiTexture* s : members)
        group->m_arrShapes.Add(s);
    shapes.Add(group);
    return group;
}

CEmitterGroup* LvAddFolder(CLvObArray& folders, const char* name)
{
    auto* folder = new CEmitterGroup;
    folder->m_strName = name;
    folders.Add(folder);
    return folder;
}

CEmitterType* LvAddTemplate(CEmitterGroup& folder, const char* name, std::vector<CMultiTexture*> shapes)
{
    // The flag is 0 while the template and its emitter are built and added, then gets its former
    // value back; a return added in between would leave it cleared.
    const unsigned char loaded = m_app.m_bLibraryLoaded;
    m_app.m_bLibraryLoaded = 0;
    auto* type = new CEmitterType;
    type->m_strName = name;
    for (std::size_t i = 0; i < shapes.size(); ++i)
    {
        auto* pt = new CEmParticleType;
        pt->m_strName = ("p" + std::to_string(i)).c_str();
        pt->m_pShape = shapes[i];
        type->m_arrParticleTypes.Add(pt);
    }
    // The trailing parentheses zero the buffer, so the thumbnail has defined contents even without
    // a default icon.
    type->m_pThumbnail = new unsigned char[CEmitterType::kThumbnailBytes]();
    if (m_app.m_pDefaultIcon != nullptr)
        std::memcpy(type->m_pThumbnail, m_app.m_pDefaultIcon, CEmitterType::kThumbnailBytes);
    auto* emitter = new CEmitter;
    emitter->m_pEmitterType = type;
    emitter->m_strName = name;
    // Both arrays grow together, which keeps GetEmitter(t) and GetEmitterType(t) a pair.
    folder.m_arrEmitterTypes.Add(type);
    folder.m_arrEmitters.Add(emitter);
    m_app.m_bLibraryLoaded = loaded;
    return type;
}

CEmitter* LvMakeSuper(CEmitterGroup& folder, int t, std::vector<CEmitterType*> types)
{
    // t must be the index of an existing emitter. Its own m_pEmitterType is left alone; the given
    // types are appended to its list.
    CEmitter* e = folder.GetEmitter(t);
    e->m_bSuperEmitter = 1;
    for (CEmitterType* type : types)
        e->m_arrEmitterTypes.Add(type);
    return e;
}

CEmitterGroup* LvFolder(const CLvObArray& folders, int i)
{
    // The cast is unchecked, so the array must hold CEmitterGroup objects.
    return static_cast<CEmitterGroup*>(folders[i]);
}

std::vector<std::string> LvTemplateNames(const CLvObArray& folders)
{
    // Goes folder by folder in array order: folder A with x and y gives "A/x", "A/y", and an empty
    // folder adds nothing.
    std::vector<std::string> names;
    for (int f = 0; f < folders.GetSize(); ++f)
        for (int t = 0; t < LvFolder(folders, f)->m_arrEmitterTypes.GetSize(); ++t)
            names.push_back(std::string(LvFolder(folders, f)->m_strName) + "/" +
                            std::string(LvFolder(folders, f)->GetEmitterType(t)->m_strName));
    return names;
}

bool LvLibraryConsistent()
{
    // Filled completely before the second pass, because a super emitter may refer to a template in
    // a later folder.
    std::set<const CLvObject*> owned;
    for (int f = 0; f < m_app.m_arrEmitterGroups.GetSize(); ++f)
    {
        CEmitterGroup* folder = LvFolder(m_app.m_arrEmitterGroups, f);
        // Comparing the sizes first keeps GetEmitter(t) within range in the loop below.
        if (folder->m_arrEmitterTypes.GetSize() != folder->m_arrEmitters.GetSize())
            return false;
        for (int t = 0; t < folder->m_arrEmitterTypes.GetSize(); ++t)
        {
            owned.insert(folder->GetEmitterType(t));
            if (folder->GetEmitter(t)->m_pEmitterType != folder->GetEmitterType(t))
                return false;
        }
    }
    for (int f = 0; f < m_app.m_arrEmitterGroups.GetSize(); ++f)
    {
        CEmitterGroup* folder = LvFolder(m_app.m_arrEmitterGroups, f);
        for (int t = 0; t < folder->m_arrEmitters.GetSize(); ++t)
        {
            CEmitter* e = folder->GetEmitter(t);
            // The flag sits in the loop condition, so the list of an ordinary emitter is not
            // checked.
            for (int k = 0; e->m_bSuperEmitter && k < e->m_arrEmitterTypes.GetSize(); ++k)
                if (owned.count(e->m_arrEmitterTypes[k]) == 0)
                    return false;
        }
    }
    return true;
}

int LvShapeCount()
{
    // Sums the group sizes, so a shape placed in two groups counts twice.
    int n = 0;
    for (int g = 0; g < m_app.m_arrTextureGroups.GetSize(); ++g)
        n += static_cast<CTextureGroup*>(m_app.m_arrTextureGroups[g])->m_arrShapes.GetSize();
    return n;
}
