// What the main window shows of its state while a person works in it: the recent files its
// File menu offers after saves, the particle counts of the frame the stage shows, and which
// window has the keyboard after a dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include "CEmitter.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "CParticle.h"
#include "CStageView.h"
#include "LControls.h"
#include "LDialogBox.h"
#include "LvAppMenus.h"
#include "LvMainToolbar.h"
#include "UModalScript.h"
#include "support_DemoWindow.h"
#include "support_app.h"
#include "support_qt.h"

namespace fs = std::filesystem;

namespace
{
class MainWindowStateByHand : public DemoWindowTest
{
protected:
    MainWindowStateByHand() : DemoWindowTest({.bShow = true, .bEmitterLayer = true, .bFrameZero = true}) {}
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        MakeScratchFolder("windowstate");
    }

    // The save dialog and its question answered as a person answers them while run brings the
    // dialog up; every window is closed when this returns.
    static void AnswerWhile(SSaveAsAnswers& answers, const std::function<void()>& run)
    {
        std::vector<std::string> unexpected;
        {
            const CModalAnswerer answerer([&](QWidget* w) {
                if (!answers.Answer(*w))
                {
                    unexpected.push_back(w->windowTitle().toStdString());
                    PostKeyClick(w, Qt::Key_Escape);
                }
            });
            run();
            EXPECT_TRUE(WaitedFor([] { return QApplication::activeModalWidget() == nullptr; },
                                  "the save dialog and its question to close"));
        }
        EXPECT_TRUE(unexpected.empty()) << "unexpected window: " << unexpected.front();
    }

    // File > Save As... chosen with the mouse, the path typed into its dialog.
    void SaveAsByHand(const fs::path& path, bool replace = false)
    {
        SSaveAsAnswers answers(path.string(), replace);
        AnswerWhile(answers, [] { EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("sava"))); });
        ASSERT_TRUE(fs::is_regular_file(path)) << path;
    }

    // The texts of File > Open Recent, top first, as the menu shows them when opened.
    static std::vector<std::string> RecentItems()
    {
        std::vector<std::string> texts;
        const auto items = LvMenuCommands();
        for (int k = 0; k < kMaxRecentItems; ++k)
        {
            const auto it = items.find(Lv_Cmd("RF0A") + static_cast<CommandT>(k));
            if (it == items.end())
                break;
            texts.push_back(it->second->text().toStdString());
        }
        return texts;
    }

    // The count readout as "emitters : particles", and the same counted from the stage's layers:
    // every emitter and free emitter, and their particles with life left.
    std::string CountsShown() { return mainWindow->FindPaneByID(kPaneCounts)->GetDescriptor(); }
    std::string CountsOfTheModel()
    {
        long long emitters = 0, particles = 0;
        const auto count = [&](const CEmitter& e) {
            ++emitters;
            for (int p = 0; p < e.m_arrParticles.GetSize(); ++p)
                particles += static_cast<const CParticle*>(e.m_arrParticles[p])->m_fLifeLeft > 0 ? 1 : 0;
        };
        for (int l = 0; l < Model().m_layers.GetSize(); ++l)
        {
            const auto* layer = static_cast<const CLayer*>(Model().m_layers[l]);
            for (int i = 0; i < layer->m_arrEmitters.GetSize(); ++i)
            {
                const auto* e = static_cast<const CEmitter*>(layer->m_arrEmitters[i]);
                count(*e);
                for (int f = 0; f < e->m_arrFreeEmitters.GetSize(); ++f)
                    count(*static_cast<const CEmitter*>(e->m_arrFreeEmitters[f]));
            }
        }
        return std::to_string(emitters) + " : " + std::to_string(particles);
    }
    bool CountsFollowTheModel()
    {
        const std::string model = CountsOfTheModel();
        return CountsShown() == model && model.substr(model.find(':')) != ": 0";
    }
};
} // namespace

// Two projects saved with Save As under new names, then File > Open Recent's items chosen with
// the mouse: the menu lists the saves newest first as they happen, and each item opens the file
// it names, told apart by the notes each was saved with.
TEST_F(MainWindowStateByHand, OpenRecentOffersEachSaveAndOpensItsOwnFile)
{
    m_app.m_arrRecentFiles.RemoveAll();
    mainWindow->AddRecentFile({}, false);
    EXPECT_TRUE(RecentItems().empty());

    m_app.m_pDoc->m_strNotes = "first notes";
    SaveAsByHand(folder / "First.lp3");
    EXPECT_EQ(RecentItems(), std::vector<std::string>{"First"});
    m_app.m_pDoc->m_strNotes = "second notes";
    SaveAsByHand(folder / "Second.lp3");
    EXPECT_EQ(RecentItems(), (std::vector<std::string>{"Second", "First"}));

    const struct
    {
        int nItem; // from the top, counted from 0
        const char* pszName;
        const char* pszNotes;
        std::vector<std::string> after;
    } CHOICES[] = {
        {1, "First", "first notes", {"First", "Second"}},
        {1, "Second", "second notes", {"Second", "First"}},
        {0, "Second", "second notes", {"Second", "First"}},
        {1, "First", "first notes", {"First", "Second"}},
    };
    for (const auto& c : CHOICES)
    {
        SCOPED_TRACE(std::string("Open Recent > ") + c.pszName);
        m_app.m_pDoc->m_strNotes = "";
        const CommandT item = Lv_Cmd("RF0A") + static_cast<CommandT>(c.nItem);
        ASSERT_EQ(LvMenuCommands().at(item)->text().toStdString(), c.pszName);
        ASSERT_TRUE(LvChooseMenuCommand(item));
        EXPECT_EQ(mainWindow->GetTitle(), c.pszName);
        EXPECT_EQ(std::string(m_app.m_pDoc->m_strNotes), c.pszNotes) << "the file read was another";
        EXPECT_EQ(RecentItems(), c.after);
    }
}

