#include "CRenderProgress.h"

#include <chrono>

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
      m_nStart(m_clock())
{
}

std::string CRenderProgress::Text(int nDone, int nTotal, long nElapsed)
{
    const long nRemaining = nDone > 0 ? long(nTotal) * nElapsed / nDone - nElapsed : kUnknownRemaining;
    return "Frame " + std::to_string(nDone) + " of " + std::to_string(nTotal) + "  elapsed " +
           HoursMinutesSeconds(nElapsed) + "  remaining " + HoursMinutesSeconds(nRemaining);
}

void CRenderProgress::Write(int nDone, int nTotal, long long nNow)
{
    const std::string strText = Text(nDone, nTotal, long((nNow - m_nStart) / 1000));
    if (m_bInPlace)
    {
        // Trailing blanks wipe what a longer earlier line left.
        std::fprintf(m_pOut, "\r%s   ", strText.c_str());
        m_bLineOpen = true;
    }
    else
        std::fprintf(m_pOut, "%s\n", strText.c_str());
    std::fflush(m_pOut);
}

void CRenderProgress::Frame(int nDone, int nTotal)
{
    const long long nNow = m_clock();
    if (m_bInPlace)
    {
        Write(nDone, nTotal, nNow);
        return;
    }
    // The first frame is said at once, so that a reader knows the render is under way; the
    // last one always.
    if (!m_bWrittenOnce || nDone >= nTotal || nNow - m_nWritten >= kLineInterval)
    {
        Write(nDone, nTotal, nNow);
        m_bWrittenOnce = true;
        m_nWritten = nNow;
        m_nHeldDone = -1;
        return;
    }
    m_nHeldDone = nDone;
    m_nHeldTotal = nTotal;
}

void CRenderProgress::End()
{
    if (m_nHeldDone >= 0)
        Write(m_nHeldDone, m_nHeldTotal, m_clock());
    m_nHeldDone = -1;
    if (m_bLineOpen)
        std::fputc('\n', m_pOut);
    m_bLineOpen = false;
    std::fflush(m_pOut);
}
