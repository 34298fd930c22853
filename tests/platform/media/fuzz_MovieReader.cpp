// Any bytes as a movie file give frames or a MediaError, never a crash. The first byte chooses:
// an odd byte takes the rest as the whole file; an even one overwrites a real movie (a few
// frames of the Animation and PNG codecs) from the position the next three bytes give, so the
// search gets past the container's headers into sample tables and frame data.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MovieReader.h"
#include "MovieWriter.h"

namespace
{

std::vector<std::uint8_t> RealMovie(const std::string& strPath, lvmedia::MovieCodec eCodec)
{
    constexpr int kSide = 16;
    lvmedia::MovieSettings settings;
    settings.m_nWidth = kSide;
    settings.m_nHeight = kSide;
    settings.m_eCodec = eCodec;
    settings.m_bAlpha = true;
    {
        lvmedia::MovieWriter writer(strPath, settings);
        std::vector<std::uint8_t> pixels(kSide * kSide * 4);
        for (int f = 0; f < 4; ++f)
        {
            for (std::size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = static_cast<std::uint8_t>(i * 7 + f * 31);
            writer.WriteFrame(lvmedia::RgbaView::BottomUp(pixels.data(), kSide, kSide));
        }
        writer.Finish();
    }
    std::ifstream in(strPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string strPath = (std::filesystem::temp_directory_path() / "lvmedia-fuzz-").string() +
                                std::to_string(getpid()) + ".mov";
    static const std::vector<std::uint8_t> arrReal[2] = {RealMovie(strPath, lvmedia::MovieCodec::Animation),
                                                         RealMovie(strPath, lvmedia::MovieCodec::Png)};
    if (nSize == 0)
        return 0;
    std::vector<std::uint8_t> bytes;
    if (pData[0] % 2 == 0 && nSize >= 4 && !arrReal[(pData[0] / 2) % 2].empty())
    {
        bytes = arrReal[(pData[0] / 2) % 2];
        const std::size_t nAt =
            ((std::size_t(pData[1]) << 16) | (std::size_t(pData[2]) << 8) | pData[3]) % bytes.size();
        const std::size_t n = std::min(nSize - 4, bytes.size() - nAt);
        std::copy(pData + 4, pData + 4 + n, bytes.begin() + static_cast<long>(nAt));
    }
    else
    {
        bytes.assign(pData + 1, pData + nSize);
    }
    if (std::FILE* pFile = std::fopen(strPath.c_str(), "wb"))
    {
        std::fwrite(bytes.data(), 1, bytes.size(), pFile);
        std::fclose(pFile);
    }
    try
    {
        lvmedia::MovieReader reader(strPath, {1 << 20});
        lvmedia::RgbaImage frame;
        // The last frame, then the first: a seek each way.
        reader.ReadFrame(reader.FrameCount() - 1, frame);
        reader.ReadFrame(0, frame);
    }
    catch (const lvmedia::MediaError&)
    {
    }
    std::remove(strPath.c_str());
    return 0;
}
