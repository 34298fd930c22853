// The hierarchy's rows and what they do, without a window: rows of test-built scenes, the
// remembered expanded state, applying rows to the stage and a fake graph, the reverse
// selection, the command status, renaming, super emitters and the drops with their undo.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CBlocker.h"
#include "CDeflector.h"
#include "CEPoint.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "CHierarchyTree.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CStageModel.h"
#include "CUndoBuffer.h"
#include "support_app.h"

using namespace LvTreeKind;

namespace
{
// Overrides nothing, so it can be created as a fixture member only while IUndoHost has no pure
// virtual method. A method made pure there must get a stub here.
struct FakeUndoHost : IUndoHost
{
};

// Stands in for the window. The tree's questions are answered from fields a test sets beforehand,
// and its requests are added up in counters that the test reads afterwards. Nothing is drawn or
// saved.
struct FakeHost : IHierarchyHost
{
    bool GetShowOffsetPath() const override { return m_bOffset; }
    bool GetShowAnglePath() const override { return m_bAngle; }
    void SetShowPaths(bool offset, bool angle) override { m_bOffset = offset, m_bAngle = angle; }
    // Set by one test to stand for a point being dragged. The tree must then leave the stage
    // selection as it is.
    bool PointFollowsPointer() const override { return m_bPointFollows; }
    void RedrawStage() override { ++m_nRedraws; }
    void SetModified() override { ++m_nModified; }
    void SetLibraryModified() override { ++m_nLibraryModified; }
    void AfterClickLayer() override { ++m_nAfterClick; }
    void UpdateNameButton() override { ++m_nNameUpdates; }
    CUndoBuffer* GetUndoBuffer() override { return m_pUndo; }
    // Plays the dialog that asks for a super emitter. With m_bChoose false it acts as cancelled
    // and leaves both arguments untouched. With it true the caller gets the two preset indices,
    // where an emitter of -1 stands for a click on a layer row.
    bool ChooseSuperEmitter(int& emitter, int& layer) override
    {
        if (!m_bChoose)
            return false;
        emitter = m_nChooseEmitter;
        layer = m_nChooseLayer;
        return true;
    }
    // Import is the single stage command reported as available, so the status test can expect
    // import enabled and export disabled. The tree still adds its own conditions: import is off
    // without a current object although this returns true.
    bool IsStageCommandAvailable(CommandT command) const override
    {
        return command == LvTreeCommand::kImport;
    }
    bool LockAspect(CEmitter*, int toY, int particleType, int freeType) override
    {
        m_lock = {toY, particleType, freeType};
        return true;
    }

    bool m_bOffset = false, m_bAngle = false, m_bPointFollows = false;
    int m_nLibraryModified = 0;
    int m_nRedraws = 0, m_nModified = 0, m_nAfterClick = 0, m_nNameUpdates = 0;
    // Borrowed, not owned. The fixture points it at its own m_undo, so the records a command
    // writes through the host are the ones the test counts.
    CUndoBuffer* m_pUndo = nullptr;
    bool m_bChoose = false;
    int m_nChooseEmitter = -1, m_nChooseLayer = -1;
    std::array<int, 3> m_lock{-9, -9, -9};
};

// Writes each call that shapes the graph as a word followed by a space, so one string comparison
// checks which calls came and in what order. For example, zooming to the slider level, scrolling
// to 0 and refitting gives "slider scroll0 refit ".
struct FakeGraph : IHierarchyGraph
{
    void ZoomToNormalLevel() override { m_strCalls += "normal "; }
    void ZoomToSliderLevel() override { m_strCalls += "slider "; }
    void SetValueScroll(int p) override { m_strCalls += "scroll" + std::to_string(p) + " "; }
    void UpdateVScroll(int) override { m_strCalls += "refit "; }
    // Counted apart from the call string, so that an extra repaint does not break the expected
    // strings.
    void Refresh() override { ++m_nRefreshes; }
    std::string m_strCalls;
    int m_nRefreshes = 0;
};

// Holds a stage, an undo buffer, the rows and the tree over them, wired to the fakes above. Google
// Test makes a fresh fixture for each test, so counters and selection start anew. Tests build a
// scene with the helpers, call RebuildTree, then find rows with RowOf, because the helpers do not
// update the rows themselves.
class HierarchyTreeTest : public testing::Test
{
protected:
    // Members are constructed in the order they are declared, not in the order written here.
    // m_stage and m_undoHost must therefore stay declared above m_undo, and m_rows above m_tree.
    HierarchyTreeTest() : m_undo(m_app, m_stage, m_undoHost), m_tree(m_rows, m_app)
    {
        // The remembered open rows live outside the fixture, so a row opened by an earlier test in
        // the same process would show up open here. Clearing comes first so that each test starts
        // with no state remembered.
        Lv_HierarchyExpandState().Clear();
        m_tree.SetStage(&m_stage);
        m_tree.SetHost(&m_host);
        m_tree.SetGraph(&m_graph);
        // The host and the graph are declared after the tree, so they are handed over here in the
        // body, where all members exist.
        m_host.m_pUndo = &m_undo;
    }
    ~HierarchyTreeTest() override
    {
        // The records and layers were made during the test and are released by hand while the app
        // state and the stage still exist.
        m_app.ClearUndoArrays();
        m_stage.DeleteLayers();
    }

    // Appends a layer, so its index is the number of layers before the call. A higher index is
    // listed further up in the tree. The layer belongs to the stage and goes with DeleteLayers.
    CLayer* AddLayer(const char* name)
    {
        auto* layer = new CLayer;
        layer->m_pApp = &m_app;
        layer->m_strName = name;
        m_stage.m_layers.Add(layer);
        return layer;
    }
    // Makes a template with the given number of particle types, "pt0", "pt1" and so on, and adds
    // it to the project's templates. The same particle names come back in each template, so a test
    // that tells two apart has to go by the row's indices. By default the size is locked, which
    // gives one size row instead of an x and a y row.
    CEmitterType* Template(const char* name, int particles, bool locked = true)
    {
        auto* t = new CEmitterType;
        t->m_strName = name;
        t->m_bSizeLocked = locked ? 1 : 0;
        for (int p = 0; p < particles; ++p)
        {
            auto* pt = new CEmParticleType;
            pt->m_strName = ("pt" + std::to_string(p)).c_str();
            t->m_arrParticleTypes.Add(pt);
        }
        m_app.m_arrProjEmitterTypes.Add(t);
        return t;
    }
    // Appends an emitter with one key. Without a template it gets one of its own, named like the
    // emitter and holding one particle type. A test that turns the emitter "Fire" into a super
    // emitter can therefore expect a free type "Fire".
    CEmitter* AddEmitter(CLayer* layer, const char* name, int shape = kShapePoint, CEmitterType* t = nullptr)
    {
        auto* e = new CEmitter;
        e->m_strName = name;
        e->m_nShape = shape;
        e->m_pLayer = layer;
        e->m_pEmitterType = t != nullptr ? t : Template(name, 1);
        e->AddKey(0, 10, 10);
        layer->m_arrEmitters.Add(e);
        return e;
    }
    // Makes a super emitter with free types "fe0", "fe1" and so on, each of two particle types. It
    // still has the one-particle template that AddEmitter gave it, so a particle type "pt0" exists
    // both there and under each free type.
    CEmitter* MakeSuper(CLayer* layer, const char* name, int freeTypes)
    {
        CEmitter* e = AddEmitter(layer, name);
        e->m_bSuperEmitter = 1;
        for (int t = 0; t < freeTypes; ++t)
            e->m_arrEmitterTypes.Add(Template(("fe" + std::to_string(t)).c_str(), 2));
        return e;
    }
    // No check of the index or the type: the caller must know that the layer exists.
    CLayer* Layer(int l) { return static_cast<CLayer*>(m_stage.m_layers[l]); }
    CEmitter* Emitter(int l, int e) { return static_cast<CEmitter*>(Layer(l)->m_arrEmitters[e]); }

