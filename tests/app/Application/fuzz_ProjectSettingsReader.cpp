// Arbitrary bytes as a project-settings file, read into working values that already hold
// settings, kept inside the dialog's ranges and written out again. A crash, a sanitizer
// report, a read past the input, or values the controls cannot show are findings.

#include "CProjectSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> bytes(data, data + size);
    std::FILE* in = fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "rb");
    if (in == nullptr)
        return 0;
    CProjectSettings s;
    s.m_nStageWidth = 1280;
    const SLpsReadResult r = LvReadProjectSettings(in, s);
    std::fclose(in);
    Check(r.nLinesRead >= 0 && r.nLinesRead <= kLpsLines);
    s.ClampToControls();
    Check(s.m_nStageWidth >= kMinStageArrows && s.m_nStageWidth <= kMaxStageArrows);
    Check(s.m_nBlurFrames >= 2 && s.m_nFps >= 1);
    Check(s.m_bFormatAc + s.m_bFormat35 + s.m_bFormatCs <= 1);

    std::vector<char> out(4096);
    std::FILE* o = fmemopen(out.data(), out.size(), "wb");
    if (o != nullptr)
    {
        LvWriteProjectSettings(o, s);
        std::fclose(o);
    }
    return 0;
}
