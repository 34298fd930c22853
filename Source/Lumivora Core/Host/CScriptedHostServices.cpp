/*
 * Plays back scripted replies in first-in, first-out order. Message boxes draw from one queue and
 * file choosers from another, so the two kinds of call can interleave without taking each other's
 * replies.
 */
#include "CScriptedHostServices.h"

void CScriptedHostServices::QueueAnswer(int answer)
{
    m_answers.push_back(answer);
}

void CScriptedHostServices::QueueFile(const std::string& path)
{
    m_files.emplace_back(path);
}

void CScriptedHostServices::QueueCancel()
{
    m_files.emplace_back(std::nullopt);
}

void CScriptedHostServices::SetPressed(unsigned short keyCode, bool pressed)
{
    if (pressed)
        m_pressed.insert(keyCode);
    else
        m_pressed.erase(keyCode);
}

int CScriptedHostServices::MessageBox(const std::string& text, int type)
{
    int answer = Lv_DefaultMessageBoxAnswer(type);
    if (!m_answers.empty())
    {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    // Recorded after the answer is settled, so nResult holds what the caller got, queued or
    // default.
    m_arrMessages.push_back({text, type, answer});
    return answer;
}

int CScriptedHostServices::GetOneFileWithPreview(const std::vector<uint32_t>& fileTypes, std::string& path)
{
    m_arrFileRequests.push_back(fileTypes);
    if (m_files.empty())
        return kUserCanceledErr;
    // Copied, not referenced, because pop_front destroys the element. Both cancel returns leave
    // path untouched.
    const std::optional<std::string> next = m_files.front();
    m_files.pop_front();
    if (!next)
        return kUserCanceledErr;
    path = *next;
    return 0;
}

bool CScriptedHostServices::IsPressed(unsigned short keyCode)
{
    return m_pressed.count(keyCode) != 0;
}

void CScriptedHostServices::Log(LvLogLevel level, const std::string& text)
{
    m_arrLog.push_back({level, text});
}
