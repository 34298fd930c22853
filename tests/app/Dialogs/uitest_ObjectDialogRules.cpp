// The value rules of the object and footage dialogs without a window: the deflector sliders'
// steps, the footage dialog's OK over typed and clamped values and its opener's mapping, and
// the recorded path's moving average.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "CBgImageDlg.h"
#include "CDeflectorPropsDlg.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CSmoothingDlg.h"

namespace
{
using D = CDeflectorPropsDlg;

// The float comparison is exact on purpose: a stored value is the one product position * step, and
// SliderPosition has to lead back from it to the same position, 0 and kSliderMax included.
TEST(DeflectorSliders, EveryPositionStoresItsStepAndShowsTheSamePositionAgain)
{
    for (const float step : {D::kBounceStep, D::kHitStep, D::kThicknessStep})
        for (int position = 0; position <= D::kSliderMax; ++position)
        {
            const float stored = D::SliderValue(position, step);
            EXPECT_EQ(stored, static_cast<float>(position) * step) << step << " " << position;
            EXPECT_EQ(D::SliderPosition(stored, step), position) << step << " " << position;
        }
    // The top position fixes the range of each slider, so changing a step or kSliderMax means
    // changing the other to keep 2, 1 and 90.
    EXPECT_FLOAT_EQ(D::SliderValue(D::kSliderMax, D::kBounceStep), 2.0f);
    EXPECT_FLOAT_EQ(D::SliderValue(D::kSliderMax, D::kHitStep), 1.0f);
    EXPECT_FLOAT_EQ(D::SliderValue(D::kSliderMax, D::kThicknessStep), 90.0f);
}

TEST(DeflectorSliders, StoredValuesBetweenStepsShowTheNearest)
{
    // A thickness step is 3, so 4.0 is 1.33 steps and shows 1, while 4.6 is 1.53 steps and shows
    // 2. The 0.6 row is 9 bounce steps; a quotient that lands just under 9 must still round up to
    // it.
    for (auto [value, step, position] :
         {std::tuple{1.0f, D::kBounceStep, 15}, std::tuple{0.6f, D::kBounceStep, 9},
          std::tuple{0.5f, D::kHitStep, 15}, std::tuple{4.0f, D::kThicknessStep, 1},
          std::tuple{4.6f, D::kThicknessStep, 2}, std::tuple{0.0f, D::kHitStep, 0}})
        EXPECT_EQ(D::SliderPosition(value, step), position) << value;
}

struct SOkCase
{
    const char* name;
    int count, openedStart;
    // Frame numbers as the fields show them, counted from 1; hold is a plain length.
    int shownStart, shownFirst, shownLast, hold;
    // The members expected after OK, counted from 0, so an accepted value is one less than the
    // shown one.
    int start, first, last;
};

TEST(FootageDialogOK, TakesTheShownValuesWithItsFallbacks)
{
    // Shown 10 to 5 gives first 9 and last 4: the last drops to 0 for being below the first, then
    // the first drops to 0 for being above the last. The row 30002 to 30001 fixes the order: the
    // first falls back to 0 before the last is compared with it, or the last would be lost too.
    // Index 30000 is still accepted, 30001 is not.
    const SOkCase CASES[] = {
        {"in order", 30, 0, 5, 3, 20, 7, 4, 2, 19},
        {"whole footage", 30, 0, 1, 1, 30, 0, 0, 0, 29},
        {"last below first: last 0, then first above it: 0", 50, 0, 1, 10, 5, 0, 0, 0, 0},
        {"last past the count", 30, 0, 1, 1, 40, 0, 0, 0, 0},
        {"last past 30,000", 40000, 0, 1, 2, 30002, 0, 0, 0, 0},
        {"first past 30,000", 40000, 0, 1, 30002, 30001, 0, 0, 0, 30000},
        {"first below 1", 30, 0, 1, 0, 10, 0, 0, 0, 9},
        {"start 10,001 is the last accepted", 30, 4, 10001, 1, 30, 0, 10000, 0, 29},
        {"start 10,002 keeps the opened start", 30, 4, 10002, 1, 30, 0, 4, 0, 29},
        {"start 30,000 keeps the opened start", 30, 12, 30000, 1, 30, 0, 12, 0, 29},
        {"still image", 1, 0, 3, 1, 1, 0, 2, 0, 0},
    };
    for (const SOkCase& c : CASES)
    {
        CBgImageDlg dlg;
        // The count and the opened start have to be in place before TakeShownValues, which uses
        // them as the limit for the last image and the fallback for the start.
        dlg.m_nFrameCount = c.count;
        dlg.m_nStartFrame = c.openedStart;
        dlg.TakeShownValues(c.shownStart, c.shownFirst, c.shownLast, c.hold);
        EXPECT_EQ(dlg.m_nStartFrame, c.start) << c.name;
        EXPECT_EQ(dlg.m_nFirstImage, c.first) << c.name;
        EXPECT_EQ(dlg.m_nLastImage, c.last) << c.name;
        EXPECT_EQ(dlg.m_nHoldFrames, c.hold) << c.name;
    }
}

class FootageOpener : public ::testing::Test
{
protected:
    void SetUp() override { CLvGlobal::Create(); }
    void TearDown() override { CLvGlobal::Destroy(); }
};

TEST_F(FootageOpener, FillsFromTheLayerAndStoresBack)
{
    CLayer layer;
    layer.m_arrBgFiles.Add("dawn0001.png");
    layer.m_arrBgFiles.Add("dawn0002.png");
    // The count differs from the two names in the list, which shows that the dialog takes its
    // frame count from m_nBgFileCount.
    layer.m_nBgFileCount = 30;
    layer.m_nBgStart = 6;
    layer.m_bBgHold = 0;
    layer.m_nBgHoldFrames = 9;
    layer.m_nBgFields = 2;

    CBgImageDlg unset;
    unset.FillFromLayer(layer);
    EXPECT_EQ(unset.m_strFileName, "dawn0001.png");
    EXPECT_EQ(unset.m_nFrameCount, 30);
    EXPECT_EQ(unset.m_nStartFrame, 6);
    EXPECT_EQ(unset.m_bHold, 0);
    EXPECT_EQ(unset.m_nHoldFrames, 9);
    EXPECT_EQ(unset.m_nFieldMode, 2);
    EXPECT_EQ(unset.m_nFirstImage, 0) << "an unset in point is the whole footage";
    EXPECT_EQ(unset.m_nLastImage, 29);

    layer.m_nBgIn = 4;
    layer.m_nBgOut = 17;
    CBgImageDlg set;
    set.FillFromLayer(layer);
    EXPECT_EQ(set.m_nFirstImage, 4);
    EXPECT_EQ(set.m_nLastImage, 17);

    // Each of the six values differs from what the layer holds now, so a member that StoreInto
    // left out would show.
    set.m_nStartFrame = 11;
    set.m_bHold = 1;
    set.m_nHoldFrames = 3;
    set.m_nFieldMode = 1;
    set.m_nFirstImage = 2;
    set.m_nLastImage = 8;
    set.StoreInto(layer);
    EXPECT_EQ(std::tie(layer.m_nBgStart, layer.m_bBgHold, layer.m_nBgHoldFrames, layer.m_nBgFields,
                       layer.m_nBgIn, layer.m_nBgOut),
              std::make_tuple(11, 1, 3, 1, 2, 8));

    // The layer still has in 2 and out 8 from StoreInto; with a single frame FillFromLayer must
    // ignore them.
    layer.m_nBgFileCount = 1;
    CBgImageDlg still;
    still.FillFromLayer(layer);
    EXPECT_EQ(still.m_nFrameCount, 1);
    EXPECT_EQ(still.m_nFirstImage, 0) << "one frame keeps the defaults";
    EXPECT_EQ(still.m_nLastImage, 0);
}

// A recorded path: keys at frames 0, 2, 4, ... with positions that make every mean distinct.
struct SPath
{
    explicit SPath(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            auto* key = new CKey;
            key->m_nFrame = 2 * i;
            // The squares make the spacing uneven, so a mean never equals the key in the middle of
            // its window.
            key->m_fX = static_cast<float>(i * i) * 1.5f + 0.1f;
            key->m_fY = -static_cast<float>(i) * 3.25f;
            key->m_fInX = static_cast<float>(i);
            key->m_fOutY = -static_cast<float>(i);
            keys.Add(key);
        }
    }
    // The destructor deletes the keys that the array points to; two paths with the same pointers
    // would delete them twice.
    SPath(const SPath&) = delete;
    SPath& operator=(const SPath&) = delete;
    ~SPath()
    {
        for (int i = 0; i < keys.GetSize(); ++i)
            delete keys[i];
    }
    CKey& at(int i) const { return *static_cast<CKey*>(keys[i]); }
    CLvObArray keys;
};

