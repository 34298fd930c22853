#include "COpenGLDC.h"
#include "CRenderLoop.h"
#include "support_MemorySink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <numeric>
#include <sched.h>
#include <set>
#include <string>
#include <vector>
#include <stdexcept>
#include <thread>

namespace
{
// A flat colour per frame and field, a white top row to show which way up the frames come,
// and an alpha picture whose red channel is 100 + frame. With m_bAnyBuffer, the colour goes
// to whichever buffer the loop asks for.
class CFrameColourSource : public IFrameSource
{
public:
    void Prepare(int nWidth, int nHeight) override
    {
        m_nWidth = nWidth;
        m_nHeight = nHeight;
        glViewport(0, 0, nWidth, nHeight);
    }

    SFramePictures DrawFrame(const SFramePass& pass) override
    {
        m_arrCalls.push_back(pass);
        SFramePictures pictures;
        if (pass.bBeforeStart)
            return pictures;
        if (!pass.bAlphaPass)
        {
            const GLenum eColour = m_bAnyBuffer ? pass.eColourBuffer : GL_FRONT;
            LvDrawBuffer(eColour);
            const uint8_t* p = Colour(pass.nFrame, pass.bSecondField);
            glClearColor(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 0.0f);
            LvClear(GL_COLOR_BUFFER_BIT);
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, m_nHeight - 1, m_nWidth, 1);
            glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
            LvClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
            pictures.eColour = eColour;
        }
        if (pass.bAlphaPass || pass.bBothPictures)
        {
            LvDrawBuffer(GL_BACK);
            glClearColor(float(100 + pass.nFrame) / 255.0f, 0.0f, 0.0f, 0.0f);
            LvClear(GL_COLOR_BUFFER_BIT);
            pictures.eAlpha = GL_BACK;
        }
        return pictures;
    }

    void StepAhead(const SFramePass& next) override { m_arrAhead.push_back({next, m_arrCalls.size()}); }
    bool DrawsColourIntoAnyBuffer() const override { return m_bAnyBuffer; }

    static const uint8_t* Colour(int nFrame, bool bSecondField)
    {
        static uint8_t rgb[3];
        rgb[0] = uint8_t(10 + 20 * nFrame);
        rgb[1] = uint8_t(200 - 10 * nFrame);
        rgb[2] = bSecondField ? 90 : 30;
        return rgb;
    }

    bool m_bAnyBuffer = false;
    std::vector<SFramePass> m_arrCalls;
    // Each step ahead with the number of drawing calls made before it.
    std::vector<std::pair<SFramePass, size_t>> m_arrAhead;

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
};

class RenderLoop : public ::testing::Test
{
protected:
    SRenderLoopResult Render(SRenderLoopSpec spec, CFrameColourSource& source, IFrameSink& sink,
                             const CRenderLoop::Cancelled& cancelled = {})
    {
        if (spec.nWidth == 0)
        {
            spec.nWidth = 8;
            spec.nHeight = 4;
        }
        EXPECT_EQ(m_dc.CreateGLDC(spec.nWidth, spec.nHeight), 1) << m_dc.LastError();
        m_dc.MakeCurrent();
        CRenderLoop loop(spec, source, sink);
        return loop.Run([this](int nDone, int nTotal) { m_arrProgress.emplace_back(nDone, nTotal); },
                        cancelled,
                        [this](int nStepped, int nToStep) { m_arrStepping.emplace_back(nStepped, nToStep); });
    }

    COpenGLDC m_dc;
    std::vector<std::pair<int, int>> m_arrProgress;
    std::vector<std::pair<int, int>> m_arrStepping;
};
} // namespace

