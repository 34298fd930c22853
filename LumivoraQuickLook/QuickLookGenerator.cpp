#include "QuickLookGenerator.h"

#include "AtomicFile.h"
#include "LvThumbnailScanner.h"
#include "ProgramHelp.h"

#include <QBuffer>
#include <QByteArray>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The two generators' paths to the same picture (see the table in the header).
enum class Twin
{
    kThumbnail,
    kPreview
};

constexpr int kIconRowBytes = kThumbIconSide * 4;
constexpr int kIconPixels = kThumbIconSide * kThumbIconSide;

// Stored pixels are B, G, R(, A); the images want R first.
void SwapRedBlue(std::uint8_t* pixels, std::size_t nPixels, std::size_t nBytesPerPixel)
{
    for (std::size_t i = 0; i < nPixels; ++i)
        std::swap(pixels[i * nBytesPerPixel], pixels[i * nBytesPerPixel + 2]);
}

// Icons to a row: whole part of the square root of the count, plus one. A square count (4, 9...)
// therefore leaves a spare column, as the grid has always been laid out.
int GridColumns(int nIcons)
{
    int nRoot = 0;
    while ((nRoot + 1) * (nRoot + 1) <= nIcons)
        ++nRoot;
    return nRoot + 1;
}

// One icon, already in R, G, B, A byte order, as an opaque image.
QImage IconImage(const std::uint8_t* rgba, Twin twin)
{
    if (twin == Twin::kThumbnail)
    {
        // Qt's R, G, B, X format takes the fourth byte as given, so the unused alpha byte the
        // library stored (often 0) is set opaque first.
        std::array<std::uint8_t, kThumbIconBytes> opaque;
        std::memcpy(opaque.data(), rgba, kThumbIconBytes);
        for (int i = 0; i < kIconPixels; ++i)
            opaque[i * 4 + 3] = 0xFF;
        return QImage(opaque.data(), kThumbIconSide, kThumbIconSide, kIconRowBytes, QImage::Format_RGBX8888)
            .convertToFormat(QImage::Format_ARGB32);
    }
    QImage image(kThumbIconSide, kThumbIconSide, QImage::Format_ARGB32);
    for (int y = 0; y < kThumbIconSide; ++y)
    {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kThumbIconSide; ++x)
        {
            const std::uint8_t* p = rgba + y * kIconRowBytes + x * 4;
            const std::uint32_t nWord =
                (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
            line[x] = 0xFF000000u | (nWord >> 8); // 0xRRGGBBXX: the last byte is skipped
        }
    }
    return image;
}

QImage DrawLibrary(const LvThumbnailBlock& block, Twin twin)
{
    const int nIcons = std::min(block.nIconCount, kThumbMaxIcons);
    if (nIcons == 0)
        return {};
    const int nColumns = GridColumns(nIcons);
    const int nSide = nColumns * kThumbIconSide;
    QImage grid(nSide, nSide, QImage::Format_ARGB32);
    grid.fill(Qt::transparent);

    std::array<std::uint8_t, kThumbIconBytes> icon;
    for (int i = 0; i < nIcons; ++i)
    {
        std::memcpy(icon.data(), block.arrPixels.data() + i * kThumbIconBytes, kThumbIconBytes);
        SwapRedBlue(icon.data(), kIconPixels, 4);
        const QImage image = IconImage(icon.data(), twin);
        // Filled from the top left, left to right, then row by row.
        const int nLeft = (i % nColumns) * kThumbIconSide;
        const int nTop = (i / nColumns) * kThumbIconSide;
        for (int y = 0; y < kThumbIconSide; ++y)
            std::memcpy(grid.scanLine(nTop + y) + nLeft * 4, image.constScanLine(y), kIconRowBytes);
    }
    return grid;
}

QImage DrawProject(const LvThumbnailBlock& block, Twin twin)
{
    const int nWidth = block.nWidth;
    const int nHeight = block.nHeight;
    const std::size_t nRowBytes = static_cast<std::size_t>(nWidth) * 3;
    std::vector<std::uint8_t> pixels = block.arrPixels;
    SwapRedBlue(pixels.data(), static_cast<std::size_t>(nWidth) * nHeight, 3);

    // Stored rows run from the bottom of the picture to the top.
    if (twin == Twin::kThumbnail)
    {
        std::vector<std::uint8_t> upright(pixels.size());
        for (int r = 0; r < nHeight; ++r)
            std::memcpy(upright.data() + r * nRowBytes, pixels.data() + (nHeight - 1 - r) * nRowBytes,
                        nRowBytes);
        return QImage(upright.data(), nWidth, nHeight, static_cast<qsizetype>(nRowBytes),
                      QImage::Format_RGB888)
            .copy();
    }
    return QImage(pixels.data(), nWidth, nHeight, static_cast<qsizetype>(nRowBytes), QImage::Format_RGB888)
        .mirrored(false, true);
}

QImage Generate(const std::string& path, Twin twin)
{
    const LvThumbnailBlock block = Lv_ScanThumbnailFile(path, kQuickLookSearch);
    if (!block.IsUsable())
        return {};
    return block.kind == LvThumbnailKind::kLibrary ? DrawLibrary(block, twin) : DrawProject(block, twin);
}