    // kind label layer,object,sub,subSub editable level, and "c" on a collapsed row.
    std::string Dump(int from = 1, int to = 1 << 30) const
    {
        std::ostringstream out;
        // Rows are numbered from 1, and the count includes rows hidden under a collapsed parent,
        // so these are dumped too. The default upper bound is far past the end and is cut to the
        // last row.
        for (int row = from; row <= std::min(to, m_rows.CountAllRows()); ++row)
        {
            STableItem it;
            EXPECT_TRUE(m_tree.GetItem(row, it));
            // The cast makes the flag print as a digit even if its type is a character type.
            out << it.kind << " " << it.GetName() << " " << it.layer << "," << it.object << ","
                << it.subObject << "," << it.subSubObject << " " << int(it.editable) << " "
                << m_rows.GetNestingLevel(row) << (m_rows.IsExpanded(row) ? "" : " c") << "\n";
        }
        return out.str();
    }
    // Returns the names of the direct children of a row, in the order shown, whether or not the
    // row is open. The caller must pass a row that exists.
    std::vector<std::string> Labels(int parentRow) const
    {
        std::vector<std::string> out;
        for (int row = parentRow + 1; row <= m_rows.CountAllRows(); ++row)
        {
            // A row's descendants follow it directly and lie deeper, so the first row at the
            // parent's level or above ends the block.
            if (m_rows.GetNestingLevel(row) <= m_rows.GetNestingLevel(parentRow))
                break;
            STableItem it;
            m_tree.GetItem(row, it);
            // Grandchildren lie inside the block as well. Comparing the parent leaves them out, so
            // the particle rows of a free type are not counted as rows of the free type.
            if (m_rows.GetParent(row) == parentRow)
                out.push_back(it.GetName());
        }
        return out;
    }
    // Finds the first row of a kind with the given indices, or 0 if there is none. The default -2
    // means any value, because -1 is a real index value for "none". RowOf(kParticleType, 0, 1, 0,
    // 1) is particle type 1 of free type 0 of emitter 1 in layer 0. Row numbers change when the
    // tree is rebuilt over a changed scene, so look a row up again after that.
    int RowOf(int kind, int layer, int object, int sub = -2, int subSub = -2) const
    {
        for (int row = 1; row <= m_rows.CountAllRows(); ++row)
        {
            STableItem it;
            m_tree.GetItem(row, it);
            if (it.kind == kind && it.layer == layer && it.object == object &&
                (sub == -2 || it.subObject == sub) && (subSub == -2 || it.subSubObject == subSub))
                return row;
        }
        return 0;
    }
    // Lists a layer's emitters by rising index, each followed by a space, such as "A B S ". The
    // tree shows them the other way round, with the last emitter on top.
    std::string Names(int l)
    {
        std::string s;
        for (int i = 0; i < Layer(l)->m_arrEmitters.GetSize(); ++i)
            s += std::string(static_cast<const char*>(Emitter(l, i)->m_strName)) + " ";
        return s;
    }

    CAppTestState m_state;
    CStageModel m_stage;
    FakeUndoHost m_undoHost;
    CUndoBuffer m_undo;
    LHierarchyRows m_rows;
    CHierarchyTree m_tree;
    FakeHost m_host;
    FakeGraph m_graph;
};
} // namespace

TEST_F(HierarchyTreeTest, AnEmptyLayerGivesItsRowAndTheOffsetAndAngleRowsAndIsSelected)
{
    AddLayer("Layer 0");
    m_tree.RebuildTree();
    // In the first line "Layer 0" is the name, the indices are 0,-1,-1,-1, the row is not editable
    // and its nesting level is 0. The two path rows are editable at level 1. Both exist although
    // the layer holds no object.
    EXPECT_EQ(Dump(), "70 Layer 0 0,-1,-1,-1 0 0\n"
                      "51 Offset 0,-1,-1,-1 1 1\n"
                      "52 Angle 0,-1,-1,-1 1 1\n");
    EXPECT_EQ(m_rows.GetSelected(), 1);
    EXPECT_EQ(m_tree.NameButtonText(), "no object selected");
}

TEST_F(HierarchyTreeTest, APointEmitterListsItsPropertiesAndParticleTypesInOrder)
{
    CLayer* layer = AddLayer("L");
    CEmitter* e = AddEmitter(layer, "Sparks", kShapePoint, Template("Sparks", 2));
    // Particle type 1 differs from type 0 in three flags, so that one dump shows both the longest
    // and the short form of the particle rows.
    e->m_pEmitterType->GetParticleType(1)->m_bSizeLocked = 0;
    e->m_pEmitterType->GetParticleType(1)->m_bUseEmitterEmission = 0;
    e->m_pEmitterType->GetParticleType(1)->m_bColorFromLayer = 1;
    // Marks the emitter as open before the first build. Without it the emitter row would be built
    // collapsed and its expected line would end in " c".
    Lv_HierarchyExpandState().Slot(kEmitter, 0, 0, -1, -1) = 1;
    m_tree.RebuildTree();
    // Expected rows from the tables of the layout (all children of the emitter, level 2).
    std::string want = "71 Sparks 0,0,-1,-1 1 1\n";
    // Kind 3 is missing because the template's size is locked and x and y share row 2. Row 11 is
    // there because particle type 1 takes its colour from the layer; an emitter without such a
    // particle type has no color blend row.
    for (const char* row :
         {"0 life", "1 number", "2 size", "4 velocity", "5 weight", "6 spin", "7 motion rand.", "8 bounce",
          "9 zoom", "10 visibility", "11 color blend", "12 tint strength", "13 emission angle",
          "14 emission range", "15 active", "16 angle"})
        want += std::string(row) + " 0,0,-1,-1 0 2\n";
    // Particle types from the highest index down; pt1 unlocked, with its own emission and
    // colour from the layer; collapsed (no state remembered).
    want += "75 pt1 0,0,-1,1 1 2 c\n";
    // The numbers are not in rising order: 118 to 121 stand between the base rows and the
    // variation rows. The test pins this display order, so sorting the list by number would break
    // it.
    for (const char* row : {"100 life",
                            "101 number",
                            "102 size x",
                            "103 size y",
                            "104 velocity",
                            "105 weight",
                            "106 spin",
                            "107 motion rand.",
                            "108 bounce",
                            "118 visibility",
                            "119 color blend",
                            "120 emission angle",
                            "121 emission range",
                            "109 life variation",
                            "110 number variation",
                            "111 size x variation",
                            "112 size y variation",
                            "113 velocity variation",
                            "114 weight variation",
                            "115 spin variation",
                            "116 motion rand. variation",
                            "117 bounce variation",
                            "122 size x over life",
                            "123 size y over life",
                            "124 velocity over life",
                            "125 weight over life",
                            "126 spin over life",
                            "127 motion rand. over life",
                            "128 bounce over life"})
        want += std::string(row) + " 0,0,-1,1 0 3\n";
    want += "75 pt0 0,0,-1,0 1 2 c\n";
    // The dump runs from the emitter to the row of pt0 and includes both. The rows below pt0 are
    // left to the count that follows.
    const int e0 = RowOf(kEmitter, 0, 0);
    const int pt0 = RowOf(kParticleType, 0, 0, -1, 0);
    EXPECT_EQ(Dump(e0, pt0), want);
    // Counted from the 29 rows of pt1: the locked size joins three pairs into one row each (-3),
    // emission taken from the emitter drops the angle and range rows (-2), and own colour drops
    // the color blend row (-1), which leaves 23.
    EXPECT_EQ(Labels(pt0).size(), 23u) << "locked, emission from the emitter, own colour";
}

TEST_F(HierarchyTreeTest, ShapesLocksAndColourRulesChangeTheEmitterRows)
{
    // The setup runs on a fresh point emitter with a locked template of one particle type. Labels
    // are compared whole, so "size x" does not count as "size", and an ellipse with "x radius" can
    // still be required to have no "radius".
    struct Case
    {
        const char* name;
        std::function<void(CEmitter*)> setup;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {"point",
         [](CEmitter*) {},
         {"size"},
         {"size x", "size y", "radius", "width", "color blend", "points"}},
        {"line", [](CEmitter* e) { e->m_nShape = kShapeLine; }, {"points"}, {"radius", "width"}},
        {"circle",
         [](CEmitter* e) { e->m_nShape = kShapeEllipse, e->m_bCircle = 1; },
         {"radius"},
         {"x radius"}},
        {"ellipse", [](CEmitter* e) { e->m_nShape = kShapeEllipse; }, {"x radius", "y radius"}, {"radius"}},
        {"area", [](CEmitter* e) { e->m_nShape = kShapeArea; }, {"width", "height"}, {"radius"}},
        {"unlocked",
         [](CEmitter* e) { e->m_pEmitterType->m_bSizeLocked = 0; },
         {"size x", "size y"},
         {"size"}},
        {"alpha from layer",
         [](CEmitter* e) { e->m_pEmitterType->GetParticleType(0)->m_bAlphaFromLayer = 1; },
         {"color blend"},
         {}},
    };
    for (const Case& c : cases)
    {
        // Each case gets a new layer and emitter, so a flag set by one setup does not reach the
        // next. The setup has to come before RebuildTree, since the rows are chosen while the tree
        // is built.
        m_stage.DeleteLayers();
        CEmitter* e = AddEmitter(AddLayer("L"), "E");
        c.setup(e);
        m_tree.RebuildTree();
        const std::vector<std::string> labels = Labels(RowOf(kEmitter, 0, 0));
        for (const std::string& p : c.present)
            EXPECT_NE(std::find(labels.begin(), labels.end(), p), labels.end()) << c.name << ": " << p;
        for (const std::string& a : c.absent)
            EXPECT_EQ(std::find(labels.begin(), labels.end(), a), labels.end()) << c.name << ": " << a;
    }
}

