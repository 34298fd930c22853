// Fixtures of the viewer tests: the core's global object and scripted host for a scope, and
// libraries written by the core itself from a list of folder sizes.
#pragma once

#include "CLvGlobal.h"
#include "CScriptedHostServices.h"

#include <string>
#include <vector>

class StViewerGlobal
{
public:
    StViewerGlobal();
    ~StViewerGlobal();
    StViewerGlobal(const StViewerGlobal&) = delete;
    StViewerGlobal& operator=(const StViewerGlobal&) = delete;

    CScriptedHostServices m_host;

private:
    StHostServices m_scope{m_host};
};

// A scratch folder removed with everything in it at the end of the scope.
class StScratchFolder
{
public:
    StScratchFolder();
    ~StScratchFolder();
    StScratchFolder(const StScratchFolder&) = delete;
    StScratchFolder& operator=(const StScratchFolder&) = delete;
    const std::string& Path() const { return m_strPath; }
    std::string File(const std::string& name) const { return m_strPath + "/" + name; }

private:
    std::string m_strPath;
};

// Writes a library whose folder i holds sizes[i] emitters named "<folder letter><index>"
// ("A0", "A1", "C0"...), each with one particle type; m_app's current library is left
// empty afterwards.
// names, when given, name the templates in library order instead. Template t of folder f has
// a thumbnail of one colour: B = 10 v, G = 255 - 10 v, R = 120, opaque, with v = 16 f + t + 1.
void WriteTestLibrary(const std::string& path, const std::vector<int>& sizes, int lastAnimFrame = -1,
                      const std::vector<std::string>& names = {});

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
