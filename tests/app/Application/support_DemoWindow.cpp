/*
 * Runs the started application for tests and drives it mostly through its real widgets. The
 * fixtures build on each other: the application is started, then the demo project is loaded and
 * the chosen options are applied, and TearDown undoes process-wide settings before the application
 * goes. They share the global mainWindow and the application's state with the free functions,
 * which find rows, open menus and answer dialogs. For an output run, a callback that answers modal
 * windows is put in place first, then the menu command is clicked, and each window is recognised
 * by a pane it holds.
 */
#include "support_DemoWindow.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "CEmitter.h"
#include "CEmitterPropsDlg.h"
#include "CEmitterType.h"
#include "CTreeTable.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLibraryTable.h"
#include "CPreviewView.h"
#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CMovieCodecDlg.h"
#include "COutputDlg.h"
#include "CStageMouse.h"
#include "CStageView.h"
#include "GLPaneWidget.h"
#include "LControls.h"
#include "LWindow.h"
#include "LvMainToolbar.h"
#include "CUndoBuffer.h"
#include "UModalScript.h"
#include "UModifiers.h"
#include "URenderProgram.h"
#include "support_qt.h"

void StartedAppTest::SetUp()
{
    // Checked before anything is started, so a machine with no display reports a skip instead of a
    // failure.
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display";
    m_pApp = LvStartedApp();
    ASSERT_NE(mainWindow, nullptr);
}

void StartedAppTest::TearDown()
{
    // The application is destroyed here, not with the fixture object, so a derived TearDown must
    // finish its work on the application before calling this one.
    m_pApp.reset();
}

void StartedAppTest::LoadStarterCopy(const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    // Overwriting lets a test load a fresh copy at the same path twice; without the option the
    // second copy would throw.
    std::filesystem::copy_file(StarterLibraryPath(), path, std::filesystem::copy_options::overwrite_existing);
    StModalScript script;
    ASSERT_TRUE(mainWindow->GetLibrary()->LoadLibraryFile(path.string(), false));
}

void LibraryPanelTest::SetUp()
{
    StartedAppTest::SetUp();
    // A skip or a failed ASSERT in the base SetUp returns from that function alone, so it must be
    // asked for here. Without this the lines below would use a mainWindow that may be null.
    if (IsSkipped() || HasFatalFailure())
        return;
    m_pTable = mainWindow->GetLibrary();
    m_pPreview = mainWindow->GetPreview();
    ASSERT_NE(m_pTable, nullptr);
    ASSERT_NE(m_pPreview, nullptr);
}

void DemoWindowTest::SetUp()
{
    StartedAppTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    // Loading comes before the options, because each of them works on the loaded project's stage,
    // layers or undo steps.
    ASSERT_TRUE(mainWindow->LoadProject(DemoProjectPath()));
    stage = mainWindow->GetStage();
    ASSERT_NE(stage, nullptr);
    ASSERT_GT(stage->GetLayerCount(), 0);
    if (m_options.bShow)
    {
        mainWindow->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow->GetWidget()));
        // On a busy display the menu bar and the panes under it settle after the window shows:
        // a picture of the stage taken before is of another size than one taken after.
        ASSERT_TRUE(WaitedFor(LvMainWindowSettled, "the main window's menu bar and panes to settle"));
    }
    if (m_options.bEmitterLayer)
    {
        CStageModel& model = Model();
        // Stops at the first layer that has two emitters, so the choice is the same in each run.
        // When no layer has two, the current layer stays as it was and the ASSERT on its emitter
        // count ends the set-up.
        for (int l = 0; l < model.m_layers.GetSize(); ++l)
            if (static_cast<CLayer*>(model.m_layers[l])->m_arrEmitters.GetSize() >= 2)
            {
                model.SetCurLayer(l);
                break;
            }
        ASSERT_NE(Layer(), nullptr);
        ASSERT_GE(Layer()->m_arrEmitters.GetSize(), 2) << "the demo has a layer of emitters";
    }
    if (m_options.bStageTarget)
        LCommander::SwitchTarget(stage);
    if (m_options.bFrameZero)
        stage->SetCurrentFrame(0);
    // Cleared after the layer and the frame are set, so that a step either of them recorded goes
    // too.
    if (m_options.bClearUndo)
        m_app.ClearUndoArrays();
    // Drawn after the layer and the frame are chosen, so the picture and the simulated state
    // belong to them.
    if (m_options.bDrawNow)
        stage->DrawNow();
    if (m_options.bEmitterDialogs)
    {
        // The opener is kept by the class, not by the stage object, so it would outlast this test;
        // TearDown empties it for the tests that follow.
        CStageView::EmitterPropertiesDialog() = &CEmitterPropsDlg::RunOnStageEmitter;
        CLibraryTable::SetPropertiesDialogRunner(&CEmitterPropsDlg::RunOnLibrary);
    }
}

