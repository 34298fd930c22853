// Movies: time scale and frame count as an independent tool sees them, lossless and alpha round
// trips, random access, plain names, and the errors of writer and reader.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "MovieReader.h"
#include "MovieWriter.h"
#include "support_media.h"

using namespace lvmedia;
using lvtest::Compare;
using lvtest::MakePattern;
using lvtest::TempDir;

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFrames = 30;
// Computed in std::size_t because it feeds byte sizes and offsets: 320 * 240 = 76800 pixels, or
// 307200 bytes of RGBA per frame.
constexpr std::size_t kPixels = std::size_t{kWidth} * kHeight;

// Frames of a movie: smooth for the lossy codecs, with a fine texture for the lossless ones so that
// run-length and filter choices are exercised.
std::vector<RgbaImage> MakeFrames(bool bNoise, int nCount = kFrames)
{
    // The frame index goes into the pattern, so frames differ from one another and a decoded
    // picture can be traced back to its position.
    std::vector<RgbaImage> arrFrames;
    for (int i = 0; i < nCount; ++i)
        arrFrames.push_back(MakePattern(kWidth, kHeight, i, bNoise));
    return arrFrames;
}

// Writes a complete movie at the NTSC rate and closes it with an explicit Finish, so callers can
// open the path as soon as this returns. The time scale of 2997 is the rate of 29.97 in
// hundredths.
void WriteMovie(const std::string& strPath, MovieCodec eCodec, bool bAlpha,
                const std::vector<RgbaImage>& arrFrames)
{
    MovieWriter writer(strPath, lvtest::NtscSettings(kWidth, kHeight, eCodec, bAlpha));
    EXPECT_EQ(writer.TimeScale(), 2997);
    for (const RgbaImage& frame : arrFrames)
        writer.WriteFrame(RgbaView::Of(frame));
    writer.Finish();
    EXPECT_EQ(writer.FramesWritten(), static_cast<int>(arrFrames.size()));
}

// The index of the source frame a decoded picture is closest to, by mean colour error.
int ClosestFrame(const RgbaImage& decoded, const std::vector<RgbaImage>& arrFrames)
{
    // The comparison below is strict, so on a tie the lowest index wins. An empty list leaves -1,
    // which matches no frame number.
    int nBest = -1;
    double fBest = 1e9;
    for (std::size_t i = 0; i < arrFrames.size(); ++i)
    {
        const double f =
            Compare(decoded.m_arrPixels.data(), arrFrames[i].m_arrPixels.data(), kPixels).m_fMeanColour;
        if (f < fBest)
        {
            fBest = f;
            nBest = static_cast<int>(i);
        }
    }
    return nBest;
}

// One row of the codec table. The tolerance is the largest alpha difference allowed after a round
// trip, so 0 demands exact alpha.
struct CodecCase
{
    MovieCodec m_eCodec;
    int m_nAlphaTolerance; // -1: the codec keeps no alpha
};

const CodecCase CODEC_CASES[] = {
    {MovieCodec::Animation, 0},  {MovieCodec::Png, 0},        {MovieCodec::ProRes4444, 1},
    {MovieCodec::ProRes422, -1}, {MovieCodec::PhotoJpeg, -1}, {MovieCodec::H264, -1},
};

// Has no members of its own; it exists to tie the parameter type to the TEST_P below and the
// instantiation after it.
class MovieCodecs : public ::testing::TestWithParam<CodecCase>
{
};

