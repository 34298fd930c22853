// Any bytes as an update list: cut into chunks, then read as each of the three lists.

#include "CUpdateLists.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The free-library parser gets the text chunk by chunk, while the program and paid-library parsers
// get it whole; a trap reports any row that breaks the checks here.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CLvStringArray chunks;
    ConvertSTDtoCLvArray(text, chunks);
    std::size_t covered = 0;
    for (int i = 0; i < chunks.GetSize(); ++i)
    {
        const std::string chunk(chunks[i]);
        covered += chunk.size();
        for (const SFreeLibraryRow& row : ParseFreeLibraryList(chunk))
        {
            if (!IsLibraryName(row.strName) || !IsDownloadPath(row.strPath))
                __builtin_trap();
        }
    }
    // Chunks may total less than the text, but a larger sum would mean bytes were repeated or
    // invented.
    if (covered > text.size())
        __builtin_trap();
    std::string page;
    for (const SProgramLine& line : ParseProgramList(text, page))
    {
        // A path of "NA" is accepted in place of a download path.
        if (line.strOffered.size() > kMaxVersionText ||
            (line.strPath != "NA" && !IsDownloadPath(line.strPath)))
            __builtin_trap();
    }
    ParsePaidLibraryList(text, page);
    return 0;
}
