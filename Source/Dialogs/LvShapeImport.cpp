/*
 * Turns picture files or movie frames into the textures of a shape. Lv_ImportShapeFrames drives
 * the work: for each kept frame it reads the source at full size, has Lv_BuildShapeTexels crop,
 * scale and key it into RGBA, then copies the result into a new CTexture owned by the shape. Both
 * kinds of source report trouble as lvmedia::MediaError, which the import turns into a message.
 * The size checks come before the first read, and a cancelled or failed import leaves the shape
 * without frames. The helpers for byte counts, frame counts and size choices touch neither the
 * source nor the shape.
 */
#include "LvShapeImport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "CLayer.h"
#include "CMultiTexture.h"
#include "CTexture.h"
#include "ImageReader.h"
#include "MovieReader.h"

namespace
{
// Pings, picture reads and movies all take their limits from here, so a picture is measured and
// loaded under the same pixel cap.
lvmedia::ImageLimits ImportLimits()
{
    lvmedia::ImageLimits limits;
    limits.m_nMaxPixels = kLvMaxImportPixels;
    return limits;
}

bool InRange(unsigned char v, unsigned char lo, unsigned char hi)
{
    return v >= lo && v <= hi;
}

// The source pixels each output texel of one axis covers, with 16-bit fixed-point weights
// that add up to exactly 1 << 16, so a flat picture stays flat.
struct SAxisTaps
{
    std::vector<int> arrFirst;             // first source index per output index
    std::vector<int> arrCount;             // taps per output index
    std::vector<std::uint32_t> arrWeights; // all taps, in order
    std::vector<int> arrOffset;            // into arrWeights per output index
};

// Output texel i covers the source span from i * scale to (i + 1) * scale, and each source pixel
// weighs in by its share of that span. With 5 source pixels to 2 texels, scale is 2.5: texel 0
// takes pixels 0, 1 and half of 2, weights 26214, 26214 and 13107. They sum to 65535, so the first
// becomes 26215. Going from 2 pixels to 4 texels, each texel gets a single tap of 65536 and pixels
// simply repeat.
SAxisTaps MakeTaps(int srcStart, int srcSize, int dstSize)
{
    SAxisTaps taps;
    taps.arrFirst.resize(dstSize);
    taps.arrCount.resize(dstSize);
    taps.arrOffset.resize(dstSize);
    const double scale = static_cast<double>(srcSize) / dstSize;
    for (int i = 0; i < dstSize; ++i)
    {
        const double a = i * scale;
        // Capped because floating-point rounding could push the last span slightly past the
        // source's end.
        const double b = std::min<double>((i + 1) * scale, srcSize);
        // Both clamps together guarantee at least one tap inside the source, which the max_element
        // below relies on: it must not be given an empty list.
        int first = std::clamp(static_cast<int>(std::floor(a)), 0, srcSize - 1);
        int last = std::clamp(static_cast<int>(std::ceil(b)) - 1, first, srcSize - 1);
        taps.arrOffset[i] = static_cast<int>(taps.arrWeights.size());
        std::uint32_t sum = 0;
        std::vector<std::uint32_t> w;
        for (int j = first; j <= last; ++j)
        {
            const double cover = std::min<double>(b, j + 1) - std::max<double>(a, j);
            const auto fixed =
                static_cast<std::uint32_t>(std::lround(std::max(0.0, cover) / scale * 65536.0));
            w.push_back(fixed);
            sum += fixed;
        }
        // Rounding may leave the sum a little off 1.0: the largest tap takes the difference.
        auto largest = std::max_element(w.begin(), w.end());
        *largest = *largest + 65536u - sum;
        // Indices are stored relative to the whole picture, not the crop, so the resampler can
        // address source rows and columns directly.
        taps.arrFirst[i] = srcStart + first;
        taps.arrCount[i] = last - first + 1;
        taps.arrWeights.insert(taps.arrWeights.end(), w.begin(), w.end());
    }
    return taps;
}
} // namespace

void Lv_ShapeKeyRange(unsigned char key, int tolerance, unsigned char& low, unsigned char& high)
{
    Lv_KeyBand(key, std::clamp(tolerance, 0, 255), low, high);
}

