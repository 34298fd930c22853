#include "CRenderLog.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

namespace
{
const char* const kLogPrefix = "com.sparkwright";
// Numbers are written with four digits, so 10,000 files is the most one folder can take.
constexpr int kMaxLogNumber = 9999;

std::string TwoDigits(long n)
{
    std::string str = std::to_string(n);
    return str.size() < 2 ? "0" + str : str;
}

// The 24-character asctime form ("Wed Jun 30 21:49:08 1993"), spelled out here because the
// C library's names follow the locale and the log is read the same everywhere.
std::string AsciiTime(std::time_t t)
{
    static const char* const DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return {};
    std::string strDay = std::to_string(tm.tm_mday);
    if (strDay.size() < 2)
        strDay = " " + strDay;
    return std::string(DAYS[tm.tm_wday]) + " " + MONTHS[tm.tm_mon] + " " + strDay + " " +
           TwoDigits(tm.tm_hour) + ":" + TwoDigits(tm.tm_min) + ":" + TwoDigits(tm.tm_sec) + " " +
           std::to_string(tm.tm_year + 1900);
}

std::string FixedTwoPlaces(double f)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, f, std::chars_format::fixed, 2);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.00");
}

struct SLogFacts
{
    const CRenderSettings& settings;
    std::time_t tStarted;
    std::time_t tFinished;
};

int FrameCount(const CRenderSettings& s)
{
    return s.m_nOutputLast - s.m_nOutputFirst + 1;
}

std::string ComposeTotalTime(const SLogFacts& facts)
{
    const long nSeconds = long(facts.tFinished - facts.tStarted);
    // A range that ends before it starts renders nothing; the average then has no divisor
    // and is shown over one frame rather than as infinity.
    const int nFrames = FrameCount(facts.settings) > 0 ? FrameCount(facts.settings) : 1;
    return "Total render time:  " + TwoDigits(nSeconds / 3600) + ":" + TwoDigits(nSeconds % 3600 / 60) + ":" +
           TwoDigits(nSeconds % 60) +
           "\n(average time per frame:  " + FixedTwoPlaces(double(nSeconds) / nFrames) + " s)";
}

std::string ComposeCancelled(const SLogFacts& facts)
{
    const CRenderSettings& s = facts.settings;
    return "Render cancelled by user after frame " + std::to_string(s.m_nOutputLast) + " (" +
           std::to_string(s.m_nOutputLast - s.m_nOutputFirst) + " frames rendered).\n";
}

std::string ComposeStarted(const SLogFacts& facts)
{
    return "\nRender started: " + AsciiTime(facts.tStarted) + "\n";
}

std::string ComposeFinished(const SLogFacts& facts)
{
    return "\nRender finished: " + AsciiTime(facts.tFinished) + "\n";
}

std::string ComposeFacts(const SLogFacts& facts)
{
    const CRenderSettings& s = facts.settings;
    std::string str = "Input:  " + s.m_strProjectPath + "\nOutput: " + s.m_strOutputPath + "\n\n" +
                      std::to_string(FrameCount(s)) + " frames (" + std::to_string(s.m_nOutputFirst + 1) +
                      " to " + std::to_string(s.m_nOutputLast + 1) +
                      ")\nOutput size: " + std::to_string(s.m_nStageWidth) + " x " +
                      std::to_string(s.m_nStageHeight) + "\n";
    if (s.m_bSaveAlpha)
        str += "Saving alpha channel\n";
    if (s.m_nMotionBlur)
        str += std::string("Project uses ") + (s.m_nHQBlur ? "HQ" : "regular") + " motion blur (" +
               std::to_string(s.m_nBlurSubFrames - 1) + " extra frames)\n";
    // An unattended run is one nobody watches; who started it is all the log can say truly:
    // LvRender itself cannot tell a queue's job from a command typed at a shell.
    if (s.m_bBatch)
        str += s.m_bFromLV ? "Rendered for Lumivora, unattended\n"
                           : "Rendered from the command line, unattended\n";
    str += s.m_bHardwareGL ? "Using hardware acceleration\n" : "Using software rendering\n";
    return str;
}

