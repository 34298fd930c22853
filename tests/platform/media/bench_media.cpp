// Write and read time per 1080p frame for every still type and movie codec, each next to ffmpeg
// doing the same encode (or decode) of the same frames in the same run. Counters: ms_per_frame
// (ours), ffmpeg_ms_per_frame (the whole ffmpeg run, start-up included, divided by its frames) and
// ratio = ours / ffmpeg (below 1: we are faster).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "ImageReader.h"
#include "ImageWriter.h"
#include "MovieReader.h"
#include "MovieWriter.h"
#include "support_media.h"

using namespace lvmedia;

namespace
{

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// One frame is 1920 * 1080 * 4 = 8,294,400 bytes, so 30 frames take about 249 MB in memory and as
// much again in the raw file. Raising this count raises both.
constexpr int kFrames = 30;

using Clock = std::chrono::steady_clock;

// The steady clock doesn't jump when the system time is set, so a span can't come out negative.
double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The frames and their raw form for ffmpeg, made once for the whole run.
struct Fixture
{
    lvtest::TempDir m_dir;
    std::vector<RgbaImage> m_arrFrames;
    std::string m_strRaw;

    Fixture()
    {
        // Collects the frames back to back with no header, which is why ffmpeg must be told size
        // and pixel format. It is freed when the constructor ends; only m_arrFrames stays in
        // memory.
        std::vector<std::uint8_t> arrRaw;
        for (int i = 0; i < kFrames; ++i)
        {
            m_arrFrames.push_back(lvtest::MakePattern(kWidth, kHeight, i));
            arrRaw.insert(arrRaw.end(), m_arrFrames.back().m_arrPixels.begin(),
                          m_arrFrames.back().m_arrPixels.end());
        }
        m_strRaw = m_dir.File("frames.rgba");
        lvtest::WriteBytes(m_strRaw, arrRaw);
    }
};

Fixture& Frames()
{
    // Built on the first call and destroyed at exit, which also removes the folder. The benchmarks
    // call Frames() before their timed loops, so the cost of making the frames isn't measured.
    static Fixture fixture;
    return fixture;
}

// Options placed before -i describe the input, so the order matters: callers append the codec
// options and output file after what this returns. -nostdin and -y keep ffmpeg from waiting for an
// answer at the terminal.
std::vector<std::string> FfmpegRawInput(bool bMovie)
{
    std::vector<std::string> arrArgs = {"ffmpeg",
                                        "-nostdin",
                                        "-v",
                                        "error",
                                        "-y",
                                        "-f",
                                        "rawvideo",
                                        "-pix_fmt",
                                        "rgba",
                                        "-s",
                                        std::to_string(kWidth) + "x" + std::to_string(kHeight)};
    // 2997/100 is 29.97 frames per second, the rate NtscSettings gives our own writer.
    if (bMovie)
        arrArgs.insert(arrArgs.end(), {"-framerate", "2997/100"});
    arrArgs.insert(arrArgs.end(), {"-i", Frames().m_strRaw});
    return arrArgs;
}

// Runs ffmpeg and gives its wall time per frame in milliseconds; 0 when it failed.
double FfmpegMsPerFrame(const std::vector<std::string>& arrArgs, int nFrames)
{
    const Clock::time_point start = Clock::now();
    const lvtest::ToolResult result = lvtest::RunTool(arrArgs);
    const double fSeconds = Seconds(start);
    // A run of 1.5 s over 30 frames gives 50 ms. The 0 for a failed run tells Report to leave the
    // ffmpeg counters out.
    return result.m_nExit == 0 ? fSeconds * 1000.0 / nFrames : 0.0;
}

// Takes the summed time of all iterations and the frames they handled. For example 0.6 s over 30
// frames is 20 ms; against 50 ms for ffmpeg the ratio is 0.4. Without an ffmpeg time neither
// ffmpeg counter is set, so a missing comparison can't be read as a ratio of 0.
void Report(benchmark::State& state, double fOursSeconds, int nOurFrames, double fFfmpegMs)
{
    const double fOursMs = nOurFrames ? fOursSeconds * 1000.0 / nOurFrames : 0.0;
    state.counters["ms_per_frame"] = fOursMs;
    if (fFfmpegMs > 0.0)
    {
        state.counters["ffmpeg_ms_per_frame"] = fFfmpegMs;
        state.counters["ratio"] = fOursMs / fFfmpegMs;
    }
    // The items-per-second rate comes from the library's own timer, not from fOursSeconds.
    state.SetItemsProcessed(nOurFrames);
}

struct StillBench
{
    const char* m_pszName;
    OutputType m_eType;
    bool m_bCompress;
    std::vector<std::string> m_arrFfmpegEncode; // codec options; empty: ffmpeg has no encoder
};

// Our options against ffmpeg's nearest: JPEG at the default step (quality 90, 4:2:0); alpha kept
// where the type carries it.
const std::vector<StillBench>& StillBenches()
{
    // A benchmark's argument is an index into this table, and StillArgs registers one run per row,
    // so a new row is picked up without further changes.
    static const std::vector<StillBench> BENCHES = {
        {"BMP", OutputType::Bmp, false, {"-c:v", "bmp", "-pix_fmt", "bgr24"}},
        {"JPEG", OutputType::Jpeg, false, {"-c:v", "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj420p"}},
        {"PICT", OutputType::Pict, false, {}},
        {"PNG", OutputType::Png, false, {"-c:v", "png", "-pix_fmt", "rgba"}},
        {"Photoshop", OutputType::Photoshop, false, {}},
        {"SGI_rle", OutputType::Sgi, true, {"-c:v", "sgi", "-rle", "1", "-pix_fmt", "rgba"}},
        {"Targa_rle", OutputType::Targa, true, {"-c:v", "targa", "-rle", "1", "-pix_fmt", "bgra"}},
        {"TIFF", OutputType::Tiff, false, {"-c:v", "tiff", "-compression_algo", "raw", "-pix_fmt", "rgba"}},
        {"TIFF_packbits",
         OutputType::Tiff,
         true,
         {"-c:v", "tiff", "-compression_algo", "packbits", "-pix_fmt", "rgba"}},
    };
    return BENCHES;
}

void BM_WriteStill(benchmark::State& state)
{
    const StillBench& bench = StillBenches()[static_cast<std::size_t>(state.range(0))];
    Fixture& fixture = Frames();
    // The result is dereferenced unchecked, so each type in the table must be one the image writer
    // knows. The extension names both our file and ffmpeg's.
    const std::string strExt = ImageWriter::FindStillType(bench.m_eType)->m_pszExtension;
    const ImageWriteOptions options{true, kJpegQualityDefault, bench.m_bCompress};
    int nFrame = 0;
    double fSeconds = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        // Cycles through the prepared frames and overwrites the same file each time, so the folder
        // doesn't grow with the iterations.
        ImageWriter::Write(fixture.m_dir.File("still" + strExt), bench.m_eType,
                           RgbaView::Of(fixture.m_arrFrames[nFrame % kFrames]), options);
        fSeconds += Seconds(start);
        ++nFrame;
    }
    double fFfmpeg = 0.0;
    // With no encoder to compare against, fFfmpeg stays 0 and Report shows our time alone.
    if (!bench.m_arrFfmpegEncode.empty())
    {
        std::vector<std::string> arrArgs = FfmpegRawInput(false);
        arrArgs.insert(arrArgs.end(), bench.m_arrFfmpegEncode.begin(), bench.m_arrFfmpegEncode.end());
        // The image2 muxer writes one numbered file per frame, so ffmpeg also produces 30 separate
        // stills: ff001 to ff030.
        arrArgs.insert(arrArgs.end(), {"-f", "image2", fixture.m_dir.File("ff%03d" + strExt)});
        fFfmpeg = FfmpegMsPerFrame(arrArgs, kFrames);
    }
    state.SetLabel(bench.m_pszName);
    Report(state, fSeconds, nFrame, fFfmpeg);
}