void DemoWindowTest::TearDown()
{
    // Like the dialog opener below, the source of modifier keys belongs to no fixture. It is
    // emptied even when SetUp was skipped or failed half way.
    UModifiers::SetSource({});
    CStageView::EmitterPropertiesDialog() = {};
    // A skipped SetUp leaves no application, and its state must not be touched then.
    if (CLvGlobal::Exists())
    {
        // The call is a toggle, so it is made just when playback runs; on a stopped stage it would
        // start it.
        if (stage != nullptr && m_app.m_bPlaying)
            stage->TogglePlayback(true);
        m_app.ClearUndoArrays();
    }
    // The main window saves a changed library when it closes: the shipped one stays as built.
    if (mainWindow != nullptr)
        mainWindow->m_bLibraryModified = 0;
    // Destroys the application and its window with it, so everything above that reads stage or
    // mainWindow has to come first. The stage pointer is cleared straight after, as it would
    // dangle.
    StartedAppTest::TearDown();
    stage = nullptr;
    // With an error code, a folder that can't be removed doesn't throw out of TearDown. An empty
    // folder means that no scratch folder was made.
    std::error_code error;
    if (!folder.empty())
        std::filesystem::remove_all(folder, error);
}

CStageModel& DemoWindowTest::Model()
{
    return stage->GetModel();
}

CLayer* DemoWindowTest::Layer()
{
    return Model().GetCurrentLayer();
}

// The offset is added before the turn, so the angle turns the offset as well. Example: point (0,
// 0), offset (10, 0), angle 90 gives sx 10, sy 0, then x about 0 and y about -10, which is above
// the origin as y runs down. The factor 0.0174533 turns degrees into radians, and the result is
// rounded to whole pixels.
QPoint DemoWindowTest::PaneOf(float lx, float ly, int l)
{
    CLayer* layer = l < 0 ? Layer() : static_cast<CLayer*>(Model().m_layers[l]);
    const float sx = lx + layer->m_fOffsetX, sy = ly + layer->m_fOffsetY;
    const double a = layer->m_fAngle * 0.0174533;
    // As the layer draws its objects: turned by minus its angle in the usual sense, the stage's
    // y running down.
    const double x = sx * std::cos(a) + sy * std::sin(a), y = sy * std::cos(a) - sx * std::sin(a);
    return stage->LayerToPane(QPointF(x, y)).toPoint();
}

// The cast is unchecked, so i must be an index into the current layer's emitters.
CEmitter* DemoWindowTest::Emitter(int i)
{
    return static_cast<CEmitter*>(Layer()->m_arrEmitters[i]);
}

void DemoWindowTest::SelectEmitter(int i)
{
    // The selection is held in several places: the layer's own marking, its m_nSelEmitter and the
    // model's current emitter. They are set together so that they agree, and the other kinds of
    // current object are set to -1 so that none of them competes with the emitter.
    Layer()->SelectEmitter(i, 1);
    Layer()->m_nSelEmitter = i;
    Model().SetCurEmitter(i);
    Model().m_nCurDeflector = Model().m_nCurBlocker = Model().m_nCurForce = -1;
}

int DemoWindowTest::PlainEmitter()
{
    // The type is tested for null before its particle types are counted, so the order of the
    // conditions matters. A caller has to rule out -1 before passing the result to Emitter.
    for (int i = 0; i < Layer()->m_arrEmitters.GetSize(); ++i)
        if (!Emitter(i)->m_bSuperEmitter && Emitter(i)->m_pEmitterType != nullptr &&
            Emitter(i)->m_pEmitterType->m_arrParticleTypes.GetSize() > 0)
            return i;
    return -1;
}