TEST_F(HierarchyTreeTest, ALineEmittersPointsAreCollapsedAndNumberedFromOne)
{
    CEmitter* e = AddEmitter(AddLayer("L"), "Line", kShapeLine);
    for (int i = 0; i < 3; ++i)
        e->m_arrPoints.Add(new CEPoint);
    m_tree.RebuildTree();
    const int points = RowOf(kEmitterPoints, 0, 0);
    ASSERT_NE(points, 0);
    // With no state remembered, the row that groups the points starts closed. Its children exist
    // all the same, and their labels are the point index plus one.
    EXPECT_FALSE(m_rows.IsExpanded(points));
    EXPECT_EQ(Labels(points), (std::vector<std::string>{"point 1", "point 2", "point 3"}));
}

TEST_F(HierarchyTreeTest, ASuperEmitterListsItsFreeTypesInOrderWithTheirParticleTypesDownward)
{
    CEmitter* s = MakeSuper(AddLayer("L"), "Super", 2);
    // One free type is unlocked and the other stays locked, so that both row counts can be checked
    // in one tree.
    static_cast<CEmitterType*>(s->m_arrEmitterTypes[1])->m_bSizeLocked = 0;
    m_tree.RebuildTree();
    const int row = RowOf(kEmitter, 0, 0);
    const std::vector<std::string> children = Labels(row);
    ASSERT_GE(children.size(), 2u);
    // Free types come last under the emitter and in rising order, unlike the particle types inside
    // them, which run from the highest index down.
    EXPECT_EQ(children[children.size() - 2], "fe0");
    EXPECT_EQ(children.back(), "fe1");
    const int fe0 = RowOf(kFreeEmitterType, 0, 0, 0);
    const std::vector<std::string> fe0Rows = Labels(fe0);
    EXPECT_EQ(fe0Rows.size(), 37u + 2u) << "locked, no colour from the layer, two particle types";
    EXPECT_EQ(fe0Rows[fe0Rows.size() - 2], "pt1");
    EXPECT_EQ(fe0Rows.back(), "pt0");
    // Unlocking adds one row for each of the three size rows, 37 + 3 = 40, and the two particle
    // types bring the children to 42.
    EXPECT_EQ(Labels(RowOf(kFreeEmitterType, 0, 0, 1)).size(), 40u + 2u) << "three size rows split in two";
    STableItem it;
    // Sub-object 1 is the free type and sub-sub-object 0 the particle type in it. This row can be
    // renamed, which the renaming test relies on.
    m_tree.GetItem(RowOf(kParticleType, 0, 0, 1, 0), it);
    EXPECT_EQ(it.editable, 1);
}

// A row opened in one layer opens nothing in another; every row keeps its own state, those of
// objects 20 and up too.
TEST_F(HierarchyTreeTest, ExpandedStateIsKeptForEachRowOfEachLayer)
{
    // Both layers get an emitter at index 0, so a state stored without the layer index would open
    // both.
    for (int l = 0; l < 2; ++l)
    {
        CLayer* layer = AddLayer(l == 0 ? "Low" : "High");
        AddEmitter(layer, "E0");
    }
    // Brings the lower layer to 25 emitters, indices 0 to 24, so that indices of 20 and more
    // occur.
    for (int e = 1; e < 25; ++e)
        AddEmitter(Layer(0), ("E" + std::to_string(e)).c_str());
    m_tree.RebuildTree();
    EXPECT_EQ(RowOf(kEmitter, 0, 24) != 0, true) << "rows of emitters past 20 are built";
    // Open the lower layer's emitter 0 and its emitters 20 and 21.
    for (int row : {RowOf(kEmitter, 0, 0), RowOf(kEmitter, 0, 20), RowOf(kEmitter, 0, 21)})
        m_rows.Expand(row);
    // The tree is rebuilt before the checks, so they read what was remembered and not just the
    // rows opened a moment ago. The same goes for each later rebuild in this test.
    m_tree.RebuildTree();
    EXPECT_TRUE(m_rows.IsExpanded(RowOf(kEmitter, 0, 0)));
    EXPECT_FALSE(m_rows.IsExpanded(RowOf(kEmitter, 1, 0))) << "the other layer's emitter 0 stays closed";
    EXPECT_TRUE(m_rows.IsExpanded(RowOf(kEmitter, 0, 20)));
    EXPECT_TRUE(m_rows.IsExpanded(RowOf(kEmitter, 0, 21)));
    // Collapsing emitter 20 keeps 21 open, and emitter 19 stays closed.
    m_rows.Collapse(RowOf(kEmitter, 0, 20));
    m_tree.RebuildTree();
    EXPECT_FALSE(m_rows.IsExpanded(RowOf(kEmitter, 0, 20)));
    EXPECT_TRUE(m_rows.IsExpanded(RowOf(kEmitter, 0, 21)));
    // Emitter 19 was never opened. It is the neighbour below the one just closed, so a state
    // stored one place off would show here.
    EXPECT_FALSE(m_rows.IsExpanded(RowOf(kEmitter, 0, 19)));
    // Either layer's emitter 0 opens and closes alone.
    m_rows.Expand(RowOf(kEmitter, 1, 0));
    m_rows.Collapse(RowOf(kEmitter, 0, 0));
    m_tree.RebuildTree();
    EXPECT_TRUE(m_rows.IsExpanded(RowOf(kEmitter, 1, 0)));
    EXPECT_FALSE(m_rows.IsExpanded(RowOf(kEmitter, 0, 0)));
}

