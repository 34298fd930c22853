// Arbitrary bytes read as a browse library. The first byte chooses: an odd byte takes the rest
// as the whole file; an even one overwrites a real library (shapes, folders of templates with
// particle types on those shapes, library emitters, thumbnails) from the position the next
// three bytes give. A read may succeed or raise the archive exception; either way nothing may
// crash or leak, the current library stays byte for byte as it was, a failed read leaves the
// browse library empty, and the read flags are reset.

#include "CEmParticleType.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "CScriptedHostServices.h"
#include "CMultiTexture.h"
#include "CTextureGroup.h"
#include "LvRegisterCoreClasses.h"
#include "support_library.h"
#include "support_templates.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
struct SFuzzState
{
    SFuzzState()
    {
        Lv_RegisterCoreClasses();
        CLvGlobal::Create();
        Lv_SetHostServices(&host);
        path = "/tmp/lvfuzz-browse-" + std::to_string(::getpid()) + ".lv3";
        setenv("XDG_DATA_HOME", scratch.Path().c_str(), 1);
        m_app.DeleteGlobalData();
        m_app.m_arrTextureGroups.Add(MakeFolder({1, 2}, 10));
        AddTestFolder(m_app.m_arrEmitterGroups, "Fire", 3, 2);
        AddTestFolder(m_app.m_arrEmitterGroups, "Smoke", 2, 1);
        auto* shapes = static_cast<CTextureGroup*>(m_app.m_arrTextureGroups[0]);
        auto* fire = static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[0]);
        for (int t = 0; t < fire->m_arrEmitterTypes.GetSize(); ++t)
            for (int p = 0; p < fire->GetEmitterType(t)->m_arrParticleTypes.GetSize(); ++p)
                fire->GetEmitterType(t)->GetParticleType(p)->m_pShape = shapes->GetShape(p % 2);
        const std::string realPath = scratch.File("real.lv3");
        m_app.SaveLibrary(realPath.c_str());
        real = ReadFileBytes(realPath);
        m_app.DeleteGlobalData();
        m_app.m_arrTextureGroups.Add(MakeFolder({1}, 90));
        AddTestFolder(m_app.m_arrEmitterGroups, "Current", 2, 1);
        current = m_app.SnapshotLibrary();
    }

    StTempFolder scratch;
    CScriptedHostServices host;
    std::string path;
    Bytes real;
    std::vector<uint8_t> current;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SFuzzState state;
    if (size == 0)
        return 0;
    Bytes bytes;
    if (data[0] % 2 == 0 && size >= 4 && !state.real.empty())
    {
        bytes = state.real;
        const size_t at = ((size_t(data[1]) << 16) | (size_t(data[2]) << 8) | data[3]) % bytes.size();
        const size_t n = std::min(size - 4, bytes.size() - at);
        std::copy(data + 4, data + 4 + n, bytes.begin() + long(at));
    }
    else
    {
        bytes.assign(data + 1, data + size);
    }
    WriteFileBytes(state.path, bytes);
    m_app.DeleteBrowseData();
    try
    {
        m_app.LoadBrowseLibrary(state.path.c_str());
    }
    catch (const CLvArchiveException& e)
    {
        if (e.m_cause < 3 || e.m_cause > 11 || m_app.m_arrBrowseEmitterGroups.GetSize() != 0 ||
            m_app.m_arrBrowseTextureGroups.GetSize() != 0)
            __builtin_trap();
    }
    if (m_app.m_bBrowseIO || m_app.m_bLibraryIO || m_app.m_bCombinedRead || !m_app.m_bLibraryLoaded)
        __builtin_trap();
    if (m_app.SnapshotLibrary() != state.current)
        __builtin_trap();
    m_app.DeleteBrowseData();
    return 0;
}
