// Mouse editing on a stage model without a window: hit walk, drags, placing, polygons, shape
// and point edits, the contextual choice and position recording, each checked against the
// scene and the undo steps it leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "CDataKey.h"
#include "CDeflector.h"
#include "CEPoint.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "CStageModel.h"
#include "CStageMouse.h"
#include "CBlocker.h"
#include "UModifiers.h"
#include "support_StageScene.h"
#include "support_app.h"

namespace
{

// Stands in for the window: each callback records its arguments or bumps a counter, so a test can
// check what the mouse code asked for. TogglePlayback and ShowFrame also write m_app, because the
// mouse code's later behaviour depends on the playing flag and the current frame.
struct FakeMouseHost : IStageMouseHost
{
    void RebuildTree() override { ++nRebuilds; }
    void SelectLayer(int layer, int code) override { selected.push_back({layer, code}); }
    void DoPropertiesDialog() override { ++nProperties; }
    void TogglePlayback() override
    {
        m_app.m_bPlaying = m_app.m_bPlaying ? 0 : 1;
        ++nPlayToggles;
    }
    void ShowFrame(int frame) override
    {
        m_app.m_nCurrentFrame = frame;
        frames.push_back(frame);
    }
    void SetPositionCaption(const std::string& text) override { caption = text; }
    void ReleaseAddButton(int kind) override { released.push_back(kind); }
    // Logs the question and returns the preset answer. The recording test shows the two replies in
    // use: 101 arms recording and 100 leaves it disarmed, so the default of 101 agrees.
    int AskUser(const std::string& text) override
    {
        questions.push_back(text);
        return answer;
    }
    int nRebuilds = 0, nProperties = 0, nPlayToggles = 0, answer = 101;
    std::vector<std::pair<int, int>> selected;
    std::vector<int> frames, released;
    std::vector<std::string> questions;
    std::string caption;
};

// The view's members the mouse code binds to: a 400 x 300 pane at 100 %, so pane point
// (200 + x, 150 + y) is stage and layer point (x, y) on an unmoved layer.
struct FakeView
{
    // The select tool starts switched on, so presses pick and drag objects. Tests that place
    // objects set it to 0 first.
    unsigned char bSelectTool = 1, bZoomDrag = 0, bScrollDrag = 0, bBandSelect = 0, bShowOffsetPath = 0,
                  bShowAnglePath = 0, bRecordArmed = 0, bRecording = 0, bOutputting = 0;
    int nRecordX = 0, nRecordY = 0, nBandX1 = 0, nBandY1 = 0, nBandX2 = 0, nBandY2 = 0;
    float fStageZoom = 1, fZoomAtDrag = 1, fScrollX = 0, fScrollY = 0, fScrollXAtDrag = 0, fScrollYAtDrag = 0;
    std::int32_t nCenterX = 200, nCenterY = 150, nViewWidth = 400, nViewHeight = 300;
    bool bDoubleClick = false;

    // The initialisers are positional, so their order must match the members of SStageViewState;
    // two swapped flags would still compile. The result stays tied to this object: tests change
    // m_view after the mouse is built, and read back what the mouse wrote. The view must therefore
    // outlive the CStageMouse.
    SStageViewState Bind()
    {
        return {bSelectTool,  bZoomDrag,      bScrollDrag,    bBandSelect, bShowOffsetPath, bShowAnglePath,
                bRecordArmed, bRecording,     bOutputting,    nRecordX,    nRecordY,        nBandX1,
                nBandY1,      nBandX2,        nBandY2,        fStageZoom,  fZoomAtDrag,     fScrollX,
                fScrollY,     fScrollXAtDrag, fScrollYAtDrag, nCenterX,    nCenterY,        nViewWidth,
                nViewHeight,  bDoubleClick};
    }
};

// Holds only for the FakeView defaults of zoom 1 and zero scroll. For example Pane(-20, 0) is pane
// pixel (180, 150).
QPoint Pane(int x, int y)
{
    return QPoint(200 + x, 150 + y);
}

class StageMouseTest : public ::testing::Test
{
protected:
    // Leaves one empty layer as the current one, at frame 0, with newly made path keys uncurved.
    // The mouse is built last, bound to the view's live members.
    void SetUp() override
    {
        m_app.m_nCurrentFrame = 0;
        m_app.m_bPathKeysCurved = 0;
        AddLayer();
        m_model.SetCurLayer(0);
        m_pMouse = std::make_unique<CStageMouse>(m_app, m_model, m_host, m_view.Bind());
    }
    // The modifier source is set through a static call and would carry over into the next test if
    // it were left in place. The mouse goes before the undo arrays in m_app are cleared.
    void TearDown() override
    {
        UModifiers::SetSource({});
        m_pMouse.reset();
        m_app.ClearUndoArrays();
    }

    // The new layer is appended, so the second call creates layer 1. The current layer is not
    // changed, which the contextual test relies on.
    CLayer* AddLayer()
    {
        auto* layer = new CLayer;
        layer->m_pApp = &m_app;
        m_model.m_layers.Add(layer);
        return layer;
    }
    CLayer* Layer(int l = 0) { return static_cast<CLayer*>(m_model.m_layers[l]); }
    // The position is given twice, to the constructor and as a key at frame 0. A drag at a later
    // frame therefore ends with two keys, and a test that wants a different path must clear this
    // key first.
    CEmitter* AddEmitter(int x, int y, int l = 0)
    {
        auto* e = new CEmitter(static_cast<float>(x), static_cast<float>(y));
        e->m_pLayer = Layer(l);
        e->m_pApp = &m_app;
        e->AddKey(0, static_cast<float>(x), static_cast<float>(y));
        Layer(l)->m_arrEmitters.Add(e);
        return e;
    }
    // With the default of three points they lie at (-20, 10), (0, -20) and (20, 10), each with its
    // own key at frame 0. The deflector always goes into layer 0; a test needing one in another
    // layer builds it by hand.
    CDeflector* AddDeflector(int x, int y, int points = 3)
    {
        auto* d = new CDeflector(static_cast<float>(x), static_cast<float>(y));
        d->m_pLayer = Layer();
        d->m_pApp = &m_app;
        d->AddKey(0, static_cast<float>(x), static_cast<float>(y));
        for (int i = 0; i < points; ++i)
        {
            auto* p = new CEPoint(20.0f * i - 20, i == 1 ? -20.0f : 10.0f);
            p->AddKey(0, p->m_fX, p->m_fY);
            d->m_arrPoints.Add(p);
        }
        Layer()->m_arrDeflectors.Add(d);
        return d;
    }
    CForce* AddForce(int x, int y)
    {
        auto* f = new CForce(static_cast<float>(x), static_cast<float>(y));
        f->m_pLayer = Layer();
        f->m_pApp = &m_app;
        f->AddKey(0, static_cast<float>(x), static_cast<float>(y));
        Layer()->m_arrForces.Add(f);
        return f;
    }
    CEmitter* Emitter(int i, int l = 0) { return static_cast<CEmitter*>(Layer(l)->m_arrEmitters[i]); }

