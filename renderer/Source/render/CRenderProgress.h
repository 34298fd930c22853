// Progress of a render on standard error: "Frame n of N" with the elapsed and the remaining
// time, n counting the frames written. Before the first of them, while the project is stepped
// there from frame 0, a line of its own says so. On a terminal the line is rewritten in place
// at every report. Into a file or a pipe a line is written at most about once a second, plus
// the last frame's, so a log of the run reads top to bottom without a line per frame.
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

    // nStepped of nToStep frames stepped towards the first frame to write (nToStep, 0-based).
    void Stepping(int nStepped, int nToStep);
    void Frame(int nDone, int nTotal);
    // Ends the progress: an in-place line is closed so that later messages start on a line of
    // their own; otherwise the last frame reported, when its line was held back, is written.
    void End();

    // "Frame 3 of 10  elapsed 00:00:06  remaining 00:00:14"; the remaining time is
    // total x t / done - t (1000 seconds before the first frame is done), t the seconds spent
    // on the frames: the elapsed time less the stepping before them (-1: none).
    static std::string Text(int nDone, int nTotal, long nElapsed, long nFramesElapsed = -1);
    // "Stepping the simulation to frame 60: 20 of 59 frames stepped  elapsed 00:00:01"; from
    // kSayLengthAfter seconds on, with "  remaining 00:00:02 before the first frame" while
    // frames are left to step.
    static std::string SteppingText(int nStepped, int nToStep, long nElapsed);
    // The seconds the rest of the stepping will take at the pace so far; -1 before
    // kSayLengthAfter seconds have passed, and when it is done.
    static long SteppingRemaining(int nStepped, int nToStep, long nElapsed);
    // "00:12:05", and from a day on "3 days 04:00:00".
    static std::string LongDuration(long nSeconds);
    static constexpr long kSayLengthAfter = 3;

private:
    // One report: its line, and whether it may be held back into a file or a pipe.
    void Report(const std::string& strText, bool bStepping, bool bAlways, long long nNow);
    void Write(const std::string& strText, bool bStepping);

    std::FILE* m_pOut;
    bool m_bInPlace;
    Clock m_clock;
    long long m_nStart;
    // When the stepping before the first frame to write ended (the start when there was none).
    long long m_nFramesStart;
    bool m_bLineOpen = false;
    bool m_bSteppingLine = false; // the line last written is a stepping line
    // Not in place: when the last line was written, and the frame line held back since.
    long long m_nWritten = 0;
    bool m_bWrittenOnce = false;
    std::string m_strHeld;
};
