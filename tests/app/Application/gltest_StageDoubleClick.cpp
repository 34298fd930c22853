// Double clicks on the stage of the shown main window, sent as the window system sends them:
// two presses close in time, the second of which Qt turns into a double-click event. They
// finish the polygon being drawn and open the properties of the object under the pointer;
// a double click held and dragged moves nothing. The add tools' buttons that begin a polygon
// show when their mode has ended, are drawn disabled while they cannot be used, and an add tool
// chosen over the layer's Angle row draws rather than turning the layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "CBlocker.h"
#include "CBlockerPropertiesDlg.h"
#include "CDeflector.h"
#include "CDeflectorPropsDlg.h"
#include "CEPoint.h"
#include "CEmitter.h"
#include "CEmitterPropsDlg.h"
#include "CForce.h"
#include "CForcePropertiesDlg.h"
#include "CGlowmoteDoc.h"
#include "CGraphView.h"
#include "CHierarchyTree.h"
#include "CKey.h"
#include "CKeyedPolygon.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CPreviewView.h"
#include "CStageMouse.h"
#include "CStageView.h"
#include "CTreeTable.h"
#include "LToolbarButton.h"
#include "LvAppMenus.h"
#include "LvMainToolbar.h"
#include "UModalScript.h"
#include "support_AppFiles.h"
#include "support_DemoWindow.h"
#include "support_app.h"
#include "support_qt.h"
#include "GLPaneWidget.h"

namespace
{
class StageDoubleClick : public DemoWindowTest
{
protected:
    StageDoubleClick()
        : DemoWindowTest({.bShow = true,
                          .bEmitterLayer = true,
                          .bStageTarget = true,
                          .bFrameZero = true,
                          .bClearUndo = true})
    {
    }
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        widget = stage->GetGLWidget();
        window = widget->window()->windowHandle();
        ASSERT_NE(window, nullptr);
        // Whatever a test did before, the next press starts a new pair.
        m_nTime += 10000;
        // The whole stage in the pane, so that every object can be reached.
        stage->SetWheelZoom(0.9f * static_cast<float>(stage->GetFrameSize().width()) /
                            static_cast<float>(Model().m_nStageWidth));
        stage->RedrawWindow();
    }

    // One mouse event through the window system's path, at a point of the stage pane.
    void Send(QEvent::Type type, QPoint at, Qt::MouseButtons held, int after)
    {
        m_nTime += after;
        const QPoint inWindow = widget->mapTo(widget->window(), at);
        qt_handleMouseEvent(window, QPointF(inWindow), QPointF(widget->mapToGlobal(at)), held, Qt::LeftButton,
                            type, Qt::NoModifier, m_nTime);
        QCoreApplication::processEvents();
    }
    void Click(QPoint at)
    {
        Send(QEvent::MouseButtonPress, at, Qt::LeftButton, QApplication::doubleClickInterval() + 100);
        Send(QEvent::MouseButtonRelease, at, Qt::NoButton, 30);
    }
    void DoubleClick(QPoint at)
    {
        Click(at);
        Send(QEvent::MouseButtonPress, at, Qt::LeftButton, 60);
        Send(QEvent::MouseButtonRelease, at, Qt::NoButton, 30);
    }
    void Hover(QPoint at) { Send(QEvent::MouseMove, at, Qt::NoButton, 5); }
    // The pointer moved there as a hand moves it: the stage learns where it is when it next
    // looks, which the point being drawn follows.
    void PointAt(QPoint at)
    {
        QCursor::setPos(widget->mapToGlobal(at));
        Hover(at);
        QTest::qWait(100);
    }

    // Draws a polygon of the add mode given by its three corners, the last one a double click;
    // dx moves it across, clear of the others.
    void DrawPolygon(unsigned char CLvGlobal::*mode, float dx)
    {
        stage->m_bSelectTool = 0;
        m_app.*mode = 1;
        Click(PaneOf(dx - 80, -60));
        Hover(PaneOf(dx - 20, -70));
        Click(PaneOf(dx - 20, -70));
        Hover(PaneOf(dx - 40, -20));
        DoubleClick(PaneOf(dx - 40, -20));
        m_app.*mode = 0;
        stage->m_bSelectTool = 1;
    }

    QPoint FirstPointOf(const CKeyedPolygon& polygon)
    {
        const auto* p = static_cast<const CEPoint*>(polygon.m_arrPoints[0]);
        return PaneOf(polygon.m_fX + p->m_fX, polygon.m_fY + p->m_fY);
    }

