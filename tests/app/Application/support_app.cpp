#include "support_app.h"

#include <clocale>
#include <cstdlib>

#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "CGlowmoteApp.h"
#include "CLumivoraHostServices.h"
#include "CLvGlobal.h"
#include "Folders.h"
#include "LvRegisterCoreClasses.h"
#include "LvTestFolders.h"
#include "UTickClock.h"
#include "UToolkit.h"

namespace
{
// Made when the tests start, not when the program is asked to list them, so listing needs
// no display.
class AppEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        const bool offscreen = platform != nullptr && std::string(platform) == "offscreen";
        if (!offscreen && std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display: run under xvfb-run";
        UToolkit::PrepareApplication();
        static int argc = 1;
        static char name[] = "lvapp_tests";
        static char* argv[] = {name, nullptr};
        m_pApp = new QApplication(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        Lv_SetHostServices(&m_host);
        CGlowmoteApp::InstallGlobalHooks();
        Lv_RegisterCoreClasses();
        CGlowmoteApp::RegisterClasses();
    }
    void TearDown() override
    {
        Lv_SetHostServices(nullptr);
        delete m_pApp;
        m_pApp = nullptr;
    }

private:
    QApplication* m_pApp = nullptr;
    CLumivoraHostServices m_host;
};

[[maybe_unused]] ::testing::Environment* const kAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new AppEnvironment);
} // namespace

// Read by the leak checker of sanitised builds: on an X display the platform plug-in opens a
// D-Bus connection whose buffers the library keeps until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

CAppTestState::CAppTestState()
    : m_pConfig(std::make_unique<StTempXdgHome>("XDG_CONFIG_HOME", "lvapp-config")),
      m_pData(std::make_unique<StTempXdgHome>("XDG_DATA_HOME", "lvapp-data"))
{
    CLvGlobal::Create();
}

CAppTestState::~CAppTestState() { CLvGlobal::Destroy(); }

const std::string& CAppTestState::ConfigHome() const { return m_pConfig->Path(); }
const std::string& CAppTestState::DataHome() const { return m_pData->Path(); }

std::string StarterLibraryPath() { return DataFolder() + "/Emitter Libraries/Starter.lv3"; }
std::string DemoProjectPath() { return DataFolder() + "/Emitter Libraries/Demo.lp3"; }

StFakeTicks::StFakeTicks(double step) : m_fStep(step)
{
    UTickClock::SetSource([this] {
        m_fNow += m_fStep;
        return m_fNow;
    });
}

StFakeTicks::~StFakeTicks() { UTickClock::SetSource({}); }

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition())
    {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}
