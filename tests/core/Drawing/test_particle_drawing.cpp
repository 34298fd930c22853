// Particle quads as pixels: size and aspect, reference point, blend modes, the alpha matte,
// motion-blur sub-frames, drawing order, culling, super emitters, and the batched drawing
// against a quad-at-a-time drawing of the same scene.
#include "CEmitterType.h"
#include "CGLDrawable.h"
#include "draw_gl_fixture.h"

#include <cmath>
#include <cstring>

namespace
{

const RGBA kBlack = {0, 0, 0, 0};

class ParticleDrawingTest : public DrawGLTest
{
};

// The size is half the length of the longer side: size 10 gives 20 pixels. The shorter side
// follows the shape, so 64 x 32 gives 20 x 10 and the box starts at y = 60 - 5 = 55. A reference
// point of 32 on a width of 64 is half the shape, so the quad moves left by half its width, from
// 70 to 60.
TEST_F(ParticleDrawingTest, QuadCoversTwiceTheSizeAlongTheLongerSideOfItsShape)
{
    struct Case
    {
        int w, h;
        float refX, refY;
        int boxX0, boxY0, boxW, boxH;
    };
    // Particle at (80, 60) with size 10.
    const Case CASES[] = {
        {64, 64, 0, 0, 70, 50, 20, 20},
        {64, 32, 0, 0, 70, 55, 20, 10},
        {32, 64, 0, 0, 75, 50, 10, 20},
        // Reference point at the middle of the right edge: the quad's right edge sits on the
        // particle.
        {64, 64, 32, 0, 60, 50, 20, 20},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " ref " + std::to_string(c.refX));
        CEmParticleType* type = NewType(AddShape(c.w, c.h));
        type->m_fRefX = c.refX;
        type->m_fRefY = c.refY;
        CEmitter* e = NewEmitter();
        AddParticle(e, type, 80, 60, 10);
        ClearTo(kBlack);
        // The origin is (0, 0), so particle positions are stage positions, and the negative view
        // width turns culling off.
        e->Draw(0, 0, -1, -1);
        const CTestImage image = Grab();
        const SBox box = Box(image, kBlack);
        EXPECT_EQ(box.x0, c.boxX0);
        EXPECT_EQ(box.y0, c.boxY0);
        EXPECT_EQ(box.Width(), c.boxW);
        EXPECT_EQ(box.Height(), c.boxH);
        EXPECT_TRUE(Near(At(image, box.x0 + box.Width() / 2, box.y0 + box.Height() / 2), {255, 255, 255}, 0));
    }
}

TEST_F(ParticleDrawingTest, FlipAndRotationTurnTheTexture)
{
    // Left half red, right half green: a flip in x or a half turn puts green on the left.
    CMultiTexture* shape = AddShape(64, 64);
    CTexture* frame = shape->GetFrame(0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            unsigned char* p = frame->m_pPixels + (y * 64 + x) * 4;
            p[0] = x < 32 ? 255 : 0;
            p[1] = x < 32 ? 0 : 255;
            p[2] = 0;
        }
    // The pixels were changed after the shape was made, so the textures are built again; drawing
    // reads the textures and not m_pPixels.
    m_app.BuildLocalTextures();
    struct Case
    {
        bool flipX;
        float angle;
        bool greenLeft;
    };
    for (const Case c : {Case{false, 0, false}, Case{true, 0, true}, Case{false, 180, true}})
    {
        CEmParticleType* type = NewType(shape);
        type->m_bFlipX = c.flipX ? 1 : 0;
        CEmitter* e = NewEmitter();
        CParticle* p = AddParticle(e, type, 80, 60, 20);
        // Both angles are set, so the particle has no turning movement between its previous and
        // its current state.
        p->m_fAngle = p->m_fPrevAngle = c.angle;
        ClearTo(kBlack);
        e->Draw(0, 0, -1, -1);
        const CTestImage image = Grab();
        // Size 20 spans x = 60 to 100, so x = 70 is the middle of the left half. The half turn
        // also swaps top and bottom, which does not show because each column has one colour.
        const RGBA left = At(image, 70, 60);
        EXPECT_EQ(left[1] > left[0], c.greenLeft) << "flip " << c.flipX << " angle " << c.angle;
    }
}

