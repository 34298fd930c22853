#pragma once
// The started application on the real main window, and the shipped demo project loaded into
// it, for the scenarios that drive the stage, its dialogs, the panels and the edit commands.
// What they differ in is chosen by options; each scenario adds its own set-up after the
// fixture's.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPoint>
#include <QStringList>

#include <gtest/gtest.h>

#include "CGlowmoteApp.h"
#include "support_ContextMenu.h"
#include "support_app.h"

class QAction;
class QFileDialog;
class CEmitter;
class CLayer;
class CLibraryTable;
class CPreviewView;
class CStageModel;
class CStageView;
class CTreeTable;

// The hierarchy's row of an item (object below -1: any object), 0 when it has none.
int LvTreeRowOf(CTreeTable& tree, int kind, int layer, int object);

struct SDemoWindowOptions
{
    // The main window shown and exposed before the test starts.
    bool bShow = false;
    // The first layer holding two emitters or more made current.
    bool bEmitterLayer = false;
    // The stage made the target of commands and keys.
    bool bStageTarget = false;
    // The stage put on frame 0 after loading.
    bool bFrameZero = false;
    // The undo steps cleared after loading.
    bool bClearUndo = false;
    // The stage drawn once after loading.
    bool bDrawNow = false;
    // The stage and the library panel open the application's emitter properties dialog
    // (other tests replace the openers).
    bool bEmitterDialogs = false;
};

// What the built LvRender did: its exit status (-1 when it could not start, crashed or did not
// end in time) and what it wrote to standard error.
struct SLvRenderRun
{
    int nStatus = -1;
    std::string strErrors;
};

// The application started with its main window, in scratch preference and data folders.
class StartedAppTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // A copy of the starter library at path, loaded as the library panel's; saves in a test
    // must not touch the shipped one.
    void LoadStarterCopy(const std::filesystem::path& path);

    CAppTestState m_state;
    std::unique_ptr<CGlowmoteApp> m_pApp;
};

// The started application's library panel and the preview beside it.
class LibraryPanelTest : public StartedAppTest
{
protected:
    void SetUp() override;

    CLibraryTable* m_pTable = nullptr;
    CPreviewView* m_pPreview = nullptr;
};

class DemoWindowTest : public StartedAppTest
{
protected:
    explicit DemoWindowTest(SDemoWindowOptions options = {}) : m_options(options) {}
    void SetUp() override;
    void TearDown() override;

    CStageView& Stage() { return *stage; }
    CStageModel& Model();
    CLayer* Layer();
    CEmitter* Emitter(int i);
    // Selects one emitter of the current layer alone, as a click on it would.
    void SelectEmitter(int i);
    // The first emitter of the current layer that is not a super emitter and has particle
    // types; -1 when there is none.
    int PlainEmitter();
    // Where a point of a layer (below 0: the current one) shows in the stage pane, through the
    // layer's offset and angle.
    QPoint PaneOf(float lx, float ly, int layer = -1);
    // The project as it would be saved.
    std::vector<std::uint8_t> ProjectBytes();
    std::string UndoText();
    std::string RedoText();
    // The main window with the whole stage in view, so that pictures of different stage
    // sizes compare, saved and checked as a dialog picture is.
    void ShootWholeStage(const char* fileName);
    // A new scratch folder in folder, named from prefix; it goes when the test ends.
    void MakeScratchFolder(const char* prefix);
    // A place of the stage pane near a corner (or else the top edge's middle) where the right
    // button shows the stage menu, away from every object.
    QPoint EmptyStagePlace();
    // The real pointer moved from just beside the stage pane onto this point of it, as a hand
    // brings it from another panel: the stage takes the keyboard as the pointer arrives (an
    // expectation fails when it does not).
    void PointerOntoStage(QPoint at);
    // A right click on the stage away from every object, and a click on the stage menu's item
    // that runs command.
    SMenuClick ChooseFromStageMenu(CommandT command);
    // The stage made width by height, its pane fitted to it and drawn.
    void ResizeStage(int width, int height);
    // A click in the frame field, the frame typed over what it held, Return.
    void TypeFrame(int frame);
    // The frame field given the keyboard, its text selected and the frame typed over it digit
    // by digit with no Return, the stage going to each number as it comes; then the stage's
    // drawing of the frame.
    void TypeFrameDigits(int frame);
    // Waits for the stage to have drawn the current frame, and checks that it has.
    void WaitForDrawing();
    // The open document saved as project, and LvRender run on the saved file as
    // LvRunLvRender runs it.
    SLvRenderRun SaveAndRunLvRender(const std::filesystem::path& project, const std::filesystem::path& out,
                                    int first, int last, const QStringList& switches = {});