// Every entry: a fixed text (written with its line feed) or a composer for the entries that
// carry values. Only the total-time entry, always the last, ends without a line feed.
struct SLogEntry
{
    int nCode;
    const char* pszText;
    std::string (*pfnCompose)(const SLogFacts&);
};

const SLogEntry LOG_ENTRIES[] = {
    {kLogTotalTime, nullptr, ComposeTotalTime},
    {kLogExtraArguments, "warning: extra arguments -- ignored", nullptr},
    {kLogBadInputFile, "error: missing or invalid input file", nullptr},
    {kLogBadStartFrame, "warning: invalid start frame -- adjusting to 1", nullptr},
    {kLogBadEndFrame, "warning: invalid end frame -- adjusting to start frame + 1", nullptr},
    {kLogCancelled, nullptr, ComposeCancelled},
    {kLogRenderStarted, nullptr, ComposeStarted},
    {kLogRenderFinished, nullptr, ComposeFinished},
    {kLogRenderFacts, nullptr, ComposeFacts},
    {kLogAlphaNotPossible, "warning: alpha channel output not possible with this file type.", nullptr},
};

std::string LogFileName(int n)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, ".rlog%04d.txt", n);
    return kLogPrefix + std::string(buffer);
}
} // namespace

std::filesystem::path RenderLogFolder()
{
    // A relative XDG_STATE_HOME is invalid by the base-directory rules and is ignored.
    const char* pszState = std::getenv("XDG_STATE_HOME");
    if (pszState && pszState[0] == '/')
        return std::filesystem::path(pszState) / "sparkwright";
    const char* pszHome = std::getenv("HOME");
    if (pszHome && pszHome[0] == '/')
        return std::filesystem::path(pszHome) / ".local" / "state" / "sparkwright";
    return {};
}

CRenderLog::CRenderLog(const CRenderSettings& settings, Clock clock)
    : m_settings(settings), m_clock(clock ? std::move(clock) : Clock([] { return std::time(nullptr); }))
{
}

void CRenderLog::OpenLog()
{
    if (!m_settings.m_bLog || IsOpen())
        return;
    const std::filesystem::path folder = RenderLogFolder();
    if (folder.empty())
        return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return;
    // Exclusive creation picks the first free number and can never reuse or append to an
    // earlier log, even when another run creates one at the same moment.
    for (int n = 0; n <= kMaxLogNumber; ++n)
    {
        const std::filesystem::path path = folder / LogFileName(n);
        std::FILE* pFile = std::fopen(path.c_str(), "wx");
        if (pFile)
        {
            m_pFile.reset(pFile);
            m_path = path;
            Write("LvRender logfile\n" + std::string(22, '-') + "\n");
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

void CRenderLog::CloseLog()
{
    m_pFile.reset();
}

void CRenderLog::Log(int code)
{
    if (!m_settings.m_bLog)
        return;
    if (code == kLogRenderStarted)
        m_tStarted = m_clock();
    else if (code == kLogRenderFinished)
        m_tFinished = m_clock();
    for (const SLogEntry& entry : LOG_ENTRIES)
    {
        if (entry.nCode != code)
            continue;
        const SLogFacts facts{m_settings, m_tStarted, m_tFinished};
        Write(entry.pfnCompose ? entry.pfnCompose(facts) : std::string(entry.pszText) + "\n");
        return;
    }
}

void CRenderLog::LogText(const std::string& strText)
{
    if (m_settings.m_bLog)
        Write(strText + "\n");
}

void CRenderLog::Write(const std::string& strText)
{
    if (!m_pFile)
        return;
    std::fwrite(strText.data(), 1, strText.size(), m_pFile.get());
    // Flushed per entry so that a run that ends abruptly still leaves its log behind.
    std::fflush(m_pFile.get());
}