TEST_F(ParticleDrawingTest, BlendModesMatchTheirEquations)
{
    const RGBA bg = {40, 80, 120, 255};
    const std::array<double, 3> colour = {200, 100, 50};
    const double a = 0.5; // emitter visibility
    struct Case
    {
        const char* name;
        bool intense, premult, dark;
        float tint;
        std::array<double, 3> expected;
    };
    // Normal blending: the colour weighted by a, the background by 1 - a. For red, 200 * 0.5 + 40
    // * 0.5 = 120.
    auto over = [&](std::array<double, 3> c, std::array<double, 3> b) {
        return std::array<double, 3>{c[0] * a + b[0] * (1 - a), c[1] * a + b[1] * (1 - a),
                                     c[2] * a + b[2] * (1 - a)};
    };
    // Additive blending leaves the background whole and adds the weighted colour: red gives 40 +
    // 200 * 0.5 = 140. The limit of 255 is not reached by these colours.
    auto add = [&](std::array<double, 3> c, std::array<double, 3> b) {
        return std::array<double, 3>{std::min(255.0, b[0] + c[0] * a), std::min(255.0, b[1] + c[1] * a),
                                     std::min(255.0, b[2] + c[2] * a)};
    };
    const std::array<double, 3> bgc = {40, 80, 120};
    // Tint 0.5 towards (0, 255, 0).
    const std::array<double, 3> tinted = {100, 177.5, 25};
    // The premultiplied row expects the same result as the plain additive one, since the switch
    // may change how the colour is supplied but not the picture. The dark pass first draws black
    // at the same alpha, which halves the background to (20, 40, 60), and the colour is then added
    // to that: (120, 90, 85).
    const Case CASES[] = {
        {"normal", false, false, false, 0, over(colour, bgc)},
        {"additive", true, false, false, 0, add(colour, bgc)},
        {"additive premultiplied", true, true, false, 0, add(colour, bgc)},
        {"additive over its dark pass", true, false, true, 0, add(colour, over({0, 0, 0}, bgc))},
        {"normal tinted", false, false, false, 0.5f, over(tinted, bgc)},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.name);
        m_app.m_bAdditivePremult = c.premult ? 1 : 0;
        CEmParticleType* type = NewType(AddShape(64, 64), c.intense);
        type->m_bDarkPass = c.dark ? 1 : 0;
        CEmitter* e = NewEmitter();
        e->m_fVisibility = static_cast<float>(a);
        // The tint colour is set for every case, but with a tint of 0 it must have no effect; only
        // the last row mixes it in.
        e->m_fTint = c.tint;
        e->m_nTintR = 0;
        e->m_nTintG = 255;
        e->m_nTintB = 0;
        AddParticle(e, type, 80, 60, 10, {200, 100, 50, 255});
        ClearTo(bg);
        e->Draw(0, 0, -1, -1);
        EXPECT_TRUE(Near(At(Grab(), 80, 60), c.expected, 1));
    }
}

