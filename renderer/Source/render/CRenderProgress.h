// Progress of a render on standard error: "Frame n of N" with the elapsed and the remaining
// time. On a terminal the line is rewritten in place; into a file or a pipe each frame gets a
// line of its own, so a log of the run reads top to bottom.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

class CRenderProgress
{
public:
    // Whole seconds of a steady clock.
    using Clock = std::function<long()>;

    // The render's start is the moment of construction.
    CRenderProgress(std::FILE* pOut, bool bInPlace, Clock clock = {});

    void Frame(int nDone, int nTotal);
    // Ends an in-place line so that later messages start on a line of their own.
    void End();

    // "Frame 3 of 10  elapsed 00:00:06  remaining 00:00:14"; the remaining time is
    // total x elapsed / done - elapsed (1000 seconds before the first frame is done).
    static std::string Text(int nDone, int nTotal, long nElapsed);

private:
    std::FILE* m_pOut;
    bool m_bInPlace;
    Clock m_clock;
    long m_nStart;
    bool m_bLineOpen = false;
};