TEST_F(HierarchyTreeTest, ApplyingEachKindOfRowSetsTheGraphAndTheStage)
{
    CLayer* layer = AddLayer("L");
    // Emitter 0 is an area, which is what gives it the width row 17 used below. The super emitter
    // next to it is index 1.
    CEmitter* e = AddEmitter(layer, "Plain", kShapeArea);
    CEmitter* s = MakeSuper(layer, "Super", 1);
    auto* d = new CDeflector(5, 5);
    d->m_pLayer = layer;
    // The deflector gets two points so that selecting the second one, index 1, can be told apart
    // from the starting choice.
    d->m_arrPoints.Add(new CEPoint);
    d->m_arrPoints.Add(new CEPoint);
    layer->m_arrDeflectors.Add(d);
    auto* b = new CBlocker(5, 5);
    b->m_pLayer = layer;
    layer->m_arrBlockers.Add(b);
    auto* f = new CForce(1, 1);
    f->m_pLayer = layer;
    layer->m_arrForces.Add(f);
    m_tree.RebuildTree();
    CEmParticleType* pt = e->m_pEmitterType->GetParticleType(0);
    auto* fe = static_cast<CEmitterType*>(s->m_arrEmitterTypes[0]);
    CEmParticleType* fpt = fe->GetParticleType(1);
    // One row and what selecting it must do: the property code and key array given to the graph,
    // the exact graph calls, and the current emitter, deflector, blocker and force. Four times -1
    // means that the stage is not checked for that row.
    struct Case
    {
        int row;
        int code;
        CLvObArray* keys;
        const char* graph;
        int E, D, B, F;
    };
    // For example, kind 101 with indices 0, 1, 0, 1 is layer 0, the super emitter, its free type 0
    // and particle type 1, so the keys must come from fpt. Kinds 100 and up use the slider zoom
    // when they belong to a particle type, while 203 of a free type uses the normal one. The row
    // of an object itself shows property 50 with its path keys.
    const Case cases[] = {
        {RowOf(kOffset, 0, -1), 51, &layer->m_arrOffsetKeys, "", -1, -1, -1, -1},
        {RowOf(kAngle, 0, -1), 52, &layer->m_arrAngleKeys, "refit ", -1, -1, -1, -1},
        {RowOf(5, 0, 0), 5, &e->m_arrWeight, "normal refit ", 0, -1, -1, -1},
        {RowOf(17, 0, 0), 17, &e->m_arrWidth, "normal refit ", 0, -1, -1, -1},
        {RowOf(kEmitter, 0, 1), 50, &s->m_arrKeys, "refit ", 1, -1, -1, -1},
        {RowOf(kDeflector, 0, 0), 50, &d->m_arrPath, "refit ", -1, 0, -1, -1},
        {RowOf(30, 0, 0), 30, &d->m_arrActive, "normal ", -1, 0, -1, -1},
        {RowOf(41, 0, 0), 41, &b->m_arrAngle, "normal refit ", -1, -1, 0, -1},
        {RowOf(65, 0, 0), 65, &f->m_arrDirection, "normal refit ", -1, -1, -1, 0},
        {RowOf(60, 0, 0), 60, &f->m_arrActive, "normal ", -1, -1, -1, 0},
        {RowOf(kParticleType, 0, 0, -1, 0), 75, nullptr, "normal refit ", 0, -1, -1, -1},
        {RowOf(104, 0, 0, -1, 0), 104, pt->GetArrayFromIndex(104), "slider refit ", 0, -1, -1, -1},
        {RowOf(124, 0, 0, -1, 0), 124, pt->GetArrayFromIndex(124), "slider scroll0 refit ", 0, -1, -1, -1},
        {RowOf(101, 0, 1, 0, 1), 101, fpt->GetArrayFromIndex(101), "slider refit ", 1, -1, -1, -1},
        {RowOf(203, 0, 1, 0), 203, fe->GetArrayFromIndex(203), "normal refit ", 1, -1, -1, -1},
        {RowOf(kPolygonPoint, 0, 0, -1, 1), 56, &static_cast<CEPoint*>(d->m_arrPoints[1])->m_arrKeys,
         "normal ", -1, 0, -1, -1},
        {RowOf(kPolygonPoints, 0, 0), -1, nullptr, "refit ", -1, -1, -1, -1},
    };
    for (const Case& c : cases)
    {
        // A row that was not found is 0. Stopping here keeps a wrong lookup from being read as a
        // wrong selection.
        ASSERT_NE(c.row, 0) << c.code;
        // Several of these rows lie under collapsed parents, so their parents are opened before
        // the row is selected.
        m_rows.RevealRow(c.row);
        // Emptied right before the selection, so that the string holds the calls made for this row
        // alone.
        m_graph.m_strCalls.clear();
        // Row 0 is no row: each case starts with nothing selected instead of from the row of the
        // case before.
        m_rows.SetSelected(0);
        m_tree.SelectRow(c.row);
        EXPECT_EQ(m_app.m_nGraphProperty, c.code) << c.code;
        EXPECT_EQ(m_app.m_pGraphKeys, c.keys) << c.code;
        EXPECT_EQ(m_graph.m_strCalls, c.graph) << c.code;
        // The offset, angle and points-group rows carry four times -1 and are skipped here. For
        // the others exactly one kind of object becomes current and the other three are -1.
        if (c.E != -1 || c.D != -1 || c.B != -1 || c.F != -1)
        {
            EXPECT_EQ(m_stage.m_nCurEmitter, c.E) << c.code;
            EXPECT_EQ(m_stage.m_nCurDeflector, c.D) << c.code;
            EXPECT_EQ(m_stage.m_nCurBlocker, c.B) << c.code;
            EXPECT_EQ(m_stage.m_nCurForce, c.F) << c.code;
            // The layer remembers the same choice as the stage. Selecting the layer row later uses
            // this.
            EXPECT_EQ(layer->m_nSelEmitter, c.E) << c.code;
        }
    }
    // Left by the polygon point case, whose row had sub-sub-object 1.
    EXPECT_EQ(d->m_nSelPoint, 1);
    // The offset row shows the layer's path since the layer holds objects.
    m_tree.SelectRow(RowOf(kOffset, 0, -1));
    EXPECT_TRUE(m_host.m_bOffset);
    EXPECT_EQ(m_tree.NameButtonText(), "L");
    // A layer row hands the selection on to the layer's remembered object.
    layer->m_nSelEmitter = 1;
    // The other three remembered choices are cleared, which leaves the emitter as the one object
    // the layer can hand the selection to.
    layer->m_nSelDeflector = layer->m_nSelBlocker = layer->m_nSelForce = -1;
    m_tree.SelectRow(RowOf(kLayer, 0, -1));
    EXPECT_EQ(m_rows.GetSelected(), RowOf(kEmitter, 0, 1));
    EXPECT_EQ(m_app.m_nGraphProperty, 50);
    EXPECT_EQ(m_stage.m_nCurEmitter, 1);
    EXPECT_EQ(m_tree.NameButtonText(), "Super");
}

TEST_F(HierarchyTreeTest, NothingIsAppliedWhileAPointFollowsThePointer)
{
    CLayer* layer = AddLayer("L");
    AddEmitter(layer, "A");
    AddEmitter(layer, "B");
    m_tree.RebuildTree();
    m_tree.SelectRow(RowOf(kEmitter, 0, 0));
    // Set after the first selection, so emitter 0 is already current when the second one is
    // refused.
    m_host.m_bPointFollows = true;
    m_tree.SelectRow(RowOf(kEmitter, 0, 1));
    // The stage keeps emitter 0, but the graph does not keep its curve: the property becomes -1
    // and the key array null.
    EXPECT_EQ(m_stage.m_nCurEmitter, 0);
    EXPECT_EQ(m_app.m_nGraphProperty, -1);
    EXPECT_EQ(m_app.m_pGraphKeys, nullptr);
}

TEST_F(HierarchyTreeTest, SelectLayerFindsPointAndWidthRows)
{
    CLayer* layer = AddLayer("L");
    CEmitter* line = AddEmitter(layer, "Line", kShapeLine);
    line->m_arrPoints.Add(new CEPoint);
    line->m_arrPoints.Add(new CEPoint);
    // SelectLayer is given only a layer and a row kind. Which emitter and which point are meant
    // comes from the choices remembered in the layer and in the emitter, so both are set by hand
    // here.
    line->m_nSelPoint = 1;
    auto* f = new CForce(1, 1);
    f->m_pLayer = layer;
    layer->m_arrForces.Add(f);
    m_tree.RebuildTree();
    layer->m_nSelEmitter = 0;
    m_tree.SelectLayer(0, kEmitterPoint);
    STableItem it;
    ASSERT_TRUE(m_tree.GetItem(m_rows.GetSelected(), it));
    EXPECT_EQ(it.kind, kEmitterPoint);
    EXPECT_EQ(it.subSubObject, 1);
    // A shown index of 0 means the row is hidden. The points row starts collapsed, so SelectLayer
    // must have opened the way to the point.
    EXPECT_NE(m_rows.GetShownIndex(m_rows.GetSelected()), 0) << "the emitter and its points row are expanded";

    // The emitter is cleared before the force is set, so that the force is the object the next
    // search goes to.
    layer->m_nSelEmitter = -1;
    layer->m_nSelForce = 0;
    m_tree.SelectLayer(0, 62);
    ASSERT_TRUE(m_tree.GetItem(m_rows.GetSelected(), it));
    EXPECT_EQ(it.kind, 62);
    EXPECT_EQ(m_stage.m_nCurForce, 0);
}

TEST_F(HierarchyTreeTest, CommandStatusFollowsTheSelection)
{
    using namespace LvTreeCommand;
    CLayer* layer = AddLayer("L");
    AddEmitter(layer, "A");
    AddEmitter(layer, "B");
    AddLayer("Other");
    MakeSuper(Layer(1), "S", 1);
    m_tree.RebuildTree();
    // A setup that brings about a selection, the command to ask for, and whether it must be
    // enabled. All cases share one scene and run in order, so a setup that does not choose a layer
    // builds on the one before it.
    struct Case
    {
        const char* name;
        std::function<void()> setup;
        CommandT command;
        bool enabled;
    };
    // The layer is made current first, then the old selection is dropped, and then the emitter's
    // row is selected. Commands are judged by the current layer and object as well as by the row.
    auto select = [this](int l, int e) {
        m_stage.SetCurLayer(l);
        m_rows.SetSelected(0);
        m_tree.SelectRow(RowOf(kEmitter, l, e));
    };
    // Moving up means towards a higher index. In layer 0 emitter A is index 0 and listed below B,
    // so A can go up but not down, and B the other way round. The layer without a super emitter
    // has nothing to add to, and a super emitter cannot be made super again.
    const Case cases[] = {
        {"import with an emitter", [&] { select(0, 0); }, kImport, true},
        {"export not built", [&] { select(0, 0); }, kExport, false},
        {"delete with an emitter", [&] { select(0, 0); }, kDelete, true},
        {"delete while playing", [&] { select(0, 0), m_app.m_bPlaying = 1; }, kDelete, false},
        {"import without an object", [&] { m_stage.ClearCurObjects(); }, kImport, false},
        {"make super", [&] { select(0, 0); }, kMakeSuper, true},
        {"make super of a super", [&] { select(1, 0); }, kMakeSuper, false},
        {"add to super, none in layer", [&] { select(0, 0); }, kAddToSuper, false},
        {"move up", [&] { select(0, 0); }, kMoveUp, true},
        {"move up the last", [&] { select(0, 1); }, kMoveUp, false},
        {"move down the first", [&] { select(0, 0); }, kMoveDown, false},
        {"move down", [&] { select(0, 1); }, kMoveDown, true},
        {"lock on weight", [&] { m_tree.SelectRow(RowOf(5, 0, 0)); }, kLockAspect, false},
        {"lock on size", [&] { m_tree.SelectRow(RowOf(2, 0, 0)); }, kLockAspect, true},
    };
    for (const Case& c : cases)
    {
        // One setup turns playing on, so it is switched off again before each case. Otherwise the
        // cases after it would be judged as if the animation were running.
        m_app.m_bPlaying = 0;
        c.setup();
        const STreeCommandStatus st = m_tree.FindCommandStatus(c.command);
        EXPECT_TRUE(st.bKnown) << c.name;
        EXPECT_EQ(st.bEnabled, c.enabled) << c.name;
    }
    m_app.m_bPlaying = 0;
    m_tree.SelectRow(RowOf(2, 0, 0));
    // The tick shows the lock of the template, and the helper makes templates locked unless told
    // otherwise.
    EXPECT_TRUE(m_tree.FindCommandStatus(kLockAspect).bChecked);
    // A code that the tree does not handle is reported as unknown, which differs from a known
    // command that is disabled.
    EXPECT_FALSE(m_tree.FindCommandStatus(LvFourCC("xxxx")).bKnown);
    // Adding to a super emitter needs one in the current layer: layer 1 has one.
    AddEmitter(Layer(1), "Plain");
    // The new emitter has no row until the tree is rebuilt. It is index 1, behind the super
    // emitter at 0.
    m_tree.RebuildTree();
    select(1, 1);
    EXPECT_TRUE(m_tree.FindCommandStatus(kAddToSuper).bEnabled);
}

