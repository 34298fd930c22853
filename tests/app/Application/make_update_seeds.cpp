// Writes the seed corpus of the update-archive fuzz target: small update packages of the
// shapes the checker must pass or refuse (program folders with their VERSION, a library
// beside them, stored and deflated entries, links inside and outside a package, chains of
// links that climb out once followed, names spelt with "./" and "//", set-id and executable
// modes). Unseeded, the target ran a hundred million inputs without getting past
// opening the zip.
//   make_update_seeds FOLDER     writes FOLDER/<name>.zip

#include "support_ZipFixtures.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: make_update_seeds FOLDER\n");
        return 2;
    }
    const fs::path folder = argv[1];
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string text(300, 'a');
    struct SSeed
    {
        const char* pszName;
        std::vector<SZipEntry> entries;
    };
    const std::vector<SSeed> seeds = {
        {"program",
         {{"Lumiscope.app/", "", S_IFDIR | 0775},
          {"Lumiscope.app/VERSION", "3.0.0.1\n", S_IFREG | 0644},
          {"Lumiscope.app/Lumiscope", "#!/bin/sh\n", S_IFREG | 0755},
          {"Lib.lv3", std::string(100, '\x01'), S_IFREG | 0600}}},
        {"nested",
         {{"LvRender.app/", "", S_IFDIR | 0755},
          {"LvRender.app/share/", "", S_IFDIR | 0755},
          {"LvRender.app/share/readme.txt", text, S_IFREG | 0644},
          {"LvRender.app/VERSION", "2.1.0.7\n", 0}}},
        {"link-inside",
         {{"Lumivora.app/", "", S_IFDIR | 0755},
          {"Lumivora.app/VERSION", "4.0.0.0\n", S_IFREG | 0644},
          {"Lumivora.app/current", "VERSION", S_IFLNK | 0777}}},
        {"link-outside",
         {{"Lumivora.app/", "", S_IFDIR | 0755}, {"Lumivora.app/up", "../../etc", S_IFLNK | 0777}}},
        {"set-id", {{"Lumivora.app/Lumivora", "x", S_IFREG | 04755}}},
        {"device", {{"Lumivora.app/dev", "", S_IFCHR | 0644}}},
        {"dot-dot", {{"../escape.txt", "x", S_IFREG | 0644}}},
        {"link-chain",
         {{"d/up", "..", S_IFLNK | 0777},
          {"L1", "d/up/..", S_IFLNK | 0777},
          {"L2", "L1/..", S_IFLNK | 0777},
          {"./L2/escape.txt", "x", S_IFREG | 0644}}},
        {"link-to-link",
         {{"Lumivora.app/lib/", "", S_IFDIR | 0755},
          {"Lumivora.app/a", "b", S_IFLNK | 0777},
          {"Lumivora.app/b", "lib", S_IFLNK | 0777},
          {"Lumivora.app//a/x", "x", S_IFREG | 0644}}},
        {"absolute", {{"/tmp/escape.txt", "x", S_IFREG | 0644}}},
        {"plain", {{"Templates.lv3", text, 0}}},
    };
    int failed = 0;
    for (const SSeed& seed : seeds)
    {
        const fs::path path = folder / (std::string(seed.pszName) + ".zip");
        if (!MakeZip(path.string(), seed.entries))
        {
            std::fprintf(stderr, "make_update_seeds: could not write %s\n", path.c_str());
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
