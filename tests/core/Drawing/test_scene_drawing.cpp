/*
 * Draws forces, deflectors, emitters and a blocker with OpenGL and checks the pixels that come
 * out. A test clears the picture, sets up an object and usually its layer, calls DrawGL for the
 * object itself or ShowGL for its editing handles, then calls Grab. Only after Grab may the result
 * be read, through Stage or through the fixture's m_image. Most tests compare chosen pixels with a
 * table, while the last two draw the same handles twice, directly and inside an StHandleBatch, and
 * compare the whole pictures. Tables and helpers work in screen coordinates, with y growing
 * downwards.
 */
#include "CDeflector.h"
#include "CEPoint.h"
#include "CBlocker.h"
#include "CEmitter.h"
#include "CForce.h"
#include "CKey.h"
#include "CLayer.h"
#include "LvGeometry.h"
#include "LvHandleDrawing.h"
#include "LvKeyArrays.h"
#include "LvMotionPath.h"
#include "scene_gl_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
class SceneDrawingTest : public SceneGLTest
{
protected:
    // Each listed pixel lit in its colour, or left at the background.
    struct SPixel
    {
        std::string strWhat;
        int x, y;
        RGBA colour; // {0, 0, 0} for a pixel that stays as the background
    };

    // Entries with zero red, green and blue must match the background within the tolerance. Other
    // entries go through BlendedToward, which is given both the background and the entry's colour,
    // because a smoothed line may cover a pixel only in part. The background passed here has to be
    // the colour the test cleared to.
    void ExpectPixels(const std::vector<SPixel>& pixels, RGBA background = {0, 0, 0, 255}, int tolerance = 12)
    {
        for (const auto& p : pixels)
        {
            // Alpha is left out of the test, so kNone, with alpha 255, still means an untouched
            // pixel. It also means that a pixel expected to be truly black on another background
            // can't be written as zero; ForceHandles uses {1, 1, 1} for its shadow.
            const bool dark = p.colour[0] == 0 && p.colour[1] == 0 && p.colour[2] == 0;
            const RGBA actual = Stage(p.x, p.y);
            if (dark)
                EXPECT_TRUE(NearColor(actual, background, tolerance))
                    << p.strWhat << " at " << p.x << "," << p.y;
            else
                EXPECT_TRUE(BlendedToward(actual, background, p.colour, tolerance))
                    << p.strWhat << " at " << p.x << "," << p.y;
        }
    }

    // Draws the handles one by one, then in one batch, over grey: the pictures agree to one
    // level in at most a hundredth of the lit pixels, and at least minLit pixels are lit.
    void ExpectBatchedLikeOneByOne(const std::function<void()>& drawAll, int minLit)
    {
        // Handles have black shadows as well as bright lines. On a black background the shadows
        // would vanish, and a batch that lost them would still match.
        const RGBA grey = {60, 60, 60, 255};
        Clear(grey);
        drawAll();
        Grab();
        // A copy is needed because the second Grab puts the batched picture into m_image.
        const CTestImage oneByOne = m_image;
        Clear(grey);
        {
            // The inner block ends the batch's lifetime before Grab, so the picture is read only
            // once the batch is finished. Moving Grab inside the block could read a picture that
            // lacks gathered handles.
            const StHandleBatch batch;
            drawAll();
        }
        // Grab runs with an identity modelview matrix, whatever matrix was in place when the batch
        // ended.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        Grab();

        // lit is counted in the one-by-one picture alone; a pixel that only the batch draws adds
        // to different and widest, not to lit.
        int lit = 0, different = 0, widest = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const RGBA a = oneByOne.Pixel(x, y), b = m_image.Pixel(x, y);
                // With tolerance 0, a pixel darker than the grey counts as lit too, so shadows are
                // included.
                lit += NearColor(a, grey, 0) ? 0 : 1;
                int d = 0;
                for (int k = 0; k < 3; ++k)
                    d = std::max(d, std::abs(a[k] - b[k]));
                different += d > 0 ? 1 : 0;
                widest = std::max(widest, d);
            }
        // Two empty pictures would agree perfectly, so this check keeps the comparison from
        // passing when nothing is drawn. The count must exceed minLit, not just reach it.
        EXPECT_GT(lit, minLit) << "the objects are drawn";
        EXPECT_LE(widest, 1) << different << " pixels differ";
        // The division is between integers: 1550 lit pixels allow 15 different ones.
        EXPECT_LE(different, lit / 100) << "pixels differ, by up to " << widest;
    }
};

