/*
 * Builds small emitter libraries in the global m_app for dialog tests. Both builders start with
 * FirstShapes, which empties the global data and adds the shapes, then append folders and fill
 * them with templates that share the first shape. A template and its library emitter go into two
 * parallel arrays of the folder, so one index finds both. The builders end by setting the
 * selection, and the lookup helpers read the same arrays back.
 */
#include "support_EmitterLibrary.h"

#include "CAlphaPoint.h"
#include "CColorPoint.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "CTexture.h"
#include "CTextureGroup.h"

#include <string>

namespace
{
CEmParticleType* Type(const char* name, CMultiTexture* shape)
{
    auto* pt = new CEmParticleType;
    pt->m_strName = name;
    pt->m_pShape = shape;
    pt->m_arrColorPoints.Add(new CColorPoint(200, 100, 50));
    pt->m_arrAlphaPoints.Add(new CAlphaPoint(255));
    return pt;
}

// Adds a template and its emitter together, which keeps m_arrEmitterTypes and m_arrEmitters of the
// folder in step. The first particle type is named Core and later ones Glow, so types = 2 gives
// Core and Glow.
CEmitterType* AddTemplate(CEmitterGroup& folder, const char* name, int types, CMultiTexture* shape)
{
    auto* type = new CEmitterType;
    type->m_strName = name;
    type->m_nID = static_cast<uint32_t>(m_app.m_nNextTemplateId++);
    for (int i = 0; i < types; ++i)
        type->m_arrParticleTypes.Add(Type(i == 0 ? "Core" : "Glow", shape));
    auto* emitter = new CEmitter;
    emitter->m_strName = name;
    emitter->m_pEmitterType = type;
    // The rebuilds come after the emitter has its template, complete with particle types.
    emitter->RebuildSingleArray();
    emitter->RebuildAddTimeArray();
    folder.m_arrEmitterTypes.Add(type);
    folder.m_arrEmitters.Add(emitter);
    return type;
}

CEmitterGroup* AddFolder(const char* name)
{
    auto* folder = new CEmitterGroup;
    folder->m_strName = name;
    m_app.m_arrEmitterGroups.Add(folder);
    return folder;
}

// Must run before folders are added, since it deletes the global data. It restarts the template
// ids at 1, so Burst, Spark, Fireworks and Puff get 1 to 4.
CMultiTexture* FirstShapes()
{
    m_app.DeleteGlobalData();
    auto* shapes = new CTextureGroup;
    shapes->m_arrShapes.Add(LvDialogTestShape(1));
    shapes->m_arrShapes.Add(LvDialogTestShape(2));
    m_app.m_arrTextureGroups.Add(shapes);
    m_app.m_nNextTemplateId = 1;
    return static_cast<CMultiTexture*>(shapes->m_arrShapes[0]);
}
} // namespace

CMultiTexture* LvDialogTestShape(int seed)
{
    auto* frame = new CTexture;
    frame->AllocatePixels(4, 4, 1);
    // Byte i is seed * 7 + i, cut to 8 bits: seed 1 starts 7, 8, 9 and seed 2 starts 14, 15, 16,
    // so the two shapes differ.
    for (size_t i = 0; i < frame->GetImageBytes(); ++i)
        frame->m_pPixels[i] = static_cast<unsigned char>((static_cast<size_t>(seed) * 7 + i) & 0xFF);
    auto* shape = new CMultiTexture;
    shape->m_arrFrames.Add(frame);
    return shape;
}

void LvBuildDialogLibrary()
{
    CMultiTexture* shape = FirstShapes();
    CEmitterGroup* fire = AddFolder("Fire");
    CEmitterType* burst = AddTemplate(*fire, "Burst", 2, shape);
    CEmitterType* spark = AddTemplate(*fire, "Spark", 1, shape);
    AddTemplate(*fire, "Fireworks", 1, shape);
    // Index 2 is Fireworks, the third template added to the folder. Its list takes the same Burst
    // and Spark objects that the folder holds, not copies.
    CEmitter* super = fire->GetEmitter(2);
    super->m_bSuperEmitter = 1;
    super->m_arrEmitterTypes.Add(burst);
    super->m_arrEmitterTypes.Add(spark);
    super->RebuildFEAddTimeArray();
    AddTemplate(*AddFolder("Smoke"), "Puff", 1, shape);
    AddFolder("Empty");
    m_app.m_nSelGroup = 0;
    m_app.m_nSelEmitter = 0;
    m_app.m_nSelSubItem = -1;
}

void LvBuildLargeLibrary(int folders, int templates)
{
    CMultiTexture* shape = FirstShapes();
    for (int f = 0; f < folders; ++f)
    {
        CEmitterGroup* folder = AddFolder(("Folder " + std::to_string(f)).c_str());
        for (int t = 0; t < templates; ++t)
        {
            AddTemplate(*folder, ("Emitter " + std::to_string(t)).c_str(), 2, shape);
            CEmitter* e = folder->GetEmitter(t);
            // Ten number keys per emitter: 0 at 0, 1 at 10, up to 9 at 90.
            for (int k = 0; k < 10; ++k)
                e->AddDataKey(k * 10, kEmNumber, static_cast<float>(k));
        }
    }
    m_app.m_nSelGroup = 0;
    m_app.m_nSelEmitter = 0;
    m_app.m_nSelSubItem = -1;
}

CEmitterType* LvLibraryTemplate(int folder, int index)
{
    return static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[folder])->GetEmitterType(index);
}

CEmitter* LvLibraryEmitter(int folder, int index)
{
    return static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[folder])->GetEmitter(index);
}