TEST(PathSmoothing, ForwardMeanFromTheStartFrameOnly)
{
    constexpr int kCount = 10;
    constexpr int kStartFrame = 6; // keys 0 to 2 were there before the recording
    const SPath recorded(kCount);
    // 0 and 1 mean no smoothing. A window of kCount fits only at key 0, which lies before the
    // start frame, and kCount + 1 fits nowhere, so those four runs leave the positions as
    // recorded.
    for (const int n : {0, 1, 2, 3, kCount, kCount + 1})
    {
        SCOPED_TRACE(n);
        SPath path(kCount);
        CSmoothingDlg::Smooth(recorded.keys, path.keys, n, kStartFrame);
        const int window = std::max(n, 1);
        for (int i = 0; i < kCount; ++i)
        {
            float x = recorded.at(i).m_fX, y = recorded.at(i).m_fY;
            // With a window of 3, keys 3 to 7 are averaged: key 3 is the first at frame 6, and key
            // 7 is the last with two keys after it.
            if (window > 1 && i + window <= kCount && recorded.at(i).m_nFrame >= kStartFrame)
            {
                x = y = 0;
                // The sum runs in key order with one division at the end, because the results are
                // compared exactly and another order of additions could round differently.
                for (int k = i; k < i + window; ++k)
                {
                    x += recorded.at(k).m_fX;
                    y += recorded.at(k).m_fY;
                }
                x /= static_cast<float>(window);
                y /= static_cast<float>(window);
            }
            EXPECT_EQ(path.at(i).m_fX, x) << i;
            EXPECT_EQ(path.at(i).m_fY, y) << i;
            EXPECT_EQ(path.at(i).m_nFrame, 2 * i);
            EXPECT_EQ(path.at(i).m_fInX, static_cast<float>(i)) << "controls untouched";
            EXPECT_EQ(path.at(i).m_fOutY, -static_cast<float>(i));
        }
    }
    SPath three(kCount);
    CSmoothingDlg::Smooth(recorded.keys, three.keys, 3, kStartFrame);
    // The x values 13.6, 24.1 and 37.6 give a mean of 25.1.
    EXPECT_EQ(three.at(3).m_fX, (recorded.at(3).m_fX + recorded.at(4).m_fX + recorded.at(5).m_fX) / 3.0f);
    EXPECT_EQ(three.at(2).m_fX, recorded.at(2).m_fX) << "before the recording";
    EXPECT_EQ(three.at(8).m_fX, recorded.at(8).m_fX) << "fewer than three keys after it";
}

