// Progress of a render on standard error: "Frame n of N" with the elapsed and the remaining
// time. On a terminal the line is rewritten in place at every frame. Into a file or a pipe a
// line is written at most about once a second, plus the last one, so a log of the run reads
// top to bottom without a line per frame.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

class CRenderProgress
{
public:
    // Milliseconds of a steady clock.
    using Clock = std::function<long long()>;

    // The render's start is the moment of construction.
    CRenderProgress(std::FILE* pOut, bool bInPlace, Clock clock = {});

    void Frame(int nDone, int nTotal);
    // Ends the progress: an in-place line is closed so that later messages start on a line of
    // their own; otherwise the last frame reported, when its line was held back, is written.
    void End();

    // "Frame 3 of 10  elapsed 00:00:06  remaining 00:00:14"; the remaining time is
    // total x elapsed / done - elapsed (1000 seconds before the first frame is done).
    static std::string Text(int nDone, int nTotal, long nElapsed);

private:
    void Write(int nDone, int nTotal, long long nNow);

    std::FILE* m_pOut;
    bool m_bInPlace;
    Clock m_clock;
    long long m_nStart;
    bool m_bLineOpen = false;
    // Not in place: when the last line was written, and the frame held back since (-1 none).
    long long m_nWritten = 0;
    bool m_bWrittenOnce = false;
    int m_nHeldDone = -1;
    int m_nHeldTotal = 0;
};