// When adding, 128 + 128 passes the top and stays at 255. When covering, the alpha fills only what
// is still open: 128 + 128 * (1 - 128 / 255) is about 192. An additive particle counts with its
// brightest channel, 255 * 128 / 255 = 128, and leaves a covering matte unchanged.
TEST_F(ParticleDrawingTest, AlphaMatteAddsOrCoversByItsMode)
{
    struct Case
    {
        const char* name;
        bool cnia, intense;
        RGBA colour;
        int matteBefore;
        int expected;
    };
    const Case CASES[] = {
        {"normal over 0.5", false, false, {255, 255, 255, 128}, 128, 255},
        {"normal over 0.5, covering", true, false, {255, 255, 255, 128}, 128, 192},
        {"additive adds its brightest channel", false, true, {255, 128, 0, 128}, 0, 128},
        {"additive adds nothing when covering", true, true, {255, 128, 0, 128}, 0, 0},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.name);
        m_app.m_bCnia = c.cnia ? 1 : 0;
        CEmParticleType* type = NewType(AddShape(64, 64), c.intense);
        CEmitter* e = NewEmitter();
        AddParticle(e, type, 80, 60, 10, c.colour);
        const uint8_t m = static_cast<uint8_t>(c.matteBefore);
        // The matte is drawn as grey in the colour channels, so the value before goes into all
        // three and the result can be read from red.
        ClearTo({m, m, m, 255});
        e->DrawAlpha(0, 0, -1, -1, 1.0f);
        EXPECT_NEAR(At(Grab(), 80, 60)[0], c.expected, 1);
    }
}

TEST_F(ParticleDrawingTest, AlphaMatteShrinksByTheThreshold)
{
    CEmitter* e = NewEmitter();
    AddParticle(e, NewType(AddShape(64, 64)), 80, 60, 10);
    ClearTo(kBlack);
    // The last argument scales the quad: the 20 pixels of a size 10 particle become 10 at 0.5. The
    // other matte tests pass 1.0 to keep the full size.
    e->DrawAlpha(0, 0, -1, -1, 0.5f);
    const SBox box = Box(Grab(), kBlack);
    EXPECT_EQ(box.Width(), 10);
    EXPECT_EQ(box.Height(), 10);
}

TEST_F(ParticleDrawingTest, AlphaMatteOfAnAlphaShapeUsesItsAlpha)
{
    // An alpha frame of half coverage: the matte gets half of the particle's alpha.
    CEmitter* e = NewEmitter();
    // The frame's colour bytes are 0, so a matte of 128 can come only from its alpha.
    AddParticle(e, NewType(AddShape(64, 64, false, {0, 0, 0, 128})), 80, 60, 10);
    ClearTo(kBlack);
    e->DrawAlpha(0, 0, -1, -1, 1.0f);
    EXPECT_NEAR(At(Grab(), 80, 60)[0], 128, 1);
}

// Sub-frames of a particle moving from x = 20 to x = 100 with a 4-pixel quad: which of the
// candidate positions got a quad.
std::vector<int> MarkedPositions(const CTestImage& image)
{
    std::vector<int> xs;
    for (int x = 20; x <= 100; x += 10)
    {
        // Pixel counts rows from the bottom, so stage row 60 is turned over first. The quads are 4
        // pixels wide and the candidates 10 apart, so a quad marks no neighbour.
        if (image.Pixel(x, image.Height() - 1 - 60)[0] != 0)
            xs.push_back(x);
    }
    return xs;
}

TEST_F(ParticleDrawingTest, MotionBlurDrawsItsSubFrames)
{
    struct Case
    {
        const char* name;
        float t, blurStep, blurLength;
        int fields, halfFrame;
        std::vector<int> xs;
    };
    const Case CASES[] = {
        {"t = 0: the previous state", 0, 0.25f, 1, 0, 0, {20}},
        {"t = 1: the current state", 1, 0.25f, 1, 0, 0, {100}},
        {"four sub-frames", -1, 0.25f, 1, 0, 0, {20, 40, 60, 80}},
        {"half the blur length", -1, 0.25f, 0.5f, 0, 0, {20, 30, 40, 50}},
        {"blur step 0 draws once", -1, 0, 1, 0, 0, {20}},
        {"second field", 0.5f, 0.25f, 1, 1, 1, {80}},
        {"first field", 0.5f, 0.25f, 1, 1, 0, {40}},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.name);
        // A step of 0 cannot lead from one sub-frame to the next, so that row expects a single
        // quad at the start of the movement.
        m_app.m_fBlurStep = c.blurStep;
        m_app.m_fBlurLength = c.blurLength;
        m_app.m_nFields = c.fields;
        m_app.m_bHalfFrame = static_cast<unsigned char>(c.halfFrame);
        CEmitter* e = NewEmitter();
        CParticle* p = AddParticle(e, NewType(AddShape(64, 64)), 100, 60, 2);
        // Only x differs from the current state, so all sub-frames lie on the row that
        // MarkedPositions reads.
        p->m_fPrevX = 20;
        ClearTo(kBlack);
        e->DrawMB(0, 0, -1, -1, c.t);
        EXPECT_EQ(MarkedPositions(Grab()), c.xs);
    }
}

