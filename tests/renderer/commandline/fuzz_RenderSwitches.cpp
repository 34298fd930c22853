// The renderer's command line on arbitrary arguments: the switch grammar, the values refused
// before anything is read, every switch applied (twice, as a render run reads the line before
// and after the project), the switches it does not know, and the frame range a render then
// writes. Besides what the sanitizers find, a frame number must stay on its own side of frame
// 1 however large it is typed (a value that wraps renders billions of frames), and the range
// a render steps through must be one whose frame numbers and count fit.
// The input is the arguments after the program's name, each ended by a NUL byte.
#include "CCmdLine.h"
#include "CRenderLog.h"
#include "CRenderSettings.h"
#include "RenderSwitches.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The farthest frame a switch gives, 0-based: typed numbers stop at 2147483646 counted from 1,
// so that the frame after the last one rendered still has a number.
constexpr int kFarthestTypedFrame = INT_MAX - 2;

// A -log on the line opens no file: the log's folder would be under a plain file.
const bool gNoLogFolder = [] {
    setenv("XDG_STATE_HOME", "/dev/null/lvrender-fuzz", 1);
    return true;
}();

void Check(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

// What a whole number typed as a frame says, read digit by digit rather than as a number:
// whether it is frame 1 or later, and its value when it has at most nine digits.
struct STypedFrame
{
    bool bFromOne = false;
    bool bSmall = false;
    long long nValue = 0;
};

STypedFrame ReadTypedFrame(const std::string& strText)
{
    STypedFrame frame;
    size_t i = strText.find_first_not_of(" \t");
    const bool bNegative = strText[i] == '-';
    if (strText[i] == '+' || strText[i] == '-')
        ++i;
    while (i < strText.size() && strText[i] == '0')
        ++i;
    std::string strDigits;
    for (; i < strText.size() && strText[i] >= '0' && strText[i] <= '9'; ++i)
        strDigits += strText[i];
    frame.bFromOne = !bNegative && !strDigits.empty();
    frame.bSmall = strDigits.size() <= 9;
    for (char c : strDigits)
        frame.nValue = frame.bSmall ? frame.nValue * 10 + (c - '0') : 0;
    if (bNegative)
        frame.nValue = -frame.nValue;
    return frame;
}

// The 0-based frame a switch set, against what was typed.
void CheckFrame(const CCmdLine& cmdLine, const char* pszSwitch, int nFrame)
{
    if (!cmdLine.HasSwitch(pszSwitch))
        return;
    const STypedFrame typed = ReadTypedFrame(cmdLine.GetSafeArgument(pszSwitch, 0, ""));
    Check(typed.bFromOne == (nFrame >= 0));
    if (typed.bSmall)
        Check(nFrame == typed.nValue - 1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    constexpr size_t kMostArguments = 64;
    std::vector<std::string> arrArgs{"LvRender"};
    std::string strArg;
    for (size_t i = 0; i < nSize && arrArgs.size() <= kMostArguments; ++i)
    {
        if (pData[i] != 0)
        {
            strArg += char(pData[i]);
            continue;
        }
        arrArgs.push_back(strArg);
        strArg.clear();
    }
    std::vector<const char*> argv;
    for (const std::string& str : arrArgs)
        argv.push_back(str.c_str());
    const int argc = int(argv.size());

    UnknownSwitches(argc, argv.data());
    if (!RefusedSwitchValue(argc, argv.data()).empty())
        return 0;
    CRenderSettings settings;
    CRenderLog log(settings);
    std::vector<std::string> arrCorrections;
    if (!ParseCommandLine(argc, argv.data(), settings, log, &arrCorrections))
        return 0;
    ParseCommandLine(argc, argv.data(), settings, log);

    CCmdLine cmdLine;
    cmdLine.SplitLine(argc, argv.data());
    CheckFrame(cmdLine, "-start", settings.m_nOutputFirst);
    CheckFrame(cmdLine, "-end", settings.m_nOutputLast);
    if (settings.m_bSaveAlpha)
        Check(settings.m_fAlphaThreshold >= 0.6f && settings.m_fAlphaThreshold <= 1.0f);

    // The range stepped through: from frame 1 on, in order, and never past the farthest frame,
    // so that the numbers the log and the file names add 1 to have room.
    const SRenderRange range =
        RenderRangeOf(settings.m_nOutputFirst, settings.m_nOutputLast, settings.m_bBatch);
    Check(range.nFirst >= 0 && range.nFirst <= range.nLast && range.nLast <= kFarthestTypedFrame);
    Check(range.nFirst == std::max(settings.m_nOutputFirst, 0));
    if (settings.m_nOutputLast >= range.nFirst)
        Check(range.nLast == settings.m_nOutputLast && !range.bLastMoved);
    else
        // An unattended run renders the first frame and the one after, where there is one.
        Check(range.bLastMoved &&
              range.nLast == std::min(range.nFirst + (settings.m_bBatch ? 1 : 0), kFarthestTypedFrame));
    return 0;
}
