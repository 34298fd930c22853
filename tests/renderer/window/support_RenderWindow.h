// The renderer window's test fixture: private preference and log folders, the core's global
// state, a script for the dialogs, and the window over fresh settings.
#pragma once

#include "CLVRender.h"
#include "CRenderHostServices.h"
#include "LvTestFolders.h"
#include "UModalScript.h"

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>

// The preference, settings and log folders of one test, with the core's state and the
// renderer's host services (message boxes on the window).
class CRenderWindowHome
{
public:
    CRenderWindowHome();
    ~CRenderWindowHome();
    CRenderWindowHome(const CRenderWindowHome&) = delete;
    CRenderWindowHome& operator=(const CRenderWindowHome&) = delete;

    const std::filesystem::path& Out() const { return m_out; }
    CRenderHostServices& Host() { return m_host; }

private:
    StTempXdgHome m_config{"XDG_CONFIG_HOME", "lvrw-config"};
    StTempXdgHome m_state{"XDG_STATE_HOME", "lvrw-state"};
    std::filesystem::path m_out;
    CRenderHostServices m_host;
};

// The demo project the starter content installs.
std::string DemoProject();
// The numbered stills in a folder, sorted.
std::vector<std::filesystem::path> Stills(const std::filesystem::path& folder);
