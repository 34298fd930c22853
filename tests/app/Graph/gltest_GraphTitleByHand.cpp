// The main window's graph title box after clicks on the hierarchy's rows of the demo project,
// the tree opened with clicks on its triangles: the title and the owner line speak of what the
// clicked row belongs to (its particle type, its free-emitter type, its emitter, or nothing for
// the layer's own keys), and a size row of an unlocked type reads as its X size. An emitter's
// position title follows the emitter when the Move tool moves it and when the stage goes to
// another frame, whichever way it goes there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CStageView.h"
#include "CTreeTable.h"
#include "GLPaneWidget.h"
#include "LControls.h"
#include "LvMainToolbar.h"
#include "UModifiers.h"
#include "support_ContextMenu.h"
#include "support_GraphWindow.h"
#include "support_qt.h"

namespace
{
std::string Format(const char* format, int a, int b = 0)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

class GraphTitleByHand : public DemoWindowTest
{
protected:
    GraphTitleByHand() : DemoWindowTest({.bShow = true, .bFrameZero = true}) {}
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pGraph = mainWindow->GetGraph();
        m_pTree = mainWindow->GetHierarchy();
        ASSERT_NE(m_pGraph, nullptr);
        ASSERT_NE(m_pTree, nullptr);
    }

    // The row reached from a top-level row through children, by the names the rows show; 0
    // when the path leads nowhere.
    int RowAt(const std::vector<std::string>& path) const
    {
        const LHierarchyRows& rows = m_pTree->Rows();
        int parent = 0;
        for (const std::string& name : path)
        {
            int found = 0;
            for (int r = 1; r <= rows.CountAllRows() && found == 0; ++r)
            {
                STableItem it;
                m_pTree->Tree().GetItem(r, it);
                if (rows.GetParent(r) == parent && it.GetName() == name)
                    found = r;
            }
            if (found == 0)
                return 0;
            parent = found;
        }
        return parent;
    }

    // The point on a row's name, the row scrolled into view.
    QPoint NamePoint(int row)
    {
        m_pTree->ScrollRowIntoView(row);
        QApplication::processEvents();
        return m_pTree->AdjustRectToText(row).center();
    }

    // Opens each closed row on the path with a click on its triangle, top first, and clicks
    // the last row's name; the graph has painted when this returns.
    void ClickRow(const std::vector<std::string>& path)
    {
        for (size_t depth = 1; depth < path.size(); ++depth)
        {
            const int row = RowAt({path.begin(), path.begin() + static_cast<long>(depth)});
            ASSERT_NE(row, 0) << path[depth - 1];
            if (m_pTree->Rows().IsExpanded(row))
                continue;
            m_pTree->ScrollRowIntoView(row);
            QApplication::processEvents();
            QTest::mouseClick(m_pTree->GetViewport(), Qt::LeftButton, {},
                              m_pTree->GetTriangleRect(row).center());
            QApplication::processEvents();
            ASSERT_TRUE(m_pTree->Rows().IsExpanded(row)) << path[depth - 1];
        }
        const int row = RowAt(path);
        ASSERT_NE(row, 0) << path.back();
        QTest::mouseClick(m_pTree->GetViewport(), Qt::LeftButton, {}, NamePoint(row));
        ASSERT_EQ(m_pTree->GetSelectedRow(), row) << path.back();
        m_pGraph->GetWidget()->repaint();
        QApplication::processEvents();
    }

    // The row's aspect lock switched with the hierarchy's menu.
    void ToggleLock(const std::vector<std::string>& path)
    {
        ASSERT_NO_FATAL_FAILURE(ClickRow(path));
        const int row = RowAt(path);
        const SMenuClick click =
            LvContextMenuClick(m_pTree->GetViewport(), NamePoint(row),
                               {LvMenuItemNumber(LvTreeCommand::kTreeMenu, "Lock Aspect")});
        ASSERT_TRUE(click.bClicked) << path.back();
    }

