/*
 * Sets up one file dialog per question the app asks and hands it to Ask, which runs it and turns
 * Cancel into nullopt. Nothing is kept between calls: a start location comes from the caller, and
 * the chosen path goes back by value.
 */
#include "BatchChoosers.h"

#include "LFileDialogs.h"
#include "LvProjectFilePreview.h"

namespace
{

// bSave must agree with the dialog's real type, since the static_cast is unchecked: true for an
// LFileDesignator, false for an LFileChooser.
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
    return Lv_ProjectFilePreview(strPath, preview);
}

std::optional<std::string> ChooseProjectFile()
{
    LFileChooser chooser;
    chooser.SetTitle("Select A Lumivora Project File");
    chooser.SetObjectFilter(LvSuffixFilter({".lpf", ".lp3"}));
    chooser.SetPreview(ProjectPreview);
    return Ask(chooser, false);
}

std::optional<std::string> ChooseOutputFile(const std::string& strDefaultLocation,
                                            const std::string& strExtension, bool bNumbered)
{
    LFileDesignator designator;
    designator.SetTitle("Save Rendered Output");
    designator.SetFileExtension(strExtension);
    // CBatchApp passes true for output types other than 1 and asks about existing numbered files
    // itself, once the frame range is known.
    designator.SetNumberedFiles(bNumbered);
    if (!strDefaultLocation.empty())
        designator.SetDefaultLocation(strDefaultLocation);
    return Ask(designator, true);
}

std::optional<std::string> ChooseQueueFileToSave(const std::string& strDefaultLocation)
{
    LFileDesignator designator;
    designator.SetTitle("Save Command List");
    designator.SetFileExtension(".lrb");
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
