#include "BatchChoosers.h"

#include "LFileDialogs.h"
#include "ProjectPreview.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The preview area of the open dialog; the picture is fitted into it as the project dialogs
// of the renderer and of Lumivora fit theirs.
constexpr SPreviewRect kPreviewArea{0, 0, 200, 200};

std::optional<std::string> Ask(LFileDialogBase& dialog, bool bSave)
{
    const bool bChosen = bSave ? static_cast<LFileDesignator&>(dialog).AskDesignateFile()
                               : static_cast<LFileChooser&>(dialog).AskChooseOneFile();
    if (!bChosen)
        return std::nullopt;
    return dialog.GetFilePath();
}

} // namespace

bool ProjectPreview(const std::string& strPath, SFilePreview& preview)
{
    SPreviewPicture picture;
    if (!ReadProjectPreview(strPath, picture))
        return false;
    const QImage image(picture.arrRgba.data(), picture.nWidth, picture.nHeight, picture.nWidth * 4,
                       QImage::Format_RGBA8888);
    const SPreviewRect fit = FitProjectPreview(picture.nWidth, picture.nHeight, kPreviewArea);
    preview.image = image.scaled(std::max(1, fit.nRight - fit.nLeft), std::max(1, fit.nBottom - fit.nTop),
                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    struct statx sx{};
    std::time_t created = 0, modified = 0;
    if (::statx(AT_FDCWD, strPath.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) == 0)
    {
        if (sx.stx_mask & STATX_BTIME)
            created = std::time_t(sx.stx_btime.tv_sec);
        modified = std::time_t(sx.stx_mtime.tv_sec);
    }
    preview.strText.clear();
    for (const std::string& line : ProjectPreviewDates(created, modified))
        preview.strText += (preview.strText.empty() ? "" : "\n") + line;
    return true;
}

std::optional<std::string> ChooseProjectFile()
{
    LFileChooser chooser;
    chooser.SetTitle("Select A Lumivora Project File");
    chooser.SetObjectFilter(LvSuffixFilter({".lpf", ".lp3"}));
    chooser.SetPreview(ProjectPreview);
    return Ask(chooser, false);
}

std::optional<std::string> ChooseOutputFile(const std::string& strDefaultLocation)
{
    LFileDesignator designator;
    designator.SetTitle("Save Rendered Output");
    if (!strDefaultLocation.empty())
        designator.SetDefaultLocation(strDefaultLocation);
    return Ask(designator, true);
}

std::optional<std::string> ChooseQueueFileToSave(const std::string& strDefaultLocation)
{
    LFileDesignator designator;
    designator.SetTitle("Save Command List");
    if (!strDefaultLocation.empty())
        designator.SetDefaultLocation(strDefaultLocation);
    return Ask(designator, true);
}

std::optional<std::string> ChooseQueueFileToLoad()
{
    LFileChooser chooser;
    chooser.SetTitle("Select A Command List File");
    chooser.SetObjectFilter(LvSuffixFilter({".lrb"}));
    return Ask(chooser, false);
}