    CLayer* LayerNamed(const std::string& name)
    {
        for (int l = 0; l < Model().m_layers.GetSize(); ++l)
            if (auto* layer = static_cast<CLayer*>(Model().m_layers[l]);
                std::string(layer->m_strName) == name)
                return layer;
        return nullptr;
    }
    static CEmitter* EmitterNamed(CLayer* layer, const std::string& name)
    {
        for (int e = 0; layer != nullptr && e < layer->m_arrEmitters.GetSize(); ++e)
            if (auto* em = static_cast<CEmitter*>(layer->m_arrEmitters[e]);
                std::string(em->m_strName) == name)
                return em;
        return nullptr;
    }
    static CEmParticleType* ParticleTypeNamed(CEmitterType* owner, const std::string& name)
    {
        for (int p = 0; owner != nullptr && p < owner->m_arrParticleTypes.GetSize(); ++p)
            if (CEmParticleType* pt = owner->GetParticleType(p); std::string(pt->m_strName) == name)
                return pt;
        return nullptr;
    }

    int FrameShown() const
    {
        return dynamic_cast<LControl*>(mainWindow->FindPaneByID(kPaneFrameNum))->GetValue() - 1;
    }
    // The title box as the graph last painted it, once the events of the last input ran.
    std::string TitleShown()
    {
        QTest::qWait(150);
        return m_pGraph->GetTitleBox().title;
    }

    CGraphView* m_pGraph = nullptr;
    CTreeTable* m_pTree = nullptr;
};
} // namespace

// Rows of the demo's sky layer clicked in turn, each read back from the title box: a particle
// type's and a free-emitter type's rows name their type, an emitter's rows the emitter, and the
// layer's own rows (clicked while an emitter of the layer is chosen) show the layer's offset
// and angle with no owner line.
TEST_F(GraphTitleByHand, TitleAndOwnerNameWhatTheClickedRowBelongsTo)
{
    // The scene, found by the names the project holds.
    CLayer* sky = LayerNamed("Sky");
    CEmitter* snow = EmitterNamed(sky, "Snowfall");
    CEmitter* fireworks = EmitterNamed(sky, "Fireworks");
    ASSERT_NE(snow, nullptr);
    ASSERT_NE(fireworks, nullptr);
    ASSERT_TRUE(fireworks->m_bSuperEmitter);
    ASSERT_EQ(fireworks->m_arrEmitterTypes.GetSize(), 1);
    auto* burst = static_cast<CEmitterType*>(fireworks->m_arrEmitterTypes[0]);
    ASSERT_EQ(std::string(burst->m_strName), "Firework Burst");
    CEmParticleType* flakes = ParticleTypeNamed(snow->m_pEmitterType, "Flakes");
    CEmParticleType* stars = ParticleTypeNamed(burst, "Stars");
    ASSERT_NE(flakes, nullptr);
    ASSERT_NE(stars, nullptr);
    // Scene positions count from the stage's centre; titles show stage pixels.
    const int halfW = Stage().m_nHalfStageWidth, halfH = Stage().m_nHalfStageHeight;
    const int snowX = static_cast<int>(snow->m_fX) + halfW, snowY = static_cast<int>(snow->m_fY) + halfH;
    // The layer's offset differs from the emitter's place: the title tells which it shows.
    ASSERT_NE(Format("%d,%d", static_cast<int>(sky->m_fOffsetX), static_cast<int>(sky->m_fOffsetY)),
              Format("%d,%d", snowX, snowY));

    const struct
    {
        std::vector<std::string> path;
        std::string title;
        std::string owner;
    } cases[] = {
        {{"Sky", "Snowfall", "Flakes", "life"},
         // The Snowfall recipe's 12 seconds, five slider steps to a second.
         "Life  P = 60",
         "particle type:  Flakes"},
        {{"Sky", "Snowfall", "number"},
         // The demo's snow at half the template's density.
         "Number = 50%",
         "emitter:  Snowfall"},
        {{"Sky", "Snowfall"}, Format("Position = %d,%d", snowX, snowY), "emitter:  Snowfall"},
        {{"Sky", "Offset"},
         Format("Layer Offset = %d,%d", static_cast<int>(sky->m_fOffsetX), static_cast<int>(sky->m_fOffsetY)),
         ""},
        {{"Sky", "Angle"},
         // The demo turns none of its layers.
         "Layer Angle = 0",
         ""},
        {{"Sky", "Fireworks", "number"},
         // The demo's fireworks at one and a half times the template's number.
         "Number = 150%",
         "super emitter:  Fireworks"},
        {{"Sky", "Fireworks", "Firework Burst", "f-life"},
         // The Firework Burst recipe's 1.3 seconds, stored as a quarter and shown in hundredths.
         "f-Life = 32",
         "free emitter type:  Firework Burst"},
        {{"Sky", "Fireworks", "Firework Burst", "Stars", "number"},
         // The Firework Burst recipe's 3000 stars a second, three to a slider step.
         "Number  P = 1000",
         "particle type:  Stars"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path.back());
        ASSERT_NO_FATAL_FAILURE(ClickRow(c.path));
        EXPECT_EQ(m_pGraph->GetTitleBox().title, c.title);
        EXPECT_EQ(m_pGraph->GetTitleBox().owner, c.owner);
    }
}

