/*
 * Runs the open dialog for media files and supplies its name filter and preview callback. One
 * table pairs each file type code with its name endings; the filter, the full type list and the
 * test for movies all come from it. Lv_ChooseMediaFile turns the wanted types into endings and
 * hands Lv_MediaPreview to the dialog. The preview picks MovieReader or ImageReader by the file's
 * name, not by its content.
 */
#include "LvMediaChooser.h"

#include "CHostServices.h"
#include "ImageReader.h"
#include "LFileDialogs.h"
#include "MediaTypes.h"
#include "MovieReader.h"

#include <QImage>

#include <algorithm>
#include <cctype>

namespace
{
struct SMediaType
{
    uint32_t nType;
    std::vector<std::string> arrExtensions;
};

const std::vector<SMediaType>& MediaTypes()
{
    // The movie row must stay first: IsMovieName takes its endings from front().
    static const std::vector<SMediaType> types = {
        {LvFourCC("MooV"), {".mov", ".mp4", ".avi", ".dv"}},
        {LvFourCC("BMPf"), {".bmp"}},
        {LvFourCC("JPEG"), {".jpg", ".jpeg"}},
        {LvFourCC("PICT"), {".pct", ".pict"}},
        {LvFourCC("PNGf"), {".png"}},
        {LvFourCC("8BPS"), {".psd"}},
        {LvFourCC(".SGI"), {".sgi", ".rgb"}},
        {LvFourCC("TPIC"), {".tga"}},
        {LvFourCC("TIFF"), {".tif", ".tiff"}},
        {LvFourCC("GIFf"), {".gif"}},
    };
    return types;
}

QImage ToQImage(const lvmedia::RgbaImage& image)
{
    // This QImage only borrows the pixels of image, so the deep copy returned below is what lets
    // the picture outlive the decoded buffer.
    QImage picture(image.m_arrPixels.data(), image.m_nWidth, image.m_nHeight, image.m_nWidth * 4,
                   QImage::Format_RGBA8888);
    return picture.copy();
}

std::string SizeText(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

bool IsMovieName(const std::string& path)
{
    std::string lower = path;
    // The unsigned char parameter matters: std::tolower is undefined for negative char values,
    // which names outside ASCII can hold.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const std::string& extension : MediaTypes().front().arrExtensions)
        if (lower.size() > extension.size() &&
            lower.compare(lower.size() - extension.size(), extension.size(), extension) == 0)
            return true;
    return false;
}
} // namespace

std::vector<uint32_t> BuildAllValidFileTypes()
{
    std::vector<uint32_t> types;
    for (const SMediaType& type : MediaTypes())
        types.push_back(type.nType);
    return types;
}

std::vector<std::string> Lv_MediaExtensions(const std::vector<uint32_t>& fileTypes)
{
    // The endings come out in the table's order, whatever the order of fileTypes; an unknown type
    // adds nothing.
    std::vector<std::string> extensions;
    for (const SMediaType& type : MediaTypes())
        if (std::find(fileTypes.begin(), fileTypes.end(), type.nType) != fileTypes.end())
            extensions.insert(extensions.end(), type.arrExtensions.begin(), type.arrExtensions.end());
    return extensions;
}

bool Lv_MediaPreview(const std::string& path, SFilePreview& preview)
{
    lvmedia::ImageLimits limits;
    limits.m_nMaxPixels = kMaxPreviewPixels;
    try
    {
        if (IsMovieName(path))
        {
            lvmedia::MovieReader movie(path, limits);
            lvmedia::RgbaImage frame;
            preview.strText = SizeText(movie.Width(), movie.Height()) + ", " +
                              std::to_string(movie.FrameCount()) + " frames";
            if (movie.ReadFrame(0, frame))
                preview.image = ToQImage(frame);
            return true;
        }
        const lvmedia::ImageInfo info = lvmedia::ImageReader::Ping(path);
        preview.strText = SizeText(info.m_nWidth, info.m_nHeight);
        // The cast keeps the product from overflowing int. For 5000 x 4000 it is 20000000, above
        // the limit of 16777216, so only the size text is given.
        if (static_cast<int64_t>(info.m_nWidth) * info.m_nHeight <= kMaxPreviewPixels)
            preview.image = ToQImage(lvmedia::ImageReader::Read(path, limits));
        return true;
    }
    catch (const lvmedia::MediaError&)
    {
        return false;
    }
}

int Lv_ChooseMediaFile(const std::vector<uint32_t>& fileTypes, std::string& path)
{
    LFileChooser chooser;
    chooser.SetTitle("Choose an Image or Movie");
    chooser.SetObjectFilter(
        LvSuffixFilter(Lv_MediaExtensions(fileTypes.empty() ? BuildAllValidFileTypes() : fileTypes)));
    chooser.SetPreview(Lv_MediaPreview);
    if (!path.empty())
        chooser.SetDefaultLocation(path);
    if (!chooser.AskChooseOneFile() || chooser.GetFilePath().empty())
        return kUserCanceledErr;
    // Written only after a choice, so a cancelled dialog leaves the caller's path as it was.
    path = chooser.GetFilePath();
    return 0;
}
