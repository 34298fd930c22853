// A fresh folder under /tmp for one test, removed with everything in it at the end.
#pragma once

#include <string>

class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_strPath; }
    std::string operator/(const std::string& name) const { return m_strPath + "/" + name; }

private:
    std::string m_strPath;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
