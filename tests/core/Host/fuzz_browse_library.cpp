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
#include "CMultiTexture.h"
#include "CTextureGroup.h"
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
struct SFuzzState : SLibraryFuzzState
{
    SFuzzState()
        : SLibraryFuzzState("browse", [] {
              m_app.m_arrTextureGroups.Add(MakeFolder({1, 2}, 10));
              AddTestFolder(m_app.m_arrEmitterGroups, "Fire", 3, 2);
              AddTestFolder(m_app.m_arrEmitterGroups, "Smoke", 2, 1);
              auto* shapes = static_cast<CTextureGroup*>(m_app.m_arrTextureGroups[0]);
              auto* fire = static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[0]);
              for (int t = 0; t < fire->m_arrEmitterTypes.GetSize(); ++t)
                  for (int p = 0; p < fire->GetEmitterType(t)->m_arrParticleTypes.GetSize(); ++p)
                      fire->GetEmitterType(t)->GetParticleType(p)->m_pShape = shapes->GetShape(p % 2);
          })
    {
        m_app.m_arrTextureGroups.Add(MakeFolder({1}, 90));
        AddTestFolder(m_app.m_arrEmitterGroups, "Current", 2, 1);
        current = m_app.SnapshotLibrary();
    }

    std::vector<uint8_t> current;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SFuzzState state;
    if (size == 0)
        return 0;
    WriteFileBytes(state.path, FuzzedLibraryBytes(data, size, state.real));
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
