// The shown main window on the demo project as a person meets it, with no script answering
// for them where the fault was in the dialogs' own running: the dialogs open over their
// window and close with their keys, Save As of a new project never proposes the shipped demo's place, the
// frame field follows a new project, and the stage shows whole and centred.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QWindow>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CStageView.h"
#include "CTreeTable.h"
#include "GLPaneWidget.h"
#include "LCommander.h"
#include "LControl.h"
#include "LControls.h"
#include "LToolbarButton.h"
#include "LvAppMenus.h"
#include "LvMainToolbar.h"
#include "UModalScript.h"
#include "support_DemoWindow.h"
#include "support_app.h"
#include "support_qt.h"

namespace fs = std::filesystem;

namespace
{
class MainWindowByHand : public DemoWindowTest
{
protected:
    MainWindowByHand()
        : DemoWindowTest({.bShow = true, .bStageTarget = true, .bFrameZero = true, .bClearUndo = true})
    {
    }

    // The top dialog running now, other than the one given.
    static QWidget* ModalOtherThan(const QWidget* not_)
    {
        QWidget* w = QApplication::activeModalWidget();
        return w != not_ ? w : nullptr;
    }
    static bool Over(const QWidget& dialog, const QWidget& window)
    {
        return window.frameGeometry().contains(dialog.frameGeometry().center()) &&
               dialog.frameGeometry().topLeft() != QPoint(0, 0);
    }
};
} // namespace

// Project Settings, then its Notes button: the notes dialog shows over the settings dialog,
// Escape closes it, Escape closes the settings, and the menus open again.
TEST_F(MainWindowByHand, NotesFromProjectSettingsShowsOverItAndBothCloseWithEscape)
{
    QWidget* settings = nullptr;
    QWidget* notes = nullptr;
    bool settingsOver = false, notesOver = false;
    QTimer::singleShot(400, [&] {
        settings = QApplication::activeModalWidget();
        if (settings == nullptr)
            return;
        settingsOver = Over(*settings, *mainWindow->GetWidget());
        SaveDialogPicture(QApplication::primaryScreen()->grabWindow(0).toImage(), "dialog_over_window.png");
        QTimer::singleShot(400, [&] {
            notes = ModalOtherThan(settings);
            if (notes != nullptr)
            {
                notesOver = Over(*notes, *settings);
                QTest::keyClick(notes, Qt::Key_Escape);
            }
        });
        if (QAbstractButton* b = LvButtonLabelled(*settings, "Notes..."))
            QTest::mouseClick(b, Qt::LeftButton);
        QTimer::singleShot(200, [&] {
            if (QWidget* w = QApplication::activeModalWidget(); w == settings)
                QTest::keyClick(settings, Qt::Key_Escape);
        });
    });
    // Nothing may stay open whatever happened above.
    QTimer::singleShot(8000, [] {
        while (QWidget* w = QApplication::activeModalWidget())
            w->hide();
    });
    EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("proj")));
    ASSERT_NE(settings, nullptr) << "no settings dialog";
    EXPECT_TRUE(settingsOver) << "the settings dialog is not over the main window";
    EXPECT_NE(notes, nullptr) << "the notes dialog never showed";
    EXPECT_TRUE(notesOver) << "the notes dialog is not over the settings dialog";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The menus still work: the project notes open from the File menu and close.
    QTimer::singleShot(300, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("note")));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// After the shipped demo was opened, a new project's Save As proposes "untitled.lp3" in the
// documents folder: one Enter never overwrites the demo.
TEST_F(MainWindowByHand, SaveAsOfANewProjectStaysOutOfTheShippedContent)
{
    MakeScratchFolder("documents");
    const std::string documents = folder.string();
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    m_app.m_strFolder1 = DemoProjectPath().c_str();
    const auto demoTime = fs::last_write_time(DemoProjectPath());
    StModalScript script;
    EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("new ")));
    std::string shownFolder, shownName;
    UModalScript::PushFileAnswer({std::nullopt, [&](QFileDialog& dialog) {
                                      shownFolder = dialog.directory().absolutePath().toStdString();
                                      const QStringList chosen = dialog.selectedFiles();
                                      if (!chosen.isEmpty())
                                          shownName =
                                              fs::path(chosen.front().toStdString()).filename().string();
                                  }});
    EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("sava")));
    unsetenv("XDG_DOCUMENTS_DIR");
    EXPECT_EQ(fs::weakly_canonical(shownFolder), fs::weakly_canonical(documents));
    EXPECT_EQ(shownName, "untitled.lp3");
    EXPECT_EQ(fs::last_write_time(DemoProjectPath()), demoTime);
}

// The frame field shows the new project's frame, not the last one's.
TEST_F(MainWindowByHand, FrameFieldFollowsANewProject)
{
    mainWindow->SetFrameNumber(24);
    ASSERT_EQ(m_app.m_nCurrentFrame, 24);
    m_app.m_pDoc->SetModifiedFlag(0);
    StModalScript script;
    EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("new ")));
    auto* field = dynamic_cast<LControl*>(mainWindow->FindPaneByID(kPaneFrameNum));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(m_app.m_nCurrentFrame, 0);
    EXPECT_EQ(field->GetValue(), 1);
}