    // How many colours a picture has: a pane left blank has one.
    static int Colours(const QImage& image)
    {
        std::set<QRgb> seen;
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < rgb.height(); y += 2)
            for (int x = 0; x < rgb.width(); x += 2)
                seen.insert(rgb.pixel(x, y));
        return static_cast<int>(seen.size());
    }

    QPoint PaneOf(QPointF layerPoint)
    {
        return DemoWindowTest::PaneOf(static_cast<float>(layerPoint.x()), static_cast<float>(layerPoint.y()));
    }
    using DemoWindowTest::PaneOf;

    static LToolbarButton* Button(const char* code)
    {
        return mainWindow->GetToolbarButton(static_cast<CommandT>(LvFourCCFromString(code)));
    }
    // A click on a toolbar button, which takes clicks only in the active window; false when the
    // button is disabled.
    bool PressButton(const char* code)
    {
        QApplication::setActiveWindow(mainWindow->GetWidget());
        LToolbarButton* button = Button(code);
        if (button == nullptr || !button->IsEnabled())
            return false;
        QTest::mouseClick(button->GetWidget(), Qt::LeftButton);
        QApplication::processEvents();
        return true;
    }
    // The select tool's button clicked off: clicks on the stage place objects.
    void PlacingTool()
    {
        if (stage->m_bSelectTool != 0)
        {
            ASSERT_TRUE(PressButton("emmi"));
        }
        ASSERT_EQ(stage->m_bSelectTool, 0);
    }
    // The button as drawn.
    static QImage Look(const char* code) { return Button(code)->GetWidget()->grab().toImage(); }
    // How many objects of a kind the hierarchy lists in the current layer.
    int TreeCount(int kind)
    {
        CTreeTable* tree = mainWindow->GetHierarchy();
        int n = 0;
        for (int row = 1; row <= tree->Rows().CountAllRows(); ++row)
        {
            STableItem it;
            tree->Tree().GetItem(row, it);
            n += it.kind == kind && it.layer == Model().m_nCurLayer ? 1 : 0;
        }
        return n;
    }
    // The layer points of a deflector or blocker at frame 0: each point is stored from the
    // origin, which is the position keyed at frame 0.
    static std::vector<QPointF> LayerPoints(CLvObject* object)
    {
        std::vector<QPointF> points;
        auto* polygon = dynamic_cast<CKeyedPolygon*>(object);
        const CKey* origin = polygon != nullptr ? polygon->GetKey(0) : nullptr;
        if (origin != nullptr)
            for (int i = 0; i < polygon->m_arrPoints.GetSize(); ++i)
            {
                const auto* p = static_cast<const CEPoint*>(polygon->m_arrPoints[i]);
                points.emplace_back(origin->m_fX + p->m_fX, origin->m_fY + p->m_fY);
            }
        return points;
    }

    // Where a stage point shows in the pane.
    QPoint StagePane(QPointF s) const { return stage->LayerToPane(s).toPoint(); }
    // The layer's angle handle: a line from the stage's centre, along the angle.
    static QPointF AngleHandle(float degrees)
    {
        const double t = degrees * -3.14159265 / 180.0;
        return {150.0 * std::cos(t), 150.0 * std::sin(t)};
    }
    // Presses at from, moves there in steps and releases at to, as a hand drags. A click there
    // first: after a click on the hierarchy, the stage's first click only gives it the keyboard.
    void Drag(QPoint from, QPoint to)
    {
        PointAt(from);
        if (!stage->IsTarget())
            Click(from);
        Send(QEvent::MouseButtonPress, from, Qt::LeftButton, QApplication::doubleClickInterval() + 100);
        for (int step = 1; step <= 8; ++step)
            Send(QEvent::MouseMove, from + (to - from) * step / 8, Qt::LeftButton, 20);
        Send(QEvent::MouseButtonRelease, to, Qt::NoButton, 20);
    }
    // Clicks at each stage point in turn, the pointer brought there first, the last one a
    // double click: a deflector's or a blocker's corners.
    void DrawCorners(const std::vector<QPoint>& corners)
    {
        for (size_t k = 0; k < corners.size(); ++k)
        {
            const QPoint at = StagePane(corners[k]);
            PointAt(at);
            if (k + 1 < corners.size())
                Click(at);
            else
                DoubleClick(at);
        }
    }

    QWidget* widget = nullptr;
    QWindow* window = nullptr;
    // Above the times of the events other tests made in this process: a pair is timed from
    // its own first press only.
    int m_nTime = 500000000;
};
} // namespace

