/*
 * Sets up and clears the program's global state around each starter content test: the recording
 * host services go in before CLvGlobal is created and are withdrawn only after it is destroyed.
 */
#include "support_starter.h"

#include "CLvGlobal.h"
#include "Folders.h"
#include "LvRegisterCoreClasses.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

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
