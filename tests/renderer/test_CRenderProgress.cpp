// The progress lines of a command-line render: rewritten in place on a terminal, and into a file
// or a pipe a line at most about once a second plus the last one.
#include "CRenderProgress.h"
#include "support_RenderTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// What the progress wrote, read back from its file.
std::string Written(std::FILE* pFile)
{
    std::rewind(pFile);
    std::string str;
    for (int ch; (ch = std::fgetc(pFile)) != EOF;)
        str += char(ch);
    return str;
}

struct SRun
{
    long long nFrameMs; // each frame's time
    int nFrames;        // the render's frames
    int nStopAfter;     // frames reported before End (a cancel before the last)
};
} // namespace

// 240 frames of 25 ms (six seconds): the first line, one a second, and the last, not 240.
TEST(RenderProgress, IntoAFileALineASecondPlusTheFirstAndTheLast)
{
    const SRun RUNS[] = {{25, 240, 240}, {25, 240, 97}, {2000, 3, 3}, {1, 1, 1}};
    for (const SRun& run : RUNS)
    {
        SCOPED_TRACE(std::to_string(run.nFrames) + " frames of " + std::to_string(run.nFrameMs) +
                     " ms, stopped after " + std::to_string(run.nStopAfter));
        std::FILE* pFile = std::tmpfile();
        ASSERT_NE(pFile, nullptr);
        long long nNow = 5000;
        {
            CRenderProgress progress(pFile, false, [&nNow] { return nNow; });
            for (int n = 1; n <= run.nStopAfter; ++n)
            {
                nNow += run.nFrameMs;
                progress.Frame(n, run.nFrames);
            }
            progress.End();
        }
        const std::string strText = Written(pFile);
        std::fclose(pFile);
        EXPECT_EQ(strText.find('\r'), std::string::npos);
        const std::vector<std::string> lines = LinesOf(strText);
        ASSERT_FALSE(lines.empty());
        const long long nMs = run.nFrameMs * run.nStopAfter;
        EXPECT_LE(lines.size(), size_t(nMs / 1000 + 2)) << strText;
        EXPECT_EQ(lines.front().rfind("Frame 1 of " + std::to_string(run.nFrames) + "  elapsed ", 0), 0u)
            << strText;
        // The last line is the frame the render ended at, with the whole time.
        const std::string strLast = CRenderProgress::Text(run.nStopAfter, run.nFrames, long(nMs / 1000));
        EXPECT_EQ(lines.back(), strLast) << strText;
    }
}

// On a terminal every frame rewrites the one line, and End leaves the cursor on a new line.
TEST(RenderProgress, OnATerminalEveryFrameRewritesTheLine)
{
    std::FILE* pFile = std::tmpfile();
    ASSERT_NE(pFile, nullptr);
    long long nNow = 0;
    {
        CRenderProgress progress(pFile, true, [&nNow] { return nNow; });
        for (int n = 1; n <= 30; ++n)
        {
            nNow += 10;
            progress.Frame(n, 30);
        }
        progress.End();
    }
    const std::string strText = Written(pFile);
    std::fclose(pFile);
    size_t nReturns = 0;
    for (char c : strText)
        nReturns += c == '\r';
    EXPECT_EQ(nReturns, 30u);
    EXPECT_EQ(strText.back(), '\n');
    EXPECT_EQ(strText.find('\n'), strText.size() - 1);
}

// A late first frame: ten seconds of stepping, reported four times a second, then two frames of
// a second each. Into a file the stepping is a line of its own at most once a second, the first
// frame is said as soon as it is written, and the time left counts the frames' own time, not
// the stepping's; on a terminal the stepping line stays when the frame line starts.
TEST(RenderProgress, SteppingToALateFrameIsALineOfItsOwn)
{
    for (const bool bInPlace : {false, true})
    {
        SCOPED_TRACE(bInPlace ? "terminal" : "file");
        std::FILE* pFile = std::tmpfile();
        ASSERT_NE(pFile, nullptr);
        long long nNow = 0;
        {
            CRenderProgress progress(pFile, bInPlace, [&nNow] { return nNow; });
            for (int n = 1; n <= 40; ++n)
            {
                nNow += 250;
                progress.Stepping(n * 25, 1000);
            }
            for (int n = 1; n <= 2; ++n)
            {
                nNow += 1000;
                progress.Frame(n, 2);
            }
            progress.End();
        }
        const std::string strText = Written(pFile);
        std::fclose(pFile);
        if (bInPlace)
        {
            EXPECT_NE(strText.find("of 1000 frames stepped  elapsed 00:00:10   \n\r"
                                   "Frame 1 of 2  elapsed 00:00:11  remaining 00:00:01"),
                      std::string::npos)
                << strText;
            continue;
        }
        const std::vector<std::string> lines = LinesOf(strText);
        ASSERT_GE(lines.size(), 3u) << strText;
        EXPECT_EQ(lines.front(),
                  "Stepping the simulation to frame 1001: 25 of 1000 frames stepped  elapsed 00:00:00");
        const size_t nStepping = lines.size() - 2;
        EXPECT_LE(nStepping, 11u) << strText;
        for (size_t i = 0; i < nStepping; ++i)
            EXPECT_EQ(lines[i].rfind("Stepping the simulation to frame 1001: ", 0), 0u) << strText;
        EXPECT_EQ(lines[nStepping], "Frame 1 of 2  elapsed 00:00:11  remaining 00:00:01");
        EXPECT_EQ(lines.back(), "Frame 2 of 2  elapsed 00:00:12  remaining 00:00:00");
    }
}

// From three seconds of stepping on, the stepping line says how long the rest will take at the
// pace so far, in days once it runs to a day or more (-start 2147483647 steps for weeks); not
// before, and not once every frame is stepped.
TEST(RenderProgress, SteppingSaysHowLongTheRestWillTake)
{
    const struct
    {
        int nStepped, nToStep;
        long nElapsed;
        const char* pszTail; // after "N of M frames stepped  elapsed "
    } CASES[] = {
        {1000, 2147483646, 3, "00:00:03  remaining 74 days 13:34:08 before the first frame"},
        {10, 100000, 9, "00:00:09  remaining 1 day 00:59:51 before the first frame"},
        {50, 1000, 3, "00:00:03  remaining 00:00:57 before the first frame"},
        {199, 200, 200, "00:03:20  remaining 00:00:01 before the first frame"},
        {25, 1000, 2, "00:00:02"},
        {0, 200, 10, "00:00:10"},
        {200, 200, 500, "00:08:20"},
        {5, 200, 200000, "2 days 07:33:20  remaining 90 days 06:40:00 before the first frame"},
    };
    for (const auto& c : CASES)
    {
        SCOPED_TRACE(testing::Message() << c.nStepped << " of " << c.nToStep << " in " << c.nElapsed);
        EXPECT_EQ(CRenderProgress::SteppingText(c.nStepped, c.nToStep, c.nElapsed),
                  "Stepping the simulation to frame " + std::to_string(int64_t(c.nToStep) + 1) + ": " +
                      std::to_string(c.nStepped) + " of " + std::to_string(c.nToStep) +
                      " frames stepped  elapsed " + c.pszTail);
    }
}
