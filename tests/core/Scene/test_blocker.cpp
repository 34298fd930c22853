#include "CBlocker.h"
#include "CDataKey.h"
#include "CEPoint.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "LvKeyArrays.h"
#include "support_scene.h"
#include "scene_gl_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
class BlockerTest : public SceneTest
{
};

void AddPoint(CBlocker& blocker, float x, float y)
{
    auto* point = new CEPoint(x, y);
    point->AddKey(0, x, y);
    blocker.m_arrPoints.Add(point);
}

// A blocker on layer with its corners, origin and image layer set.
void Shape(CBlocker& blocker, CLayer& layer, float x, float y,
           std::initializer_list<std::pair<float, float>> corners)
{
    blocker.m_fX = x;
    blocker.m_fY = y;
    blocker.m_pLayer = &layer;
    blocker.DigForImage();
    for (const auto& c : corners)
        AddPoint(blocker, c.first, c.second);
}

// Alpha of fill row y (local y from the rectangle's top), column x.
int AlphaAt(const CBlocker& blocker, int x, int y)
{
    const int row = blocker.m_nImageHeight - y;
    return blocker.Bitmap()[(row * blocker.m_nImageWidth + x) * 4 + 3];
}

std::vector<int> AlphaRow(const CBlocker& blocker, int y)
{
    std::vector<int> row;
    for (int x = 0; x < blocker.m_nImageWidth; ++x)
        row.push_back(AlphaAt(blocker, x, y));
    return row;
}

// A layer whose footage is the given picture (rows top first), loaded and shown.
void GiveFootage(CLayer& layer, int w, int h, const std::vector<uint8_t>& rgbaTopFirst)
{
    layer.m_pGWorld = std::make_unique<lvmedia::RgbaImage>();
    layer.m_pGWorld->m_nWidth = w;
    layer.m_pGWorld->m_nHeight = h;
    layer.m_pGWorld->m_arrPixels = rgbaTopFirst;
    layer.UpdateBitmap();
    layer.m_bBgLoaded = 1;
    layer.m_bShowBg = 1;
    layer.m_nBgFileCount = 1;
}
} // namespace

TEST_F(BlockerTest, BoundsAndBitmapSize)
{
    struct
    {
        const char* pszCase;
        float fX, fY, fAngle;
        std::vector<std::pair<float, float>> arrCorners;
        int nTop, nLeft, nBottom, nRight, nWidth, nHeight;
        bool bBitmap;
    } cases[] = {
        {"triangle", 50, 50, 0, {{0, 0}, {100, 0}, {0, 100}}, 50, 50, 150, 151, 101, 100, true},
        {"turned a quarter", 0, 0, 90, {{0, 0}, {10, 0}, {0, 20}}, -10, 0, 0, 21, 21, 10, true},
        {"truncated toward zero",
         -0.5f,
         0.7f,
         0,
         {{-2.9f, 0}, {3.9f, 0}, {0, 5.2f}},
         0,
         -3,
         5,
         4,
         7,
         5,
         true},
        // A 16-bit rectangle would wrap here; the 32-bit one is right and the bitmap refused.
        {"beyond 16 bits", 0, 0, 0, {{0, 0}, {40000, 0}, {0, 10}}, 0, 0, 10, 40001, 40001, 10, false},
    };
    for (const auto& c : cases)
    {
        CLayer layer;
        CBlocker blocker;
        blocker.m_fAngle = c.fAngle;
        Shape(blocker, layer, c.fX, c.fY, {});
        for (const auto& corner : c.arrCorners)
            AddPoint(blocker, corner.first, corner.second);
        m_host.m_arrMessages.clear();
        blocker.UpdateImage();
        EXPECT_EQ(blocker.m_rcBounds.top, c.nTop) << c.pszCase;
        EXPECT_EQ(blocker.m_rcBounds.left, c.nLeft) << c.pszCase;
        EXPECT_EQ(blocker.m_rcBounds.bottom, c.nBottom) << c.pszCase;
        EXPECT_EQ(blocker.m_rcBounds.right, c.nRight) << c.pszCase;
        EXPECT_EQ(blocker.m_nImageWidth, c.nWidth) << c.pszCase;
        EXPECT_EQ(blocker.m_nImageHeight, c.nHeight) << c.pszCase;
        EXPECT_EQ(blocker.Bitmap() != nullptr, c.bBitmap) << c.pszCase;
        if (!c.bBitmap)
        {
            ASSERT_EQ(m_host.m_arrMessages.size(), 1u) << c.pszCase;
            EXPECT_EQ(m_host.m_arrMessages[0].strText, "error creating blocker bitmap");
        }
    }
}

