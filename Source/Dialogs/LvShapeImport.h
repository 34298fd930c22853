// The shape import without windows: reading the chosen pictures or movie frames, cropping and
// scaling them to the texture size, keying their alpha and storing the frames. The size
// dialog's preview and the import both go through Lv_BuildShapeTexels, so what the user sees
// there is what is stored.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MediaTypes.h"

class CMultiTexture;
namespace lvmedia
{
class MovieReader;
}

// Pictures larger than this are refused before any pixel is read: 4096 x 4096 is already
// four times the largest texture a shape can have (the image library holds 16 bytes a pixel
// while decoding, so this is a quarter of a gigabyte), and a header claiming more must not
// make us allocate it. The open dialog previews pictures up to the same size.
constexpr std::int64_t kLvMaxImportPixels = std::int64_t{4096} * 4096;
// The most memory a new shape's frames may take (frames x width x height x bytes a texel),
// checked before the first frame is made.
constexpr std::int64_t kLvMaxShapeBytes = std::int64_t{1} << 30;
// Texture sides offered: 16 x 2^i for i below this.
constexpr int kLvShapeSizeItems = 8;

struct SLvRect
{
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool IsEmpty() const { return w <= 0 || h <= 0; }
    bool operator==(const SLvRect&) const = default;
};

// How alpha is made. The three choices exclude one another; with none, colour frames are
// opaque unless the picture's own alpha is kept.
struct SShapeKeying
{
    int bColor = 0;         // colour frames (R, G, B, A); 0: alpha-only frames
    int bUseImageAlpha = 0; // keep the picture's alpha
    int bColorKey = 0;      // alpha 0 inside the key range
    int bLumKey = 0;        // alpha from luminance below the threshold (colour frames)
    unsigned char nMinR = 0, nMinG = 0, nMinB = 0;
    unsigned char nMaxR = 0, nMaxG = 0, nMaxB = 0;
    int nThreshold = 1; // 1..255
};

struct SShapeImportSettings
{
    int nWidth = 16; // texture size, powers of two from 16
    int nHeight = 16;
    SShapeKeying keying;
    int bCropped = 0;
    SLvRect crop;  // in source pixels, used when bCropped
    int nStep = 1; // every nStep-th frame of a movie or sequence
};

// The key range of one channel: tolerance t gives t / 2 below and the rest above, clamped to
// 0..255 (the layer keys' rule).
void Lv_ShapeKeyRange(unsigned char key, int tolerance, unsigned char& low, unsigned char& high);
void Lv_ShapeKeyRange(const unsigned char key[3], int tolerance, SShapeKeying& keying);

// truncate(R x 0.3 + G x 0.59 + B x 0.11 + 0.5) in single precision.
unsigned char Lv_ShapeLuminance(unsigned char r, unsigned char g, unsigned char b);

// Keys count RGBA texels in place. Alpha-only frames come out with R = G = B = L and the
// frame's byte in A.
void Lv_KeyShapeTexels(std::uint8_t* rgba, std::size_t count, const SShapeKeying& keying);

// The crop within a frame of its own size: the part of the box inside the frame, or the
// whole frame when nothing of it is (a sequence file smaller than the first).
SLvRect Lv_ClampShapeCrop(const SLvRect& crop, int srcWidth, int srcHeight);

// Scales region of an RGBA picture (rows top first, stride srcWidth x 4) into dstWidth x
// dstHeight RGBA with an area-averaging (box) filter: each output texel is the average of the
// source pixels it covers, weighted by how much of each it covers; enlarging replicates
// pixels with blended seams. Channels are scaled independently (colour is not multiplied by
// alpha), as the colour and alpha planes of a frame are.
void Lv_ResampleRgba(const std::uint8_t* src, int srcWidth, int srcHeight, const SLvRect& region,
                     std::uint8_t* dst, int dstWidth, int dstHeight);

// One frame: the (clamped) crop or the whole picture scaled to the texture size, RGBA rows
// top first, nWidth x nHeight x 4 bytes; Lv_BuildShapeTexels keys it too, as stored.
void Lv_ScaleShapeFrame(const lvmedia::RgbaImage& source, const SShapeImportSettings& settings,
                        std::vector<std::uint8_t>& texels);