    // The keys are copied into the lambda, so they stay held after this returns. A test that calls
    // this directly has to release them itself with an empty source, as Click and Drag do at their
    // end.
    void Hold(std::uint16_t keys)
    {
        UModifiers::SetSource([keys] { return keys; });
    }
    // Press and release at one point with no drag event between them. The modifiers cover both
    // events and are released afterwards, even when a test had set its own source before the call.
    void Click(QPoint at, std::uint16_t keys = 0)
    {
        Hold(keys);
        m_pMouse->MouseDown(at);
        m_pMouse->MouseUp(at);
        UModifiers::SetSource({});
    }
    // Sends two drag events, one at the midpoint and one at the end. This lets tests show that a
    // drag of several events still becomes a single undo step, and that the result depends on the
    // end point rather than on summed moves.
    void Drag(QPoint from, QPoint to, std::uint16_t keys = 0)
    {
        Hold(keys);
        m_pMouse->MouseDown(from);
        m_pMouse->MouseDrag(QPoint((from.x() + to.x()) / 2, (from.y() + to.y()) / 2));
        m_pMouse->MouseDrag(to);
        m_pMouse->MouseUp(to);
        UModifiers::SetSource({});
    }
    // The text of the step that would be undone next, including its "Undo " prefix.
    std::string UndoName() { return static_cast<const char*>(m_pMouse->Undo().UndoText()); }

    // The layers written out as bytes. Tests take this before an edit and compare it after
    // undoing, which catches a leftover key or point that no single field check would notice.
    std::vector<uint8_t> SceneBytes() { return LvStageSceneBytes(m_model.m_layers); }

    // Members are built in this order and destroyed in reverse, so the app state comes first and
    // the mouse, which uses the model, host and view, comes last.
    CAppTestState m_state;
    CStageModel m_model;
    FakeMouseHost m_host;
    FakeView m_view;
    std::unique_ptr<CStageMouse> m_pMouse;
};

} // namespace

