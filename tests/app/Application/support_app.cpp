/*
 * Prepares a widget test program once and gives the tests their common tools: replaceable tick
 * clocks, a started application, records of the dialogs shown, screen pictures, and simulated
 * mouse and keyboard input. The preparation is registered by a static initialiser, so linking this
 * file is enough to select it. The clocks work by swapping the one source of UTickClock for the
 * length of a scope.
 */
#include "support_app.h"

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <set>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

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
        // QApplication keeps references to argc and argv for its whole life, so they are static.
        static int argc = 1;
        static char name[] = "lvapp_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    // On Unix, making the Qt application adopts the user's locale. Setting the numeric part back
    // afterwards keeps the decimal point a point in the C library's number functions.
    std::setlocale(LC_NUMERIC, "C");
    // Static because only its address is handed over and it has to outlast this function.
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
    // The step is added before the value is returned: with step 5 the first reads give 1005 and
    // 1010, with step 0 always 1000. The source holds this object's address, which is why the
    // class cannot be copied.
    UTickClock::SetSource([this] {
        m_fNow += m_fStep;
        return m_fNow;
    });
}

StFakeTicks::~StFakeTicks()
{
    // Clears the source without bringing back an earlier one, so these clocks must not be nested:
    // the inner one's end would also end the outer one's.
    UTickClock::SetSource({});
}

StRealTimeTicks::StRealTimeTicks()
{
    const auto start = std::chrono::steady_clock::now();
    UTickClock::SetSource([start] {
        const std::chrono::duration<double> real = std::chrono::steady_clock::now() - start;
        // Half a second after construction this gives 1.0e9 plus half of kTicksPerSecond. The
        // steady clock does not jump when the system time is changed.
        return 1.0e9 + real.count() * kTicksPerSecond;
    });
}

StRealTimeTicks::~StRealTimeTicks()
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
    // A failed ASSERT returns from this function only, so the calling test goes on unless it
    // checks for the failure.
    ASSERT_TRUE(shot.save(path)) << path.toStdString();
    std::set<QRgb> colours;
    // Every second pixel of every second row is enough: a 640 by 480 picture gives 76800 samples.
    // The mask drops alpha, so only the colour counts.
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
    // The script and the clock cover StartUp alone. Both end when this function returns, so the
    // caller gets the application without them and can set up its own.
    StModalScript script;
    StFakeTicks ticks(5.0);
    app->StartUp();
    return app;
}

QImage LvOnScreen(QWidget* widget)
{
    // Lets the event loop run meanwhile, so that painting can happen; a plain sleep would hold it
    // up.
    QTest::qWait(300);
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    // Taken from the screen and not rendered from the widget, so anything lying over it is in the
    // picture too. The widget has to be on the primary screen.
    return QApplication::primaryScreen()
        ->grabWindow(0, at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

double LvShareDiffering(const QImage& a, const QImage& b)
{
    // Two null pictures have equal sizes, so the extra test also keeps the division below from
    // being 0 by 0.
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    long differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differ += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    // 25 differing pixels in a 100 by 50 picture give 0.005.
    return double(differ) / double(a.width() * a.height());
}

void LvTurnWheel(QWidget* widget, QPoint angle)
{
    const QPoint at(widget->width() / 2, widget->height() / 2);
    // The pixel delta is left empty, so the angle alone says how far the wheel turned: (0, -240)
    // is two notches down.
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

QAbstractButton* LvButtonLabelled(const QWidget& window, const QString& label)
{
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().remove('&') == label)
            return b;
    return nullptr;
}

std::string LvLabelsText(const QWidget& window, const char* after)
{
    std::string text;
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisible())
            text += label->text().toStdString() + after;
    return text;
}

void LvTypeOver(QWidget* line, const QString& text)
{
    QTest::mouseClick(line, Qt::LeftButton, {}, line->rect().center());
    QTest::keyClick(line, Qt::Key_End);
    // Clears at most eight characters, so this is for short fields; of eleven characters the first
    // three would stay in front of the new text.
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, text);
}
