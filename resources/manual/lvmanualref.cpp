// Writes the manual's page of menus and keys from the menus and key rules Lumivora itself
// registers, so the page lists exactly what the program has.
#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "CGlowmoteApp.h"
#include "LvManualReference.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: lvmanualref OUTPUT.htm\n");
        return 2;
    }
    // Made at build time, with or without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CGlowmoteApp::RegisterClasses();

    const std::filesystem::path out = argv[1];
    const std::filesystem::path partial = out.string() + ".part";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << Lv_ManualReferencePage();
        if (!file.flush())
        {
            std::fprintf(stderr, "lvmanualref: cannot write %s\n", partial.c_str());
            return 1;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, out, error);
    if (error)
    {
        std::fprintf(stderr, "lvmanualref: cannot write %s: %s\n", out.c_str(), error.message().c_str());
        return 1;
    }
    return 0;
}
