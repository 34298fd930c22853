// Both keyframe text readers over arbitrary bytes: the first byte picks the options, the rest
// is the clipboard text or the file. Whatever they read must be usable as keys.
#include "CKeyframeText.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const std::span<const uint8_t> text(data + 1, size - 1);
    SKeyTextReadOptions options;
    options.bAngle = (flags & 1) != 0;
    options.bZColumn = (flags & 2) != 0;
    options.bFlipY = (flags & 4) != 0;
    options.nStageHeight = (flags & 8) != 0 ? 8192 : 480;

    std::vector<SKeyTextValue> values;
    if ((flags & 16) != 0)
        CKeyframeText::ReadFile(text, options, values);
    else
        CKeyframeText::ReadClipboard(text, options, values);
    const std::size_t read = values.size();
    const bool answer = (flags & 32) != 0;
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