TEST(PathSmoothing, SliderMovedAwayAndBackGivesTheSameBytes)
{
    const SPath recorded(25);
    SPath path(25);
    // Comparing bytes is stricter than comparing floats: key 0 has a y of negative zero, which ==
    // would accept as plain zero.
    const auto bytes = [&] {
        std::vector<unsigned char> out;
        for (int i = 0; i < path.keys.GetSize(); ++i)
        {
            const auto* p = reinterpret_cast<const unsigned char*>(&path.at(i).m_fX);
            out.insert(out.end(), p, p + sizeof(float));
            p = reinterpret_cast<const unsigned char*>(&path.at(i).m_fY);
            out.insert(out.end(), p, p + sizeof(float));
        }
        return out;
    };
    CSmoothingDlg::Smooth(recorded.keys, path.keys, 4, 0);
    const auto first = bytes();
    // Smooth reads from recorded and writes to path, so these runs must not add up. The 30 is more
    // than the 25 keys there are.
    for (const int n : {7, 30, 2, 0, 1})
        CSmoothingDlg::Smooth(recorded.keys, path.keys, n, 0);
    CSmoothingDlg::Smooth(recorded.keys, path.keys, 4, 0);
    EXPECT_EQ(bytes(), first);
    CSmoothingDlg::Smooth(recorded.keys, path.keys, 1, 0);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(std::memcmp(&path.at(i).m_fX, &recorded.at(i).m_fX, 2 * sizeof(float)), 0) << i;
}
} // namespace