void Lv_ShapeKeyRange(const unsigned char key[3], int tolerance, SShapeKeying& k)
{
    Lv_ShapeKeyRange(key[0], tolerance, k.nMinR, k.nMaxR);
    Lv_ShapeKeyRange(key[1], tolerance, k.nMinG, k.nMaxG);
    Lv_ShapeKeyRange(key[2], tolerance, k.nMinB, k.nMaxB);
}

// The weights add up to 1 and the extra 0.5 rounds to nearest: (10, 20, 30) gives 3 + 11.8 + 3.3 +
// 0.5 = 18.6, so 18. White would reach 255.5, hence the cap.
unsigned char Lv_ShapeLuminance(unsigned char r, unsigned char g, unsigned char b)
{
    const float l =
        static_cast<float>(r) * 0.3f + static_cast<float>(g) * 0.59f + static_cast<float>(b) * 0.11f + 0.5f;
    return static_cast<unsigned char>(std::min(255.0f, l));
}

// Works in place. Colour shapes keep their RGB and only have alpha decided; the others become grey
// with alpha no higher than the luminance.
void Lv_KeyShapeTexels(std::uint8_t* rgba, std::size_t count, const SShapeKeying& k)
{
    // The lower bound of 1 keeps the luminance ramp from dividing by zero.
    const int threshold = std::clamp(k.nThreshold, 1, 255);
    for (std::size_t i = 0; i < count; ++i)
    {
        std::uint8_t* t = rgba + i * 4;
        const unsigned char l = Lv_ShapeLuminance(t[0], t[1], t[2]);
        if (k.bColor)
        {
            // The colour key wins over the luminance key, and either one replaces the picture's
            // own alpha, which survives only when no key is set. Below the threshold alpha ramps
            // up linearly: threshold 100 and luminance 40 give 40 * 255 / 100 = 102.
            if (k.bColorKey)
                t[3] = InRange(t[0], k.nMinR, k.nMaxR) && InRange(t[1], k.nMinG, k.nMaxG) &&
                               InRange(t[2], k.nMinB, k.nMaxB)
                           ? 0
                           : 255;
            else if (k.bLumKey)
                t[3] = l > threshold ? 255 : static_cast<std::uint8_t>(l * 255 / threshold);
            else if (!k.bUseImageAlpha)
                t[3] = 255;
            continue;
        }
        // Without colour, the picture's alpha can only lower the luminance, and using it bypasses
        // the colour key. The luminance key is not consulted here.
        std::uint8_t a = t[3];
        if (k.bUseImageAlpha)
            a = std::min<std::uint8_t>(a, l);
        else
        {
            a = l;
            // The grey value is tested against all three channel bands, so it is keyed out only
            // where the bands overlap.
            if (k.bColorKey && InRange(l, k.nMinR, k.nMaxR) && InRange(l, k.nMinG, k.nMaxG) &&
                InRange(l, k.nMinB, k.nMaxB))
                a = 0;
        }
        t[0] = t[1] = t[2] = l;
        t[3] = std::min<std::uint8_t>(a, l);
    }
}

// Returns the part of the crop inside the picture, or the whole picture when the crop is empty or
// misses it entirely. A crop at x -10, y 0, 50 wide and 20 high on a 100 x 100 picture becomes 0,
// 0, 40, 20. The result is empty only when the picture itself is.
SLvRect Lv_ClampShapeCrop(const SLvRect& crop, int srcWidth, int srcHeight)
{
    const SLvRect whole{0, 0, std::max(srcWidth, 0), std::max(srcHeight, 0)};
    if (crop.IsEmpty())
        return whole;
    // 64-bit: a box far outside must not wrap around into the picture.
    const std::int64_t left = std::max<std::int64_t>(crop.x, 0);
    const std::int64_t top = std::max<std::int64_t>(crop.y, 0);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{crop.x} + crop.w, srcWidth);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{crop.y} + crop.h, srcHeight);
    if (right <= left || bottom <= top)
        return whole;
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
            static_cast<int>(bottom - top)};
}

