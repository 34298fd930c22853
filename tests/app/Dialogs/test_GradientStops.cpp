// The colour tab's rules without a window: the strips' painting, hit band, adding and moving
// of stops, mirror and deletion, the contextual menu's keying and enabling, the copy buffers
// and the emission guard. The picker's arithmetic is in uitest_ColorPicker.cpp.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "CAlphaPoint.h"
#include "CColorPoint.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CLvGlobal.h"
#include "LvGradientStops.h"
#include "support_app.h"

namespace
{
struct SStop
{
    int r, g, b;
    float pos;
};

// Clearing first lets a test refill the same gradient. The stops are listed by rising position,
// and an alpha gradient is given its level in all three components.
void Fill(CGradientStops& s, const std::vector<SStop>& stops)
{
    s.Clear();
    for (const SStop& st : stops)
        s.AppendStop(st.r, st.g, st.b, st.pos);
}

std::vector<float> Positions(const CGradientStops& s)
{
    std::vector<float> out;
    for (int i = 0; i < s.Count(); ++i)
        out.push_back(s.PosAt(i));
    return out;
}

// The R, G, B of a column of a rendered strip (every row holds the same).
std::vector<int> Column(const std::vector<unsigned char>& px, int width, int x, int y = 0)
{
    // A pixel takes four bytes and rows follow each other without padding. R, G and B are bytes 1
    // to 3; pixel 57 of row 0, for example, starts at byte 228.
    const unsigned char* p = px.data() + (static_cast<size_t>(y) * width + x) * 4;
    return {p[1], p[2], p[3]};
}

// Builds the command value as the menu sends it: menu 152 in the upper 16 bits, the item number
// plus 2 in the lower. Item 1 becomes 152 * 65536 + 3.
CommandT MenuCommand(int item)
{
    return 152 * 65536 + item + 2;
}
} // namespace

TEST(GradientStops, RenderPaintsEachPairColumnByColumnAndTheLastStopsColourPastIt)
{
    const int w = 200, h = 6;
    // The fill value exposes bytes that Render leaves untouched: byte 0 of a pixel has to become
    // 0, and the bottom row has to match the top one.
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4, 0xEE);
    CGradientStops s;
    Fill(s, {{0, 0, 0, 0.0f}, {255, 100, 50, 1.0f}});
    s.Render(px.data(), w, h);
    // Column j is stop 0 plus the per-pixel step times j, truncated.
    for (int x : {0, 1, 57, 199})
    {
        // The expected values follow the same float steps, first the step for a pixel and then
        // times the column, because another order could truncate to a neighbouring number. Column
        // 57 gives 72.675, 28.5 and 14.25, so 72, 28 and 14.
        const float fx = static_cast<float>(x);
        EXPECT_EQ(Column(px, w, x), (std::vector<int>{static_cast<int>(255.0f / 200.0f * fx),
                                                      static_cast<int>(100.0f / 200.0f * fx),
                                                      static_cast<int>(50.0f / 200.0f * fx)}))
            << x;
        EXPECT_EQ(Column(px, w, x, h - 1), Column(px, w, x)) << "the whole height";
        EXPECT_EQ(px[static_cast<size_t>(x) * 4], 0) << "the first byte of a pixel is 0";
    }
    // Past a last stop at 0.9 a particle keeps that stop's colour: columns 180 to 199 show it.
    Fill(s, {{0, 0, 0, 0.0f}, {255, 210, 60, 0.9f}});
    s.Render(px.data(), w, h);
    // A stop at 0.9 lies at column 180, so column 179 shows 179/180 of its colour: 253.6, 208.8
    // and 59.7, truncated.
    EXPECT_EQ(Column(px, w, 179), (std::vector<int>{253, 208, 59}));
    for (int x : {180, 199})
    {
        EXPECT_EQ(Column(px, w, x), (std::vector<int>{255, 210, 60})) << x;
        EXPECT_EQ(Column(px, w, x, h - 1), (std::vector<int>{255, 210, 60})) << x;
    }
    // One stop paints everything; an alpha strip paints greys.
    Fill(s, {{10, 20, 30, 0.4f}});
    s.Render(px.data(), w, h);
    // Column 0 lies left of the stop at 0.4, so a single stop has to colour that side too.
    EXPECT_EQ(Column(px, w, 0), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(Column(px, w, 199), (std::vector<int>{10, 20, 30}));
    CGradientStops a(true);
    Fill(a, {{0, 0, 0, 0.0f}, {200, 200, 200, 0.5f}});
    a.Render(px.data(), w, h);
    // The stop at 0.5 lies at column 100, which puts column 50 halfway to level 200.
    EXPECT_EQ(Column(px, w, 50), (std::vector<int>{100, 100, 100}));
    EXPECT_EQ(Column(px, w, 100), (std::vector<int>{200, 200, 200})) << "right of the last stop";
    EXPECT_EQ(Column(px, w, 199), (std::vector<int>{200, 200, 200})) << "right of the last stop";
}