TEST_F(StageDoubleClick, FinishesDeflectorsAndBlockersAndOpensTheirProperties)
{
    struct SCase
    {
        const char* name;
        unsigned char CLvGlobal::*mode;
        CLvObArray CLayer::*list;
        int corners;
        float dx;
        ResIDT dialog;
        const char* undo;
    };
    const SCase cases[] = {
        {"deflector", &CLvGlobal::m_bAddDeflector, &CLayer::m_arrDeflectors, 3, -150,
         CDeflectorPropsDlg::kResID, "Undo Add Deflector"},
        {"blocker", &CLvGlobal::m_bAddBlocker, &CLayer::m_arrBlockers, 3, 150, CBlockerPropertiesDlg::kResID,
         "Undo Add Blocker"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLvObArray& list = Layer()->*(c.list);
        const int before = list.GetSize();
        DrawPolygon(c.mode, c.dx);
        EXPECT_FALSE(stage->GetMouse().m_bPolygonMode) << "the double click ends the drawing";
        ASSERT_EQ(list.GetSize(), before + 1);
        auto* polygon = static_cast<CKeyedPolygon*>(list[before]);
        EXPECT_EQ(polygon->m_arrPoints.GetSize(), c.corners) << "no stray point from the double click";
        EXPECT_EQ(UndoText(), c.undo);

        StModalScript script;
        DoubleClick(FirstPointOf(*polygon));
        EXPECT_EQ(LvDialogsShown(c.dialog), 1);
        EXPECT_FALSE(stage->GetMouse().m_bTracking) << "nothing left to drag";
    }
}

TEST_F(StageDoubleClick, OpensTheEmitterAndForcePropertiesAndADoubleClickDragMovesNothing)
{
    int opened = 0;
    CStageView::EmitterPropertiesDialog() = [&opened](CStageView&, CEmitter&) {
        ++opened;
        return false;
    };
    const int i = PlainEmitter();
    ASSERT_GE(i, 0);
    CEmitter* emitter = Emitter(i);
    const QPoint at = PaneOf(emitter->m_fX, emitter->m_fY);
    DoubleClick(at);
    EXPECT_EQ(opened, 1);

    // Held after the second press and dragged: the properties open, the emitter stays.
    // A cancelled dialog reads the project back: the emitter is a new object.
    emitter = Emitter(i);
    const float x = emitter->m_fX, y = emitter->m_fY;
    Click(at);
    Send(QEvent::MouseButtonPress, at, Qt::LeftButton, 60);
    for (int step = 1; step <= 4; ++step)
        Send(QEvent::MouseMove, at + QPoint(15 * step, 10 * step), Qt::LeftButton, 20);
    Send(QEvent::MouseButtonRelease, at + QPoint(60, 40), Qt::NoButton, 20);
    EXPECT_EQ(opened, 2);
    EXPECT_FLOAT_EQ(Emitter(i)->m_fX, x);
    EXPECT_FLOAT_EQ(Emitter(i)->m_fY, y);

    // A force is placed with one click, and a double click on it opens its dialog.
    stage->m_bSelectTool = 0;
    m_app.m_bAddForce = 1;
    const int forces = Layer()->m_arrForces.GetSize();
    Click(PaneOf(120, 90));
    m_app.m_bAddForce = 0;
    stage->m_bSelectTool = 1;
    ASSERT_EQ(Layer()->m_arrForces.GetSize(), forces + 1);
    auto* force = static_cast<CForce*>(Layer()->m_arrForces[forces]);
    {
        StModalScript script;
        DoubleClick(PaneOf(force->m_fX, force->m_fY));
        EXPECT_EQ(LvDialogsShown(CForcePropertiesDlg::kResID), 1);
    }

    // Unscripted, the real dialog opens over the main window, not at the screen's corner.
    QRect shown;
    QTimer::singleShot(400, [&shown] {
        if (QWidget* dialog = QApplication::activeModalWidget())
        {
            shown = dialog->frameGeometry();
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
    });
    DoubleClick(PaneOf(force->m_fX, force->m_fY));
    const QRect main = mainWindow->GetWidget()->frameGeometry();
    EXPECT_TRUE(shown.isValid()) << "no force dialog";
    EXPECT_TRUE(main.contains(shown.center())) << "the force dialog is not over the main window";
    EXPECT_NE(shown.topLeft(), QPoint(0, 0));
}

// The real emitter dialog opened by a double click on a stage emitter shows an animating
// preview at once, before anything in it is touched. Its graph shows no property until a row
// of its hierarchy is chosen, so only its size is checked.
TEST_F(StageDoubleClick, TheEmitterDialogOpensWithItsPreviewAnimating)
{
    CStageView::EmitterPropertiesDialog() = &CEmitterPropsDlg::RunOnStageEmitter;
    const int i = PlainEmitter();
    ASSERT_GE(i, 0);
    CEmitter* emitter = Emitter(i);
    const QPoint at = PaneOf(emitter->m_fX, emitter->m_fY);

    bool opened = false;
    QImage first, later;
    QSize graph;
    QTimer::singleShot(700, [&] {
        CEmitterPropsDlg* dialog = nullptr;
        for (LWindow* w : LWindow::GetWindows())
            if (auto* d = dynamic_cast<CEmitterPropsDlg*>(w); d != nullptr && d->GetWidget()->isVisible())
                dialog = d;
        if (dialog == nullptr)
            return;
        opened = true;
        if (CGraphView* g = dialog->GetGraph(false))
            graph = g->GetWidget()->size();
        if (CPreviewView* preview = dialog->DialogPreview())
        {
            first = preview->GetGLWidget()->grabFramebuffer();
            QTest::qWait(400);
            later = preview->GetGLWidget()->grabFramebuffer();
        }
        SaveDialogPicture(dialog->GetWidget()->grab().toImage(), "emitter_dialog_on_opening.png");
        QTest::keyClick(dialog->GetWidget(), Qt::Key_Escape);
    });
    // Nothing may stay open whatever happened above.
    QTimer::singleShot(10000, [] {
        while (QWidget* w = QApplication::activeModalWidget())
            w->hide();
    });
    DoubleClick(at);
    ASSERT_TRUE(opened) << "the double click opened no emitter dialog";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the dialog did not close";
    EXPECT_GT(graph.width(), 100) << "the graph pane has no size";
    EXPECT_GT(graph.height(), 100) << "the graph pane has no size";
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(later.isNull());
    EXPECT_GE(Colours(later), 3) << "the preview is blank";
    EXPECT_NE(first, later) << "the preview does not animate";
}

// A deflector or blocker drawn with the add tool's button and ended by a double click. The
// double click ends the polygon where it lands; on the last point set down (as near as the two
// presses of one double click may be) it sets down nothing more. What is left is read from the
// hierarchy and, once Ctrl+S has saved a copy of the project, from the saved file opened again;
// an abandoned object leaves nothing to undo and nothing to save.
TEST_F(StageDoubleClick, ADoubleClickOnTheLastPointAddsNothingAndElsewhereEndsThePolygon)
{
    struct SCase
    {
        const char* name;
        const char* button;
        int treeKind;
        std::vector<QPointF> clicks; // the placing click first
        QPointF finish;
        QPoint nudge;              // pixels from finish where the double click lands
        std::vector<QPointF> kept; // empty: abandoned
        const char* undo;
        bool bJump = false; // each click comes at once, before the pointer is followed there
    };
    const SCase cases[] = {
        {"deflector ended where it was placed",
         "defl",
         LvTreeKind::kDeflector,
         {{-100, -50}},
         {-100, -50},
         {},
         {},
         nullptr},
        {"deflector ended elsewhere",
         "defl",
         LvTreeKind::kDeflector,
         {{-100, -50}},
         {40, 30},
         {},
         {{-100, -50}, {40, 30}},
         "Undo Add Deflector"},
        {"deflector ended beside its second point",
         "defl",
         LvTreeKind::kDeflector,
         {{-100, -50}, {40, 30}},
         {40, 30},
         {3, -2},
         {{-100, -50}, {40, 30}},
         "Undo Add Deflector"},
        {"blocker ended elsewhere",
         "bloc",
         LvTreeKind::kBlocker,
         {{-80, -60}, {-20, -70}},
         {-40, -20},
         {},
         {{-80, -60}, {-20, -70}, {-40, -20}},
         "Undo Add Blocker"},
        {"blocker ended on its third point",
         "bloc",
         LvTreeKind::kBlocker,
         {{-80, -60}, {-20, -70}, {-40, -20}},
         {-40, -20},
         {2, 2},
         {{-80, -60}, {-20, -70}, {-40, -20}},
         "Undo Add Blocker"},
        {"blocker ended on its second point",
         "bloc",
         LvTreeKind::kBlocker,
         {{-80, -60}, {-20, -70}},
         {-20, -70},
         {},
         {},
         nullptr},
        {"blocker clicked corner to corner as fast as the pointer jumps",
         "bloc",
         LvTreeKind::kBlocker,
         {{-80, -60}, {-20, -70}, {-40, -20}},
         {30, 10},
         {},
         {{-80, -60}, {-20, -70}, {-40, -20}, {30, 10}},
         "Undo Add Blocker",
         true},
    };
    namespace fs = std::filesystem;
    // Saved into a copy, never into the shipped demo; the copy opens on the fixture's layer.
    MakeScratchFolder("doubleclick");
    const fs::path project = folder / "Drawn.lp3";
    fs::copy_file(DemoProjectPath(), project);
    const int layer = Model().m_nCurLayer;
    ASSERT_TRUE(mainWindow->LoadProject(project.string()));
    ASSERT_EQ(Model().m_nCurLayer, layer);
    ASSERT_EQ(m_appSettings.m_nCurrentFrame, 0);
    struct SDrawn
    {
        const char* name;
        int treeKind;
        int index; // in the layer's list of its kind
        std::vector<QPointF> kept;
    };
    std::vector<SDrawn> drawn;
    const StRealTimeTicks idle;
    PlacingTool();
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_app.ClearUndoArrays();
        m_app.m_pDoc->SetModifiedFlag(0);
        const int before = TreeCount(c.treeKind);
        const std::string undo = UndoText();
        ASSERT_TRUE(PressButton(c.button));
        for (const QPointF& p : c.clicks)
        {
            if (!c.bJump)
                PointAt(PaneOf(p));
            Click(PaneOf(p));
        }
        const QPoint finish = PaneOf(c.finish) + c.nudge;
        if (!c.bJump)
            PointAt(finish);
        DoubleClick(finish);
        EXPECT_FALSE(stage->GetMouse().m_bPolygonMode) << "the double click ends the drawing";
        if (c.kept.empty())
        {
            EXPECT_EQ(TreeCount(c.treeKind), before);
            EXPECT_EQ(UndoText(), undo);
            EXPECT_EQ(m_app.m_pDoc->m_bModified, 0);
            continue;
        }
        if (TreeCount(c.treeKind) != before + 1)
        {
            ADD_FAILURE() << "the hierarchy does not list it";
            continue;
        }
        const CLvObArray& list =
            c.treeKind == LvTreeKind::kDeflector ? Layer()->m_arrDeflectors : Layer()->m_arrBlockers;
        drawn.push_back({c.name, c.treeKind, list.GetSize() - 1, c.kept});
        EXPECT_EQ(UndoText(), c.undo);
    }

    // Ctrl+S, and the saved file opened again: each kept object has the points clicked.
    const Bytes before = ReadFileBytes(project.string());
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(project.string()) != before; }, 5000)) << "not saved";
    ASSERT_TRUE(mainWindow->LoadProject(project.string()));
    auto* opened = static_cast<CLayer*>(Model().m_layers[layer]);
    for (const SDrawn& d : drawn)
    {
        SCOPED_TRACE(d.name);
        CLvObArray& list =
            d.treeKind == LvTreeKind::kDeflector ? opened->m_arrDeflectors : opened->m_arrBlockers;
        ASSERT_LT(d.index, list.GetSize()) << "not in the saved file";
        const std::vector<QPointF> saved = LayerPoints(list[d.index]);
        EXPECT_EQ(saved.size(), d.kept.size());
        for (size_t i = 0; i < std::min(saved.size(), d.kept.size()); ++i)
        {
            EXPECT_NEAR(saved[i].x(), d.kept[i].x(), 3) << "point " << i;
            EXPECT_NEAR(saved[i].y(), d.kept[i].y(), 3) << "point " << i;
        }
    }
}

