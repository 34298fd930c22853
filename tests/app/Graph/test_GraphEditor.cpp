// The graph editor's key editing without a window: presses, hits, drags and their limits,
// the menu's commands and status, the undo steps they leave in a real undo buffer, and the
// arithmetic of typed frames and values.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CDataKey.h"
#include "CDataOverLifeKey.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CGraphEditor.h"
#include "CGraphLayout.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CPointKey.h"
#include "CStageModel.h"
#include "CUndoBuffer.h"
#include "LvCurves.h"
#include "LvGraphProperties.h"
#include "LvKeyArrays.h"

namespace
{
// Packs a four-character command code into one integer, first character in the top byte, so "delt"
// becomes 0x64656C74. The char[5] reference accepts only arrays of four characters plus the
// terminator, which is why "xin " keeps its trailing space.
constexpr std::int32_t GraphCode(const char (&s)[5])
{
    // Each character passes through unsigned char before it is widened, so one above 127 cannot
    // sign-extend into the other bytes. The shifts run on unsigned 32-bit values for the same
    // reason.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
                                     (static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])));
}

// Adds nothing to the interface, so the undo buffer runs on the interface's own default behaviour
// and needs no window.
struct NullUndoHost : IUndoHost
{
};

// The host: a real undo buffer, scripted dialog answers and counters.
struct Host : IGraphHost, IGraphUndo
{
    explicit Host(CUndoBuffer& undo) : m_undo(undo) {}
    SGraphTarget GetTarget() override { return target; }
    // The host is its own undo target. Each Save...ForUndo call the editor makes lands below and
    // is forwarded unchanged to the real buffer, so the tests can count, undo and redo real steps.
    IGraphUndo* GetUndo() override { return this; }
    void RedrawStage() override { ++nStageDraws; }
    void SetFrameNumber(int frame) override { shownFrame = frame; }
    bool AskYesNo(const std::string& text) override
    {
        questions.push_back(text);
        return yes;
    }
    // The offer is recorded before any answer is written, so a test can check what the editor
    // proposed even when scaleOK is false. On that cancel path c goes back untouched.
    bool AskScale(SScaleChoice& c) override
    {
        offered = c;
        if (!scaleOK)
            return false;
        c.nPercent = percent;
        c.bScaleValues = scaleValues;
        return true;
    }
    // value works both ways: it arrives with the number the dialog would show, kept in askedValue,
    // and leaves with the typed one. A cancel returns false and leaves it as it came.
    bool AskNumber(int& value, bool frameMode) override
    {
        askedValue = value;
        askedFrameMode = frameMode;
        if (!numberOK)
            return false;
        value = typed;
        return true;
    }
    // The counter goes up before the cancel check, so cancelled dialogs count too. numberOK is
    // shared with AskNumber, so clearing it cancels both kinds of number dialog.
    bool AskPosition(int& x, int& y) override
    {
        askedX = x;
        askedY = y;
        ++nPositionAsks;
        if (!numberOK)
            return false;
        x = typedX;
        y = typedY;
        return true;
    }
    // The clock stands still until a test moves now, which makes the timed axis scrolling
    // repeatable.
    double NowTicks() const override { return now; }

    void SaveEmitterForUndo(CEmitter* e, int a, int i, int s, const CLvString& n) override
    {
        m_undo.SaveEmitterForUndo(e, a, i, s, n);
    }
    void SaveDeflectorForUndo(CDeflector* d, int a, int i, int s, const CLvString& n) override
    {
        m_undo.SaveDeflectorForUndo(d, a, i, s, n);
    }
    void SaveBlockerForUndo(CBlocker* b, int a, int i, int s, const CLvString& n) override
    {
        m_undo.SaveBlockerForUndo(b, a, i, s, n);
    }
    void SaveForceForUndo(CForce* f, int a, int i, int s, const CLvString& n) override
    {
        m_undo.SaveForceForUndo(f, a, i, s, n);
    }
    void SaveLayerForUndo(CLayer* l, int a, int i, const CLvString& n) override
    {
        m_undo.SaveLayerForUndo(l, a, i, n);
    }

    // Held by reference, so the buffer has to outlive the host. The fixture declares m_undo ahead
    // of m_host for that.
    CUndoBuffer& m_undo;
    SGraphTarget target;
    std::vector<std::string> questions;
    // Every scripted dialog says yes or OK by default. A test clears a flag to play a No or a
    // Cancel.
    bool yes = true, scaleOK = true, scaleValues = true, numberOK = true;
    // shownFrame starts at -1, which is no valid frame, so a test can tell that the editor has
    // reported one.
    int percent = 100, typed = 0, askedValue = 0, nStageDraws = 0, shownFrame = -1;
    bool askedFrameMode = false;
    int askedX = 0, askedY = 0, typedX = 0, typedY = 0, nPositionAsks = 0;
    SScaleChoice offered;
    double now = 1000.0;
};

// Builds one layer with one selected emitter and joins the editor to a layout, the scripted host
// and a real undo buffer. A test picks a curve with Show, fills it, then works the editor through
// mouse calls or commands.
class GraphEditor : public testing::Test
{
protected:
    // The global object is created before any layer or emitter and, in TearDown, destroyed after
    // them, so it exists for their whole life. Keep that order when adding objects here.
    void SetUp() override
    {
        CLvGlobal::Create();
        m_pLayer = new CLayer;
        m_pLayer->m_pApp = &m_app;
        m_stage.m_layers.Add(m_pLayer);
        m_pEmitter = new CEmitter;
        m_pEmitter->m_pLayer = m_pLayer;
        // Gives the emitter a position key at frame 0. The typed position test relies on it when
        // it expects frames 0 and 12 after one entry.
        m_pEmitter->AddKey(0, 0, 0);
        m_pLayer->m_arrEmitters.Add(m_pEmitter);
        m_pLayer->m_nSelEmitter = 0;
        m_stage.SetCurEmitter(0);
        // The target must name the same layer and emitter, with the same indices, as the selection
        // made above, because the undo calls receive the object together with its indices.
        m_host.target.owner.pLayer = m_pLayer;
        m_host.target.owner.pEmitter = m_pEmitter;
        m_host.target.nLayerIndex = 0;
        m_host.target.nObjectIndex = 0;
        m_layout.SetPaneSize(616, 216);
    }
    // Loose keys belong to the fixture and not to the emitter, so they are deleted here by hand.
    // The app's pointer to the shown keys is cleared before the layers go, since it may point into
    // an emitter that is about to be deleted.
    void TearDown() override
    {
        Lv_DeleteObjects(m_loose);
        m_app.ClearUndoArrays();
        m_app.m_pGraphKeys = nullptr;
        m_stage.DeleteLayers();
        CLvGlobal::Destroy();
    }

