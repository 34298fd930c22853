// The pictures the programs ship with that are drawn rather than rendered: the preview
// pane's background pictures and the icons of the programs and of their file types.
#pragma once

#include <QImage>

#include <string>
#include <vector>

struct SArtwork
{
    std::string strName; // file name without the folder
    QImage image;
};

// The preview pane's background pictures, at most ten, each with its file name.
std::vector<SArtwork> Lv_PreviewPictures();

// The icon names the desktop files and the mime types name.
std::vector<std::string> Lv_IconNames();
// Whether the icon belongs in the theme's "apps" context (else "mimetypes").
bool Lv_IsProgramIcon(const std::string& name);
// One icon at one size (size x size pixels, transparent around its shape).
QImage Lv_DrawIcon(const std::string& name, int size);
// The sizes the icons are drawn at, as the hicolor theme lays them out.
std::vector<int> Lv_IconSizes();
