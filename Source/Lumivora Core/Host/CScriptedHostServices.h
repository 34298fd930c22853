// Host services for tests: answers are queued in advance, the clocks stand still until the
// test moves them, and everything the core showed or asked is recorded for assertions.
#pragma once

#include "CHostServices.h"

#include <deque>
#include <optional>
#include <set>

class CScriptedHostServices : public CHostServices
{
public:
    struct SMessage
    {
        std::string strText;
        int nType;
        int nResult;
    };
    struct SLogLine
    {
        LvLogLevel level;
        std::string strText;
    };

    // The next message box returns answer; with the queue empty a box gets
    // Lv_DefaultMessageBoxAnswer(type).
    void QueueAnswer(int answer);
    // The next file chooser returns path; QueueCancel makes it return kUserCanceledErr, as
    // does an empty queue.
    void QueueFile(const std::string& path);
    void QueueCancel();
    void SetPressed(unsigned short keyCode, bool pressed);
    void SetTicks(uint32_t ticks) { m_nTicks = ticks; }
    void AdvanceTicks(uint32_t ticks) { m_nTicks += ticks; }
    void SetTime(int64_t seconds) { m_nTime = seconds; }

    int MessageBox(const std::string& text, int type) override;
    int GetOneFileWithPreview(const std::vector<uint32_t>& fileTypes, std::string& path) override;
    bool IsPressed(unsigned short keyCode) override;
    uint32_t TickCount() override { return m_nTicks; }
    int64_t Time() override { return m_nTime; }
    void Log(LvLogLevel level, const std::string& text) override;
    bool CanAskUser() override { return m_bCanAskUser; }
    bool IsShowingAlphaView() override { return m_bAlphaView; }
    // Plays a program without a person (a command-line render), or a stage in its alpha view.
    bool m_bCanAskUser = true;
    bool m_bAlphaView = false;
    CLvObArray* GetStageLayers() override { return m_pStageLayers; }
    int GetCurrentLayerIndex() override { return m_nCurrentLayer; }
    CLvObArray* m_pStageLayers = nullptr; // not owned
    int m_nCurrentLayer = -1;

    std::vector<SMessage> m_arrMessages;
    std::vector<SLogLine> m_arrLog;
    std::vector<std::vector<uint32_t>> m_arrFileRequests;
    std::size_t PendingAnswers() const { return m_answers.size() + m_files.size(); }

private:
    std::deque<int> m_answers;
    std::deque<std::optional<std::string>> m_files;
    std::set<unsigned short> m_pressed;
    uint32_t m_nTicks = 0;
    int64_t m_nTime = 0;
};