TEST_F(BlockerTest, NoPointsOrNoLayerMeansNoBitmap)
{
    CLayer layer;
    CBlocker empty;
    Shape(empty, layer, 10, 10, {});
    empty.UpdateImage();
    EXPECT_LT(empty.m_nImageWidth, 0);
    EXPECT_EQ(empty.Bitmap(), nullptr);

    CBlocker loose;
    AddPoint(loose, 0, 0);
    AddPoint(loose, 10, 10);
    loose.UpdateImage();
    EXPECT_EQ(loose.Bitmap(), nullptr);
    EXPECT_TRUE(m_host.m_arrMessages.empty());
}

TEST_F(BlockerTest, SquareFillCoversEveryPixelInsideItsOutline)
{
    // Fill row y holds the pixels between the outline's rows y - 1 and y; column x those
    // between its columns x and x + 1. The ten by ten square covers rows 1 to 10 and columns
    // 0 to 9, whole: its edges run along the pixels' own edges.
    CLayer layer;
    CBlocker blocker;
    Shape(blocker, layer, 20, 30, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    blocker.UpdateImage();
    ASSERT_EQ(blocker.m_nImageWidth, 11);
    ASSERT_EQ(blocker.m_nImageHeight, 10);

    const std::vector<int> inside = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0};
    for (int y = 1; y <= 10; ++y)
        EXPECT_EQ(AlphaRow(blocker, y), inside) << "fill row " << y;
    // The row above the outline (the last in memory, not drawn) is outside.
    EXPECT_EQ(AlphaRow(blocker, 0), std::vector<int>(11, 0));
}

TEST_F(BlockerTest, SteepEdgesGiveThePixelsTheyCrossPartialAlpha)
{
    // The left edge runs 10 rows down and 5 columns left: it crosses one pixel column in every
    // two rows, the upper row of each pair less than the lower (its error alternating between
    // -9 and -4: alpha 255 - 229 and 255 - 102); every pixel right of it is inside, up to the
    // vertical right edge. The bottom row ends in the corner pixel the left edge crosses.
    CLayer layer;
    CBlocker blocker;
    Shape(blocker, layer, 0, 0, {{5, 0}, {15, 0}, {15, 10}, {0, 10}});
    blocker.UpdateImage();
    ASSERT_EQ(blocker.m_nImageWidth, 16);
    ASSERT_EQ(blocker.m_nImageHeight, 10);
    for (int row = 1; row <= 10; ++row)
    {
        const int crossed = 4 - (row - 1) / 2;
        std::vector<int> expected(16, 0);
        expected[crossed] = row % 2 == 1 ? 26 : 153;
        for (int x = crossed + 1; x <= 14; ++x)
            expected[x] = 255;
        EXPECT_EQ(AlphaRow(blocker, row), expected) << "fill row " << row;
    }
    EXPECT_EQ(AlphaRow(blocker, 0), std::vector<int>(16, 0));
}

TEST_F(BlockerTest, FillIsDeterministicAndNeedsThreePoints)
{
    CLayer layer;
    CBlocker blocker;
    Shape(blocker, layer, 3.7f, 8.2f, {{0, 0}, {37, 5}, {21, 44}, {-6, 19}});
    blocker.UpdateImage();
    ASSERT_NE(blocker.Bitmap(), nullptr);
    const size_t bytes = static_cast<size_t>(blocker.m_nImageWidth) * (blocker.m_nImageHeight + 1) * 4;
    const std::vector<uint8_t> first(blocker.Bitmap(), blocker.Bitmap() + bytes);
    blocker.UpdateImage();
    EXPECT_EQ(std::vector<uint8_t>(blocker.Bitmap(), blocker.Bitmap() + bytes), first);
    // The middle of the shape is covered.
    EXPECT_EQ(AlphaAt(blocker, 15, 20), 255);

    CBlocker line;
    Shape(line, layer, 0, 0, {{0, 0}, {10, 10}});
    line.m_nImageWidth = 0;
    EXPECT_EQ(line.FillPolygon(0, 0), 1);
    line.UpdateImage();
    ASSERT_NE(line.Bitmap(), nullptr);
    for (int y = 0; y <= line.m_nImageHeight; ++y)
        EXPECT_EQ(AlphaRow(line, y), std::vector<int>(line.m_nImageWidth, 0));
}