TEST_F(HierarchyTreeTest, RenamingStoresTheNameMarksTheProjectAndKeepsTheRowSelected)
{
    CEmitter* s = MakeSuper(AddLayer("L"), "S", 2);
    m_tree.RebuildTree();
    auto* fe1 = static_cast<CEmitterType*>(s->m_arrEmitterTypes[1]);
    // Free type 1, particle type 0. Other particle types in the scene are called "pt0" too, so the
    // rename can reach the right one through the indices alone.
    const int row = RowOf(kParticleType, 0, 0, 1, 0);
    m_rows.RevealRow(row);
    m_tree.SelectRow(row);
    m_tree.StopInPlaceEdit(row, "Embers");
    EXPECT_EQ(std::string(static_cast<const char*>(fe1->GetParticleType(0)->m_strName)), "Embers");
    // The super emitter's own template has a particle type of the same name and index. It must
    // keep its name.
    EXPECT_EQ(std::string(static_cast<const char*>(s->m_pEmitterType->GetParticleType(0)->m_strName)), "pt0");
    EXPECT_EQ(m_host.m_nModified, 1);
    STableItem it;
    // The selected row is read again because it must now carry the new name.
    m_tree.GetItem(m_rows.GetSelected(), it);
    EXPECT_EQ(it.GetName(), "Embers");

    // Offset is editable but stores nothing; a row whose emitter is gone renames nothing.
    m_tree.StopInPlaceEdit(RowOf(kOffset, 0, -1), "Nope");
    EXPECT_EQ(m_host.m_nModified, 1);
    // The row number is taken before the emitter leaves the layer, and the tree is not rebuilt in
    // between. The row is thus out of date on purpose.
    const int emitterRow = RowOf(kEmitter, 0, 0);
    Layer(0)->m_arrEmitters.RemoveAt(0);
    m_tree.StopInPlaceEdit(emitterRow, "Ghost");
    EXPECT_EQ(m_host.m_nModified, 1);
    // RemoveAt took the emitter out of the layer without freeing it, so the stage no longer
    // deletes it and the test has to.
    delete s;
}

TEST_F(HierarchyTreeTest, MakingASuperEmitterIsOneUndoStepOfTwoRecords)
{
    CLayer* layer = AddLayer("L");
    AddEmitter(layer, "Fire");
    AddEmitter(layer, "Smoke");
    m_tree.RebuildTree();
    m_tree.SelectRow(RowOf(kEmitter, 0, 0));
    m_tree.ObeyCommand(LvTreeCommand::kMakeSuper);
    // Fetched by index after the command instead of keeping the pointer from AddEmitter, so the
    // test does not depend on the same object staying in place.
    CEmitter* made = Emitter(0, 0);
    EXPECT_TRUE(made->m_bSuperEmitter);
    ASSERT_EQ(made->m_arrEmitterTypes.GetSize(), 1);
    // Two records belong to one command and must be undone together, which is why the step count
    // is 1.
    EXPECT_EQ(m_undo.RecordCount(), 2);
    EXPECT_EQ(m_undo.CountSteps(), 1);
    EXPECT_EQ(std::string(static_cast<const char*>(m_undo.UndoText())), "Undo Make Super Emitter");
    // The row is found without a call to RebuildTree, so the command itself has to refresh the
    // tree.
    EXPECT_NE(RowOf(kFreeEmitterType, 0, 0, 0), 0);
    STableItem it;
    m_tree.GetItem(RowOf(kFreeEmitterType, 0, 0, 0), it);
    EXPECT_EQ(it.GetName(), "Fire");

    // Two made in the same second get different seeds.
    m_tree.SelectRow(RowOf(kEmitter, 0, 1));
    m_tree.ObeyCommand(LvTreeCommand::kMakeSuper);
    EXPECT_NE(Emitter(0, 0)->m_nSeed, Emitter(0, 1)->m_nSeed);

    // One Undo for each of the two commands, the later one first. Both emitters must be plain
    // again at the end.
    m_undo.Undo();
    m_undo.Undo();
    EXPECT_FALSE(Emitter(0, 0)->m_bSuperEmitter);
    EXPECT_FALSE(Emitter(0, 1)->m_bSuperEmitter);
}

TEST_F(HierarchyTreeTest, AddingToASuperEmitterShiftsItsIndexAndUndoesInOneStep)
{
    CLayer* layer = AddLayer("L");
    AddEmitter(layer, "A");
    AddEmitter(layer, "B");
    MakeSuper(layer, "S", 1);
    m_tree.RebuildTree();
    m_tree.SelectRow(RowOf(kEmitter, 0, 0));
    // A cancelled chooser and a layer row change nothing.
    m_tree.ObeyCommand(LvTreeCommand::kAddToSuper);
    // From here on the chooser confirms. First it gives emitter -1 with a valid layer, which must
    // be treated like a cancel: the order stays and no record is written.
    m_host.m_bChoose = true;
    m_host.m_nChooseEmitter = -1;
    m_host.m_nChooseLayer = 0;
    m_tree.ObeyCommand(LvTreeCommand::kAddToSuper);
    EXPECT_EQ(Names(0), "A B S ");
    EXPECT_EQ(m_undo.RecordCount(), 0);

    // Emitter 2 is S. Adding A to it removes A from index 0, so S moves from 2 to 1, and its free
    // types grow from one to two. The current emitter and the selected row must follow to index 1.
    m_host.m_nChooseEmitter = 2;
    m_tree.ObeyCommand(LvTreeCommand::kAddToSuper);
    EXPECT_EQ(Names(0), "B S ");
    EXPECT_EQ(m_stage.m_nCurEmitter, 1);
    EXPECT_EQ(Emitter(0, 1)->m_arrEmitterTypes.GetSize(), 2);
    // The whole change takes three records, yet a single Undo brings back the order, the index of
    // S and its one free type.
    EXPECT_EQ(m_undo.RecordCount(), 3);
    EXPECT_EQ(m_undo.CountSteps(), 1);
    STableItem it;
    m_tree.GetItem(m_rows.GetSelected(), it);
    EXPECT_EQ(it.kind, kEmitter);
    EXPECT_EQ(it.object, 1);
    m_undo.Undo();
    EXPECT_EQ(Names(0), "A B S ");
    EXPECT_EQ(Emitter(0, 2)->m_arrEmitterTypes.GetSize(), 1);
}