TEST_F(RenderLoop, PartOfARangeEqualsTheSameFramesOfTheWholeRange)
{
    CFrameColourSource wholeSource, partSource;
    CMemorySink whole, part;
    Render({.nFirst = 0, .nLast = 9}, wholeSource, whole);
    m_arrProgress.clear();
    const SRenderLoopResult result = Render({.nFirst = 5, .nLast = 9}, partSource, part);

    EXPECT_EQ(result.nFramesWritten, 5);
    ASSERT_EQ(part.m_mapFrames.size(), 5u);
    EXPECT_EQ(part.m_mapFrames.begin()->first, 6) << "files carry 1-based numbers";
    for (const auto& [nNumber, frame] : part.m_mapFrames)
        EXPECT_EQ(frame.arrPixels, whole.m_mapFrames.at(nNumber).arrPixels) << nNumber;
    // The project is stepped from frame 0, drawing nothing before the range.
    ASSERT_EQ(partSource.m_arrCalls.size(), 10u);
    EXPECT_TRUE(partSource.m_arrCalls[0].bFirstCall);
    EXPECT_TRUE(partSource.m_arrCalls[4].bBeforeStart);
    EXPECT_FALSE(partSource.m_arrCalls[5].bBeforeStart);
    EXPECT_FALSE(partSource.m_arrCalls[5].bFirstCall);
    // The progress counts the frames written; the frames stepped before the range are
    // reported on their own, the last of them always.
    EXPECT_EQ(m_arrProgress.front(), std::make_pair(1, 5));
    EXPECT_EQ(m_arrProgress.back(), std::make_pair(5, 5));
    ASSERT_FALSE(m_arrStepping.empty());
    EXPECT_EQ(m_arrStepping.back(), std::make_pair(5, 5));
}

TEST_F(RenderLoop, FramesComeUprightOpaqueAndAtTheStageSize)
{
    CFrameColourSource source;
    CMemorySink sink;
    // An odd width and height: nothing is read beyond the stage.
    Render({.nWidth = 33, .nHeight = 17, .nFirst = 2, .nLast = 2}, source, sink);
    ASSERT_EQ(sink.m_mapFrames.count(3), 1u);
    const SFrame& frame = sink.m_mapFrames.at(3);
    EXPECT_EQ(frame.nWidth, 33);
    EXPECT_EQ(frame.nHeight, 17);
    EXPECT_EQ(frame.Pixel(32, 0), (std::vector<uint8_t>{255, 255, 255, 255})) << "the top row comes first";
    EXPECT_EQ(frame.Pixel(32, 16), (std::vector<uint8_t>{50, 180, 30, 255}));
}

TEST_F(RenderLoop, AlphaPassesAndTheirPictures)
{
    struct SCase
    {
        const char* pszName;
        SRenderLoopSpec spec;
        size_t nCalls;
        std::vector<uint8_t> bottomLeft;
    };
    const SCase CASES[] = {
        // Colour (70, 170, 30) over alpha 103, un-premultiplied: 70 x 255 / 103 = 173...
        {"keep black off",
         {.nFirst = 3, .nLast = 4, .bSaveAlpha = true, .bKeepBlack = false},
         10,
         {173, 255, 74, 103}},
        {"keep black on",
         {.nFirst = 3, .nLast = 4, .bSaveAlpha = true, .bKeepBlack = true},
         10,
         {70, 170, 30, 103}},
        {"regular blur draws both at once",
         {.nFirst = 3, .nLast = 4, .bSaveAlpha = true, .bMotionBlur = true},
         5,
         {70, 170, 30, 103}},
        {"high-quality blur has its own alpha pass",
         {.nFirst = 3, .nLast = 4, .bSaveAlpha = true, .bMotionBlur = true, .bHQBlur = true},
         10,
         {70, 170, 30, 103}},
    };
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        CFrameColourSource source;
        CMemorySink sink;
        Render(c.spec, source, sink);
        EXPECT_EQ(source.m_arrCalls.size(), c.nCalls);
        ASSERT_EQ(sink.m_mapFrames.size(), 2u);
        EXPECT_EQ(sink.m_mapFrames.at(4).Pixel(0, 3), c.bottomLeft);
    }
}

TEST_F(RenderLoop, FieldsInterleaveAndStopAtTheLastFrame)
{
    for (bool bUpper : {true, false})
    {
        SCOPED_TRACE(bUpper);
        CFrameColourSource source;
        CMemorySink sink;
        Render({.nFirst = 0, .nLast = 1, .bSaveAlpha = true, .bFields = true, .bUpperFirst = bUpper}, source,
               sink);
        // Two fields of two passes each, for two frames, and no frame past the last.
        EXPECT_EQ(source.m_arrCalls.size(), 8u);
        ASSERT_EQ(sink.m_mapFrames.size(), 2u);
        EXPECT_TRUE(source.m_arrCalls[2].bSecondField);
        const SFrame& frame = sink.m_mapFrames.at(2);
        // Rows from the top: the white row, then rows 1..3 alternate between the fields.
        const uint8_t nFirstFieldBlue = 30, nSecondFieldBlue = 90;
        EXPECT_EQ(frame.At(0, 2)[2], bUpper ? nFirstFieldBlue : nSecondFieldBlue);
        EXPECT_EQ(frame.At(0, 1)[2], bUpper ? nSecondFieldBlue : nFirstFieldBlue);
        EXPECT_EQ(frame.At(0, 3)[2], bUpper ? nSecondFieldBlue : nFirstFieldBlue);
    }
}

