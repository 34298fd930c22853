// The progress lines of a command-line render: rewritten in place on a terminal, and into a file
// or a pipe a line at most about once a second plus the last one.
#include "CRenderProgress.h"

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

std::vector<std::string> Lines(const std::string& str)
{
    std::vector<std::string> lines;
    size_t nStart = 0;
    for (size_t nEnd; (nEnd = str.find('\n', nStart)) != std::string::npos; nStart = nEnd + 1)
        lines.push_back(str.substr(nStart, nEnd - nStart));
    return lines;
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
        const std::vector<std::string> lines = Lines(strText);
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
