// Host services for programs without a display (a command-line render, tools, tests that do
// not script answers). Nothing here waits for a person: standard input is never read.
#pragma once

#include "CHostServices.h"

#include <chrono>
#include <cstdio>

class CConsoleHostServices : public CHostServices
{
public:
    // Messages and log lines go to out (standard error unless given).
    explicit CConsoleHostServices(std::FILE* out = nullptr);

    // Writes the text and returns Lv_DefaultMessageBoxAnswer(type) without asking.
    int MessageBox(const std::string& text, int type) override;
    int GetOneFileWithPreview(const std::vector<uint32_t>& fileTypes, std::string& path) override;
    bool IsPressed(unsigned short keyCode) override;
    uint32_t TickCount() override;
    int64_t Time() override;
    void Log(LvLogLevel level, const std::string& text) override;
    bool CanAskUser() override { return false; }

private:
    std::FILE* Out() const;

    std::FILE* m_pOut;
    std::chrono::steady_clock::time_point m_tStart;
};
