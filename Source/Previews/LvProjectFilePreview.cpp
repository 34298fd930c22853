/*
 * Reads a project's stored picture, fitted to a fixed area, and passes its pixels, fitted size and
 * dates on as a dialog preview.
 */
#include "LvProjectFilePreview.h"

#include "ProjectPreview.h"

bool Lv_ProjectFilePreview(const std::string& path, SFilePreview& preview)
{
    // The preview area of every project open dialog.
    constexpr SPreviewRect kArea{0, 0, 200, 200};
    SProjectFilePreview read;
    // On failure the caller's preview stays as it was.
    if (!ReadProjectFilePreview(path, kArea, read))
        return false;
    preview = LvMakeFilePreview(read.picture.arrRgba.data(), read.picture.nWidth, read.picture.nHeight,
                                QSize(read.fit.nRight - read.fit.nLeft, read.fit.nBottom - read.fit.nTop),
                                read.arrDates);
    return true;
}