std::vector<std::uint8_t> DemoWindowTest::ProjectBytes()
{
    // Uses the document's own Serialize with a memory archive, so two calls can be compared byte
    // by byte to tell whether an edit or its undo changed the project.
    CLvArchive ar;
    ar.CreateMemory(1);
    m_app.m_pDoc->Serialize(ar);
    return ar.GetMemoryData();
}

std::string DemoWindowTest::UndoText()
{
    // The text is copied into the string, so a test can keep it and compare it after later edits
    // change the buffer.
    return static_cast<const char*>(mainWindow->GetUndoBuffer().UndoText());
}

void DemoWindowTest::PointerOntoStage(QPoint at)
{
    QWidget* pane = stage->GetGLWidget();
    // A hand that moves the pointer holds no button: a test's press whose release went to a
    // menu that took it leaves the button down as the toolkit sees it, and a held button keeps
    // the pointer's arrival from every pane but the one pressed.
    if (QApplication::mouseButtons() != Qt::NoButton)
        QTest::mouseRelease(pane->window(), Qt::LeftButton, {}, QPoint(1, 1));
    // The window system tells of each move a moment later.
    QTest::mouseMove(pane, QPoint(-8, at.y()));
    // The pointer must first be seen outside. If it already lay over the pane, moving it to the
    // new point would be no arrival, and the stage would get no cause to take the keyboard.
    EXPECT_TRUE(WaitUntil([&] { return !pane->underMouse(); }, 5000))
        << "the pointer did not leave the stage";
    QTest::mouseMove(pane, at);
    EXPECT_TRUE(WaitUntil([&] { return LCommander::GetTarget() == stage; }, 5000))
        << "the stage did not take the keyboard when the pointer came onto it";
}

QPoint DemoWindowTest::EmptyStagePlace()
{
    // The stage's own hit test decides, so a corner covered by an object is passed over. In a pane
    // of 800 by 600 the places tried are (12, 12), (788, 12), (12, 588), (788, 588) and (400, 8).
    // If none gives the stage menu, the first corner is returned all the same.
    const QSize pane = stage->GetFrameSize();
    for (const QPoint p : {QPoint(12, 12), QPoint(pane.width() - 12, 12), QPoint(12, pane.height() - 12),
                           QPoint(pane.width() - 12, pane.height() - 12), QPoint(pane.width() / 2, 8)})
        if (stage->DecideWhichMenu(p) == CStageMouse::kMenuStage)
            return p;
    return QPoint(12, 12);
}

SMenuClick DemoWindowTest::ChooseFromStageMenu(CommandT command)
{
    // Looked up by command, so a test doesn't depend on where the item stands in the menu.
    const int item = LvMenuItemOfCommand(CStageMouse::kMenuStage, command);
    EXPECT_NE(item, 0) << "the stage menu has no such item";
    return LvContextMenuClick(stage->GetGLWidget(), EmptyStagePlace(), {item});
}

void DemoWindowTest::ResizeStage(int width, int height)
{
    Model().m_nStageWidth = width;
    Model().m_nStageHeight = height;
    // The model's size has to be set by now, since the pane is fitted to it.
    stage->AdjustOpenGLWindowSize();
    stage->RedrawWindow();
}

void DemoWindowTest::TypeFrame(int frame)
{
    QWidget* line = mainWindow->FindPaneByID(kPaneFrameNum)->GetWidget();
    LvTypeOver(line, QString::number(frame));
    // Return is what commits the number here; TypeFrameDigits covers the way without it.
    QTest::keyClick(line, Qt::Key_Return);
    QApplication::processEvents();
}