// After the calls that draw a picture, the source is told the call that comes next, so it can
// step its objects while the picture rasterizes: the very next call, never a frame before the
// range (nothing is read there) and nothing after the last picture.
TEST_F(RenderLoop, TheSourceMayStepToTheNextPictureBeforeThisOneIsRead)
{
    struct SCase
    {
        const char* pszName;
        SRenderLoopSpec spec;
        size_t nWantAhead;
    };
    const SCase CASES[] = {
        {"plain", {.nFirst = 0, .nLast = 3}, 3},
        {"late start", {.nFirst = 4, .nLast = 6}, 2},
        {"fields with alpha", {.nFirst = 1, .nLast = 2, .bSaveAlpha = true, .bFields = true}, 3},
        {"blur with alpha", {.nFirst = 0, .nLast = 2, .bSaveAlpha = true, .bMotionBlur = true}, 2},
    };
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        CFrameColourSource source;
        CMemorySink sink;
        Render(c.spec, source, sink);
        EXPECT_EQ(source.m_arrAhead.size(), c.nWantAhead);
        for (const auto& [next, nCallsBefore] : source.m_arrAhead)
        {
            ASSERT_LT(nCallsBefore, source.m_arrCalls.size());
            const SFramePass& call = source.m_arrCalls[nCallsBefore];
            EXPECT_EQ(next.nFrame, call.nFrame);
            EXPECT_EQ(next.bSecondField, call.bSecondField);
            EXPECT_FALSE(next.bAlphaPass);
            EXPECT_FALSE(call.bAlphaPass);
            EXPECT_FALSE(next.bFirstCall);
            EXPECT_GE(next.nFrame, c.spec.nFirst);
        }
        EXPECT_EQ(sink.m_mapFrames.size(), size_t(c.spec.nLast - c.spec.nFirst + 1));
    }
}

// Where the source can draw into any colour buffer, each frame is drawn into the next of three
// while a thread of its own reads the ones before: the frames, the progress, a stop and the
// stepping come out as when each picture is read before the next is drawn.
TEST_F(RenderLoop, PicturesReadBesideTheDrawingComeOutAsReadInTurn)
{
    struct SCase
    {
        const char* pszName;
        SRenderLoopSpec spec;
        int nStopAfter; // frames written before a stop is asked for; 0 for none
    };
    const SCase CASES[] = {
        {"whole range", {.nFirst = 0, .nLast = 9}, 0},
        {"late start, odd size, read offsets",
         {.nWidth = 33, .nHeight = 17, .nFirst = 3, .nLast = 8, .nReadOffsetX = 2, .nReadOffsetY = 1},
         0},
        {"one frame", {.nFirst = 4, .nLast = 4}, 0},
        {"stopped", {.nFirst = 0, .nLast = 99}, 7},
    };
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        CFrameColourSource inTurnSource, besideSource;
        besideSource.m_bAnyBuffer = true;
        CMemorySink inTurn, beside;
        int nAsked = 0;
        const CRenderLoop::Cancelled stop = [&nAsked, &c] { return ++nAsked == c.nStopAfter; };
        m_arrProgress.clear();
        const SRenderLoopResult inTurnResult = Render(c.spec, inTurnSource, inTurn, stop);
        const auto inTurnProgress = m_arrProgress;
        nAsked = 0;
        m_arrProgress.clear();
        const SRenderLoopResult besideResult = Render(c.spec, besideSource, beside, stop);

        EXPECT_EQ(besideResult.nFramesWritten, inTurnResult.nFramesWritten);
        EXPECT_EQ(besideResult.bCancelled, inTurnResult.bCancelled);
        EXPECT_EQ(besideResult.nCancelFrame, inTurnResult.nCancelFrame);
        EXPECT_EQ(m_arrProgress, inTurnProgress);
        ASSERT_EQ(beside.m_mapFrames.size(), inTurn.m_mapFrames.size());
        for (const auto& [nNumber, frame] : inTurn.m_mapFrames)
            EXPECT_EQ(beside.m_mapFrames.at(nNumber).arrPixels, frame.arrPixels) << nNumber;
        EXPECT_EQ(besideSource.m_arrAhead.size(), inTurnSource.m_arrAhead.size());

        const GLenum BUFFERS[] = {GL_FRONT, GL_BACK, GL_AUX0};
        for (const SFramePass& call : besideSource.m_arrCalls)
        {
            if (!call.bBeforeStart)
            {
                EXPECT_EQ(call.eColourBuffer, BUFFERS[call.nFrame % 3]) << call.nFrame;
            }
        }
    }
}

