// Any bytes as a program folder's VERSION file, then compared and shown as versions are.

#include "CUpdateLists.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string version = ReadVersionText(text);
    if (!version.empty() && (version.size() > kMaxVersionText || !IsVersionText(version)))
        __builtin_trap();
    const CLvString v(version.substr(0, 40).c_str());
    const CLvString raw(text.substr(0, 40).c_str());
    const int a = CmpAppVer(v, raw, 1);
    const int b = CmpAppVer(raw, v, 0);
    if (a < -1 || a > 1 || b < -1 || b > 1 || CmpAppVer(v, v, 1) != 0)
        __builtin_trap();
    GetVersionFormat(v);
    GetVersionFormat(raw);
    return 0;
}