// Unlocked with the hierarchy's menu, a type's size rows read "size x" and the graph calls them
// the X size of the type the row lies in.
TEST_F(GraphTitleByHand, UnlockedTypeSizeRowsReadAsX)
{
    CEmitter* snow = EmitterNamed(LayerNamed("Sky"), "Snowfall");
    CEmitter* fireworks = EmitterNamed(LayerNamed("Sky"), "Fireworks");
    ASSERT_NE(snow, nullptr);
    ASSERT_NE(fireworks, nullptr);
    ASSERT_EQ(fireworks->m_arrEmitterTypes.GetSize(), 1);
    auto* burst = static_cast<CEmitterType*>(fireworks->m_arrEmitterTypes[0]);
    CEmParticleType* flakes = ParticleTypeNamed(snow->m_pEmitterType, "Flakes");
    ASSERT_NE(flakes, nullptr);
    ASSERT_NE(flakes->m_bSizeLocked, 0);
    ASSERT_NE(burst->m_bSizeLocked, 0);
    ASSERT_NO_FATAL_FAILURE(ToggleLock({"Sky", "Snowfall", "Flakes", "size"}));
    ASSERT_NO_FATAL_FAILURE(ToggleLock({"Sky", "Fireworks", "Firework Burst", "size"}));
    ASSERT_EQ(flakes->m_bSizeLocked, 0);
    ASSERT_EQ(burst->m_bSizeLocked, 0);

    const std::string particle = "particle type:  Flakes", free = "free emitter type:  Firework Burst";
    const struct
    {
        std::vector<std::string> path;
        std::string title;
        std::string owner;
    } cases[] = {
        {{"Sky", "Snowfall", "Flakes", "size x"},
         // The Snowfall recipe's size 5 with a variation of 6, on sliders of one step a pixel.
         "Size X  P = 5",
         particle},
        {{"Sky", "Snowfall", "Flakes", "size x variation"}, "Size X Variation  P = 6", particle},
        {{"Sky", "Snowfall", "Flakes", "size x over life"}, "Size X Over Life (%)", particle},
        {{"Sky", "Fireworks", "Firework Burst", "size x"},
         // The Firework Burst recipe leaves its free emitters' size and its variation as a new
         // type has them: full size, no variation.
         "Size X = 100%",
         free},
        {{"Sky", "Fireworks", "Firework Burst", "size x variation"}, "Size X Variation  F = 0", free},
        {{"Sky", "Fireworks", "Firework Burst", "size x over life"}, "Size X Over Life  F (%)", free},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path.back());
        ASSERT_NO_FATAL_FAILURE(ClickRow(c.path));
        EXPECT_EQ(m_pGraph->GetTitleBox().title, c.title);
        EXPECT_EQ(m_pGraph->GetTitleBox().owner, c.owner);
    }
}

