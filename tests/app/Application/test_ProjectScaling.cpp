// Scaling a project: positions and pixel sizes follow the factor, Number keeps the density,
// the stage stays within its limits and the undo buffer is emptied.
#include <gtest/gtest.h>

#include "CBlocker.h"
#include "CDataKey.h"
#include "CEmitter.h"
#include "CForce.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CStageModel.h"
#include "CUndoBuffer.h"
#include "LvProjectScaling.h"

namespace
{
// Stands in for the program's side of the undo code and counts the calls, so a test can ask for
// exactly one.
struct CountingHost : IUndoHost
{
    void SetModified() override { ++m_nModified; }
    int m_nModified = 0;
};

// Needs at least one key in the array, and that key must be a CDataKey, since the cast is not
// checked.
float FirstValue(const CLvObArray& keys)
{
    return static_cast<CDataKey*>(keys[0])->m_fValue;
}

// Adds a key only when the array is empty, so it works both for arrays that already have a first
// key and for those that have none.
void SetFirstValue(CLvObArray& keys, float v)
{
    if (keys.GetSize() == 0)
        keys.Add(new CDataKey(v));
    static_cast<CDataKey*>(keys[0])->m_fValue = v;
}

class ProjectScalingTest : public testing::Test
{
protected:
    // Every test starts with one layer on a 320 x 240 stage. m_layer is a shortcut to the layer
    // that the stage's list holds.
    void SetUp() override
    {
        m_layer = new CLayer;
        m_stage.m_layers.Add(m_layer);
        m_stage.SetCurLayer(0);
        m_stage.m_nStageWidth = 320;
        m_stage.m_nStageHeight = 240;
    }
    // Number 100 and width 30 are the starting values from which the tests work out their results.
    CEmitter* AddEmitter(int shape, int super = 0)
    {
        auto* e = new CEmitter;
        e->m_nShape = shape;
        e->m_bSuperEmitter = super;
        SetFirstValue(e->m_arrNumber, 100);
        SetFirstValue(e->m_arrWidth, 30);
        m_layer->m_arrEmitters.Add(e);
        return e;
    }

    CLvGlobal m_app;
    CStageModel m_stage;
    CountingHost m_host;
    CLayer* m_layer = nullptr;
};

TEST_F(ProjectScalingTest, PositionsTangentsAndSizesFollowTheFactor)
{
    CEmitter* e = AddEmitter(kShapePoint);
    e->AddKey(0, 100, 50);
    // A tangent is an offset from its key, and it grows with the factor like a position: 10
    // becomes 20.
    static_cast<CKey*>(e->m_arrKeys[0])->m_fOutX = 10;
    auto* force = new CForce(4, 6);
    SetFirstValue(force->m_arrWidth, 40);
    SetFirstValue(force->m_arrRadius, 25);
    m_layer->m_arrForces.Add(force);

    Lv_ScaleProject(m_stage, m_app, m_host, 2.0);
    EXPECT_EQ(m_stage.m_nStageWidth, 640);
    EXPECT_EQ(m_stage.m_nStageHeight, 480);
    const auto* key = static_cast<CKey*>(e->m_arrKeys[0]);
    EXPECT_EQ(key->m_fX, 200);
    EXPECT_EQ(key->m_fY, 100);
    EXPECT_EQ(key->m_fOutX, 20);
    EXPECT_EQ(FirstValue(e->m_arrWidth), 60);
    EXPECT_EQ(FirstValue(force->m_arrWidth), 80);
    EXPECT_EQ(FirstValue(force->m_arrRadius), 25); // a force's radius is not a stage size
    // The whole scale reports one change, however many keys and objects it touches.
    EXPECT_EQ(m_host.m_nModified, 1);
}

TEST_F(ProjectScalingTest, NumberKeepsTheDensityOfEachShape)
{
    struct Case
    {
        int shape, super;
        float number;
    };
    // Expected values for a factor of 0.5. A line or an ellipse divides Number by the factor, 100
    // / 0.5 = 200; an area divides by its square, 100 / 0.25 = 400. Points and super emitters keep
    // 100.
    const Case cases[] = {{kShapePoint, 0, 100},
                          {kShapeLine, 0, 200},
                          {kShapeEllipse, 0, 200},
                          {kShapeArea, 0, 400},
                          {kShapeArea, 1, 100}};
    for (const Case& c : cases)
        AddEmitter(c.shape, c.super);
    Lv_ScaleProject(m_stage, m_app, m_host, 0.5);
    // The index pairs each emitter with its case, which works because they were added in table
    // order to an empty layer.
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(FirstValue(static_cast<CEmitter*>(m_layer->m_arrEmitters[i])->m_arrNumber),
                        cases[i].number)
            << "case " << i;
}

TEST_F(ProjectScalingTest, TheStageSizeRoundsAndStaysWithinItsLimits)
{
    struct Case
    {
        int w, h;
        double s;
        int outW, outH;
    };
    // In the last row the factor 10 is cut to 8192 / 4000 = 2.048, and the same factor gives 2000
    // * 2.048 = 4096, so the proportions stay.
    const Case cases[] = {
        {333, 200, 1.5, 500, 300},     // 499.5 + 0.5 truncates to 500
        {320, 240, 0.0, 2, 2},         // a factor of 0 scales no further than the smallest stage
        {320, 240, -3.0, 2, 2},        // nor does a negative one
        {4000, 2000, 10.0, 8192, 4096} // the longest side stops at the largest stage
    };
    for (const Case& c : cases)
    {
        // The size is set anew for each case; otherwise the factors would multiply from one row to
        // the next.
        m_stage.m_nStageWidth = c.w;
        m_stage.m_nStageHeight = c.h;
        Lv_ScaleProject(m_stage, m_app, m_host, c.s);
        EXPECT_EQ(m_stage.m_nStageWidth, c.outW) << c.w << " x " << c.s;
        EXPECT_EQ(m_stage.m_nStageHeight, c.outH) << c.h << " x " << c.s;
    }
    EXPECT_GE(Lv_ClampScaleFactor(0, 100000, 100000), kMinScaleFactor);
}

TEST_F(ProjectScalingTest, AScaleEmptiesTheUndoBuffer)
{
    CEmitter* e = AddEmitter(kShapePoint);
    e->AddKey(0, 1, 1);
    // Built on the same global state, stage and host that go to Lv_ScaleProject, which is not
    // handed the buffer itself.
    CUndoBuffer buffer(m_app, m_stage, m_host);
    buffer.SaveEmitterForUndo(e, kUndoEmitterBefore, 0, 1, LvUndoNames::kNudgeEmitter);
    buffer.SaveEmitterForUndo(e, kUndoEmitterAfter, 0, 1, LvUndoNames::kNudgeEmitter);
    // Makes sure there is something to lose; with an empty buffer the checks after the scale would
    // pass by themselves.
    ASSERT_TRUE(buffer.CanUndo());
    Lv_ScaleProject(m_stage, m_app, m_host, 1.5);
    EXPECT_FALSE(buffer.CanUndo());
    EXPECT_EQ(buffer.RecordCount(), 0);
}
} // namespace
