// The library manager's browse read of a library of about 20 MB, most of it shape frames,
// next to LoadLibrary of the same file (as the current library) in the same run.

#include "CEmParticleType.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "CTextureGroup.h"
#include "support_library.h"
#include "support_templates.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// The lambda fills m_app with the library to be saved, and the benchmarks read the resulting file
// through the path member. Shapes are built before the emitter folders because each particle type
// stores a pointer to a shape that must already exist.
struct SBenchLibrary : CBenchLibraryFile
{
    SBenchLibrary()
        : CBenchLibraryFile([] {
              // 4 shape folders of 5 shapes of 4 frames, 256 x 256 colour: 20 MB of frames.
              for (int g = 0; g < 4; ++g)
              {
                  auto* group = new CTextureGroup;
                  // The last argument differs for each of the 20 shapes: s * 8 reaches 32 at most,
                  // below the step of 64 between folders. The largest is 3 * 64 + 4 * 8 = 224,
                  // which still fits a byte.
                  for (int s = 0; s < 5; ++s)
                      group->m_arrShapes.Add(MakeShape(4, 256, 256, true, g * 64 + s * 8));
                  m_app.m_arrTextureGroups.Add(group);
              }
              for (int f = 0; f < 20; ++f)
              {
                  CEmitterGroup* folder = AddTestFolder(m_app.m_arrEmitterGroups, "Folder", 10, 3);
                  for (int t = 0; t < folder->m_arrEmitterTypes.GetSize(); ++t)
                      for (int p = 0; p < 3; ++p)
                      {
                          // The two remainders spread the references over folders and shapes. With
                          // f = 3, t = 4, p = 2 the folder is 5 % 4 = 1 and the shape is 6 % 5 =
                          // 1. The divisors must match the 4 folders and 5 shapes made above, or
                          // an index would run past the end.
                          auto* group = static_cast<CTextureGroup*>(m_app.m_arrTextureGroups[(f + p) % 4]);
                          folder->GetEmitterType(t)->GetParticleType(p)->m_pShape =
                              group->GetShape((t + p) % 5);
                      }
              }
          })
    {
    }
};

SBenchLibrary& Library()
{
    // Built on the first call and then shared, so both benchmarks read the same file.
    static SBenchLibrary library;
    return library;
}

void BM_BrowseRead(benchmark::State& state)
{
    // Fetching the path before the loop keeps the building of the library out of the timing.
    const std::string& path = Library().path;
    for (auto _ : state)
    {
        // The delete is inside the timed loop, so from the second pass on the result includes
        // freeing the previous browse library. The call after the loop frees the last one.
        m_app.DeleteBrowseData();
        benchmark::DoNotOptimize(m_app.LoadBrowseLibrary(path.c_str()));
    }
    m_app.DeleteBrowseData();
    // The product is taken in 64 bits because about 108 passes over 20 MB already exceed a signed
    // 32-bit count.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FileSizeOf(path)));
    state.counters["MB"] = double(FileSizeOf(path)) / 1e6;
}

void BM_LoadLibrary(benchmark::State& state)
{
    const std::string& path = Library().path;
    // Nothing is cleared by hand between passes, so whatever LoadLibrary does with the library
    // already in memory is part of the time.
    for (auto _ : state)
        benchmark::DoNotOptimize(m_app.LoadLibrary(path.c_str()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FileSizeOf(path)));
    state.counters["MB"] = double(FileSizeOf(path)) / 1e6;
}
} // namespace

BENCHMARK(BM_BrowseRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
