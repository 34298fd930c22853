// Throughput of storing and loading an archive of 200,000 small objects, each followed by a short
// string, next to a plain fread of the same file in the same run.

#include "support_testclasses.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kItems = 200000;

// The Fixture constructor calls this before it is done, so the string is complete before the
// fixture is and outlives it at exit; ~Fixture still needs the path to remove the file.
const std::string& BenchPath()
{
    static const std::string path = "/tmp/lvcore-bench-archive-" + std::to_string(getpid()) + ".bin";
    return path;
}

std::vector<CTestLeaf*> MakeItems()
{
    std::vector<CTestLeaf*> items;
    items.reserve(kItems);
    for (int i = 0; i < kItems; ++i)
    {
        items.push_back(new CTestLeaf);
        items.back()->m_nValue = i;
    }
    return items;
}

CLvString ItemName(int i)
{
    char buf[32];
    std::snprintf(buf, sizeof(buf), "particle %d", i);
    return CLvString(buf);
}

// The pointers are all different objects, so each leaf is stored in full rather than as a
// reference back: after the first, which brings the class name, a two-byte tag and a four-byte
// value. LoadItems has to read in this same order.
void StoreItems(CLvArchive& ar, const std::vector<CTestLeaf*>& items, const std::vector<CLvString>& names)
{
    for (int i = 0; i < kItems; ++i)
        ar << items[static_cast<size_t>(i)] << names[static_cast<size_t>(i)];
}

// What is read is not freed here, as that would be timed; callers pass the live count from before
// the load to DropLoaded.
void LoadItems(CLvArchive& ar)
{
    CLvString name;
    for (int i = 0; i < kItems; ++i)
    {
        benchmark::DoNotOptimize(ar.ReadObject(nullptr));
        ar >> name;
    }
}

struct Fixture
{
    Fixture()
    {
        Lv_RegisterTestClasses();
        items = MakeItems();
        for (int i = 0; i < kItems; ++i)
            names.push_back(ItemName(i));
        CLvArchive ar;
        ar.Create(BenchPath().c_str(), 1);
        StoreItems(ar, items, names);
        // Closed before a benchmark opens the file, since bytes may still be buffered until then.
        ar.Close();
        fileSize = static_cast<int64_t>(ar.GetPosition());
        CLvArchive mem;
        mem.CreateMemory(1);
        StoreItems(mem, items, names);
        // Copied, because the archive goes out of scope with this constructor.
        bytes = mem.GetMemoryData();
    }
    ~Fixture() { std::remove(BenchPath().c_str()); }

    std::vector<CTestLeaf*> items;
    std::vector<CLvString> names;
    std::vector<uint8_t> bytes;
    int64_t fileSize = 0;
};

Fixture& Data()
{
    // Built on the first call. The benchmarks call this ahead of their timing loops, so the set-up
    // is not measured.
    static Fixture f;
    return f;
}

// Frees, untimed, only what a load made; the fixture's own items stay.
void DropLoaded(benchmark::State& state, int liveBefore)
{
    state.PauseTiming();
    // Works from the newest back: loaded objects were made after the fixture's items, so stopping
    // at the earlier count leaves those items alive.
    while (CTestTracked::LiveCount() > liveBefore)
        CTestTracked::DeleteNewest();
    state.ResumeTiming();
}

void BM_ArchiveStoreFile(benchmark::State& state)
{
    Fixture& f = Data();
    // A path of its own, so that the file the load benchmarks read is not overwritten.
    const std::string path = BenchPath() + ".out";
    for (auto _ : state)
    {
        CLvArchive ar;
        ar.Create(path.c_str(), 1);
        StoreItems(ar, f.items, f.names);
        // Inside the timing, so flushing the last buffered bytes counts as part of storing.
        ar.Close();
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(state.iterations() * f.fileSize);
}

void BM_ArchiveLoadFile(benchmark::State& state)
{
    Fixture& f = Data();
    // Counted after Data(), so the fixture's 200,000 items are included and DropLoaded keeps them.
    const int live = CTestTracked::LiveCount();
    for (auto _ : state)
    {
        CLvArchive ar;
        ar.Create(BenchPath().c_str(), 0);
        LoadItems(ar);
        DropLoaded(state, live);
    }
    state.SetBytesProcessed(state.iterations() * f.fileSize);
}

void BM_ArchiveStoreMemory(benchmark::State& state)
{
    Fixture& f = Data();
    for (auto _ : state)
    {
        CLvArchive ar;
        ar.CreateMemory(1);
        StoreItems(ar, f.items, f.names);
        benchmark::DoNotOptimize(ar.GetMemoryData().data());
    }
    state.SetBytesProcessed(state.iterations() * f.fileSize);
}

void BM_ArchiveLoadMemory(benchmark::State& state)
{
    Fixture& f = Data();
    const int live = CTestTracked::LiveCount();
    for (auto _ : state)
    {
        CLvArchive ar;
        ar.CreateMemory(0, f.bytes.data(), f.bytes.size());
        LoadItems(ar);
        DropLoaded(state, live);
    }
    state.SetBytesProcessed(state.iterations() * f.fileSize);
}

// Baseline for the load times: the same file in 64 KiB pieces, with nothing decoded.
void BM_PlainReadFile(benchmark::State& state)
{
    Fixture& f = Data();
    std::vector<char> buf(65536);
    for (auto _ : state)
    {
        FILE* file = std::fopen(BenchPath().c_str(), "rb");
        size_t total = 0;
        size_t got = 0;
        while ((got = std::fread(buf.data(), 1, buf.size(), file)) > 0)
            total += got;
        std::fclose(file);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * f.fileSize);
}
} // namespace

BENCHMARK(BM_ArchiveStoreFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveLoadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveStoreMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveLoadMemory)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
