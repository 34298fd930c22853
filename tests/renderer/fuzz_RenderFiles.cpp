// The renderer's own file readers on arbitrary bytes: the render-settings file, the
// preferences and the compressor settings. The first byte picks the reader.
#include "CRenderPrefs.h"
#include "CRenderSettingsFile.h"
#include "CompressorSettings.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    const std::span<const uint8_t> bytes(pData + 1, nSize - 1);
    std::string strError;
    switch (pData[0] % 3)
    {
    case 0: {
        SRenderSettingsRecord record;
        DecodeRenderSettings(bytes, record, strError);
        break;
    }
    case 1: {
        CRenderSettings settings;
        DecodeRenderPrefs(bytes, settings, strError);
        break;
    }
    default: {
        SCompressorSettings settings;
        DecodeCompressorSettings(bytes, settings, strError);
        break;
    }
    }
    return 0;
}