TEST(GradientStops, HitBandSelectsAndAClickElsewhereAddsACopyOfTheLeftStop)
{
    const int w = 200;
    // sel is the selection expected after the click: the stop that was hit or the one just
    // inserted. Both bands are ten pixels wide.
    const struct
    {
        int x;
        bool added;
        int sel;
    } cases[] = {
        {-3, false, 0}, {6, false, 0},   {7, true, 1}, // the first stop's band is -3..6
        {96, false, 1}, {105, false, 1},               // a stop at x = 100: 96..105
        {95, true, 1},  {106, true, 2},                // just outside it
        {199, true, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.x);
        // Each click gets a new gradient, since an added stop would change the hits that follow.
        CGradientStops s;
        Fill(s, {{10, 0, 0, 0.0f}, {20, 0, 0, 0.5f}});
        EXPECT_EQ(s.SelectOrAddColorPoint(c.x, w), c.added);
        EXPECT_EQ(s.m_nSel, c.sel);
        ASSERT_EQ(s.Count(), c.added ? 3 : 2);
        if (c.added)
        {
            int r, g, b;
            s.GetRGB(c.sel, r, g, b);
            // A stop inserted at index 1 lies between the two and takes red 10 from the first; one
            // at index 2 lies past both and takes 20.
            EXPECT_EQ(r, c.sel == 1 ? 10 : 20) << "the colour of the stop to its left";
            // An added stop stays exactly where the click was, even close to a neighbour. The gap
            // comes in with the first UpdatePosition, as shown below.
            EXPECT_FLOAT_EQ(s.PosAt(c.sel), CGradientStops::XToPos(c.x, w));
        }
    }
    // The first drag of a stop added at x = 7 puts it 0.05 from the first stop (x = 10).
    CGradientStops s;
    Fill(s, {{0, 0, 0, 0.0f}});
    ASSERT_TRUE(s.SelectOrAddColorPoint(7, w));
    s.UpdatePosition(7, w);
    EXPECT_FLOAT_EQ(s.PosAt(1), 0.05f);
    EXPECT_EQ(CGradientStops::PosToX(s.PosAt(1), w), 10);
}