TEST_F(BlockerTest, BitmapShowsTheBackgroundColourOrTheFootageUnderIt)
{
    m_app.m_nBgRed = 10;
    m_app.m_nBgGreen = 20;
    m_app.m_nBgBlue = 0x1ff; // the low byte counts
    CLayer layer;
    CBlocker blocker;
    Shape(blocker, layer, 0, 0, {{0, 0}, {3, 0}, {3, 3}, {0, 3}});
    blocker.UpdateImage();
    ASSERT_NE(blocker.Bitmap(), nullptr);
    const uint8_t* pixel = blocker.Bitmap();
    EXPECT_EQ(pixel[0], 10);
    EXPECT_EQ(pixel[1], 20);
    EXPECT_EQ(pixel[2], 255);

    // A 4 x 4 footage centred on the stage origin covers stage -2..1 in both directions; its
    // pixel at footage column c, top row t has red 10 * c + t.
    std::vector<uint8_t> footage;
    for (int t = 0; t < 4; ++t)
    {
        for (int c = 0; c < 4; ++c)
            footage.insert(footage.end(), {static_cast<uint8_t>(10 * c + t), 100, 200, 255});
    }
    GiveFootage(layer, 4, 4, footage);
    blocker.UpdateImage();
    // Bitmap row r holds stage y = 3 - r; column j stage x = j. The row is drawn over the unit
    // row just above its point's y, where the layer shows footage top row 2 + y - 1.
    struct
    {
        int nColumn, nRow;
        int nRed, nGreen;
    } cases[] = {
        {0, 3, 21, 100}, // stage (0, 0): footage column 2, top row 1
        {1, 2, 32, 100}, // stage (1, 1): footage column 3, top row 2
        {2, 2, 10, 20},  // stage (2, 1): right of the footage
        {0, 0, 10, 20},  // stage (0, 3): below the footage
    };
    for (const auto& c : cases)
    {
        const uint8_t* p = blocker.Bitmap() + (c.nRow * blocker.m_nImageWidth + c.nColumn) * 4;
        EXPECT_EQ(p[0], c.nRed) << c.nColumn << ", " << c.nRow;
        EXPECT_EQ(p[1], c.nGreen) << c.nColumn << ", " << c.nRow;
    }

    // The layer's offset, rounded to whole pixels either way, moves the blocker over other
    // footage pixels: its corner at stage (0, 0) now stands over footage column 0, or 1.
    for (const auto& [offset, red] : {std::pair{-2.0f, 1}, {-1.4f, 11}, {-1.6f, 1}})
    {
        layer.m_fOffsetX = offset;
        blocker.UpdateImage();
        EXPECT_EQ(blocker.Bitmap()[(3 * blocker.m_nImageWidth) * 4], red) << "offset " << offset;
    }
}

TEST_F(BlockerTest, GotoFrameReportsWhatNeedsARebuild)
{
    CLayer layer;
    CBlocker blocker;
    Shape(blocker, layer, 0, 0, {{0, 0}, {10, 0}, {0, 10}});
    PushKey(blocker.m_arrPath, 0, 5, 5);
    PushKey(blocker.m_arrPath, 20, 25, 5);
    blocker.GotoFrame(0);
    EXPECT_EQ(blocker.GotoFrame(0), 0) << "nothing moved";

    layer.m_fOffsetX = 3;
    EXPECT_EQ(blocker.GotoFrame(0), 1) << "layer offset";
    layer.m_fPrevOffsetX = 3;
    EXPECT_EQ(blocker.GotoFrame(0), 0);

    static_cast<CEPoint*>(blocker.m_arrPoints[1])->AddKey(4, 12, 0);
    EXPECT_EQ(blocker.GotoFrame(4), 1) << "a point and the origin moved";
    EXPECT_EQ(blocker.GotoFrame(4), 0);

    auto* angle = new CDataKey(30.0f);
    angle->m_nFrame = 4;
    blocker.m_arrAngle.Add(angle);
    EXPECT_EQ(blocker.GotoFrame(4), 1) << "angle";
    EXPECT_EQ(blocker.m_fAngle, 30);

    EXPECT_EQ(blocker.GotoFrame(50), 1) << "past the last key the origin takes its position";
    EXPECT_EQ(blocker.m_fX, 25);
    EXPECT_EQ(blocker.GotoFrame(60), 0);

    blocker.m_bUseLayerBelow = 1;
    EXPECT_EQ(blocker.GotoFrame(60), 1) << "another layer's footage may change any frame";
}

