// lvstarter: makes the content the programs ship with, at build time, from the recipes in
// this folder. Usage:
//   lvstarter [--library FILE.lv3] [--demo FILE.lp3] [--contact-sheet FILE.png] [--demo-sheet FILE.png]
// --library writes the starter emitter library with thumbnails rendered by the engine;
// --demo the demo project made from it; --contact-sheet one picture of every template at
// its best frame, and --demo-sheet four frames of the demo scene (both for looking at the
// recipes, not shipped). The library is made in memory on every run, whatever is written.
#include "CConsoleHostServices.h"
#include "CLvGlobal.h"
#include "Folders.h"
#include "CStarterStage.h"
#include "ImageWriter.h"
#include "LvRegisterCoreClasses.h"
#include "StarterDemo.h"
#include "StarterLibrary.h"
#include "StarterRender.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: lvstarter [--library FILE.lv3] [--demo FILE.lp3] [--contact-sheet FILE.png] "
                         "[--demo-sheet FILE.png]\n");
    return 2;
}

// Saving a library first writes a backup into the user's data folder; the build's saves go
// to a scratch folder instead, which is removed again.
class StScratchDataHome
{
public:
    StScratchDataHome()
    {
        if (!MakeTempFolder("lvstarter", m_strFolder))
            throw std::runtime_error("cannot make a scratch folder");
        setenv("XDG_DATA_HOME", m_strFolder.c_str(), 1);
    }
    ~StScratchDataHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_strFolder, ignored);
    }
    StScratchDataHome(const StScratchDataHome&) = delete;
    StScratchDataHome& operator=(const StScratchDataHome&) = delete;

private:
    std::string m_strFolder;
};

void MakeParentFolder(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent);
}

void WriteLibrary(const std::string& path)
{
    MakeParentFolder(path);
    StScratchDataHome scratch;
    m_app.SaveLibrary(path.c_str());
    if (!std::filesystem::exists(path))
        throw std::runtime_error("the library was not written: " + path);
}

void WriteDemo(const std::string& path)
{
    MakeParentFolder(path);
    Lv_SaveStarterDemo(path);
}

void WritePicture(const std::string& path, const SStarterPicture& picture)
{
    lvmedia::ImageWriter::Write(
        path, lvmedia::OutputType::Png,
        lvmedia::RgbaView::BottomUp(picture.rgba.data(), picture.nWidth, picture.nHeight));
}

void WriteContactSheet(const std::string& path)
{
    WritePicture(path, Lv_StarterContactSheet(7, 200));
}

// Frames 30, 60, 90 and 119 of the demo at half size, two by two.
void WriteDemoSheet(const std::string& path)
{
    CStarterStage stage(kDemoWidth, kDemoHeight);
    Lv_BuildStarterDemo(stage);
    std::vector<SStarterPicture> frames;
    for (int frame = 0; frame < kDemoFrames; ++frame)
    {
        std::vector<uint8_t> rgba = stage.Render(frame);
        if (frame == 30 || frame == 60 || frame == 90 || frame == kDemoFrames - 1)
            frames.push_back({kDemoWidth, kDemoHeight, std::move(rgba)});
    }
    WritePicture(path, Lv_PictureGrid(frames, 2, kDemoWidth / 2, kDemoHeight / 2));
}
} // namespace

int main(int argc, char** argv)
{
    std::string library, demo, sheet, demoSheet;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--library")
            library = argv[i + 1];
        else if (option == "--demo")
            demo = argv[i + 1];
        else if (option == "--contact-sheet")
            sheet = argv[i + 1];
        else if (option == "--demo-sheet")
            demoSheet = argv[i + 1];
        else
            return Usage();
    }
    if (argc < 3 || argc % 2 == 0)
        return Usage();

    CConsoleHostServices host;
    Lv_SetHostServices(&host);
    Lv_RegisterCoreClasses();
    CLvGlobal::Create();
    int status = 0;
    try
    {
        Lv_BuildStarterLibrary();
        Lv_RenderStarterThumbnails();
        if (!library.empty())
            WriteLibrary(library);
        if (!demo.empty())
            WriteDemo(demo);
        if (!sheet.empty())
            WriteContactSheet(sheet);
        if (!demoSheet.empty())
            WriteDemoSheet(demoSheet);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "lvstarter: %s\n", e.what());
        status = 1;
    }
    CLvGlobal::Destroy();
    Lv_SetHostServices(nullptr);
    return status;
}
