// What the drawing keeps from one frame to the next (blocker fills, the footage's picture,
// the layer's place) against what it is made from. Each row changes one thing a person or a
// frame can change, in a scene that was already drawn; the picture drawn afterwards must be
// the one a scene that never saw the frames before draws of the same state, as a render of
// the saved project does. A new switch of the layer or the footage is covered by a row.
#include "CBlocker.h"
#include "CEPoint.h"
#include "CFrameComposer.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "ImageWriter.h"
#include "PathForms.h"
#include "scene_gl_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

// Named: the test programs are built in batches of sources, and other files have helpers of
// these names.
namespace drawing_state
{
namespace fs = std::filesystem;

constexpr int kFootageWidth = 120;
constexpr int kFootageHeight = 90;

// Footage whose every pixel differs from its neighbours, so that a fill taken from the wrong
// place, rows or picture shows.
void WriteFootage(const fs::path& path, int shift)
{
    lvmedia::RgbaImage image;
    image.m_nWidth = kFootageWidth;
    image.m_nHeight = kFootageHeight;
    for (int y = 0; y < kFootageHeight; ++y)
        for (int x = 0; x < kFootageWidth; ++x)
            image.m_arrPixels.insert(image.m_arrPixels.end(),
                                     {static_cast<uint8_t>(2 * x + shift), static_cast<uint8_t>(2 * y),
                                      static_cast<uint8_t>((x * y + shift) % 256), 255});
    lvmedia::ImageWriter::Write(path.string(), lvmedia::OutputType::Png, lvmedia::RgbaView::Of(image));
}

// Two layers as the frame composer draws them for the stage and the renderer: the lower one
// with footage, the upper one with a keyed offset and angle and two blockers, one filled from
// its own layer, one from the footage of the layer below.
class CStateScene : public IFrameScene
{
public:
    CStateScene(const fs::path& footage, int centre) : m_nCentre(centre)
    {
        auto* below = new CLayer;
        below->m_strBgFolder = PathToFolderText(footage.parent_path().string()).c_str();
        below->m_arrBgFiles.Add(CLvString(footage.filename().string().c_str()));
        below->m_nBgFileCount = 1;
        below->m_bShowBg = 1;
        below->RelocateFootage();
        m_layers.Add(below);

        auto* above = new CLayer;
        above->AddKey(0, 0, 0);
        above->AddKey(40, 14, -9);
        above->AddAngleKey(0, 39);
        above->AddAngleKey(40, 70);
        // The upper layer's own blocker shows its own (missing) footage: the background.
        AddBlocker(*above, 0, {{-20, -30}, {25, -5}, {5, 30}, {-28, 10}});
        AddBlocker(*above, 1, {{10, -10}, {55, 0}, {30, 40}});
        m_layers.Add(above);
    }
    ~CStateScene() override
    {
        for (int i = 0; i < m_layers.GetSize(); ++i)
            delete m_layers[i];
        m_layers.RemoveAll();
    }

    CLayer& Layer(int i) { return *static_cast<CLayer*>(m_layers[i]); }
    CLvObArray& Layers() { return m_layers; }

    int GetLayerCount() override { return m_layers.GetSize(); }
    CLayer* GetLayer(int index) override { return static_cast<CLayer*>(m_layers[index]); }
    void ShowFootage(CLayer& layer, int subFrame) override
    {
        layer.ShowBgImage(subFrame, m_nCentre, m_nCentre, 1.0f, -1, 2 * m_nCentre);
    }
    void MoveBlockers(CLayer& layer, int frame) override { layer.MoveBlockers(frame); }
    void DrawBlockers(CLayer& layer, int mode) override
    {
        layer.DrawBlockers(m_nCentre, m_nCentre, 1.0f, -1, 2 * m_nCentre, mode);
    }

private:
    void AddBlocker(CLayer& layer, int useLayerBelow, std::initializer_list<std::pair<float, float>> corners)
    {
        auto* blocker = new CBlocker(0, 0);
        blocker->m_pLayer = &layer;
        blocker->m_bUseLayerBelow = useLayerBelow;
        for (const auto& [x, y] : corners)
        {
            auto* point = new CEPoint(x, y);
            point->AddKey(0, x, y);
            blocker->m_arrPoints.Add(point);
        }
        blocker->AddKey(0, 0, 0);
        layer.m_arrBlockers.Add(blocker);
    }

