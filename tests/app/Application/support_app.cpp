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
#include "LvRegisterCoreClasses.h"
#include "UModalScript.h"
#include "UTickClock.h"
#include "UToolkit.h"

namespace
{
// The widget programs' preparation, in place of the model's: the Qt application (the widget
// programs' shared fixture has made it by now; otherwise it is made here, as Lumivora's main
// does), the program's host services, its hooks and its classes.
void PrepareWidgetProgram()
{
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
// Every program that links these helpers is a widget program.
const bool gWidgetProgram = (LvSetTestProgramPreparation(&PrepareWidgetProgram), true);
} // namespace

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
