// The shipped demo project: the file the build made reads back whole and self-contained,
// saves back unchanged, is what the recipes make on any run, and renders headless through
// the renderer's own path into the same pictures as the scene built in code.
#include "CBlocker.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "COpenGLDC.h"
#include "CProjectFrameSource.h"
#include "CRenderLoop.h"
#include "CRenderProject.h"
#include "CStageModel.h"
#include "CStarterStage.h"
#include "IFrameSink.h"
#include "LvProjectThumbnail.h"
#include "StarterDemo.h"
#include "StarterLibrary.h"
#include "StarterRender.h"
#include "support_starter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
bool Holds(const CLvObArray& arr, const CLvObject* ob)
{
    for (int i = 0; i < arr.GetSize(); ++i)
    {
        if (arr[i] == ob)
            return true;
    }
    return false;
}

template <class T>
T* At(const CLvObArray& arr, int i)
{
    return static_cast<T*>(arr[i]);
}

// Every frame the render loop finishes, bottom row first like the stage's pictures.
class CFrameKeeper : public IFrameSink
{
public:
    void WriteFrame(const lvmedia::RgbaView& view, int nNumber) override
    {
        std::vector<uint8_t>& frame = m_frames[nNumber];
        for (int y = view.m_nHeight - 1; y >= 0; --y)
        {
            const uint8_t* row = view.m_pPixels + view.m_nStride * y;
            frame.insert(frame.end(), row, row + view.m_nWidth * 4);
        }
    }
    void Finish() override {}

    std::map<int, std::vector<uint8_t>> m_frames; // by 1-based number
};

// Pixels further than a faint glow from the demo's background.
int LitPixels(const std::vector<uint8_t>& rgba)
{
    int lit = 0;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    {
        for (int c = 0; c < 3; ++c)
        {
            if (std::abs(int(rgba[i + c]) - kDemoBackground[c]) > 24)
            {
                ++lit;
                break;
            }
        }
    }
    return lit;
}

// Pixels whose colour, and pixels whose alpha, differ by more than a rounding step between two
// pictures, counted apart.
struct SDifferent
{
    int nColour = 0;
    int nAlpha = 0;
};

SDifferent DifferentPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    SDifferent different;
    for (size_t i = 0; i + 3 < std::min(a.size(), b.size()); i += 4)
    {
        for (int c = 0; c < 3; ++c)
        {
            if (std::abs(int(a[i + c]) - int(b[i + c])) > 2)
            {
                ++different.nColour;
                break;
            }
        }
        different.nAlpha += std::abs(int(a[i + 3]) - int(b[i + 3])) > 2 ? 1 : 0;
    }
    return different;
}

class DemoProjectTest : public StarterContentTest
{
protected:
    // Everything the host services were asked to show or log at warning level or above.
    std::vector<std::string> Complaints() const
    {
        std::vector<std::string> lines;
        for (const auto& m : m_host.m_arrMessages)
            lines.push_back("message: " + m.strText);
        for (const auto& l : m_host.m_arrLog)
        {
            if (l.level >= LvLogLevel::kWarning)
                lines.push_back("log: " + l.strText);
        }
        return lines;
    }
};