// Each sub-frame is drawn with the blur step times the blur alpha: 0.25 * 2 = 0.5, or about 128 on
// black. With the alternate background an alpha shape gets the step alone, 0.25, while a colour
// shape keeps the product.
TEST_F(ParticleDrawingTest, MotionBlurScalesAlphaOverItsSubFrames)
{
    struct Case
    {
        const char* name;
        bool intense, altBackground, colourShape;
        double alpha;
    };
    // Blur step 0.25, blur alpha 2.
    const Case CASES[] = {
        {"normal", false, false, true, 0.5},
        {"additive", true, false, true, 0.5},
        {"alternate background, colour shape", false, true, true, 0.5},
        {"alternate background, alpha shape", false, true, false, 0.25},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.name);
        m_app.m_fBlurStep = 0.25f;
        m_app.m_fBlurAlpha = 2.0f;
        m_app.m_bAltBackground = c.altBackground ? 1 : 0;
        CEmitter* e = NewEmitter();
        CParticle* p = AddParticle(e, NewType(AddShape(64, 64, c.colourShape), c.intense), 100, 60, 4);
        p->m_fPrevX = 20; // sub-frames at 20, 40, 60, 80 do not overlap
        ClearTo(kBlack);
        e->DrawMB(0, 0, -1, -1, -1);
        // x = 40 is the second sub-frame. Since no other quad reaches it, the value is the alpha
        // of one sub-frame and not a sum.
        EXPECT_NEAR(At(Grab(), 40, 60)[0], 255 * c.alpha, 1);
    }
}

TEST_F(ParticleDrawingTest, DescendingOrderPutsTheOldestOnTop)
{
    CEmParticleType* type = NewType(AddShape(64, 64));
    for (const int ascending : {1, 0})
    {
        CEmitter* e = NewEmitter();
        e->m_bDrawAscending = ascending;
        // Red is added first and is thus the oldest. Both quads are opaque and cover the same
        // pixels, so the colour that remains is the one drawn last: blue in ascending order, red
        // in descending order.
        AddParticle(e, type, 80, 60, 10, {255, 0, 0, 255});
        AddParticle(e, type, 80, 60, 10, {0, 0, 255, 255});
        ClearTo(kBlack);
        e->Draw(0, 0, -1, -1);
        const RGBA top = At(Grab(), 80, 60);
        EXPECT_EQ(top[0] == 255, ascending == 0) << "ascending " << ascending;
    }
}

TEST_F(ParticleDrawingTest, CullingSkipsParticlesOutsideTheView)
{
    // View centred at (80, 60) with half size 10: a particle of size 4 at +30 lies beyond
    // 10 + 1.5 * 4; culling off draws it.
    CEmitter* e = NewEmitter();
    AddParticle(e, NewType(AddShape(64, 64)), 30, 0, 4);
    for (const int w : {10, -1})
    {
        ClearTo(kBlack);
        // The particle's x of 30 is relative to the origin, so it appears at 80 + 30 = 110. A
        // negative width alone turns culling off, even though the height is still 10.
        e->Draw(80, 60, w, 10);
        EXPECT_EQ(At(Grab(), 110, 60)[0] != 0, w < 0) << "w " << w;
    }
}

