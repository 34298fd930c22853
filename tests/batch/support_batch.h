// Scratch folders, file bytes and the fake renderer's record for the batch tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class StTempFolder
{
public:
    StTempFolder();
    ~StTempFolder();
    StTempFolder(const StTempFolder&) = delete;
    StTempFolder& operator=(const StTempFolder&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

// The argument lists the fake renderer recorded, one per call.
std::vector<std::vector<std::string>> ReadFakeRenderLog(const std::filesystem::path& log);

// Runs /bin/sh script in folder with the fake renderer's log at log; returns what it recorded.
// Throws std::runtime_error when the shell cannot be run or fails.
std::vector<std::vector<std::string>> RunShellScript(const std::string& script,
                                                     const std::filesystem::path& folder,
                                                     const std::string& log);
