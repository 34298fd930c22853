/*
 * Sends the core's messages to the console and the render log, each distinct line once, with
 * m_setSaid as the memory. Once a message function is set, MessageBox logs the text and asks that
 * function every time, repeated or not.
 */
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

bool CRenderHostServices::FirstTime(const std::string& strLine)
{
    return m_setSaid.insert(strLine).second;
}

int CRenderHostServices::MessageBox(const std::string& text, int type)
{
    if (m_showMessage)
    {
        if (m_pLog)
            m_pLog->LogText(LogLine(LvLogLevel::kInfo, text));
        return m_showMessage(text, type);
    }
    if (type == kMsgBoxOKOnly)
    {
        Log(LvLogLevel::kWarning, text);
        return kMsgBoxOK;
    }
    // A repeated question takes the default answer silently. Its key has no prefix, so an info
    // line with the same words, already logged, counts as the first time.
    if (!FirstTime(LogLine(LvLogLevel::kInfo, text)))
        return Lv_DefaultMessageBoxAnswer(type);
    if (m_pLog)
        m_pLog->LogText(LogLine(LvLogLevel::kInfo, text));
    return CConsoleHostServices::MessageBox(text, type);
}

void CRenderHostServices::Log(LvLogLevel level, const std::string& text)
{
    const std::string line = LogLine(level, text);
    if (!FirstTime(line))
        return;
    CConsoleHostServices::Log(level, text);
    if (m_pLog)
        m_pLog->LogText(line);
}
