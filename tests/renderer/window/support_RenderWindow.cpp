/*
 * Builds and takes down the surroundings of a renderer window test. The constructor makes the
 * output folder, registers classes and layouts, installs the host services and then creates the
 * core's global state; the destructor undoes the last two in reverse order.
 */
#include "support_RenderWindow.h"

#include "CLvGlobal.h"
#include "CMessageDlg.h"
#include "LvRegisterCoreClasses.h"
#include "RenderLayouts.h"

#include <algorithm>

CRenderWindowHome::CRenderWindowHome()
{
    m_out = std::filesystem::path(m_state.Path()) / "out";
    std::filesystem::create_directories(m_out);
    Lv_RegisterCoreClasses();
    RegisterRenderLayouts();
    Lv_SetHostServices(&m_host);
    CLvGlobal::Create();
    m_host.SetMessageBox([](const std::string& text, int type) { return AfxMessageBox(text.c_str(), type); });
}

CRenderWindowHome::~CRenderWindowHome()
{
    CLvGlobal::Destroy();
    Lv_SetHostServices(nullptr);
}

std::string DemoProject()
{
    return LV_DEMO_PROJECT;
}

std::vector<std::filesystem::path> Stills(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    // A directory_iterator gives entries in no set order, and tests pick frames by their position.
    std::sort(files.begin(), files.end());
    return files;
}