    // Shows code with keys (the emitter's own array unless given).
    CLvObArray& Show(int code, CLvObArray* keys = nullptr)
    {
        if (keys == nullptr)
            keys = m_pEmitter->GetArrayFromIndex(code);
        // The app and the layout both hold the shown property, and they have to agree before the
        // layout is computed. Calling only one of them would leave the scale or the key array of
        // the previous curve in place.
        m_app.m_nGraphProperty = code;
        m_app.m_pGraphKeys = keys;
        m_layout.SetShown(code, true);
        m_layout.ComputeLayout();
        // A selected index belongs to the array shown before and could lie outside the new one.
        // Only m_editor is reset here, so a test with a second editor must clear that one itself.
        m_editor.ForgetSelection();
        return *keys;
    }
    // Keys over frames: (frame, value) pairs, linear.
    static void Fill(CLvObArray& keys, std::vector<std::pair<int, float>> rows)
    {
        // The old keys are deleted, so key pointers taken before a Fill dangle afterwards. Rows
        // are added as given without sorting, so callers must list frames in increasing order.
        Lv_DeleteObjects(keys);
        for (auto [f, v] : rows)
        {
            auto* k = new CDataKey(v);
            k->m_nFrame = f;
            keys.Add(k);
        }
        // Runs after the last key is in, because a linear key's tangents aim at its neighbours and
        // depend on their frames and values.
        Lv_UpdateAllLinearControls(keys);
    }
    // Rows are (life, value) pairs with life from 0 to 1, while the key's constructor takes the
    // value first. Swapping the two would still compile, as both are floats.
    static void FillLife(CLvObArray& keys, std::vector<std::pair<float, float>> rows)
    {
        Lv_DeleteObjects(keys);
        for (auto [t, v] : rows)
            keys.Add(new CDataOverLifeKey(v, t));
        Lv_UpdateAllLinearControls(keys);
    }
    // K and L cast without a check, so the caller must know which class of key the array holds.
    // m_loose changes class between tests and even between rows.
    static CDataKey* K(CLvObArray& keys, int i) { return static_cast<CDataKey*>(keys[i]); }
    static CDataOverLifeKey* L(CLvObArray& keys, int i) { return static_cast<CDataOverLifeKey*>(keys[i]); }
    // Tries the three classes that carry a whole frame number. An object of none of them adds
    // nothing, so the result can be shorter than the array.
    static std::vector<int> Frames(CLvObArray& keys)
    {
        std::vector<int> out;
        for (int i = 0; i < keys.GetSize(); ++i)
        {
            if (auto* k = dynamic_cast<CDataKey*>(keys[i]))
                out.push_back(k->m_nFrame);
            else if (auto* p = dynamic_cast<CKey*>(keys[i]))
                out.push_back(p->m_nFrame);
            else if (auto* q = dynamic_cast<CPointKey*>(keys[i]))
                out.push_back(q->m_nFrame);
        }
        return out;
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int r = 0; r < m_app.m_arrUndoNames.GetSize(); ++r)
            names.emplace_back(static_cast<const char*>(m_app.m_arrUndoNames[r]));
        return names;
    }
    // The result is a snapshot in pixels. Once a key moves or the axis scrolls it is out of date,
    // which is why the tests fetch it again before each new press. A failed lookup is reported but
    // does not stop the test.
    SKeyPoints Points(CLvObArray& keys, int i)
    {
        SKeyPoints p;
        EXPECT_TRUE(m_editor.KeyPoints(&keys, i, p));
        return p;
    }
    // Presses and releases without a MouseDrag between them, so whatever a click changes was done
    // by the press or the release.
    void Click(int x, int y, SGraphKeys keys = {})
    {
        m_editor.MouseDown(x, y, keys);
        m_editor.MouseUp(x, y);
    }
    // Jumps from start to end in one move, so limits are tested against a large single step. The
    // modifier keys go to both the press and the move; the release takes none.
    void Drag(int x0, int y0, int x1, int y1, SGraphKeys keys = {})
    {
        m_editor.MouseDown(x0, y0, keys);
        m_editor.MouseDrag(x1, y1, keys);
        m_editor.MouseUp(x1, y1);
    }

    // Order matters from here down: the undo buffer refers to the stage, the host to the buffer,
    // and the editor to the layout and host. Members are built in this order and destroyed in
    // reverse, so nothing outlives what it refers to.
    CStageModel m_stage;
    CLayer* m_pLayer = nullptr;
    CEmitter* m_pEmitter = nullptr;
    // A template a test gives the emitter; it outlives the emitter and its undo copies.
    std::unique_ptr<CEmitterType> m_pTemplate;
    NullUndoHost m_undoHost;
    CUndoBuffer m_undo{m_app, m_stage, m_undoHost};
    Host m_host{m_undo};
    CGraphLayout m_layout;
    // The last argument is false for the main window and true for the properties dialog, which
    // records no undo steps and asks before deleting.
    CGraphEditor m_editor{m_layout, m_host, false};
    CLvObArray m_loose;
};
} // namespace

TEST_F(GraphEditor, PointerFrameIsTheFrameDrawnNearestAtEveryZoom)
{
    Show(kEmVelocity);
    for (int level : {0, 2, 6})
    {
        m_layout.m_nXZoomLevel = level;
        m_layout.AfterZoom();
        for (int f : {0, 1, 2, 5, 37, 99, 250})
        {
            const int x = m_layout.KeyFrameToX(f);
            // Frames drawn beyond the plot's right edge at this zoom are skipped, as no pointer
            // position inside the plot corresponds to them.
            if (x > m_layout.m_nWidth)
                continue;
            const int got = m_editor.PointerFrame(x);
            // At level 6 neighbouring frames can share a pixel, so the exact frame cannot be
            // recovered from x. It is enough there that the frame found is drawn at the same
            // pixel.
            if (level == 6)
                EXPECT_EQ(m_layout.KeyFrameToX(got), x) << "frame " << f;
            else
                EXPECT_EQ(got, f) << "level " << level << " frame " << f;
        }
    }
}

