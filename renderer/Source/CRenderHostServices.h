// The renderer's host services: what the core reports (a damaged footage file left out, a stage
// size that had to be changed, a message a person would have seen) goes to standard error, as
// for any program without a display, and into the render log.
#pragma once

#include "CConsoleHostServices.h"
#include "CRenderLog.h"

#include <functional>
#include <set>
#include <string>

class CRenderHostServices : public CConsoleHostServices
{
public:
    explicit CRenderHostServices(std::FILE* out = nullptr) : CConsoleHostServices(out) {}

    // The log the messages also go to from now on (not owned; null: none).
    void SetLog(CRenderLog* pLog) { m_pLog = pLog; }
    // Where a message a person should see goes once there is a window (null: standard error).
    void SetMessageBox(std::function<int(const std::string&, int)> show) { m_showMessage = std::move(show); }

    // Without a window, a notice (an OK-only box) is said as a warning line: nobody answered
    // it, so no answer is printed. A question still shows the answer taken for it.
    int MessageBox(const std::string& text, int type) override;
    // A message is reported once in a run: the project is read twice and footage is asked for
    // at every frame, and each read says the same.
    void Log(LvLogLevel level, const std::string& text) override;

private:
    // False when the line was said before in this run.
    bool FirstTime(const std::string& strLine);

    CRenderLog* m_pLog = nullptr;
    std::function<int(const std::string&, int)> m_showMessage;
    std::set<std::string> m_setSaid;
};
