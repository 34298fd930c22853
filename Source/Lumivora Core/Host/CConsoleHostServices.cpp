/*
 * Answers host requests in a process with nobody to ask: questions get a fixed answer, file
 * choices are reported as cancelled and keys as not held. Messages and log lines share one output
 * stream, flushed after each write, and the tick count runs from this object's construction.
 */
#include "CConsoleHostServices.h"

#include <ctime>

namespace
{

// Message texts use '\r' for line breaks; a terminal wants '\n'.
std::string ForTerminal(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c == '\r')
            c = '\n';
    return out;
}

const char* LevelName(LvLogLevel level)
{
    switch (level)
    {
    case LvLogLevel::kWarning:
        return "warning";
    case LvLogLevel::kError:
        return "error";
    case LvLogLevel::kInfo:
        break;
    }
    return "info";
}

} // namespace

CConsoleHostServices::CConsoleHostServices(std::FILE* out)
    : m_pOut(out), m_tStart(std::chrono::steady_clock::now())
{
}

std::FILE* CConsoleHostServices::Out() const
{
    // A null stream stays null in the member and is resolved to standard error at each write.
    return m_pOut ? m_pOut : stderr;
}

int CConsoleHostServices::MessageBox(const std::string& text, int type)
{
    const int answer = Lv_DefaultMessageBoxAnswer(type);
    const char* shown =
        type == kMsgBoxYesNo ? (answer == kMsgBoxOK ? "Yes" : "No") : (answer == kMsgBoxOK ? "OK" : "Cancel");
    // A yes/no question is followed by [answered No], a notice by [answered OK], so the output
    // shows which answer the caller received.
    std::fprintf(Out(), "%s\n[answered %s]\n", ForTerminal(text).c_str(), shown);
    std::fflush(Out());
    return answer;
}

int CConsoleHostServices::GetOneFileWithPreview(const std::vector<uint32_t>&, std::string&)
{
    std::fprintf(Out(), "warning: a file was asked for, but there is no display to choose one\n");
    std::fflush(Out());
    return kUserCanceledErr;
}

bool CConsoleHostServices::IsPressed(unsigned short)
{
    return false;
}

uint32_t CConsoleHostServices::TickCount()
{
    const auto elapsed = std::chrono::steady_clock::now() - m_tStart;
    // The cast to whole ticks truncates: 50 ms gives 3 and 60 ms still gives 3. Narrowing to 32
    // bits afterwards wraps modulo 2^32.
    const auto ticks = std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 60>>>(elapsed);
    return static_cast<uint32_t>(ticks.count());
}

int64_t CConsoleHostServices::Time()
{
    return static_cast<int64_t>(std::time(nullptr));
}

void CConsoleHostServices::Log(LvLogLevel level, const std::string& text)
{
    std::fprintf(Out(), "%s: %s\n", LevelName(level), ForTerminal(text).c_str());
    std::fflush(Out());
}
