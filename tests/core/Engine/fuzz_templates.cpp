// Arbitrary bytes as the body of an emitter template or a particle type. The first byte
// picks the class, what the archive is reading (library, browse library, project; ordinary or
// combined) and whether the class header comes from the input too; the next two give the
// stored layout. A loaded object is then copied, evaluated and stored again, so a state the
// reader lets through that later code cannot take shows up here as well. Any crash,
// sanitizer report or leak is a finding; an archive exception is the expected outcome.

#include "CEmParticleType.h"
#include "CEmitterType.h"
#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "CTextureGroup.h"
#include "LvRegisterCoreClasses.h"
#include "support_templates.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
void Exercise(CLvObject* pOb)
{
    if (pOb->IsKindOf(LV_RUNTIME_CLASS(CEmitterType)))
    {
        auto* t = static_cast<CEmitterType*>(pOb);
        CEmitterType copy(t, 0);
        copy.GotoFrame(3);
        for (int i = 0; i < copy.m_arrParticleTypes.GetSize(); ++i)
            copy.GetParticleType(i)->GotoFrame(5);
    }
    else if (pOb->IsKindOf(LV_RUNTIME_CLASS(CEmParticleType)))
    {
        auto* pt = static_cast<CEmParticleType*>(pOb);
        CEmParticleType copy(pt, 0);
        copy.GotoFrame(7);
        copy.GetLastAnimFrame();
        copy.AdjustFirstFrame(4);
        copy.AdjustToFrame0(9);
    }
    StoreWith([&](CLvArchive& ar) { ar << static_cast<const CLvObject*>(pOb); });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        Lv_RegisterCoreClasses();
        CLvGlobal::Create();
        m_app.m_arrTextureGroups.Add(new CTextureGroup);
        m_app.m_arrTextureGroups.Add(MakeFolder({1, 3}, 0));
        m_app.m_arrBrowseTextureGroups.Add(MakeFolder({2}, 9));
        m_app.m_arrProjShapes.Add(MakeShape(1, 4, 4, false, 3));
        return true;
    }();
    (void)ready;
    if (size < 3)
        return 0;
    const uint8_t mode = data[0];
    const uint16_t layout = static_cast<uint16_t>(data[1] | data[2] << 8);
    const bool isTemplate = mode & 1;
    m_app.m_bLibraryIO = (mode >> 1) & 1;
    m_app.m_bBrowseIO = (mode >> 2) & 1;
    m_app.m_bCombinedRead = (mode >> 3) & 1;
    const bool rawHeader = (mode >> 4) & 1;

    std::vector<uint8_t> bytes;
    if (!rawHeader)
    {
        const char* name = isTemplate ? "CEmitterType" : "CEmParticleType";
        const auto len = static_cast<uint16_t>(std::strlen(name));
        bytes = {0xFF,
                 0xFF,
                 static_cast<uint8_t>(layout),
                 static_cast<uint8_t>(layout >> 8),
                 static_cast<uint8_t>(len),
                 0};
        bytes.insert(bytes.end(), name, name + len);
    }
    bytes.insert(bytes.end(), data + 3, data + size);

    CLvArchive ar;
    ar.CreateMemory(0, bytes.data(), bytes.size());
    std::unique_ptr<CLvObject> pOb;
    try
    {
        pOb.reset(
            ar.ReadObject(isTemplate ? LV_RUNTIME_CLASS(CEmitterType) : LV_RUNTIME_CLASS(CEmParticleType)));
    }
    catch (const CLvArchiveException& e)
    {
        if (e.m_cause < 3 || e.m_cause > 11)
            __builtin_trap();
    }
    m_app.m_bLibraryIO = m_app.m_bBrowseIO = m_app.m_bCombinedRead = 0;
    if (pOb)
        Exercise(pOb.get());
    return 0;
}