// The expected values fit start * e^(dx / 160), cut down rather than rounded: e^1 = 2.718 gives
// 2.71, and e^-2.5 = 0.0821 gives 0.082, so small zooms keep a third decimal. With the last
// argument true the result does not drop below 1: 0.5 * e^-0.125 = 0.44 becomes 1.
TEST(StageMouseMaths, ZoomDragQuantisesAndStaysAboveATenthOfAPercent)
{
    struct Case
    {
        float start;
        int dx;
        bool keep;
        float expected;
    } cases[] = {
        {1.0f, 160, false, 2.71f},   {1.0f, 0, false, 1.0f},  {1.0f, -5000, false, 0.001f},
        {1.0f, -400, false, 0.082f}, {0.5f, -20, true, 1.0f}, {2.0f, 10, true, 2.12f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CStageMouse::DragZoom(c.start, c.dx, c.keep), c.expected, 1e-5f)
            << c.start << " " << c.dx;
}

// The division truncates toward zero, so three pixels either way leave frame 10 unchanged, while
// -5 gives -1 and frame 9. A drag of -60 would be 15 frames back from 10 and is held at 0.
TEST(StageMouseMaths, ScrubIsFourPixelsAFrameAndNeverBeforeZero)
{
    const int cases[][3] = {{10, -5, 9}, {10, -60, 0}, {10, 8, 12}, {10, 3, 10}, {0, -3, 0}, {10, -3, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(CStageMouse::ScrubFrame(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

// The rotation is x' = x cos + y sin, y' = y cos - x sin. With y growing downwards, (100, 0)
// turned by 90 goes to (0, -100), which is up on the screen.
TEST(StageMouseMaths, PointsTurnAndMapByTheClickOrTheDragCentre)
{
    int x = 100, y = 0;
    CStageMouse::RotatePointI(x, y, 90);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, -100);
    x = 10, y = 10;
    CStageMouse::RotatePointI(x, y, 30);
    EXPECT_EQ(x, 13) << "13.66 truncated";
    EXPECT_EQ(y, 3) << "3.66 truncated";
    // On an odd pane width the click's whole-pixel centre and the drag's half width differ.
    EXPECT_EQ(CStageMouse::PaneToStage(QPoint(301, 0), 1.0f, 100.0f, 0, 0, 0).x(), 201);
    // 301 - 100.5 = 200.5, cut to 200, one less than with the whole-pixel centre. A click and a
    // drag at the same pixel can thus differ by one unit.
    EXPECT_EQ(CStageMouse::PaneToStage(QPoint(301, 0), 1.0f, 100.5f, 0, 0, 0).x(), 200);
    // Zoom divides the pane coordinate before the centre is taken off and the scroll added: 300 /
    // 2 - 100.5 + 2 = 51.5, cut to 51.
    EXPECT_EQ(CStageMouse::PaneToStage(QPoint(300, 0), 2.0f, 100.5f, 0, 2.0f, 0).x(), 51);
    // The caption counts from the stage's corner, so half the stage size is added: 0 + 160 and 0 +
    // 120. A first number that is not negative gets a leading space where the minus sign would
    // stand; -165 + 160 = -5 has none.
    EXPECT_EQ(CStageMouse::PositionCaption(0, 0, 320, 240), " 160,120");
    EXPECT_EQ(CStageMouse::PositionCaption(-165, -100, 320, 240), "-5,20");
}

TEST_F(StageMouseTest, HitWalkSkipsLockedLayersTakesKindsInOrderAndCommandAdds)
{
    CLayer* top = AddLayer();
    (void)top;
    AddEmitter(0, 0, 0);
    // This emitter lies exactly under the click, so only the lock can make the walk go on to layer
    // 1.
    Layer(0)->m_bEditable = 0;
    // Two units off the click, while the deflector below is exactly on it. The emitter must still
    // win, which shows that the order of kinds counts and not the distance.
    CEmitter* below = AddEmitter(2, 0, 1);
    auto* deflector = new CDeflector(0, 0);
    deflector->m_pLayer = Layer(1);
    deflector->AddKey(0, 0, 0);
    Layer(1)->m_arrDeflectors.Add(deflector);
    AddEmitter(60, 0, 1);

    Click(Pane(0, 0));
    EXPECT_EQ(m_model.m_nCurLayer, 1) << "the locked layer passes the click below";
    EXPECT_EQ(m_model.m_nCurEmitter, 0) << "emitters before deflectors";
    EXPECT_EQ(m_model.m_nCurDeflector, -1);
    EXPECT_TRUE(below->m_bSelected);
    EXPECT_EQ(Layer(1)->m_nSelEmitter, 0);

    Click(Pane(60, 0), kCommandKey);
    EXPECT_TRUE(below->m_bSelected) << "Command adds";
    EXPECT_TRUE(Emitter(1, 1)->m_bSelected);
    // The emitter clicked here is already part of a selection of two, so this checks that a plain
    // click reduces the selection instead of leaving it for a group drag.
    Click(Pane(60, 0));
    EXPECT_FALSE(below->m_bSelected) << "a plain click selects alone";

    // Tolerance: 8 units away hits an emitter, 9 does not (a band starts instead).
    Click(Pane(68, 0));
    EXPECT_EQ(m_model.m_nCurEmitter, 1);
    // Emitter 1 was current after the previous click, so -1 here also shows that pressing on empty
    // stage clears the current emitter.
    Click(Pane(69, 0));
    EXPECT_EQ(m_model.m_nCurEmitter, -1);
    EXPECT_EQ(m_app.m_arrUndoAction.GetSize(), 0) << "clicks that move nothing record nothing";
}

TEST_F(StageMouseTest, ShiftScrubsDoubleClickOpensPropertiesAndNeitherDrags)
{
    CEmitter* e = AddEmitter(0, 0);
    m_app.m_nCurrentFrame = 10;
    Hold(kShiftKey);
    m_pMouse->MouseDown(Pane(0, 0));
    EXPECT_EQ(m_model.m_nCurEmitter, -1) << "Shift selects nothing";
    m_pMouse->MouseDrag(Pane(-5, 0));
    m_pMouse->MouseDrag(Pane(-60, 0));
    m_pMouse->MouseUp(Pane(-60, 0));
    // Exactly two entries: the press and the release show no frame themselves. From the starting
    // frame 10, -5 pixels give 9 and -60 pixels give 0.
    EXPECT_EQ(m_host.frames, (std::vector<int>{9, 0}));
    EXPECT_FALSE(e->m_bSelected);

    // Shift was set through Hold, which does not release it. Without this line the double click
    // below would still be read with Shift down.
    UModifiers::SetSource({});
    m_view.bDoubleClick = true;
    m_pMouse->MouseDown(Pane(0, 0));
    EXPECT_EQ(m_host.nProperties, 1);
    // The press ended in the dialog and started no tracking, which is why the drag and release
    // that follow must find nothing to move.
    EXPECT_FALSE(m_pMouse->m_bTracking);
    m_pMouse->MouseDrag(Pane(40, 40));
    m_pMouse->MouseUp(Pane(40, 40));
    EXPECT_EQ(e->m_fX, 0.0f) << "a double-click drag does nothing";
    EXPECT_EQ(m_app.m_arrUndoAction.GetSize(), 0);
}

// Both passes use the same two keys and the same click, so the different outcome comes from the
// kind of object that owns the path.
TEST_F(StageMouseTest, OptionOnATangentIsOneStepAndABlockerMirrorsNothing)
{
    for (int blocker = 0; blocker < 2; ++blocker)
    {
        SCOPED_TRACE(blocker ? "blocker" : "emitter");
        CLvObArray* path = nullptr;
        if (blocker)
        {
            auto* b = new CBlocker(100, 100);
            b->m_pLayer = b->m_pImageLayer = Layer();
            b->m_pApp = &m_app;
            Layer()->m_arrBlockers.Add(b);
            path = &b->m_arrPath;
        }
        else
            path = &AddEmitter(100, 100)->m_arrKeys;
        // AddEmitter already put a key at frame 0. It has to go, or the path would have three keys
        // and index 1 would not be the key at (0, 0).
        CEmitter::ClearArray(path);
        for (int f : {0, 10})
        {
            auto* k = new CKey;
            k->m_nFrame = f;
            k->m_fX = f == 0 ? 100.0f : 0.0f;
            k->m_fY = f == 0 ? 100.0f : 0.0f;
            // The tangents are offsets from the key, so the in handle of the key at (0, 0) sits at
            // (-20, 0), where the click lands. The out tangent is 30 and not 20, so mirroring
            // shows up as a change to 20.
            k->m_fInX = -20;
            k->m_fOutX = 30;
            k->m_bLinear = 0;
            k->m_bJoined = 0;
            path->Add(k);
        }
        auto* key = static_cast<CKey*>((*path)[1]);
        const auto before = SceneBytes();
        Click(Pane(-20, 0), kOptionKey);
        if (blocker)
        {
            EXPECT_EQ(key->m_bJoined, 0);
            EXPECT_EQ(key->m_fOutX, 30.0f);
        }
        else
        {
            EXPECT_EQ(key->m_bJoined, 1);
            EXPECT_EQ(key->m_fOutX, 20.0f) << "the out tangent mirrors the in tangent";
        }
        EXPECT_EQ(UndoName(), "Undo Position Key Change");
        // Undoes until nothing is left, then compares the whole scene. The key pointer is not used
        // after this, since undo can replace the objects that held it.
        while (m_pMouse->Undo().CanUndo())
            m_pMouse->Undo().Undo();
        EXPECT_EQ(SceneBytes(), before);
        m_app.ClearUndoArrays();
        // Both arrays are emptied so that the second pass starts with a bare layer. The emitter
        // from the first pass would otherwise still be there for the hit walk.
        CEmitter::ClearArray(&Layer()->m_arrEmitters);
        CEmitter::ClearArray(&Layer()->m_arrBlockers);
    }
}

TEST_F(StageMouseTest, DragAtAFrameKeysThatFrameAndCommandMovesTheWholePath)
{
    CEmitter* e = AddEmitter(0, 0);
    m_app.m_nCurrentFrame = 30;
    const auto before = SceneBytes();
    // The press is (2, 1) away from the emitter's place. The pointer moves by (40, 20), so the new
    // key must be at (40, 20) and not at the pointer's (42, 21).
    Drag(Pane(2, 1), Pane(42, 21));
    ASSERT_EQ(e->m_arrKeys.GetSize(), 2);
    const auto* k0 = static_cast<CKey*>(e->m_arrKeys[0]);
    const auto* k30 = static_cast<CKey*>(e->m_arrKeys[1]);
    EXPECT_EQ(k0->m_fX, 0.0f);
    EXPECT_EQ(k30->m_nFrame, 30);
    EXPECT_EQ(k30->m_fX, 40.0f) << "the grab offset is kept";
    EXPECT_EQ(k30->m_fY, 20.0f);
    EXPECT_EQ(UndoName(), "Undo Move Emitter");
    // Two drag events and a new key, but one step for the user to undo.
    EXPECT_EQ(m_pMouse->Undo().CountSteps(), 1);
    m_pMouse->Undo().Undo();
    EXPECT_EQ(SceneBytes(), before);

    // Undo puts the recorded copy back in the layer; the dragged emitter is gone.
    ASSERT_EQ(Layer()->m_arrEmitters.GetSize(), 1);
    e = static_cast<CEmitter*>(Layer()->m_arrEmitters[0]);
    m_app.ClearUndoArrays();
    CEmitter* other = AddEmitter(100, 0);
    // The frame is still 30 here, so without Command this drag would add a key at 30. With it, the
    // existing key at frame 0 moves from 0 to 10 instead.
    Layer()->SelectEmitter(0, 1);
    Drag(Pane(0, 0), Pane(10, 5), kCommandKey);
    EXPECT_EQ(e->m_arrKeys.GetSize(), 1) << "Command adds no key";
    EXPECT_EQ(static_cast<CKey*>(e->m_arrKeys[0])->m_fX, 10.0f);
    EXPECT_EQ(static_cast<CKey*>(other->m_arrKeys[0])->m_fX, 100.0f) << "the other was not selected";
}

TEST_F(StageMouseTest, BandKeepsTheFirstKindItCatches)
{
    AddDeflector(-50, 0);
    AddEmitter(50, 0);
    AddForce(-80, 60);
    // The band first spans (-60, -10) to (-40, 10) and encloses just the deflector at (-50, 0),
    // which fixes its kind. Stretched to (60, 70) it also encloses the emitter at (50, 0), but not
    // the force at x = -80.
    m_pMouse->MouseDown(Pane(-60, -10));
    m_pMouse->MouseDrag(Pane(-40, 10));
    EXPECT_EQ(m_pMouse->m_nBandKind, 2);
    m_pMouse->MouseDrag(Pane(60, 70));
    m_pMouse->MouseUp(Pane(60, 70));
    EXPECT_FALSE(Emitter(0)->m_bSelected) << "the band keeps selecting deflectors only";
    EXPECT_TRUE(static_cast<CDeflector*>(Layer()->m_arrDeflectors[0])->m_bSelected);
    EXPECT_EQ(m_model.m_nCurDeflector, 0);
    EXPECT_EQ(m_model.m_nCurEmitter, -1);
    ASSERT_FALSE(m_host.selected.empty());
    // The pair is the layer index and the code given to SelectLayer: layer 0 with -1.
    EXPECT_EQ(m_host.selected.back(), std::make_pair(0, -1));

    // A band that catches forces only selects the layer row too.
    m_host.selected.clear();
    m_pMouse->MouseDown(Pane(-90, 50));
    m_pMouse->MouseDrag(Pane(-70, 70));
    m_pMouse->MouseUp(Pane(-70, 70));
    EXPECT_EQ(m_model.m_nCurForce, 0);
    ASSERT_FALSE(m_host.selected.empty());
    EXPECT_EQ(m_host.selected.back(), std::make_pair(0, -1));
}

// An ellipse's width and height act as radii, so the handle is at x = 30 and dragging it to 45
// gives 45, not 90. An area keeps full sizes instead.
TEST_F(StageMouseTest, CircleHandleKeysBothRadiiAndIsOneRadiusStep)
{
    CEmitter* e = AddEmitter(0, 0);
    e->m_nShape = kShapeEllipse;
    e->m_bCircle = 1;
    e->m_fWidth = e->m_fHeight = 30;
    e->AddDataKey(0, kEmWidth, 30);
    e->AddDataKey(0, kEmHeight, 30);
    m_app.m_nCurrentFrame = 5;
    Drag(Pane(30, 0), Pane(45, 0));
    EXPECT_EQ(e->m_fWidth, 45.0f);
    EXPECT_EQ(e->m_fHeight, 45.0f);
    // Looks for a key at exactly frame 5. The keys made above are at frame 0, so finding one here
    // shows that the drag created it, for the height as well as for the dragged width.
    auto* w = CEmitter::GetDataKey(&e->m_arrWidth, 5);
    auto* h = CEmitter::GetDataKey(&e->m_arrHeight, 5);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(w->m_fValue, 45.0f);
    EXPECT_EQ(h->m_fValue, 45.0f);
    EXPECT_EQ(UndoName(), "Undo Radius Change");
}

// While a polygon is drawn its last point follows the pointer. A click fixes it and adds another;
// finishing drops the following one. One click and then the contextual button: 2 + 1 - 1 = 2
// points, kept. Contextual straight after placing: 2 - 1 = 1, too few for a deflector, so it is
// removed.
TEST_F(StageMouseTest, PolygonsFinishOrAreAbandonedByTheirPointCount)
{
    m_view.bSelectTool = 0;
    struct Case
    {
        const char* name;
        int singleClicks;
        bool doubleClick;
        QPoint finish;
        int expectedPoints; // -1: abandoned
    } cases[] = {
        {"placed then contextual", 0, false, Pane(30, 40), -1},
        {"one click then contextual", 1, false, Pane(30, 40), 2},
        {"placed then double click elsewhere", 0, true, Pane(30, 40), 2},
        {"placed then double click on it", 0, true, Pane(13, 6), -1},
        {"one click then double click", 1, true, Pane(30, 40), 3},
        {"one click then double click on it", 1, true, Pane(40, 10), 2},
    };
    // The cases share one layer, so each must leave it without deflectors and without undo
    // records, or the count of 1 after the next placing click fails.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_app.m_bAddDeflector = 1;
        m_view.bSelectTool = 0;
        Click(Pane(10, 10));
        ASSERT_EQ(Layer()->m_arrDeflectors.GetSize(), 1);
        auto* d = static_cast<CDeflector*>(Layer()->m_arrDeflectors[0]);
        EXPECT_EQ(d->m_strName, CLvString("Deflector 0"));
        // One point where the click was and one that will follow the pointer.
        EXPECT_EQ(d->m_arrPoints.GetSize(), 2);
        EXPECT_TRUE(m_pMouse->m_bPolygonMode);
        for (int i = 0; i < c.singleClicks; ++i)
        {
            m_pMouse->MouseWithin(Pane(40, 10 + 20 * i));
            Click(Pane(40, 10 + 20 * i));
        }
        m_pMouse->MouseWithin(c.finish);
        if (c.doubleClick)
        {
            // A double click arrives as an ordinary click followed by a press with the flag set.
            // The first one can add a point: from 2 points, clicking elsewhere makes 3 and
            // finishing leaves 2. At (13, 6), 5 units from the placed point, none is gained and
            // the deflector is abandoned.
            Click(c.finish);
            m_view.bDoubleClick = true;
            Click(c.finish);
            m_view.bDoubleClick = false;
        }
        else
            EXPECT_EQ(m_pMouse->DecideWhichMenu(c.finish), 0);
        EXPECT_FALSE(m_pMouse->m_bPolygonMode);
        if (c.expectedPoints < 0)
        {
            EXPECT_EQ(Layer()->m_arrDeflectors.GetSize(), 0);
            // An abandoned polygon must leave no step behind, since undoing it would have nothing
            // to take away.
            EXPECT_EQ(m_app.m_arrUndoAction.GetSize(), 0);
        }
        else
        {
            ASSERT_EQ(Layer()->m_arrDeflectors.GetSize(), 1);
            // The pointer taken after placing is still valid here because nothing has been undone
            // yet; it must not be used after the Undo below.
            EXPECT_EQ(d->m_arrPoints.GetSize(), c.expectedPoints);
            EXPECT_EQ(UndoName(), "Undo Add Deflector");
            m_pMouse->Undo().Undo();
            EXPECT_EQ(Layer()->m_arrDeflectors.GetSize(), 0);
        }
        EXPECT_EQ(m_app.m_bAddDeflector, 0) << "the add mode ends after one object by default";
        m_app.ClearUndoArrays();
    }
}

// Adds a library with one group holding one emitter, both selected in m_app, so that a click with
// the select tool off places a copy of that emitter. Its type's name is the stem of the placed
// emitter's name, as in "Spark 0".
class StageMousePlacing : public StageMouseTest
{
protected:
    void SetUp() override
    {
        StageMouseTest::SetUp();
        auto* group = new CEmitterGroup;
        auto* type = new CEmitterType;
        type->m_strName = "Spark";
        group->m_arrEmitterTypes.Add(type);
        m_pLibrary = new CEmitter;
        m_pLibrary->m_pEmitterType = type;
        m_pLibrary->m_pApp = &m_app;
        group->m_arrEmitters.Add(m_pLibrary);
        m_app.m_arrEmitterGroups.Add(group);
        m_app.m_nSelGroup = 0;
        m_app.m_nSelEmitter = 0;
        m_view.bSelectTool = 0;
    }
    void TearDown() override
    {
        // The base goes first, so the mouse and the undo records are gone before the library is
        // deleted. RemoveAll then takes the deleted pointers out of m_app, which is not part of
        // this fixture.
        StageMouseTest::TearDown();
        for (int i = 0; i < m_app.m_arrEmitterGroups.GetSize(); ++i)
            delete m_app.m_arrEmitterGroups[i];
        m_app.m_arrEmitterGroups.RemoveAll();
    }
    // Held by the group and kept here so that a test can change its shape or super flag before the
    // click that copies it.
    CEmitter* m_pLibrary = nullptr;
};

// A placed emitter gets a position key at 0, so its path has a start, and one at the current
// frame. Its activity starts at frame 12, so it does not emit before the moment it was placed.
TEST_F(StageMousePlacing, AnEmitterPlacedAtFrameTwelveKeysZeroAndTwelveAndUndoesInOneStep)
{
    m_app.m_nCurrentFrame = 12;
    const auto before = SceneBytes();
    Click(Pane(30, -20));
    ASSERT_EQ(Layer()->m_arrEmitters.GetSize(), 1);
    CEmitter* e = Emitter(0);
    EXPECT_EQ(e->m_strName, CLvString("Spark 0"));
    ASSERT_EQ(e->m_arrKeys.GetSize(), 2);
    EXPECT_EQ(static_cast<CKey*>(e->m_arrKeys[0])->m_nFrame, 0);
    EXPECT_EQ(static_cast<CKey*>(e->m_arrKeys[1])->m_nFrame, 12);
    EXPECT_EQ(static_cast<CKey*>(e->m_arrKeys[1])->m_fX, 30.0f);
    ASSERT_GT(e->m_arrActive.GetSize(), 0);
    EXPECT_EQ(static_cast<CDataKey*>(e->m_arrActive[0])->m_nFrame, 12)
        << "active from the frame it was placed at";
    EXPECT_TRUE(e->m_bInProject);
    EXPECT_EQ(UndoName(), "Undo Add Point Emitter");
    EXPECT_EQ(m_pMouse->Undo().CountSteps(), 1);
    EXPECT_FALSE(m_view.bSelectTool) << "the select tool stays off without the preference";
    m_pMouse->Undo().Undo();
    EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), 0);
    EXPECT_EQ(SceneBytes(), before);

    m_app.m_bBackToSelect = 1;
    Click(Pane(0, 0));
    EXPECT_TRUE(m_view.bSelectTool) << "the preference switches the select tool back on";
}

TEST_F(StageMousePlacing, NothingIsPlacedWithoutALibraryEmitterAndSuperSeedsDiffer)
{
    // The group holds a single emitter, so index 5 selects nothing and the click must be ignored.
    m_app.m_nSelEmitter = 5;
    Click(Pane(0, 0));
    EXPECT_EQ(Layer()->m_arrEmitters.GetSize(), 0);

    m_app.m_nSelEmitter = 0;
    m_pLibrary->m_bSuperEmitter = 1;
    Click(Pane(0, 0));
    Click(Pane(20, 0));
    ASSERT_EQ(Layer()->m_arrEmitters.GetSize(), 2);
    EXPECT_NE(Emitter(0)->m_nSeed, Emitter(1)->m_nSeed);
}

TEST_F(StageMousePlacing, ALineEmitterFinishedAtOnceBecomesAPointEmitter)
{
    m_pLibrary->m_nShape = kShapeLine;
    Click(Pane(0, 0));
    ASSERT_EQ(Layer()->m_arrEmitters.GetSize(), 1);
    EXPECT_TRUE(m_pMouse->m_bPolygonMode);
    EXPECT_EQ(m_app.m_arrUndoAction.GetSize(), 0) << "a line is recorded when it is finished";
    // Finishing on the placing point leaves a single point. A deflector would be removed at this
    // stage, but an emitter can exist without a line, so it is kept and its shape changed.
    m_view.bDoubleClick = true;
    Click(Pane(0, 0));
    EXPECT_EQ(Emitter(0)->m_nShape, kShapePoint);
    EXPECT_EQ(UndoName(), "Undo Add Emitter");
}

TEST_F(StageMousePlacing, AForceIsPlacedByOneClickAndEndsItsMode)
{
    m_app.m_bAddForce = 1;
    Click(Pane(5, 5));
    ASSERT_EQ(Layer()->m_arrForces.GetSize(), 1);
    EXPECT_EQ(static_cast<CForce*>(Layer()->m_arrForces[0])->m_strName, CLvString("Force 0"));
    EXPECT_EQ(UndoName(), "Undo Add Force");
    EXPECT_EQ(m_app.m_bAddForce, 0);
    // The toolbar button is released once, with the kind that was placed.
    EXPECT_EQ(m_host.released, (std::vector<int>{CStageMouse::kKindForce}));
    // From here on the mode must outlast a placed object, so the second click has to leave
    // m_bAddForce set.
    m_app.m_bAddOnce = 0;
    m_app.m_bAddForce = 1;
    Click(Pane(50, 5));
    EXPECT_EQ(m_app.m_bAddForce, 1) << "without the preference the mode stays";
}

TEST_F(StageMouseTest, ShapeChangesAreOneStepEach)
{
    CEmitter* e = AddEmitter(0, 0);
    // The shape commands take no object and work on the current emitter, so one must be set first.
    m_model.SetCurEmitter(0);
    m_app.m_nCurrentFrame = 10;
    m_pMouse->MakeLine();
    ASSERT_EQ(e->m_arrPoints.GetSize(), 2);
    const auto* a = static_cast<CEPoint*>(e->m_arrPoints[0]);
    const auto* b = static_cast<CEPoint*>(e->m_arrPoints[1]);
    EXPECT_EQ(b->m_fX - a->m_fX, 80.0f);
    // Each point is keyed at 0 and at the current frame 10, like a position.
    EXPECT_EQ(a->m_arrKeys.GetSize(), 2);
    EXPECT_EQ(UndoName(), "Undo Make Line");

    m_pMouse->MakeArea();
    EXPECT_EQ(e->m_nShape, kShapeArea);
    // An area has sizes and no points, so the line's two points must go. Otherwise they would
    // remain as data without a use in this shape.
    EXPECT_EQ(e->m_arrPoints.GetSize(), 0);
    EXPECT_EQ(e->m_arrWidth.GetSize(), 2) << "width keyed at 0 and at the current frame";
    EXPECT_EQ(CEmitter::GetDataKey(&e->m_arrHeight, 10)->m_fValue, 120.0f);

    m_pMouse->MakeEllipse(1);
    EXPECT_EQ(e->m_nShape, kShapeEllipse);
    EXPECT_TRUE(e->m_bCircle);
    m_pMouse->MakePoint();
    EXPECT_EQ(e->m_nShape, kShapePoint);
    EXPECT_EQ(m_pMouse->Undo().CountSteps(), 4);
}

TEST_F(StageMouseTest, DeletingPointsStopsAtEachKindsLeastAndALastPointKeepsTheEmitterInPlace)
{
    CDeflector* d = AddDeflector(0, 0, 3);
    m_model.m_nCurDeflector = 0;
    // With three points the first delete is allowed and leaves two; the second call must change
    // nothing.
    d->m_nSelPoint = 1;
    m_pMouse->LinePointDelete();
    EXPECT_EQ(d->m_arrPoints.GetSize(), 2);
    EXPECT_EQ(UndoName(), "Undo Delete Point");
    m_pMouse->LinePointDelete();
    EXPECT_EQ(d->m_arrPoints.GetSize(), 2) << "a deflector keeps two points";

    // The deflector has to stop being current, so that the next point command reaches the emitter.
    m_model.m_nCurDeflector = -1;
    CEmitter* e = AddEmitter(10, 10);
    m_model.SetCurEmitter(0);
    m_pMouse->MakeLine();
    // MakeLine puts the points at -40 and 40 from the emitter. Without point 0, the one at (40, 0)
    // is left; a line needs two, so the emitter turns into a point at 10 + 40 = 50.
    e->m_nSelPoint = 0;
    m_pMouse->LinePointDelete();
    EXPECT_EQ(e->m_nShape, kShapePoint);
    EXPECT_EQ(e->m_fX, 50.0f) << "the remaining point (40, 0) becomes the emitter's place";
}

TEST_F(StageMouseTest, AddedPointFollowsAndAContextualClickTakesItBack)
{
    CEmitter* e = AddEmitter(0, 0);
    m_model.SetCurEmitter(0);
    const auto before = SceneBytes();
    // On a point emitter this first makes a line, hence two points, the second of which follows
    // the pointer until a click fixes it.
    m_pMouse->LinePointAdd();
    EXPECT_EQ(e->m_nShape, kShapeLine);
    EXPECT_EQ(e->m_arrPoints.GetSize(), 2);
    m_pMouse->MouseWithin(Pane(25, 5));
    EXPECT_EQ(static_cast<CEPoint*>(e->m_arrPoints[1])->m_fX, 25.0f);
    // A result of 0 means that the contextual click was used up by cancelling and no menu should
    // open.
    EXPECT_EQ(m_pMouse->DecideWhichMenu(Pane(25, 5)), 0);
    EXPECT_EQ(e->m_nShape, kShapePoint);
    EXPECT_EQ(m_app.m_arrUndoAction.GetSize(), 0) << "the cancelled step leaves no record";
    EXPECT_EQ(SceneBytes(), before);

    m_pMouse->LinePointAdd();
    m_pMouse->MouseWithin(Pane(25, 5));
    Click(Pane(25, 5));
    EXPECT_EQ(UndoName(), "Undo Add Point");
    m_pMouse->Undo().Undo();
    EXPECT_EQ(SceneBytes(), before);
}

// The rows run in order and build on each other. In the last one the pointer is on an emitter of
// layer 1, but layer 0 is current, so it gets the same menu as empty stage and the deflector
// chosen in the row before stays current.
TEST_F(StageMouseTest, ContextualChoiceSelectsInTheCurrentLayerOnly)
{
    AddEmitter(0, 0);
    AddDeflector(100, 0);
    AddLayer();
    AddEmitter(-100, 0, 1);
    struct Case
    {
        QPoint at;
        short menu;
        int emitter, deflector;
    } cases[] = {
        {Pane(50, 80), 142, -1, -1},
        {Pane(0, 0), 149, 0, -1},
        {Pane(100, 0), 155, -1, 0},
        {Pane(-100, 0), 142, -1, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(m_pMouse->DecideWhichMenu(c.at), c.menu) << c.at.x();
        EXPECT_EQ(m_model.m_nCurEmitter, c.emitter) << c.at.x();
        EXPECT_EQ(m_model.m_nCurDeflector, c.deflector) << c.at.x();
    }
    EXPECT_EQ(m_model.m_nCurLayer, 0);
}

TEST_F(StageMouseTest, ContextualClickCancelsAMoveAndItsKey)
{
    CEmitter* e = AddEmitter(0, 0);
    Layer()->SelectEmitter(0, 1);
    m_model.SetCurEmitter(0);
    m_app.m_nCurrentFrame = 20;
    const auto before = SceneBytes();
    // The Move command's before record, then the tool.
    m_pMouse->Undo().SaveEmitterForUndo(e, kUndoEmitterBefore, 0, 1, "Move Emitter");
    m_pMouse->MouseWithin(Pane(0, 0));
    m_pMouse->BeginMove();
    // The move tool follows the pointer with no button down, and at frame 20 it adds a key just as
    // a drag would.
    m_pMouse->MouseWithin(Pane(30, 30));
    EXPECT_EQ(e->m_arrKeys.GetSize(), 2);
    EXPECT_EQ(m_pMouse->DecideWhichMenu(Pane(30, 30)), 0);
    // The same pointer is read after the cancel and recorded again below, so cancelling must
    // restore this emitter in place and not swap in a copy as undo does.
    EXPECT_EQ(e->m_arrKeys.GetSize(), 1);
    EXPECT_FALSE(m_pMouse->m_bMoveMode);
    EXPECT_EQ(m_app.m_arrUndoAction.GetSize(), 0);
    EXPECT_EQ(SceneBytes(), before);

    // A Move ended by a click is one step.
    m_pMouse->Undo().SaveEmitterForUndo(e, kUndoEmitterBefore, 0, 1, "Move Emitter");
    m_pMouse->BeginMove();
    m_pMouse->MouseWithin(Pane(40, 10));
    Click(Pane(40, 10));
    EXPECT_EQ(UndoName(), "Undo Move Emitter");
    m_pMouse->Undo().Undo();
    EXPECT_EQ(SceneBytes(), before);
}

TEST_F(StageMouseTest, RecordingFromFortyKeepsEarlierKeysKeysLinearlyAndRestoresSettings)
{
    CEmitter* e = AddEmitter(0, 0);
    for (int f : {20, 60})
        e->AddKey(f, static_cast<float>(f), 0);
    Layer()->m_nSelEmitter = 0;
    m_model.SetCurEmitter(0);
    // Both settings are switched on beforehand, so that their being off during recording and on
    // again afterwards can be seen.
    m_app.m_bPathKeysCurved = 1;
    m_app.m_bLoop = 1;
    const auto before = SceneBytes();

    m_host.answer = 100;
    m_pMouse->OnRecordPosition();
    EXPECT_FALSE(m_view.bRecordArmed) << "No leaves recording disarmed";
    m_host.answer = 101;
    m_pMouse->OnRecordPosition();
    ASSERT_TRUE(m_view.bRecordArmed);
    EXPECT_TRUE(m_pMouse->IsRecordWaiting());
    EXPECT_EQ(m_host.questions.back(),
              "L-Click in stage window starts recording.\n\nL-Click again to stop recording.");
    // Switched off as soon as recording is armed, so keys made from now on are linear.
    EXPECT_EQ(m_app.m_bPathKeysCurved, 0);

    m_app.m_nCurrentFrame = 40;
    Click(Pane(5, 5));
    EXPECT_TRUE(m_view.bRecording);
    EXPECT_TRUE(m_app.m_bPlaying);
    EXPECT_EQ(m_app.m_bLoop, 0);
    // What the stage's drawing does each frame while recording runs.
    for (int f = 41; f <= 44; ++f)
    {
        // The pointer moves one unit a frame, and the mouse code leaves its layer position in
        // nRecordX and nRecordY: at frame 41 the key goes to (6, 5), at frame 44 to (9, 5).
        m_pMouse->MouseWithin(Pane(5 + f - 40, 5));
        m_app.m_nCurrentFrame = f;
        e->AddKey(f, static_cast<float>(m_view.nRecordX), static_cast<float>(m_view.nRecordY));
    }
    Click(Pane(9, 5));
    EXPECT_FALSE(m_view.bRecording);
    EXPECT_FALSE(m_view.bRecordArmed);
    EXPECT_FALSE(m_app.m_bPlaying);
    EXPECT_EQ(m_app.m_bLoop, 1);
    EXPECT_EQ(m_app.m_bPathKeysCurved, 1);
    std::vector<int> frames;
    for (int i = 0; i < e->m_arrKeys.GetSize(); ++i)
    {
        const auto* k = static_cast<CKey*>(e->m_arrKeys[i]);
        frames.push_back(k->m_nFrame);
        // Keys before the starting frame were not recorded and are not checked for being linear.
        if (k->m_nFrame >= 40)
        {
            EXPECT_EQ(k->m_bLinear, 1) << k->m_nFrame;
        }
    }
    // The key at 40 comes from the click that started recording. The old key at 60 is gone
    // although recording stopped at 44, while 0 and 20 are kept.
    EXPECT_EQ(frames, (std::vector<int>{0, 20, 40, 41, 42, 43, 44}));
    EXPECT_EQ(UndoName(), "Undo Record Position");
    EXPECT_EQ(m_pMouse->Undo().CountSteps(), 1);
    // The bytes in before were taken at frame 0, so the app goes back there before the undo and
    // the comparison.
    m_app.m_nCurrentFrame = 0;
    m_pMouse->Undo().Undo();
    EXPECT_EQ(SceneBytes(), before);
}

// Each drag covers 160 pixels. Zooming gives e^1, cut to 2.71; scrolling moves against the pointer
// by 160, and by five times as much with Shift. During an output the values stay as they were, but
// the release still ends the mode.
TEST_F(StageMouseTest, ViewDragsZoomAndScrollButNotUnderAnOutput)
{
    struct Case
    {
        const char* name;
        bool zoom;
        std::uint16_t keys;
        bool outputting;
        float zoomAfter, scrollXAfter;
    } cases[] = {
        {"zoom", true, 0, false, 2.71f, 0},
        {"zoom under an output", true, 0, true, 1.0f, 0},
        {"scroll", false, 0, false, 1.0f, -160},
        {"scroll with Shift", false, kShiftKey, false, 1.0f, -800},
        {"scroll under an output", false, 0, true, 1.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The view is shared by all rows, so zoom and scroll, with their values at the start of a
        // drag, are reset to keep one row's result out of the next.
        m_view.fStageZoom = m_view.fZoomAtDrag = 1;
        m_view.fScrollX = m_view.fScrollXAtDrag = 0;
        m_view.bOutputting = c.outputting;
        (c.zoom ? m_view.bZoomDrag : m_view.bScrollDrag) = 1;
        EXPECT_EQ(m_pMouse->CursorResource(false), c.zoom ? 132 : 409);
        Drag(QPoint(10, 10), QPoint(170, 10), c.keys);
        EXPECT_NEAR(m_view.fStageZoom, c.zoomAfter, 1e-5f);
        EXPECT_EQ(m_view.fScrollX, c.scrollXAfter);
        EXPECT_FALSE(m_view.bZoomDrag || m_view.bScrollDrag) << "the release ends the mode";
    }
    EXPECT_EQ(m_pMouse->CursorResource(false), 131);
    m_view.bSelectTool = 0;
    EXPECT_EQ(m_pMouse->CursorResource(false), 130);
}

TEST_F(StageMouseTest, LayerOffsetAndAngleRowsKeyTheLayerAsOneStep)
{
    CLayer* layer = Layer();
    m_app.m_nCurrentFrame = 5;
    const auto before = SceneBytes();
    m_view.bShowOffsetPath = 1;
    EXPECT_EQ(m_pMouse->CursorResource(false), 138);
    // No grab offset is kept here, unlike with emitters: the offset becomes the pointer's own
    // place, 40, and not the 10 units it travelled.
    Drag(Pane(30, 20), Pane(40, 25));
    ASSERT_NE(layer->GetKey(5), nullptr);
    EXPECT_EQ(layer->GetKey(5)->m_fX, 40.0f);
    EXPECT_EQ(layer->m_fOffsetX, 40.0f);
    EXPECT_EQ(UndoName(), "Undo Layer Offset Change");
    // The offset handle under the pointer with a key at the frame shows the offset menu.
    EXPECT_EQ(m_pMouse->DecideWhichMenu(Pane(40, 25)), CStageMouse::kMenuLayerOffset);
    EXPECT_EQ(m_pMouse->DecideWhichMenu(Pane(-60, 80)), CStageMouse::kMenuStage);
    m_pMouse->Undo().Undo();
    // Undo restores the keys; this works out the layer's current offset from them again, so that
    // the scene compares equal.
    layer->GotoFrameOffset(5);
    EXPECT_EQ(SceneBytes(), before);

    m_view.bShowOffsetPath = 0;
    m_view.bShowAnglePath = 1;
    // A press without movement is enough to set the angle, which is measured from the layer's
    // origin to the pointer.
    Click(Pane(0, 50));
    EXPECT_EQ(UndoName(), "Undo Layer Angle Change");
    layer->GotoFrameAngle(5);
    EXPECT_NEAR(layer->m_fAngle, -90.0f, 1e-3f) << "straight down is a quarter turn back";
}

TEST_F(StageMouseTest, SizeAndKeyDragsNameTheirSteps)
{
    CEmitter* e = AddEmitter(0, 0);
    e->m_nShape = kShapeArea;
    e->m_fWidth = 40;
    e->m_fHeight = 20;
    // The size is full width by full height around the centre, so the corner of a 40 x 20 area is
    // at (20, 10). At (50, 30) it gives 2 * 50 = 100 and 2 * 30 = 60.
    Drag(Pane(20, 10), Pane(50, 30));
    EXPECT_EQ(e->m_fWidth, 100.0f) << "an area's corner sets the full width";
    EXPECT_EQ(e->m_fHeight, 60.0f);
    EXPECT_EQ(UndoName(), "Undo Width/Height Change");

    CForce* f = AddForce(200, 0);
    f->m_fWidth = f->m_fHeight = 50;
    // The pointer ends 40 units to the right of the force's centre at x = 200, so the width is 80.
    Drag(Pane(225, 25), Pane(240, 30));
    EXPECT_EQ(f->m_fWidth, 80.0f);
    EXPECT_NE(CForce::GetDataKey(&f->m_arrWidth, 0), nullptr);
    EXPECT_EQ(UndoName(), "Undo Force Width/Height Change");

    e->AddKey(10, 0, 100);
    // The current frame is still 0, yet the key at frame 10 is moved where it stands, because its
    // own marker at (0, 100) was grabbed and not the emitter.
    Drag(Pane(0, 100), Pane(20, 110));
    EXPECT_EQ(static_cast<CKey*>(e->m_arrKeys[1])->m_fX, 20.0f);
    EXPECT_EQ(UndoName(), "Undo Move Position Key");
}

TEST_F(StageMouseTest, OptionOnAnEllipseHandleMakesACircleKeepingThatHandlesAnimation)
{
    CEmitter* e = AddEmitter(0, 0);
    e->m_nShape = kShapeEllipse;
    e->m_fWidth = 40;
    e->m_fHeight = 20;
    for (int f : {0, 30})
    {
        // Width runs from 40 to 70 and height from 20 to 50, so it can be told afterwards which of
        // the two animations was kept.
        e->AddDataKey(f, kEmWidth, 40.0f + f);
        e->AddDataKey(f, kEmHeight, 20.0f + f);
    }
    Click(Pane(0, 20), kOptionKey);
    EXPECT_TRUE(e->m_bCircle);
    EXPECT_EQ(e->m_arrHeight.GetSize(), 2) << "the Y handle keeps the height's animation";
    // The other radius loses its two keys and gets a single one with the clicked handle's value,
    // 20.
    ASSERT_EQ(e->m_arrWidth.GetSize(), 1);
    EXPECT_EQ(static_cast<CDataKey*>(e->m_arrWidth[0])->m_fValue, 20.0f);
    EXPECT_EQ(UndoName(), "Undo Make Circle");
    // The handle was pressed with Option, so no size drag may remain pending, or later pointer
    // moves would resize the new circle.
    EXPECT_FALSE(m_pMouse->m_bSizeDragX || m_pMouse->m_bSizeDragY);
    m_pMouse->Undo().Undo();
    // Fetched from the layer again, since undo puts a recorded copy there and e is no longer the
    // emitter in the scene.
    EXPECT_FALSE(Emitter(0)->m_bCircle);
    EXPECT_EQ(Emitter(0)->m_arrWidth.GetSize(), 2);
}
