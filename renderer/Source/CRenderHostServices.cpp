#include "CRenderHostServices.h"

namespace
{
std::string LogLine(LvLogLevel level, const std::string& text)
{
    std::string line = (level == LvLogLevel::kError     ? "error: "
                        : level == LvLogLevel::kWarning ? "warning: "
                                                        : "") +
                       text;
    for (char& c : line)
        if (c == '\r')
            c = '\n';
    return line;
}
} // namespace

int CRenderHostServices::MessageBox(const std::string& text, int type)
{
    if (m_pLog)
        m_pLog->LogText(LogLine(LvLogLevel::kInfo, text));
    if (m_showMessage)
        return m_showMessage(text, type);
    return CConsoleHostServices::MessageBox(text, type);
}

void CRenderHostServices::Log(LvLogLevel level, const std::string& text)
{
    const std::string line = LogLine(level, text);
    if (line == m_strLast)
        return;
    m_strLast = line;
    CConsoleHostServices::Log(level, text);
    if (m_pLog)
        m_pLog->LogText(line);
}