TEST_F(GraphEditor, HitsAreThreePixelsAroundWhereKeysAndHandlesAreDrawn)
{
    CLvObArray& keys = Show(kEmVelocity);
    Fill(keys, {{0, 1.0f}, {40, 2.0f}, {80, 1.5f}});
    // Key 1 is made curved so that its two handles can be hit. The helper then gives it tangents
    // of its own, which the handle checks below use.
    K(keys, 1)->m_bLinear = 0;
    Lv_MakeControlsNonlinear(&keys, K(keys, 1));
    int handle = 0;
    for (int i : {0, 1})
    {
        const SKeyPoints p = Points(keys, i);
        EXPECT_EQ(m_editor.HitTest(&keys, p.x + 3, p.y, handle), i) << "3 px right of key " << i;
        // Two pixels right and two down is about 2.8 pixels away, so this stays a hit whether the
        // reach is measured as a square or as a circle.
        EXPECT_EQ(m_editor.HitTest(&keys, p.x + 2, p.y + 2, handle), i);
        EXPECT_EQ(m_editor.HitTest(&keys, p.x + 4, p.y, handle), -1) << "4 px right of key " << i;
    }
    const SKeyPoints p = Points(keys, 1);
    // A hit on a handle still returns the index of its key; the last argument tells which part was
    // hit, 1 for the in handle and 2 for the out handle.
    EXPECT_EQ(m_editor.HitTest(&keys, p.inX, p.inY, handle), 1);
    EXPECT_EQ(handle, 1);
    EXPECT_EQ(m_editor.HitTest(&keys, p.outX + 1, p.outY - 1, handle), 1);
    EXPECT_EQ(handle, 2);

    // Rows (modes 1, 3 and 5): x alone, anywhere above the plot's bottom.
    struct
    {
        int code;
        int mode;
    } rows[] = {{50, kGraphModePath}, {kEmActive, kGraphModeOnOff}, {55, kGraphModePoints}};
    for (auto row : rows)
    {
        // Each row needs keys of another class, so the previous row's keys are deleted before the
        // array is filled again. The mode is checked after Show because the property code alone
        // decides it.
        Lv_DeleteObjects(m_loose);
        for (int f : {0, 30})
        {
            CLvObject* k = nullptr;
            if (row.mode == kGraphModePath)
                k = new CKey, static_cast<CKey*>(k)->m_nFrame = f;
            else if (row.mode == kGraphModePoints)
                k = new CPointKey, static_cast<CPointKey*>(k)->m_nFrame = f;
            else
                k = new CDataKey(1.0f), static_cast<CDataKey*>(k)->m_nFrame = f;
            m_loose.Add(k);
        }
        Show(row.code, &m_loose);
        ASSERT_EQ(m_editor.Mode(), row.mode);
        const int x = m_layout.KeyFrameToX(30);
        EXPECT_EQ(m_editor.HitTest(&m_loose, x - 3, 5, handle), 1) << row.code;
        EXPECT_EQ(m_editor.HitTest(&m_loose, x - 4, 5, handle), -1) << row.code;
        // Two pixels below the plot's bottom the pointer is over the ruler, so even an exact x
        // finds no key.
        EXPECT_EQ(m_editor.HitTest(&m_loose, x, m_layout.m_nOriginY + 2, handle), -1) << row.code;
    }
}

TEST_F(GraphEditor, PressesOnEmptyPlotAddOrReplaceByMode)
{
    // Mode 0: the key lands under the pointer, with the value under it.
    CLvObArray& keys = Show(kEmVelocity);
    Fill(keys, {{0, 1.0f}, {60, 1.0f}});
    const int x = m_layout.KeyFrameToX(25);
    const int y = m_layout.ValueToY(150);
    Click(x, y);
    ASSERT_EQ(keys.GetSize(), 3);
    EXPECT_EQ(K(keys, 1)->m_nFrame, 25);
    // The expected value is computed back from the pixel and not written as 1.5, because 150 was
    // already rounded to a whole pixel row when y was made.
    EXPECT_NEAR(K(keys, 1)->m_fValue, m_layout.YToValue(y, 100.0f), 1e-5);
    EXPECT_EQ(Points(keys, 1).x, x) << "drawn where it was clicked";
    EXPECT_EQ(m_editor.SelectedIndex(), 1);

    // A press at a frame that has a key only gives it the value; its tangents stay.
    K(keys, 2)->m_bLinear = 0;
    K(keys, 2)->m_fInX = -7;
    const int x60 = m_layout.KeyFrameToX(60);
    m_editor.MouseDown(x60, m_layout.ValueToY(10), {});
    m_editor.MouseUp(x60, 0);
    EXPECT_EQ(keys.GetSize(), 3);

    // Modes 1 and 5 add nothing.
    for (int code : {50, 55})
    {
        Lv_DeleteObjects(m_loose);
        // The two branches create unrelated pointer types, so one is cast to the common base to
        // give the conditional expression a type.
        m_loose.Add(code == 50 ? static_cast<CLvObject*>(new CKey) : new CPointKey);
        Show(code, &m_loose);
        Click(m_layout.KeyFrameToX(40), 20);
        EXPECT_EQ(m_loose.GetSize(), 1) << code;
    }

    // Mode 3 at a frame where the state is on adds an off key and flips the later keys.
    CLvObArray& active = Show(kEmActive);
    Fill(active, {{0, 1.0f}, {50, 0.0f}, {70, 1.0f}});
    // The state is on from 0 to 50, so the press adds an off key at 30. To keep on and off
    // alternating, the key at 50 turns from off to on and the one at 70 from on to off.
    Click(m_layout.KeyFrameToX(30), 20);
    ASSERT_EQ(Frames(active), (std::vector<int>{0, 30, 50, 70}));
    EXPECT_EQ(K(active, 1)->m_fValue, 0.0f);
    EXPECT_EQ(K(active, 2)->m_fValue, 1.0f);
    EXPECT_EQ(K(active, 3)->m_fValue, 0.0f);

    // Over life only inside the curve's span, and never onto a neighbour.
    FillLife(m_loose, {{0.0f, 1.0f}, {1.0f, 1.0f}});
    Show(122, &m_loose);
    Click(m_layout.m_nWidth - 5, m_layout.ValueToY(80));
    EXPECT_EQ(m_loose.GetSize(), 2) << "right of life 1";
    Click(m_layout.m_nWidth - 10, m_layout.ValueToY(80));
    ASSERT_EQ(m_loose.GetSize(), 3);
    // A key over life must stay at least 0.01 from its neighbour. With the last key at 1, the
    // highest life a new key can get is 0.99.
    EXPECT_LE(L(m_loose, 1)->m_fTime, 0.99f);
}

