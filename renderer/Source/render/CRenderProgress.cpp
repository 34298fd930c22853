#include "CRenderProgress.h"

#include <chrono>
#include <cstdint>

namespace
{
// The remaining time shown before any frame is done, as the window's readout does.
constexpr long kUnknownRemaining = 1000;
// Into a file or a pipe: the least time between two progress lines. A render of 120 small frames
// takes a few seconds; a line per frame made its log mostly progress.
constexpr long long kLineInterval = 1000;

std::string HoursMinutesSeconds(long nSeconds)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02ld:%02ld:%02ld", nSeconds / 3600, nSeconds % 3600 / 60,
                  nSeconds % 60);
    return buffer;
}
} // namespace

CRenderProgress::CRenderProgress(std::FILE* pOut, bool bInPlace, Clock clock)
    : m_pOut(pOut), m_bInPlace(bInPlace), m_clock(clock ? std::move(clock) : Clock([] {
          return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now().time_since_epoch())
                                            .count());
      })),
      m_nStart(m_clock()), m_nFramesStart(m_nStart)
{
}

std::string CRenderProgress::Text(int nDone, int nTotal, long nElapsed, long nFramesElapsed)
{
    const long nOnFrames = nFramesElapsed < 0 ? nElapsed : nFramesElapsed;
    const long nRemaining = nDone > 0 ? long(nTotal) * nOnFrames / nDone - nOnFrames : kUnknownRemaining;
    return "Frame " + std::to_string(nDone) + " of " + std::to_string(nTotal) + "  elapsed " +
           HoursMinutesSeconds(nElapsed) + "  remaining " + HoursMinutesSeconds(nRemaining);
}

long CRenderProgress::SteppingRemaining(int nStepped, int nToStep, long nElapsed)
{
    if (nStepped <= 0 || nStepped >= nToStep || nElapsed < kSayLengthAfter)
        return -1;
    return long(double(nElapsed) * double(nToStep - nStepped) / double(nStepped) + 0.5);
}

std::string CRenderProgress::LongDuration(long nSeconds)
{
    constexpr long kDay = 24 * 3600;
    if (nSeconds < kDay)
        return HoursMinutesSeconds(nSeconds);
    const long nDays = nSeconds / kDay;
    return std::to_string(nDays) + (nDays == 1 ? " day " : " days ") + HoursMinutesSeconds(nSeconds % kDay);
}

std::string CRenderProgress::SteppingText(int nStepped, int nToStep, long nElapsed)
{
    std::string strText = "Stepping the simulation to frame " + std::to_string(int64_t(nToStep) + 1) + ": " +
                          std::to_string(nStepped) + " of " + std::to_string(nToStep) +
                          " frames stepped  elapsed " + LongDuration(nElapsed);
    // A late start can take weeks of stepping (-start 2147483647): once the pace is known, the
    // line says how long the rest will take, so that nobody waits on it unawares.
    if (const long nRemaining = SteppingRemaining(nStepped, nToStep, nElapsed); nRemaining >= 0)
        strText += "  remaining " + LongDuration(nRemaining) + " before the first frame";
    return strText;
}

void CRenderProgress::Write(const std::string& strText, bool bStepping)
{
    if (m_bInPlace)
    {
        // The stepping line stays when the frames begin; trailing blanks wipe what a longer
        // earlier line of the same kind left.
        if (m_bLineOpen && m_bSteppingLine != bStepping)
            std::fputc('\n', m_pOut);
        std::fprintf(m_pOut, "\r%s   ", strText.c_str());
        m_bLineOpen = true;
    }
    else
        std::fprintf(m_pOut, "%s\n", strText.c_str());
    m_bSteppingLine = bStepping;
    std::fflush(m_pOut);
}

void CRenderProgress::Report(const std::string& strText, bool bStepping, bool bAlways, long long nNow)
{
    if (m_bInPlace)
    {
        Write(strText, bStepping);
        return;
    }
    // The first report is said at once, so that a reader knows the render is under way, and
    // so is the first frame after the stepping; the last frame always. A held-back stepping
    // line is not worth a line of its own later.
    if (!m_bWrittenOnce || bAlways || (m_bSteppingLine && !bStepping) || nNow - m_nWritten >= kLineInterval)
    {
        Write(strText, bStepping);
        m_bWrittenOnce = true;
        m_nWritten = nNow;
        m_strHeld.clear();
        return;
    }
    m_strHeld = bStepping ? std::string() : strText;
}

void CRenderProgress::Stepping(int nStepped, int nToStep)
{
    const long long nNow = m_clock();
    m_nFramesStart = nNow;
    Report(SteppingText(nStepped, nToStep, long((nNow - m_nStart) / 1000)), true, false, nNow);
}

void CRenderProgress::Frame(int nDone, int nTotal)
{
    const long long nNow = m_clock();
    Report(Text(nDone, nTotal, long((nNow - m_nStart) / 1000), long((nNow - m_nFramesStart) / 1000)), false,
           nDone >= nTotal, nNow);
}

void CRenderProgress::End()
{
    if (!m_strHeld.empty())
        Write(m_strHeld, false);
    m_strHeld.clear();
    if (m_bLineOpen)
        std::fputc('\n', m_pOut);
    m_bLineOpen = false;
    std::fflush(m_pOut);
}
