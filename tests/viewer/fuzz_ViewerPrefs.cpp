// Arbitrary bytes read as Lumiscope's preferences file: the parse either takes the whole
// file or leaves the defaults with a warning, and what it took writes back to a file that
// reads the same.
#include "CViewerPrefs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CViewerPrefs prefs;
    std::string warning;
    if (!prefs.Parse(text, warning))
    {
        if (warning.empty() || prefs.m_bHasLibrary || prefs.m_nLastGroup != 0 || prefs.m_nLastType != 0)
            std::abort();
        return 0;
    }
    CViewerPrefs again;
    if (!again.Parse(prefs.Text(), warning))
        std::abort();
    const bool storable = prefs.m_strLastLibrary.find_first_of("\r\n") == std::string::npos;
    if (again.m_nLastGroup != prefs.m_nLastGroup || again.m_nLastType != prefs.m_nLastType ||
        (storable && again.m_strLastLibrary != prefs.m_strLastLibrary))
        std::abort();
    return 0;
}
