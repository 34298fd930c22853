#include "support_starter.h"

#include "CLvGlobal.h"
#include "Folders.h"
#include "LvRegisterCoreClasses.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

CScratchDataHome::CScratchDataHome()
{
    if (!MakeTempFolder("starter-test", m_strFolder))
        throw std::runtime_error("cannot make a scratch folder");
    const char* old = std::getenv("XDG_DATA_HOME");
    m_bHadDataHome = old != nullptr;
    m_strOldDataHome = old != nullptr ? old : "";
    setenv("XDG_DATA_HOME", m_strFolder.c_str(), 1);
}

CScratchDataHome::~CScratchDataHome()
{
    if (m_bHadDataHome)
        setenv("XDG_DATA_HOME", m_strOldDataHome.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(m_strFolder, ignored);
}

std::vector<char> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void StarterContentTest::SetUp()
{
    m_host.m_bCanAskUser = false;
    Lv_SetHostServices(&m_host);
    Lv_RegisterCoreClasses();
    CLvGlobal::Create();
}

void StarterContentTest::TearDown()
{
    CLvGlobal::Destroy();
    Lv_SetHostServices(nullptr);
}
