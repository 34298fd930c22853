// Footage as a mask: a layer whose keyed footage masks its particles shows them only where the
// footage is fully transparent, in the colour picture and in the alpha matte, and layers that
// each mask their own particles never see each other's mask.
#include "CFrameComposer.h"
#include "draw_gl_fixture.h"

#include <functional>

namespace
{

// Layers each with one emitter whose single particle covers the whole picture.
class MaskScene : public IFrameScene
{
public:
    int GetLayerCount() override { return static_cast<int>(m_layers.size()); }
    CLayer* GetLayer(int index) override { return m_layers[static_cast<size_t>(index)].get(); }
    void ResimulateLayer(CLayer&, int) override {}
    void StepLayer(CLayer&, int, int) override {}

    std::vector<std::unique_ptr<CLayer>> m_layers;
};

class FootageMaskTest : public DrawGLTest
{
protected:
    void SetUp() override
    {
        DrawGLTest::SetUp();
        m_settings.nCenterX = kWidth / 2;
        m_settings.nCenterY = kHeight / 2;
        m_settings.nReadWidth = kWidth;
        m_settings.nReadHeight = kHeight;
        m_pShape = AddShape(64, 64);
    }
    void TearDown() override
    {
        for (auto& layer : m_scene.m_layers)
            layer->m_arrEmitters.RemoveAll();
    }

    // A layer whose particles cover the picture in colour, with footage of width x height
    // (transparent where isClear(column, row) holds, row 0 the top) masking them.
    CLayer& AddMaskedLayer(RGBA colour, int width, int height, const std::function<bool(int, int)>& isClear)
    {
        auto layer = std::make_unique<CLayer>();
        CEmitter* e = NewEmitter(layer.get());
        AddParticle(e, NewType(m_pShape), 0, 0, 200, colour);
        layer->m_arrEmitters.Add(e);
        layer->m_nBgWidth = width;
        layer->m_nBgHeight = height;
        layer->m_pBgPixels = std::make_unique<unsigned char[]>(static_cast<size_t>(width * height * 4));
        for (int row = 0; row < height; ++row)
        {
            for (int column = 0; column < width; ++column)
            {
                // The footage buffer holds the bottom row first.
                unsigned char* px =
                    &layer->m_pBgPixels[static_cast<size_t>(((height - 1 - row) * width + column) * 4)];
                px[0] = 200;
                px[1] = 200;
                px[2] = 200;
                px[3] = isClear(column, row) ? 0 : 255;
            }
        }
        layer->m_bBgLoaded = 1;
        layer->m_bKeying = 1;
        layer->m_bStencil = 1;
        layer->m_bStencilDirty = 1;
        m_scene.m_layers.push_back(std::move(layer));
        return *m_scene.m_layers.back();
    }

    std::vector<uint8_t> Compose(int frame)
    {
        std::vector<uint8_t> rgba;
        m_composer.ComposeFrame(m_settings, frame, rgba);
        return rgba;
    }

    MaskScene m_scene;
    CFrameComposer m_composer{m_scene};
    SFrameSettings m_settings;
    CMultiTexture* m_pShape = nullptr;
};

constexpr RGBA kRed = {255, 0, 0, 255};
constexpr RGBA kBlack = {0, 0, 0, 255};

TEST_F(FootageMaskTest, ParticlesShowOnlyWhereTheFootageIsClearOnceItHasStarted)
{
    struct Case
    {
        const char* name;
        int frame, start;
        bool keying, mask;
        bool masked; // the right half is hidden
    };
    const Case CASES[] = {
        {"masking", 5, 0, true, true, true},
        {"from the footage's start frame", 5, 5, true, true, true},
        {"before the footage starts", 4, 5, true, true, false},
        {"keying off", 5, 0, false, true, false},
        {"mask switch off", 5, 0, true, false, false},
    };
    for (const Case& c : CASES)
    {
        m_scene.m_layers.clear();
        m_composer.ForgetMask();
        CLayer& layer =
            AddMaskedLayer(kRed, kWidth, kHeight, [](int column, int) { return column < kWidth / 2; });
        layer.m_nBgStart = c.start;
        layer.m_bKeying = c.keying ? 1 : 0;
        layer.m_bStencil = c.mask ? 1 : 0;
        const std::vector<uint8_t> rgba = Compose(c.frame);
        EXPECT_EQ(Out(rgba, 10, 60), kRed) << c.name;
        EXPECT_EQ(Out(rgba, kWidth / 2 - 1, 5), kRed) << c.name;
        EXPECT_EQ(Out(rgba, kWidth / 2, 5), c.masked ? kBlack : kRed) << c.name;
        EXPECT_EQ(Out(rgba, kWidth - 1, kHeight - 1), c.masked ? kBlack : kRed) << c.name;
        m_scene.m_layers.back()->m_arrEmitters.RemoveAll();
    }
}

TEST_F(FootageMaskTest, FootageSmallerThanTheStageMasksWhereTheFootageIsDrawn)
{
    // All of an 80 x 60 footage is clear: particles show exactly over the pixels the footage
    // covers when it is shown.
    CLayer& layer = AddMaskedLayer(kRed, 80, 60, [](int, int) { return true; });
    const std::vector<uint8_t> rgba = Compose(0);

    layer.m_bStencil = 0;
    layer.m_bKeying = 0;
    layer.m_bShowBg = 1;
    layer.m_bBgHold = 1;
    layer.m_nBgHoldFrames = 0;
    ClearTo({0, 0, 0, 255});
    layer.DrawBgGL(m_settings.nCenterX, m_settings.nCenterY, 1.0f, -1, kHeight);
    const CTestImage footage = Grab();

    int covered = 0;
    for (int y = 0; y < kHeight; ++y)
    {
        for (int x = 0; x < kWidth; ++x)
        {
            const bool shown = At(footage, x, y)[0] == 200;
            covered += shown ? 1 : 0;
            ASSERT_EQ(Out(rgba, x, y), shown ? kRed : kBlack) << x << ", " << y;
        }
    }
    EXPECT_EQ(covered, 80 * 60);
}

TEST_F(FootageMaskTest, LayersKeepTheirOwnMasksFrameAfterFrameAndInTheMatte)
{
    // Red shows through the left half of its footage, green through the top half of its own;
    // neither footage changes after the first frame.
    AddMaskedLayer(kRed, kWidth, kHeight, [](int column, int) { return column < kWidth / 2; });
    AddMaskedLayer({0, 255, 0, 255}, kWidth, kHeight, [](int, int row) { return row < kHeight / 2; });
    m_settings.bSaveAlpha = true;
    for (int frame = 0; frame < 3; ++frame)
    {
        const std::vector<uint8_t> rgba = Compose(frame);
        EXPECT_EQ(Out(rgba, 10, 10), (RGBA{0, 255, 0, 255})) << "frame " << frame; // both: green on top
        EXPECT_EQ(Out(rgba, 10, 100), kRed) << "frame " << frame;
        EXPECT_EQ(Out(rgba, 150, 10), (RGBA{0, 255, 0, 255})) << "frame " << frame;
        // Neither layer draws here: no colour and no matte.
        EXPECT_EQ(Out(rgba, 150, 100)[3], 0) << "frame " << frame;
    }
}

} // namespace