void BM_ReadStill(benchmark::State& state)
{
    const StillBench& bench = StillBenches()[static_cast<std::size_t>(state.range(0))];
    Fixture& fixture = Frames();
    const std::string strExt = ImageWriter::FindStillType(bench.m_eType)->m_pszExtension;
    const std::string strPath = fixture.m_dir.File("read" + strExt);
    // Written once, outside the timing; both readers then decode this very file.
    ImageWriter::Write(strPath, bench.m_eType, RgbaView::Of(fixture.m_arrFrames[0]),
                       {true, kJpegQualityDefault, bench.m_bCompress});
    int nFrames = 0;
    double fSeconds = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        // DoNotOptimize keeps the compiler from dropping a read whose result is otherwise unused.
        benchmark::DoNotOptimize(ImageReader::Read(strPath));
        fSeconds += Seconds(start);
        ++nFrames;
    }
    double fFfmpeg = 0.0;
    // Tests the type and not the encoder list, because Photoshop has an empty list yet is still
    // decoded by ffmpeg. -stream_loop counts the repeats after the first pass, so kFrames - 1 = 29
    // gives 30 decodes.
    if (bench.m_eType != OutputType::Pict)
    {
        // The same file decoded kFrames times in one ffmpeg run, to RGBA like ours.
        fFfmpeg = FfmpegMsPerFrame({"ffmpeg", "-nostdin", "-v", "error", "-stream_loop",
                                    std::to_string(kFrames - 1), "-i", strPath, "-f", "rawvideo", "-pix_fmt",
                                    "rgba", "-y", "/dev/null"},
                                   kFrames);
    }
    state.SetLabel(bench.m_pszName);
    Report(state, fSeconds, nFrames, fFfmpeg);
}

struct MovieBench
{
    const char* m_pszName;
    MovieCodec m_eCodec;
    std::vector<std::string> m_arrFfmpegEncode;
};

