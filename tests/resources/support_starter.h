// Helpers shared by the starter content's tests.
#pragma once

#include "CScriptedHostServices.h"
#include "LvTestFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A scratch folder that XDG_DATA_HOME points at while the object lives, for the backups a
// library save writes.
class CScratchDataHome : public StTempXdgHome
{
public:
    CScratchDataHome() : StTempXdgHome("XDG_DATA_HOME", "starter-test") {}
    const std::string& Folder() const { return Path(); }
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
