// Arbitrary bytes loaded as an emitter-library file. The first byte chooses: an odd byte takes
// the rest as the whole file; an even one overwrites a real library (folders of templates
// with particle types, library emitters, thumbnails) from the position the next three bytes
// give, so the search reaches deep into the objects. A load may succeed or raise the archive
// exception; either way nothing may crash or leak, and a failed load must leave the current
// library exactly as it was.

#include "CEmitterGroup.h"
#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "support_library.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
struct SFuzzState : SLibraryFuzzState
{
    SFuzzState()
        : SLibraryFuzzState("library", [] {
              AddTestFolder(m_app.m_arrEmitterGroups, "Fire", 3, 2);
              AddTestFolder(m_app.m_arrEmitterGroups, "Smoke", 2, 1);
          })
    {
    }
    void MakeCurrent()
    {
        m_app.DeleteGlobalData();
        AddTestFolder(m_app.m_arrEmitterGroups, "Current", 2, 1);
        m_app.m_strLibraryName = "current.lv3";
        m_app.m_strLibraryFolder = "/current/";
        m_app.m_nNextTemplateId = 5;
        folder = m_app.m_arrEmitterGroups[0];
    }
    bool Unchanged() const
    {
        return m_app.m_arrEmitterGroups.GetSize() == 1 && m_app.m_arrEmitterGroups[0] == folder &&
               m_app.m_arrTextureGroups.GetSize() == 0 && m_app.m_strLibraryName == "current.lv3" &&
               m_app.m_strLibraryFolder == "/current/" && m_app.m_nNextTemplateId == 5 &&
               static_cast<CEmitterGroup*>(folder)->m_arrEmitterTypes.GetSize() == 2 && !m_app.m_bLibraryIO &&
               !m_app.m_bCombinedRead;
    }

    CLvObject* folder = nullptr;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SFuzzState state;
    // Rebuilt only after an input that loaded: a failed load must have left it untouched.
    if (state.folder == nullptr || !state.Unchanged())
        state.MakeCurrent();
    if (size == 0)
        return 0;
    WriteFileBytes(state.path, FuzzedLibraryBytes(data, size, state.real));
    try
    {
        m_app.LoadLibrary(state.path.c_str());
    }
    catch (const CLvArchiveException& e)
    {
        if (e.m_cause < 3 || e.m_cause > 11 || !state.Unchanged())
            __builtin_trap();
    }
    if (m_app.m_bLibraryIO || m_app.m_bCombinedRead)
        __builtin_trap();
    return 0;
}
