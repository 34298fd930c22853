/*
 * Makes repeatable test pictures and 29.97 fps movie settings, and supplies the file, folder and
 * pixel-comparison helpers that go with them. Pictures depend only on their arguments, so the same
 * frame can be made again to check what a reader returns. The folder and working-directory classes
 * undo their change in the destructor, also when a test leaves early through an exception.
 */
#include "support_media.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace lvtest
{

lvmedia::RgbaImage MakePattern(int nWidth, int nHeight, int nFrame, bool bNoise)
{
    lvmedia::RgbaImage image;
    image.m_nWidth = nWidth;
    image.m_nHeight = nHeight;
    image.m_bHasAlpha = true;
    image.m_nBitsPerPixel = 32;
    image.m_arrPixels.resize(static_cast<std::size_t>(nWidth) * nHeight * 4);
    struct Blob
    {
        double x, y, r;
        int cr, cg, cb;
    };
    // Blob positions are fractions of the picture; each frame moves them by up to 0.02, so frame 5
    // has the first blob at 0.25 + 0.1 = 0.35.
    const double fShift = nFrame * 0.02;
    const Blob arrBlobs[] = {
        {0.25 + fShift, 0.3, 0.18, 255, 120, 30},
        {0.6, 0.55 + fShift / 2, 0.22, 40, 160, 255},
        {0.8 - fShift, 0.25, 0.12, 250, 250, 180},
    };
    std::uint32_t nSeed = 12345u + static_cast<std::uint32_t>(nFrame) * 977u;
    for (int y = 0; y < nHeight; ++y)
    {
        for (int x = 0; x < nWidth; ++x)
        {
            const double u = static_cast<double>(x) / nWidth;
            const double v = static_cast<double>(y) / nHeight;
            double r = 255.0 * u * 0.5, g = 255.0 * v * 0.4, b = 60.0, a = 0.0;
            for (const Blob& blob : arrBlobs)
            {
                // Scaling by width / height measures both axes in picture heights, which keeps the
                // blobs round in a wide picture.
                const double d = std::hypot((u - blob.x) * nWidth / nHeight, v - blob.y) / blob.r;
                // Weight falls from 1 at the centre to 0 at the rim; halfway out, d = 0.5 gives
                // 0.75.
                const double w = d < 1.0 ? (1.0 - d * d) : 0.0;
                r += w * blob.cr;
                g += w * blob.cg;
                b += w * blob.cb;
                a += w * 255.0;
            }
            std::uint8_t* p = &image.m_arrPixels[(static_cast<std::size_t>(y) * nWidth + x) * 4];
            int nNoise = 0;
            if (bNoise)
            {
                nSeed = nSeed * 1664525u + 1013904223u;
                // The top byte modulo 9, less 4, gives noise from -4 to 4. High bits are used
                // because the low bits of such a generator repeat quickly.
                nNoise = static_cast<int>((nSeed >> 24) % 9) - 4;
            }
            // Converting an out-of-range double to a byte is undefined, so the value is limited
            // first; fractions are cut off.
            auto clamp = [](double f) { return static_cast<std::uint8_t>(f < 0 ? 0 : f > 255 ? 255 : f); };
            p[0] = clamp(r + nNoise);
            p[1] = clamp(g + nNoise);
            p[2] = clamp(b - nNoise);
            // The corner ramps put every alpha value, 0 and 255 included, into the picture.
            p[3] = y < 4 ? static_cast<std::uint8_t>(x & 255) : clamp(a + nNoise);
        }
    }
    return image;
}

lvmedia::MovieSettings NtscSettings(int nWidth, int nHeight, lvmedia::MovieCodec eCodec, bool bAlpha)
{
    lvmedia::MovieSettings settings;
    settings.m_nWidth = nWidth;
    settings.m_nHeight = nHeight;
    settings.m_nFps = 29;
    settings.m_nHundredths = 97;
    settings.m_eCodec = eCodec;
    settings.m_bAlpha = bAlpha;
    return settings;
}

TempDir::TempDir()
{
    // mkdtemp replaces the six X characters in place, so it needs a writable string.
    std::string strTemplate = (std::filesystem::temp_directory_path() / "lvmedia-test-XXXXXX").string();
    if (mkdtemp(strTemplate.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    m_strPath = strTemplate;
}

TempDir::~TempDir()
{
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code error;
    std::filesystem::remove_all(m_strPath, error);
}

// The old folder is stored before the change. The working directory belongs to the whole process,
// so other threads see the switch too.
ScopedChdir::ScopedChdir(const std::string& strPath) : m_strOld(std::filesystem::current_path().string())
{
    std::filesystem::current_path(strPath);
}

ScopedChdir::~ScopedChdir()
{
    std::error_code error;
    std::filesystem::current_path(m_strOld, error);
}

std::vector<std::uint8_t> ReadBytes(const std::string& strPath)
{
    // A file that can't be opened yields an empty vector, just like an empty file.
    std::ifstream file(strPath, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& strPath, const std::vector<std::uint8_t>& arrData)
{
    std::ofstream file(strPath, std::ios::binary);
    file.write(reinterpret_cast<const char*>(arrData.data()), static_cast<std::streamsize>(arrData.size()));
}

// Both buffers must hold nPixels * 4 bytes. Alpha, every fourth byte, is tracked apart from colour
// and stays out of the mean.
PixelDiff Compare(const std::uint8_t* pA, const std::uint8_t* pB, std::size_t nPixels)
{
    PixelDiff diff;
    double fSum = 0.0;
    for (std::size_t i = 0; i < nPixels * 4; ++i)
    {
        const int d = std::abs(int{pA[i]} - int{pB[i]});
        if (i % 4 == 3)
        {
            diff.m_nAlpha = std::max(diff.m_nAlpha, d);
        }
        else
        {
            diff.m_nColour = std::max(diff.m_nColour, d);
            fSum += d;
        }
    }
    // Averages over three colour channels per pixel: two pixels with a single channel off by 6
    // give 6 / 6 = 1.
    diff.m_fMeanColour = nPixels ? fSum / static_cast<double>(nPixels * 3) : 0.0;
    return diff;
}

} // namespace lvtest