// The add tools' toolbar buttons and the Stage menu's items show the same add mode whichever
// way it begins or ends: an object placed ends it (by default), as do the button or the menu
// item again, and another add tool takes over. A click on the stage after a placement places
// what the released buttons say: an emitter from the library.
TEST_F(StageDoubleClick, TheAddButtonsShowTheAddModeAsTheMenuDoes)
{
    const char* const kButtons[] = {"defl", "bloc", "forc"};
    const CommandT kItems[] = {Lv_Cmd("addD"), Lv_Cmd("addB"), Lv_Cmd("addF")};
    const StRealTimeTicks idle;
    PlacingTool();
    QImage released[3], pushed[3];
    for (int i = 0; i < 3; ++i)
        released[i] = Look(kButtons[i]);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(PressButton(kButtons[i]));
        pushed[i] = Look(kButtons[i]);
        ASSERT_NE(pushed[i], released[i]) << kButtons[i] << " looks the same pushed";
    }
    ASSERT_TRUE(PressButton("forc"));

    const auto clicks = [&](std::vector<QPoint> at) {
        for (size_t i = 0; i < at.size(); ++i)
        {
            PointAt(at[i]);
            if (i + 1 < at.size())
                Click(at[i]);
            else
                DoubleClick(at[i]);
        }
    };
    const auto placeDeflector = [&] { clicks({PaneOf(-100, -50), PaneOf(40, 30)}); };
    const auto placeBlocker = [&] { clicks({PaneOf(-80, -60), PaneOf(-20, -70), PaneOf(-40, -20)}); };
    struct SStep
    {
        const char* name;
        std::function<void()> act;
        int on;       // the add mode on after it: 0 deflector, 1 blocker, 2 force, -1 none
        int treeKind; // what it adds to the hierarchy, 0 nothing
    };
    const SStep steps[] = {
        {"the deflector button", [&] { EXPECT_TRUE(PressButton("defl")); }, 0, 0},
        {"a deflector drawn", placeDeflector, -1, LvTreeKind::kDeflector},
        {"a click after it", [&] { Click(PaneOf(60, -80)); }, -1, LvTreeKind::kEmitter},
        {"the blocker button", [&] { EXPECT_TRUE(PressButton("bloc")); }, 1, 0},
        {"a blocker drawn", placeBlocker, -1, LvTreeKind::kBlocker},
        {"a click after it", [&] { Click(PaneOf(90, -80)); }, -1, LvTreeKind::kEmitter},
        {"the force button", [&] { EXPECT_TRUE(PressButton("forc")); }, 2, 0},
        {"a force placed", [&] { Click(PaneOf(120, 60)); }, -1, LvTreeKind::kForce},
        {"a click after it", [&] { Click(PaneOf(120, -80)); }, -1, LvTreeKind::kEmitter},
        {"the deflector button", [&] { EXPECT_TRUE(PressButton("defl")); }, 0, 0},
        {"the blocker button over it", [&] { EXPECT_TRUE(PressButton("bloc")); }, 1, 0},
        {"Escape on the stage", [&] { QTest::keyClick(widget, Qt::Key_Escape); }, 1, 0},
        {"the blocker's menu item", [&] { EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("addB"))); }, -1, 0},
        {"the force's menu item", [&] { EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("addF"))); }, 2, 0},
        {"the deflector's menu item over it", [&] { EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("addD"))); }, 0,
         0},
        {"the deflector button again", [&] { EXPECT_TRUE(PressButton("defl")); }, -1, 0},
    };
    for (const SStep& step : steps)
    {
        SCOPED_TRACE(step.name);
        const int kinds[] = {LvTreeKind::kEmitter, LvTreeKind::kDeflector, LvTreeKind::kBlocker,
                             LvTreeKind::kForce};
        int counts[4];
        for (int k = 0; k < 4; ++k)
            counts[k] = TreeCount(kinds[k]);
        step.act();
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(TreeCount(kinds[k]), counts[k] + (kinds[k] == step.treeKind ? 1 : 0))
                << "kind " << kinds[k];
        const auto items = LvMenuCommands();
        for (int i = 0; i < 3; ++i)
        {
            const QImage look = Look(kButtons[i]);
            EXPECT_TRUE(look == pushed[i] || look == released[i]) << kButtons[i] << " is drawn neither way";
            EXPECT_EQ(look == pushed[i], step.on == i) << kButtons[i] << " drawn pushed";
            EXPECT_EQ(Button(kButtons[i])->IsPushed(), step.on == i) << kButtons[i] << " pushed";
            ASSERT_TRUE(items.count(kItems[i]) != 0);
            EXPECT_EQ(items.at(kItems[i])->isChecked(), step.on == i)
                << kButtons[i] << "'s menu item checked";
        }
    }
}