// Runs once for each row of CODEC_CASES. Every movie is checked through two decoders, MovieReader
// and the ffmpeg tool, so an error that writer and reader share would still show up in the second
// comparison.
TEST_P(MovieCodecs, TimeScaleFramesAndPixelsSurviveTheRoundTrip)
{
    const CodecCase& test = GetParam();
    const MovieCodecInfo* pInfo = FindMovieCodec(test.m_eCodec);
    ASSERT_NE(pInfo, nullptr);
    // Keeps the table in step with the codec list: a codec whose alpha support changes there must
    // get a matching tolerance here.
    ASSERT_EQ(pInfo->m_bAlpha, test.m_nAlphaTolerance >= 0);
    TempDir dir;
    const std::string strPath = dir.File("clip.mov");
    const std::vector<RgbaImage> arrFrames = MakeFrames(pInfo->m_bLossless);
    // Alpha is requested even for codecs that keep none. The writer must accept that, and HasAlpha
    // below must then follow the codec and not the request.
    WriteMovie(strPath, test.m_eCodec, true, arrFrames);

    // The rate is compared as an exact fraction, so rounding cannot hide a drift. At 2997/100
    // frames per second and a time base of 1/2997, one frame lasts 100 ticks.
    EXPECT_EQ(lvtest::FfprobeStreamEntry(strPath, "r_frame_rate"), "2997/100");
    EXPECT_EQ(lvtest::FfprobeStreamEntry(strPath, "time_base"), "1/2997");
    EXPECT_EQ(lvtest::FfprobeStreamEntry(strPath, "nb_read_frames"), "30");

    MovieReader reader(strPath);
    EXPECT_EQ(reader.FrameCount(), kFrames);
    EXPECT_EQ(reader.Width(), kWidth);
    EXPECT_EQ(reader.Height(), kHeight);
    EXPECT_NEAR(reader.FrameRate(), 29.97, 1e-9);
    EXPECT_EQ(reader.HasAlpha(), pInfo->m_bAlpha);

    const std::vector<std::uint8_t> arrFfmpeg = lvtest::FfmpegDecodeRgba(strPath);
    // Must stop the test on a mismatch, because the loop takes raw pointers into this buffer. The
    // expected size is 76800 * 4 * 30 = 9216000 bytes, and frame 29 starts at byte 8908800.
    ASSERT_EQ(arrFfmpeg.size(), kPixels * 4 * kFrames);
    RgbaImage frame;
    for (int i = 0; i < kFrames; ++i)
    {
        SCOPED_TRACE("frame " + std::to_string(i));
        ASSERT_TRUE(reader.ReadFrame(i, frame));
        EXPECT_EQ(frame.m_bHasAlpha, pInfo->m_bAlpha);
        const lvtest::PixelDiff ours =
            Compare(frame.m_arrPixels.data(), arrFrames[i].m_arrPixels.data(), kPixels);
        const lvtest::PixelDiff theirs =
            Compare(arrFfmpeg.data() + kPixels * 4 * i, arrFrames[i].m_arrPixels.data(), kPixels);
        if (pInfo->m_bLossless)
        {
            EXPECT_EQ(ours.m_nColour, 0);
            EXPECT_EQ(theirs.m_nColour, 0);
        }
        else
        {
            EXPECT_LT(ours.m_fMeanColour, 2.0);
            EXPECT_LT(theirs.m_fMeanColour, 2.0);
            // A small mean error alone could also be met by a neighbouring frame if the frames are
            // much alike; asking which source frame is closest catches a shift by one.
            EXPECT_EQ(ClosestFrame(frame, arrFrames), i);
        }
        if (test.m_nAlphaTolerance >= 0)
        {
            EXPECT_LE(ours.m_nAlpha, test.m_nAlphaTolerance);
            EXPECT_LE(theirs.m_nAlpha, test.m_nAlphaTolerance);
        }
    }
    // One past the last index is reported by a false return, not by an exception.
    EXPECT_FALSE(reader.ReadFrame(kFrames, frame));
}

INSTANTIATE_TEST_SUITE_P(OurCodecList, MovieCodecs, ::testing::ValuesIn(CODEC_CASES),
                         [](const ::testing::TestParamInfo<CodecCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameter names, and they must be unique within the suite. The
                             // display name is therefore stripped to its alphanumeric characters,
                             // which must still tell the codecs apart.
                             std::string strName = FindMovieCodec(info.param.m_eCodec)->m_pszName;
                             std::string strOut;
                             for (const char c : strName)
                             {
                                 // The cast is needed because std::isalnum is undefined for
                                 // negative values, which a plain char can hold.
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     strOut += c;
                             }
                             return strOut;
                         });