void DemoWindowTest::TypeFrameDigits(int frame)
{
    LPane* field = mainWindow->FindPaneByID(kPaneFrameNum);
    ASSERT_NE(dynamic_cast<LEditText*>(field), nullptr);
    QWidget* line = field->GetWidget();
    QWidget* window = line->window();
    // A line edit takes the keyboard focus only in the active window, so the window is activated
    // before the focus is set and the keys are sent.
    window->activateWindow();
    QApplication::setActiveWindow(window);
    line->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(line, QString::number(frame));
    // The field counts frames from 1 and the application from 0: typing 12 passes through frame 0
    // at the digit 1 and ends at frame 11.
    ASSERT_EQ(m_app.m_nCurrentFrame, frame - 1);
    WaitForDrawing();
}

void DemoWindowTest::WaitForDrawing()
{
    ASSERT_TRUE(WaitedFor([this] { return stage->m_nSimulatedFrame == m_app.m_nCurrentFrame; },
                          "the stage to draw frame " + std::to_string(m_app.m_nCurrentFrame)));
    // Events run for another 30 ms and the numbers are compared again, so a stage that moves on
    // after first reaching the frame fails here and not in a later step.
    QTest::qWait(30);
    ASSERT_EQ(stage->m_nSimulatedFrame, m_app.m_nCurrentFrame) << "the stage drew the frame";
}

std::string DemoWindowTest::RedoText()
{
    return static_cast<const char*>(mainWindow->GetUndoBuffer().RedoText());
}

SLvRenderRun DemoWindowTest::SaveAndRunLvRender(const std::filesystem::path& project,
                                                const std::filesystem::path& out, int first, int last,
                                                const QStringList& switches)
{
    // A failed save comes back in the same form as a failed run, with status -1, and the renderer
    // isn't started on an old or absent file.
    if (!m_app.m_pDoc->Save(project.string()))
        return {-1, "the project was not saved as " + project.string()};
    return LvRunLvRender(project, out, first, last, switches);
}

void DemoWindowTest::ShootWholeStage(const char* fileName)
{
    // The zoom makes the stage nine tenths as wide as the pane, whatever its size: a pane of 800
    // and a stage of 640 give 1.125, and 640 times 1.125 is 720. The height plays no part.
    stage->SetWheelZoom(0.9f * static_cast<float>(stage->GetFrameSize().width()) /
                        static_cast<float>(Model().m_nStageWidth));
    stage->RedrawWindow();
    QTest::qWait(200);
    SaveDialogPicture(mainWindow->GetWidget()->window()->grab().toImage(), fileName);
}

void DemoWindowTest::MakeScratchFolder(const char* prefix)
{
    // mkdtemp replaces the six X characters in place and creates the folder, so the string must be
    // writable. The member is set only after success, which keeps TearDown from removing a folder
    // this test didn't make.
    std::string pattern = ::testing::TempDir() + prefix + "XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
}

int LvTreeRowOf(CTreeTable& tree, int kind, int layer, int object)
{
    // Rows count from 1, which leaves 0 free to mean none. An object of -1 is compared like any
    // other number, while -2 takes the first row of that kind and layer.
    for (int row = 1; row <= tree.Rows().CountAllRows(); ++row)
    {
        STableItem it;
        tree.Tree().GetItem(row, it);
        if (it.kind == kind && it.layer == layer && (object < -1 || it.object == object))
            return row;
    }
    return 0;
}

QPoint LvTreeRowPoint(CTreeTable& tree, int row)
{
    // The order matters: opening the parents changes the number of rows, the image is then sized
    // to them, and only then can the row be scrolled to. The rectangle is read last because
    // scrolling moves it.
    tree.Rows().RevealRow(row);
    tree.AdjustImageSize();
    tree.ScrollRowIntoView(row);
    QApplication::processEvents();
    return tree.AdjustRectToText(row).center();
}

void LvClickTreeRow(CTreeTable& tree, int row, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(tree.GetViewport(), Qt::LeftButton, modifiers, LvTreeRowPoint(tree, row));
    QApplication::processEvents();
}

int LvLibraryTemplateRow(int f, int t)
{
    CLibraryTable& library = *mainWindow->GetLibrary();
    for (int row = 1; row <= library.Rows().CountAllRows(); ++row)
    {
        STableItem it;
        // For a template's row, object holds the folder and subObject the template. The panel is
        // opened and scrolled only once the row is found, so a failed search leaves it as it was.
        if (library.GetItem(row, it) && it.kind == CLibraryTable::kKindEmitter && it.object == f &&
            it.subObject == t)
        {
            library.Rows().RevealRow(row);
            library.AdjustImageSize();
            library.ScrollRowIntoView(row);
            QApplication::processEvents();
            return row;
        }
    }
    return 0;
}