TEST_F(RenderLoop, CancelStopsAfterTheCurrentFrame)
{
    CFrameColourSource source;
    CMemorySink sink;
    int nAsked = 0;
    const SRenderLoopResult result =
        Render({.nFirst = 0, .nLast = 99}, source, sink, [&nAsked] { return ++nAsked == 10; });
    EXPECT_TRUE(result.bCancelled);
    EXPECT_EQ(result.nFramesWritten, 10);
    EXPECT_EQ(result.nCancelFrame, 10);
    EXPECT_EQ(sink.m_mapFrames.rbegin()->first, 10);
}

TEST_F(RenderLoop, AStopBeforeTheFirstOutputFrameEndsTheStepsWithNothingWritten)
{
    // A late start, and one at the top of the int range (a saturated -start): both answer a
    // stop at the frame being stepped, and the steps are reported from the first.
    for (const int nFirst : {1000000, INT_MAX - 1})
    {
        SCOPED_TRACE(nFirst);
        CFrameColourSource source;
        CMemorySink sink;
        m_arrProgress.clear();
        m_arrStepping.clear();
        int nAsked = 0;
        const SRenderLoopResult result =
            Render({.nFirst = nFirst, .nLast = nFirst}, source, sink, [&nAsked] { return ++nAsked == 5; });
        EXPECT_TRUE(result.bCancelled);
        EXPECT_EQ(result.nFramesWritten, 0);
        EXPECT_EQ(result.nCancelFrame, nFirst) << "the log says no frame was rendered";
        EXPECT_EQ(source.m_arrCalls.size(), 5u);
        EXPECT_TRUE(sink.m_mapFrames.empty());
        EXPECT_TRUE(m_arrProgress.empty()) << "no frame was written";
        ASSERT_FALSE(m_arrStepping.empty());
        EXPECT_EQ(m_arrStepping.front(), std::make_pair(1, nFirst));
    }
}

// Frames past the window's spin limit of 65,536 are frames like any other: a two-hour project at
// 30 fps ends at frame 216,000.
TEST(RenderFrameRangeTest, ClampsBelowZeroAndNeverWraps)
{
    struct SCase
    {
        int nFirst, nLast, nWantFirst, nWantLast;
    };
    const SCase CASES[] = {{-1, 5, 0, 5},
                           {7, 3, 7, 7},
                           {65536, 65540, 65536, 65540},
                           {65535, 65535, 65535, 65535},
                           {0, 215999, 0, 215999},
                           {99999, 99999, 99999, 99999},
                           {4, 9, 4, 9},
                           {INT_MAX - 1, INT_MAX - 1, INT_MAX - 1, INT_MAX - 1}};
    for (const SCase& c : CASES)
    {
        int nFirst = c.nFirst, nLast = c.nLast;
        RenderFrameRange(nFirst, nLast);
        EXPECT_EQ(nFirst, c.nWantFirst);
        EXPECT_EQ(nLast, c.nWantLast);
    }
}