TEST(GradientStops, MoveKeepsTheGapWhereThereIsRoomAndNeverPassesANeighbour)
{
    const int w = 200;
    // A stop between 0 and 1 may lie from 0.05 to 0.95, so x = 120 of 200 gives 0.6 and x = 199 is
    // held at 0.95. Between 0.40 and 0.44 those limits would cross, at 0.45 and 0.39, and the stop
    // settles on its left neighbour's 0.40.
    const struct
    {
        std::vector<float> stops;
        int sel;
        int x;
        float expected;
    } cases[] = {
        {{0.0f, 0.5f, 1.0f}, 1, 120, 0.6f},
        {{0.0f, 0.5f, 1.0f}, 1, 0, 0.05f},   // onto the first stop: 0.05 after it
        {{0.0f, 0.5f, 1.0f}, 1, 199, 0.95f}, // onto its right neighbour: 0.05 before it
        {{0.0f, 0.5f, 1.0f}, 2, 400, 1.0f},  // the last stop past the right edge
        {{0.0f, 0.5f, 0.8f}, 2, 400, 1.0f},
        {{0.0f, 0.97f, 0.98f}, 1, 10, 0.05f}, // room on the left
        // Neighbours under 0.1 apart: the gap cannot be kept, and the stop stays between them
        // instead of going before its left neighbour or below 0.
        {{0.0f, 0.40f, 0.42f, 0.44f}, 2, 0, 0.40f},
        {{0.0f, 0.40f, 0.42f, 0.44f}, 2, 199, 0.40f},
        {{0.0f, 0.02f, 0.04f}, 1, 100, 0.0f},
        {{0.0f, 0.98f}, 1, 300, 1.0f},
        {{0.0f, 0.5f, 1.0f}, 0, 100, 0.0f}, // the first stop never moves
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "sel " << c.sel << " x " << c.x << " of " << c.stops.size());
        CGradientStops s;
        for (float p : c.stops)
            s.AppendStop(1, 2, 3, p);
        s.m_nSel = c.sel;
        s.UpdatePosition(c.x, w);
        // Compared with a small tolerance, because limits such as 0.95 come from float arithmetic.
        EXPECT_NEAR(s.PosAt(c.sel), c.expected, 1e-6f);
        // The whole list is checked, not just the dragged stop, because painting from one stop to
        // the next needs positions that never fall.
        const std::vector<float> pos = Positions(s);
        for (size_t i = 1; i < pos.size(); ++i)
            EXPECT_LE(pos[i - 1], pos[i]) << "still ascending";
        EXPECT_GE(pos.front(), 0.0f);
        EXPECT_LE(pos.back(), 1.0f);
    }
}

TEST(GradientStops, MirrorReversesValuesAndReflectsPositions)
{
    CGradientStops s;
    Fill(s, {{1, 2, 3, 0.0f}});
    s.Mirror();
    EXPECT_EQ(Positions(s), std::vector<float>{0.0f});

    Fill(s, {{255, 0, 0, 0.0f}, {0, 0, 255, 0.7f}});
    s.Mirror();
    int r, g, b;
    s.GetRGB(0, r, g, b);
    EXPECT_EQ(b, 255);
    s.GetRGB(1, r, g, b);
    EXPECT_EQ(r, 255);
    // Both stops are ends here, so the colours change places while the positions 0 and 0.7 stay.
    EXPECT_EQ(Positions(s), (std::vector<float>{0.0f, 0.7f}));

    Fill(s, {{10, 0, 0, 0.0f}, {20, 0, 0, 0.25f}, {30, 0, 0, 1.0f}});
    s.Mirror();
    std::vector<int> reds;
    for (int i = 0; i < 3; ++i)
    {
        s.GetRGB(i, r, g, b);
        reds.push_back(r);
    }
    EXPECT_EQ(reds, (std::vector<int>{30, 20, 10}));
    // The middle stop goes from 0.25 to 0 + 1 - 0.25 = 0.75.
    EXPECT_EQ(Positions(s), (std::vector<float>{0.0f, 0.75f, 1.0f}));

    // A first stop away from 0 (a file's) keeps the stops in order and both ends in place.
    CGradientStops a(true);
    Fill(a, {{0, 0, 0, 0.5f}, {100, 100, 100, 0.9f}, {200, 200, 200, 1.0f}});
    a.Mirror();
    const std::vector<float> pos = Positions(a);
    // A position becomes first + last - position, read in reverse order: 0.5 + 1.0 - 0.9 = 0.6 for
    // the middle one. A plain 1 - position would give 0, 0.1 and 0.5 and pull both ends away from
    // their places.
    EXPECT_FLOAT_EQ(pos[0], 0.5f);
    EXPECT_FLOAT_EQ(pos[1], 0.6f);
    EXPECT_FLOAT_EQ(pos[2], 1.0f);
    EXPECT_EQ(a.LevelAt(0), 200);
}