TEST_F(GraphEditor, DragLimitsAndPackingPerMode)
{
    CLvObArray& keys = Show(kEmVelocity);
    Fill(keys, {{0, 1.0f}, {20, 1.0f}, {30, 1.0f}});
    // Straight up: the frame stays.
    SKeyPoints p = Points(keys, 1);
    Drag(p.x, p.y, p.x, p.y - 26);
    EXPECT_EQ(K(keys, 1)->m_nFrame, 20);
    EXPECT_GT(K(keys, 1)->m_fValue, 1.0f);
    // Past the neighbour: one frame before it.
    p = Points(keys, 1);
    // Frame 45 lies beyond the next key at 30, so the dragged key stops at 29. Keys never share a
    // frame or change order, and so their indices stay valid during the drag.
    Drag(p.x, p.y, m_layout.KeyFrameToX(45), p.y);
    EXPECT_EQ(K(keys, 1)->m_nFrame, 29);
    // The first key keeps its frame.
    p = Points(keys, 0);
    Drag(p.x, p.y, m_layout.KeyFrameToX(10), p.y - 13);
    EXPECT_EQ(K(keys, 0)->m_nFrame, 0);
    // Thirteen pixels are about ten display units here, which makes 1.0 into 1.1. The tolerance
    // allows for rounding to whole pixels.
    EXPECT_NEAR(K(keys, 0)->m_fValue, 1.1f, 0.011f);

    // Command: every key moves by whole frames; keys pack against an unmoved neighbour.
    Fill(keys, {{0, 1.0f}, {20, 1.0f}, {30, 1.0f}, {32, 1.0f}});
    p = Points(keys, 2);
    // The first modifier is Command and the move is 5 frames. Working from the left, 20 goes to
    // 25, then 30 wants 35 but stops at 31 because the next key still stands at 32, and that one
    // then goes to 37. Handling the keys from the right would give another result.
    Drag(p.x, p.y, m_layout.KeyFrameToX(35), p.y, {true, false});
    EXPECT_EQ(Frames(keys), (std::vector<int>{0, 25, 31, 37}));

    // On/off: the first key moves between 0 and the second key.
    CLvObArray& active = Show(kEmActive);
    Fill(active, {{5, 1.0f}, {12, 0.0f}});
    p = Points(active, 0);
    Drag(p.x, 10, m_layout.KeyFrameToX(40), 10);
    // The limit on the right is one frame before the key at 12, so a drag to frame 40 ends at 11.
    EXPECT_EQ(K(active, 0)->m_nFrame, 11);
    p = Points(active, 0);
    Drag(p.x, 10, 31, 10);
    EXPECT_EQ(K(active, 0)->m_nFrame, 0);

    // Over life: 0.01 from the neighbours, values within 0..2, the ends stay at 0 and 1.
    FillLife(m_loose, {{0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}});
    Show(122, &m_loose);
    p = Points(m_loose, 1);
    // The target is far outside the plot on both axes, so both limits apply at once: life stops
    // 0.01 before the last key and the value stops at 2.
    Drag(p.x, p.y, m_layout.m_nWidth + 40, -400);
    EXPECT_FLOAT_EQ(L(m_loose, 1)->m_fTime, 0.99f);
    EXPECT_FLOAT_EQ(L(m_loose, 1)->m_fValue, 2.0f);
    p = Points(m_loose, 2);
    Drag(p.x, p.y, m_layout.PosToX(0.3f), p.y);
    EXPECT_FLOAT_EQ(L(m_loose, 2)->m_fTime, 1.0f);
}

TEST_F(GraphEditor, HandleDragMirrorsOnlyAConnectedKey)
{
    CLvObArray& keys = Show(kEmVelocity);
    Fill(keys, {{0, 1.0f}, {40, 1.0f}, {80, 1.0f}});
    // Option-click makes it curved with handles.
    SKeyPoints p = Points(keys, 1);
    // The second modifier is Option. On a linear key it switches to curved and joined, which the
    // next two checks need to hold before a handle can be dragged.
    Click(p.x, p.y, {false, true});
    ASSERT_EQ(K(keys, 1)->m_bLinear, 0);
    ASSERT_EQ(K(keys, 1)->m_bJoined, 1);
    p = Points(keys, 1);
    // Handles are stored as offsets from their key. The key is at frame 40, so dropping the out
    // handle at frame 50 gives 10, and the joined in handle takes the opposite, -10.
    Drag(p.outX, p.outY, m_layout.KeyFrameToX(50), m_layout.ValueToY(130));
    EXPECT_FLOAT_EQ(K(keys, 1)->m_fOutX, 10.0f);
    EXPECT_FLOAT_EQ(K(keys, 1)->m_fInX, -10.0f);
    EXPECT_FLOAT_EQ(K(keys, 1)->m_fInY, -K(keys, 1)->m_fOutY);
    // Option on a handle breaks the pair; then only the grabbed handle moves.
    p = Points(keys, 1);
    Click(p.inX, p.inY, {false, true});
    ASSERT_EQ(K(keys, 1)->m_bJoined, 0);
    const float outX = K(keys, 1)->m_fOutX;
    p = Points(keys, 1);
    // With the pair broken, frame 25 minus the key's frame 40 gives -15 for the in handle, while
    // the out handle keeps the 10 saved above.
    Drag(p.inX, p.inY, m_layout.KeyFrameToX(25), p.inY);
    EXPECT_FLOAT_EQ(K(keys, 1)->m_fInX, -15.0f);
    EXPECT_FLOAT_EQ(K(keys, 1)->m_fOutX, outX);
}