    CStageView* stage = nullptr;
    std::filesystem::path folder;

private:
    SDemoWindowOptions m_options;
};

// The point on a hierarchy row's name, the row shown (its parents opened) and scrolled to.
QPoint LvTreeRowPoint(CTreeTable& tree, int row);
// A left click there, with the modifier keys held; its events have run when this returns.
void LvClickTreeRow(CTreeTable& tree, int row, Qt::KeyboardModifiers modifiers = {});

// The main window's library panel's row of template t of folder f, shown and scrolled to; 0
// when there is none.
int LvLibraryTemplateRow(int f, int t);
// Whether the shown main window's menu bar sits above its content and the panes fill it: on a
// busy display they settle after the window shows or changes size.
bool LvMainWindowSettled();

// A right click on a row of the main window's library panel and a click on the item of its
// contextual menu reached by the item texts, from the panel's menu down through submenus.
SMenuClick LvLibraryMenuClick(int row, const std::vector<std::string>& texts);

// Every item of the main window's menu bar menus and their submenus that runs a command, by
// command; opening each menu first gives every item its status.
std::map<CommandT, QAction*> LvMenuCommands();
// Opens the menus down to the item with the mouse (the menu title clicked, then each submenu)
// and clicks the item when it is enabled (only looks at it without click); returns whether it
// was. The menus are closed after.
bool LvChooseMenuCommand(CommandT command, bool click = true);

// How LvSaveOutputByHand answers File > Save Output's windows.
struct SOutputAnswers
{
    // The output type as its popup names it, picked there with the arrow keys.
    std::string strType = "PNG";
    // A movie type: its codec window comes up and is answered with OK; for any other type
    // that window is not expected.
    bool bMovie = false;
    // The codec as its popup names it, picked there with the arrow keys; empty leaves it as it
    // shows.
    std::string strCodec{};
    // The path entered in the file dialog, its folder made first; or, when given, what is
    // done in the file dialog instead.
    std::filesystem::path path{};
    std::function<void(QFileDialog&)> fnFiles{};
    // Answers a window that is none of the output's own (the question about replacing a file);
    // false when it is not the window it answers.
    std::function<bool(QWidget&)> fnOther{};
    // The frames typed into the options' first and last fields (counted from 1); 0 leaves a
    // field as it shows.
    int nFirst = 0;
    int nLast = 0;
    // The options' check boxes clicked to show these, where given.
    std::optional<bool> bSingle{};
    std::optional<bool> bAlpha{};
    std::optional<bool> bRemoveBlack{};
    // The size in percent typed into the options' size field; 0 leaves it as it shows.
    int nPercent = 0;
    // Done with the options window as it shows, before its OK (a picture of it, say).
    std::function<void(QWidget&)> fnOptionsShown{};
    // The options closed with Cancel rather than OK.
    bool bCancelOptions = false;
    // When given, the options are first left with Back and this type picked in the popup that
    // comes again; the file dialog and the options after it are answered as above.
    std::string strBackToType{};
    // How long the file names' notice is read before Return: the stage draws meanwhile.
    int nNoticeReadMs = 0;
    // The menu command chosen: File > Save Output, or File > Render with LvRender... ("svoL").
    CommandT nCommand = LvFourCC("svoT");
};

// File > Save Output chosen from the menu bar and each window that comes up answered as a
// person answers it: the type keyed in its popup and OK, the path entered in the file dialog,
// in the options the boxes clicked and the frames typed, then OK; the file names' notice read
// and closed with Return. The output runs on when this returns. Returns what was unexpected:
// the text of a notice other than the file names', a window of none of these kinds.
std::vector<std::string> LvSaveOutputByHand(const SOutputAnswers& answers);

// The built LvRender run on project from its command line, writing frames first to last
// (counted from 1) as out's numbered sequence (out's folder made first), with the switches
// after the range.
SLvRenderRun LvRunLvRender(const std::filesystem::path& project, const std::filesystem::path& out, int first,
                           int last, const QStringList& switches = {});