// Its zero red, green and blue send an entry to the background check in ExpectPixels, whatever
// background was passed.
constexpr RGBA kNone = {0, 0, 0, 255};
constexpr RGBA kForceGrey = {220, 220, 220, 255};
constexpr RGBA kDeflectorGrey = {180, 180, 180, 255};
} // namespace

// The force is centred on (100, 100) in each case once position, offset and origin are added,
// except in the offset case, where it is at (120, 110). A 50 x 30 rectangle then has its edges at
// x = 75 and 125 and y = 85 and 115. Positive angles turn anticlockwise on the screen: at 90 the
// arrow points up.
TEST_F(SceneDrawingTest, ForceRectangleAndArrow)
{
    struct
    {
        std::string strWhat;
        // fAngle turns the rectangle together with its arrow, while fDirection turns the arrow
        // within it.
        float fX, fY, fAngle, fDirection;
        float fOffsetX, fOffsetY, fLayerAngle;
        // The drawing origin, handed to DrawGL. In the last case it is (100, 100) with the force
        // at (0, 0), so a layer angle of 90 must give the same picture as the force's own angle of
        // 90.
        int nOriginX, nOriginY;
        std::vector<SPixel> pixels;
    } cases[] = {
        {"a 50 x 30 rectangle, arrow to the right",
         100,
         100,
         0,
         0,
         0,
         0,
         0,
         0,
         0,
         {{"left edge", 75, 100, kForceGrey},
          {"right edge", 125, 100, kForceGrey},
          {"top edge", 100, 85, kForceGrey},
          {"bottom edge", 100, 115, kForceGrey},
          {"inside", 90, 100, kNone},
          {"outside left", 74, 100, kNone},
          {"outside below", 100, 116, kNone},
          {"arrow base", 100, 95, kForceGrey},
          {"arrow side towards the tip", 105, 95, kForceGrey},
          {"arrow side below", 105, 105, kForceGrey},
          {"nothing behind the base", 95, 95, kNone}}},
        {"direction 180 turns only the arrow",
         100,
         100,
         0,
         180,
         0,
         0,
         0,
         0,
         0,
         {{"left edge", 75, 100, kForceGrey},
          {"arrow side towards the tip", 95, 95, kForceGrey},
          {"arrow side below", 95, 105, kForceGrey},
          {"no arrow on the right", 105, 95, kNone}}},
        {"angle 90 stands the rectangle up",
         100,
         100,
         90,
         0,
         0,
         0,
         0,
         0,
         0,
         {{"top edge", 100, 75, kForceGrey},
          {"left edge", 85, 110, kForceGrey},
          {"old left edge", 75, 100, kNone},
          {"arrow points up", 95, 95, kForceGrey},
          {"arrow base", 105, 100, kForceGrey},
          {"not below", 105, 105, kNone}}},
        {"the layer offset moves it",
         100,
         100,
         0,
         0,
         20,
         10,
         0,
         0,
         0,
         {{"left edge", 95, 110, kForceGrey},
          {"old left edge", 75, 100, kNone},
          {"bottom edge", 120, 125, kForceGrey}}},
        {"the layer angle turns it about the drawing origin",
         0,
         0,
         0,
         0,
         0,
         0,
         90,
         100,
         100,
         {{"top edge", 100, 75, kForceGrey},
          {"left edge", 85, 110, kForceGrey},
          {"old left edge", 75, 100, kNone}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strWhat);
        Clear();
        // Declared before the force, which keeps a plain pointer to it, so the layer is destroyed
        // after the force.
        CLayer layer;
        layer.m_fOffsetX = c.fOffsetX;
        layer.m_fOffsetY = c.fOffsetY;
        layer.m_fAngle = c.fLayerAngle;
        CForce force(c.fX, c.fY);
        // Only the height is set, so the width of 50 that the expected edges rely on is the one a
        // new CForce starts with.
        force.m_fHeight = 30;
        force.m_fAngle = c.fAngle;
        force.m_fDirection = c.fDirection;
        force.m_pLayer = &layer;
        force.DrawGL(c.nOriginX, c.nOriginY);
        Grab();
        ExpectPixels(c.pixels);
    }
}

// The points are relative to the deflector at (100, 100), so unturned they lie at (60, 100), (140,
// 100) and (140, 130). A closing segment would run from the last back to the first, through (100,
// 115), which must stay dark. At an angle of 90 a point (x, y) goes to (y, -x): the last one lands
// on (130, 60), and the second segment then passes (115, 60).
TEST_F(SceneDrawingTest, DeflectorSegments)
{
    struct
    {
        std::string strWhat;
        float fAngle, fOffsetY;
        std::vector<SPixel> pixels;
    } cases[] = {
        {"two segments, not closed",
         0,
         0,
         {{"first segment", 100, 100, kDeflectorGrey},
          {"second segment", 140, 115, kDeflectorGrey},
          {"beside the first", 100, 101, kNone},
          {"no closing segment", 100, 115, kNone},
          {"past the first point", 58, 100, kNone}}},
        {"the layer offset moves it",
         0,
         20,
         {{"first segment", 100, 120, kDeflectorGrey}, {"old place", 100, 100, kNone}}},
        {"the angle turns the points about the origin",
         90,
         0,
         {{"first segment upright", 100, 80, kDeflectorGrey},
          {"second segment", 115, 60, kDeflectorGrey},
          {"old first segment", 80, 100, kNone}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strWhat);
        Clear();
        CLayer layer;
        layer.m_fOffsetY = c.fOffsetY;
        CDeflector d(100, 100);
        d.m_pLayer = &layer;
        d.m_fAngle = c.fAngle;
        for (auto [x, y] : {std::pair{-40.0f, 0.0f}, std::pair{40.0f, 0.0f}, std::pair{40.0f, 30.0f}})
            d.m_arrPoints.Add(new CEPoint(x, y));
        d.DrawGL(0, 0);
        Grab();
        ExpectPixels(c.pixels);
    }
}

// The bright colour needs both conditions: the force is selected and its layer is the current one.
// A new CLayer counts as layer 1 here, so passing 0 as the current layer gives the plain colour
// even to a selected force.
TEST_F(SceneDrawingTest, ForceHandles)
{
    const RGBA grey = {60, 60, 60, 255};
    const RGBA plain = {150, 0, 150, 255};
    const RGBA bright = {220, 0, 220, 255};
    // One level above zero, since ExpectPixels would take {0, 0, 0} to mean the grey background.
    const RGBA black = {1, 1, 1, 255}; // the shadow, as opposed to the background
    struct
    {
        std::string strWhat;
        int nCurrentLayer, bSelected;
        RGBA colour;
    } cases[] = {
        {"unselected", 1, 0, plain},
        {"selected on the current layer", 1, 1, bright},
        {"selected on another layer", 0, 1, plain},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strWhat);
        Clear(grey);
        CLayer layer;
        CForce force(100, 100);
        force.m_fHeight = 30;
        force.m_pLayer = &layer;
        force.m_bSelected = c.bSelected;
        // A straight path of 40 frames over 40 pixels, and a curved key with its in-tangent.
        Lv_DeleteObjects(force.m_arrPath);
        // One frame per pixel puts the half-way dot, frame 20, at x = 40.
        PushKey(force.m_arrPath, 0, 20, 150);
        PushKey(force.m_arrPath, 40, 60, 150);
        CKey* curved = PushKey(force.m_arrPath, 80, 160, 150, true);
        // The tangent is an offset from the key: (160, 150) plus (-20, -20) gives the end at (140,
        // 130). The mirrored point (180, 170) must stay grey.
        curved->m_fInX = -20;
        curved->m_fInY = -20;
        force.ShowGL(c.nCurrentLayer, 0, 0, 1.0f);
        Grab();
        // Grey entries are not zero, so they take the BlendedToward branch with the background and
        // the colour equal. The corner handle sits at half the size from the centre: 100 + 25 and
        // 100 + 15.
        ExpectPixels({{"centre square", 97, 100, c.colour},
                      {"inside the square", 99, 100, grey},
                      {"rectangle", 75, 100, c.colour},
                      {"shadow one pixel right and down", 76, 101, black},
                      {"corner handle", 125, 115, c.colour},
                      {"corner handle is 4 pixels", 124, 114, c.colour},
                      {"first path key", 20, 150, c.colour},
                      {"a dot half-way", 40, 150, c.colour},
                      {"in-tangent end", 140, 130, c.colour},
                      {"no out-tangent on the last key", 180, 170, grey},
                      {"no dot off the path", 40, 140, grey}},
                     grey, 12);
    }
}

// The two points lie at (60, 100) and (140, 100). The left sides of the octagons around a vertex
// are 5 and 2 pixels from it, hence x = 55 and 58 for the first and 135 and 138 for the second.
// The band runs at the thickness of 10 on both sides of the line, at y = 90 and 110.
TEST_F(SceneDrawingTest, DeflectorHandles)
{
    const RGBA grey = {60, 60, 60, 255};
    const RGBA plain = {155, 20, 20, 255};
    const RGBA bright = {255, 100, 100, 255};
    struct
    {
        std::string strWhat;
        int bSelected;
        RGBA colour;
        // Expected colour of the big octagon around the picked point; the small one keeps the
        // colour of the other handles.
        RGBA picked;
    } cases[] = {
        {"unselected", 0, plain, plain},
        {"selected, second point picked", 1, bright, {255, 160, 160, 255}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strWhat);
        Clear(grey);
        CLayer layer;
        CDeflector d(100, 100);
        d.m_pLayer = &layer;
        d.m_bSelected = c.bSelected;
        // The index counts from 0, so this is the second point. It is set in the unselected case
        // too, which shows that a picked point stands out only while the deflector is selected.
        d.m_nSelPoint = 1;
        d.m_fThickness = 10;
        d.m_arrPoints.Add(new CEPoint(-40, 0));
        d.m_arrPoints.Add(new CEPoint(40, 0));
        d.ShowGL(1, 0, 0, 1.0f);
        Grab();
        ExpectPixels({{"centre octagon", 97, 100, c.colour},
                      {"band above", 100, 90, c.colour},
                      {"band below", 100, 110, c.colour},
                      {"the line itself is not drawn", 80, 104, grey},
                      {"big vertex octagon", 55, 100, c.colour},
                      {"small vertex octagon", 58, 100, c.colour},
                      {"picked vertex, big octagon", 135, 100, c.picked},
                      {"picked vertex, small octagon", 138, 100, c.colour}},
                     grey, 12);
    }
}

TEST_F(SceneDrawingTest, HandlesFollowTheLayer)
{
    Clear();
    CLayer layer;
    // The offset is added before the layer's turn: 50 + 10 gives (60, 0), which then turns to (0,
    // -60) about the origin, or (100, 40) on the screen. Turning first would put the force
    // elsewhere.
    layer.m_fOffsetX = 10;
    layer.m_fAngle = 90;
    CForce force(50, 0);
    force.m_pLayer = &layer;
    // Without path keys, the marks drawn belong to the force's own handles, so none from a path
    // can light the pixels checked below.
    Lv_DeleteObjects(force.m_arrPath);
    force.ShowGL(0, 100, 100, 1.0f);
    Grab();
    // (60, 0) from the origin, turned as the stage turns mouse points into the layer.
    float x = 0, y = 0;
    Lv_RotatePoint(60, 0, 90, x, y);
    // Rounded, not cut off, because the turn may leave a value such as -59.99999, which a plain
    // cast would make -59.
    const int cx = 100 + static_cast<int>(std::lround(x));
    const int cy = 100 + static_cast<int>(std::lround(y));
    EXPECT_EQ(cy, 40);
    EXPECT_TRUE(NearColor(Stage(cx - 3, cy), {150, 0, 150, 255}, 12));
    // The left side of the centre square would be here, at 160 - 3, if the layer's angle were
    // ignored.
    EXPECT_LT(Brightness(Stage(157, 100)), 10);
}

// The arc has a radius of 9 around (100, 100). A range of 90 about angle 0 spans 45 degrees to
// each side, so one end line passes through (105, 95) on its way to the centre, and the far side
// at (91, 100) stays grey.
TEST_F(SceneDrawingTest, EmitterHandles)
{
    const RGBA grey = {60, 60, 60, 255};
    const RGBA plain = {100, 100, 100, 255};
    const RGBA bright = {200, 200, 200, 255};
    struct
    {
        std::string strWhat;
        int nShape;
        float fRange;
        int bSelected;
        std::vector<SPixel> pixels;
    } cases[] = {
        {"point, full range",
         kShapePoint,
         360,
         0,
         {{"small marker", 97, 100, plain}, {"big marker", 94, 100, plain}, {"arc", 100, 91, plain}}},
        {"point, 90 degrees about 0",
         kShapePoint,
         90,
         1,
         {{"arc", 109, 100, bright},
          {"a line to the centre", 105, 95, bright},
          {"no arc on the other side", 91, 100, grey}}},
        {"area",
         kShapeArea,
         360,
         0,
         {{"rectangle", 100, 80, plain},
          {"corner handle", 140, 120, plain},
          {"no ellipse", 140, 100, plain}}},
        {"ellipse",
         kShapeEllipse,
         360,
         0,
         {{"width handle", 140, 100, plain},
          {"height handle", 100, 120, plain},
          {"outline at the top", 100, 80, plain},
          {"inside", 120, 110, grey}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strWhat);
        Clear(grey);
        CLayer layer;
        CEmitter emitter(100, 100);
        emitter.m_pLayer = &layer;
        emitter.m_nShape = c.nShape;
        emitter.m_fEmitRange = c.fRange;
        emitter.m_fEmitAngle = 0;
        // An area's width and height are full sizes, an ellipse's are measured from the centre. So
        // 80 x 40 for the area and 40 x 20 for the ellipse both reach x = 140 and y = 120.
        emitter.m_fWidth = c.nShape == kShapeArea ? 80.0f : 40.0f;
        emitter.m_fHeight = c.nShape == kShapeArea ? 40.0f : 20.0f;
        emitter.m_bSelected = c.bSelected;
        emitter.ShowGL(1, 0, 0, 1.0f);
        Grab();
        ExpectPixels(c.pixels, grey, 12);
    }
}

TEST_F(SceneDrawingTest, AFullEmissionRangeHasNoLinesToTheCentre)
{
    // The arc's two ends meet at (91, 100); lines to the centre would run along y = 100.
    auto lineBrightness = [this](float range) {
        Clear();
        CEmitter emitter(100, 100);
        emitter.m_fEmitRange = range;
        emitter.m_fEmitAngle = 0;
        emitter.ShowGL(1, 0, 0, 1.0f);
        Grab();
        // These two pixels lie between the arc at x = 91 and the left side of the big marker at x
        // = 94, where a line from the arc's end to the centre must pass.
        return Brightness(Stage(92, 100)) + Brightness(Stage(93, 100));
    };
    const int full = lineBrightness(360);
    const int almost = lineBrightness(359.5f); // a whole-degree range of 359
    // Comparing two ranges, instead of expecting darkness, allows for light that the arc and
    // marker themselves may leave on these pixels.
    EXPECT_GT(almost, full + 100) << full << " vs " << almost;
}

// The stage gathers every object's handles and draws them in a few calls: the picture must be
// the one the objects draw one by one, with their overlaps, shadows, picked points, paths and
// tangents. The points are placed by the CPU instead of by GL's matrix, and the last bit of a
// float may differ: a few smoothed edge pixels may be one level off, none more.
TEST_F(SceneDrawingTest, BatchedHandlesDrawTheSamePictureAsOneByOne)
{
    // The layers with fractional offsets, a turn and a zoom put points between whole pixels, where
    // a small difference in the computed position can show in smoothed edges.
    struct
    {
        std::string strWhat;
        float fLayerAngle, fOffsetX, fOffsetY;
        int nOriginX, nOriginY;
        float fZoom;
    } cases[] = {
        {"plain layer", 0, 0, 0, 0, 0, 1.0f},
        {"moved layer at zoom 2", 0, 12.5f, -7.25f, 20, -10, 2.0f},
        {"turned and moved layer at zoom 0.5", 25, 12.5f, -7.25f, 10, 20, 0.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strWhat);
        CLayer layer;
        layer.m_fAngle = c.fLayerAngle;
        layer.m_fOffsetX = c.fOffsetX;
        layer.m_fOffsetY = c.fOffsetY;
        // Objects that overlap, so a change of order would show.
        std::vector<std::unique_ptr<CEmitter>> emitters;
        const int shapes[] = {kShapePoint, kShapeEllipse, kShapeArea, kShapeLine};
        for (int i = 0; i < 4; ++i)
        {
            // Neighbours are 25 apart in x and 9 in y, less than the width of 40 and the height of
            // 24 set below.
            auto e = std::make_unique<CEmitter>(60.0f + 25.0f * static_cast<float>(i),
                                                70.5f + 9.0f * static_cast<float>(i));
            e->m_pLayer = &layer;
            e->m_nShape = shapes[i];
            e->m_fEmitRange = 100;
            e->m_fEmitAngle = 30.0f * static_cast<float>(i);
            e->m_fWidth = 40;
            e->m_fHeight = 24;
            e->m_fAngle = 15;
            // The ellipse and the line emitter are selected, the point and the area are not, so
            // colours change from one emitter to the next within the batch. The line emitter
            // thereby also shows its picked middle point.
            e->m_bSelected = i % 2;
            if (shapes[i] == kShapeLine)
            {
                for (auto [x, y] : {std::pair{-30.0f, 0.0f}, std::pair{0.0f, 12.0f}, std::pair{30.0f, -5.0f}})
                    e->m_arrPoints.Add(new CEPoint(x, y));
                e->m_nSelPoint = 1;
            }
            emitters.push_back(std::move(e));
        }
        // The keys present from the start are removed first, so the emitter's motion path has just
        // the three keys added here, the middle one curved.
        Lv_DeleteObjects(emitters[0]->m_arrKeys);
        PushKey(emitters[0]->m_arrKeys, 0, 60, 70.5f);
        CKey* curved = PushKey(emitters[0]->m_arrKeys, 20, 120, 130, true);
        curved->m_fInX = -15;
        curved->m_fInY = 10;
        PushKey(emitters[0]->m_arrKeys, 30, 150, 90);

        CForce force(100, 100);
        force.m_pLayer = &layer;
        force.m_bSelected = 1;
        force.m_fHeight = 30;
        Lv_DeleteObjects(force.m_arrPath);
        PushKey(force.m_arrPath, 0, 100, 100);
        PushKey(force.m_arrPath, 25, 40, 140, true)->m_fInX = 20;
        CDeflector deflector(110, 95);
        deflector.m_pLayer = &layer;
        deflector.m_bSelected = 1;
        deflector.m_nSelPoint = 1;
        deflector.m_fThickness = 8;
        CBlocker blocker(90, 120);
        blocker.m_pLayer = &layer;
        // The deflector and the blocker get the same outline but separate CEPoint objects, so
        // neither array holds a pointer that the other one has.
        for (auto [x, y] : {std::pair{-30.0f, -10.0f}, std::pair{35.0f, -12.0f}, std::pair{10.0f, 25.0f}})
        {
            deflector.m_arrPoints.Add(new CEPoint(x, y));
            blocker.m_arrPoints.Add(new CEPoint(x, y));
        }

        // ExpectBatchedLikeOneByOne calls this twice on the same unchanged objects. The order of
        // the calls matters, since later handles cover earlier ones where they overlap.
        auto drawAll = [&] {
            for (const auto& e : emitters)
                e->ShowGL(1, c.nOriginX, c.nOriginY, c.fZoom);
            force.ShowGL(1, c.nOriginX, c.nOriginY, c.fZoom);
            deflector.ShowGL(1, c.nOriginX, c.nOriginY, c.fZoom);
            blocker.ShowGL(1, c.nOriginX, c.nOriginY, c.fZoom);
        };
        ExpectBatchedLikeOneByOne(drawAll, 1500);
    }
}

// A batch of many handles goes to the rasterizer in parts. Cut between runs of points and
// lines, at either parity, it still draws every handle once, in order: handles set apart
// show one left out, and crowded ones show lines joined across a cut.
TEST_F(SceneDrawingTest, ALargeBatchOfHandlesDrawsTheSamePictureAsOneByOne)
{
    // Both layouts have ten rows. In the crowded one the emitters are 5 to 7 wide but only 4.5
    // apart, so neighbours in a row overlap.
    struct
    {
        std::string strWhat;
        int nEmitters, nColumns;
        float fSpacingX, fSpacingY;
    } cases[] = {
        {"set apart", 100, 10, 20.0f, 20.0f},
        {"crowded", 400, 40, 4.5f, 17.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strWhat);
        CLayer layer;
        std::vector<std::unique_ptr<CEmitter>> emitters;
        const int shapes[] = {kShapePoint, kShapeEllipse, kShapeArea, kShapeEllipse};
        for (int i = 0; i < c.nEmitters; ++i)
        {
            // Fills the grid row by row: with 10 columns and a spacing of 20, emitter 57 is in
            // column 7 of row 5, at (150.5, 110.25).
            auto e = std::make_unique<CEmitter>(10.5f + c.fSpacingX * static_cast<float>(i % c.nColumns),
                                                10.25f + c.fSpacingY * static_cast<float>(i / c.nColumns));
            e->m_pLayer = &layer;
            // Shape, size, circle flag and selection follow cycles of 4, 3 and 2, so the
            // combination repeats only after 12 emitters. This varies what stands next to each
            // other along the batch.
            e->m_nShape = shapes[i % 4];
            e->m_fWidth = 5.0f + static_cast<float>(i % 3);
            e->m_fHeight = 4.0f + static_cast<float>(i % 2);
            e->m_fAngle = static_cast<float>(i % 90);
            e->m_bCircle = i % 3 == 0;
            e->m_bSelected = i % 4 == 0;
            emitters.push_back(std::move(e));
        }
        auto drawAll = [&] {
            for (const auto& e : emitters)
                e->ShowGL(1, 0, 0, 1.0f);
        };
        // The higher minimum suits the larger number of handles: a picture missing most of them
        // would fail even if both ways of drawing agreed.
        ExpectBatchedLikeOneByOne(drawAll, 8000);
    }
}