// Why SIZE cannot be used, "" when it can: the limits are said, as a caller that passes a size
// the desktop chose cannot guess them.
std::string RefusedSize(const char* text, int& nSize)
{
    const char* end = text + std::strlen(text);
    long long nAsked = 0;
    const auto [ptr, ec] = std::from_chars(text, end, nAsked);
    const std::string strLimits =
        "SIZE is a whole number of pixels from 1 to " + std::to_string(kQuickLookMaxSize);
    // Past the range of a long long either way: the sign says which end it is beyond.
    const bool bBeyondRange = ec == std::errc::result_out_of_range;
    if (bBeyondRange && text[0] == '-')
        return std::string(text) + " is too small: " + strLimits;
    if (bBeyondRange || (ec == std::errc() && ptr == end && nAsked > kQuickLookMaxSize))
        return std::string(text) + " is too large: " + strLimits;
    if (ec != std::errc() || ptr != end)
        return "\"" + std::string(text) + "\" is not a size: " + strLimits;
    if (nAsked < 1)
        return std::string(text) + " is too small: " + strLimits;
    nSize = static_cast<int>(nAsked);
    return {};
}

} // namespace

QImage GenerateThumbnailForURL(const std::string& path)
{
    return Generate(path, Twin::kThumbnail);
}

QImage GeneratePreviewForURL(const std::string& path)
{
    return Generate(path, Twin::kPreview);
}

QImage FitWithin(const QImage& image, int size)
{
    const int nWidth = image.width();
    const int nHeight = image.height();
    if (image.isNull() || (nWidth <= size && nHeight <= size))
        return image;
    // Worked out here rather than by Qt's aspect mode, which rounds a very thin picture to
    // nothing.
    const bool bWide = nWidth >= nHeight;
    const int nLong = bWide ? nWidth : nHeight;
    const int nShort = bWide ? nHeight : nWidth;
    const int nScaledShort =
        std::max(1, static_cast<int>((static_cast<long long>(nShort) * size + nLong / 2) / nLong));
    return image.scaled(bWide ? size : nScaledShort, bWide ? nScaledShort : size, Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation);
}

static_assert(kQuickLookMaxSize == 16384, "the help text names the largest size");

namespace
{
const char* const kHelpHint = "LumivoraQuickLook --help explains the arguments";
}

int RunQuickLook(int argc, const char* const argv[])
{
    // Asked for alone: a file named -h is still a file when the line has all four words.
    if (argc == 2 && LvAsksForHelp(argc, argv))
        return LvPrintHelp(
            "usage: LumivoraQuickLook -s SIZE INPUT OUTPUT.png\n"
            "\n"
            "Draws the picture a Lumivora project (.lp3, .lpf) or emitter library (.lv3, .lvl,\n"
            ".elc) keeps of itself into OUTPUT.png, at most SIZE pixels wide and high: the desktop's\n"
            "thumbnailer. SIZE is a whole number from 1 to 16384.\n"
            "\n"
            "  --help, -h   this text\n"
            "\n"
            "Exit status:\n"
            "  0  written\n"
            "  1  nothing to draw in INPUT, or the PNG could not be written (no output is left)\n"
            "  2  the arguments are not as above\n");
    int nSize = 0;
    if (argc != 5 || std::strcmp(argv[1], "-s") != 0)
    {
        std::fprintf(stderr, "usage: LumivoraQuickLook -s SIZE INPUT OUTPUT.png\n%s\n", kHelpHint);
        return 2;
    }
    if (const std::string strWhy = RefusedSize(argv[2], nSize); !strWhy.empty())
    {
        std::fprintf(stderr,
                     "usage: LumivoraQuickLook -s SIZE INPUT OUTPUT.png\n%s\nLumivoraQuickLook: -s %s\n",
                     kHelpHint, strWhy.c_str());
        return 2;
    }
    const std::string input = argv[3];
    const QImage picture =
        nSize > kQuickLookPreviewAbove ? GeneratePreviewForURL(input) : GenerateThumbnailForURL(input);
    if (picture.isNull())
    {
        std::fprintf(stderr, "LumivoraQuickLook: no thumbnail to draw in %s\n", input.c_str());
        return 1;
    }
    // Encoded in memory, then written through the atomic save: every write, the flush and the
    // close are checked and the file takes its name only once complete. A thumbnail cache that
    // finds a file keeps it, so a cut-off PNG (a full disk at the final flush, which the image
    // writer does not report) must never appear under the output name.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!FitWithin(picture, nSize).save(&buffer, "PNG"))
    {
        std::fprintf(stderr, "LumivoraQuickLook: cannot encode the thumbnail of %s\n", input.c_str());
        return 1;
    }
    std::string strError;
    if (!SaveFileAtomically(argv[4], png.constData(), static_cast<std::size_t>(png.size()), &strError))
    {
        std::fprintf(stderr, "LumivoraQuickLook: %s\n", strError.c_str());
        return 1;
    }
    return 0;
}