// Deflectors and blockers drawn corner by corner on layers moved by hand: turned by dragging
// the angle handle, offset by dragging the layer's origin, keyed so at two frames and drawn at
// a frame between. Each corner is where it was clicked: read back from the project saved with
// Ctrl+S and opened again, shown through the layer's angle and offset at the frame it was
// drawn at.
TEST_F(StageDoubleClick, CornersLandWhereTheyWereClickedOnTurnedAndMovedLayers)
{
    struct SMotion
    {
        int frame;                   // from 0
        float angle;                 // degrees, the handle dragged to it
        std::optional<QPoint> place; // the layer's origin dragged to this stage point
    };
    struct SCase
    {
        const char* name;
        int treeKind;
        bool bMenu; // the add mode begun from the Stage menu, else with the toolbar button
        std::vector<SMotion> motion;
        int frame;                   // drawn at this frame
        std::vector<QPoint> corners; // stage points clicked, the last one double clicked
    };
    const SCase cases[] = {
        {"deflector on a layer turned by -40 degrees",
         LvTreeKind::kDeflector,
         true,
         {{0, -40, {}}},
         0,
         {{-120, -60}, {30, -90}, {80, 40}}},
        {"blocker on a layer turned by 30 degrees and offset",
         LvTreeKind::kBlocker,
         false,
         {{0, 30, QPoint(0, 0)}, {20, 30, QPoint(70, -40)}},
         20,
         {{-100, 50}, {-20, -80}, {90, -30}, {60, 70}}},
        {"deflector on a layer keyed at two frames, drawn between them",
         LvTreeKind::kDeflector,
         false,
         {{0, -40, QPoint(-60, 30)}, {40, 25, QPoint(80, 20)}},
         25,
         {{-90, -70}, {100, -50}, {20, 90}}},
    };
    namespace fs = std::filesystem;
    MakeScratchFolder("turnedcorners");
    const fs::path project = folder / "Turned.lp3";
    fs::copy_file(DemoProjectPath(), project);
    ASSERT_TRUE(mainWindow->LoadProject(project.string()));
    ASSERT_GE(Model().m_layers.GetSize(), static_cast<int>(std::size(cases)));
    CTreeTable& tree = *mainWindow->GetHierarchy();
    const StRealTimeTicks idle;
    struct SDrawn
    {
        const SCase* pCase;
        int layer;
        int index; // in the layer's list of its kind
    };
    std::vector<SDrawn> drawn;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const SCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const int l = static_cast<int>(i);
        for (const SMotion& m : c.motion)
        {
            TypeFrame(m.frame + 1);
            ASSERT_EQ(m_appSettings.m_nCurrentFrame, m.frame);
            CLayer* layer = static_cast<CLayer*>(Model().m_layers[l]);
            LvClickTreeRow(tree, LvTreeRowOf(tree, LvTreeKind::kLayer, l, -2));
            ASSERT_EQ(Model().m_nCurLayer, l);
            LvClickTreeRow(tree, LvTreeRowOf(tree, LvTreeKind::kAngle, l, -2));
            ASSERT_EQ(stage->m_bShowAnglePath, 1) << "the angle row shows the angle handle";
            Drag(StagePane(AngleHandle(layer->m_fAngle)), StagePane(AngleHandle(m.angle)));
            ASSERT_NEAR(layer->m_fAngle, m.angle, 1.0) << "the handle turned the layer";
            if (m.place)
            {
                LvClickTreeRow(tree, LvTreeRowOf(tree, LvTreeKind::kOffset, l, -2));
                ASSERT_EQ(stage->m_bShowOffsetPath, 1) << "the offset row shows the layer's origin";
                // A click in the offset's mode keys the layer's origin there: the offset is
                // how far it is from where the first key put it.
                PointAt(StagePane(*m.place));
                if (!stage->IsTarget())
                    Click(StagePane(*m.place));
                Click(StagePane(*m.place));
            }
        }
        TypeFrame(c.frame + 1);
        WaitForDrawing();
        if (c.motion.size() > 1)
        {
            const CLayer& moved = *static_cast<CLayer*>(Model().m_layers[l]);
            EXPECT_GT(std::hypot(moved.m_fOffsetX, moved.m_fOffsetY), 40.0f) << "the layer is offset";
        }
        // The layer's row: clicks place objects again. With the select tool on, a click on an
        // empty place gives the stage the keyboard back, then the tool is switched off.
        LvClickTreeRow(tree, LvTreeRowOf(tree, LvTreeKind::kLayer, l, -2));
        ASSERT_EQ(Model().m_nCurLayer, l);
        ASSERT_EQ(stage->m_bShowAnglePath + stage->m_bShowOffsetPath, 0);
        if (stage->m_bSelectTool == 0)
        {
            ASSERT_TRUE(PressButton("emmi"));
        }
        Click(EmptyStagePlace());
        ASSERT_TRUE(stage->IsTarget()) << "the stage has the keyboard";
        PlacingTool();
        const int before = TreeCount(c.treeKind);
        const bool deflector = c.treeKind == LvTreeKind::kDeflector;
        if (c.bMenu)
            ASSERT_TRUE(LvChooseMenuCommand(Lv_Cmd(deflector ? "addD" : "addB")));
        else
            ASSERT_TRUE(PressButton(deflector ? "defl" : "bloc"));
        DrawCorners(c.corners);
        EXPECT_FALSE(stage->GetMouse().m_bPolygonMode) << "the double click ends the drawing";
        ASSERT_EQ(TreeCount(c.treeKind), before + 1) << "the hierarchy lists it";
        const CLayer& layer = *static_cast<CLayer*>(Model().m_layers[l]);
        drawn.push_back({&c, l, (deflector ? layer.m_arrDeflectors : layer.m_arrBlockers).GetSize() - 1});
        if (i == 0)
            ShootWholeStage("deflector_on_turned_layer.png");
    }

    // Ctrl+S, and the saved file opened again. The test's display has no window manager to give
    // the main window back its activation when the menus and popups above have closed, as a
    // desktop does; a menu shortcut reaches only the active window.
    const Bytes saved = ReadFileBytes(project.string());
    widget->window()->activateWindow();
    QApplication::setActiveWindow(widget->window());
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(project.string()) != saved; }, 60000))
        << "the project saved within 60 s of Ctrl+S";
    ASSERT_TRUE(mainWindow->LoadProject(project.string()));
    stage = mainWindow->GetStage();
    for (const SDrawn& d : drawn)
    {
        SCOPED_TRACE(d.pCase->name);
        // The layer and the object as their saved keys place them at the frame, in stage
        // points, which the pane's zoom and scroll after the opening do not change.
        const int frame = d.pCase->frame;
        auto* layer = static_cast<CLayer*>(Model().m_layers[d.layer]);
        layer->GotoFrameOffset(frame);
        layer->GotoFrameAngle(frame);
        CLvObArray& list =
            d.pCase->treeKind == LvTreeKind::kDeflector ? layer->m_arrDeflectors : layer->m_arrBlockers;
        ASSERT_LT(d.index, list.GetSize()) << "not in the saved file";
        auto& polygon = *dynamic_cast<CKeyedPolygon*>(list[d.index]);
        if (auto* deflector = dynamic_cast<CDeflector*>(&polygon))
            deflector->GotoFrame(frame);
        else
            dynamic_cast<CBlocker&>(polygon).GotoFrame(frame);
        ASSERT_EQ(polygon.m_arrPoints.GetSize(), static_cast<int>(d.pCase->corners.size()));
        const double a = polygon.m_fAngle * 3.14159265 / 180.0;
        for (int k = 0; k < polygon.m_arrPoints.GetSize(); ++k)
        {
            const auto* p = static_cast<const CEPoint*>(polygon.m_arrPoints[k]);
            const float lx = polygon.m_fX + static_cast<float>(p->m_fX * std::cos(a) + p->m_fY * std::sin(a));
            const float ly = polygon.m_fY + static_cast<float>(p->m_fY * std::cos(a) - p->m_fX * std::sin(a));
            const double sx = lx + layer->m_fOffsetX, sy = ly + layer->m_fOffsetY;
            const double t = layer->m_fAngle * 3.14159265 / 180.0;
            const QPointF shown(sx * std::cos(t) + sy * std::sin(t), sy * std::cos(t) - sx * std::sin(t));
            // A click lands on a whole pixel of the pane, at the zoom of the drawing.
            EXPECT_NEAR(shown.x(), d.pCase->corners[k].x(), 3) << "corner " << k;
            EXPECT_NEAR(shown.y(), d.pCase->corners[k].y(), 3) << "corner " << k;
        }
    }
}