TEST_F(BlockerTest, ActiveStepsAndHalfFramesMoveTheOrigin)
{
    CBlocker blocker;
    CKey* a = PushKey(blocker.m_arrPath, 0, 0, 0);
    CKey* b = PushKey(blocker.m_arrPath, 20, 100, 40);
    Lv_DeleteObjects(blocker.m_arrActive);
    for (auto [frame, value] : {std::pair{5, 1.0f}, std::pair{10, 0.0f}})
    {
        auto* key = new CDataKey(value);
        key->m_nFrame = frame;
        blocker.m_arrActive.Add(key);
    }
    blocker.GotoFrame(4);
    EXPECT_EQ(blocker.m_fActive, 0);
    blocker.GotoFrame(7);
    EXPECT_EQ(blocker.m_fActive, 1);
    blocker.GotoFrame(12);
    EXPECT_EQ(blocker.m_fActive, 0);

    m_app.m_bHalfFrame = 1;
    blocker.GotoFrame(10);
    float x = 0, y = 0;
    b->GetValues(a, 10.5f / 20.0f, &x, &y);
    EXPECT_FLOAT_EQ(blocker.m_fX, x);
    EXPECT_FLOAT_EQ(blocker.m_fY, y);
}

TEST_F(BlockerTest, DigForImageFindsTheNearestLayerWithFootageBelow)
{
    CLvObArray stage;
    std::vector<std::unique_ptr<CLayer>> layers;
    for (int i = 0; i < 4; ++i)
    {
        layers.push_back(std::make_unique<CLayer>());
        stage.Add(layers.back().get());
    }
    m_host.m_pStageLayers = &stage;
    struct
    {
        const char* pszCase;
        int nCurrent;
        int nOwn;
        std::vector<int> arrWithFootage;
        bool bUseBelow;
        int nExpected;
    } cases[] = {
        {"own 3, footage on 2 and 0", 3, 3, {2, 0}, true, 2},
        {"its own footage first", 0, 2, {2, 0}, true, 2},
        {"no footage anywhere: its own layer", 3, 1, {}, true, 1},
        {"without the switch: its own layer", 3, 1, {2}, false, 1},
        // The layer selected on the stage plays no part: not one above the blocker's...
        {"current 3 above with footage: from its own layer", 3, 1, {3, 0}, true, 0},
        {"current 3 above, nothing below: its own layer", 3, 1, {3}, true, 1},
        // ...nor one below it, which would skip the footage between.
        {"current 0 below: the nearest below its own", 0, 3, {0, 2}, true, 2},
        {"no current layer: from its own layer", -1, 1, {0, 2}, true, 0},
        {"no current layer, no footage: its own layer", -1, 2, {}, true, 2},
    };
    for (const auto& c : cases)
    {
        for (int i = 0; i < 4; ++i)
            layers[i]->m_nBgFileCount = 0;
        for (int i : c.arrWithFootage)
            layers[i]->m_nBgFileCount = 1;
        m_host.m_nCurrentLayer = c.nCurrent;
        CBlocker blocker;
        blocker.m_pLayer = layers[c.nOwn].get();
        blocker.m_bUseLayerBelow = c.bUseBelow;
        blocker.DigForImage();
        EXPECT_EQ(blocker.m_pImageLayer, layers[c.nExpected].get()) << c.pszCase;
    }
    m_host.m_pStageLayers = nullptr;

    // Without a stage (LvRender) the project's layers are given; the host has none to give.
    for (int i = 0; i < 4; ++i)
        layers[i]->m_nBgFileCount = i == 0 ? 1 : 0;
    CBlocker blocker;
    blocker.m_pLayer = layers[1].get();
    blocker.m_bUseLayerBelow = 1;
    blocker.DigForImage();
    EXPECT_EQ(blocker.m_pImageLayer, layers[1].get()) << "no layers from the host: its own";
    blocker.DigForImage(stage);
    EXPECT_EQ(blocker.m_pImageLayer, layers[0].get()) << "the project's layers";
}

