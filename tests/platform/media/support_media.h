#pragma once
// Fixtures for the media tests and benchmarks; the outside tools are LvTestTools.h's.

#include <cstdint>
#include <string>
#include <vector>

#include "LvTestTools.h"
#include "MediaTypes.h"
#include "MovieWriter.h"

namespace lvtest
{

// A picture that resembles a render: soft coloured blobs on a gradient, alpha falling off from the
// blobs, every byte value present. nFrame moves the blobs so frames differ. bNoise adds a fine
// texture that defeats run-length coding.
lvmedia::RgbaImage MakePattern(int nWidth, int nHeight, int nFrame = 0, bool bNoise = true);

// Movie settings at 29 fps and 97 hundredths, the rate whose time scale (2997) shows rounding faults.
lvmedia::MovieSettings NtscSettings(int nWidth, int nHeight, lvmedia::MovieCodec eCodec, bool bAlpha);

// A private folder removed with everything in it when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_strPath; }
    std::string File(const std::string& strName) const { return m_strPath + "/" + strName; }

private:
    std::string m_strPath;
};

// Makes a folder the current one for the object's life (for names without a folder).
class ScopedChdir
{
public:
    explicit ScopedChdir(const std::string& strPath);
    ~ScopedChdir();
    ScopedChdir(const ScopedChdir&) = delete;
    ScopedChdir& operator=(const ScopedChdir&) = delete;

private:
    std::string m_strOld;
};

std::vector<std::uint8_t> ReadBytes(const std::string& strPath);
void WriteBytes(const std::string& strPath, const std::vector<std::uint8_t>& arrData);

// Largest difference of the colour bytes and of the alpha bytes between two same-sized pictures.
struct PixelDiff
{
    int m_nColour = 0;
    int m_nAlpha = 0;
    double m_fMeanColour = 0.0;
};
PixelDiff Compare(const std::uint8_t* pA, const std::uint8_t* pB, std::size_t nPixels);

} // namespace lvtest
