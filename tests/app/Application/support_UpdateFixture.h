#pragma once
// An update server with two libraries and a program, a library folder and a per-user test
// install, for the update dialog's tests.

#include "LvTestFolders.h"
#include "support_UpdateServer.h"

#include <string>

class CUpdateFixture
{
public:
    CUpdateFixture();
    ~CUpdateFixture();

    std::string Home() const { return m_home.Path(); }
    std::string LibraryFolder() const { return m_home.Path() + "/Libraries"; }
    std::string AppFolder() const { return m_home.Path() + "/apps"; }
    std::string UpdatesFolder() const { return m_home.Path() + "/sparkwright/Lumivora/Updates"; }
    CTestUpdateServer& Server() { return m_server; }

    QByteArray m_sparks;    // Sparks.lv3 as the archive holds it
    QByteArray m_sparksZip; // the archive the server sends for it
    QByteArray m_smoke;

private:
    StTempXdgHome m_home{"XDG_DATA_HOME", "autoupdatedlg"};
    CTestUpdateServer m_server;
    // The global state this fixture made, and so ends: one left behind has no document (the
    // program's hooks may not be in yet) and the next test's application would start on it.
    bool m_bOwnsGlobal = false;
};