// A render held to fewer cores (taskset, a container) starts fewer encoders and rasterizer
// threads; between them they take every core, each at least one from two cores up, and the
// still type that costs more to encode gets more encoders. A thread count the user gave the
// rasterizer stands.
TEST(RenderCoresTest, EncodersAndRasterizerShareTheCoresTheProcessMayUse)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    std::vector<int> arrCpus;
    for (int n = 0; n < CPU_SETSIZE; ++n)
    {
        if (CPU_ISSET(n, &all))
            arrCpus.push_back(n);
    }
    const char* pszUser = getenv("LP_NUM_THREADS");
    const std::string strUser = pszUser != nullptr ? pszUser : "";

    using lvmedia::OutputType;
    struct SCase
    {
        int nCores;
        OutputType eType;
        int nWantEncoders, nWantRasterizer;
        bool bWantBehind; // the encoders run behind the drawing
    };
    const SCase CASES[] = {
        {1, OutputType::Png, 1, 1, false},   {1, OutputType::Movie, 1, 1, false},
        {2, OutputType::Png, 1, 2, false},   {2, OutputType::Movie, 1, 2, false},
        {3, OutputType::Png, 2, 2, false},   {3, OutputType::Targa, 1, 3, false},
        {3, OutputType::Movie, 2, 2, false}, {4, OutputType::Png, 2, 3, true},
        {5, OutputType::Png, 3, 3, true},    {8, OutputType::Png, 5, 4, true},
        {8, OutputType::Jpeg, 2, 7, true},   {8, OutputType::Targa, 2, 7, true},
        {8, OutputType::Movie, 4, 5, true},
    };
    int nNotRun = 0;
    for (const SCase& c : CASES)
    {
        if (c.nCores > int(arrCpus.size()))
        {
            ++nNotRun;
            continue;
        }
        SCOPED_TRACE(std::to_string(c.nCores) + " cores, output type " + std::to_string(int(c.eType)));
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int n = 0; n < c.nCores; ++n)
            CPU_SET(arrCpus[size_t(n)], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof(some), &some), 0);
        unsetenv("LP_NUM_THREADS");
        EXPECT_EQ(RenderEncodeThreads(c.eType), c.nWantEncoders);
        EXPECT_EQ(RenderEncodersRunBehind(RenderEncodeThreads(c.eType)), c.bWantBehind);
        RenderSharesCores(c.eType);
        EXPECT_STREQ(getenv("LP_NUM_THREADS"), std::to_string(c.nWantRasterizer).c_str());
        setenv("LP_NUM_THREADS", "7", 1);
        RenderSharesCores(c.eType);
        EXPECT_STREQ(getenv("LP_NUM_THREADS"), "7");
    }

    // From two cores up no split leaves either side without a core, and together they take
    // at least the cores plus the one the render thread leaves while it waits for the
    // rasterizer, the rasterizer never more threads than there are cores.
    for (int nCores = 2; nCores <= int(arrCpus.size()); ++nCores)
    {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int n = 0; n < nCores; ++n)
            CPU_SET(arrCpus[size_t(n)], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof(some), &some), 0);
        for (int t = int(OutputType::Movie); t <= int(OutputType::Tiff); ++t)
        {
            unsetenv("LP_NUM_THREADS");
            RenderSharesCores(OutputType(t));
            const int nEncoders = RenderEncodeThreads(OutputType(t));
            const int nRasterizer = std::atoi(getenv("LP_NUM_THREADS"));
            EXPECT_GE(nEncoders, 1) << nCores << " cores, type " << t;
            EXPECT_GE(nRasterizer, 1) << nCores << " cores, type " << t;
            EXPECT_GE(nEncoders + nRasterizer, nCores + 1) << "type " << t;
            EXPECT_LE(nRasterizer, nCores) << "type " << t;
        }
        EXPECT_GE(RenderEncodeThreads(OutputType::Png), RenderEncodeThreads(OutputType::Targa)) << nCores;
        EXPECT_GE(RenderEncodeThreads(OutputType::Png), RenderEncodeThreads(OutputType::Movie)) << nCores;
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof(all), &all), 0);
    if (pszUser != nullptr)
        setenv("LP_NUM_THREADS", strUser.c_str(), 1);
    else
        unsetenv("LP_NUM_THREADS");
    if (nNotRun > 0)
        GTEST_SKIP() << nNotRun << " rows need more cores than the " << arrCpus.size()
                     << " this process may use and did not run";
}

