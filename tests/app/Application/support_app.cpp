#include "support_app.h"

#include <clocale>
#include <cstdlib>
#include <set>

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "CGlowmoteApp.h"
#include "CLumivoraHostServices.h"
#include "CLvGlobal.h"
#include "CLvStringArray.h"
#include "CMessageDlg.h"
#include "UModalScript.h"
#include "Folders.h"
#include "LvRegisterCoreClasses.h"
#include "LvTestFolders.h"
#include "UModalScript.h"
#include "UTickClock.h"
#include "UToolkit.h"

namespace
{
// Once per program: the Qt application (the widget programs' shared fixture has made it by
// now; the model tests' program makes its own, as Lumivora's main does), the program's host
// services, its hooks and its classes.
void PrepareProgramOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (QCoreApplication::instance() == nullptr)
    {
        UToolkit::PrepareApplication();
        static int argc = 1;
        static char name[] = "lvapp_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    std::setlocale(LC_NUMERIC, "C");
    static CLumivoraHostServices host;
    Lv_SetHostServices(&host);
    CGlowmoteApp::InstallGlobalHooks();
    Lv_RegisterCoreClasses();
    CGlowmoteApp::RegisterClasses();
}
} // namespace

CAppTestState::CAppTestState()
    : m_pConfig(std::make_unique<StTempXdgHome>("XDG_CONFIG_HOME", "lvapp-config")),
      m_pData(std::make_unique<StTempXdgHome>("XDG_DATA_HOME", "lvapp-data"))
{
    PrepareProgramOnce();
    CLvGlobal::Create();
    // No update server answers in a test: the automatic check would ask about it at start-up.
    m_app.m_bAutoUpdate = 0;
}

CAppTestState::~CAppTestState()
{
    CLvGlobal::Destroy();
}

const std::string& CAppTestState::ConfigHome() const
{
    return m_pConfig->Path();
}
const std::string& CAppTestState::DataHome() const
{
    return m_pData->Path();
}

std::string StarterLibraryPath()
{
    return DataFolder() + "/Emitter Libraries/Starter.lv3";
}
std::string DemoProjectPath()
{
    return DataFolder() + "/Emitter Libraries/Demo.lp3";
}

StFakeTicks::StFakeTicks(double step) : m_fStep(step)
{
    UTickClock::SetSource([this] {
        m_fNow += m_fStep;
        return m_fNow;
    });
}

StFakeTicks::~StFakeTicks()
{
    UTickClock::SetSource({});
}

void LvSaveScreenshot(const QImage& image, const char* name)
{
    if (const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR"))
        image.save(QString::fromStdString(std::string(dir) + "/" + name));
}

void SaveDialogPicture(const QImage& shot, const char* fileName)
{
    const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR");
    const QString path = QString::fromUtf8(dir != nullptr ? dir : ".") + "/" + fileName;
    ASSERT_TRUE(shot.save(path)) << path.toStdString();
    std::set<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            colours.insert(shot.pixel(x, y) & 0xFFFFFF);
    EXPECT_GT(colours.size(), 20u) << "see " << path.toStdString();
}

std::vector<std::string> LvEntries(const CLvStringArray& a)
{
    std::vector<std::string> out;
    for (int i = 0; i < a.GetSize(); ++i)
        out.emplace_back(a[i]);
    return out;
}

std::vector<std::string> LvMessagesShown()
{
    std::vector<std::string> texts;
    for (const SShownDialog& d : UModalScript::Shown())
        if (d.nResID == kMessageDialogID)
            texts.push_back(d.mapTexts.count(LvFourCC("mesg")) ? d.mapTexts.at(LvFourCC("mesg"))
                                                               : std::string());
    return texts;
}

int LvDialogsShown(ResIDT resID)
{
    int n = 0;
    for (const SShownDialog& d : UModalScript::Shown())
        n += d.nResID == resID ? 1 : 0;
    return n;
}

std::unique_ptr<CGlowmoteApp> LvStartedApp()
{
    auto app = std::make_unique<CGlowmoteApp>();
    app->SetEndRun([] {});
    app->Initialize();
    StModalScript script;
    StFakeTicks ticks(5.0);
    app->StartUp();
    return app;
}
