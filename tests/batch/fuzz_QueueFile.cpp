// The queue-file loader and the entry tokenizer on arbitrary bytes.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "BatchEntry.h"
#include "CRenderBatch.h"

// Each input takes three routes: split as an entry, read as one queue line, and loaded as a whole
// queue file. A broken rule ends in a trap, which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The length is given, so NUL bytes in the input stay part of the text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (auto words = TokenizeEntry(text))
        for (const SEntryWord& w : *words)
            if (w.nBegin >= text.size())
                __builtin_trap();
    if (auto entry = EntryFromQueueLine(text))
        if (!EntryArguments(*entry))
            __builtin_trap(); // a loaded entry must always run
    // Static: one file per process, rewritten for each input, with the process id keeping parallel
    // runs apart.
    static const std::string path = (std::filesystem::temp_directory_path() / "fuzz_queue_").string() +
                                    std::to_string(::getpid()) + ".lrb";
    if (std::FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        CRenderBatch batch;
        batch.DoLoadButton(path);
        for (int i = 0; i < batch.m_nCount; ++i)
            if (!EntryArguments(batch.m_cmdList[std::size_t(i)]))
                __builtin_trap();
    }
    return 0;
}