namespace
{
// A test file's bytes.
struct SEncodedBytes : IEncodedFrame
{
    explicit SEncodedBytes(std::vector<uint8_t> arr) : arrBytes(std::move(arr)) {}
    std::vector<uint8_t> arrBytes;
};

// Encodes side by side and records the order frames are stored in; each file's second byte is
// its frame number.
class CSideBySideSinkBase : public IFrameSink
{
public:
    void WriteFrame(const lvmedia::RgbaView&, int) override
    {
        ADD_FAILURE() << "a side-by-side sink got WriteFrame";
    }
    void Finish() override {}
    void StoreFrame(IEncodedFrame& encoded, int nNumber) override
    {
        std::lock_guard lock(m_mutex);
        EXPECT_EQ(static_cast<SEncodedBytes&>(encoded).arrBytes[1], uint8_t(nNumber));
        m_arrStored.push_back(nNumber);
    }

    std::mutex m_mutex;
    std::vector<int> m_arrStored;
};

// Encodes on four threads, the earlier frames slowest, so later frames are ready first; one
// frame can be made to fail.
class CSideBySideSink : public CSideBySideSinkBase
{
public:
    int EncodeThreads() const override { return 4; }
    std::unique_ptr<IEncodedFrame> EncodeFrame(const lvmedia::RgbaView& frame, int nNumber) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(4 * (4 - nNumber % 4)));
        if (nNumber == m_nFailing)
            throw std::runtime_error("cannot encode");
        return std::make_unique<SEncodedBytes>(std::vector<uint8_t>{frame.m_pPixels[0], uint8_t(nNumber)});
    }

    int m_nFailing = 0;
};
} // namespace

// The writers store in frame order whatever order encoding ends in; a cancel still stores
// every frame handed over, and after a failed frame nothing later is stored.
TEST_F(RenderLoop, SideBySideWritersStoreInOrderUpToACancelOrAFailure)
{
    // Read in turn, and read beside the drawing.
    for (const bool bAnyBuffer : {false, true})
    {
        SCOPED_TRACE(bAnyBuffer ? "read beside" : "read in turn");
        CFrameColourSource source;
        source.m_bAnyBuffer = bAnyBuffer;
        CSideBySideSink sink;
        int nAsked = 0;
        const SRenderLoopResult result =
            Render({.nFirst = 0, .nLast = 39}, source, sink, [&nAsked] { return ++nAsked == 13; });
        EXPECT_TRUE(result.bCancelled);
        EXPECT_EQ(result.nFramesWritten, 13);
        std::vector<int> expected(13);
        std::iota(expected.begin(), expected.end(), 1);
        EXPECT_EQ(sink.m_arrStored, expected);
    }
    for (const bool bAnyBuffer : {false, true})
    {
        SCOPED_TRACE(bAnyBuffer ? "read beside" : "read in turn");
        CFrameColourSource source;
        source.m_bAnyBuffer = bAnyBuffer;
        CSideBySideSink sink;
        sink.m_nFailing = 6;
        m_arrProgress.clear();
        EXPECT_THROW(Render({.nFirst = 0, .nLast = 39}, source, sink), std::runtime_error);
        EXPECT_EQ(sink.m_arrStored, (std::vector<int>{1, 2, 3, 4, 5}));
        // The last count told is the files stored: frames handed to the writers after the
        // failed one were drawn but are taken back.
        ASSERT_FALSE(m_arrProgress.empty());
        EXPECT_EQ(m_arrProgress.back(), std::make_pair(5, 40));
    }
}

namespace
{
// Two writers; the first frame's encoding holds on until frame 3 has been encoded, which only
// happens if the other writer goes on to frame 3 while frame 2 waits for its turn.
class CSlowFirstFrameSink : public CSideBySideSinkBase
{
public:
    int EncodeThreads() const override { return 2; }
    std::unique_ptr<IEncodedFrame> EncodeFrame(const lvmedia::RgbaView&, int nNumber) override
    {
        std::unique_lock lock(m_mutex);
        if (nNumber == 1)
            m_bThirdBeforeFirst =
                m_encoded.wait_for(lock, std::chrono::seconds(5), [this] { return m_bThirdDone; });
        if (nNumber == 3)
            m_bThirdDone = true;
        m_encoded.notify_all();
        return std::make_unique<SEncodedBytes>(std::vector<uint8_t>{0, uint8_t(nNumber)});
    }

    std::condition_variable m_encoded;
    bool m_bThirdDone = false;
    bool m_bThirdBeforeFirst = false;
};
} // namespace