// Every move of one emitter within a layer of four, by drop and by mvup / mvdn: the order
// after it, and Undo and Redo coming back to each order.
TEST_F(HierarchyTreeTest, EveryMoveWithinALayerUndoesAndRedoes)
{
    for (int from = 0; from < 4; ++from)
    {
        for (int to = 0; to <= 4; ++to)
        {
            // Each of the 20 combinations starts from a new layer "a b c d" and an empty history,
            // so the record counts below belong to one drop.
            m_stage.DeleteLayers();
            m_app.ClearUndoArrays();
            CLayer* layer = AddLayer("L");
            for (const char* n : {"a", "b", "c", "d"})
                AddEmitter(layer, n);
            m_tree.RebuildTree();
            // Dropped under an emitter row: inserted at that emitter's index. Under the layer
            // row it goes to the end (the top of the list).
            m_tree.SelectRow(RowOf(kEmitter, 0, from));
            // The dragged row is given by its row number, but the target is given as a shown
            // index, which counts visible rows. GetShownIndex converts between the two.
            const int b = to == 4 ? RowOf(kLayer, 0, -1) : RowOf(kEmitter, 0, to);
            const std::string before = Names(0);
            ASSERT_TRUE(m_tree.ReceiveDrop(RowOf(kEmitter, 0, from), m_rows.GetShownIndex(b)));
            std::vector<std::string> order = {"a", "b", "c", "d"};
            const std::string moved = order[static_cast<size_t>(from)];
            // Dropped at its own index or at the one after it, the emitter stays where it is. This
            // includes index 3 dropped under the layer row, since 4 is 3 + 1.
            if (to != from && to != from + 1)
            {
                order.erase(order.begin() + from);
                // Removing the emitter first moves the later ones down by one, so a target above
                // the source is lowered by one. From 0 to 3: "b c d" is left and a goes in at 2,
                // giving "b c a d". From 3 to 1 the target stays 1 and gives "a d b c".
                order.insert(order.begin() + (to > from ? to - 1 : to), moved);
            }
            std::string want;
            for (const auto& n : order)
                want += n + " ";
            const std::string after = Names(0);
            EXPECT_EQ(after, want) << from << " to " << to;
            // The current index must follow the emitter that was moved, not the place it came
            // from.
            EXPECT_EQ(std::string(static_cast<const char*>(Emitter(0, m_stage.m_nCurEmitter)->m_strName)),
                      moved);
            if (after == before)
            {
                // A drop that changes nothing is still accepted, but it must not leave an empty
                // step in the history.
                EXPECT_EQ(m_undo.RecordCount(), 0);
                continue;
            }
            EXPECT_EQ(m_undo.CountSteps(), 1);
            m_undo.Undo();
            EXPECT_EQ(Names(0), before) << "undo " << from << " to " << to;
            m_undo.Redo();
            EXPECT_EQ(Names(0), after) << "redo " << from << " to " << to;
        }
    }
    // The commands move by one place.
    m_stage.DeleteLayers();
    m_app.ClearUndoArrays();
    CLayer* layer = AddLayer("L");
    for (const char* n : {"a", "b", "c"})
        AddEmitter(layer, n);
    m_tree.RebuildTree();
    // Traced: b at index 1 moves up to give "a c b", then down twice to give "a b c" and "b a c".
    // The moved emitter stays selected between commands, so no new selection is needed, and three
    // undos lead back to the start.
    m_tree.SelectRow(RowOf(kEmitter, 0, 1));
    m_tree.ObeyCommand(LvTreeCommand::kMoveUp);
    EXPECT_EQ(Names(0), "a c b ");
    m_tree.ObeyCommand(LvTreeCommand::kMoveDown);
    m_tree.ObeyCommand(LvTreeCommand::kMoveDown);
    EXPECT_EQ(Names(0), "b a c ");
    m_undo.Undo();
    m_undo.Undo();
    m_undo.Undo();
    EXPECT_EQ(Names(0), "a b c ");
}

TEST_F(HierarchyTreeTest, DropsMoveEmittersAndObjectsBetweenLayersWithTheirRecords)
{
    CLayer* low = AddLayer("Low");
    CLayer* high = AddLayer("High");
    AddEmitter(low, "a");
    AddEmitter(low, "b");
    AddEmitter(high, "x");
    auto* blocker = new CBlocker(1, 1);
    blocker->m_pLayer = low;
    blocker->m_strName = "Wall";
    low->m_arrBlockers.Add(blocker);
    m_tree.RebuildTree();

    // Emitter b of the low layer under the high layer's "Angle" row: appended there.
    m_stage.SetCurLayer(0);
    m_tree.SelectRow(RowOf(kEmitter, 0, 1));
    // Counts from before the drop are kept, because the selections and earlier steps may have
    // marked the project too.
    const int modified = m_host.m_nModified;
    ASSERT_TRUE(m_tree.ReceiveDrop(RowOf(kEmitter, 0, 1), m_rows.GetShownIndex(RowOf(kAngle, 1, -1))));
    EXPECT_EQ(Names(0), "a ");
    EXPECT_EQ(Names(1), "x b ");
    // The emitter's pointer to its layer has to change together with the arrays.
    EXPECT_EQ(Emitter(1, 1)->m_pLayer, high);
    EXPECT_EQ(m_stage.m_nCurLayer, 1);
    EXPECT_EQ(m_stage.m_nCurEmitter, 1);
    // The source layer must forget its choice, since the index now points to another emitter or to
    // none.
    EXPECT_EQ(low->m_nSelEmitter, -1);
    EXPECT_GT(m_host.m_nModified, modified);
    EXPECT_EQ(std::string(static_cast<const char*>(m_undo.UndoText())), "Undo Move Emitter in Hierarchy");
    STableItem it;
    m_tree.GetItem(m_rows.GetSelected(), it);
    EXPECT_EQ(it.kind, kEmitter);
    EXPECT_EQ(it.layer, 1);
    EXPECT_EQ(it.object, 1);
    m_undo.Undo();
    EXPECT_EQ(Names(0), "a b ");
    EXPECT_EQ(Names(1), "x ");
    m_undo.Redo();
    EXPECT_EQ(Names(1), "x b ");

    // The blocker to the high layer: two records, the source remembers none.
    m_tree.RebuildTree();
    m_stage.SetCurLayer(0);
    m_tree.SelectRow(RowOf(kBlocker, 0, 0));
    ASSERT_TRUE(m_tree.ReceiveDrop(RowOf(kBlocker, 0, 0), m_rows.GetShownIndex(RowOf(kLayer, 1, -1))));
    EXPECT_EQ(low->m_arrBlockers.GetSize(), 0);
    ASSERT_EQ(high->m_arrBlockers.GetSize(), 1);
    // The same object moves to the other layer, so the test's pointer still serves here. After the
    // Undo the test looks at the array sizes and no longer at this pointer.
    EXPECT_EQ(blocker->m_pLayer, high);
    EXPECT_EQ(low->m_nSelBlocker, -1);
    EXPECT_EQ(m_stage.m_nCurBlocker, 0);
    EXPECT_EQ(std::string(static_cast<const char*>(m_undo.UndoText())), "Undo Move Blocker in Hierarchy");
    m_undo.Undo();
    EXPECT_EQ(low->m_arrBlockers.GetSize(), 1);
    EXPECT_EQ(high->m_arrBlockers.GetSize(), 0);

    // Within its own layer a blocker does not move, yet the tree is rebuilt and the project
    // marked.
    m_tree.RebuildTree();
    // The number of records must stay as it is while the modified count grows, so both are noted
    // before the drop.
    const int records = m_undo.RecordCount();
    const int marks = m_host.m_nModified;
    m_stage.SetCurLayer(0);
    m_tree.SelectRow(RowOf(kBlocker, 0, 0));
    ASSERT_TRUE(m_tree.ReceiveDrop(RowOf(kBlocker, 0, 0), m_rows.GetShownIndex(RowOf(kLayer, 0, -1))));
    EXPECT_EQ(low->m_arrBlockers.GetSize(), 1);
    EXPECT_EQ(m_undo.RecordCount(), records);
    EXPECT_GT(m_host.m_nModified, marks);
}