bool LvMainWindowSettled()
{
    const QMainWindow* main = mainWindow->GetMainWindow();
    const QWidget* content = mainWindow->GetContentWidget();
    const QMenuBar* bar = main->menuBar();
    // QRect's bottom is the last row of pixels inside, hence the ones added and taken away. With a
    // bar 24 high at y 0 its bottom is 23 and the content must start at 24; in a window 600 high
    // the content must end at 599, and the middle column at 575 in the content's own coordinates.
    return bar != nullptr && bar->isVisible() && content->y() == bar->geometry().bottom() + 1 &&
           content->geometry().bottom() == main->height() - 1 &&
           mainWindow->FindPaneByID(kPaneMiddleColumn)->CalcPortFrameRect().bottom() == content->height() - 1;
}

SMenuClick LvLibraryMenuClick(int row, const std::vector<std::string>& texts)
{
    const std::vector<int> items = LvMenuItemNumbers(CLibraryTable::kMenuID, texts);
    // The texts are joined for the message, as in "A > B", and a default result is returned
    // without any click.
    if (items.empty())
    {
        std::string path;
        for (const std::string& text : texts)
            path += (path.empty() ? "" : " > ") + text;
        ADD_FAILURE() << "the library panel's menu has no item " << path;
        return {};
    }
    CLibraryTable& library = *mainWindow->GetLibrary();
    // Nothing here scrolls, so the row should already be in view, as LvLibraryTemplateRow leaves
    // it.
    return LvContextMenuClick(library.GetViewport(), library.GetCellRect(row).center(), items);
}

std::map<CommandT, QAction*> LvMenuCommands()
{
    std::map<CommandT, QAction*> found;
    // A std::function, because the lambda has to call itself for submenus. The signal is emitted
    // without showing the menu, so whatever sets the items' state on opening runs first.
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        emit menu->aboutToShow();
        for (QAction* a : menu->actions())
        {
            // An action with a submenu is walked into and is not itself listed. Items with no
            // command, or command 0, are left out, and if two items share a command the later one
            // is kept.
            if (a->menu() != nullptr)
                walk(a->menu());
            else if (const QVariant v = a->property("lvStatusCommand"); v.isValid() && v.toInt() != 0)
                found[static_cast<CommandT>(v.toInt())] = a;
        }
    };
    for (QAction* top : mainWindow->GetMainWindow()->menuBar()->actions())
        if (top->menu() != nullptr)
            walk(top->menu());
    return found;
}

bool LvChooseMenuCommand(CommandT command, bool click)
{
    const auto all = LvMenuCommands();
    const auto it = all.find(command);
    if (it == all.end())
    {
        ADD_FAILURE() << "no menu item for command " << command;
        return false;
    }
    QAction* item = it->second;
    std::vector<QMenu*> chain;
    // Climbs from the item's menu to the one under the bar and puts each in front, so an item in B
    // inside A gives A, B. The item's parent must be a menu, since the code below needs at least
    // one in the chain.
    for (QMenu* m = qobject_cast<QMenu*>(item->parent()); m != nullptr; m = qobject_cast<QMenu*>(m->parent()))
        chain.insert(chain.begin(), m);
    QMenuBar* bar = mainWindow->GetMainWindow()->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(chain.front()->menuAction()).center());
    EXPECT_TRUE(WaitedFor([&] { return chain.front()->isVisible(); },
                          "the menu " + chain.front()->title().toStdString() + " to show"));
    for (size_t i = 1; i < chain.size(); ++i)
    {
        EXPECT_TRUE(
            ClickToOpenSubmenu(chain[i - 1], chain[i]->menuAction(), chain[i]->title().toStdString()));
    }
    QMenu* last = chain.back();
    // Read before the click, because the command may change the item's state, and the result tells
    // whether it could be chosen.
    const bool enabled = item->isEnabled();
    if (enabled && click)
        QTest::mouseClick(last, Qt::LeftButton, {}, last->actionGeometry(item).center());
    // Closed from the innermost outwards. An item that was disabled or only looked at leaves its
    // menus open, and an open menu would take the next test step's mouse events.
    for (auto m = chain.rbegin(); m != chain.rend(); ++m)
        (*m)->hide();
    QTest::qWait(20);
    return enabled;
}