    CLvObArray m_layers;
    int m_nCentre;
};

struct SChange
{
    const char* what;
    // Done to both scenes before anything is drawn: how the project was saved.
    std::function<void(CStateScene&)> fnBefore;
    // The frame drawn first, the change, the frame drawn then; a redraw of the same frame
    // does not step the scene.
    int nFrom;
    std::function<void(CStateScene&)> fnChange;
    int nTo;
};

class DrawingStateTest : public SceneGLTest
{
protected:
    void SetUp() override
    {
        SceneGLTest::SetUp();
        m_folder = fs::temp_directory_path() / ("lv_drawing_state_" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
        WriteFootage(m_folder / "plate.png", 0);
        WriteFootage(m_folder / "other.png", 90);
        m_app.m_nBgRed = 40;
        m_app.m_nBgGreen = 70;
        m_app.m_nBgBlue = 110;
    }
    void TearDown() override
    {
        m_host.m_pStageLayers = nullptr;
        fs::remove_all(m_folder);
    }

    // The scene's layers are the stage's, the upper layer current: the blocker filled from
    // the layer below finds the footage there.
    void Attach(CStateScene& scene)
    {
        m_host.m_pStageLayers = &scene.Layers();
        m_host.m_nCurrentLayer = 1;
        for (int i = 0; i < scene.GetLayerCount(); ++i)
            for (int b = 0; b < scene.Layer(i).m_arrBlockers.GetSize(); ++b)
            {
                // As the project reader leaves them: the first drawing builds their bitmaps.
                auto* blocker = static_cast<CBlocker*>(scene.Layer(i).m_arrBlockers[b]);
                blocker->DigForImage();
                blocker->m_bImageDirty = 1;
            }
    }

    SFrameSettings Settings() const
    {
        SFrameSettings s;
        s.nCenterX = s.nCenterY = kWidth / 2;
        s.nHalfWidth = kWidth / 2;
        s.nHalfHeight = kHeight / 2;
        s.nBgRed = m_app.m_nBgRed;
        s.nBgGreen = m_app.m_nBgGreen;
        s.nBgBlue = m_app.m_nBgBlue;
        return s;
    }

    CTestImage Draw(CFrameComposer& composer, int frame, bool step)
    {
        m_app.m_nCurrentFrame = frame;
        LvDrawBuffer(GL_FRONT);
        composer.DrawPicture(Settings(), LvPass::kColor, frame, step);
        glFinish();
        return CTestImage::ReadBack(GL_FRONT);
    }

    fs::path m_folder;
};

// Pixels more than one level apart.
int Unlike(const CTestImage& a, const CTestImage& b)
{
    int n = 0;
    for (size_t i = 0; i < a.Bytes().size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a.Bytes()[i + c]) - int(b.Bytes()[i + c])) > 1)
            {
                ++n;
                break;
            }
    return n;
}
} // namespace drawing_state

using drawing_state::DrawingStateTest;

TEST_F(DrawingStateTest, WhatWasDrawnBeforeNeverShowsInTheNextPicture)
{
    using namespace drawing_state;
    const fs::path other = m_folder / "other.png";
    const std::vector<SChange> rows = {
        {"a jump back to frame 0 from frame 40 (the layer's offset and angle keyed)", {}, 40, {}, 0},
        {"a jump back to frame 0 from frame 3", {}, 3, {}, 0},
        {"a jump on to frame 40 from frame 0", {}, 0, {}, 40},
        {"the film switch hid the footage", {}, 0, [](CStateScene& s) { s.Layer(0).m_bShowBg = 0; }, 0},
        {"the film switch showed the footage", [](CStateScene& s) { s.Layer(0).m_bShowBg = 0; }, 0,
         [](CStateScene& s) { s.Layer(0).m_bShowBg = 1; }, 0},
        {"the footage was hidden, then a later frame",
         {},
         5,
         [](CStateScene& s) { s.Layer(0).m_bShowBg = 0; },
         6},
        {"the footage was removed", {}, 0, [](CStateScene& s) { s.Layer(0).RemoveFootage(); }, 0},
        {"the footage became another picture",
         {},
         0,
         [&](CStateScene& s) {
             s.Layer(0).m_arrBgFiles.SetAtGrow(0, CLvString(other.filename().string().c_str()));
             s.Layer(0).m_bBgNeedsLoad = 1;
         },
         0},
        {"the footage's field order changed", {}, 0, [](CStateScene& s) { s.Layer(0).m_nBgFields = 1; }, 0},
        {"the background colour changed",
         {},
         0,
         [&](CStateScene&) {
             m_app.m_nBgRed = 200;
             m_app.m_nBgBlue = 5;
         },
         0},
        {"the footage was keyed",
         {},
         0,
         [](CStateScene& s) {
             CLayer& layer = s.Layer(0);
             layer.m_bKeying = 1;
             layer.m_bKeyOn[0] = 1;
             layer.m_nKeyR[0] = 100;
             layer.m_nKeyTol[0] = 120;
             layer.UpdateTransLimits();
             layer.RebuildBgAlpha();
         },
         0},
    };
    for (const SChange& row : rows)
    {
        SCOPED_TRACE(row.what);
        m_app.m_nBgRed = 40;
        m_app.m_nBgBlue = 110;
        m_app.m_nCurrentFrame = 0;
        CStateScene kept(m_folder / "plate.png", kWidth / 2);
        Attach(kept);
        if (row.fnBefore)
            row.fnBefore(kept);
        CFrameComposer keptComposer(kept);
        keptComposer.RequestResimulation();
        Draw(keptComposer, row.nFrom, true);
        if (row.fnChange)
            row.fnChange(kept);
        if (row.nTo != row.nFrom && row.nTo != row.nFrom + 1)
            keptComposer.RequestResimulation();
        const CTestImage after = Draw(keptComposer, row.nTo, row.nTo != row.nFrom);
        m_host.m_pStageLayers = nullptr;

        // The same state drawn by a scene that saw no other frame.
        m_app.m_nCurrentFrame = 0;
        CStateScene fresh(m_folder / "plate.png", kWidth / 2);
        Attach(fresh);
        if (row.fnBefore)
            row.fnBefore(fresh);
        if (row.fnChange)
            row.fnChange(fresh);
        CFrameComposer freshComposer(fresh);
        freshComposer.RequestResimulation();
        const CTestImage truth = Draw(freshComposer, row.nTo, true);
        m_host.m_pStageLayers = nullptr;

        EXPECT_EQ(Unlike(after, truth), 0) << row.what << ": pixels unlike the picture of the same state";
    }
}