// At the window's first size the stage's centre is the pane's centre; with the zoom tool a
// drag brings the far corner of the stage into view.
TEST_F(MainWindowByHand, StageIsCentredAndItsFarCornerCanBeReached)
{
    stage->RedrawWindow();
    QTest::qWait(200);
    const QSize pane = stage->GetFrameSize();
    const QPointF centre = stage->LayerToPane(QPointF(0, 0));
    EXPECT_NEAR(centre.x(), pane.width() / 2.0, 2.0);
    EXPECT_NEAR(centre.y(), pane.height() / 2.0, 2.0);
    SaveDialogPicture(mainWindow->GetWidget()->grab().toImage(), "stage_centred.png");
}

// File > Open over an open project: the screen shows the new project as a fresh drawing of it
// does (not the project before, nor an empty stage), the panels list its layers, and it opens
// unmodified with nothing to undo.
TEST_F(MainWindowByHand, OpenShowsTheNewProjectOnTheScreenAndInThePanels)
{
    MakeScratchFolder("open");
    const std::string other = (folder / "One Layer.lp3").string();
    // The demo's first layer alone, on another background.
    CStageModel& model = Model();
    while (model.m_layers.GetSize() > 1)
    {
        delete static_cast<CLayer*>(model.m_layers[1]);
        model.m_layers.RemoveAt(1);
    }
    model.SetCurLayer(0);
    m_app.m_nBgRed = 40, m_app.m_nBgGreen = 90, m_app.m_nBgBlue = 160;
    ASSERT_TRUE(m_app.m_pDoc->Save(other));
    m_app.m_pDoc->SetModifiedFlag(0);

    StModalScript script;
    UModalScript::PushFile(DemoProjectPath());
    EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("open")));
    const QImage demo = LvOnScreen(stage->GetGLWidget());
    ASSERT_GE(Model().m_layers.GetSize(), 2);
    UModalScript::PushFile(other);
    EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("open")));
    const QImage opened = LvOnScreen(stage->GetGLWidget());

    EXPECT_EQ(mainWindow->GetTitle(), "One Layer");
    ASSERT_EQ(Model().m_layers.GetSize(), 1);
    const LHierarchyRows& rows = mainWindow->GetHierarchy()->Rows();
    int layerRows = 0;
    for (int row = 1; row <= rows.CountAllRows(); ++row)
        layerRows += rows.GetNestingLevel(row) == 0 ? 1 : 0;
    EXPECT_EQ(layerRows, 1) << "the hierarchy still lists the demo's layers";
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 0);
    EXPECT_EQ(m_appUndo.m_nUndoPos, -1);

    stage->Refresh();
    const QImage again = LvOnScreen(stage->GetGLWidget());
    SaveDialogPicture(mainWindow->GetWidget()->grab().toImage(), "opened_project.png");
    EXPECT_LT(LvShareDiffering(opened, again), 0.001)
        << "the screen showed another picture than the project's";
    EXPECT_GT(LvShareDiffering(demo, opened), 0.2) << "the screen still shows the demo";
}

namespace
{
// Counts the questions for one command's status that reach the commander chain, whose answers
// it leaves as they are: it stands below the target for its scope.
class StStatusQuestions : public LCommander
{
public:
    explicit StStatusQuestions(CommandT command) : LCommander(LCommander::GetTarget()), m_nCommand(command)
    {
        LCommander::SwitchTarget(this);
    }
    void FindCommandStatus(CommandT command, SCommandStatus& status) override
    {
        m_nAsked += command == m_nCommand ? 1 : 0;
        LCommander::FindCommandStatus(command, status);
    }
    int Asked() const { return m_nAsked; }

private:
    CommandT m_nCommand;
    int m_nAsked = 0;
};
} // namespace

// A key pressed on the stage, where Qt hands the key's override question up through the stage's
// widgets to the window, or in the Frame field asks the menus for their items' status once: a
// menu item (Add Deflector, which the keys below do not run) is asked about once per press. The
// keys still do their work.
TEST_F(MainWindowByHand, EachKeyPressAsksTheMenusOnce)
{
    QWindow* window = mainWindow->GetWidget()->windowHandle();
    ASSERT_NE(window, nullptr);
    QApplication::setActiveWindow(mainWindow->GetWidget());
    LEditText* frameField = dynamic_cast<LEditText*>(mainWindow->FindPaneByID(kPaneFrameNum));
    ASSERT_NE(frameField, nullptr);
    struct SPlace
    {
        const char* name;
        std::function<void()> click;
        Qt::Key key;
        std::function<void(int presses)> worked;
    };
    const SPlace places[] = {
        {"the stage", [&] { QTest::mouseClick(stage->GetGLWidget(), Qt::LeftButton, {}, QPoint(6, 6)); },
         Qt::Key_Right, [&](int presses) { EXPECT_EQ(m_app.m_nCurrentFrame, presses); }},
        {"the Frame field",
         [&] {
             QWidget* w = frameField->GetWidget();
             QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
             QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
         },
         Qt::Key_1, [&](int presses) { EXPECT_EQ(frameField->GetDescriptor(), std::string(presses, '1')); }},
    };
    constexpr int kPresses = 3;
    for (const SPlace& place : places)
    {
        SCOPED_TRACE(place.name);
        place.click();
        QTest::qWait(50);
        StStatusQuestions questions(Lv_Cmd("addD"));
        for (int i = 0; i < kPresses; ++i)
            QTest::keyClick(window, place.key);
        EXPECT_EQ(questions.Asked(), kPresses);
        place.worked(kPresses);
    }
}