TEST(MovieReader, AnimationFramesComeBackExactlyInAnyOrder)
{
    TempDir dir;
    const std::string strPath = dir.File("anim.mov");
    const std::vector<RgbaImage> arrFrames = MakeFrames(true);
    WriteMovie(strPath, MovieCodec::Animation, true, arrFrames);
    MovieReader reader(strPath);
    RgbaImage frame;
    // 17 first (a seek past a key frame), then backwards, to the end, the start, and on in order.
    for (const int n : {17, 18, 3, 29, 0, 1, 2, 16, 17, 12, 28})
    {
        SCOPED_TRACE("frame " + std::to_string(n));
        ASSERT_TRUE(reader.ReadFrame(n, frame));
        EXPECT_EQ(frame.m_arrPixels, arrFrames[n].m_arrPixels);
    }
    // Just past the end, negative and far past the end all return false. The read of frame 17
    // afterwards shows that refused requests leave the reader usable.
    for (const int n : {30, -1, 1000})
        EXPECT_FALSE(reader.ReadFrame(n, frame)) << n;
    ASSERT_TRUE(reader.ReadFrame(17, frame));
    EXPECT_EQ(frame.m_arrPixels, arrFrames[17].m_arrPixels);
}

// H.264 may store pictures in another order than they are shown, so counting decoded pictures
// would return the wrong one. The codec is lossy, so the result is identified by its closest
// source frame and not by equality.
TEST(MovieReader, ReorderedH264FramesAreFoundByTime)
{
    TempDir dir;
    const std::string strPath = dir.File("h264.mov");
    const std::vector<RgbaImage> arrFrames = MakeFrames(false);
    WriteMovie(strPath, MovieCodec::H264, false, arrFrames);
    MovieReader reader(strPath);
    RgbaImage frame;
    // Mixes a jump in, jumps backwards, the last and first frames, two neighbours in a row (6, 7)
    // and a jump forward, so both seeking and reading on are used.
    for (const int n : {17, 5, 29, 0, 6, 7, 20})
    {
        ASSERT_TRUE(reader.ReadFrame(n, frame));
        EXPECT_EQ(ClosestFrame(frame, arrFrames), n);
    }
}

// Combines two properties in one frame: the source is stored upside down and its alpha is to be
// dropped. The expected picture is the upright original with full alpha.
TEST(MovieWriter, AlphaOffGivesAnOpaqueMovieAndBottomUpFramesAreUpright)
{
    TempDir dir;
    const std::vector<RgbaImage> arrFrames = MakeFrames(true, 2);
    std::vector<std::uint8_t> arrFlipped(kPixels * 4);
    const std::size_t nRow = std::size_t{kWidth} * 4;
    for (int y = 0; y < kHeight; ++y)
    {
        // Row y goes to row 239 - y, so row 0 lands last in memory. BottomUp must undo exactly
        // this.
        std::memcpy(&arrFlipped[(kHeight - 1 - y) * nRow], &arrFrames[0].m_arrPixels[y * nRow], nRow);
    }
    MovieSettings settings;
    settings.m_nWidth = kWidth;
    settings.m_nHeight = kHeight;
    settings.m_eCodec = MovieCodec::Animation;
    settings.m_bAlpha = false;
    {
        // Finish is left out on purpose of the scope: leaving it runs the destructor, which has to
        // complete the movie before the reader opens it.
        MovieWriter writer(dir.File("opaque.mov"), settings);
        writer.WriteFrame(RgbaView::BottomUp(arrFlipped.data(), kWidth, kHeight));
    }
    MovieReader reader(dir.File("opaque.mov"));
    EXPECT_FALSE(reader.HasAlpha());
    EXPECT_EQ(reader.FrameCount(), 1) << "the destructor completes an unfinished movie";
    RgbaImage frame;
    ASSERT_TRUE(reader.ReadFrame(0, frame));
    std::vector<std::uint8_t> arrExpected = arrFrames[0].m_arrPixels;
    // Alpha is the fourth byte of a pixel, at offsets 3, 7, 11 and so on. An opaque movie reads
    // back as 255 there, whatever the source held.
    for (std::size_t i = 3; i < arrExpected.size(); i += 4)
        arrExpected[i] = 255;
    EXPECT_EQ(frame.m_arrPixels, arrExpected);
}