TEST_F(BlockerTest, CopyHasNoBitmapUntilItBuildsOne)
{
    CLayer layer;
    CBlocker src;
    Shape(src, layer, 5, 6, {{0, 0}, {10, 0}, {0, 10}});
    src.m_strName = "Wall";
    src.m_bUseLayerBelow = 1;
    src.m_nRed = 1;
    src.m_bSelected = 1;
    src.m_bImageDirty = 1;
    PushKey(src.m_arrPath, 0, 5, 6);
    src.UpdateImage();
    CBlocker copy(&src);
    EXPECT_STREQ(copy.m_strName, "Wall");
    EXPECT_EQ(copy.m_bUseLayerBelow, 1);
    EXPECT_EQ(copy.m_nRed, 1);
    EXPECT_EQ(copy.m_pLayer, &layer);
    EXPECT_EQ(copy.m_arrPoints.GetSize(), 3);
    EXPECT_NE(copy.m_arrPoints[0], src.m_arrPoints[0]);
    EXPECT_EQ(copy.m_arrPath.GetSize(), 1);
    EXPECT_EQ(copy.Bitmap(), nullptr);
    EXPECT_EQ(copy.m_bSelected, 0);
    EXPECT_EQ(copy.m_bImageDirty, 0);
}

TEST_F(BlockerTest, StoredLayouts)
{
    CBlocker src;
    src.m_strName = "B1";
    src.m_nReserved = 9;
    src.m_bUseLayerBelow = 1;
    src.m_nRed = 1;
    src.m_nGreen = 2;
    src.m_nBlue = 3;
    AddPoint(src, 0, 0);
    AddPoint(src, 4, 0);
    AddPoint(src, 0, 4);
    PushKey(src.m_arrPath, 0, 7, 8);
    const SceneBytes bytes = StoreSceneObject(&src);
    std::unique_ptr<CLvObject> loaded(LoadSceneObject(bytes));
    auto* blocker = dynamic_cast<CBlocker*>(loaded.get());
    ASSERT_NE(blocker, nullptr);
    EXPECT_STREQ(blocker->m_strName, "B1");
    EXPECT_EQ(blocker->m_nReserved, 9);
    EXPECT_EQ(blocker->m_bUseLayerBelow, 1);
    EXPECT_EQ(blocker->m_nBlue, 3);
    EXPECT_EQ(blocker->m_arrPoints.GetSize(), 3);
    EXPECT_EQ(blocker->m_arrPath.GetSize(), 1);
    EXPECT_EQ(blocker->m_arrActive.GetSize(), 1);
    EXPECT_EQ(blocker->m_arrAngle.GetSize(), 1);
    EXPECT_EQ(StoreSceneObject(blocker), bytes);

    // Layout 4 has no layer-below switch: take it out of the stored bytes.
    SceneBytes old = bytes;
    const std::string name = "CBlocker";
    const auto at =
        std::search(old.begin(), old.end(), name.begin(), name.end()) + static_cast<long>(name.size());
    // name "B1" is written as a length byte and two characters, then the reserved word.
    const auto switchAt = at + 1 + 2 + 4;
    old.erase(switchAt, switchAt + 4);
    SetStoredSchema(old, "CBlocker", 4);
    std::unique_ptr<CLvObject> four(LoadSceneObject(old));
    auto* oldBlocker = dynamic_cast<CBlocker*>(four.get());
    ASSERT_NE(oldBlocker, nullptr);
    EXPECT_EQ(oldBlocker->m_bUseLayerBelow, 0);
    EXPECT_EQ(oldBlocker->m_nRed, 1);
    EXPECT_EQ(oldBlocker->m_nBlue, 3);
    EXPECT_EQ(oldBlocker->m_arrPoints.GetSize(), 3);

    for (uint16_t schema : {3, 6})
    {
        SceneBytes bad = bytes;
        SetStoredSchema(bad, "CBlocker", schema);
        int cause = 0;
        EXPECT_EQ(LoadSceneObject(bad, &cause), nullptr);
        EXPECT_EQ(cause, CLvArchiveException::kBadSchema);
    }
}

class BlockerGLTest : public SceneGLTest
{
};

