// The frame composer: background, stepping and re-simulation of layers, high-quality blur as
// the mean of its sub-frames, fields, the alpha output and its combination with the colour.
#include "CFrameComposer.h"
#include "draw_gl_fixture.h"

#include <functional>

namespace
{

// Each picture colour c becomes c * 255 / alpha, cut down to a whole number and limited to 255. At
// alpha 128, 100 gives 199.2, stored as 199, and 50 gives 99.6, stored as 99. Alpha 0 has no
// quotient, so the colour passes through. The input's own fourth byte, 7 in each row, must be
// replaced by the separate alpha even when the colour is kept.
TEST(CombineAlpha, UnpremultipliesOrKeepsBlack)
{
    struct Case
    {
        const char* name;
        RGBA in;
        uint8_t alpha;
        bool keepBlack;
        RGBA out;
    };
    const Case CASES[] = {
        {"half alpha", {100, 50, 0, 7}, 128, false, {199, 99, 0, 128}},
        {"alpha 0 keeps its colour", {100, 50, 3, 7}, 0, false, {100, 50, 3, 0}},
        {"result above 255 is 255", {200, 90, 10, 7}, 100, false, {255, 229, 25, 100}},
        {"opaque stays", {12, 34, 56, 7}, 255, false, {12, 34, 56, 255}},
        {"keep black stores the alpha only", {100, 50, 0, 7}, 128, true, {100, 50, 0, 128}},
    };
    for (const Case& c : CASES)
    {
        RGBA px = c.in;
        CFrameComposer::CombineAlpha(px.data(), &c.alpha, 1, c.keepBlack);
        EXPECT_EQ(px, c.out) << c.name;
    }
}

// Five rows make the two fields unequal: with upper set the first field supplies rows 1 and 3,
// without it rows 0, 2 and 4. The result is written into the picture that held the second field,
// so the rows not taken must still read 2.
TEST(InterleaveField, FirstFieldTakesEveryOtherRow)
{
    // 2 x 5 one-byte pictures: the second field all 2, the first all 1.
    for (const bool upper : {true, false})
    {
        std::vector<uint8_t> picture(10, 2), field(10, 1);
        CFrameComposer::InterleaveField(picture.data(), field.data(), 2, 5, 1, upper);
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ(picture[static_cast<size_t>(row * 2)], (row % 2 == 1) == upper ? 1 : 2)
                << "upper " << upper << " row " << row;
    }
}

// One layer with one emitter; stepping and re-simulation are recorded and, when the test
// asks, move the particle.
class TestScene : public IFrameScene
{
public:
    int GetLayerCount() override { return m_bHasLayer ? 1 : 0; }
    CLayer* GetLayer(int) override { return &m_layer; }
    bool IsLayerVisible(CLayer&) override { return m_bVisible; }
    // Unlike StepLayer this does not run m_fnOnStep, so a test that counts or colours by steps
    // sees no call for a re-simulated frame.
    void ResimulateLayer(CLayer&, int frame) override
    {
        m_arrCalls.push_back("resim " + std::to_string(frame));
    }
    void StepLayer(CLayer&, int frame, int noHalfStep) override
    {
        // The text keeps the frame and the half-step flag together, so one comparison of the list
        // checks the order, the kind and the arguments of the calls.
        m_arrCalls.push_back("step " + std::to_string(frame) + (noHalfStep ? " whole" : " half"));
        if (m_fnOnStep)
            m_fnOnStep();
    }
    void LayerDrawn(CLayer&, int index) override { m_arrDrawn.push_back(index); }

    CLayer m_layer;
    bool m_bHasLayer = true;
    bool m_bVisible = true;
    std::vector<std::string> m_arrCalls;
    std::vector<int> m_arrDrawn;
    std::function<void()> m_fnOnStep;
};

class FrameComposerTest : public DrawGLTest
{
protected:
    void SetUp() override
    {
        DrawGLTest::SetUp();
        m_settings.nCenterX = 0;
        m_settings.nCenterY = 0;
        m_settings.nReadWidth = kWidth;
        m_settings.nReadHeight = kHeight;
        m_pEmitter = NewEmitter(&m_scene.m_layer);
        m_scene.m_layer.m_arrEmitters.Add(m_pEmitter);
    }
    // The list is emptied while the scene still exists, so the layer holds no pointer to the
    // emitter when it is destroyed with the fixture.
    void TearDown() override { m_scene.m_layer.m_arrEmitters.RemoveAll(); }