// The offset is added before the turn: (20 + 20, 0) turned by 90 degrees lies 40 above the origin,
// at (80, 20). Turning first and adding the offset afterwards would give (100, 40) instead.
TEST_F(ParticleDrawingTest, LayerOffsetAndAngleMoveProjectParticles)
{
    CLayer layer;
    layer.m_fOffsetX = 20;
    layer.m_fAngle = 90;
    CEmitter* e = NewEmitter(&layer);
    AddParticle(e, NewType(AddShape(64, 64)), 20, 0, 3);
    ClearTo(kBlack);
    e->Draw(80, 60, -1, -1);
    // (20 + 20, 0) turned by the layer angle in the y-down stage: straight up.
    const SBox box = Box(Grab(), kBlack);
    EXPECT_EQ(box.x0 + box.Width() / 2, 80);
    EXPECT_EQ(box.y0 + box.Height() / 2, 20);
}

TEST_F(ParticleDrawingTest, NothingDrawnWhenHiddenInactiveOrTheFreeTemplateIsHidden)
{
    CEmParticleType* type = NewType(AddShape(64, 64));
    // One template serves all cases, so the flag that hides it is set again in each pass of the
    // loop.
    CEmitterType tmpl;
    tmpl.m_free.m_fEmVisibility = 1.0f;
    struct Case
    {
        const char* name;
        float active;
        int visible, shown;
        bool drawn;
    };
    const Case CASES[] = {
        {"shown", 1, 1, 1, true},
        {"inactive", 0, 1, 1, false},
        {"hidden", 1, 0, 1, false},
        {"free template hidden", 1, 1, 0, false},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.name);
        CEmitter* super = NewEmitter();
        super->m_bSuperEmitter = 1;
        super->m_fActive = c.active;
        super->m_bVisible = c.visible;
        auto* fe = new CEmitter;
        fe->m_bFreeEmitter = 1;
        fe->m_bInProject = 1;
        fe->m_pEmitterType = &tmpl;
        fe->m_fe.m_pParent = super;
        // The particle belongs to the free emitter, but Draw is called on the super emitter. The
        // pixel is therefore lit only if drawing passes on through this list, and the super
        // emitter's own flags must stop that.
        super->m_arrFreeEmitters.Add(fe);
        tmpl.m_free.m_bShown = c.shown;
        AddParticle(fe, type, 80, 60, 10);
        ClearTo(kBlack);
        super->Draw(0, 0, -1, -1);
        EXPECT_EQ(At(Grab(), 80, 60)[0] != 0, c.drawn);
    }
}