TEST_F(DemoProjectTest, ShippedFile_ReadsWholeAndSelfContainedAndSavesBackUnchanged)
{
    CStageModel model;
    CGlowmoteDoc doc;
    doc.SetModel(&model);
    ASSERT_TRUE(doc.Load(LV_STARTER_DEMO)) << doc.GetLastError();
    const CLvGlobal& g = m_app;
    EXPECT_EQ(doc.GetVersionRead(), CGlowmoteDoc::kVersion);
    EXPECT_EQ(model.m_nStageWidth, kDemoWidth);
    EXPECT_EQ(model.m_nStageHeight, kDemoHeight);
    EXPECT_EQ(g.m_nFps, kDemoFps);
    EXPECT_EQ(g.m_nFpsHundredths, 0);
    EXPECT_EQ(g.m_nPlayStart, 0);
    EXPECT_EQ(g.m_nPlayEnd, kDemoFrames - 1);
    EXPECT_EQ(g.m_nOutputStart, 0);
    EXPECT_EQ(g.m_nOutputEnd, kDemoFrames - 1);
    EXPECT_EQ(g.m_nBgRed, kDemoBackground[0]);
    EXPECT_EQ(g.m_nBgGreen, kDemoBackground[1]);
    EXPECT_EQ(g.m_nBgBlue, kDemoBackground[2]);
    EXPECT_EQ(model.m_bBlur, 0);
    EXPECT_EQ(model.m_bTrails, 0);

    const LvThumbSize thumb = Lv_ProjectThumbnailSize(kDemoWidth, kDemoHeight);
    EXPECT_EQ(model.m_nThumbWidth, thumb.nWidth);
    EXPECT_EQ(model.m_nThumbHeight, thumb.nHeight);
    EXPECT_TRUE(std::any_of(model.m_arrThumbPixels.begin(), model.m_arrThumbPixels.end(), [](uint8_t v) {
        return v > 128;
    })) << "the thumbnail shows no particles";

    // The scene: three layers, the emitters placed on them, a force, a deflector and a blocker.
    ASSERT_EQ(model.m_layers.GetSize(), 3);
    const char* const names[] = {"Sky", "Ground", "Magic"};
    const int emitters[] = {2, 2, 1};
    int forces = 0, deflectors = 0, blockers = 0, supers = 0;
    for (int l = 0; l < 3; ++l)
    {
        const CLayer& layer = *At<CLayer>(model.m_layers, l);
        EXPECT_STREQ(layer.m_strName, names[l]);
        EXPECT_EQ(layer.m_arrEmitters.GetSize(), emitters[l]) << names[l];
        forces += layer.m_arrForces.GetSize();
        deflectors += layer.m_arrDeflectors.GetSize();
        blockers += layer.m_arrBlockers.GetSize();
        // Every emitter bound to one of the project's templates, whose shapes are the
        // project's own: the file needs no library to play.
        for (int i = 0; i < layer.m_arrEmitters.GetSize(); ++i)
        {
            const CEmitter& e = *At<CEmitter>(layer.m_arrEmitters, i);
            SCOPED_TRACE(std::string(names[l]) + " emitter " + std::to_string(i));
            ASSERT_NE(e.m_pEmitterType, nullptr);
            EXPECT_TRUE(Holds(g.m_arrProjEmitterTypes, e.m_pEmitterType));
            std::vector<const CEmitterType*> types;
            if (e.m_bSuperEmitter)
            {
                ++supers;
                EXPECT_GT(e.m_arrEmitterTypes.GetSize(), 0);
                for (int t = 0; t < e.m_arrEmitterTypes.GetSize(); ++t)
                {
                    EXPECT_TRUE(Holds(g.m_arrProjEmitterTypes, e.m_arrEmitterTypes[t]));
                    types.push_back(At<CEmitterType>(e.m_arrEmitterTypes, t));
                }
            }
            else
            {
                types.push_back(e.m_pEmitterType);
            }
            for (const CEmitterType* type : types)
            {
                EXPECT_GT(type->m_arrParticleTypes.GetSize(), 0);
                for (int p = 0; p < type->m_arrParticleTypes.GetSize(); ++p)
                {
                    const auto* particle = At<CEmParticleType>(type->m_arrParticleTypes, p);
                    ASSERT_NE(particle->m_pShape, nullptr);
                    EXPECT_TRUE(Holds(g.m_arrProjShapes, particle->m_pShape));
                }
            }
        }
    }
    EXPECT_EQ(forces, 1);
    EXPECT_EQ(deflectors, 1);
    EXPECT_EQ(blockers, 1);
    EXPECT_EQ(supers, 1);

    const std::string copy = m_scratch.Folder() + "/Copy.lp3";
    ASSERT_TRUE(doc.Save(copy)) << doc.GetLastError();
    const std::vector<char> shipped = ReadWholeFile(LV_STARTER_DEMO);
    EXPECT_FALSE(shipped.empty());
    EXPECT_TRUE(ReadWholeFile(copy) == shipped) << "a read and save changed the project";
    EXPECT_TRUE(Complaints().empty()) << Complaints().front();
}

TEST_F(DemoProjectTest, Recipes_MakeTheShippedBytesOnEveryRun)
{
    Lv_BuildStarterLibrary();
    Lv_RenderStarterThumbnails();
    const std::string made = m_scratch.Folder() + "/Made.lp3";
    Lv_SaveStarterDemo(made);
    EXPECT_TRUE(ReadWholeFile(made) == ReadWholeFile(LV_STARTER_DEMO));
}

// The renderer reads the file and draws it with the stage's frame composer; what it renders
// must be the scene the recipes laid out, blocker, deflector and force included, not merely
// something. Frame 45 has the fireworks rising behind the hill and sparks on the ground.
TEST_F(DemoProjectTest, RenderedHeadless_DrawsTheSceneBuiltInCodeWithoutComplaints)
{
    constexpr int kLast = 45;
    std::vector<std::vector<uint8_t>> staged;
    {
        ASSERT_EQ(m_app.LoadLibrary(LV_STARTER_LIBRARY), 1);
        CStarterStage stage(kDemoWidth, kDemoHeight);
        Lv_BuildStarterDemo(stage);
        for (int frame = 0; frame <= kLast; ++frame)
            staged.push_back(stage.Render(frame));
    }

    CRenderSettings settings;
    CRenderProject project;
    std::string error;
    ASSERT_EQ(project.Load(LV_STARTER_DEMO, settings, error), EProjectRead::kRead) << error;
    COpenGLDC dc;
    ASSERT_EQ(dc.CreateGLDC(kDemoWidth, kDemoHeight), 1) << dc.LastError();
    dc.MakeCurrent();
    SProjectLook look;
    look.nBgRed = project.Values().nBgRed;
    look.nBgGreen = project.Values().nBgGreen;
    look.nBgBlue = project.Values().nBgBlue;
    look.fBlurLength = project.Values().fBlurLength;
    look.fAlphaThreshold = settings.m_fAlphaThreshold;
    SRenderLoopSpec spec;
    spec.nWidth = kDemoWidth;
    spec.nHeight = kDemoHeight;
    spec.nFirst = 0;
    spec.nLast = kLast;
    CFrameKeeper sink;
    {
        CProjectFrameSource source(project.Model().m_layers, look);
        EXPECT_EQ(CRenderLoop(spec, source, sink).Run().nFramesWritten, kLast + 1);
    }
    project.DeleteContents();

    for (const int frame : {1, 20, kLast})
    {
        SCOPED_TRACE("frame " + std::to_string(frame));
        const std::vector<uint8_t>& rendered = sink.m_frames[frame + 1];
        ASSERT_EQ(rendered.size(), staged[frame].size());
        EXPECT_GT(LitPixels(rendered), 2000);
        const SDifferent different = DifferentPixels(rendered, staged[frame]);
        EXPECT_EQ(different.nColour, 0) << "pixels of another colour";
        EXPECT_EQ(different.nAlpha, 0) << "pixels of another alpha";
    }
    EXPECT_TRUE(Complaints().empty()) << Complaints().front();
}
} // namespace