TEST_F(GraphEditor, EachEditIsOneNamedUndoStep)
{
    CLvObArray& keys = Show(kEmVelocity);
    Fill(keys, {{0, 1.0f}, {40, 1.0f}});
    // Press and release on a key without moving: nothing.
    SKeyPoints p = Points(keys, 1);
    Click(p.x, p.y);
    EXPECT_EQ(m_undo.CountSteps(), 0);
    // A press that adds: one step, even without a drag.
    Click(m_layout.KeyFrameToX(20), m_layout.ValueToY(120));
    EXPECT_EQ(m_undo.CountSteps(), 1);
    EXPECT_EQ(m_undo.UndoText(), "Undo Add Data Key");
    // A typed value, then a drag: two steps, the drag's with its before-record.
    m_app.m_nCurrentFrame = 30;
    m_host.typed = 150;
    m_editor.OnNumeric(false);
    // The typed entry has to close its step. Otherwise the drag below would not begin a step of
    // its own and one Undo would take back both.
    EXPECT_FALSE(m_editor.m_bUndoOpen);
    EXPECT_EQ(m_undo.CountSteps(), 2);
    // The keys now stand at frames 0, 20, 30 and 40, so index 2 is the key typed at frame 30 with
    // the value 1.5.
    p = Points(keys, 2);
    Drag(p.x, p.y, p.x, p.y - 13);
    EXPECT_EQ(m_undo.CountSteps(), 3);
    EXPECT_EQ(m_undo.UndoText(), "Undo Move Data Key");
    // Undo takes back the drag alone.
    const float dragged = K(static_cast<CEmitter*>(m_pLayer->m_arrEmitters[0])->m_arrVelocity, 2)->m_fValue;
    m_undo.Undo();
    // Undo can put another emitter object in the layer, so the emitter is fetched again through
    // the layer. The keys reference taken at the start must not be used from here on.
    CLvObArray& after = static_cast<CEmitter*>(m_pLayer->m_arrEmitters[0])->m_arrVelocity;
    ASSERT_EQ(after.GetSize(), 4);
    EXPECT_NE(K(after, 2)->m_fValue, dragged);
    EXPECT_FLOAT_EQ(K(after, 2)->m_fValue, 1.5f);
}

TEST_F(GraphEditor, ConnectedIsAStepThatRedoes)
{
    CLvObArray& keys = Show(kEmVelocity);
    Fill(keys, {{0, 1.0f}, {40, 1.0f}, {80, 1.0f}});
    const SKeyPoints p = Points(keys, 1);
    Click(p.x, p.y);
    // Both commands act on the key the last press grabbed, so the click comes first. Curved makes
    // the key joined, and Connected then breaks the pair, which is the step undone and redone
    // below.
    m_editor.OnCurved();
    m_editor.OnConnected();
    ASSERT_EQ(K(keys, 1)->m_bJoined, 0);
    EXPECT_EQ(Names().back(), "Change Data Key");
    m_undo.Undo();
    auto* em = static_cast<CEmitter*>(m_pLayer->m_arrEmitters[0]);
    EXPECT_EQ(K(em->m_arrVelocity, 1)->m_bJoined, 1);
    m_undo.Redo();
    em = static_cast<CEmitter*>(m_pLayer->m_arrEmitters[0]);
    EXPECT_EQ(K(em->m_arrVelocity, 1)->m_bJoined, 0);
}

TEST_F(GraphEditor, DeleteReaimsLinearNeighboursAndFlipsOnOff)
{
    CLvObArray& keys = Show(kEmVelocity);
    Fill(keys, {{0, 1.0f}, {30, 2.0f}, {60, 0.5f}, {90, 1.0f}});
    m_editor.m_nSelKey = 2;
    m_editor.OnDeletePoint();
    ASSERT_EQ(Frames(keys), (std::vector<int>{0, 30, 90}));
    // Key 1's out tangent now aims a third of the way to frame 90.
    EXPECT_NEAR(K(keys, 1)->m_fOutX, 20.0f, 0.05f);
    EXPECT_EQ(m_undo.UndoText(), "Undo Delete Data Key");
    EXPECT_EQ(m_editor.SelectedIndex(), 0) << "the deleted key is no longer selected";
    EXPECT_TRUE(m_host.questions.empty()) << "the main window never asks";

    CLvObArray& active = Show(kEmActive);
    Fill(active, {{0, 1.0f}, {10, 0.0f}, {20, 1.0f}, {30, 0.0f}});
    m_editor.m_nSelKey = 1;
    // Deleting the off key at 10 would leave two on keys in a row. The later keys flip instead, so
    // 20 becomes off and 30 becomes on.
    m_editor.OnDeletePoint();
    ASSERT_EQ(Frames(active), (std::vector<int>{0, 20, 30}));
    EXPECT_EQ(K(active, 1)->m_fValue, 0.0f);
    EXPECT_EQ(K(active, 2)->m_fValue, 1.0f);

    // Key 0 is never deleted, however it is asked.
    m_editor.m_nSelKey = 0;
    m_editor.OnDeletePoint();
    EXPECT_EQ(active.GetSize(), 3);
}