// Scales in two passes, across and then down. The caller must supply srcWidth * srcHeight * 4
// readable bytes and dstWidth * dstHeight * 4 writable ones; nothing here can check that. Without
// a usable source the output is filled with zeros.
void Lv_ResampleRgba(const std::uint8_t* src, int srcWidth, int srcHeight, const SLvRect& region,
                     std::uint8_t* dst, int dstWidth, int dstHeight)
{
    if (dstWidth <= 0 || dstHeight <= 0)
        return;
    const SLvRect r = Lv_ClampShapeCrop(region, srcWidth, srcHeight);
    if (src == nullptr || r.IsEmpty())
    {
        std::fill_n(dst, static_cast<std::size_t>(dstWidth) * dstHeight * 4, std::uint8_t{0});
        return;
    }
    const SAxisTaps tx = MakeTaps(r.x, r.w, dstWidth);
    const SAxisTaps ty = MakeTaps(r.y, r.h, dstHeight);
    const std::size_t srcStride = static_cast<std::size_t>(srcWidth) * 4;
    const std::size_t rowValues = static_cast<std::size_t>(dstWidth) * 4;
    // Source rows scaled across, kept with 16 fraction bits in a ring just deep enough for
    // one output row's taps (the taps of successive output rows only move down), so a tall
    // picture costs a few rows of memory, not a copy of itself.
    const int ringSize = *std::max_element(ty.arrCount.begin(), ty.arrCount.end());
    std::vector<std::uint32_t> ring(static_cast<std::size_t>(ringSize) * rowValues);
    // -1 marks a slot that holds no source row yet.
    std::vector<int> ringRow(ringSize, -1);
    const auto scaledRow = [&](int srcRow) {
        // One output row's taps are consecutive source rows, no more than ringSize of them, so
        // they land in different slots and the pointers gathered in taps stay valid together. When
        // enlarging, a row still in its slot is reused without scaling it again.
        const int slot = srcRow % ringSize;
        std::uint32_t* out = ring.data() + static_cast<std::size_t>(slot) * rowValues;
        if (ringRow[slot] == srcRow)
            return static_cast<const std::uint32_t*>(out);
        ringRow[slot] = srcRow;
        const std::uint8_t* line = src + static_cast<std::size_t>(srcRow) * srcStride;
        for (int x = 0; x < dstWidth; ++x)
        {
            // The 16 fraction bits are kept unrounded for the second pass: a flat channel of 255
            // is stored as 255 * 65536 = 16711680.
            std::uint32_t acc[4] = {};
            const std::uint32_t* w = tx.arrWeights.data() + tx.arrOffset[x];
            const std::uint8_t* p = line + static_cast<std::size_t>(tx.arrFirst[x]) * 4;
            for (int k = 0; k < tx.arrCount[x]; ++k, p += 4)
                for (int c = 0; c < 4; ++c)
                    acc[c] += w[k] * p[c];
            std::copy_n(acc, 4, out + static_cast<std::size_t>(x) * 4);
        }
        return static_cast<const std::uint32_t*>(out);
    };
    std::vector<const std::uint32_t*> taps(ringSize);
    for (int y = 0; y < dstHeight; ++y)
    {
        const std::uint32_t* w = ty.arrWeights.data() + ty.arrOffset[y];
        for (int k = 0; k < ty.arrCount[y]; ++k)
            taps[k] = scaledRow(ty.arrFirst[y] + k);
        std::uint8_t* out = dst + static_cast<std::size_t>(y) * rowValues;
        for (std::size_t v = 0; v < rowValues; ++v)
        {
            // Two 16-bit weights have been multiplied in, so the sum carries 32 fraction bits and
            // needs 64 bits. Adding half of 1 << 32 before the shift rounds to nearest.
            std::uint64_t acc = 0;
            for (int k = 0; k < ty.arrCount[y]; ++k)
                acc += std::uint64_t{w[k]} * taps[k][v];
            out[v] = static_cast<std::uint8_t>(std::min<std::uint64_t>((acc + (1ull << 31)) >> 32, 255));
        }
    }
}

void Lv_ScaleShapeFrame(const lvmedia::RgbaImage& source, const SShapeImportSettings& s,
                        std::vector<std::uint8_t>& texels)
{
    // Out-of-range sizes are clamped here, whereas Lv_ImportShapeFrames refuses them; callers
    // should take the real size from the clamped values, not from the settings.
    const int w = std::clamp(s.nWidth, 1, CTexture::kMaxSide);
    const int h = std::clamp(s.nHeight, 1, CTexture::kMaxSide);
    texels.assign(static_cast<std::size_t>(w) * h * 4, 0);
    const bool complete = source.m_nWidth > 0 && source.m_nHeight > 0 &&
                          source.m_arrPixels.size() >= static_cast<std::size_t>(source.m_nWidth) *
                                                           static_cast<std::size_t>(source.m_nHeight) * 4;
    if (!complete)
        return;
    // An empty region makes the resampler use the whole picture.
    const SLvRect region = s.bCropped ? s.crop : SLvRect{};
    Lv_ResampleRgba(source.m_arrPixels.data(), source.m_nWidth, source.m_nHeight, region, texels.data(), w,
                    h);
}