// The writer reorders pictures into the lossless codecs' pixels by blocks of pixels with the
// rest of each row done one by one: widths around the block sizes, rows padded or read bottom
// up, with and without alpha, on one encoder and on several, all come back exactly.
TEST(MovieWriter, LosslessMoviesKeepEveryPixelAtAnyWidthAndStride)
{
    TempDir dir;
    constexpr int kRows = 7;
    constexpr int kPadding = 12; // bytes after each row of the source
    for (const int nWidth : {1, 3, 4, 15, 16, 17, 50})
    {
        std::vector<RgbaImage> arrFrames;
        for (int i = 0; i < 3; ++i)
            arrFrames.push_back(MakePattern(nWidth, kRows, i, true));
        const std::size_t nRow = std::size_t(nWidth) * 4;
        // Distance in bytes between rows that follow each other in memory. At width 3 a row has 12
        // bytes of pixels and 12 of padding, so the stride is 24.
        const std::size_t nStride = nRow + kPadding;
        for (const MovieCodec eCodec : {MovieCodec::Animation, MovieCodec::Png})
        {
            for (const bool bAlpha : {false, true})
            {
                for (const bool bBottomUp : {false, true})
                {
                    SCOPED_TRACE(testing::Message()
                                 << nWidth << " wide, " << FindMovieCodec(eCodec)->m_pszName
                                 << (bAlpha ? ", alpha" : "") << (bBottomUp ? ", bottom up" : ""));
                    MovieSettings settings = lvtest::NtscSettings(nWidth, kRows, eCodec, bAlpha);
                    // Ties the thread count to the row order: top-down cases run on one encoder,
                    // bottom-up cases on two.
                    settings.m_nEncodeThreads = bBottomUp ? 2 : 1;
                    // The same name is used for each combination, so the reader has to be opened
                    // after the writer has replaced the previous movie.
                    const std::string strPath = dir.File("odd.mov");
                    {
                        MovieWriter writer(strPath, settings);
                        // The padding keeps this fill value, as only the pixel part of a row is
                        // overwritten below. A writer that ignored the stride would take these
                        // bytes for pixels and fail the comparison.
                        std::vector<std::uint8_t> arrSource(nStride * kRows, 0xA5);
                        for (const RgbaImage& frame : arrFrames)
                        {
                            for (int y = 0; y < kRows; ++y)
                            {
                                const int nAt = bBottomUp ? kRows - 1 - y : y;
                                std::memcpy(&arrSource[std::size_t(nAt) * nStride],
                                            &frame.m_arrPixels[y * nRow], nRow);
                            }
                            // The view starts at the top row of the picture, which is the last row
                            // in memory when stored bottom up. With width 3 that is byte 6 * 24 =
                            // 144, and a step of -24 then reaches byte 0 at row 6.
                            const std::uint8_t* pTop =
                                bBottomUp ? &arrSource[(kRows - 1) * nStride] : arrSource.data();
                            // The conversion to a signed type comes before the minus; negating the
                            // unsigned stride would wrap to a huge value.
                            const std::ptrdiff_t nStep =
                                bBottomUp ? -std::ptrdiff_t(nStride) : std::ptrdiff_t(nStride);
                            writer.WriteFrame(RgbaView{pTop, nWidth, kRows, nStep});
                        }
                        writer.Finish();
                    }
                    MovieReader reader(strPath);
                    ASSERT_EQ(reader.FrameCount(), 3);
                    RgbaImage decoded;
                    for (int i = 0; i < 3; ++i)
                    {
                        ASSERT_TRUE(reader.ReadFrame(i, decoded));
                        std::vector<std::uint8_t> arrExpected = arrFrames[std::size_t(i)].m_arrPixels;
                        if (!bAlpha)
                        {
                            for (std::size_t n = 3; n < arrExpected.size(); n += 4)
                                arrExpected[n] = 255;
                        }
                        EXPECT_EQ(decoded.m_arrPixels, arrExpected) << "frame " << i;
                    }
                }
            }
        }
    }
}