TEST(GradientStops, DeletionNeverTakesTheFirstStopNorEmptiesTheGradient)
{
    CGradientStops s;
    Fill(s, {{0, 0, 0, 0.0f}, {1, 1, 1, 0.5f}, {2, 2, 2, 1.0f}});
    s.m_nSel = 0;
    EXPECT_FALSE(s.DeleteSelected());
    s.m_nSel = 2;
    EXPECT_TRUE(s.DeleteSelected());
    // After a deletion at the end the index can lie past the last stop, so ClampSelection follows:
    // 2 with two stops left becomes 1, and 1 with one stop left becomes 0.
    s.ClampSelection();
    EXPECT_EQ(s.m_nSel, 1) << "the new last stop";
    EXPECT_TRUE(s.DeleteSelected());
    s.ClampSelection();
    EXPECT_EQ(s.m_nSel, 0);
    EXPECT_FALSE(s.DeleteSelected());
    EXPECT_EQ(s.Count(), 1);
    // An index far out of range: deleting and recolouring both have to leave the gradient alone.
    s.m_nSel = 7;
    EXPECT_FALSE(s.DeleteSelected());
    s.UpdateSelectedColorPoint(9, 9, 9); // past the last stop: nothing
    int r, g, b;
    s.GetRGB(0, r, g, b);
    EXPECT_EQ(r, 0);
}

TEST(GradientStops, LinkedAlphaIsTheLargestComponentAtEachColourStop)
{
    CEmParticleType t;
    CGradientStops c;
    Fill(c, {{10, 200, 30, 0.0f}, {0, 0, 0, 0.3f}, {90, 40, 91, 1.0f}});
    c.StoreInto(t);
    // The data passes through the particle type: StoreInto writes the colour points, this call
    // derives an alpha point from each, and LoadFrom reads those. (10, 200, 30) gives 200 and (90,
    // 40, 91) gives 91, at unchanged positions.
    Lv_LinkedAlphaFromColors(t.m_arrColorPoints, t.m_arrAlphaPoints);
    CGradientStops a(true);
    a.LoadFrom(t);
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a.LevelAt(0), 200);
    EXPECT_EQ(a.LevelAt(1), 0);
    EXPECT_EQ(a.LevelAt(2), 91);
    EXPECT_FLOAT_EQ(a.PosAt(1), 0.3f);
}

TEST(GradientMenu, ItemsArriveAsMenuTimes65536PlusItemPlusTwo)
{
    const struct
    {
        int item;
        EGradientOp op;
    } cases[] = {{1, EGradientOp::CopyColor},    {2, EGradientOp::PasteColor},    {3, EGradientOp::None},
                 {4, EGradientOp::CopyGradient}, {5, EGradientOp::PasteGradient}, {6, EGradientOp::None},
                 {7, EGradientOp::Mirror},       {8, EGradientOp::None},          {9, EGradientOp::Reset}};
    for (const auto& c : cases)
    {
        EXPECT_TRUE(Lv_IsGradientMenuCommand(MenuCommand(c.item)));
        EXPECT_EQ(Lv_GradientOpOfCommand(MenuCommand(c.item)), c.op) << c.item;
    }
    // The low part would be a valid item, but the upper half names menu 151.
    EXPECT_FALSE(Lv_IsGradientMenuCommand(151 * 65536 + 3));
    EXPECT_EQ(Lv_GradientOpOfCommand(152 * 65536 + 1), EGradientOp::None) << "the plain item number";
    // Status requests use a second coding, four-character codes. The general 'copy' code must not
    // be taken for one of the two gradient copies.
    EXPECT_EQ(Lv_GradientOpOfStatus(static_cast<CommandT>(LvFourCCFromString("mirg"))), EGradientOp::Mirror);
    EXPECT_EQ(Lv_GradientOpOfStatus(static_cast<CommandT>(LvFourCCFromString("copy"))), EGradientOp::None);
}

