// The transparency settings without the dialog: the band a key keeps, the keying of a frame,
// and the copy into the layer on OK with its alpha rebuilt.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "CLayer.h"
#include "CTransparencyDlg.h"
#include "MediaTypes.h"

namespace
{
// A w x h layer of footage whose pixel i has colour colours[i] and alpha 9.
void GiveFootage(CLayer& layer, const std::vector<std::array<unsigned char, 3>>& colours)
{
    const int w = static_cast<int>(colours.size());
    layer.m_pGWorld = std::make_unique<lvmedia::RgbaImage>();
    layer.m_pGWorld->m_nWidth = w;
    layer.m_pGWorld->m_nHeight = 1;
    layer.m_pGWorld->m_arrPixels.clear();
    for (const auto& c : colours)
        layer.m_pGWorld->m_arrPixels.insert(layer.m_pGWorld->m_arrPixels.end(), {c[0], c[1], c[2], 9});
    layer.UpdateBitmap();
    layer.m_bBgLoaded = 1;
    layer.m_nBgFileCount = 1;
}
std::vector<int> Alphas(const CLayer& layer)
{
    std::vector<int> out;
    for (int i = 0; i < layer.m_nBgWidth * layer.m_nBgHeight; ++i)
        out.push_back(layer.m_pBgPixels[static_cast<size_t>(i) * 4 + 3]);
    return out;
}
} // namespace

TEST(TransparencyKeys, TheBandOfAKey)
{
    struct Case
    {
        int colour, tolerance, low, high;
    };
    const Case cases[] = {{100, 0, 100, 100},  {100, 1, 100, 101}, {100, 2, 99, 101},  {0, 10, 0, 5},
                          {255, 10, 250, 255}, {3, 9, 0, 8},       {250, 9, 246, 255}, {128, 255, 1, 255}};
    for (const Case& c : cases)
    {
        unsigned char low = 1, high = 1;
        Lv_KeyBand(static_cast<unsigned char>(c.colour), c.tolerance, low, high);
        EXPECT_EQ(low, c.low) << c.colour << " +- " << c.tolerance;
        EXPECT_EQ(high, c.high) << c.colour << " +- " << c.tolerance;
    }
    // The dialog's band is the layer's for every tolerance at both ends and in the middle.
    for (int tolerance = 0; tolerance <= 255; ++tolerance)
    {
        CLayer layer;
        STransparencySettings settings;
        const unsigned char colours[3] = {0, 128, 255};
        for (int k = 0; k < 3; ++k)
        {
            layer.m_nKeyR[k] = settings.m_KeyR[k] = colours[k];
            layer.m_nKeyG[k] = settings.m_KeyG[k] = colours[(k + 1) % 3];
            layer.m_nKeyB[k] = settings.m_KeyB[k] = colours[(k + 2) % 3];
            layer.m_nKeyTol[k] = settings.m_Tol[k] = static_cast<unsigned char>(tolerance);
            settings.UpdateLimits(k);
        }
        layer.UpdateTransLimits();
        for (int k = 0; k < 3; ++k)
        {
            ASSERT_EQ(settings.m_LowR[k], layer.m_nKeyRLo[k]) << tolerance;
            ASSERT_EQ(settings.m_HighG[k], layer.m_nKeyGHi[k]) << tolerance;
            ASSERT_EQ(settings.m_LowB[k], layer.m_nKeyBLo[k]) << tolerance;
            ASSERT_EQ(settings.m_HighB[k], layer.m_nKeyBHi[k]) << tolerance;
        }
    }
}

TEST(TransparencyKeys, KeyingCutsWhatAnActiveKeyHolds)
{
    STransparencySettings s;
    s.m_KeyG[0] = 200;
    s.m_Tol[0] = 10;
    s.m_KeyR[1] = 220;
    s.m_KeyG[1] = 30;
    s.m_KeyB[1] = 30;
    s.UpdateLimits(0);
    s.UpdateLimits(1);
    unsigned char pixels[] = {0, 200, 0, 7, 5, 195, 5, 7, 0, 206, 0, 7, 220, 30, 30, 7};
    // Only key 1 on: green within 5 goes, the rest is opaque.
    s.m_bKeyOn[0] = 1;
    Lv_KeyPixels(pixels, 4, s.Keys());
    EXPECT_EQ(pixels[3], 0);
    EXPECT_EQ(pixels[7], 0);
    EXPECT_EQ(pixels[11], 255);
    EXPECT_EQ(pixels[15], 255);
    // Key 2 on as well: the exact red goes too. No key: everything opaque again.
    s.m_bKeyOn[1] = 1;
    Lv_KeyPixels(pixels, 4, s.Keys());
    EXPECT_EQ(pixels[15], 0);
    Lv_KeyPixels(pixels, 4, SFootageKeys{});
    EXPECT_EQ(pixels[3] + pixels[7] + pixels[11] + pixels[15], 4 * 255);
}

TEST(TransparencyKeys, OkCopiesTheKeysAndRebuildsTheAlpha)
{
    CLayer layer;
    GiveFootage(layer, {{{0, 200, 0}}, {{10, 10, 240}}, {{200, 0, 0}}});
    layer.m_bKeying = 1;
    layer.m_bUseBgAlpha = 1; // the footage's own alpha, 9, until the keys take over
    STransparencySettings s;
    const unsigned char colours[3][3] = {{0, 200, 0}, {10, 10, 240}, {90, 90, 90}};
    for (int k = 0; k < 3; ++k)
    {
        s.m_KeyR[k] = colours[k][0];
        s.m_KeyG[k] = colours[k][1];
        s.m_KeyB[k] = colours[k][2];
        s.m_Tol[k] = static_cast<unsigned char>(4 + k);
        s.m_bKeyOn[k] = k != 2;
        s.UpdateLimits(k);
    }
    s.m_bMask = 1;
    Lv_ApplyTransparency(layer, s);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(layer.m_bKeyOn[k], k != 2 ? 1 : 0);
        EXPECT_EQ(layer.m_nKeyR[k], colours[k][0]);
        EXPECT_EQ(layer.m_nKeyTol[k], 4 + k);
        EXPECT_EQ(layer.m_nKeyRLo[k], s.m_LowR[k]);
        EXPECT_EQ(layer.m_nKeyGHi[k], s.m_HighG[k]);
        EXPECT_EQ(layer.m_nKeyBLo[k], s.m_LowB[k]);
    }
    EXPECT_EQ(layer.m_bUseBgAlpha, 0);
    EXPECT_EQ(layer.m_bStencil, 1);
    EXPECT_EQ(layer.m_bStencilDirty, 1);
    EXPECT_EQ(Alphas(layer), (std::vector<int>{0, 0, 255}));

    // Keying switched off in the panel: leaving own alpha off again rebuilds it opaque.
    layer.m_bKeying = 0;
    layer.m_bUseBgAlpha = 1;
    s.m_bMask = 0;
    layer.m_bStencilDirty = 0;
    Lv_ApplyTransparency(layer, s);
    EXPECT_EQ(Alphas(layer), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(layer.m_bStencilDirty, 0) << "no mask, nothing to rebuild";

    // Own alpha switched on: the footage's own alpha comes back, the keys do nothing.
    layer.m_bKeying = 1;
    s.m_bOwnAlpha = 1;
    Lv_ApplyTransparency(layer, s);
    EXPECT_EQ(Alphas(layer), (std::vector<int>{9, 9, 9}));
}