// Animation movies encoded a group of pictures per thread are the very file one thread writes:
// fewer frames than a group, whole groups, a group cut short, with and without alpha, and a
// movie the destructor completes. Only bands of each frame change, so frames after a key frame
// skip lines and pixels of the one before.
TEST(MovieWriter, AnimationOnSeveralThreadsWritesTheSameFile)
{
    TempDir dir;
    const RgbaImage base = MakePattern(kWidth, kHeight, 0, true);
    std::vector<RgbaImage> arrFrames;
    for (int i = 0; i < 30; ++i)
    {
        RgbaImage frame = base;
        const RgbaImage changed = MakePattern(kWidth, kHeight, i + 1, true);
        const std::size_t nRow = std::size_t{kWidth} * 4;
        // The band moves with the frame number and stays inside the picture: the remainder is at
        // most 227, and the copy ends in row 238 of 0 to 239. Frame 7, for example, gives 259 %
        // 228 = 31.
        const int nTop = (i * 37) % (kHeight - 12);
        // Starts at pixel 40 and copies the bytes of 11 whole rows, so the changed part begins and
        // ends in the middle of a row. That leaves unchanged pixels within a line as well as
        // unchanged lines.
        std::memcpy(&frame.m_arrPixels[nTop * nRow + 40 * 4], &changed.m_arrPixels[nTop * nRow + 40 * 4],
                    nRow * 11);
        arrFrames.push_back(std::move(frame));
    }
    // Writes the first nCount frames and returns the file's bytes. The writer lives in an inner
    // scope so that the file is complete before it is read, also when bFinish is false and the
    // destructor does the work.
    auto write = [&](const std::string& strName, int nThreads, int nCount, bool bAlpha, bool bFinish) {
        MovieSettings settings = lvtest::NtscSettings(kWidth, kHeight, MovieCodec::Animation, bAlpha);
        settings.m_nEncodeThreads = nThreads;
        const std::string strPath = dir.File(strName);
        {
            MovieWriter writer(strPath, settings);
            for (int i = 0; i < nCount; ++i)
                writer.WriteFrame(RgbaView::Of(arrFrames[std::size_t(i)]));
            if (bFinish)
                writer.Finish();
        }
        return lvtest::ReadBytes(strPath);
    };
    for (const int nCount : {5, 24, 30})
    {
        for (const bool bAlpha : {false, true})
        {
            SCOPED_TRACE(testing::Message() << nCount << " frames" << (bAlpha ? ", alpha" : ""));
            const std::vector<std::uint8_t> arrOne = write("one.mov", 1, nCount, bAlpha, true);
            // Without this, movies that all came out empty would compare equal and pass.
            ASSERT_FALSE(arrOne.empty());
            // Two encoders have fewer frames to convert into than the movie has: the writer
            // waits for them.
            EXPECT_EQ(write("two.mov", 2, nCount, bAlpha, true), arrOne);
            EXPECT_EQ(write("four.mov", 4, nCount, bAlpha, true), arrOne);
            EXPECT_EQ(write("unfinished.mov", 3, nCount, bAlpha, false), arrOne);
        }
    }
    // This file is left from the last pass of the loops, 30 frames with alpha, so the decoded
    // frame can be compared including its alpha. Equal files alone would not prove that the pixels
    // are right.
    MovieReader reader(dir.File("four.mov"));
    EXPECT_EQ(reader.FrameCount(), 30);
    RgbaImage frame;
    ASSERT_TRUE(reader.ReadFrame(29, frame));
    EXPECT_EQ(frame.m_arrPixels, arrFrames[29].m_arrPixels);
}