// The Add Deflector and Add Blocker toolbar buttons and their Stage menu items follow one rule:
// both are enabled only while the select tool is off, and both show the add mode. Each way of
// pressing them, with the select tool on and off, leaves the button and the item agreeing,
// and a click on a disabled button (as the window system delivers it) changes nothing.
TEST_F(StageDoubleClick, TheAddButtonsAreDisabledWhileTheirMenuItemsAre)
{
    const StRealTimeTicks idle;
    QApplication::setActiveWindow(mainWindow->GetWidget());
    // A press and release on a toolbar button through its window, enabled or not.
    const auto clickButton = [&](const char* code) {
        QWidget* button = Button(code)->GetWidget();
        QWindow* handle = button->window()->windowHandle();
        const QPoint at = button->rect().center();
        const QPointF inWindow(button->mapTo(button->window(), at));
        const QPointF global(button->mapToGlobal(at));
        m_nTime += QApplication::doubleClickInterval() + 100;
        qt_handleMouseEvent(handle, inWindow, global, Qt::LeftButton, Qt::LeftButton,
                            QEvent::MouseButtonPress, Qt::NoModifier, m_nTime);
        m_nTime += 30;
        qt_handleMouseEvent(handle, inWindow, global, Qt::NoButton, Qt::LeftButton,
                            QEvent::MouseButtonRelease, Qt::NoModifier, m_nTime);
        QCoreApplication::processEvents();
    };
    const auto menu = [](const char* code) {
        LvChooseMenuCommand(static_cast<CommandT>(LvFourCCFromString(code)));
    };
    struct SStep
    {
        const char* name;
        std::function<void()> act;
        bool bSelect; // the select tool on after it
        int on;       // the add mode on after it: 0 deflector, 1 blocker, -1 none
    };
    const SStep steps[] = {
        {"the deflector button with the select tool on", [&] { clickButton("defl"); }, true, -1},
        {"the blocker button with the select tool on", [&] { clickButton("bloc"); }, true, -1},
        {"the deflector's menu item with the select tool on", [&] { menu("addD"); }, true, -1},
        {"the select tool's button", [&] { clickButton("emmi"); }, false, -1},
        {"the deflector button", [&] { clickButton("defl"); }, false, 0},
        {"the select tool's menu item", [&] { menu("selA"); }, true, 0},
        {"the deflector button again, disabled", [&] { clickButton("defl"); }, true, 0},
        {"the blocker button, disabled", [&] { clickButton("bloc"); }, true, 0},
        {"the select tool's button again", [&] { clickButton("emmi"); }, false, 0},
        {"the blocker's menu item", [&] { menu("addB"); }, false, 1},
        {"the select tool's button over it", [&] { clickButton("emmi"); }, true, 1},
        {"the blocker's menu item, disabled", [&] { menu("addB"); }, true, 1},
        {"the select tool's menu item again", [&] { menu("selA"); }, false, 1},
        {"the blocker button", [&] { clickButton("bloc"); }, false, -1},
    };
    const char* const kButtons[] = {"defl", "bloc"};
    const CommandT kItems[] = {Lv_Cmd("addD"), Lv_Cmd("addB")};
    unsigned char CLvGlobal::*const kModes[] = {&CLvGlobal::m_bAddDeflector, &CLvGlobal::m_bAddBlocker};
    ASSERT_EQ(stage->m_bSelectTool, 1) << "the select tool is on at first";
    for (const SStep& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(stage->m_bSelectTool != 0, step.bSelect);
        const auto items = LvMenuCommands();
        for (int i = 0; i < 2; ++i)
        {
            SCOPED_TRACE(kButtons[i]);
            ASSERT_TRUE(items.count(kItems[i]) != 0);
            const QAction& item = *items.at(kItems[i]);
            EXPECT_EQ(m_app.*kModes[i] != 0, step.on == i) << "the add mode";
            EXPECT_EQ(Button(kButtons[i])->IsPushed(), step.on == i) << "the button pushed";
            EXPECT_EQ(item.isChecked(), step.on == i) << "the menu item checked";
            EXPECT_EQ(Button(kButtons[i])->IsEnabled(), !step.bSelect) << "the button enabled";
            EXPECT_EQ(item.isEnabled(), !step.bSelect) << "the menu item enabled";
        }
    }

    // With the select tool off the blocker button's mode places a blocker: the clicks reach it.
    const int before = TreeCount(LvTreeKind::kBlocker);
    ASSERT_TRUE(PressButton("bloc"));
    for (const QPoint at : {PaneOf(-80, -60), PaneOf(-20, -70)})
    {
        PointAt(at);
        Click(at);
    }
    PointAt(PaneOf(-40, -20));
    DoubleClick(PaneOf(-40, -20));
    EXPECT_EQ(TreeCount(LvTreeKind::kBlocker), before + 1) << "a blocker drawn";
}

