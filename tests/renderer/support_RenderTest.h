// Helpers shared by the renderer's tests: argument vectors, a private state folder and a run
// without a display.
#pragma once

#include "LvTestFolders.h"

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// An argv with the program name in front, as main receives it.
class CArgs
{
public:
    CArgs(std::initializer_list<std::string> args);
    int argc() const { return int(m_arrPointers.size()); }
    const char* const* argv() const { return m_arrPointers.data(); }

private:
    std::vector<std::string> m_arrStrings;
    std::vector<const char*> m_arrPointers;
};

// A fresh temporary folder that XDG_STATE_HOME points at while the object lives.
class CTempStateHome : public StTempXdgHome
{
public:
    CTempStateHome() : StTempXdgHome("XDG_STATE_HOME", "lvrender-test"), m_root(Path()) {}
    const std::filesystem::path& Root() const { return m_root; }
    std::filesystem::path LogFolder() const { return m_root / "sparkwright"; }
    // The log files in the folder, sorted by name.
    std::vector<std::filesystem::path> LogFiles() const;

private:
    std::filesystem::path m_root;
};

// Takes the display away from the programs started in a scope, and gives it back.
class StNoDisplay
{
public:
    StNoDisplay()
    {
        for (const char* pszName : {"DISPLAY", "WAYLAND_DISPLAY"})
            if (const char* pszValue = std::getenv(pszName))
            {
                m_arrSaved.emplace_back(pszName, pszValue);
                unsetenv(pszName);
            }
    }
    ~StNoDisplay()
    {
        for (const auto& [name, value] : m_arrSaved)
            setenv(name.c_str(), value.c_str(), 1);
    }
    StNoDisplay(const StNoDisplay&) = delete;
    StNoDisplay& operator=(const StNoDisplay&) = delete;

private:
    std::vector<std::pair<std::string, std::string>> m_arrSaved;
};

std::string ReadWholeFile(const std::filesystem::path& path);
// The names of the entries in the folder, sorted.
std::vector<std::string> FileNamesIn(const std::filesystem::path& folder);
// How often the text holds what (overlapping ones counted).
size_t Occurrences(const std::string& strText, const std::string& strWhat);
// The text's lines without their '\n', the last one too when it has none.
std::vector<std::string> LinesOf(const std::string& strText);

// The log text with each "Render started: " time (the 24-character asctime form) replaced
// by "<time>"; a time of any other shape is left, so that the comparison fails.
std::string MaskStartTimes(const std::string& strLog);