// The movie is written under another name and takes its own once complete: while frames are
// written nothing has the movie's name, a finished movie has it (replacing an older file, with the
// usual permissions) and a movie whose trailer cannot be written leaves no file at all.
TEST(MovieWriter, MovieTakesItsNameOnlyWhenCompleteAndAFailedOneLeavesNothing)
{
    TempDir dir;
    const std::string strPath = dir.File("take.mov");
    // An older file under the final name makes the moment of replacement visible: its three bytes
    // must still be there after the last frame is written.
    lvtest::WriteBytes(strPath, {'o', 'l', 'd'});
    const std::vector<RgbaImage> arrFrames = MakeFrames(true, 3);
    MovieSettings settings;
    settings.m_nWidth = kWidth;
    settings.m_nHeight = kHeight;
    settings.m_eCodec = MovieCodec::Animation;
    {
        MovieWriter writer(strPath, settings);
        for (const RgbaImage& frame : arrFrames)
            writer.WriteFrame(RgbaView::Of(frame));
        EXPECT_EQ(lvtest::ReadBytes(strPath), (std::vector<std::uint8_t>{'o', 'l', 'd'}))
            << "replaced before the end";
        writer.Finish();
    }
    EXPECT_EQ(MovieReader(strPath).FrameCount(), 3);
    // Exactly one entry means that the temporary file was renamed and not copied or left beside
    // the movie.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()),
        1);
    struct stat info
    {
    };
    ASSERT_EQ(stat(strPath.c_str(), &info), 0);
    // The mask can only be read by setting it, so it is set to a dummy value and put back at once.
    // With a mask of 022 the movie must have mode 0666 & ~022 = 0644, as an ordinarily created
    // file would.
    const mode_t nMask = umask(022);
    umask(nMask);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~nMask);

    // The trailer fails: in a child process whose file-size limit is set to what the movie has on
    // disk once its frames are written, as a disk that fills up then would make it fail.
    const std::string strFailed = dir.File("failed.mov");
    // The file-size limit applies to a whole process and a lowered hard limit cannot normally be
    // raised again, so it is set in a child. The result comes back as an exit status, since test
    // failures recorded in the child would not reach the parent.
    const pid_t pid = fork();
    if (pid == 0)
    {
        int nStatus = 0;
        try
        {
            MovieWriter writer(strFailed, settings);
            for (const RgbaImage& frame : arrFrames)
                writer.WriteFrame(RgbaView::Of(frame));
            off_t nOnDisk = 0;
            for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            {
                // Finds the temporary file by its prefix, a dot and the movie's name and another
                // dot; rfind with position 0 only tests the start. If the writer's naming scheme
                // changes, nothing matches and the child reports 3.
                if (entry.path().filename().string().rfind(".failed.mov.", 0) == 0)
                    nOnDisk = static_cast<off_t>(entry.file_size());
            }
            const rlimit limit{static_cast<rlim_t>(nOnDisk), static_cast<rlim_t>(nOnDisk)};
            // By default this signal ends the process when a write passes the limit. Ignored, it
            // lets the write fail with an error that the writer can turn into a MediaError.
            std::signal(SIGXFSZ, SIG_IGN);
            nStatus = nOnDisk > 0 && setrlimit(RLIMIT_FSIZE, &limit) == 0 ? 0 : 3;
            try
            {
                writer.Finish();
                nStatus = 4; // the trailer was written after all
            }
            catch (const MediaError& error)
            {
                if (error.Cause() != MediaErrorCause::WriteFailed)
                    nStatus = 5;
            }
        }
        catch (...)
        {
            nStatus = 6;
        }
        // The writer has already been destroyed at the end of the try block, so its cleanup is
        // done when the parent looks at the folder. _exit leaves without the exit handlers
        // inherited from the test program, and the child must never run on into the rest of the
        // test.
        _exit(nStatus);
    }
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    // False if a signal killed the child, in which case there is no exit status to read.
    ASSERT_TRUE(WIFEXITED(nStatus));
    EXPECT_EQ(WEXITSTATUS(nStatus), 0)
        << "3: no file to limit, 4: the trailer was written, 5: another error, 6: failed early";
    EXPECT_FALSE(std::filesystem::exists(strFailed));
    // The single entry is take.mov from the first half of the test.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()),
        1)
        << "a temporary file was left";
}