// A writer whose frame is encoded early goes on with the next one instead of waiting for a slow
// frame before it to be stored: the writers stay busy, and the files are still stored in order.
TEST_F(RenderLoop, AWriterDoesNotWaitForASlowerFrameBeforeItsOwn)
{
    CFrameColourSource source;
    CSlowFirstFrameSink sink;
    const SRenderLoopResult result = Render({.nFirst = 0, .nLast = 5}, source, sink);
    EXPECT_EQ(result.nFramesWritten, 6);
    EXPECT_TRUE(sink.m_bThirdBeforeFirst);
    EXPECT_EQ(sink.m_arrStored, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

namespace
{
// Three writers; records on which thread the warm-up and each frame's encoding ran, and whether
// the warm-up's frame was blank and of the render's size.
class CWarmedSink : public CSideBySideSinkBase
{
public:
    int EncodeThreads() const override { return 3; }
    void WarmEncoder(const lvmedia::RgbaView& blank) noexcept override
    {
        bool bBlank = blank.m_nWidth == m_nWidth && blank.m_nHeight == m_nHeight;
        for (int y = 0; bBlank && y < blank.m_nHeight; ++y)
        {
            const uint8_t* pRow = blank.m_pPixels + blank.m_nStride * y;
            bBlank = std::all_of(pRow, pRow + size_t(blank.m_nWidth) * 4, [](uint8_t b) { return b == 0; });
        }
        std::lock_guard lock(m_mutex);
        m_arrEvents.push_back({std::this_thread::get_id(), 0, bBlank});
    }
    std::unique_ptr<IEncodedFrame> EncodeFrame(const lvmedia::RgbaView& frame, int nNumber) override
    {
        std::lock_guard lock(m_mutex);
        m_arrEvents.push_back({std::this_thread::get_id(), nNumber, false});
        return std::make_unique<SEncodedBytes>(std::vector<uint8_t>{frame.m_pPixels[0], uint8_t(nNumber)});
    }

    struct SEvent
    {
        std::thread::id thread;
        int nNumber = 0; // 0: the warm-up
        bool bBlank = false;
    };
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<SEvent> m_arrEvents;
};
} // namespace

// Each writer first encodes a blank frame of the render's size, before any frame of its own, and
// only once; the frames are encoded and stored as without it, read in turn or beside the drawing,
// with alpha or without, small frames and frames too big for the heap.
TEST_F(RenderLoop, EachWriterWarmsUpOnABlankFrameBeforeItsFirst)
{
    struct SCase
    {
        const char* pszName;
        int nWidth, nHeight;
        bool bAnyBuffer, bAlpha;
    };
    for (const SCase& c :
         {SCase{"small, read in turn", 8, 4, false, false}, SCase{"small, read beside", 8, 4, true, false},
          SCase{"large, read beside", 640, 480, true, false},
          SCase{"large, with alpha", 640, 480, false, true}})
    {
        SCOPED_TRACE(c.pszName);
        CFrameColourSource source;
        source.m_bAnyBuffer = c.bAnyBuffer;
        CWarmedSink sink;
        sink.m_nWidth = c.nWidth;
        sink.m_nHeight = c.nHeight;
        const SRenderLoopResult result = Render(
            {.nWidth = c.nWidth, .nHeight = c.nHeight, .nFirst = 1, .nLast = 9, .bSaveAlpha = c.bAlpha},
            source, sink);
        EXPECT_EQ(result.nFramesWritten, 9);
        EXPECT_EQ(sink.m_arrStored, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10}));

        std::map<std::thread::id, int> warmed; // a thread's warm-ups
        std::set<int> encoded;
        for (const CWarmedSink::SEvent& e : sink.m_arrEvents)
        {
            if (e.nNumber == 0)
            {
                EXPECT_TRUE(e.bBlank);
                ++warmed[e.thread];
                continue;
            }
            EXPECT_EQ(warmed[e.thread], 1) << "frame " << e.nNumber << " encoded on a thread not warmed once";
            encoded.insert(e.nNumber);
        }
        EXPECT_EQ(warmed.size(), 3u);
        for (const auto& [thread, nWarmUps] : warmed)
            EXPECT_EQ(nWarmUps, 1);
        EXPECT_EQ(encoded.size(), 9u);
    }
}