// An incomplete source arrives as zeros but is still keyed, so a colour shape with no key and no
// image alpha comes out opaque black rather than transparent.
void Lv_BuildShapeTexels(const lvmedia::RgbaImage& source, const SShapeImportSettings& s,
                         std::vector<std::uint8_t>& texels)
{
    Lv_ScaleShapeFrame(source, s, texels);
    Lv_KeyShapeTexels(texels.data(), texels.size() / 4, s.keying);
}

// The product starts from the 64-bit frame count, so large imports do not overflow int.
// Lv_ImportShapeFrames holds this figure against kLvMaxShapeBytes.
std::int64_t Lv_ShapeImportBytes(std::int64_t frames, int width, int height, int bColor)
{
    return frames * width * height * (bColor ? 4 : 1);
}

// Uses different per-pixel costs from Lv_ShapeImportBytes, so the two are not interchangeable. Ten
// 64 x 64 frames give 240 in colour and 80 without.
std::int64_t Lv_ShapeFramesKB(std::int64_t frames, int width, int height, int bColor)
{
    return frames * width * height * (bColor ? 6 : 2) / 1024;
}

// Counts frames 0, step, 2 * step and so on below count: 10 frames with step 3 keep 0, 3, 6 and 9,
// so 9 / 3 + 1 = 4. A step below 1 counts as 1.
int Lv_ShapeFrameCount(int count, int step)
{
    if (count <= 0)
        return 0;
    step = std::max(step, 1);
    return (count - 1) / step + 1;
}

// Gives the 1-based position of the largest size, doubling from 16, that fits both limits. A side
// of 100 with a larger maximum stops at 64 and returns 3, if the list reaches that far. It never
// returns less than 1, even when 16 does not fit.
int Lv_ShapeSizeItemFor(int side, int maxTextureSize)
{
    int i = 0;
    while (i + 1 < kLvShapeSizeItems && (16 << (i + 1)) <= side && (16 << (i + 1)) <= maxTextureSize)
        ++i;
    return i + 1;
}

std::vector<int> Lv_ShapeSizeChoices(int limitSide, int maxTextureSize)
{
    std::vector<int> sizes;
    for (int i = 0; i < kLvShapeSizeItems; ++i)
        if ((16 << i) <= limitSide && (16 << i) <= maxTextureSize)
            sizes.push_back(16 << i);
    // The smallest size is always offered: a tiny crop or an unknown maximum still gets one.
    if (sizes.empty())
        sizes.push_back(16);
    return sizes;
}

// ---- Sources -------------------------------------------------------------------------------

CShapeFileSource::CShapeFileSource(std::string folder, std::vector<std::string> names)
    : m_strFolder(std::move(folder)), m_arrNames(std::move(names))
{
}

std::string CShapeFileSource::FileName(int index) const
{
    return index >= 0 && index < Count() ? m_arrNames[index] : std::string();
}

void CShapeFileSource::Read(int index, lvmedia::RgbaImage& frame)
{
    const std::string path = (std::filesystem::path(m_strFolder) / FileName(index)).string();
    frame = lvmedia::ImageReader::Read(path, ImportLimits());
}

CShapeMovieSource::CShapeMovieSource(const std::string& path)
    : m_pMovie(std::make_unique<lvmedia::MovieReader>(path, ImportLimits())),
      m_strName(std::filesystem::path(path).filename().string())
{
}

// Defined where MovieReader is a complete type, which unique_ptr needs to delete it.
CShapeMovieSource::~CShapeMovieSource() = default;

int CShapeMovieSource::Count() const
{
    return m_pMovie->FrameCount();
}

void CShapeMovieSource::Read(int index, lvmedia::RgbaImage& frame)
{
    // A missing frame is raised as a MediaError so the import handles it like an unreadable
    // picture. The message counts source frames from 1.
    if (!m_pMovie->ReadFrame(index, frame))
        throw lvmedia::MediaError(lvmedia::MediaErrorCause::Corrupt, m_strName,
                                  "frame " + std::to_string(index + 1) + " is missing");
}