// The layer turned with its Angle row's handle, then an add tool chosen with the row still
// selected, from the Stage menu or the toolbar: the tool ends the angle's mode (the layer's own
// row is selected), and the clicks draw what it adds on the turned layer instead of turning the
// layer again. With the Offset row selected the add tools cannot be chosen, and the buttons say
// so as soon as the row is clicked, as the menu items do. The project saved with Ctrl+S and
// opened again holds the new objects and the angle as the handle left it.
TEST_F(StageDoubleClick, AnAddToolChosenOverTheAngleRowDrawsOnTheTurnedLayer)
{
    namespace fs = std::filesystem;
    MakeScratchFolder("addoverangle");
    const fs::path project = folder / "Turned.lp3";
    fs::copy_file(DemoProjectPath(), project);
    ASSERT_TRUE(mainWindow->LoadProject(project.string()));
    stage = mainWindow->GetStage();
    CTreeTable& tree = *mainWindow->GetHierarchy();
    const StRealTimeTicks idle;
    const int l = Model().m_nCurLayer;
    CLayer* layer = Layer();
    const int deflectors = layer->m_arrDeflectors.GetSize(), blockers = layer->m_arrBlockers.GetSize();
    PlacingTool();
    struct SCase
    {
        const char* name;
        bool bMenu; // the add tool chosen from the Stage menu, else with its toolbar button
        int treeKind;
        std::vector<QPoint> corners; // stage points clicked, the last one double clicked
    };
    const SCase cases[] = {
        {"deflector from the Stage menu", true, LvTreeKind::kDeflector, {{-120, -60}, {30, -90}, {80, 40}}},
        {"blocker from its toolbar button", false, LvTreeKind::kBlocker, {{-100, 50}, {-20, -80}, {90, -30}}},
    };
    float turned = 0;
    int angleKeys = 0;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LvClickTreeRow(tree, LvTreeRowOf(tree, LvTreeKind::kAngle, l, -2));
        ASSERT_EQ(stage->m_bShowAnglePath, 1) << "the angle row shows the angle handle";
        if (&c == &cases[0])
        {
            Drag(StagePane(AngleHandle(layer->m_fAngle)), StagePane(AngleHandle(-35)));
            ASSERT_NEAR(layer->m_fAngle, -35, 1.0) << "the handle turned the layer";
            turned = layer->m_fAngle;
            angleKeys = layer->m_arrAngleKeys.GetSize();
        }
        const int before = TreeCount(c.treeKind);
        if (c.bMenu)
            ASSERT_TRUE(LvChooseMenuCommand(Lv_Cmd("addD")));
        else
            ASSERT_TRUE(PressButton("bloc"));
        EXPECT_EQ(stage->m_bShowAnglePath, 0) << "the add tool ended the angle's mode";
        PointerOntoStage(StagePane(c.corners[0]));
        DrawCorners(c.corners);
        EXPECT_EQ(TreeCount(c.treeKind), before + 1) << "the clicks drew it";
        EXPECT_FLOAT_EQ(layer->m_fAngle, turned) << "the clicks turned the layer";
        EXPECT_EQ(layer->m_arrAngleKeys.GetSize(), angleKeys) << "the clicks keyed the angle";
        if (&c == &cases[0])
            ShootWholeStage("deflector_over_angle_row.png");
    }

    LvClickTreeRow(tree, LvTreeRowOf(tree, LvTreeKind::kOffset, l, -2));
    ASSERT_EQ(stage->m_bShowOffsetPath, 1) << "the offset row shows the layer's origin";
    const auto items = LvMenuCommands();
    const char* const kButtons[] = {"defl", "bloc", "forc"};
    const CommandT kItems[] = {Lv_Cmd("addD"), Lv_Cmd("addB"), Lv_Cmd("addF")};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(items.count(kItems[i]) != 0);
        EXPECT_FALSE(items.at(kItems[i])->isEnabled()) << kButtons[i] << "'s menu item over the offset row";
        EXPECT_FALSE(Button(kButtons[i])->IsEnabled()) << kButtons[i] << " over the offset row";
    }

    const Bytes saved = ReadFileBytes(project.string());
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(project.string()) != saved; }, 5000)) << "not saved";
    ASSERT_TRUE(mainWindow->LoadProject(project.string()));
    auto* opened = static_cast<CLayer*>(Model().m_layers[l]);
    EXPECT_EQ(opened->m_arrDeflectors.GetSize(), deflectors + 1);
    EXPECT_EQ(opened->m_arrBlockers.GetSize(), blockers + 1);
    EXPECT_EQ(opened->m_arrAngleKeys.GetSize(), angleKeys);
    opened->GotoFrameAngle(m_appSettings.m_nCurrentFrame);
    EXPECT_NEAR(opened->m_fAngle, turned, 0.01);
}

