#include "support_RenderTest.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

CArgs::CArgs(std::initializer_list<std::string> args)
{
    m_arrStrings.push_back("LvRender");
    m_arrStrings.insert(m_arrStrings.end(), args.begin(), args.end());
    for (const std::string& str : m_arrStrings)
        m_arrPointers.push_back(str.c_str());
}

std::vector<std::filesystem::path> CTempStateHome::LogFiles() const
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(LogFolder(), ec))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> FileNamesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

size_t Occurrences(const std::string& strText, const std::string& strWhat)
{
    size_t n = 0;
    for (size_t nAt = strText.find(strWhat); nAt != std::string::npos; nAt = strText.find(strWhat, nAt + 1))
        ++n;
    return n;
}

std::vector<std::string> LinesOf(const std::string& strText)
{
    std::vector<std::string> lines;
    size_t nStart = 0;
    for (size_t nEnd; (nEnd = strText.find('\n', nStart)) != std::string::npos; nStart = nEnd + 1)
        lines.push_back(strText.substr(nStart, nEnd - nStart));
    if (nStart < strText.size())
        lines.push_back(strText.substr(nStart));
    return lines;
}

namespace
{
bool IsAsciiTime(const std::string& str)
{
    // "Thu Jun 18 10:00:00 2026"
    if (str.size() != 24)
        return false;
    for (size_t i : {3u, 7u, 10u, 19u})
        if (str[i] != ' ')
            return false;
    return str[13] == ':' && str[16] == ':';
}
} // namespace

std::string MaskStartTimes(const std::string& strLog)
{
    const std::string kLabel = "Render started: ";
    std::string str = strLog;
    for (size_t n = str.find(kLabel); n != std::string::npos; n = str.find(kLabel, n + 1))
    {
        const size_t nTime = n + kLabel.size();
        if (IsAsciiTime(str.substr(nTime, 24)))
            str.replace(nTime, 24, "<time>");
    }
    return str;
}