// Settings are refused by the constructor, frames by WriteFrame. The cause is checked as well as
// the throw, so a case cannot pass through some unrelated error.
TEST(MovieWriter, RefusesSettingsAndFramesOutOfRange)
{
    TempDir dir;
    MovieSettings good;
    good.m_nWidth = 64;
    good.m_nHeight = 48;
    struct Case
    {
        const char* m_pszWhat;
        MovieSettings m_settings;
        MediaErrorCause m_eCause;
    };
    // Copies the good settings and changes only what the case is about, so a refusal can be put
    // down to that change.
    auto with = [&](auto change) {
        MovieSettings settings = good;
        change(settings);
        return settings;
    };
    const Case CASES[] = {
        {"odd H.264 width", with([](MovieSettings& s) {
             s.m_eCodec = MovieCodec::H264;
             s.m_nWidth = 63;
         }),
         MediaErrorCause::BadArgument},
        {"odd H.264 height", with([](MovieSettings& s) {
             s.m_eCodec = MovieCodec::H264;
             s.m_nHeight = 47;
         }),
         MediaErrorCause::BadArgument},
        {"no frames per second", with([](MovieSettings& s) { s.m_nFps = 0; }), MediaErrorCause::BadArgument},
        {"hundredths 100", with([](MovieSettings& s) { s.m_nHundredths = 100; }),
         MediaErrorCause::BadArgument},
        {"JPEG quality 0", with([](MovieSettings& s) {
             s.m_eCodec = MovieCodec::PhotoJpeg;
             s.m_nQuality = 0;
         }),
         MediaErrorCause::BadArgument},
        {"H.264 quality 6", with([](MovieSettings& s) {
             s.m_eCodec = MovieCodec::H264;
             s.m_nQuality = 6;
         }),
         MediaErrorCause::BadArgument},
        {"unknown codec", with([](MovieSettings& s) { s.m_eCodec = static_cast<MovieCodec>(99); }),
         MediaErrorCause::BadArgument},
        {"too wide", with([](MovieSettings& s) { s.m_nWidth = kMaxImageSide + 2; }),
         MediaErrorCause::TooLarge},
        {"empty", with([](MovieSettings& s) { s.m_nHeight = 0; }), MediaErrorCause::BadArgument},
    };
    for (const Case& test : CASES)
    {
        SCOPED_TRACE(test.m_pszWhat);
        try
        {
            MovieWriter writer(dir.File("bad.mov"), test.m_settings);
            // Inside the try but after the constructor, so settings have to be refused on
            // construction and not at the first frame.
            ADD_FAILURE() << "accepted";
        }
        catch (const MediaError& error)
        {
            EXPECT_EQ(error.Cause(), test.m_eCause) << error.what();
        }
    }
    // Lossless codecs take no quality, so any value is accepted for them.
    EXPECT_NO_THROW(MovieWriter(dir.File("q.mov"), with([](MovieSettings& s) { s.m_nQuality = 0; })));

    try
    {
        // The folder is not created on demand, and the failure must come from the constructor
        // before any frame is encoded.
        MovieWriter writer(dir.File("none/x.mov"), good);
        ADD_FAILURE() << "created a movie in a missing folder";
    }
    catch (const MediaError& error)
    {
        EXPECT_EQ(error.Cause(), MediaErrorCause::WriteFailed) << error.what();
    }

    // A refused frame must not spoil the movie. The wrong size and the default view both throw,
    // the matching frame is then accepted, and the final count of 1 shows that neither refused
    // frame was counted.
    MovieWriter writer(dir.File("frames.mov"), good);
    const RgbaImage wrong = MakePattern(32, 48);
    EXPECT_THROW(writer.WriteFrame(RgbaView::Of(wrong)), MediaError);
    EXPECT_THROW(writer.WriteFrame(RgbaView{}), MediaError);
    const RgbaImage right = MakePattern(64, 48);
    writer.WriteFrame(RgbaView::Of(right));
    writer.Finish();
    EXPECT_THROW(writer.WriteFrame(RgbaView::Of(right)), MediaError);
    EXPECT_EQ(MovieReader(dir.File("frames.mov")).FrameCount(), 1);
}

