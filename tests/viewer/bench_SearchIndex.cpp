// The search index over 200 libraries of 50 templates (10,000 records), each next to a plain
// scan of the same files in the same run: the full build against reading every library file,
// the no-change update against a stat walk of the tree, and a keyword query against reading
// "Index.lvs" and testing substrings.
#include "IndexFiles.h"
#include "LvTestFolders.h"
#include "Search.h"
#include "support_viewer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace
{
constexpr int kLibraries = 200;
constexpr int kTemplates = 50;

// The constructor body runs after the members below are built, in their declared order: data comes
// first, so XDG_DATA_HOME is handled before global and search exist, and search is destroyed
// before the two folders.
struct SIndexFixture
{
    SIndexFixture()
    {
        std::filesystem::create_directories(libs.File("set"));
        std::vector<std::string> names;
        const char* words[] = {"Fire", "Smoke", "Spark", "Rain", "Glow", "Dust", "Mist", "Flare"};
        // The name pairs word t % 8 with word t / 8 and ends in t, so names within a library
        // differ. Fire and Glow meet twice per library, at t = 4 ("Glow Fire 4") and t = 32 ("Fire
        // Glow 32"), or 400 times over 200 libraries.
        for (int t = 0; t < kTemplates; ++t)
            names.push_back(std::string(words[t % 8]) + " " + words[(t / 8) % 8] + " " + std::to_string(t));
        for (int i = 0; i < kLibraries; ++i)
            WriteTestLibrary(libs.File("set/Lib" + std::to_string(i) + ".lv3"), {kTemplates}, -1, names);
        search.SetPath(index.Path() + "/");
        search.AddPath(libs.File("set/Lib0.lv3"));
        search.makeNewIndex();
    }
    StTempXdgHome data{"XDG_DATA_HOME", "lvbenchsearch"};
    StViewerGlobal global;
    StScratchFolder libs;
    StScratchFolder index;
    Search search;
};

SIndexFixture& Fixture()
{
    // Built on the first call and shared afterwards. Each benchmark calls this ahead of its loop,
    // so writing the libraries and the first index stays out of the timings.
    static SIndexFixture fixture;
    return fixture;
}

void BM_BuildIndex(benchmark::State& state)
{
    SIndexFixture& f = Fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.search.makeNewIndex());
}

void BM_ReadEveryLibrary(benchmark::State& state)
{
    SIndexFixture& f = Fixture();
    std::vector<char> buffer(1 << 16);
    for (auto _ : state)
    {
        size_t total = 0;
        for (const std::string& path : Search::LibrariesBelow(f.libs.File("set")))
        {
            std::ifstream in(path, std::ios::binary);
            // The last block of a file usually fails read() but still has bytes, which gcount()
            // catches: 100,000 bytes arrive as 65,536 and then 34,464. The next read gets 0 and
            // ends the loop.
            while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
                total += static_cast<size_t>(in.gcount());
        }
        benchmark::DoNotOptimize(total);
    }
}

void BM_UpdateNoChange(benchmark::State& state)
{
    SIndexFixture& f = Fixture();
    // Clears loads counted by earlier work, so the counter below is the total for this run's
    // iterations.
    f.search.m_nLoads = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.search.CheckSumLib(1));
    state.counters["loads"] = f.search.m_nLoads;
}

void BM_StatWalk(benchmark::State& state)
{
    SIndexFixture& f = Fixture();
    for (auto _ : state)
    {
        long long sum = 0;
        for (const std::string& path : Search::LibrariesBelow(f.libs.File("set")))
        {
            // Zeroed so that a failed stat adds 0 to the sum.
            struct stat st = {};
            ::stat(path.c_str(), &st);
            sum += st.st_size + st.st_mtime;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_KeywordQuery(benchmark::State& state)
{
    SIndexFixture& f = Fixture();
    std::vector<SSearchReturn> found;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.search.searchIndex("fire,glow", found, kSearchAllTerms));
    state.counters["matches"] = static_cast<double>(found.size());
}

void BM_PlainIndexScan(benchmark::State& state)
{
    SIndexFixture& f = Fixture();
    for (auto _ : state)
    {
        std::FILE* file = std::fopen(f.search.File("Index.lvs").c_str(), "rb");
        SIndexRecord r;
        long matches = 0;
        // Stops at the first result other than a record. The match is case-sensitive, unlike the
        // lower-case query terms above.
        while (ReadIndexRecord(file, r) == LvRead::kRecord)
            matches +=
                r.strName.find("Fire") != std::string::npos && r.strName.find("Glow") != std::string::npos;
        std::fclose(file);
        benchmark::DoNotOptimize(matches);
    }
}
} // namespace

// Each benchmark and its plain counterpart share a unit and a fixed iteration count, so their rows
// compare directly.
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadEveryLibrary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UpdateNoChange)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StatWalk)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_KeywordQuery)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlainIndexScan)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_MAIN();