TEST_F(HierarchyTreeTest, LayerDropsReorderLayersAndTheUndoRecordsFollowTheirLayer)
{
    for (const char* n : {"L0", "L1", "L2", "L3"})
        AddLayer(n);
    // Lists the layers by rising index, which is from the bottom of the tree to the top.
    auto layerNames = [this] {
        std::string s;
        for (int l = 0; l < m_stage.m_layers.GetSize(); ++l)
            s += std::string(static_cast<const char*>(Layer(l)->m_strName)) + " ";
        return s;
    };
    struct Case
    {
        int dragged;
        // The line lies below the last row of this layer's block, so the dragged layer lands
        // directly beneath it.
        int under; // the layer whose row block lies above the line; -1 none
        // Expected order by rising index. Dragging L0 under L3 shows L3, L0, L2, L1 from the top,
        // which read from the bottom is "L1 L2 L0 L3 ". With -1 the layer goes to the top and so
        // to the last index.
        const char* want;
        bool moved;
    };
    // Layers are listed from the top (L3) down.
    const Case cases[] = {
        {0, 1, "L0 L1 L2 L3 ", false}, // directly under the layer above: stays
        {0, 3, "L1 L2 L0 L3 ", true},  {3, 0, "L3 L0 L1 L2 ", true},  {2, 1, "L0 L2 L1 L3 ", true},
        {1, -1, "L0 L2 L3 L1 ", true}, {3, 3, "L0 L1 L2 L3 ", false},
    };
    for (const Case& c : cases)
    {
        // Back to L0..L3.
        while (layerNames() != "L0 L1 L2 L3 ")
        {
            // Each pass finds the lowest index with the wrong layer, fetches the right one from
            // above and starts over. From "L1 L2 L0 L3 ", index 0 is wrong and L0 is moved there
            // from index 2.
            for (int l = 0; l < 4; ++l)
                if (std::string(static_cast<const char*>(Layer(l)->m_strName)) != "L" + std::to_string(l))
                {
                    for (int k = l + 1; k < 4; ++k)
                        if (std::string(static_cast<const char*>(Layer(k)->m_strName)) ==
                            "L" + std::to_string(l))
                            m_stage.MoveLayer(k, l);
                    break;
                }
        }
        m_tree.RebuildTree();
        AddEmitter(Layer(0), "keep");
        // Puts one record into the history that names layer 0. The drop must then change that
        // stored index along with the layers.
        m_undo.SaveEmitterForUndo(Emitter(0, 0), kUndoEmitterAdded, 0, 1, LvUndoNames::kAddEmitter);
        // The record holds its own copy.
        delete Emitter(0, 0);
        Layer(0)->m_arrEmitters.RemoveAt(0);
        m_tree.RebuildTree();
        // The name is copied before the drop, because afterwards the index in the record may be
        // another one. Comparing names shows that the record still means the same layer.
        const std::string recorded(
            static_cast<const char*>(Layer(static_cast<int>(m_app.m_arrUndoLayer[0]))->m_strName));
        const int line = c.under < 0 ? 0 : m_rows.GetShownIndex(RowOf(kAngle, c.under, -1));
        m_tree.SelectRow(RowOf(kLayer, c.dragged, -1));
        ASSERT_TRUE(m_tree.ReceiveDrop(RowOf(kLayer, c.dragged, -1), line));
        EXPECT_EQ(layerNames(), c.want) << c.dragged << " under " << c.under;
        // The history stays, its record still naming its layer wherever that layer went.
        ASSERT_EQ(m_undo.RecordCount(), 1) << c.dragged << " under " << c.under;
        // When L0 is dropped under L3 it goes from index 0 to 2, so the record must then say 2.
        const int named = static_cast<int>(m_app.m_arrUndoLayer[0]);
        ASSERT_LT(named, m_stage.m_layers.GetSize());
        EXPECT_STREQ(Layer(named)->m_strName, recorded.c_str()) << c.dragged << " under " << c.under;
        (void)c.moved;
        m_app.ClearUndoArrays();
    }
}

TEST_F(HierarchyTreeTest, MovedLayersLeaveEveryBlockerOnItsImageLayer)
{
    CLayer* a = AddLayer("A");
    CLayer* b = AddLayer("B");
    auto* own = new CBlocker(1, 1);
    own->m_pLayer = a;
    a->m_arrBlockers.Add(own);
    auto* below = new CBlocker(1, 1);
    below->m_pLayer = b;
    // This blocker takes its image from the layer below, the other from its own layer. The test
    // sets neither image pointer, so the values checked are those present after the drop.
    below->m_bUseLayerBelow = 1;
    b->m_arrBlockers.Add(below);
    m_tree.RebuildTree();
    m_tree.SelectRow(RowOf(kLayer, 0, -1));
    ASSERT_TRUE(m_tree.ReceiveDrop(RowOf(kLayer, 0, -1), 0));
    EXPECT_EQ(Layer(1), a);
    EXPECT_EQ(own->m_pImageLayer, a);
    EXPECT_NE(below->m_pImageLayer, nullptr);
}

TEST_F(HierarchyTreeTest, OnlyMovableRowsCanBeDragged)
{
    CLayer* layer = AddLayer("L");
    AddEmitter(layer, "only");
    m_tree.RebuildTree();
    // With one layer holding one emitter there is no other place to go, so neither row may be
    // dragged. A second emitter is enough to free the emitter rows.
    EXPECT_FALSE(m_tree.MayDragRow(RowOf(kEmitter, 0, 0))) << "one layer, one emitter";
    EXPECT_FALSE(m_tree.MayDragRow(RowOf(kLayer, 0, -1)));
    AddEmitter(layer, "second");
    m_tree.RebuildTree();
    EXPECT_TRUE(m_tree.MayDragRow(RowOf(kEmitter, 0, 0)));
    EXPECT_FALSE(m_tree.MayDragRow(RowOf(kOffset, 0, -1)));
    // The drop checks the row itself as well, so a caller that skips MayDragRow still cannot move
    // a path row.
    EXPECT_FALSE(m_tree.ReceiveDrop(RowOf(kOffset, 0, -1), 1));
}

TEST_F(HierarchyTreeTest, IconClicksFlipVisibleFlagsAndMarkStoredOnes)
{
    CEmitter* s = MakeSuper(AddLayer("L"), "S", 1);
    auto* fe = static_cast<CEmitterType*>(s->m_arrEmitterTypes[0]);
    // Set by hand so that the free type surely starts as shown. The icon checks below depend on
    // it.
    fe->m_free.m_bShown = 1;
    m_tree.RebuildTree();
    const int pt = RowOf(kParticleType, 0, 0, 0, 0);
    STableItem it;
    m_tree.GetItem(pt, it);
    EXPECT_EQ(m_tree.IconOf(it), 1005);
    EXPECT_TRUE(m_tree.ToggleVisible(RowOf(kEmitter, 0, 0)));
    EXPECT_EQ(s->m_bVisible, 0);
    EXPECT_EQ(m_host.m_nModified, 1);
    // The same row item is asked again after the emitter was hidden, so the icon has to come from
    // the current state of the objects above it and not from the item.
    EXPECT_EQ(m_tree.IconOf(it), 1022);
    EXPECT_FALSE(m_tree.ToggleVisible(pt)) << "under a hidden emitter";
    EXPECT_TRUE(m_tree.ToggleVisible(RowOf(kEmitter, 0, 0)));
    EXPECT_TRUE(m_tree.ToggleVisible(RowOf(kFreeEmitterType, 0, 0, 0)));
    EXPECT_EQ(fe->m_free.m_bShown, 0);
    // Two clicks on the emitter and one on the free type make three marks. The refused click in
    // between must not count.
    EXPECT_EQ(m_host.m_nModified, 3);
    EXPECT_FALSE(m_tree.ToggleVisible(pt)) << "under a hidden free-emitter type";
}

TEST_F(HierarchyTreeTest, TheLibraryTreeListsFoldersOfTemplatesWithTheirOwnOpenState)
{
    // The library's folders are set aside as pointers and put back at the end. RemoveAll drops the
    // pointers without deleting the folders, so these stay alive in the meantime.
    CLvObArray saved;
    for (int i = 0; i < m_app.m_arrEmitterGroups.GetSize(); ++i)
        saved.Add(m_app.m_arrEmitterGroups[i]);
    m_app.m_arrEmitterGroups.RemoveAll();
    for (int f = 0; f < 2; ++f)
    {
        auto* folder = new CEmitterGroup;
        folder->m_strName = f == 0 ? "Fire" : "Water";
        // The first folder gets two templates and the second gets one. Each template is added
        // together with its library emitter, so both arrays have the same length and index.
        for (int t = 0; t < 2 - f; ++t)
        {
            auto* type = new CEmitterType;
            type->m_strName = (std::string(f == 0 ? "Flame" : "Rain") + std::to_string(t)).c_str();
            type->m_arrParticleTypes.Add(new CEmParticleType);
            folder->m_arrEmitterTypes.Add(type);
            folder->m_arrEmitters.Add(new CEmitter);
        }
        m_app.m_arrEmitterGroups.Add(folder);
    }
    auto* fire = static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[0]);
    fire->m_bExpanded = 1;
    // Both flags must be set before the rebuild to get library rows instead of the rows of the
    // stage.
    m_tree.m_bDialogMode = 1;
    m_tree.m_bLibraryTree = 1;
    m_tree.RebuildTree();
    const std::string dump = Dump();
    // The dump is cut at the end of Flame1's line. The rows below Flame0 are taken from the tree
    // itself, so the test fixes only the folder row, the two template rows and their place, not
    // the property rows.
    EXPECT_EQ(dump.substr(0, dump.find('\n', dump.find("71 Flame1"))),
              "300 Fire 0,-1,-1,-1 1 0\n71 Flame0 0,0,-1,-1 1 1 c\n" + Dump(3, RowOf(kEmitter, 0, 1) - 1) +
                  "71 Flame1 0,1,-1,-1 1 1 c");
    EXPECT_EQ(m_tree.m_nFolderCount, 2);
    // The open flag was set on the first folder alone, so the second one stays closed.
    EXPECT_FALSE(m_rows.IsExpanded(RowOf(kFolder, 1, -1)));
    // The open state goes back into the library objects.
    m_rows.Expand(RowOf(kEmitter, 0, 1));
    m_tree.RebuildTree();
    // In library mode the flag is stored in the template itself, and the rebuild is what carries
    // it over from the rows.
    EXPECT_EQ(fire->GetEmitterType(1)->m_bExpanded, 1);
    m_rows.Collapse(RowOf(kFolder, 0, -1));
    m_tree.RebuildTree();
    EXPECT_EQ(fire->m_bExpanded, 0);
    // A rename of a template marks the library, not the project.
    m_tree.StopInPlaceEdit(RowOf(kEmitter, 0, 0), "Torch");
    EXPECT_EQ(std::string(static_cast<const char*>(fire->GetEmitterType(0)->m_strName)), "Torch");
    EXPECT_EQ(m_host.m_nModified, 0);
    m_tree.m_bDialogMode = 0;
    m_tree.m_bLibraryTree = 0;
    // The folders made by this test are deleted before the array is emptied, since emptying it
    // would lose the pointers.
    for (int i = 0; i < m_app.m_arrEmitterGroups.GetSize(); ++i)
        delete m_app.m_arrEmitterGroups[i];
    m_app.m_arrEmitterGroups.RemoveAll();
    for (int i = 0; i < saved.GetSize(); ++i)
        m_app.m_arrEmitterGroups.Add(saved[i]);
}

