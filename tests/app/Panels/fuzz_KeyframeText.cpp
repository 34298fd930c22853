// Both keyframe text readers over arbitrary bytes: the first byte picks the options, the rest
// is the clipboard text or the file. Whatever they read must be usable as keys, and a refusal
// names a line the text has.
//
// With bit 64 of the first byte set, the rest makes rows instead: they are written as the
// export writes them (a clipboard layout or the text file) and read back, and the keys read
// must be exactly the rows written, to the thousandth the C library prints for each value.
#include "CKeyframeText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace
{
constexpr uint8_t kAngle = 1, kZColumn = 2, kFlip = 4, kTallStage = 8, kFile = 16, kZeroBased = 32,
                  kRoundTrip = 64;

SKeyTextReadOptions Options(uint8_t flags)
{
    SKeyTextReadOptions options;
    options.bAngle = (flags & kAngle) != 0;
    options.bZColumn = (flags & kZColumn) != 0;
    options.bFlipY = (flags & kFlip) != 0;
    options.nStageHeight = (flags & kTallStage) != 0 ? 8192 : 480;
    return options;
}

// "%.3f" as printed in the C locale, as thousandths.
int64_t PrintedThousandths(float value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(value));
    int64_t v = 0;
    for (const char* p = buf; *p != 0; ++p)
    {
        if (*p >= '0' && *p <= '9')
            v = v * 10 + (*p - '0');
    }
    return buf[0] == '-' ? -v : v;
}

float ValueOf(const uint8_t* p)
{
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits = (bits << 8) | p[i];
    float f = 0;
    static_assert(sizeof f == sizeof bits);
    std::memcpy(&f, &bits, sizeof f);
    // Any finite value a key can hold: thousandths within 32 bits.
    return std::isfinite(f) ? static_cast<float>(std::fmod(static_cast<double>(f), 2.0e6)) : 0.0f;
}

void RoundTrip(uint8_t flags, std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        return;
    const SKeyTextReadOptions options = Options(flags);
    const int destination = bytes[0] % 4;
    bytes = bytes.subspan(1);
    constexpr std::size_t kRowBytes = 12;
    std::vector<SKeyTextRow> rows;
    for (std::size_t at = 0; at + kRowBytes <= bytes.size() && rows.size() < 500; at += kRowBytes)
    {
        const uint8_t* p = bytes.data() + at;
        SKeyTextRow row;
        row.nFrame = static_cast<int>(((p[0] << 16) | (p[1] << 8) | p[2]) % (CKeyframeText::kMaxFrame + 1));
        row.bInBetween = (p[3] & 1) != 0;
        row.fX = ValueOf(p + 4);
        row.fY = options.bAngle ? 0.0f : ValueOf(p + 8);
        rows.push_back(row);
    }
    const std::string text =
        destination == kKeyTextFile
            ? CKeyframeText::WriteFile(options.bAngle, rows)
            : CKeyframeText::WriteClipboard(static_cast<EKeyTextDestination>(destination), options.bAngle, 30,
                                            640, options.nStageHeight, rows);
    std::vector<SKeyTextValue> values;
    std::string problem;
    const std::span<const uint8_t> written(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const CKeyframeText::EReadResult result =
        destination == kKeyTextFile ? CKeyframeText::ReadFile(written, options, values, &problem)
                                    : CKeyframeText::ReadClipboard(written, options, values, &problem);
    if (result != CKeyframeText::kReadOK || values.size() != rows.size())
    {
        std::fprintf(stderr, "read %zu of %zu rows: %s\n", values.size(), rows.size(), problem.c_str());
        std::abort();
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        SKeyTextValue expected{rows[i].nFrame, static_cast<int32_t>(PrintedThousandths(rows[i].fX)), 0};
        if (!options.bAngle)
        {
            const int64_t y = PrintedThousandths(rows[i].fY);
            expected.nSecond =
                static_cast<int32_t>(options.bFlipY ? int64_t{options.nStageHeight} * 1000 - y : y);
        }
        if (!(values[i] == expected))
        {
            std::fprintf(stderr, "row %zu: read %d %d %d, written %d %.3f %.3f\n", i, values[i].nFrame,
                         values[i].nFirst, values[i].nSecond, rows[i].nFrame, static_cast<double>(rows[i].fX),
                         static_cast<double>(rows[i].fY));
            std::abort();
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const std::span<const uint8_t> text(data + 1, size - 1);
    if ((flags & kRoundTrip) != 0)
    {
        RoundTrip(flags, text);
        return 0;
    }
    const SKeyTextReadOptions options = Options(flags);

    std::vector<SKeyTextValue> values;
    std::string problem;
    const CKeyframeText::EReadResult result =
        (flags & kFile) != 0 ? CKeyframeText::ReadFile(text, options, values, &problem)
                             : CKeyframeText::ReadClipboard(text, options, values, &problem);
    if (result == CKeyframeText::kReadBadLine)
    {
        // The line named is one of the text's, counted with any line-end convention.
        const std::string lines = CKeyframeText::NormaliseLineEnds(text);
        const long count = 1 + std::count(lines.begin(), lines.end(), '\r');
        long line = 0;
        if (!values.empty() || std::sscanf(problem.c_str(), "Line %ld of ", &line) != 1 || line < 1 ||
            line > count)
            std::abort();
    }
    const std::size_t read = values.size();
    const bool answer = (flags & kZeroBased) != 0;
    if (CKeyframeText::MakeKeyFrames(values, [answer] { return answer; }) == CKeyframeText::kReadOK)
    {
        if (values.size() < read || values.size() > read + 1)
            std::abort();
        for (const SKeyTextValue& v : values)
        {
            if (v.nFrame < 0 || v.nFrame > CKeyframeText::kMaxFrame || (options.bAngle && v.nSecond != 0))
                std::abort();
        }
    }
    return 0;
}