// Applies the import's size limit to the reported dimensions, before the picture is read in full
// by a source.
SShapeSourceInfo Lv_PingShapePicture(const std::string& path)
{
    const lvmedia::ImageInfo info = lvmedia::ImageReader::Ping(path, ImportLimits());
    lvmedia::CheckImageSize(info.m_nWidth, info.m_nHeight, ImportLimits(), path);
    return {info.m_nWidth, info.m_nHeight, info.m_bHasAlpha};
}

std::string Lv_ShapeImportMessage(const std::string& heading, const lvmedia::MediaError& error)
{
    const std::string name = std::filesystem::path(error.Path()).filename().string();
    return heading + "\r\r\"" + name + "\": " + error.what();
}

// ---- The import ----------------------------------------------------------------------------

SShapeImportResult Lv_ImportShapeFrames(IShapeFrameSource& source, const SShapeImportSettings& s,
                                        CMultiTexture& shape, const std::function<bool(int, int)>& progress)
{
    const bool movie = source.IsMovie();
    const char* const heading = movie ? "Error loading movie frame." : "Error loading image";
    const int step = std::max(s.nStep, 1);
    // At least one pass is made even if the source counts no frames, so Read decides the outcome
    // instead of an empty shape passing as a success.
    const int total = std::max(Lv_ShapeFrameCount(source.Count(), step), 1);
    const std::int64_t bytes = Lv_ShapeImportBytes(total, s.nWidth, s.nHeight, s.keying.bColor);
    // Refusing these sizes also keeps the copy below sound: the scaler's clamp then changes
    // nothing, and texels matches the frame's dimensions.
    if (s.nWidth < 1 || s.nHeight < 1 || s.nWidth > CTexture::kMaxSide || s.nHeight > CTexture::kMaxSide)
        return {EShapeImport::kFailed, "The texture size " + std::to_string(s.nWidth) + " x " +
                                           std::to_string(s.nHeight) + " cannot be made."};
    if (bytes > kLvMaxShapeBytes)
        return {EShapeImport::kFailed, "The shape would need " + std::to_string(bytes >> 20) +
                                           " MB for its " + std::to_string(total) +
                                           " frames; a shape may take at most " +
                                           std::to_string(kLvMaxShapeBytes >> 20) +
                                           " MB.\r\rChoose a smaller size or keep fewer frames."};

    // Deletes every frame in the shape, including any it held before the call, so callers should
    // pass an empty shape if they care about its old frames.
    const auto discard = [&shape] {
        for (int i = 0; i < shape.m_arrFrames.GetSize(); ++i)
            delete shape.m_arrFrames[i];
        shape.m_arrFrames.RemoveAll();
    };
    lvmedia::RgbaImage picture;
    std::vector<std::uint8_t> texels;
    for (int n = 0; n < total; ++n)
    {
        // Asked before each frame with the number already done; returning false cancels. An empty
        // function means no reporting.
        if (progress && !progress(n, total))
        {
            discard();
            return {EShapeImport::kCancelled, {}};
        }
        try
        {
            source.Read(n * step, picture);
        }
        catch (const lvmedia::MediaError& error)
        {
            discard();
            return {EShapeImport::kFailed, Lv_ShapeImportMessage(heading, error)};
        }
        Lv_BuildShapeTexels(picture, s, texels);
        auto* frame = new CTexture;
        // Added before its pixels are allocated, so that discard also frees this frame if the
        // allocation fails.
        shape.m_arrFrames.Add(frame);
        if (!frame->AllocatePixels(s.nWidth, s.nHeight, s.keying.bColor ? 1 : 0))
        {
            discard();
            return {EShapeImport::kFailed, "There is not enough memory for the shape's frames."};
        }
        // A colour frame takes all four bytes per texel; otherwise one byte is kept, the alpha in
        // which keying left the final grey value.
        if (s.keying.bColor)
            std::copy(texels.begin(), texels.end(), frame->m_pPixels);
        else
            for (std::size_t i = 0, count = texels.size() / 4; i < count; ++i)
                frame->m_pPixels[i] = texels[i * 4 + 3];
    }
    // The closing report comes after all frames are stored, so its return value is ignored and can
    // no longer cancel.
    if (progress)
        progress(total, total);
    return {};
}
