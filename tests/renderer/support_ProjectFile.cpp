#include "support_ProjectFile.h"

#include "CLvArchive.h"

#include <fstream>

std::vector<uint8_t> MakeProjectBytes(const SProjectFixture& f)
{
    static const char* const MAGICS[] = {
        "Lumivora Project 09",  "Lumivora Project 10",  "Lumivora Project 11",  "Lumivorax Project 12",
        "Lumivorax Project 13", "Lumivorax Project 14", "Lumivorax Project 15", "Lumivorax Project 16"};
    CLvArchive ar;
    ar.CreateMemory(1);
    ar << CLvString(MAGICS[f.nVersion - 9]) << CLvString("notes");
    ar.WriteCount(0);
    ar.WriteCount(0);
    if (f.bUnknownLayer)
    {
        // A count of one, then a new-class tag, schema, name length and a class name nobody
        // registered.
        ar.WriteCount(1);
        ar << uint16_t(0xFFFF) << uint16_t(1) << uint16_t(10);
        ar.Write("CNotAClass", 10);
    }
    else
        ar.WriteCount(0);
    ar << int32_t(f.nBgRed) << int32_t(f.nBgGreen) << int32_t(f.nBgBlue) << int32_t(f.nOutputFirst)
       << int32_t(f.nOutputLast) << int32_t(f.nFps) << f.fAlphaThreshold << int32_t(f.nWidth)
       << int32_t(f.nHeight) << int32_t(f.nBlurSubFrames) << int32_t(f.nMotionBlur) << 1.0f << 0.5f;
    if (f.nVersion >= 10)
        ar << int32_t(0);
    if (f.nVersion >= 11)
    {
        ar << int32_t(f.nPlayFirst) << int32_t(f.nPlayLast);
        ar << CLvString("LUMI3tHuMB") << uint8_t(0) << uint8_t(f.nThumbWidth % 255)
           << uint8_t(f.nThumbWidth / 255) << uint8_t(f.nThumbHeight);
        for (int y = 0; y < f.nThumbHeight; ++y)
            for (int x = 0; x < f.nThumbWidth; ++x)
                ar << uint8_t(x) << uint8_t(y) << uint8_t(7);
    }
    if (f.nVersion >= 12)
        ar << int32_t(f.nHQBlur);
    if (f.nVersion >= 13)
    {
        for (int n = 0; n < 2; ++n)
            ar << int32_t(1) << 1.85f << int32_t(1) << int32_t(2) << int32_t(3);
        ar << int32_t(1) << int32_t(160) << int32_t(0) << int32_t(0);
    }
    if (f.nVersion >= 14)
        ar << int32_t(f.nFieldRender) << int32_t(f.nUpperFirst);
    if (f.nVersion >= 15)
        ar << int32_t(f.nNoErase);
    if (f.nVersion >= 16)
        ar << int32_t(f.nFpsHundredths);
    return ar.GetMemoryData();
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteProjectFile(const std::filesystem::path& path, const SProjectFixture& fixture)
{
    WriteBytes(path, MakeProjectBytes(fixture));
}
