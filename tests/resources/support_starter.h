// Helpers shared by the starter content's tests.
#pragma once

#include "CScriptedHostServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A fresh temporary folder that XDG_DATA_HOME points at while the object lives, for the
// backups a library save writes; removed again afterwards.
class CScratchDataHome
{
public:
    CScratchDataHome();
    ~CScratchDataHome();
    CScratchDataHome(const CScratchDataHome&) = delete;
    CScratchDataHome& operator=(const CScratchDataHome&) = delete;

    const std::string& Folder() const { return m_strFolder; }

private:
    std::string m_strFolder;
    std::string m_strOldDataHome;
    bool m_bHadDataHome = false;
};

// The whole file; empty when it cannot be read.
std::vector<char> ReadWholeFile(const std::string& path);

// m_app with the core's classes, host services that record every message and log line as in
// a program run without a person, and a scratch data folder.
class StarterContentTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    CScriptedHostServices m_host;
    CScratchDataHome m_scratch;
};