void Lv_BuildShapeTexels(const lvmedia::RgbaImage& source, const SShapeImportSettings& settings,
                         std::vector<std::uint8_t>& texels);

// Memory of a shape of frames frames (4 bytes a texel for colour, 1 for alpha-only), 64-bit.
std::int64_t Lv_ShapeImportBytes(std::int64_t frames, int width, int height, int bColor);
// The frames dialog's figure: bytes of the import per frame (6 or 2 a texel) x frames / 1024.
std::int64_t Lv_ShapeFramesKB(std::int64_t frames, int width, int height, int bColor);
// Frames kept of count with a step: ceil(count / step).
int Lv_ShapeFrameCount(int count, int step);

// Texture sides: the popup item (from 1) of the largest 16 x 2^i not above side and the
// maximum texture size (-1 unknown: only 16); and the sides a rebuilt popup offers.
int Lv_ShapeSizeItemFor(int side, int maxTextureSize);
std::vector<int> Lv_ShapeSizeChoices(int limitSide, int maxTextureSize);
inline int Lv_ShapeSizeOfItem(int item)
{
    return 16 << (item - 1);
}

// Where the frames come from. Read throws lvmedia::MediaError for a damaged or unreadable
// frame; every picture is read with the pixel cap.
class IShapeFrameSource
{
public:
    virtual ~IShapeFrameSource() = default;
    virtual int Count() const = 0;
    virtual bool IsMovie() const = 0;
    // The file a frame comes from, for messages.
    virtual std::string FileName(int index) const = 0;
    virtual void Read(int index, lvmedia::RgbaImage& frame) = 0;
};

// Still pictures: the files of a sequence in their folder (one for a still image).
class CShapeFileSource : public IShapeFrameSource
{
public:
    CShapeFileSource(std::string folder, std::vector<std::string> names);
    int Count() const override { return static_cast<int>(m_arrNames.size()); }
    bool IsMovie() const override { return false; }
    std::string FileName(int index) const override;
    void Read(int index, lvmedia::RgbaImage& frame) override;

private:
    std::string m_strFolder;
    std::vector<std::string> m_arrNames;
};

// The frames of a movie, frame n by its index.
class CShapeMovieSource : public IShapeFrameSource
{
public:
    // Opens the movie with the pixel cap; throws MediaError.
    explicit CShapeMovieSource(const std::string& path);
    ~CShapeMovieSource() override;
    int Count() const override;
    bool IsMovie() const override { return true; }
    std::string FileName(int) const override { return m_strName; }
    void Read(int index, lvmedia::RgbaImage& frame) override;
    lvmedia::MovieReader& Movie() { return *m_pMovie; }

private:
    std::unique_ptr<lvmedia::MovieReader> m_pMovie;
    std::string m_strName;
};

// The picture of a still file measured from its header and checked against the pixel cap.
// Throws MediaError (TooLarge names the file and its size).
struct SShapeSourceInfo
{
    int nWidth = 0;
    int nHeight = 0;
    bool bHasAlpha = false;
};
SShapeSourceInfo Lv_PingShapePicture(const std::string& path);

// The one message of a failed read: the system's text, the file and the reason.
std::string Lv_ShapeImportMessage(const std::string& heading, const lvmedia::MediaError& error);

enum class EShapeImport
{
    kDone,
    kCancelled, // the progress callback said stop
    kFailed,    // strMessage says which file and why
};

struct SShapeImportResult
{
    EShapeImport eResult = EShapeImport::kDone;
    std::string strMessage;
};

// Loads frames 0, step, 2 step... of the source into shape (which gets no frame on anything
// but success). progress(done, total) is called before each frame; false cancels.
SShapeImportResult Lv_ImportShapeFrames(IShapeFrameSource& source, const SShapeImportSettings& settings,
                                        CMultiTexture& shape,
                                        const std::function<bool(int, int)>& progress = {});