// The scene the batched drawing must reproduce, drawn one GL_QUADS at a time with the
// matrix stack.
void DrawQuadByQuad(const CEmitter& e, const std::vector<CEmParticleType*>& types, int x0, int y0)
{
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    // List order is drawing order here. It matters because the quads overlap and normal blending
    // depends on what is already there.
    for (int i = 0; i < e.m_arrParticles.GetSize(); ++i)
    {
        const auto* p = static_cast<const CParticle*>(e.m_arrParticles[i]);
        const CEmParticleType* type = p->m_pType;
        const CTexture* f = type->m_pShape->GetFrame(0);
        const int index = m_app.TexturePointerToIndex(type->m_pShape, 1, 0);
        const bool add = type->m_bIntense != 0;
        // Additive types use the luminance texture and the others the colour texture, together
        // with the matching blend function below.
        glBindTexture(GL_TEXTURE_2D, add ? m_app.m_arrProjTexLum[index] : m_app.m_arrProjTexColor[index]);
        // Clamping keeps the texture's opposite edge from being filtered into the border of the
        // quad, as repeating would do.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        glBlendFunc(GL_SRC_ALPHA, add ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(p->m_nDrawR / 255.0f, p->m_nDrawG / 255.0f, p->m_nDrawB / 255.0f, p->m_nDrawA / 255.0f);
        // OpenGL applies the last matrix call to a vertex first: scale, turn, move to the
        // particle, then move to the origin. Another order would stretch the turned quad or swing
        // it around the origin.
        glLoadIdentity();
        glTranslatef(static_cast<float>(x0), static_cast<float>(y0), 0);
        glTranslatef(p->m_fX, p->m_fY, 0);
        glRotatef(p->m_fAngle, 0, 0, 1);
        glScalef(p->m_fSizeX, p->m_fSizeY, p->m_fSizeX);
        // The longer side keeps 1 and the shorter gets the ratio of the sides, so a 32 x 24 frame
        // has ay = 0.75.
        float ax = 1, ay = 1;
        if (f->m_nWidth > f->m_nHeight)
            ay = static_cast<float>(f->m_nHeight) / static_cast<float>(f->m_nWidth);
        else if (f->m_nWidth < f->m_nHeight)
            ax = static_cast<float>(f->m_nWidth) / static_cast<float>(f->m_nHeight);
        // The quad is 2 units wide, so the reference point in texture pixels is scaled by 2 /
        // width and negated to bring that point to the particle. A value of 3 on a width of 32
        // gives -0.1875. This happens before the matrix, so the shift grows with the particle and
        // turns with it.
        const float rx = type->m_fRefX * -2.0f / static_cast<float>(f->m_nWidth);
        const float ry = type->m_fRefY * -2.0f / static_cast<float>(f->m_nHeight);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(rx - ax, ry - ay);
        glTexCoord2f(0, 1);
        glVertex2f(rx - ax, ry + ay);
        glTexCoord2f(1, 1);
        glVertex2f(rx + ax, ry + ay);
        glTexCoord2f(1, 0);
        glVertex2f(rx + ax, ry - ay);
        glEnd();
    }
    // Matrix and switches are put back, so that later clearing and drawing do not inherit the last
    // particle's place or its blending.
    glLoadIdentity();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
}

TEST_F(ParticleDrawingTest, BatchedDrawingMatchesQuadByQuad)
{
    // A patterned texture so that texture coordinates and orientation count.
    std::vector<CEmParticleType*> types;
    for (int k = 0; k < 3; ++k)
    {
        // The shapes are 16 x 32, 32 x 24 and 48 x 16, so both branches of the aspect correction
        // are used. The third is additive, and the second and third have a reference point off the
        // centre.
        CMultiTexture* shape = AddShape(16 + 16 * k, 32 - 8 * k);
        CTexture* f = shape->GetFrame(0);
        for (int i = 0; i < f->m_nWidth * f->m_nHeight * 4; ++i)
            f->m_pPixels[i] = static_cast<unsigned char>((i * 37 + k * 11) & 0xFF);
        types.push_back(NewType(shape, k == 2));
        types.back()->m_fRefX = static_cast<float>(k * 3);
    }
    m_app.BuildLocalTextures();
    CEmitter* e = NewEmitter();
    uint32_t seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after a few
        // numbers. The fixed seed lets a failure be repeated.
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
    };
    for (int i = 0; i < 300; ++i)
    {
        // C++ leaves the order in which these arguments are evaluated to the compiler, so another
        // build may get other particles. The comparison does not depend on that, as both pictures
        // are drawn from the same emitter.
        CParticle* p =
            AddParticle(e, types[static_cast<size_t>(next(3))], static_cast<float>(next(140)) - 70.0f,
                        static_cast<float>(next(100)) - 50.0f, 2.0f + static_cast<float>(next(80)) / 10.0f,
                        {static_cast<uint8_t>(next(256)), static_cast<uint8_t>(next(256)),
                         static_cast<uint8_t>(next(256)), static_cast<uint8_t>(next(256))});
        p->m_fAngle = static_cast<float>(next(360));
    }
    ClearTo({30, 30, 30, 255});
    e->Draw(80, 60, -1, -1);
    const CTestImage batched = Grab();
    ClearTo({30, 30, 30, 255});
    // Same origin and same background as the batched picture, so the way of drawing is the only
    // difference.
    DrawQuadByQuad(*e, types, 80, 60);
    const CTestImage reference = Grab();
    const SImageDiff diff = DiffImages(batched, reference, 1);
    EXPECT_EQ(diff.nPixelsOver, 0) << "max difference " << diff.nMaxDiff << " first at " << diff.xFirst
                                   << ", " << diff.yFirst;
}