TEST_F(BlockerGLTest, ShowsTheBackgroundColourOverParticlesInsideItsPolygonOnly)
{
    m_app.m_nBgRed = 10;
    m_app.m_nBgGreen = 20;
    m_app.m_nBgBlue = 30;
    CLayer layer;
    CBlocker blocker;
    Shape(blocker, layer, 50, 50, {{0, 0}, {60, 0}, {60, 60}, {0, 60}});
    blocker.UpdateImage();

    for (const int alphaOnly : {0, 1})
    {
        Clear();
        // The particles: white over the whole stage.
        glColor3ub(255, 255, 255);
        glRecti(-1, -1, kWidth + 1, kHeight + 1);
        blocker.DrawGL(0, 0, 1.0f, kHeight, -1, alphaOnly);
        Grab();
        const RGBA inside = alphaOnly ? RGBA{0, 0, 0, 255} : RGBA{10, 20, 30, 255};
        for (auto [x, y] : {std::pair{52, 52}, std::pair{80, 80}, std::pair{108, 108}})
            EXPECT_TRUE(NearColor(Stage(x, y), inside, 1)) << x << ", " << y << " alphaOnly " << alphaOnly;
        for (auto [x, y] : {std::pair{45, 80}, std::pair{80, 45}, std::pair{115, 80}, std::pair{80, 115}})
            EXPECT_TRUE(NearColor(Stage(x, y), {255, 255, 255, 255}, 1)) << x << ", " << y;
    }
    // Partly beyond the view's left and bottom edges it still draws the visible part.
    Clear();
    blocker.DrawGL(-80, 100, 1.0f, kHeight, -1, 0);
    Grab();
    EXPECT_TRUE(NearColor(Stage(5, 180), {10, 20, 30, 255}, 1));
    EXPECT_TRUE(NearColor(Stage(40, 180), {0, 0, 0, 255}, 1));
}

namespace
{
// Where a stage point lies against a polygon (stage coordinates): inside, outside, or on it.
enum class ESide
{
    kInside,
    kOutside,
    kOn
};
ESide SideOf(const std::vector<std::pair<double, double>>& polygon, double x, double y)
{
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++)
    {
        const auto [ax, ay] = polygon[j];
        const auto [bx, by] = polygon[i];
        const double cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
        if (cross == 0 && x >= std::min(ax, bx) && x <= std::max(ax, bx) && y >= std::min(ay, by) &&
            y <= std::max(ay, by))
            return ESide::kOn;
        if ((ay > y) != (by > y) && x < ax + (bx - ax) * (y - ay) / (by - ay))
            inside = !inside;
    }
    return inside ? ESide::kInside : ESide::kOutside;
}

// How a stage pixel (the unit square right of and below the point (x, y)) lies against the
// polygon, from a grid of points over the square, its edges included: whole inside, whole
// outside, or crossed by an edge (and then not judged).
ESide PixelSide(const std::vector<std::pair<double, double>>& polygon, int x, int y)
{
    constexpr int kSteps = 8;
    bool in = false, out = false;
    for (int i = 0; i <= kSteps; ++i)
        for (int j = 0; j <= kSteps; ++j)
        {
            const ESide side = SideOf(polygon, x + double(i) / kSteps, y + double(j) / kSteps);
            in = in || side == ESide::kInside;
            out = out || side == ESide::kOutside;
            const bool onEdgeOfSquare = i == 0 || j == 0 || i == kSteps || j == kSteps;
            if (side == ESide::kOn && !onEdgeOfSquare)
                in = out = true;
        }
    return in && out ? ESide::kOn : in ? ESide::kInside : ESide::kOutside;
}
} // namespace