TEST_F(GraphEditor, MenuStatusTable)
{
    CLvObArray& keys = Show(kEmVelocity);
    Fill(keys, {{0, 1.0f}, {40, 1.0f}});
    FillLife(m_loose, {{0.0f, 1.0f}, {0.4f, 1.0f}, {1.0f, 1.0f}});
    struct Row
    {
        const char* what;
        bool life;
        int sel;
        std::int32_t code;
        bool enabled;
    } rows[] = {
        {"delt key 0", false, 0, GraphCode("delt"), false},
        {"delt key 1", false, 1, GraphCode("delt"), true},
        {"delt last over life", true, 2, GraphCode("delt"), false},
        {"delt inner over life", true, 1, GraphCode("delt"), true},
        {"mirr frames", false, 1, GraphCode("mirr"), false},
        {"mirr life", true, 1, GraphCode("mirr"), true},
        {"flip life", true, 1, GraphCode("flip"), true},
        {"zoom life", true, 1, GraphCode("zoom"), false},
        {"zoom frames", false, 1, GraphCode("zoom"), true},
        {"crta", false, 0, GraphCode("crta"), true},
        {"xin ", false, 0, GraphCode("xin "), true},
        {"yout life", true, 0, GraphCode("yout"), false},
    };
    // Show comes before the selection is set, because it clears it. The lookup must know every
    // code in the table, whether or not the command is enabled.
    for (const Row& r : rows)
    {
        Show(r.life ? 122 : kEmVelocity, r.life ? &m_loose : &keys);
        m_editor.m_nSelKey = r.sel;
        CGraphEditor::SStatus s;
        ASSERT_TRUE(m_editor.FindCommandStatus(r.code, s)) << r.what;
        EXPECT_EQ(s.bEnabled, r.enabled) << r.what;
    }
    CGraphEditor::SStatus s;
    // A code the graph does not own returns false, so the caller can tell an unknown command from
    // a disabled one.
    EXPECT_FALSE(m_editor.FindCommandStatus(GraphCode("save"), s));

    // Curved and Connected need a key the last press grabbed, and mark its flags.
    Show(kEmVelocity, &keys);
    m_editor.FindCommandStatus(GraphCode("curv"), s);
    EXPECT_FALSE(s.bEnabled);
    const SKeyPoints p = Points(keys, 1);
    Click(p.x, p.y);
    m_editor.FindCommandStatus(GraphCode("curv"), s);
    EXPECT_TRUE(s.bEnabled && s.bUsesMark && !s.bMarked);
    m_editor.FindCommandStatus(GraphCode("conn"), s);
    // Connected makes sense only for a curved key, so it stays disabled while the grabbed key is
    // still linear.
    EXPECT_FALSE(s.bEnabled);
    m_editor.OnCurved();
    m_editor.FindCommandStatus(GraphCode("curv"), s);
    EXPECT_TRUE(s.bMarked);
    m_editor.FindCommandStatus(GraphCode("conn"), s);
    EXPECT_TRUE(s.bEnabled && s.bMarked);
    // A stale grab (the array emptied under it) enables nothing and changes nothing.
    Fill(keys, {{0, 1.0f}});
    m_editor.FindCommandStatus(GraphCode("curv"), s);
    EXPECT_FALSE(s.bEnabled);
    // The grabbed index is still 1 but the array now has a single key. The command must check the
    // index against the array before it uses it, and leaves key 0 linear.
    m_editor.OnCurved();
    EXPECT_EQ(K(keys, 0)->m_bLinear, 1);

    // Show A with no reference A of the shown kind: disabled, and A is switched off.
    m_editor.m_bShowRefA = true;
    // Asking for the status is not free of effects here: with no matching reference curve it also
    // clears m_bShowRefA.
    m_editor.FindCommandStatus(GraphCode("shwa"), s);
    EXPECT_FALSE(s.bEnabled);
    EXPECT_FALSE(m_editor.m_bShowRefA);
    // Menu numbers: 147/1 makes reference A and shows it; 147/4 hides it.
    EXPECT_TRUE(m_editor.ObeyCommand(147L * 65536 + 1));
    EXPECT_EQ(m_app.m_arrRefCurveA.GetSize(), 1);
    EXPECT_TRUE(m_editor.m_bShowRefA);
    m_editor.FindCommandStatus(GraphCode("shwa"), s);
    EXPECT_TRUE(s.bEnabled && s.bMarked);
    EXPECT_TRUE(m_editor.ObeyCommand(147L * 65536 + 4));
    EXPECT_FALSE(m_editor.m_bShowRefA);
    EXPECT_TRUE(m_editor.ObeyCommand(146L * 65536 + 8)) << "the separator is handled and does nothing";
    EXPECT_FALSE(m_editor.ObeyCommand(129L * 65536 + 1));
}