    TestScene m_scene;
    // Bound to m_scene, so it has to be declared after it: members are built in this order and
    // destroyed in the reverse one.
    CFrameComposer m_composer{m_scene};
    SFrameSettings m_settings;
    CEmitter* m_pEmitter = nullptr;
};

TEST_F(FrameComposerTest, EmptyFrameIsTheOpaqueBackground)
{
    m_scene.m_bHasLayer = false;
    m_settings.nBgRed = 10;
    m_settings.nBgGreen = 20;
    m_settings.nBgBlue = 30;
    std::vector<uint8_t> rgba;
    m_composer.ComposeFrame(m_settings, 0, rgba);
    ASSERT_EQ(rgba.size(), static_cast<size_t>(kWidth * kHeight * 4));
    // Both ends of the bottom stage row are read, so a background that stops short of either side
    // is noticed.
    for (const int x : {0, kWidth - 1})
        EXPECT_EQ(Out(rgba, x, kHeight - 1), (RGBA{10, 20, 30, 255}));
}

TEST_F(FrameComposerTest, ResimulatesOnceThenSteps)
{
    std::vector<uint8_t> rgba;
    m_composer.RequestResimulation();
    m_composer.ComposeFrame(m_settings, 7, rgba);
    m_composer.ComposeFrame(m_settings, 8, rgba);
    m_settings.eBlur = LvBlur::kSimple;
    m_composer.ComposeFrame(m_settings, 9, rgba);
    // The request is used up by frame 7, which is re-simulated and not stepped as well. Frames 8
    // and 9 are then plain steps, and simple blur turns the half step into a whole one.
    EXPECT_EQ(m_scene.m_arrCalls, (std::vector<std::string>{"resim 7", "step 8 half", "step 9 whole"}));
}

TEST_F(FrameComposerTest, StepFrameMovesTheSceneWithoutDrawing)
{
    AddParticle(m_pEmitter, NewType(AddShape(64, 64)), 80, 60, 10);
    ClearTo({0, 0, 0, 0});
    m_composer.RequestResimulation();
    // StepFrame uses up the pending request just as ComposeFrame does: frame 2 is re-simulated and
    // frame 3 only stepped. The particle lies on the pixel read below, so a quad drawn by either
    // call would show there.
    m_composer.StepFrame(m_settings, 2);
    m_composer.StepFrame(m_settings, 3);
    EXPECT_EQ(m_scene.m_arrCalls, (std::vector<std::string>{"resim 2", "step 3 half"}));
    EXPECT_EQ(At(Grab(), 80, 60), (RGBA{0, 0, 0, 0}));
}

TEST_F(FrameComposerTest, HiddenLayerIsSteppedButNotDrawn)
{
    AddParticle(m_pEmitter, NewType(AddShape(64, 64)), 80, 60, 10);
    m_scene.m_bVisible = false;
    m_composer.RequestResimulation();
    std::vector<uint8_t> rgba;
    m_composer.ComposeFrame(m_settings, 3, rgba);
    // The request made above does not reach a hidden layer: the call is a step, where a visible
    // layer would get "resim 3".
    EXPECT_EQ(m_scene.m_arrCalls, (std::vector<std::string>{"step 3 half"}));
    EXPECT_EQ(Out(rgba, 80, 60), (RGBA{0, 0, 0, 255}));
}

// What a program shows over each layer comes after the layer, never inside the sub-frames
// of high-quality blur (which would average it away) nor in a step without drawing.
TEST_F(FrameComposerTest, LayerDrawnFollowsEachDrawnLayer)
{
    // The call without a step and the simple-blur call below report layer 0 once each, which gives
    // the two zeros. StepFrame and the three sub-frames of high-quality blur must then leave the
    // count at 2.
    m_composer.DrawPicture(m_settings, LvPass::kColor, 0, false);
    m_settings.eBlur = LvBlur::kSimple;
    m_composer.DrawPicture(m_settings, LvPass::kColor, 1, true);
    EXPECT_EQ(m_scene.m_arrDrawn, (std::vector<int>{0, 0}));
    m_composer.StepFrame(m_settings, 2);
    m_settings.eBlur = LvBlur::kHighQuality;
    m_settings.nBlurFrames = 3;
    m_composer.DrawPicture(m_settings, LvPass::kColor, 3, true);
    EXPECT_EQ(m_scene.m_arrDrawn.size(), 2u);
}

TEST_F(FrameComposerTest, HighQualityBlurIsTheMeanOfItsSubFrames)
{
    // Translucent particles moving in different directions overlap across the sub-frames.
    CEmParticleType* type = NewType(AddShape(64, 64));
    CEmParticleType* glow = NewType(AddShape(64, 64), true);
    for (int i = 0; i < 6; ++i)
    {
        // Types alternate, so normal and additive quads mix. The start of the movement turns with
        // i: particle 0 comes from 25 to the left and 15 below, particle 5 from 20 to the right
        // and 15 above. For i = 5 the red value 300 wraps to 44, which serves as well as any
        // other.
        CParticle* p =
            AddParticle(m_pEmitter, i % 2 ? glow : type, 30.0f + 20.0f * i, 40.0f + 7.0f * i, 8,
                        {static_cast<uint8_t>(60 * i), 200, static_cast<uint8_t>(255 - 40 * i), 170});
        p->m_fPrevX = p->m_fX - 25.0f + 9.0f * i;
        p->m_fPrevY = p->m_fY + 15.0f - 6.0f * i;
        p->m_fPrevAngle = 30.0f * i;
    }
    m_settings.eBlur = LvBlur::kHighQuality;
    m_settings.nBlurFrames = 4;
    m_settings.fBlurLength = 0.8f;
    m_settings.nBgRed = 20;
    m_settings.nBgGreen = 40;
    m_settings.nBgBlue = 60;

    // The sub-frames on their own, averaged on the CPU.
    m_app.m_fBlurStep = 0.25f;
    // DrawMB is called directly here, so the blur values that belong to m_settings are put into
    // the application by hand: step 0.25 for 4 sub-frames, length 0.8.
    m_app.m_fBlurLength = 0.8f;
    std::vector<double> sum(static_cast<size_t>(kWidth * kHeight * 4), 0.0);
    for (int s = 0; s < 4; ++s)
    {
        ClearTo({20, 40, 60, 0});
        // A time of 0 or more draws one state of the movement, here at 0, 0.2, 0.4 and 0.6. The
        // end of the movement is not among them.
        m_pEmitter->DrawMB(0, 0, -1, -1, s * 0.8f / 4);
        const CTestImage sub = Grab();
        // Summed as doubles, so the reference mean is not rounded at each sub-frame.
        for (size_t i = 0; i < sum.size(); ++i)
            sum[i] += sub.Bytes()[i] / 4.0;
    }
    LvDrawBuffer(GL_FRONT);
    m_composer.DrawPicture(m_settings, LvPass::kColor, 0, false);
    const CTestImage accumulated = Grab();
    double worst = 0;
    for (size_t i = 0; i < sum.size(); ++i)
    {
        // Every fourth byte is alpha and is left out; the reference was cleared to alpha 0 only as
        // a start for the colours.
        if (i % 4 != 3)
            worst = std::max(worst, std::abs(accumulated.Bytes()[i] - sum[i]));
    }
    EXPECT_LE(worst, 1.0);
    // The sub-frames really differ: the blur is not a single picture.
    EXPECT_NE(accumulated.Bytes(), CTestImage(kWidth, kHeight, {20, 40, 60, 0}).Bytes());
}

TEST_F(FrameComposerTest, FieldsInterleaveTheirRows)
{
    // The first field draws red, the second blue, over the whole picture.
    CEmParticleType* type = NewType(AddShape(64, 64));
    // Size 100 gives a quad 200 pixels wide and high around (80, 60), which covers every row that
    // is read.
    CParticle* p = AddParticle(m_pEmitter, type, 80, 60, 100, {255, 0, 0, 255});
    int steps = 0;
    // Called from StepLayer, so the colour changes between the fields: the odd step makes the
    // particle red for the first field, the even one blue for the second.
    m_scene.m_fnOnStep = [&] {
        ++steps;
        p->m_nDrawR = steps % 2 ? 255 : 0;
        p->m_nDrawB = steps % 2 ? 0 : 255;
    };
    m_settings.bFields = true;
    for (const bool upper : {true, false})
    {
        m_settings.bUpperFieldFirst = upper;
        // Starting again at 0 makes the first field of the next output frame red too; it also lets
        // the check below count two steps for each frame, one per field.
        steps = 0;
        std::vector<uint8_t> rgba;
        m_composer.ComposeFrame(m_settings, 0, rgba);
        EXPECT_EQ(steps, 2);
        for (int row = 0; row < 6; ++row) // rows counted from the bottom
        {
            const RGBA px = Out(rgba, 80, kHeight - 1 - row);
            const bool firstField = (row % 2 == 1) == upper;
            EXPECT_EQ(px, (firstField ? RGBA{255, 0, 0, 255} : RGBA{0, 0, 255, 255}))
                << "upper " << upper << " row " << row;
        }
    }
    EXPECT_EQ(m_app.m_nFields, 0) << "field rendering must not outlive the output frame";
    EXPECT_EQ(m_app.m_bHalfFrame, 0);
}

TEST_F(FrameComposerTest, BlurredFieldsStepOnceAndDrawEachHalfOfTheMovement)
{
    CEmParticleType* type = NewType(AddShape(64, 64));
    // Size 2 gives a quad 4 pixels high around y = 60, so stage rows 59 and 60 are both covered
    // wherever the particle stands. What differs between them is the field alone.
    CParticle* p = AddParticle(m_pEmitter, type, 100, 60, 2);
    p->m_fPrevX = 20;
    m_settings.bFields = true;
    m_settings.bUpperFieldFirst = true;
    m_settings.eBlur = LvBlur::kHighQuality;
    // With one sub-frame per field each field shows the particle at a single place, so the
    // positions below can be told apart.
    m_settings.nBlurFrames = 1;
    std::vector<uint8_t> rgba;
    m_composer.ComposeFrame(m_settings, 0, rgba);
    // One whole step serves both fields; without blur each field has its own step.
    EXPECT_EQ(m_scene.m_arrCalls, (std::vector<std::string>{"step 0 whole"}));
    // Stage row 60 is row 59 from the bottom (odd): the first field, at s = 0 (x = 20). Stage
    // row 59 is row 60 (even): the second field, at s = 0.5 (x = 60).
    EXPECT_NE(Out(rgba, 20, 60)[0], 0);
    EXPECT_EQ(Out(rgba, 60, 60)[0], 0);
    EXPECT_NE(Out(rgba, 60, 59)[0], 0);
    EXPECT_EQ(Out(rgba, 20, 59)[0], 0);
}

TEST_F(FrameComposerTest, AlphaOutputIsUnpremultipliedColourAndMatte)
{
    CEmParticleType* type = NewType(AddShape(64, 64));
    AddParticle(m_pEmitter, type, 80, 60, 10, {200, 100, 50, 128});
    m_settings.bSaveAlpha = true;
    std::vector<uint8_t> rgba;
    m_composer.ComposeFrame(m_settings, 0, rgba);
    // Over black the particle leaves 200 * 128 / 255, about 100, in the picture. Dividing by the
    // matte brings back about 200, but a rounding error of one level is doubled on the way, hence
    // the tolerance of 2.
    const RGBA px = Out(rgba, 80, 60);
    EXPECT_NEAR(px[0], 200, 2);
    EXPECT_NEAR(px[1], 100, 2);
    EXPECT_NEAR(px[2], 50, 2);
    EXPECT_NEAR(px[3], 128, 1);
    EXPECT_EQ(Out(rgba, 5, 5), (RGBA{0, 0, 0, 0}));

    m_settings.bKeepBlack = true;
    m_composer.ComposeFrame(m_settings, 1, rgba);
    // With black kept the division is left out, so red stays at the 100 that was drawn while the
    // matte is still stored.
    EXPECT_NEAR(Out(rgba, 80, 60)[0], 100, 2);
    EXPECT_NEAR(Out(rgba, 80, 60)[3], 128, 1);
}

TEST_F(FrameComposerTest, ReadRectangleMayReachPastTheDrawable)
{
    m_settings.nReadWidth = kWidth + 4; // an output width padded to a multiple of 4
    m_settings.nBgRed = 255;
    std::vector<uint8_t> rgba;
    m_composer.ComposeFrame(m_settings, 0, rgba);
    ASSERT_EQ(rgba.size(), static_cast<size_t>((kWidth + 4) * kHeight * 4));
    EXPECT_EQ(rgba[0], 255);
    // Column kWidth + 2 lies in the padding, where the red background does not reach. It must read
    // 0 and not whatever the memory held.
    EXPECT_EQ(rgba[static_cast<size_t>(kWidth + 2) * 4], 0);
}

} // namespace