// Quads go through the drawable's vertex buffer, which is refilled for every batch; without a
// current drawable they go through client arrays. Enough quads of one texture and blend to
// fill the buffer more than twice must draw the same pixels both ways, so no batch overwrote
// vertices a draw before it still needed.
TEST_F(ParticleDrawingTest, VertexBufferDrawsWhatClientArraysDraw)
{
    CMultiTexture* shape = AddShape(8, 8);
    CTexture* f = shape->GetFrame(0);
    for (int i = 0; i < f->m_nWidth * f->m_nHeight * 4; ++i)
        f->m_pPixels[i] = static_cast<unsigned char>((i * 53) & 0xFF);
    m_app.BuildLocalTextures();
    // A single type keeps texture and blend function the same throughout, so no change of state
    // splits the quads into small batches.
    CEmParticleType* type = NewType(shape);
    CEmitter* e = NewEmitter();
    uint32_t seed = 777;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
    };
    // 9000 quads have 36000 vertices. They overlap heavily and differ in colour, so a lost or
    // overwritten batch changes the picture.
    for (int i = 0; i < 9000; ++i)
    {
        CParticle* p =
            AddParticle(e, type, static_cast<float>(next(160)) - 80.0f, static_cast<float>(next(120)) - 60.0f,
                        1.0f + static_cast<float>(next(40)) / 10.0f,
                        {static_cast<uint8_t>(next(256)), static_cast<uint8_t>(next(256)),
                         static_cast<uint8_t>(next(256)), static_cast<uint8_t>(next(256))});
        p->m_fAngle = static_cast<float>(next(360));
    }
    ClearTo({30, 30, 30, 255});
    e->Draw(80, 60, -1, -1);
    const CTestImage buffered = Grab();

    // The drawable's framebuffer stays bound; only the layer's notion of it is gone.
    ClearTo({30, 30, 30, 255});
    CGLDrawable::ForgetCurrent();
    e->Draw(80, 60, -1, -1);
    // The drawable is made current again before the picture is read, and for whatever is drawn
    // after this test.
    m_dc.MakeCurrent();
    const CTestImage client = Grab();

    // No difference is allowed, since both ways receive the same quads in the same order.
    const SImageDiff diff = DiffImages(buffered, client, 0);
    EXPECT_EQ(diff.nPixelsOver, 0) << "max difference " << diff.nMaxDiff << " first at " << diff.xFirst
                                   << ", " << diff.yFirst;
}

// Numbers below n, the same sequence on every run.
class CRepeatableRandom
{
public:
    explicit CRepeatableRandom(uint32_t seed) : m_nSeed(seed) {}
    int operator()(int n)
    {
        m_nSeed = m_nSeed * 1103515245u + 12345u;
        // Gives 0 to n - 1; n must be above 0, because the remainder by 0 is undefined. The
        // multiplication above is unsigned and wraps by definition.
        return static_cast<int>((m_nSeed >> 8) % static_cast<uint32_t>(n));
    }

private:
    uint32_t m_nSeed;
};