// The demo's Fairy Dust chosen by a click on its row, then moved with M and a click on the
// stage at frame 1, where its path has its first key, and taken to other frames by typing, by
// a Shift drag on the stage and by the arrow key: after each, the title box shows the position
// the saved project gives the emitter at the frame the field shows.
TEST_F(GraphTitleByHand, PositionTitleFollowsTheMoveAndTheFrame)
{
    namespace fs = std::filesystem;
    // Start-up ran on a stand-in clock far ahead of the real one, and the idler that follows the
    // pointer waits for the clock to pass its last run: this test's clock runs on from beyond it.
    const StRealTimeTicks realClock;
    MakeScratchFolder("graphtitle");
    const fs::path project = folder / "Moved.lp3";
    fs::copy_file(DemoProjectPath(), project);
    // Saved into the copy, never into the shipped demo.
    ASSERT_TRUE(mainWindow->LoadProject(project.string()));
    QWidget* pane = Stage().GetGLWidget();
    QWidget* window = mainWindow->GetWidget()->window();
    const QPoint middle(pane->width() / 2, pane->height() / 2);

    // The stage takes the keyboard when the pointer comes onto it.
    const auto giveStageTheKeyboard = [&](QPoint at) { PointerOntoStage(at); };
    // The row clicked, M typed with the pointer over the stage, the pointer moved, a click.
    const auto move = [&](QPoint by) {
        ClickRow({"Magic", "Fairy Dust"});
        giveStageTheKeyboard(middle);
        // The stage follows the pointer as its idler finds it, a tick after it moved.
        QTest::mouseMove(pane, middle);
        EXPECT_TRUE(WaitedFor([&] { return LPane::GetLastPaneMoused() == &Stage(); },
                              "the stage to notice the pointer"))
            << "the stage never noticed the pointer";
        QTest::keyClick(window->windowHandle(), Qt::Key_M);
        QTest::mouseMove(pane, middle + by / 2);
        QTest::qWait(60);
        QTest::mouseMove(pane, middle + by);
        QTest::qWait(60);
        QTest::mouseClick(pane, Qt::LeftButton, {}, middle + by, 10);
        QTest::qWait(QApplication::doubleClickInterval() + 20);
    };
    const struct
    {
        const char* what;
        std::function<void()> act;
        int frame; // where it leaves the stage, from 0
    } steps[] = {
        {"a move at frame 1, where the path has its first key", [&] { move(QPoint(60, 24)); }, 0},
        {"frame 60 typed", [&] { TypeFrame(60); }, 59},
        {"frame 30 typed", [&] { TypeFrame(30); }, 29},
        // Four pixels a frame.
        {"a Shift drag to the right on the stage",
         [&] {
             // The keyboard reports Shift held while the button is down.
             const QPoint from(12, pane->height() - 12);
             giveStageTheKeyboard(from);
             UModifiers::SetSource([] { return std::uint16_t(kShiftKey); });
             QTest::mousePress(pane, Qt::LeftButton, Qt::ShiftModifier, from, 10);
             QTest::mouseMove(pane, from + QPoint(20, 0), 10);
             QTest::mouseMove(pane, from + QPoint(40, 0), 10);
             QTest::mouseRelease(pane, Qt::LeftButton, Qt::ShiftModifier, from + QPoint(40, 0), 10);
             UModifiers::SetSource({});
             QTest::qWait(QApplication::doubleClickInterval() + 20);
         },
         39},
        {"the right arrow", [&] { QTest::keyClick(window->windowHandle(), Qt::Key_Right); }, 40},
    };
    ASSERT_NO_FATAL_FAILURE(ClickRow({"Magic", "Fairy Dust"}));
    struct SSeen
    {
        const char* what;
        int frame;
        std::string title;
    };
    std::vector<SSeen> seen;
    for (const auto& step : steps)
    {
        step.act();
        seen.push_back({step.what, FrameShown(), TitleShown()});
        EXPECT_EQ(seen.back().frame, step.frame) << step.what;
    }
    EXPECT_EQ(UndoText(), "Undo Move Emitter") << "the emitter was moved";

    // Saved with Ctrl+S and read back by the project reader: the emitter's path at each frame.
    const auto before = fs::last_write_time(project);
    QTest::qWait(1100);
    QTest::keyClick(window->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return fs::last_write_time(project) != before; }, 5000)) << "not saved";
    ASSERT_TRUE(mainWindow->LoadProject(project.string()));
    CEmitter* dust = EmitterNamed(LayerNamed("Magic"), "Fairy Dust");
    ASSERT_NE(dust, nullptr);
    const int halfW = Model().m_nStageWidth / 2, halfH = Model().m_nStageHeight / 2;
    for (const SSeen& s : seen)
    {
        dust->GotoFrame(s.frame, 1, 1.0f);
        EXPECT_EQ(s.title, Format("Position = %d,%d", static_cast<int>(dust->m_fX) + halfW,
                                  static_cast<int>(dust->m_fY) + halfH))
            << s.what << ", frame " << s.frame + 1;
    }
}