TEST_F(HierarchyTreeTest, TheLibraryTreeMovesFoldersAndTemplatesWhereTheyAreDropped)
{
    CLvObArray saved;
    for (int i = 0; i < m_app.m_arrEmitterGroups.GetSize(); ++i)
        saved.Add(m_app.m_arrEmitterGroups[i]);
    // Folders A (a0 a1 a2), B (b0), C (): every template with its library emitter, named alike.
    const auto build = [this] {
        for (int i = 0; i < m_app.m_arrEmitterGroups.GetSize(); ++i)
            delete m_app.m_arrEmitterGroups[i];
        m_app.m_arrEmitterGroups.RemoveAll();
        for (const char* spec : {"A:a0,a1,a2", "B:b0", "C:"})
        {
            const std::string text(spec);
            auto* folder = new CEmitterGroup;
            folder->m_strName = text.substr(0, 1).c_str();
            // Opened so that the template rows are visible. A hidden row has shown index 0, which
            // would be read as the line above the first row.
            folder->m_bExpanded = 1;
            // Names are two characters long and start at position 2, and a step of 3 skips the
            // comma. For "A:a0,a1,a2" this reads positions 2, 5 and 8. "C:" has a length of 2, so
            // its loop does not run and the folder stays empty.
            for (std::size_t at = 2; at < text.size(); at += 3)
            {
                auto* type = new CEmitterType;
                type->m_strName = text.substr(at, 2).c_str();
                type->m_arrParticleTypes.Add(new CEmParticleType);
                folder->m_arrEmitterTypes.Add(type);
                auto* em = new CEmitter;
                em->m_strName = type->m_strName;
                folder->m_arrEmitters.Add(em);
            }
            m_app.m_arrEmitterGroups.Add(folder);
        }
        // A fixed starting selection, folder 0 and no template, so that the selection found after
        // a drop is the work of that drop.
        m_app.m_nSelGroup = 0;
        m_app.m_nSelEmitter = -1;
        m_tree.RebuildTree();
    };
    // "A:a0,a1,a2 B:b0 C:" with templates and their library emitters checked to stay paired.
    const auto library = [this] {
        std::string out;
        for (int f = 0; f < m_app.m_arrEmitterGroups.GetSize(); ++f)
        {
            auto* folder = static_cast<CEmitterGroup*>(m_app.m_arrEmitterGroups[f]);
            out += std::string(f ? " " : "") + static_cast<const char*>(folder->m_strName) + ":";
            for (int t = 0; t < folder->m_arrEmitterTypes.GetSize(); ++t)
            {
                const std::string type(static_cast<const char*>(folder->GetEmitterType(t)->m_strName));
                const std::string em(static_cast<const char*>(folder->GetEmitter(t)->m_strName));
                // A template and its emitter at the same index normally print as one name. If a
                // drop moved one without the other, both names appear, as in "a0/a1", and the
                // comparison fails.
                out += (t ? "," : "") + (type == em ? type : type + "/" + em);
            }
        }
        return out;
    };
    // Describes the dragged row, the row above the drop line, the library expected afterwards and
    // the expected selection. The selection is not compared when the library stays as built, nor
    // the template index when a folder was dragged.
    struct Case
    {
        int dragKind, dragFolder, dragObject;    // the dragged row
        int underKind, underFolder, underObject; // the row above the line; kind 0: line 0
        const char* want;
        int selGroup, selEmitter;
    };
    // Moving down within a folder shifts the target: a0 dropped under a1 leaves "a1,a2" and goes
    // in after a1, so it ends at index 1. Folder A dropped under b0 goes after B, the folder
    // holding that row, and becomes folder 1.
    const Case cases[] = {
        // Templates: under a folder row goes first in it; under a template goes after it.
        {kEmitter, 0, 0, kFolder, 1, -1, "A:a1,a2 B:a0,b0 C:", 1, 0},
        {kEmitter, 0, 2, kEmitter, 1, 0, "A:a0,a1 B:b0,a2 C:", 1, 1},
        {kEmitter, 1, 0, kFolder, 2, -1, "A:a0,a1,a2 B: C:b0", 2, 0},
        {kEmitter, 0, 0, kEmitter, 0, 1, "A:a1,a0,a2 B:b0 C:", 0, 1},  // down within the folder
        {kEmitter, 0, 2, kFolder, 0, -1, "A:a2,a0,a1 B:b0 C:", 0, 0},  // up within the folder
        {kEmitter, 0, 1, kEmitter, 0, 0, "A:a0,a1,a2 B:b0 C:", 0, -1}, // already under a0
        {kEmitter, 0, 1, 0, 0, 0, "A:a0,a1,a2 B:b0 C:", 0, -1},        // above the first row
        // Folders: after the folder of the row above; above the first row goes first.
        {kFolder, 0, -1, kEmitter, 1, 0, "B:b0 A:a0,a1,a2 C:", 1, -1},
        {kFolder, 2, -1, 0, 0, 0, "C: A:a0,a1,a2 B:b0", 0, -1},
        {kFolder, 2, -1, kFolder, 0, -1, "A:a0,a1,a2 C: B:b0", 1, -1},
        {kFolder, 0, -1, kEmitter, 0, 1, "A:a0,a1,a2 B:b0 C:", 0, -1}, // inside its own folder
    };
    m_tree.m_bDialogMode = 1;
    m_tree.m_bLibraryTree = 1;
    for (const Case& c : cases)
    {
        build();
        const int dragged = RowOf(c.dragKind, c.dragFolder, c.dragObject);
        ASSERT_NE(dragged, 0);
        ASSERT_TRUE(m_tree.MayDragRow(dragged)) << "library rows are dragged without a stage";
        const int line =
            c.underKind == 0 ? 0 : m_rows.GetShownIndex(RowOf(c.underKind, c.underFolder, c.underObject));
        // Taken for each case, since the counter runs on through the loop.
        const int before = m_host.m_nLibraryModified;
        EXPECT_TRUE(m_tree.ReceiveDrop(dragged, line));
        EXPECT_EQ(library(), c.want) << library();
        // Each accepted drop marks the library exactly once, including those that leave the order
        // as it was.
        EXPECT_EQ(m_host.m_nLibraryModified, before + 1) << c.want;
        if (library() != "A:a0,a1,a2 B:b0 C:")
        {
            EXPECT_EQ(m_app.m_nSelGroup, c.selGroup) << c.want;
            if (c.dragKind == kEmitter)
            {
                EXPECT_EQ(m_app.m_nSelEmitter, c.selEmitter) << c.want;
            }
        }
        // The rows follow the library.
        EXPECT_NE(RowOf(kFolder, 0, -1), 0);
    }
    // The library mode ends before the library array is changed.
    m_tree.m_bLibraryTree = 0;
    m_tree.m_bDialogMode = 0;
    for (int i = 0; i < m_app.m_arrEmitterGroups.GetSize(); ++i)
        delete m_app.m_arrEmitterGroups[i];
    m_app.m_arrEmitterGroups.RemoveAll();
    for (int i = 0; i < saved.GetSize(); ++i)
        m_app.m_arrEmitterGroups.Add(saved[i]);
}