// Where several textures are bound side by side and a quad picks its unit, every texture
// format must come out as fixed-function GL_MODULATE draws it on unit 0 (the path taken
// without a drawable): colour frames (RGBA), alpha frames (ALPHA: the vertex colour with the
// texture's alpha), the additive pass's luminance, the matte's alpha and black images, and a
// frame without an image (the vertex colour alone). More textures than units, interleaved,
// so the units are filled afresh while a scene draws.
TEST_F(ParticleDrawingTest, TextureUnitsDrawEveryFormatAsFixedFunctionDoes)
{
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer != nullptr && std::strstr(renderer, "llvmpipe") != nullptr)
    {
        // Without the program both drawings below could take the same path and agree without
        // testing anything. On this software renderer it is therefore required, while on others
        // the comparison runs either way.
        ASSERT_NE(LvQuadUnitsProgram(), 0u);
    }
    std::vector<CEmParticleType*> normal, additive;
    for (int k = 0; k < 21; ++k)
    {
        // Even k are colour frames and odd k alpha frames, 11 and 10 of them, so neighbouring
        // textures differ in format as well as in size.
        const bool colour = k % 2 == 0;
        CMultiTexture* shape = AddShape(8 + 4 * (k % 5), 24 - 3 * (k % 4), colour);
        CTexture* f = shape->GetFrame(0);
        // The length comes from the frame's own row size, because an alpha frame need not have
        // four bytes per pixel.
        const int bytes = f->m_nRowBytes * f->m_nHeight;
        for (int i = 0; i < bytes; ++i)
            f->m_pPixels[i] = static_cast<unsigned char>((i * 29 + k * 71) & 0xFF);
        // Has to follow the fill, which takes its length from this field, and come before
        // BuildLocalTextures, which then finds no rows to upload.
        if (k == 20)
            f->m_nRowBytes = 0; // nothing uploaded for this frame
        normal.push_back(NewType(shape));
        // Made from the same shape as the normal type, so one frame is drawn both with its
        // ordinary texture and with the one of the additive pass.
        additive.push_back(NewType(shape, true));
    }
    m_app.BuildLocalTextures();

    struct Case
    {
        const char* name;
        bool withAdditive, matte;
    };
    const Case CASES[] = {
        {"one blend function", false, false},
        {"blend functions interleaved", true, false},
        {"alpha matte", true, true},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.name);
        CEmitter* e = NewEmitter();
        // Created anew with the same seed, so a case does not depend on those that ran before it.
        CRepeatableRandom next(4242);
        for (int i = 0; i < 600; ++i)
        {
            const size_t k = static_cast<size_t>(next(21));
            // next(2) is called only when additive types are wanted, so the first case uses fewer
            // numbers and gets a different scene from the other two.
            CEmParticleType* type = c.withAdditive && next(2) == 1 ? additive[k] : normal[k];
            CParticle* p = AddParticle(e, type, static_cast<float>(next(160)) - 80.0f,
                                       static_cast<float>(next(120)) - 60.0f,
                                       1.0f + static_cast<float>(next(90)) / 10.0f,
                                       {static_cast<uint8_t>(next(256)), static_cast<uint8_t>(next(256)),
                                        static_cast<uint8_t>(next(256)), static_cast<uint8_t>(next(256))});
            p->m_fAngle = static_cast<float>(next(360));
        }
        // Clearing is part of the drawing, so both runs start from the same background; blending
        // would otherwise carry the first picture into the second.
        const auto draw = [&] {
            ClearTo({30, 60, 90, 128});
            if (c.matte)
                e->DrawAlpha(80, 60, -1, -1, 1.0f);
            else
                e->Draw(80, 60, -1, -1);
        };
        draw();
        const CTestImage units = Grab();
        // From here to MakeCurrent the same scene is drawn without a current drawable, which
        // selects the fixed-function path for the reference.
        CGLDrawable::ForgetCurrent();
        draw();
        m_dc.MakeCurrent();
        const CTestImage fixedFunction = Grab();
        const SImageDiff diff = DiffImages(units, fixedFunction, 0);
        EXPECT_EQ(diff.nPixelsOver, 0)
            << "max difference " << diff.nMaxDiff << " first at " << diff.xFirst << ", " << diff.yFirst;
    }
}

} // namespace