TEST_F(GraphEditor, ScaleKeepsFramesIncreasingAndLivesApart)
{
    CLvObArray& keys = Show(kEmVelocity);
    Fill(keys, {{0, 1.0f}, {1, 5.0f}, {2, 1.0f}});
    m_host.percent = 50;
    m_host.scaleValues = false;
    m_editor.ObeyCommand(146L * 65536 + 5);
    // Half of 0, 1 and 2 would put two keys on one frame. Each key is kept at least one frame
    // after the one before, so the frames stay as they were.
    EXPECT_EQ(Frames(keys), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(m_undo.UndoText(), "Undo Scale Data Keys");
    // Values by 1000 %: 500 % becomes the axis top, 3000 %.
    m_host.percent = 1000;
    m_host.scaleValues = true;
    m_editor.OnScale();
    // 5.0 times 10 would be 50, which is limited to 30. The chosen percentage is also kept in the
    // editor.
    EXPECT_FLOAT_EQ(K(keys, 1)->m_fValue, 30.0f);
    EXPECT_EQ(m_editor.m_nScalePercent, 1000);

    // Lives by 1000 %: inner keys stay apart below the last, which stays at 1.
    FillLife(m_loose, {{0.0f, 1.0f}, {0.3f, 1.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}});
    Show(122, &m_loose);
    m_host.scaleValues = false;
    m_editor.OnScale();
    EXPECT_FLOAT_EQ(L(m_loose, 3)->m_fTime, 1.0f);
    // Ten times 0.3 and 0.5 would both pass 1. They are held below the last key and still in their
    // old order, without meeting at the same limit.
    EXPECT_LT(L(m_loose, 1)->m_fTime, L(m_loose, 2)->m_fTime);
    EXPECT_LT(L(m_loose, 2)->m_fTime, 1.0f);

    // Path keys only have times: the dialog is offered with values off.
    Lv_DeleteObjects(m_loose);
    m_loose.Add(new CKey);
    Show(50, &m_loose);
    m_host.scaleOK = false;
    const int steps = m_undo.CountSteps();
    m_editor.OnScale();
    EXPECT_TRUE(m_host.offered.bTimeOnly);
    EXPECT_EQ(m_undo.CountSteps(), steps) << "Cancel leaves no step";
}

TEST_F(GraphEditor, MirrorAndFlipOverLife)
{
    FillLife(m_loose, {{0.0f, 0.2f}, {0.3f, 0.5f}, {1.0f, 1.8f}});
    Show(122, &m_loose);
    m_editor.OnMirror();
    // Each life t becomes 1 - t and the order is reversed, so 0.3 moves to 0.7 and the first key
    // receives the last one's 1.8.
    EXPECT_FLOAT_EQ(L(m_loose, 1)->m_fTime, 0.7f);
    EXPECT_FLOAT_EQ(L(m_loose, 0)->m_fValue, 1.8f);
    EXPECT_FLOAT_EQ(L(m_loose, 1)->m_fValue, 0.5f);
    EXPECT_FLOAT_EQ(L(m_loose, 2)->m_fValue, 0.2f);
    EXPECT_EQ(m_undo.UndoText(), "Undo Mirror Data Keys");
    m_editor.OnFlip();
    // A flip turns each value v into 2 - v, mirrored about the middle of the range 0 to 2. So 0.5
    // becomes 1.5, and a second flip restores it.
    EXPECT_FLOAT_EQ(L(m_loose, 1)->m_fValue, 1.5f);
    m_editor.OnFlip();
    EXPECT_FLOAT_EQ(L(m_loose, 0)->m_fValue, 1.8f);
    EXPECT_FLOAT_EQ(L(m_loose, 1)->m_fValue, 0.5f);
}

TEST_F(GraphEditor, ResetPerModeWithAspectLock)
{
    // Size X of an aspect-locked emitter: Y follows the reset.
    m_pTemplate = std::make_unique<CEmitterType>();
    // The lock is read from the emitter's type, so the emitter needs one. The fixture owns it,
    // because the emitter only points to it.
    m_pEmitter->m_pEmitterType = m_pTemplate.get();
    m_pEmitter->m_pEmitterType->m_bSizeLocked = 1;
    CLvObArray& sizeX = Show(kEmSizeX);
    Fill(sizeX, {{0, 2.0f}, {40, 3.0f}});
    Fill(m_pEmitter->m_arrSizeY, {{0, 0.5f}});
    m_editor.m_nSelKey = 1;
    m_editor.OnReset();
    ASSERT_EQ(sizeX.GetSize(), 1);
    EXPECT_FLOAT_EQ(K(sizeX, 0)->m_fValue, 1.0f);
    ASSERT_EQ(m_pEmitter->m_arrSizeY.GetSize(), 1);
    EXPECT_FLOAT_EQ(K(m_pEmitter->m_arrSizeY, 0)->m_fValue, 1.0f);
    EXPECT_EQ(m_editor.SelectedIndex(), 0);
    EXPECT_EQ(m_undo.UndoText(), "Undo Reset Data Keys");

    struct
    {
        int code;
        int count;
    } rows[] = {{kEmActive, 1}, {122, 2}, {50, 1}, {55, 1}};
    for (auto r : rows)
    {
        Lv_DeleteObjects(m_loose);
        // The array is shown empty, so the keys counted below all come from the reset itself: two
        // for a curve over life, one at each end, and one for the other modes.
        Show(r.code, &m_loose);
        m_editor.OnReset();
        ASSERT_EQ(m_loose.GetSize(), r.count) << r.code;
        // Read here, while the loose array holds this row's keys of its own class.
        if (r.code == 122)
        {
            EXPECT_FLOAT_EQ(L(m_loose, 0)->m_fTime, 0.0f) << "over life: life 0 and 1";
            EXPECT_FLOAT_EQ(L(m_loose, 1)->m_fTime, 1.0f) << "over life: life 0 and 1";
        }
    }
}

TEST_F(GraphEditor, TypedFramesAndValues)
{
    CLvObArray& keys = Show(kEmVelocity);
    Fill(keys, {{0, 1.0f}});
    // 100 frames in view, a step of 10, first frame 0: frame 251 puts the first frame at 160.
    m_layout.m_nFrameSpan = 100;
    m_layout.m_nFrameStep = 10;
    m_host.typed = 251;
    m_editor.OnNumeric(true);
    EXPECT_TRUE(m_host.askedFrameMode);
    // The dialog counts frames from 1 while the app stores them from 0, so frame 0 is offered as 1
    // and a typed 251 is stored as 250.
    EXPECT_EQ(m_host.askedValue, 1);
    EXPECT_EQ(m_app.m_nCurrentFrame, 250);
    // The view scrolls until the frame lies one step inside its right end: 250 - 100 + 10 = 160.
    EXPECT_EQ(m_layout.m_nFirstFrame, 160);
    EXPECT_EQ(m_host.shownFrame, 250);
    // A frame already in view does not scroll; 0 and below give frame 1, 70000 gives 65000.
    m_editor.EnterFrame(200);
    EXPECT_EQ(m_layout.m_nFirstFrame, 160);
    m_editor.EnterFrame(-3);
    EXPECT_EQ(m_app.m_nCurrentFrame, 0);
    m_editor.EnterFrame(70000);
    EXPECT_EQ(m_app.m_nCurrentFrame, 64999);

    // Mode 0: the number is in display units, limited to the axis.
    m_app.m_nCurrentFrame = 20;
    m_host.typed = 250;
    m_editor.OnNumeric(false);
    // No key stands at frame 20 yet, so the dialog offers the curve's value there, 1.0 shown as
    // 100. Typing 250 adds a key with 2.5, and the two entries after it only change that same key.
    EXPECT_EQ(m_host.askedValue, 100);
    ASSERT_EQ(keys.GetSize(), 2);
    EXPECT_FLOAT_EQ(K(keys, 1)->m_fValue, 2.5f);
    m_editor.EnterValue(-40);
    EXPECT_FLOAT_EQ(K(keys, 1)->m_fValue, 0.0f);
    m_editor.EnterValue(99999);
    EXPECT_FLOAT_EQ(K(keys, 1)->m_fValue, 30.0f);

    // Mode 2 on the slider scale: 0.2 stores (3 + 0.5) x 0.2.
    int scaled = -1;
    // Looks for a property on the slider scale instead of naming one, and the check below stops
    // the test if there is none. Without it a code of -1 would be shown.
    for (int code = 100; code <= 119 && scaled < 0; ++code)
        if (Lv_GetPTScale(code) < 1.0f)
            scaled = code;
    ASSERT_GE(scaled, 0);
    Fill(m_loose, {{0, 0.0f}});
    Show(scaled, &m_loose);
    m_app.m_nCurrentFrame = 0;
    m_editor.EnterValue(3);
    EXPECT_FLOAT_EQ(K(m_loose, 0)->m_fValue, 3.5f * Lv_GetPTScale(scaled));
    // Cancel changes nothing and records nothing.
    const int steps = m_undo.CountSteps();
    m_host.numberOK = false;
    m_editor.OnNumeric(false);
    m_editor.OnNumeric(true);
    EXPECT_EQ(m_undo.CountSteps(), steps);
    EXPECT_EQ(m_app.m_nCurrentFrame, 0);
}

TEST_F(GraphEditor, RulerScrubsAndCommandMovesThePlayRangeEnd)
{
    CLvObArray& keys = Show(kEmVelocity);
    Fill(keys, {{0, 1.0f}});
    // A point below the plot's bottom lies on the ruler, where a press sets the current frame and
    // leaves the keys alone.
    const int below = m_layout.m_nOriginY + 8;
    Click(m_layout.KeyFrameToX(33), below);
    EXPECT_EQ(m_app.m_nCurrentFrame, 33);
    EXPECT_EQ(m_host.shownFrame, 33);
    m_app.m_nPlayStart = 10;
    m_app.m_nPlayEnd = 90;
    // Both presses move the end of the range nearer to the pointer: 20 is 10 frames from the start
    // and 70 from the end, and then 70 is 50 from the start and 20 from the end. The current frame
    // stays at 33.
    Click(m_layout.KeyFrameToX(20), below, {true, false});
    EXPECT_EQ(m_app.m_nPlayStart, 20);
    Click(m_layout.KeyFrameToX(70), below, {true, false});
    EXPECT_EQ(m_app.m_nPlayEnd, 70);
    EXPECT_EQ(m_app.m_nCurrentFrame, 33);

    // Past the right edge the axis scrolls, at most one step per two ticks, and holding still
    // keeps scrolling.
    m_editor.MouseDown(m_layout.KeyFrameToX(40), below, {});
    m_editor.MouseDrag(m_layout.m_nWidth + 5, below, {});
    const int first = m_layout.m_nFirstFrame;
    EXPECT_GT(first, 0);
    EXPECT_TRUE(m_editor.WantsRepeat());
    // The clock has not moved since the drag scrolled, so this repeat must do nothing. Two ticks
    // later the same call scrolls again without any mouse movement.
    m_editor.RepeatDrag();
    EXPECT_EQ(m_layout.m_nFirstFrame, first) << "no step before two ticks";
    m_host.now += 2;
    m_editor.RepeatDrag();
    EXPECT_GT(m_layout.m_nFirstFrame, first);
    m_editor.MouseUp(0, 0);
    EXPECT_FALSE(m_editor.WantsRepeat());
}

TEST_F(GraphEditor, TypedPositionsShowStageCoordinatesAndStoreObjectOnes)
{
    m_host.target.owner.nOriginX = 320;
    m_host.target.owner.nOriginY = 240;
    m_pEmitter->m_fX = 10;
    m_pEmitter->m_fY = 20;
    Show(50, &m_pEmitter->m_arrKeys);
    m_app.m_nCurrentFrame = 12;
    m_host.typedX = 400;
    m_host.typedY = 300;
    m_editor.OnNumeric(false);
    // The dialog shows stage coordinates, the owner's origin plus the emitter's place: 320 + 10 =
    // 330 and 240 + 20 = 260. The typed 400 and 300 lose the origin again and are stored as 80 and
    // 60.
    EXPECT_EQ(m_host.askedX, 330);
    EXPECT_EQ(m_host.askedY, 260);
    auto* em = static_cast<CEmitter*>(m_pLayer->m_arrEmitters[0]);
    ASSERT_EQ(Frames(em->m_arrKeys), (std::vector<int>{0, 12}));
    EXPECT_FLOAT_EQ(static_cast<CKey*>(em->m_arrKeys[1])->m_fX, 80.0f);
    EXPECT_FLOAT_EQ(static_cast<CKey*>(em->m_arrKeys[1])->m_fY, 60.0f);
    EXPECT_EQ(m_undo.UndoText(), "Undo Move Emitter");

    // The layer offset at frame 0 opens no dialog; Cancel elsewhere changes nothing.
    m_host.target.owner.bLayerRow = m_host.target.owner.bOffsetRow = true;
    Show(51, &m_pLayer->m_arrOffsetKeys);
    m_app.m_nCurrentFrame = 0;
    m_editor.OnNumeric(false);
    // The count still stands at 1 from the first entry above, which shows that frame 0 asked
    // nothing.
    EXPECT_EQ(m_host.nPositionAsks, 1);
    m_app.m_nCurrentFrame = 5;
    m_host.numberOK = false;
    const int keys = m_pLayer->m_arrOffsetKeys.GetSize();
    m_editor.OnNumeric(false);
    EXPECT_EQ(m_host.nPositionAsks, 2);
    EXPECT_EQ(m_pLayer->m_arrOffsetKeys.GetSize(), keys);
    EXPECT_EQ(m_undo.CountSteps(), 1);
}

TEST_F(GraphEditor, MainWindowAndDialogColumns)
{
    // The same edits in the main window and in the emitter properties dialog: the dialog
    // records no steps and asks before deleting, unless questions are turned off.
    CGraphEditor dialog{m_layout, m_host, true};
    // Each row names an edit, the steps it leaves in the main window and the questions the dialog
    // asks. The lambdas capture nothing, so they convert to plain function pointers. Curved leaves
    // no step because no key has been grabbed when it runs.
    const struct
    {
        const char* what;
        void (*run)(CGraphEditor&);
        int mainSteps;
        std::vector<std::string> dialogQuestions;
    } rows[] = {
        {"delete", [](CGraphEditor& e) { e.m_nSelKey = 1, e.OnDeletePoint(); }, 1, {"Delete this point?"}},
        {"reset", [](CGraphEditor& e) { e.OnReset(); }, 1, {"Delete all points?"}},
        {"curved", [](CGraphEditor& e) { e.OnCurved(); }, 0, {}},
        {"typed value", [](CGraphEditor& e) { e.EnterValue(150); }, 1, {}},
    };
    for (const auto& r : rows)
        for (bool inDialog : {false, true})
            for (bool noQuestions : {false, true})
            {
                CGraphEditor& e = inDialog ? dialog : m_editor;
                CLvObArray& keys = Show(kEmVelocity);
                Fill(keys, {{0, 1.0f}, {30, 2.0f}, {60, 1.0f}});
                // Show clears only the main editor's selection, so the dialog's editor needs this
                // too. Otherwise it would carry an index over from the run before.
                e.ForgetSelection();
                m_app.m_bNoDeleteConfirm = noQuestions ? 1 : 0;
                m_host.questions.clear();
                const int steps = m_undo.CountSteps();
                r.run(e);
                const std::string row =
                    std::string(r.what) + (inDialog ? " in the dialog" : " in the main window");
                // Only the difference is compared, because the undo buffer is shared by all runs
                // and keeps its steps from one to the next.
                EXPECT_EQ(m_undo.CountSteps() - steps, inDialog ? 0 : r.mainSteps) << row;
                const auto expected =
                    inDialog && !noQuestions ? r.dialogQuestions : std::vector<std::string>{};
                EXPECT_EQ(m_host.questions, expected) << row;
            }
    // No to the question leaves the keys.
    CLvObArray& keys = Show(kEmVelocity);
    Fill(keys, {{0, 1.0f}, {30, 2.0f}});
    m_app.m_bNoDeleteConfirm = 0;
    // A No must stop both commands before they touch the array, so the same two keys are still
    // there after the delete and the reset.
    m_host.yes = false;
    dialog.m_nSelKey = 1;
    dialog.OnDeletePoint();
    dialog.OnReset();
    EXPECT_EQ(keys.GetSize(), 2);
}
