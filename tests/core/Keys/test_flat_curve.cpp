#include "CDataKey.h"
#include "CDataOverLifeKey.h"
#include "LvCurves.h"
#include "LvFlatCurve.h"
#include "LvKeyArrays.h"
#include "support_global.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace
{
const float POSITIONS[] = {-0.1f,
                           0.0f,
                           0.05f,
                           0.2f,
                           0.39f,
                           0.4f,
                           0.41f,
                           0.55f,
                           0.7f,
                           0.999f,
                           1.0f,
                           1.2f,
                           std::numeric_limits<float>::quiet_NaN()};

void AddLifeKey(CLvObArray& keys, float time, float value)
{
    keys.Add(new CDataOverLifeKey(value, time));
}

// The cached curve answers what the keys answer, to the bit, at every probe position.
void ExpectSameAsKeys(LvFlatCurve& curve, CLvObArray& keys, const std::string& after)
{
    for (float t : POSITIONS)
        EXPECT_EQ(std::bit_cast<uint32_t>(curve.ValueOL(keys, t)),
                  std::bit_cast<uint32_t>(Lv_GetValueOL(&keys, t)))
            << "at " << t << " after " << after;
}
} // namespace

// Every edit below goes through an array operation or a key operation and nothing tells the
// curve about it; it must still answer with the edited keys.
TEST(FlatCurve, FollowsEveryEditThroughTheKeyOperations)
{
    CLvObArray keys;
    AddLifeKey(keys, 0.0f, 0.2f);
    AddLifeKey(keys, 0.4f, 1.6f);
    AddLifeKey(keys, 1.0f, 0.5f);
    Lv_UpdateAllLinearControls(keys);
    CLvObArray other;
    AddLifeKey(other, 0.0f, 2.5f);
    AddLifeKey(other, 0.5f, -1.0f);
    AddLifeKey(other, 0.8f, 0.7f);
    Lv_UpdateAllLinearControls(other);

    LvFlatCurve curve;
    ExpectSameAsKeys(curve, keys, "loading");
    const std::pair<const char*, std::function<void()>> EDITS[] = {
        {"curving the middle key", [&] { Lv_MakeControlsNonlinear(&keys, keys[1]); }},
        {"moving a key and re-aiming it",
         [&] {
             auto* key = static_cast<CDataOverLifeKey*>(keys[1]);
             key->m_fValue = 0.3f;
             key->m_fTime = 0.6f;
             Lv_UpdateLinearControls(&keys, key);
         }},
        {"inserting a key",
         [&] {
             keys.InsertAt(1, new CDataOverLifeKey(1.9f, 0.2f));
             Lv_UpdateAllLinearControls(keys);
         }},
        {"replacing a key in place",
         [&] {
             delete keys[2];
             keys.ElementAt(2) = new CDataOverLifeKey(0.9f, 0.7f);
         }},
        {"removing a key",
         [&] {
             delete keys[1];
             keys.RemoveAt(1);
         }},
        {"copying another curve in", [&] { Lv_CopyDataOLArray(&other, &keys); }},
        {"adding a key at the end", [&] { AddLifeKey(keys, 1.0f, 1.0f); }},
        {"deleting every key", [&] { Lv_DeleteObjects(keys); }},
        {"adding one key", [&] { AddLifeKey(keys, 0.0f, 1.0f); }},
        {"keys sharing a position", [&] { AddLifeKey(keys, 0.0f, 1.5f); }},
    };
    for (const auto& [name, edit] : EDITS)
    {
        edit();
        ExpectSameAsKeys(curve, keys, name);
    }
    Lv_DeleteObjects(keys);
    Lv_DeleteObjects(other);
}

// One cache handed another array, an array of frame keys, or a new array made where an old one
// was, reads the array it is given.
TEST(FlatCurve, ReadsWhicheverArrayItIsGiven)
{
    CLvObArray frameKeys;
    auto* frameKey = new CDataKey(1.0f);
    frameKeys.Add(frameKey);
    std::optional<CLvObArray> slot;
    slot.emplace();
    AddLifeKey(*slot, 0.0f, 0.5f);
    AddLifeKey(*slot, 1.0f, 1.5f);
    Lv_UpdateAllLinearControls(*slot);

    LvFlatCurve curve;
    ExpectSameAsKeys(curve, *slot, "the first array");
    EXPECT_EQ(curve.ValueOL(frameKeys, 0.5f), 0.0f);
    ExpectSameAsKeys(curve, *slot, "going back to the first array");

    // The same address and as many edits as before: only the array's own count tells them apart.
    Lv_DeleteObjects(*slot);
    slot.emplace();
    AddLifeKey(*slot, 0.0f, 1.8f);
    AddLifeKey(*slot, 1.0f, 0.1f);
    Lv_UpdateAllLinearControls(*slot);
    ExpectSameAsKeys(curve, *slot, "a new array in the old one's place");
    Lv_DeleteObjects(*slot);
    Lv_DeleteObjects(frameKeys);
}