// ffmpeg with the settings our writer gives the same encoder (quality step 4 where one applies).
const std::vector<MovieBench>& MovieBenches()
{
    static const std::vector<MovieBench> BENCHES = {
        {"Animation", MovieCodec::Animation, {"-c:v", "qtrle", "-pix_fmt", "argb"}},
        {"PNG", MovieCodec::Png, {"-c:v", "png", "-pix_fmt", "rgba"}},
        {"ProRes_4444",
         MovieCodec::ProRes4444,
         {"-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt", "yuva444p10le"}},
        {"ProRes_422",
         MovieCodec::ProRes422,
         {"-c:v", "prores_ks", "-profile:v", "standard", "-pix_fmt", "yuv422p10le"}},
        {"Photo-JPEG", MovieCodec::PhotoJpeg, {"-c:v", "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj422p"}},
        {"H.264", MovieCodec::H264, {"-c:v", "libx264", "-crf", "18", "-pix_fmt", "yuv420p"}},
    };
    return BENCHES;
}

MovieSettings BenchSettings(MovieCodec eCodec)
{
    // Alpha is requested for every codec, including those whose ffmpeg counterpart uses a pixel
    // format without it.
    return lvtest::NtscSettings(kWidth, kHeight, eCodec, true);
}

void BM_WriteMovie(benchmark::State& state)
{
    const MovieBench& bench = MovieBenches()[static_cast<std::size_t>(state.range(0))];
    Fixture& fixture = Frames();
    int nFrames = 0;
    double fSeconds = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        // Opening the writer and finishing the file are inside the timed span, since ffmpeg's time
        // covers the same work for its own file. One iteration writes the whole movie, hence
        // kFrames added per pass.
        MovieWriter writer(fixture.m_dir.File("ours.mov"), BenchSettings(bench.m_eCodec));
        for (const RgbaImage& frame : fixture.m_arrFrames)
            writer.WriteFrame(RgbaView::Of(frame));
        writer.Finish();
        fSeconds += Seconds(start);
        nFrames += kFrames;
    }
    std::vector<std::string> arrArgs = FfmpegRawInput(true);
    arrArgs.insert(arrArgs.end(), bench.m_arrFfmpegEncode.begin(), bench.m_arrFfmpegEncode.end());
    // With 2997 ticks per second and 29.97 frames per second, each frame lasts exactly 100 ticks,
    // so no timestamp needs rounding.
    arrArgs.insert(arrArgs.end(), {"-video_track_timescale", "2997", fixture.m_dir.File("ffmpeg.mov")});
    state.SetLabel(bench.m_pszName);
    Report(state, fSeconds, nFrames, FfmpegMsPerFrame(arrArgs, kFrames));
}

void BM_DecodeMovie(benchmark::State& state)
{
    const MovieBench& bench = MovieBenches()[static_cast<std::size_t>(state.range(0))];
    Fixture& fixture = Frames();
    const std::string strPath = fixture.m_dir.File("footage.mov");
    {
        MovieWriter writer(strPath, BenchSettings(bench.m_eCodec));
        for (const RgbaImage& frame : fixture.m_arrFrames)
            writer.WriteFrame(RgbaView::Of(frame));
    }
    int nFrames = 0;
    double fSeconds = 0.0;
    RgbaImage frame;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        // The reader is opened anew in each iteration and its opening is timed, as ffmpeg's run
        // includes opening the file. Frames are read in ascending order, into one image shared by
        // all iterations.
        MovieReader reader(strPath);
        for (int i = 0; i < reader.FrameCount(); ++i)
            reader.ReadFrame(i, frame);
        fSeconds += Seconds(start);
        nFrames += kFrames;
    }
    state.SetLabel(bench.m_pszName);
    Report(state, fSeconds, nFrames,
           FfmpegMsPerFrame({"ffmpeg", "-nostdin", "-v", "error", "-i", strPath, "-f", "rawvideo", "-pix_fmt",
                             "rgba", "-y", "/dev/null"},
                            kFrames));
}

// Runs while the benchmarks register themselves, before main. The tables are function-local
// statics, so they are built on demand and don't depend on initialisation order.
void StillArgs(benchmark::internal::Benchmark* pBench)
{
    for (std::size_t i = 0; i < StillBenches().size(); ++i)
        pBench->Arg(static_cast<int>(i));
}
void MovieArgs(benchmark::internal::Benchmark* pBench)
{
    for (std::size_t i = 0; i < MovieBenches().size(); ++i)
        pBench->Arg(static_cast<int>(i));
}

// The fixed 30 iterations make nFrame % kFrames visit each frame exactly once, the same set ffmpeg
// encodes.
BENCHMARK(BM_WriteStill)->Apply(StillArgs)->Unit(benchmark::kMillisecond)->Iterations(kFrames);
BENCHMARK(BM_ReadStill)->Apply(StillArgs)->Unit(benchmark::kMillisecond)->Iterations(kFrames);
// A movie iteration already covers 30 frames, so one is enough here; decoding runs twice, for 60
// frames.
BENCHMARK(BM_WriteMovie)->Apply(MovieArgs)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DecodeMovie)->Apply(MovieArgs)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
