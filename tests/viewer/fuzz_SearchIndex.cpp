// Arbitrary bytes as Lumiscope's index files. The first byte picks the file: "Index.lvs"
// (dirty check and a query), "IndexSum.lvs" (the summary read by an update over an empty
// folder list), "Paths.lvs" (the listed folders) or "KeyWords.lvs" (keywords and a
// completion); the next four bytes also give a thumbnail number fetched from an "Image.lvs"
// made of the rest. Nothing may crash, hang or read past what a length allows.
#include "CScriptedHostServices.h"
#include "Search.h"
#include "SearchTerms.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::string Folder()
{
    static std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "lvfuzzsearchXXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        if (made == nullptr)
            std::abort();
        return std::string(made) + "/";
    }();
    return folder;
}

void Write(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        std::abort();
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    CScriptedHostServices host;
    StHostServices scope(host);
    const std::string folder = Folder();
    for (const char* name : {"Index.lvs", "IndexSum.lvs", "Paths.lvs", "KeyWords.lvs", "Image.lvs"})
        std::remove((folder + name).c_str());
    Search search;
    search.SetPath(folder);
    const uint32_t thumb =
        data[1] | (uint32_t(data[2]) << 8) | (uint32_t(data[3]) << 16) | (uint32_t(data[4]) << 24);
    const uint8_t* rest = data + 5;
    const size_t restSize = size - 5;
    switch (data[0] % 4)
    {
    case 0: {
        Write(search.File("Index.lvs"), rest, restSize);
        const int dirty = search.isIndexDirty();
        if (dirty < 0 || dirty > 100)
            std::abort();
        std::vector<SSearchReturn> found;
        search.searchIndex("a,b", found, 0);
        break;
    }
    case 1:
        Write(search.File("IndexSum.lvs"), rest, restSize);
        search.CheckSumLib(1); // no listed folders: only the summary is read and written
        break;
    case 2:
        Write(search.File("Paths.lvs"), rest, restSize);
        for (const std::string& line : search.Paths())
            Search::FolderOfLine(line);
        search.GetPath(3);
        break;
    default: {
        Write(search.File("KeyWords.lvs"), rest, restSize);
        SearchTerms terms;
        terms.SetPath(folder);
        terms.LoadKeyWords();
        terms.CheckString("fi");
        break;
    }
    }
    Write(search.File("Image.lvs"), rest, restSize);
    std::vector<uint8_t> buffer(48 * 48 * 4);
    search.GetEmitterThumb(thumb, buffer.data());
    return 0;
}
