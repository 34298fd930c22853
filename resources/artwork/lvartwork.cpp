// lvartwork: draws the pictures the programs ship with at build time. Usage:
//   lvartwork --previews FOLDER --icons HICOLOR_FOLDER
// --previews writes the preview pane's background pictures into FOLDER; --icons writes every
// icon at every size into the hicolor theme's layout under HICOLOR_FOLDER
// (<size>x<size>/apps/<name>.png, <size>x<size>/mimetypes/<name>.png).
#include "LvArtwork.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
bool Save(const QImage& image, const std::filesystem::path& path)
{
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (!image.save(QString::fromStdString(path.string()), "PNG"))
    {
        std::fprintf(stderr, "lvartwork: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    std::string previews, icons;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--previews") == 0)
            previews = argv[i + 1];
        else if (std::strcmp(argv[i], "--icons") == 0)
            icons = argv[i + 1];
        else
            break;
    }
    if (previews.empty() && icons.empty())
    {
        std::fprintf(stderr, "usage: lvartwork [--previews FOLDER] [--icons HICOLOR_FOLDER]\n");
        return 2;
    }
    // Painting needs the application object for its font database, not a display.
    static char s_name[] = "lvartwork";
    static char s_platform[] = "-platform";
    static char s_offscreen[] = "offscreen";
    static char* s_argv[] = {s_name, s_platform, s_offscreen, nullptr};
    static int s_argc = 3;
    QGuiApplication app(s_argc, s_argv);

    bool ok = true;
    if (!previews.empty())
        for (const SArtwork& picture : Lv_PreviewPictures())
            ok = Save(picture.image, std::filesystem::path(previews) / picture.strName) && ok;
    if (!icons.empty())
        for (const std::string& name : Lv_IconNames())
            for (int size : Lv_IconSizes())
            {
                const std::string folder = std::to_string(size) + "x" + std::to_string(size);
                const char* context = Lv_IsProgramIcon(name) ? "apps" : "mimetypes";
                ok = Save(Lv_DrawIcon(name, size),
                          std::filesystem::path(icons) / folder / context / (name + ".png")) &&
                     ok;
            }
    return ok ? 0 : 1;
}
