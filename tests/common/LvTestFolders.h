// A fresh temporary folder that an environment variable points at while the object lives: an
// XDG variable (XDG_DATA_HOME, XDG_STATE_HOME ...), so what a program writes for the user lands
// in a scratch folder, or PATH, so the only programs found are the stand-ins put in it. The
// variable gets its old value back and the folder is removed at the end.
#pragma once

#include <string>

class StTempXdgHome
{
public:
    // Throws std::runtime_error when no temporary folder can be made.
    StTempXdgHome(const char* variable, const char* stem);
    ~StTempXdgHome();
    StTempXdgHome(const StTempXdgHome&) = delete;
    StTempXdgHome& operator=(const StTempXdgHome&) = delete;

    const std::string& Path() const { return m_strPath; }

private:
    std::string m_strVariable;
    std::string m_strPath;
    std::string m_strOld;
    bool m_bHadOld = false;
};
