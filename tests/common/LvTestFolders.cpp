/*
 * Points an environment variable at a fresh temporary folder and, on destruction, restores the
 * variable before it removes the folder.
 */
#include "LvTestFolders.h"

#include "Folders.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

StTempXdgHome::StTempXdgHome(const char* variable, const char* stem) : m_strVariable(variable)
{
    if (!MakeTempFolder(stem, m_strPath))
        throw std::runtime_error(std::string("cannot make a temporary folder for ") + variable);
    const char* old = std::getenv(variable);
    // Unset and empty are told apart, so a variable that was unset is unset again and not left
    // empty.
    m_bHadOld = old != nullptr;
    m_strOld = old != nullptr ? old : "";
    setenv(variable, m_strPath.c_str(), 1);
}

StTempXdgHome::~StTempXdgHome()
{
    if (m_bHadOld)
        setenv(m_strVariable.c_str(), m_strOld.c_str(), 1);
    else
        unsetenv(m_strVariable.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(m_strPath, ignored);
}
