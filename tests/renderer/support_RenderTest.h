// Helpers shared by the renderer's tests: argument vectors and a private state folder.
#pragma once

#include "LvTestFolders.h"

#include <filesystem>
#include <initializer_list>
#include <string>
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

std::string ReadWholeFile(const std::filesystem::path& path);

// The log text with each "Render started: " time (the 24-character asctime form) replaced
// by "<time>"; a time of any other shape is left, so that the comparison fails.
std::string MaskStartTimes(const std::string& strLog);