TEST(GradientMenu, StatusPerPaneLinkAndCopyState)
{
    using Op = EGradientOp;
    // Pasting needs a copy of the right sort, colour or gradient, whose kind matches the pane:
    // copyIsAlpha has to equal alphaPane. linked matters in the alpha pane alone; the first two
    // rows keep Mirror and Reset enabled for a linked colour pane.
    const struct
    {
        bool alphaPane, linked, copyIsAlpha, colorCopy, gradientCopy;
        Op op;
        bool enabled;
    } cases[] = {
        {false, true, false, false, false, Op::Mirror, true},
        {false, true, false, false, false, Op::Reset, true},
        {true, false, false, false, false, Op::Mirror, true},
        {true, true, false, false, false, Op::Mirror, false}, // a linked alpha: nothing
        {true, true, false, false, false, Op::CopyColor, false},
        {true, true, true, true, true, Op::PasteGradient, false},
        {false, false, false, true, false, Op::PasteColor, true},
        {false, false, true, true, false, Op::PasteColor, false}, // an alpha copy into colour
        {false, false, false, false, false, Op::PasteColor, false},
        {false, false, false, false, true, Op::PasteGradient, true},
        {false, false, false, true, false, Op::PasteGradient, false},
        {true, false, true, true, false, Op::PasteColor, true},
        {true, false, false, true, false, Op::PasteColor, false}, // a colour copy into alpha
        {true, false, true, false, true, Op::PasteGradient, true},
        {true, false, false, false, true, Op::PasteGradient, false},
    };
    for (const auto& c : cases)
    {
        // The fields are filled by position, so their order here has to follow the struct's
        // declaration.
        SGradientCommandState s{c.alphaPane, c.linked, c.copyIsAlpha, c.colorCopy, c.gradientCopy};
        EXPECT_EQ(Lv_GradientOpEnabled(c.op, s), c.enabled)
            << "alpha " << c.alphaPane << " linked " << c.linked << " copyIsAlpha " << c.copyIsAlpha << " op "
            << static_cast<int>(c.op);
    }
}

TEST(GradientMenu, CopiesKeepTheirKindAndAlphaStopsAsGreys)
{
    // The copy buffers and their flag live in m_app, so this test needs the application state that
    // the purely arithmetical ones do without.
    CAppTestState state;
    CGradientStops c;
    Fill(c, {{200, 10, 20, 0.0f}, {5, 6, 7, 0.4f}});
    c.m_nSel = 1;
    Lv_CopyGradientColor(c);
    ASSERT_NE(Lv_GradientColorCopy(), nullptr);
    EXPECT_EQ(m_app.m_bCopyIsAlpha, 0);
    EXPECT_EQ(Lv_GradientColorCopy()->m_byBlue, 7);
    CGradientStops a(true);
    Fill(a, {{0, 0, 0, 0.0f}, {128, 128, 128, 0.6f}});
    Lv_CopyGradient(a);
    // One flag serves both buffers. Copying the alpha gradient therefore also turns the colour
    // copied before into an alpha copy, which the last two checks rely on.
    EXPECT_EQ(m_app.m_bCopyIsAlpha, 1);
    ASSERT_EQ(m_app.m_arrGradientCopy.GetSize(), 2);
    // Alpha stops are copied as colour points with the level in each component, so this cast holds
    // for copies from either strip.
    const auto* g = static_cast<const CColorPoint*>(m_app.m_arrGradientCopy[1]);
    EXPECT_EQ(g->m_byRed, 128);
    EXPECT_EQ(g->m_byBlue, 128);
    EXPECT_FLOAT_EQ(g->m_fPos, 0.6f);
    // The colour copy from the colour strip cannot go into the colour strip any more.
    const auto now = SGradientCommandState::Current(false, false);
    EXPECT_FALSE(Lv_GradientOpEnabled(EGradientOp::PasteColor, now));
    EXPECT_TRUE(Lv_GradientOpEnabled(EGradientOp::PasteColor, SGradientCommandState::Current(true, false)));
}

TEST(GradientMenu, EmissionGuardRestoresTheFlagOnEveryExit)
{
    CEmitter e;
    e.m_bNoEmission = 0;
    {
        StSuspendEmission guard(&e);
        EXPECT_EQ(e.m_bNoEmission, 1);
    }
    EXPECT_EQ(e.m_bNoEmission, 0);
    // Starting from 3 shows that the guard puts back the value it found and not simply 0. The
    // throw makes its destructor run during stack unwinding.
    e.m_bNoEmission = 3;
    try
    {
        StSuspendEmission guard(&e);
        throw std::runtime_error("step failed");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(e.m_bNoEmission, 3);
    // With no emitter given, both the constructor and the destructor have to do nothing.
    StSuspendEmission none(nullptr);
}
