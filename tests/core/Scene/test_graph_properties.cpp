// The graph columns of every property code, read through the one lookup, against the
// vocabulary the graph editor shows; and each owner table's rows against their own keys.
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "LvGraphProperties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace
{
bool In(int code, std::initializer_list<int> codes)
{
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// One expected row of the graph columns. locked is compared with pszTitle and unlocked with
// pszAltTitle; the second title exists where another code covers the Y axis, as with 2, "Size" or
// "Size X", beside 3, "Size Y".
struct STitle
{
    const char* locked;
    const char* unlocked; // null: the same
    const char* unit;
    // Follows the mode in ExpectedMode: 'S' goes with mode 0, 'X' with 1, 'P' with 2, and '-' with
    // 3, 4 and 5. A new row should keep to this pairing.
    char shows;
    // What the graph resets to, which need not be the value a property's first key starts with.
    float reset;
};

// Titles, units, shown value and reset, written out per code.
const std::map<int, STitle>& Titles()
{
    // Written as literals and not derived from the tables under test, so a wrong row there cannot
    // confirm itself. A code left out here, such as 19 or 53, is expected to have no columns at
    // all, so a new property needs a row here too.
    static const std::map<int, STitle> t = {
        {0, {"Life", nullptr, "%", 'S', 1}},
        {1, {"Number", nullptr, "%", 'S', 1}},
        {2, {"Size", "Size X", "%", 'S', 1}},
        {3, {"Size Y", nullptr, "%", 'S', 1}},
        {4, {"Velocity", nullptr, "%", 'S', 1}},
        {5, {"Weight", nullptr, "%", 'S', 1}},
        {6, {"Spin", nullptr, "%", 'S', 1}},
        {7, {"Motion Randomness", nullptr, "%", 'S', 1}},
        {8, {"Bounce", nullptr, "%", 'S', 1}},
        {9, {"Zoom", nullptr, "%", 'S', 1}},
        {10, {"Visibility", nullptr, "%", 'S', 1}},
        {11, {"Background Color Blend", nullptr, "%", 'S', 1}},
        {12, {"Tint Strength", nullptr, "%", 'S', 0}},
        {13, {"Emission Angle", nullptr, " degrees", 'S', 0}},
        {14, {"Emission Range", nullptr, " degrees", 'S', 360}},
        {15, {"Active", nullptr, "", '-', 1}},
        {16, {"Angle", nullptr, " degrees", 'S', 0}},
        {17, {"Radius", "X Radius", " pixels", 'S', 50}},
        {18, {"Y Radius", nullptr, " pixels", 'S', 50}},
        {30, {"Active", nullptr, "", '-', 1}},
        {31, {"Angle", nullptr, "", 'S', 0}},
        {40, {"Active", nullptr, "", '-', 1}},
        {41, {"Angle", nullptr, "", 'S', 0}},
        {50, {"Position", nullptr, "", 'X', 0}},
        {51, {"Layer Offset", nullptr, "", 'X', 0}},
        {52, {"Layer Angle", nullptr, "", 'S', 0}},
        {55, {"Point Position", nullptr, "", '-', 0}},
        {56, {"Point Position", nullptr, "", '-', 0}},
        {60, {"Active", nullptr, "", '-', 1}},
        {61, {"Radius", nullptr, " pixels", 'S', 50}},
        {62, {"Width", nullptr, " pixels", 'S', 50}},
        {63, {"Height", nullptr, " pixels", 'S', 50}},
        {64, {"Strength", nullptr, "", 'S', 1}},
        {65, {"Direction", nullptr, " degrees", 'S', 0}},
        {66, {"Angle", nullptr, " degrees", 'S', 0}},
        {100, {"Life  P", nullptr, "", 'P', 3}},
        {101, {"Number  P", nullptr, "", 'P', 3}},
        {102, {"Size  P", "Size X  P", "", 'P', 3}},
        {103, {"Size Y  P", nullptr, "", 'P', 3}},
        {104, {"Velocity  P", nullptr, "", 'P', 3}},
        {105, {"Weight  P", nullptr, "", 'P', 0}},
        {106, {"Spin  P", nullptr, "", 'P', 3}},
        {107, {"Motion Randomness  P", nullptr, "", 'P', 3}},
        {108, {"Bounce  P", nullptr, "", 'P', 0.5f}},
        {109, {"Life Variation  P", nullptr, "", 'P', 0}},
        {110, {"Number Variation  P", nullptr, "", 'P', 0}},
        {111, {"Size Variation  P", "Size X Variation  P", "", 'P', 0}},
        {112, {"Size Y Variation  P", nullptr, "", 'P', 0}},
        {113, {"Velocity Variation  P", nullptr, "", 'P', 0}},
        {114, {"Weight Variation  P", nullptr, "", 'P', 0}},
        {115, {"Spin Variation  P", nullptr, "", 'P', 0}},
        {116, {"Motion Randomness Variation  P", nullptr, "", 'P', 0}},
        {117, {"Bounce Variation  P", nullptr, "", 'P', 0}},
        {118, {"Visibility  P", nullptr, "%", 'S', 1}},
        {119, {"Background Color Blend  P", nullptr, "%", 'S', 1}},
        {120, {"Emission Angle  P", nullptr, " degrees", 'S', 0}},
        {121, {"Emission Range  P", nullptr, " degrees", 'S', 1}},
        {122, {"Size Over Life", "Size X Over Life", " (%)", '-', 1}},
        {123, {"Size Y Over Life", nullptr, " (%)", '-', 1}},
        {124, {"Velocity Over Life", nullptr, " (%)", '-', 1}},
        {125, {"Weight Over Life", nullptr, " (%)", '-', 2}},
        {126, {"Spin Over Life", nullptr, " (%)", '-', 2}},
        {127, {"Motion Randomness Over Life", nullptr, " (%)", '-', 1}},
        {128, {"Bounce Over Life", nullptr, " (%)", '-', 1}},
        {200, {"f-Life", nullptr, "", 'S', 1}},
        {201, {"f-Number", nullptr, "", 'S', 1}},
        {202, {"f-Velocity", nullptr, "", 'S', 1}},
        {203, {"f-Weight", nullptr, "", 'S', 0}},
        {204, {"f-Spin", nullptr, "", 'S', 0}},
        {205, {"f-Motion Randomness", nullptr, "", 'S', 0}},
        {206, {"f-Bounce", nullptr, "", 'S', 1}},
        {207, {"f-Zoom", nullptr, "", 'S', 1}},
        {208, {"Life", nullptr, "%", 'S', 1}},
        {209, {"Number", nullptr, "%", 'S', 1}},
        {210, {"Size", "Size X", "%", 'S', 1}},
        {211, {"Size Y", nullptr, "%", 'S', 1}},
        {212, {"Velocity", nullptr, "%", 'S', 1}},
        {213, {"Weight", nullptr, "%", 'S', 1}},
        {214, {"Spin", nullptr, "%", 'S', 1}},
        {215, {"Motion Randomness", nullptr, "%", 'S', 1}},
        {216, {"Bounce", nullptr, "%", 'S', 1}},
        {217, {"Zoom", nullptr, "%", 'S', 1}},
        {218, {"Visibility", nullptr, "%", 'S', 1}},
        {219, {"Background Color Blend", nullptr, "%", 'S', 1}},
        {220, {"Tint Strength", nullptr, "%", 'S', 1}},
        {221, {"Emission Angle", nullptr, " degrees", 'S', 0}},
        {222, {"Emission Range", nullptr, " degrees", 'S', 360}},
        {223, {"f-Life Variation", nullptr, "", 'S', 1}},
        {224, {"f-Number Variation", nullptr, "", 'S', 1}},
        {225, {"Size Variation  F", "Size X Variation  F", "", 'S', 1}},
        {226, {"Size Y Variation  F", nullptr, "", 'S', 1}},
        {227, {"f-Velocity Variation", nullptr, "", 'S', 1}},
        {228, {"f-Weight Variation", nullptr, "", 'S', 1}},
        {229, {"f-Spin Variation", nullptr, "", 'S', 1}},
        {230, {"f-Motion Randomness Variation", nullptr, "", 'S', 1}},
        {231, {"f-Bounce Variation", nullptr, "", 'S', 1}},
        {232, {"f-Zoom Variation", nullptr, "", 'S', 1}},
        {233, {"f-Number Over Life", nullptr, " (%)", '-', 1}},
        {234, {"Size Over Life  F", "Size X Over Life  F", " (%)", '-', 1}},
        {235, {"Size Y Over Life  F", nullptr, " (%)", '-', 1}},
        {236, {"f-Velocity Over Life", nullptr, " (%)", '-', 1}},
        {237, {"f-Weight Over Life", nullptr, " (%)", '-', 2}},
        {238, {"f-Spin Over Life", nullptr, " (%)", '-', 2}},
        {239, {"f-Motion Randomness Over Life", nullptr, " (%)", '-', 1}},
        {240, {"f-Bounce Over Life", nullptr, " (%)", '-', 1}},
        {241, {"f-Zoom Over Life", nullptr, " (%)", '-', 1}},
    };
    return t;
}

// Uses plain numbers instead of the kGraphMode names, so that renumbering a mode is noticed. The
// groups do not overlap, so the order of the tests does not matter.
int ExpectedMode(int code)
{
    if (In(code, {50, 51}))
        return 1;
    if (In(code, {55, 56}))
        return 5;
    if (In(code, {15, 30, 40, 60}))
        return 3;
    if (code >= 100 && code <= 117)
        return 2;
    if ((code >= 122 && code <= 128) || (code >= 233 && code <= 241))
        return 4;
    // Covers the ordinary value curves, and is also what Lv_GraphModeOf answers for a code without
    // a row.
    return 0;
}

// Angles and pixel sizes have scale 1, over-life curves 50 and everything else 100. Force
// Strength, 64, has neither degrees nor pixels and so falls into the last group.
float ExpectedScale(int code)
{
    if (In(code, {13, 14, 16, 17, 18, 31, 41, 52, 61, 62, 63, 65, 66, 120, 121, 221, 222}))
        return 1.0f;
    if ((code >= 122 && code <= 128) || (code >= 233 && code <= 241))
        return 50.0f;
    return 100.0f;
}

// Emission ranges end at a full turn, and visibility, colour blend and tint at 100. The rest share
// 3000, including the emission angles 13, 120 and 221, which are not ranges.
int ExpectedTop(int code)
{
    if (In(code, {14, 121, 222}))
        return 360;
    if (In(code, {10, 11, 12, 118, 119, 218, 219, 220}))
        return 100;
    return 3000;
}

// 221 is kept unsigned: the engine clamps a free emitter's emission angle at 0.
bool ExpectedSigned(int code)
{
    // Signed codes are the angles and directions, force Strength, and the weight and spin values
    // 105, 106, 203 and 204. The percentage curves for weight and spin, such as 5 and 6, stay
    // unsigned. Strength has to be signed because a negative one pushes against the arrow.
    return In(code, {13, 16, 31, 41, 52, 64, 65, 66, 105, 106, 120, 203, 204});
}
} // namespace

TEST(GraphProperties, EveryCodeFromMinusOneTo260)
{
    const auto& titles = Titles();
    // Runs one below the first code and well past the last, 241, and so also visits the gaps
    // between the owners' ranges, such as 19 to 29.
    for (int code = -1; code <= 260; ++code)
    {
        SCOPED_TRACE(code);
        const SLvGraphColumns* g = Lv_GetGraphColumns(code);
        const auto it = titles.find(code);
        if (it == titles.end())
        {
            EXPECT_EQ(g, nullptr);
            // Mode 0 alone does not show that a code is unknown, since Life, code 0, has it too;
            // only the null columns tell the two apart.
            EXPECT_EQ(Lv_GraphModeOf(code), 0);
            // There is neither an expected row nor columns to read for this code, and the checks
            // below use both.
            continue;
        }
        // An ASSERT, because the checks below read through g. A missing row ends the test here,
        // and later codes are not visited.
        ASSERT_NE(g, nullptr);
        const STitle& t = it->second;
        EXPECT_STREQ(g->pszTitle, t.locked);
        // A code with a single title must store null as its alternative, not a second copy of the
        // title, so the two cases need different checks.
        if (t.unlocked != nullptr)
            EXPECT_STREQ(g->pszAltTitle, t.unlocked);
        else
            EXPECT_EQ(g->pszAltTitle, nullptr);
        EXPECT_STREQ(g->pszUnit, t.unit);
        EXPECT_EQ(g->cShows, t.shows);
        EXPECT_FLOAT_EQ(g->fReset, t.reset);
        EXPECT_EQ(g->nMode, ExpectedMode(code));
        // The mode can be read from the columns or through this shortcut; both must give the same
        // answer.
        EXPECT_EQ(Lv_GraphModeOf(code), ExpectedMode(code));
        EXPECT_FLOAT_EQ(g->fScale, ExpectedScale(code));
        EXPECT_EQ(g->nAxisTop, ExpectedTop(code));
        EXPECT_EQ(g->bSigned, ExpectedSigned(code));
        // Only the emitter's two radius codes carry a separate area title; the exact words are
        // checked after the loop.
        EXPECT_EQ(g->pszAreaTitle != nullptr, code == 17 || code == 18);
    }
    EXPECT_STREQ(Lv_GetGraphColumns(17)->pszAreaTitle, "Width");
    EXPECT_STREQ(Lv_GetGraphColumns(18)->pszAreaTitle, "Height");
}

// The over-life mode and the owner's over-life flag describe the same keys.
TEST(GraphProperties, OwnerRowsAgreeWithTheirKeys)
{
    // Comparing the two conditions with each other catches both errors: a row drawn in over-life
    // mode without the flag, and a flagged row drawn in another mode. 122, for example, must have
    // both and 100 neither.
    for (const auto& p : CEmParticleType::PROPERTIES)
        EXPECT_EQ(p.graph.nMode == kGraphModeLife, p.bOverLife) << p.nCode;
    for (const auto& p : CEmitterType::FREE_PROPERTIES)
        EXPECT_EQ(p.graph.nMode == kGraphModeLife, p.bOverLife) << p.nCode;
    // The emitter has no over-life curves, so none of its codes may use that mode. The result of
    // GetProperty is used without a null check, so each code below kEmPropertyCount needs a row.
    for (int code = 0; code < kEmPropertyCount; ++code)
        EXPECT_EQ(CEmitter::GetProperty(code)->graph.nMode == kGraphModeLife, false) << code;
    // These are the seven force codes, Active to Angle. Only 60 is expected in on/off mode, so
    // bSteps must be set there and clear on the other six.
    for (int code = 60; code <= 66; ++code)
    {
        const SForceProperty* p = CForce::GetProperty(code);
        ASSERT_NE(p, nullptr);
        // Active switches at its keys, which the graph draws as on/off spans.
        EXPECT_EQ(p->graph.nMode == kGraphModeOnOff, p->bSteps) << code;
    }
    // The graph's reset is its own: the particle type's Number starts at 15 and resets to 3.
    EXPECT_FLOAT_EQ(Lv_FindProperty(CEmParticleType::PROPERTIES, 101)->fFirstKey, 15.0f);
    EXPECT_FLOAT_EQ(Lv_GetGraphColumns(101)->fReset, 3.0f);
}
