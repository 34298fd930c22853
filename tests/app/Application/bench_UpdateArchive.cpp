// Unpacking a 5,000-entry program archive with every entry checked (CUpdateArchive) next to
// libzip writing the entries out unchecked.

#include "CUpdateArchive.h"

#include "support_ZipFixtures.h"

#include <benchmark/benchmark.h>

#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// Two benchmarks unpack the same generated archive into a folder emptied before each iteration, so
// their times differ only by the way of unpacking. The archive is built once per process, on the
// first call, before that benchmark's timed loop begins. Each run reports its rate as entries per
// second, counting kEntries for each iteration.
constexpr int kEntries = 5000;

const std::string& Archive()
{
    // The static initializer runs once, so both benchmarks read the same file.
    static const std::string path = [] {
        const std::string p = (fs::temp_directory_path() / "bench_update_archive.zip").string();
        std::vector<SZipEntry> entries;
        // Entry 4321 becomes data/43/f4321: 50 folders of 100 files, each 1024 bytes of one
        // repeated letter.
        for (int i = 0; i < kEntries; ++i)
            entries.push_back({"Lumivora.app/data/" + std::to_string(i / 100) + "/f" + std::to_string(i),
                               std::string(1024, static_cast<char>('a' + i % 26)), 0100644});
        MakeZip(p, entries);
        return p;
    }();
    return path;
}

// Deletes what the previous iteration unpacked, so files are created anew rather than overwritten;
// callers pause the timer around it.
std::string FreshFolder()
{
    const fs::path folder = fs::temp_directory_path() / "bench_update_out";
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder.string();
}

void BM_ExtractAllChecked(benchmark::State& state)
{
    const std::string& zip = Archive();
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string folder = FreshFolder();
        state.ResumeTiming();
        // An empty result means success.
        if (!CUpdateArchive::ExtractAll(zip, folder).empty())
            state.SkipWithError("extraction failed");
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_ExtractLibzipUnchecked(benchmark::State& state)
{
    const std::string& zip = Archive();
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::string folder = FreshFolder();
        state.ResumeTiming();
        int err = 0;
        zip_t* z = zip_open(zip.c_str(), ZIP_RDONLY, &err);
        const zip_int64_t n = zip_get_num_entries(z, 0);
        char buffer[65536];
        for (zip_int64_t i = 0; i < n; ++i)
        {
            const fs::path target = fs::path(folder) / zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
            // The archive holds file entries only, so parent folders must be made here.
            fs::create_directories(target.parent_path());
            zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
            FILE* out = std::fopen(target.c_str(), "wb");
            // zip_fread gives 0 at the end and -1 on error; either ends the copy.
            for (zip_int64_t r; (r = zip_fread(f, buffer, sizeof buffer)) > 0;)
                std::fwrite(buffer, 1, static_cast<std::size_t>(r), out);
            std::fclose(out);
            zip_fclose(f);
        }
        zip_discard(z);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

BENCHMARK(BM_ExtractAllChecked)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ExtractLibzipUnchecked)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