// Drawn as the renderer draws (pixel (x, y) is the unit square right of and below the stage
// point (x, y)), a blocker hides every particle pixel inside its outline and none outside it,
// for straight and slanted edges, one span or two in a row.
TEST_F(BlockerGLTest, HidesEveryPixelInsideItsOutlineAndNoneOutside)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, kWidth, kHeight, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    m_app.m_nBgRed = 10;
    m_app.m_nBgGreen = 20;
    m_app.m_nBgBlue = 30;
    struct
    {
        const char* pszCase;
        float fX, fY, fLayerX, fLayerY;
        std::vector<std::pair<float, float>> arrCorners;
    } cases[] = {
        {"60 x 50 rectangle", 37, 41, 0, 0, {{0, 0}, {60, 0}, {60, 50}, {0, 50}}},
        {"the same, its corners listed the other way round",
         37,
         41,
         0,
         0,
         {{0, 0}, {0, 50}, {60, 50}, {60, 0}}},
        {"on a moved layer", 20, 30, 13, -9, {{0, 0}, {60, 0}, {60, 50}, {0, 50}}},
        {"slanted edges", 100, 20, 0, 0, {{0, 0}, {40, 40}, {-30, 70}, {-45, 15}}},
        {"two spans in a row",
         30,
         30,
         0,
         0,
         {{0, 0}, {90, 0}, {90, 80}, {60, 80}, {60, 30}, {30, 30}, {30, 80}, {0, 80}}},
    };
    const RGBA particle = {255, 255, 255, 255};
    for (const auto& c : cases)
        for (const int alphaOnly : {0, 1})
        {
            SCOPED_TRACE(std::string(c.pszCase) + (alphaOnly ? ", alpha" : ", colour"));
            CLayer layer;
            layer.m_fOffsetX = c.fLayerX;
            layer.m_fOffsetY = c.fLayerY;
            CBlocker blocker;
            Shape(blocker, layer, c.fX, c.fY, {});
            std::vector<std::pair<double, double>> outline;
            for (const auto& [x, y] : c.arrCorners)
            {
                AddPoint(blocker, x, y);
                outline.emplace_back(c.fX + c.fLayerX + x, c.fY + c.fLayerY + y);
            }
            blocker.UpdateImage();
            Clear();
            glColor3ub(particle[0], particle[1], particle[2]);
            glRecti(-1, -1, kWidth + 1, kHeight + 1);
            blocker.DrawGL(0, 0, 1.0f, kHeight, -1, alphaOnly);
            Grab();
            const RGBA hidden = alphaOnly ? RGBA{0, 0, 0, 255} : RGBA{10, 20, 30, 255};
            int inside = 0, shown = 0, outside = 0, hiddenOutside = 0;
            std::string first;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                {
                    const ESide side = PixelSide(outline, x, y);
                    const RGBA got = Stage(x, y);
                    const bool sameAsHidden = std::equal(got.begin(), got.begin() + 3, hidden.begin());
                    const bool sameAsParticle = std::equal(got.begin(), got.begin() + 3, particle.begin());
                    if (side == ESide::kInside && (++inside, !sameAsHidden) && ++shown == 1)
                        first = "inside at " + std::to_string(x) + ", " + std::to_string(y) + ": " +
                                Describe(got);
                    if (side == ESide::kOutside && (++outside, !sameAsParticle) && ++hiddenOutside == 1)
                        first += " outside at " + std::to_string(x) + ", " + std::to_string(y) + ": " +
                                 Describe(got);
                }
            EXPECT_GT(inside, 1000);
            EXPECT_EQ(shown, 0) << "pixels inside the outline that show the particles; " << first;
            EXPECT_EQ(hiddenOutside, 0) << "pixels outside the outline it hides; " << first;
        }
}

TEST_F(BlockerGLTest, LayerMovesAndDrawsItsActiveBlockers)
{
    m_app.m_nBgRed = 200;
    CLayer layer;
    auto* blocker = new CBlocker;
    Shape(*blocker, layer, 0, 0, {{0, 0}, {40, 0}, {40, 40}, {0, 40}});
    PushKey(blocker->m_arrPath, 0, 20, 20);
    layer.m_arrBlockers.Add(blocker);
    layer.MoveBlockers(0);
    ASSERT_NE(blocker->Bitmap(), nullptr) << "the first move builds the image";

    // A dirty blocker is rebuilt even when nothing moved, and is clean afterwards.
    m_app.m_nBgRed = 100;
    blocker->m_bImageDirty = 1;
    layer.MoveBlockers(0);
    EXPECT_EQ(blocker->Bitmap()[0], 100);
    EXPECT_EQ(blocker->m_bImageDirty, 0);

    struct
    {
        int bShowObjects;
        float fActive;
        bool bDrawn;
    } cases[] = {{1, 1.0f, true}, {0, 1.0f, false}, {1, 0.0f, false}};
    for (const auto& c : cases)
    {
        Clear();
        layer.m_bShowObjects = c.bShowObjects;
        blocker->m_fActive = c.fActive;
        layer.DrawBlockers(0, 0, 1.0f, -1, kHeight, 0);
        Grab();
        EXPECT_TRUE(NearColor(Stage(40, 40), c.bDrawn ? RGBA{100, 0, 0, 255} : RGBA{0, 0, 0, 255}, 1))
            << c.bShowObjects << " " << c.fActive;
    }
}
