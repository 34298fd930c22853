#pragma once
// Shared by Lumivora's test programs: the program's host services, hooks and classes (set
// up once), and the global state of one test in scratch XDG folders.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QImage;
class QPoint;
class QString;
class QWidget;

#include "LvUiTypes.h"

class CGlowmoteApp;
class CLvStringArray;
class StTempXdgHome;

// The global state object of one test, with the preferences and the user's data in
// scratch folders and the application's hooks installed.
class CAppTestState
{
public:
    CAppTestState();
    ~CAppTestState();
    CAppTestState(const CAppTestState&) = delete;
    CAppTestState& operator=(const CAppTestState&) = delete;

    const std::string& ConfigHome() const;
    const std::string& DataHome() const;

private:
    std::unique_ptr<StTempXdgHome> m_pConfig;
    std::unique_ptr<StTempXdgHome> m_pData;
};

// The shipped starter library and demo project the build made.
std::string StarterLibraryPath();
std::string DemoProjectPath();

// A fake tick clock for a scope: frozen, or advancing by step ticks each time it is read.
class StFakeTicks
{
public:
    explicit StFakeTicks(double step = 0.0);
    ~StFakeTicks();
    StFakeTicks(const StFakeTicks&) = delete;
    StFakeTicks& operator=(const StFakeTicks&) = delete;
    double Now() const { return m_fNow; }

private:
    double m_fNow = 1000.0;
    double m_fStep;
};

// The tick clock running at the real clock's pace for a scope, from far beyond where the fake
// clock of the start-up left the idle-time work's stamps: that work runs again as in the
// program (the stage follows the pointer, for one).
class StRealTimeTicks
{
public:
    StRealTimeTicks();
    ~StRealTimeTicks();
    StRealTimeTicks(const StRealTimeTicks&) = delete;
    StRealTimeTicks& operator=(const StRealTimeTicks&) = delete;
};

// How a program is prepared once, before its first test state: a widget program's helpers set
// theirs from a static initialiser; a model program has the core's classes and scripted host
// services.
void LvSetTestProgramPreparation(void (*prepare)());

// The entries of a string array, in order.
std::vector<std::string> LvEntries(const CLvStringArray& a);

// What the modal script recorded: the texts of the message boxes shown, and how many
// dialogs of a layout were shown.
std::vector<std::string> LvMessagesShown();
int LvDialogsShown(ResIDT resID);

// The application object made, initialised and started up with the splash cut short; for
// tests that need the main window.
std::unique_ptr<CGlowmoteApp> LvStartedApp();

// Saves a picture into $LV_UI_SCREENSHOT_DIR when that is set; nothing otherwise.
void LvSaveScreenshot(const QImage& image, const char* name);

// Saves a picture of a dialog into $LV_UI_SCREENSHOT_DIR (or the working folder) and checks
// that it shows more than a blank: over 20 colours.
void SaveDialogPicture(const QImage& shot, const char* fileName);

// What the screen shows of a widget, once its window had time to paint.
QImage LvOnScreen(QWidget* widget);
// The share of the pixels that differ between two pictures; 1 when their sizes differ.
double LvShareDiffering(const QImage& a, const QImage& b);

// The mouse wheel turned over the widget's middle by angle (120 a notch; up is positive y).
void LvTurnWheel(QWidget* widget, QPoint angle);

// A shown button of the window whose label, less its shortcut mark, is label; null for none.
QAbstractButton* LvButtonLabelled(const QWidget& window, const QString& label);
// The texts of the window's shown labels, each followed by after.
std::string LvLabelsText(const QWidget& window, const char* after = "");
// A click in a line field and what it held replaced with text, key by key.
void LvTypeOver(QWidget* line, const QString& text);
