// A 300-frame 1920 x 1080 movie imported into 512 x 512 colour frames, beside reading the same
// frames alone, with the peak memory of the process after each.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "CMultiTexture.h"
#include "LvShapeImport.h"
#include "MovieReader.h"
#include "MovieWriter.h"

namespace
{
constexpr int kFrames = 300;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Writes the movie on the first call and returns the same path afterwards, through a local static.
// Both benchmarks call it before their timing loop, so encoding is not in their times.
const std::string& MoviePath()
{
    static const std::string path = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "lvshapebench-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer.
        if (mkdtemp(tmpl.data()) == nullptr)
            std::abort();
        const std::string file = tmpl + "/clip.mov";
        lvmedia::MovieSettings settings;
        settings.m_nWidth = kWidth;
        settings.m_nHeight = kHeight;
        settings.m_eCodec = lvmedia::MovieCodec::PhotoJpeg;
        lvmedia::MovieWriter writer(file, settings);
        lvmedia::RgbaImage frame;
        frame.m_nWidth = kWidth;
        frame.m_nHeight = kHeight;
        frame.m_arrPixels.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
        for (int n = 0; n < kFrames; ++n)
        {
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                {
                    std::uint8_t* p = &frame.m_arrPixels[(static_cast<std::size_t>(y) * kWidth + x) * 4];
                    // The sums wrap at 256 and shift with n, so successive frames differ: at x =
                    // 300 the first channel is 44 in frame 0 and 45 in frame 1.
                    p[0] = static_cast<std::uint8_t>(x + n);
                    p[1] = static_cast<std::uint8_t>(y + 2 * n);
                    p[2] = static_cast<std::uint8_t>((x ^ y) + n);
                    p[3] = 255;
                }
            writer.WriteFrame(lvmedia::RgbaView::Of(frame));
        }
        writer.Finish();
        return file;
    }();
    return path;
}

// Linux gives ru_maxrss in KiB, hence the division. It is the highest value of the process's life
// and never falls, so it also covers writing the movie and whatever ran earlier.
double PeakMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ReadFramesAlone(benchmark::State& state)
{
    const std::string& path = MoviePath();
    for (auto _ : state)
    {
        lvmedia::MovieReader reader(path);
        lvmedia::RgbaImage frame;
        for (int n = 0; n < reader.FrameCount(); ++n)
            benchmark::DoNotOptimize(reader.ReadFrame(n, frame));
    }
    state.counters["frames"] = kFrames;
    state.counters["peak_MB"] = PeakMB();
}

void BM_ImportShape512(benchmark::State& state)
{
    const std::string& path = MoviePath();
    SShapeImportSettings s;
    s.nWidth = s.nHeight = 512;
    s.keying.bColor = 1;
    for (auto _ : state)
    {
        // Opening the movie and freeing both objects fall inside the timed part, and each pass
        // starts from a new shape.
        CShapeMovieSource movie(path);
        CMultiTexture shape;
        const SShapeImportResult result = Lv_ImportShapeFrames(movie, s, shape);
        // Without this check an import that stopped early would pass for a fast one.
        if (result.eResult != EShapeImport::kDone || shape.GetFrameCount() != kFrames)
            state.SkipWithError("import failed");
    }
    state.counters["frames"] = kFrames;
    state.counters["peak_MB"] = PeakMB();
}
} // namespace

// Reading has to run first because the peak cannot go down: the import's figure shows its own need
// only where it exceeds this one.
BENCHMARK(BM_ReadFramesAlone)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportShape512)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