TEST(MovieNames, ProtocolPrefixesAndPipesArePlainFileNames)
{
    TempDir dir;
    // The names must be passed without a folder: with a path in front, "pipe:" would no longer
    // stand at the start and could not be mistaken for a protocol.
    const lvtest::ScopedChdir cwd(dir.Path());
    const std::vector<RgbaImage> arrFrames = MakeFrames(true, 3);
    for (const char* pszName : {"pipe:1", "x|y.mov", "concat:a.mov|b.mov", "http:example.mov"})
    {
        SCOPED_TRACE(pszName);
        WriteMovie(pszName, MovieCodec::Animation, true, arrFrames);
        struct stat info
        {
        };
        // Going through the file system shows that the name was taken literally; a writer and
        // reader that both honoured the prefix could otherwise agree with each other.
        ASSERT_EQ(stat(pszName, &info), 0) << "no file of exactly that name";
        MovieReader reader(pszName);
        RgbaImage frame;
        ASSERT_TRUE(reader.ReadFrame(2, frame));
        EXPECT_EQ(frame.m_arrPixels, arrFrames[2].m_arrPixels);
    }
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()),
        4);
    // None of these exists as a plain file in the current folder, so opening must fail.
    // "file:/etc/passwd" would succeed on a usual system if the prefix were honoured, and "x|y"
    // differs from the "x|y.mov" written above.
    for (const char* pszName : {"pipe:0", "file:/etc/passwd", "x|y"})
    {
        try
        {
            MovieReader reader(pszName);
            ADD_FAILURE() << pszName << " was opened";
        }
        catch (const MediaError& error)
        {
            EXPECT_EQ(error.Cause(), MediaErrorCause::OpenFailed) << error.what();
        }
    }
}

// A file that opens but cannot be read must be told apart from one that cannot be opened, and the
// message must contain its path. The truncated case is cut from a valid movie, so its beginning is
// genuine.
TEST(MovieReader, UnsupportedDamagedAndOversizedFilesGiveClearErrors)
{
    TempDir dir;
    WriteMovie(dir.File("good.mov"), MovieCodec::Animation, true, MakeFrames(true, 3));
    const std::vector<std::uint8_t> arrMovie = lvtest::ReadBytes(dir.File("good.mov"));
    const std::string strText = "just some text, not a movie\n";
    const RgbaImage image = MakePattern(8, 8);

    struct Case
    {
        const char* m_pszName;
        std::vector<std::uint8_t> m_arrData;
    };
    const Case CASES[] = {
        {"text.mov", std::vector<std::uint8_t>(strText.begin(), strText.end())},
        {"empty.mov", {}},
        {"half.mov", std::vector<std::uint8_t>(arrMovie.begin(), arrMovie.begin() + arrMovie.size() / 2)},
    };
    for (const Case& test : CASES)
    {
        SCOPED_TRACE(test.m_pszName);
        const std::string strPath = dir.File(test.m_pszName);
        lvtest::WriteBytes(strPath, test.m_arrData);
        try
        {
            MovieReader reader(strPath);
            RgbaImage frame;
            // Damage may show on opening or only when frames are decoded, and either is accepted.
            // Reading all frames gives the later errors a chance to appear.
            for (int i = 0; i < reader.FrameCount(); ++i)
                reader.ReadFrame(i, frame);
            ADD_FAILURE() << "read without an error";
        }
        catch (const MediaError& error)
        {
            EXPECT_NE(error.Cause(), MediaErrorCause::OpenFailed) << error.what();
            EXPECT_NE(std::string(error.what()).find(strPath), std::string::npos)
                << "the message names the file";
        }
    }
    try
    {
        // The cap is 76799, one less than the movie's 76800 pixels per frame, so this tests the
        // boundary on a file that is otherwise valid.
        MovieReader reader(dir.File("good.mov"), {kPixels - 1});
        ADD_FAILURE() << "pixel cap ignored";
    }
    catch (const MediaError& error)
    {
        EXPECT_EQ(error.Cause(), MediaErrorCause::TooLarge);
    }
}

} // namespace