// The count readout shows the emitters and live particles of the frame on the stage while it
// plays, after a step with the arrow key and after an output.
TEST_F(MainWindowStateByHand, ParticleCountsFollowTheFrameShown)
{
    ASSERT_TRUE(LvChooseMenuCommand(Lv_Cmd("plaY")));
    ASSERT_EQ(m_app.m_bPlaying, 1);
    EXPECT_TRUE(WaitedFor([&] { return m_app.m_nCurrentFrame > 5 && CountsFollowTheModel(); },
                          "the counts of a played frame with particles"))
        << "shown " << CountsShown() << ", the stage holds " << CountsOfTheModel();
    ASSERT_TRUE(LvChooseMenuCommand(Lv_Cmd("plaY")));
    ASSERT_EQ(m_app.m_bPlaying, 0);

    TypeFrame(20);
    PointerOntoStage(EmptyStagePlace());
    const int frame = m_app.m_nCurrentFrame;
    QTest::keyClick(stage->GetGLWidget(), Qt::Key_Right);
    ASSERT_TRUE(WaitedFor([&] { return m_app.m_nCurrentFrame == frame + 1; }, "the step to the next frame"));
    EXPECT_TRUE(CountsFollowTheModel())
        << "after a step: shown " << CountsShown() << ", the stage holds " << CountsOfTheModel();

    // Small enough for the stage to draw the output's frames itself.
    ResizeStage(200, 150);
    mainWindow->FindPaneByID(kPaneCounts)->SetDescriptor("0 : 0");
    const std::vector<std::string> unexpected =
        LvSaveOutputByHand({.strType = "PNG", .path = folder / "out" / "frame.png", .nFirst = 1, .nLast = 4});
    EXPECT_TRUE(unexpected.empty()) << unexpected.front();
    ASSERT_TRUE(WaitedFor([&] { return !stage->m_bOutputting; }, "the output's end", 120000));
    EXPECT_TRUE(WaitedFor([&] { return CountsFollowTheModel(); }, "the counts after the output"))
        << "shown " << CountsShown() << ", the stage holds " << CountsOfTheModel();
}

// After each kind of dialog a person closes (a message, a dialog of the program's own, Save As
// over an existing name answered Yes), the main window has the keyboard again: keys typed next
// reach it without a click on its title bar first.
TEST_F(MainWindowStateByHand, TheKeyboardReturnsToTheMainWindowAfterEachDialog)
{
    QWidget* main = mainWindow->GetWidget();
    const auto keyboardBack = [&](const std::string& after) {
        EXPECT_TRUE(WaitedFor(
            [&] {
                QWidget* focus = QApplication::focusWidget();
                return QApplication::activeModalWidget() == nullptr && QApplication::activeWindow() == main &&
                       focus != nullptr && focus->window() == main;
            },
            "the main window to have the keyboard after " + after))
            << "active window: "
            << (QApplication::activeWindow() != nullptr
                    ? QApplication::activeWindow()->windowTitle().toStdString()
                    : std::string("none"));
    };
    // Whatever modal window comes up is closed with the key given, as a person closes it.
    const auto closedWith = [](Qt::Key key, const std::function<void()>& open) {
        int answered = 0;
        {
            const CModalAnswerer answerer([&](QWidget* w) {
                ++answered;
                PostKeyClick(w, key);
            });
            open();
            EXPECT_TRUE(WaitedFor([] { return QApplication::activeModalWidget() == nullptr; },
                                  "the dialog to close"));
        }
        EXPECT_EQ(answered, 1);
    };
    main->activateWindow();
    ASSERT_TRUE(
        WaitedFor([&] { return QApplication::activeWindow() == main; }, "the main window's activation"));
    PointerOntoStage(EmptyStagePlace());

    closedWith(Qt::Key_Return, [] { EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("sly0"))); });
    keyboardBack("the message \"Layout ... updated.\"");
    closedWith(Qt::Key_Escape, [] { EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("proj"))); });
    keyboardBack("Project Settings");

    const fs::path existing = folder / "Existing.lp3";
    ASSERT_TRUE(m_app.m_pDoc->Save(existing.string()));
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        SSaveAsAnswers answers(existing.string(), true);
        AnswerWhile(answers, [] { EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("sava"))); });
        EXPECT_EQ(answers.arrQuestions.size(), 1u) << "the question about the existing name";
        keyboardBack("Save As over an existing name, answered Yes");
    }
}
