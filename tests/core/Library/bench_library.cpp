// Load and save of a synthetic library of 50 folders x 20 templates x 4 particle types, next to a
// plain read of the same file in the same run.

#include "CLvGlobal.h"
#include "support_library.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace
{
struct SBenchLibrary : CBenchLibraryFile
{
    SBenchLibrary()
        : CBenchLibraryFile([] {
              for (int f = 0; f < 50; ++f)
                  AddTestFolder(m_app.m_arrEmitterGroups, "Folder", 20, 4);
          })
    {
    }
};

SBenchLibrary& Library()
{
    static SBenchLibrary library;
    return library;
}

void BM_LoadLibrary(benchmark::State& state)
{
    const std::string& path = Library().path;
    for (auto _ : state)
        benchmark::DoNotOptimize(m_app.LoadLibrary(path.c_str()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FileSizeOf(path)));
}

void BM_SaveLibrary(benchmark::State& state)
{
    const std::string path = Library().temp.File("saved.lv3");
    for (auto _ : state)
        m_app.SaveLibrary(path.c_str());
    // Each save also writes its backup copy.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FileSizeOf(path)));
}

void BM_PlainRead(benchmark::State& state)
{
    const std::string& path = Library().path;
    std::vector<char> buffer(FileSizeOf(path));
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainReadBytes(path, buffer));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveLibrary)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