// With the select tool on the Add Deflector, Add Blocker and Add Force buttons take no press,
// and they are drawn so, as the toolbar draws a button that cannot be used: read from the
// toolbar's pixels, each one looks different with the select tool on than off, its icon nearer
// the button's face. The select tool's own button keeps its full colour.
TEST_F(StageDoubleClick, TheAddButtonsLookDisabledWhileTheSelectToolIsOn)
{
    QApplication::setActiveWindow(mainWindow->GetWidget());
    ASSERT_TRUE(
        WaitedFor([] { return mainWindow->GetWidget()->isActiveWindow(); }, "the main window active"));
    QWidget* bar = mainWindow->FindPaneByID(kPaneToolbar)->GetWidget();
    const auto drawn = [&] {
        QApplication::processEvents();
        return bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const auto part = [&](const QImage& toolbar, const char* code) {
        QWidget* button = Button(code)->GetWidget();
        return toolbar.copy(QRect(button->mapTo(bar, QPoint(0, 0)), button->size()));
    };
    // How far the pixels inside the bevel lie from the button's face, the most common colour
    // there: a dimmed icon lies nearer.
    const auto contrast = [](const QImage& button) {
        const QImage inner = button.copy(button.rect().adjusted(4, 4, -4, -4));
        std::map<QRgb, int> counts;
        for (int y = 0; y < inner.height(); ++y)
            for (int x = 0; x < inner.width(); ++x)
                ++counts[inner.pixel(x, y)];
        const QRgb face = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                              return a.second < b.second;
                          })->first;
        long sum = 0;
        for (int y = 0; y < inner.height(); ++y)
            for (int x = 0; x < inner.width(); ++x)
            {
                const QRgb p = inner.pixel(x, y);
                sum += std::abs(qRed(p) - qRed(face)) + std::abs(qGreen(p) - qGreen(face)) +
                       std::abs(qBlue(p) - qBlue(face));
            }
        return sum;
    };
    ASSERT_EQ(stage->m_bSelectTool, 1) << "the select tool is on at first";
    const QImage on = drawn();
    LvSaveScreenshot(on, "add_buttons_select_tool_on.png");
    PlacingTool();
    const QImage off = drawn();
    LvSaveScreenshot(off, "add_buttons_select_tool_off.png");
    for (const char* code : {"defl", "bloc", "forc"})
    {
        SCOPED_TRACE(code);
        const QImage disabled = part(on, code), enabled = part(off, code);
        ASSERT_EQ(disabled.size(), enabled.size());
        EXPECT_NE(disabled, enabled) << "drawn the same with the select tool on and off";
        EXPECT_LT(contrast(disabled) * 10, contrast(enabled) * 8) << "the icon is not dimmed";
    }
    EXPECT_GT(contrast(part(on, "emmi")) * 10, contrast(part(off, "emmi")) * 8)
        << "the select tool's button, pushed, is dimmed";
}