namespace
{
// Posted: the click may end in another modal window, which is answered in turn.
void ClickButton(QWidget& window, const QString& label)
{
    QAbstractButton* button = LvButtonLabelled(window, label);
    if (button == nullptr)
    {
        ADD_FAILURE() << "no " << label.toStdString() << " button";
        return;
    }
    PostClick(button);
}

// The field clicked, its text selected and the number typed over it.
void TypeNumberOver(QWidget* line, int number)
{
    QTest::mouseClick(line, Qt::LeftButton, {}, line->rect().center());
    // Without the selection the digits would join the old ones: 50 typed at the end of 100 would
    // read 10050.
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(line, QString::number(number));
}

// A check box of the dialog clicked when it does not show what is wanted.
void ClickBoxTo(LWindow& dialog, PaneIDT id, std::optional<bool> on)
{
    if (!on.has_value())
        return;
    auto* box = qobject_cast<QCheckBox*>(dialog.FindPaneByID(id)->GetWidget());
    ASSERT_NE(box, nullptr);
    // The click lands near the left end, where the box itself is, as the middle of a wide check
    // box may lie beyond the part that takes clicks.
    if (box->isChecked() != *on)
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_EQ(box->isChecked(), *on) << box->text().toStdString();
}
} // namespace

std::vector<std::string> LvSaveOutputByHand(const SOutputAnswers& answers)
{
    if (!answers.fnFiles)
        std::filesystem::create_directories(answers.path.parent_path());
    // These locals are captured by reference and carry the state from one window to the next. They
    // are declared before the answerer, so they outlive it.
    std::vector<std::string> unexpected;
    std::string type = answers.strType;
    // Starts true when there is no type to go back to. Otherwise the first type popup gets
    // strType, the first options window is left with Back, and the second popup gets
    // strBackToType.
    bool wentBack = answers.strBackToType.empty();
    const CModalAnswerer answerer([&](QWidget* w) {
        if (auto* files = qobject_cast<QFileDialog*>(w))
        {
            if (answers.fnFiles)
            {
                answers.fnFiles(*files);
                return;
            }
            // This is the object name of the name field in Qt's own file dialog; a native dialog
            // of the platform would not offer it.
            auto* name = files->findChild<QLineEdit*>("fileNameEdit");
            // Put in whole and entered: typed key by key, the completion list would take the
            // Return. Entered only once the field holds it: the dialog puts its proposed name
            // back while its folder loads.
            PostEntry(name, QString::fromStdString(answers.path.string()), "the file dialog's name field");
            return;
        }
        // Asked before the kinds below, so a test's own answer wins over them.
        if (answers.fnOther && answers.fnOther(*w))
            return;
        auto* dialog = dynamic_cast<LWindow*>(LPane::FromWidget(w));
        if (dialog == nullptr)
        {
            unexpected.push_back("a window of no layout");
            // Closed even though it is unexpected: a modal window left open would keep the menu
            // click from returning, and the test would hang.
            LvCloseUnanswered(w);
            return;
        }
        if (LPane* types = dialog->FindPaneByID(LvFourCC("stls")))
        {
            auto* popup = qobject_cast<QComboBox*>(types->GetWidget());
            // Home goes to the first entry, so pressing Down can reach any of them: the third
            // takes two presses. The count bounds the loop, so a name that isn't in the popup
            // can't keep it running.
            QTest::keyClick(popup, Qt::Key_Home);
            for (int i = 0; i < popup->count() && popup->currentText().toStdString() != type; ++i)
                QTest::keyClick(popup, Qt::Key_Down);
            ClickButton(*w, "OK");
            return;
        }
        if (LPane* codecs = dialog->FindPaneByID(CMovieCodecDlg::kCodecPopup))
        {
            if (answers.bMovie)
            {
                if (!answers.strCodec.empty())
                {
                    auto* popup = qobject_cast<QComboBox*>(codecs->GetWidget());
                    QTest::keyClick(popup, Qt::Key_Home);
                    for (int i = 0;
                         i < popup->count() && popup->currentText().toStdString() != answers.strCodec; ++i)
                        QTest::keyClick(popup, Qt::Key_Down);
                    if (popup->currentText().toStdString() != answers.strCodec)
                        unexpected.push_back("no codec " + answers.strCodec + " in the codec popup");
                }
                ClickButton(*w, "OK");
            }
            else
            {
                // Noted and closed, so the run can end and the caller gets the reason in the list.
                unexpected.push_back("the codec window of a still output");
                LvCloseUnanswered(w);
            }
            return;
        }
        if (LPane* end = dialog->FindPaneByID(COutputDlg::kEndField))
        {
            if (!wentBack)
            {
                wentBack = true;
                type = answers.strBackToType;
                ClickButton(*w, "Back");
                return;
            }
            ClickBoxTo(*dialog, COutputDlg::kSingleBox, answers.bSingle);
            if (answers.nFirst > 0)
                TypeNumberOver(dialog->FindPaneByID(COutputDlg::kStartField)->GetWidget(), answers.nFirst);
            if (answers.nLast > 0)
                TypeNumberOver(end->GetWidget(), answers.nLast);
            ClickBoxTo(*dialog, COutputDlg::kAlphaBox, answers.bAlpha);
            ClickBoxTo(*dialog, COutputDlg::kRemoveBlackBox, answers.bRemoveBlack);
            if (answers.nPercent > 0)
                TypeNumberOver(dialog->FindPaneByID(COutputDlg::kSizeField)->GetWidget(), answers.nPercent);
            // Called after the boxes and numbers are set, so a picture taken here shows them, and
            // before the button is pressed.
            if (answers.fnOptionsShown)
                answers.fnOptionsShown(*w);
            ClickButton(*w, answers.bCancelOptions ? "Cancel" : "OK");
            return;
        }
        if (LPane* text = dialog->FindPaneByID(LvFourCC("mesg")))
        {
            // rfind with position 0 tests whether the text starts with these words. The rest
            // varies with the file names, so it isn't compared.
            if (text->GetDescriptor().rfind("Filenames will be in the format", 0) != 0)
                unexpected.push_back(text->GetDescriptor());
            // The timer lets the event loop run while the notice is read. The window is its
            // context object, so if it goes first the key is not sent.
            QTimer::singleShot(answers.nNoticeReadMs, w, [w] { PostKeyClick(w, Qt::Key_Return); });
            return;
        }
        unexpected.push_back("a window without the panes of an output dialog");
        LvCloseUnanswered(w);
    });
    // Comes last because the answerer must be in place when the command opens its first window.
    EXPECT_TRUE(LvChooseMenuCommand(answers.nCommand));
    return unexpected;
}

SLvRenderRun LvRunLvRender(const std::filesystem::path& project, const std::filesystem::path& out, int first,
                           int last, const QStringList& switches)
{
    std::filesystem::create_directories(out.parent_path());
    QProcess render;
    // The arguments go as a list, with no shell between, so paths with spaces need no quotes.
    render.start(QString::fromStdString(FindRenderProgram().string()),
                 QStringList{"-in", QString::fromStdString(project.string()), "-out",
                             QString::fromStdString(out.string()), "-start", QString::number(first), "-end",
                             QString::number(last)} +
                     switches);
    // False after five minutes, and also when the program could not start. The reason is read
    // before the kill, which would replace it, and the second wait lets the process end before its
    // object is destroyed.
    if (!render.waitForFinished(300000))
    {
        const std::string why = render.errorString().toStdString();
        render.kill();
        render.waitForFinished();
        return {-1, "LvRender did not run to its end: " + why};
    }
    // An exit code means something only after a normal exit, so a crash is reported as -1, while a
    // program that ends with 2 gives 2.
    return {render.exitStatus() == QProcess::NormalExit ? render.exitCode() : -1,
            render.readAllStandardError().toStdString()};
}
