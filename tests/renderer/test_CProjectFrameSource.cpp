// A project with particles through the render loop and the frame composer: stepping from
// frame 0 whatever the range, the alpha pass drawn from the colour pass's particles, fields
// and both kinds of blur, the layer switch, alpha-over blending and footage masks.
#include "CEmitter.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "COffscreenContext.h"
#include "COpenGLDC.h"
#include "CParticle.h"
#include "CProjectFrameSource.h"
#include "CRenderLoop.h"
#include "CRenderProject.h"
#include "ImageWriter.h"
#include "LvRegisterCoreClasses.h"
#include "PathForms.h"
#include "support_MemorySink.h"
#include "support_ProjectScene.h"
#include "support_RenderTest.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// The picture has 3072 pixels, the scale against which the lit-pixel thresholds below are to be
// read. The footage pictures are made to the same size.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
// The fixture project's background.
constexpr uint8_t kBg[3] = {40, 80, 120};

// One combination of fields and blur. Render copies the blur flags to both the loop's spec and the
// source's look, so the two agree.
struct SMode
{
    const char* pszName;
    bool bFields = false;
    bool bBlur = false;
    bool bHQ = false;
};

// Tests also pick entries by index: 0 is plain, 2 is blur and 3 is high-quality blur. Add new
// modes at the end, or those tests will compare the wrong pictures.
const SMode MODES[] = {
    {"plain"},
    {"fields", true},
    {"blur", false, true},
    {"high-quality blur", false, true, true},
    {"fields with blur", true, true},
    {"fields with high-quality blur", true, true, true},
};

// Compares red, green and blue only and allows each to be off by 8: a red of 48 still counts as
// background, 49 does not. Alpha is ignored, so the same test serves frames with and without a
// matte.
bool IsBackground(const uint8_t* p)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - int(kBg[c])) > 8)
            return false;
    return true;
}

int LitPixels(const SFrame& frame)
{
    int n = 0;
    for (size_t i = 0; i < frame.arrPixels.size(); i += 4)
        n += IsBackground(&frame.arrPixels[i]) ? 0 : 1;
    return n;
}

// The positions of every live particle of the layers.
std::vector<float> ParticlePositions(CLvObArray& layers)
{
    std::vector<float> arr;
    for (int i = 0; i < layers.GetSize(); ++i)
    {
        auto* layer = static_cast<CLayer*>(layers[i]);
        for (int k = 0; k < layer->m_arrEmitters.GetSize(); ++k)
        {
            const auto* e = static_cast<CEmitter*>(layer->m_arrEmitters[k]);
            for (int p = 0; p < e->m_arrParticles.GetSize(); ++p)
            {
                const auto* particle = static_cast<const CParticle*>(e->m_arrParticles[p]);
                // Entries with no life left are passed over. Each live particle adds two floats,
                // so the list is twice as long as the number of live particles.
                if (particle->m_fLifeLeft > 0)
                    arr.insert(arr.end(), {particle->m_fX, particle->m_fY});
            }
        }
    }
    return arr;
}

// Gives each test its own GL context, temporary folder and project document. Tests call Load first
// and then Render as often as they like; the renders share the document's layers, so particle
// positions can be read from it afterwards.
class ProjectRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Lv_RegisterCoreClasses();
        CLvGlobal::Create();
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown.
        ASSERT_EQ(m_dc.CreateGLDC(kWidth, kHeight), 1) << m_dc.LastError();
        m_dc.MakeCurrent();
    }
    void TearDown() override
    {
        // The project's contents go first, while the global object that was there when they were
        // loaded still exists.
        m_doc.DeleteContents();
        CLvGlobal::Destroy();
    }

    // Writes the scene as a project file and reads it back, as the program does.
    void Load(const SSceneSpec& spec = {})
    {
        const std::filesystem::path path = m_home.Root() / "scene.lp3";
        {
            // The scene object lives only inside this block, so what is loaded below comes from
            // the file alone.
            CSceneProject scene(spec);
            ASSERT_TRUE(scene.Write(path, SProjectFixture()));
        }
        std::string strError;
        ASSERT_EQ(m_doc.Load(path.string(), m_settings, strError), EProjectRead::kRead) << strError;
    }

    // Renders frames nFirst to nLast, both included and counted from 0, while the returned map is
    // keyed from 1: Render(6, 6) yields one frame, found at 7. Each call makes a new source and
    // sink but steps the particles of the shared document. With bStepAhead false the source is
    // wrapped so that it steps inside the drawing calls; pStepToStart, when given, describes the
    // first drawing call in advance.
    std::map<int, SFrame> Render(int nFirst, int nLast, const SMode& mode, bool bAlpha = false,
                                 bool bKeepBlack = true, bool bAlphaOver = false, bool bStepAhead = true,
                                 const SFramePass* pStepToStart = nullptr)
    {
        SRenderLoopSpec spec;
        spec.nWidth = kWidth;
        spec.nHeight = kHeight;
        spec.nFirst = nFirst;
        spec.nLast = nLast;
        spec.bSaveAlpha = bAlpha;
        spec.bKeepBlack = bKeepBlack;
        spec.bFields = mode.bFields;
        spec.bUpperFirst = true;
        spec.bMotionBlur = mode.bBlur;
        spec.bHQBlur = mode.bHQ;
        SProjectLook look;
        look.nBgRed = kBg[0];
        look.nBgGreen = kBg[1];
        look.nBgBlue = kBg[2];
        look.bMotionBlur = mode.bBlur;
        look.bHQBlur = mode.bHQ;
        look.nBlurSubFrames = 4;
        look.fBlurLength = 1.0f;
        look.bAlphaOver = bAlphaOver;
        CMemorySink sink;
        CProjectFrameSource source(m_doc.Model().m_layers, look);
        // Passes everything on but the stepping ahead: each drawing call steps for itself.
        struct CStepsInTheCall : IFrameSource
        {
            // This reference hides the function's variable of the same name, which a local struct
            // could not use anyway. The wrapped source must outlive the wrapper, and both live
            // until the loop has run.
            IFrameSource& source;
            explicit CStepsInTheCall(IFrameSource& s) : source(s) {}
            void Prepare(int nWidth, int nHeight) override { source.Prepare(nWidth, nHeight); }
            SFramePictures DrawFrame(const SFramePass& pass) override { return source.DrawFrame(pass); }
        } inTheCall(source);
        if (pStepToStart != nullptr)
        {
            // As the program does it: before the drawable is made, with no context current.
            COffscreenContext::ReleaseCurrent();
            source.StepToStart(kWidth, kHeight, *pStepToStart);
            // The context was released for the step above and must be current again before the
            // loop draws.
            m_dc.MakeCurrent();
        }
        // The cast gives both branches the common type IFrameSource; the two classes are otherwise
        // unrelated and the conditional would not compile.
        CRenderLoop(spec, bStepAhead ? static_cast<IFrameSource&>(source) : inTheCall, sink).Run();
        return sink.m_mapFrames;
    }

    CTempStateHome m_home;
    COpenGLDC m_dc;
    CRenderProject m_doc;
    CRenderSettings m_settings;
};
} // namespace

// A range that starts at 5 must show particles as old as those of a render from 0. If stepping
// began at the range's own first frame, the pictures under keys 6 to 10 would differ from the
// whole range's.
TEST_F(ProjectRender, ARangeAloneEqualsTheSameFramesOfTheWholeRange)
{
    Load();
    for (const SMode& mode : MODES)
    {
        for (const bool bAlpha : {false, true})
        {
            SCOPED_TRACE(std::string(mode.pszName) + (bAlpha ? " with alpha" : ""));
            const std::map<int, SFrame> whole = Render(0, 9, mode, bAlpha, false);
            const std::map<int, SFrame> part = Render(5, 9, mode, bAlpha, false);
            // The sizes are asserted before the lookups below, since at() throws for a missing
            // key.
            ASSERT_EQ(whole.size(), 10u);
            ASSERT_EQ(part.size(), 5u);
            for (const auto& [nNumber, frame] : part)
                EXPECT_EQ(frame.arrPixels, whole.at(nNumber).arrPixels) << "frame " << nNumber;
            // Particles are drawn, and they move.
            EXPECT_GT(LitPixels(whole.at(8)), 20);
            // Were these two equal, a source that never moves its particles could pass the
            // comparison above.
            EXPECT_NE(whole.at(8).arrPixels, whole.at(9).arrPixels);
        }
    }
}

// The project steps to the next picture while the last one rasterizes, and to its first frame
// before the drawable is made; every frame, field and pass must come out as when each drawing
// call steps for itself, with two layers and a late start too.
TEST_F(ProjectRender, SteppingAheadDrawsWhatSteppingInTheCallDraws)
{
    Load({.nEmitters = 3, .fParticlesPerSecond = 60.0f, .nPreRun = 4});
    for (const SMode& mode : MODES)
    {
        for (const bool bAlpha : {false, true})
        {
            SCOPED_TRACE(std::string(mode.pszName) + (bAlpha ? " with alpha" : ""));
            // 0 starts the range at the project's first frame; 3 leaves earlier frames that have
            // to be stepped through before anything is written.
            for (const int nFirst : {0, 3})
            {
                const std::map<int, SFrame> ahead = Render(nFirst, 7, mode, bAlpha, false);
                // Read at once, because the renders below step the same particles of the document.
                const std::vector<float> aheadEnd = ParticlePositions(m_doc.Model().m_layers);
                // The last argument turns off stepping ahead. These frames are the reference for
                // the other three renders.
                const std::map<int, SFrame> inCall = Render(nFirst, 7, mode, bAlpha, false, false, false);
                // The render's first call as the program describes it, and one the loop does not
                // make (fields the other way round), which the first call steps again.
                SFramePass first;
                first.bFirstCall = true;
                first.bFields = mode.bFields;
                // Only a range with a late start has a first call that lies before it, so this is
                // set for 3 and clear for 0.
                first.bBeforeStart = nFirst > 0;
                const std::map<int, SFrame> started =
                    Render(nFirst, 7, mode, bAlpha, false, false, true, &first);
                first.bFields = !first.bFields;
                const std::map<int, SFrame> startedOtherwise =
                    Render(nFirst, 7, mode, bAlpha, false, false, true, &first);
                // Frame 7 is included, so the range has 8 frames from 0 and 5 from 3.
                ASSERT_EQ(ahead.size(), size_t(8 - nFirst));
                ASSERT_EQ(inCall.size(), ahead.size());
                ASSERT_EQ(started.size(), ahead.size());
                ASSERT_EQ(startedOtherwise.size(), ahead.size());
                for (const auto& [nNumber, frame] : inCall)
                {
                    EXPECT_EQ(ahead.at(nNumber).arrPixels, frame.arrPixels) << "frame " << nNumber;
                    EXPECT_EQ(started.at(nNumber).arrPixels, frame.arrPixels) << "frame " << nNumber;
                    EXPECT_EQ(startedOtherwise.at(nNumber).arrPixels, frame.arrPixels) << "frame " << nNumber;
                }
                // Nothing is stepped past the last frame.
                EXPECT_EQ(aheadEnd, ParticlePositions(m_doc.Model().m_layers));
                EXPECT_GT(LitPixels(inCall.at(8)), 20);
            }
        }
    }
}

// The same frames are rendered with and without the alpha pass and compared byte for byte in
// colour. If the alpha pass stepped the particles, the colours would drift apart from the second
// frame on.
TEST_F(ProjectRender, TheAlphaPassDrawsTheColourPassParticlesAndMovesNothing)
{
    Load();
    for (const SMode& mode : MODES)
    {
        SCOPED_TRACE(mode.pszName);
        const std::map<int, SFrame> colour = Render(0, 4, mode);
        // Keep black is needed for the comparison: the colours are then stored as drawn and not
        // recomputed from the matte.
        const std::map<int, SFrame> withAlpha = Render(0, 4, mode, true, true);
        ASSERT_EQ(withAlpha.size(), 5u);
        for (const auto& [nNumber, frame] : withAlpha)
        {
            const SFrame& plain = colour.at(nNumber);
            int nCovered = 0;
            for (size_t i = 0; i < frame.arrPixels.size(); i += 4)
            {
                // Keep black stores the matte beside the very colour picture.
                ASSERT_TRUE(std::equal(&frame.arrPixels[i], &frame.arrPixels[i] + 3, &plain.arrPixels[i]))
                    << "frame " << nNumber << " byte " << i;
                nCovered += frame.arrPixels[i + 3] != 0 ? 1 : 0;
                if (IsBackground(&plain.arrPixels[i]))
                {
                    // The limit is not zero because IsBackground lets through pixels up to 8 off,
                    // where the faint edge of a particle may still leave a little matte.
                    EXPECT_LT(frame.arrPixels[i + 3], 24) << "matte where no particle is, byte " << i;
                }
            }
            // Few particles may have been born in the first two frames, so coverage is asked for
            // from the third on.
            if (nNumber > 2)
            {
                EXPECT_GT(nCovered, 30) << "frame " << nNumber;
            }
            // No tolerance here: the background by itself must leave the matte at exactly zero in
            // the corner.
            EXPECT_EQ(frame.Pixel(0, 0)[3], 0);
        }
    }
}

// Fields and the alpha pass ask for the same frame several times. If any of those calls moved the
// particles again, they would end the render further along than in the plain blurred one.
TEST_F(ProjectRender, BlurredFramesStepOnceWhateverTheFieldsAndPasses)
{
    Load();
    for (const bool bHQ : {false, true})
    {
        SCOPED_TRACE(bHQ ? "high-quality blur" : "regular blur");
        Render(0, 6, {"blur", false, true, bHQ});
        const std::vector<float> once = ParticlePositions(m_doc.Model().m_layers);
        // Keeps the comparison below from passing on two empty lists; over 20 floats means more
        // than ten live particles.
        ASSERT_GT(once.size(), 20u);
        Render(0, 6, {"fields with blur and alpha", true, true, bHQ}, true);
        EXPECT_EQ(ParticlePositions(m_doc.Model().m_layers), once);
    }
}

TEST_F(ProjectRender, EachBlurDrawsItsOwnPictureOfTheSameParticles)
{
    // Fast, large particles travel far enough within a frame for the two blurs to differ visibly
    // from the sharp picture and from each other.
    Load({.fVelocity = 90.0f, .fSize = 4.0f});
    // Each render is a range of the single frame 6, stepped from frame 0 again, so the three
    // pictures show the same particles and differ only in how they are drawn.
    const SFrame sharp = Render(6, 6, MODES[0]).at(7);
    const SFrame streaks = Render(6, 6, MODES[2]).at(7);
    const SFrame mean = Render(6, 6, MODES[3]).at(7);
    for (const SFrame* pFrame : {&sharp, &streaks, &mean})
        EXPECT_GT(LitPixels(*pFrame), 30);
    EXPECT_NE(streaks.arrPixels, sharp.arrPixels);
    EXPECT_NE(mean.arrPixels, sharp.arrPixels);
    EXPECT_NE(mean.arrPixels, streaks.arrPixels);
}

TEST_F(ProjectRender, AHiddenLayerDrawsNothing)
{
    Load({.bLayerShown = false});
    const std::map<int, SFrame> frames = Render(0, 5, MODES[0], true, false);
    for (const auto& [nNumber, frame] : frames)
    {
        EXPECT_EQ(LitPixels(frame), 0) << nNumber;
        // The layer switch must hold for the alpha pass as well, so the matte is probed at (16,
        // 24) besides the colours.
        EXPECT_EQ(frame.Pixel(kWidth / 4, kHeight / 2)[3], 0) << nNumber;
    }
}

TEST_F(ProjectRender, AlphaOverBlendingMakesTheMatteNoDenser)
{
    // The high rate makes particles overlap, and only there do the two kinds of blending differ.
    // Two layers of matte 100, for example, add up to 200, but laid over each other they give
    // about 100 + 100 * 155 / 255 = 161.
    Load({.fParticlesPerSecond = 200.0f});
    const SFrame added = Render(8, 8, MODES[0], true).at(9);
    const SFrame over = Render(8, 8, MODES[0], true, true, true).at(9);
    long nAdded = 0, nOver = 0;
    // Starting at 3 and stepping by 4 visits the alpha bytes only.
    for (size_t i = 3; i < added.arrPixels.size(); i += 4)
    {
        // No single pixel may be denser with alpha-over; the strict comparison of the sums after
        // the loop shows that some are thinner.
        EXPECT_LE(over.arrPixels[i], added.arrPixels[i]) << "byte " << i;
        nAdded += added.arrPixels[i];
        nOver += over.arrPixels[i];
    }
    EXPECT_LT(nOver, nAdded) << "overlapping particles add up only without alpha-over";
}

TEST_F(ProjectRender, KeyedFootageMasksTheParticlesOfItsLayer)
{
    Load({.fParticlesPerSecond = 200.0f});
    // The pictures without footage are taken first, since the layer's settings are changed for the
    // rest of the test.
    std::vector<SFrame> plain;
    for (const SMode& mode : MODES)
        plain.push_back(Render(0, 8, mode).at(9));

    // Footage of the stage's size, clear on the left half and opaque grey on the right, keyed
    // by its own alpha and masking the layer: the particles show only on the left, and the
    // footage itself is not drawn.
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        // i / 4 is the pixel's index and its remainder by the width the column: byte 128 is pixel
        // 32, the first opaque column. Every row is alike, so the order of rows in the file does
        // not matter.
        const bool bClear = int(i / 4) % kWidth < kWidth / 2;
        pixels[i] = pixels[i + 1] = pixels[i + 2] = 128;
        pixels[i + 3] = bClear ? 0 : 255;
    }
    // Alpha has to be written to the file, because the mask is keyed by the footage's own alpha.
    lvmedia::ImageWriter::Write((m_home.Root() / "mask.png").string(), lvmedia::OutputType::Png,
                                lvmedia::RgbaView::BottomUp(pixels.data(), kWidth, kHeight),
                                {.m_bAlpha = true});
    auto* layer = static_cast<CLayer*>(m_doc.Model().m_layers[0]);
    layer->m_strBgFolder = PathToFolderText(m_home.Root().string()).c_str();
    layer->m_arrBgFiles.Add(CLvString("mask.png"));
    layer->RelocateFootage();
    // Anything but one file ends the test here, before a layer without its mask is compared.
    ASSERT_EQ(layer->m_nBgFileCount, 1);
    layer->m_bUseBgAlpha = 1;
    layer->m_bKeying = 1;
    layer->m_bStencil = 1;
    layer->m_bShowBg = 1;

    for (size_t m = 0; m < std::size(MODES); ++m)
    {
        SCOPED_TRACE(MODES[m].pszName);
        const SFrame masked = Render(0, 8, MODES[m]).at(9);
        int nLeft = 0, nRight = 0;
        for (int y = 0; y < kHeight; ++y)
        {
            for (int x = 0; x < kWidth; ++x)
            {
                const uint8_t* p = plain[m].At(x, y);
                const uint8_t* q = masked.At(x, y);
                if (x < kWidth / 2)
                {
                    nLeft += IsBackground(p) ? 0 : 1;
                    // Where the footage is clear the picture must match the unmasked one exactly,
                    // not just within a tolerance.
                    ASSERT_TRUE(std::equal(p, p + 3, q)) << x << ", " << y;
                }
                else
                {
                    nRight += IsBackground(p) ? 0 : 1;
                    // On the opaque side neither particles nor the footage's grey of 128 may show,
                    // only the background.
                    ASSERT_TRUE(IsBackground(q)) << x << ", " << y;
                }
            }
        }
        // Both counts come from the unmasked picture. Without particles on the right, the check
        // that they are hidden there would prove nothing.
        EXPECT_GT(nLeft, 20);
        EXPECT_GT(nRight, 20);
    }
}

// Opaque footage is the colour picture's background and never part of the matte: the alpha
// written with it is the alpha written without it, and where the matte is clear the footage's
// own colour is written, not divided by anything, whether or not black is removed.
TEST_F(ProjectRender, OpaqueFootageStaysOutOfTheMatte)
{
    Load({.fParticlesPerSecond = 200.0f});
    // One set of mattes, rendered before the footage is added, serves both rounds below: only its
    // alpha is compared, and that must not depend on whether black is kept.
    std::vector<std::map<int, SFrame>> bare;
    for (const SMode& mode : MODES)
        bare.push_back(Render(0, 4, mode, true, true));

    constexpr uint8_t kFootage[3] = {200, 90, 30};
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    // The comma joins the copy and the alpha assignment into one statement, so both belong to the
    // loop body.
    for (size_t i = 0; i < pixels.size(); i += 4)
        std::copy_n(kFootage, 3, &pixels[i]), pixels[i + 3] = 255;
    lvmedia::ImageWriter::Write((m_home.Root() / "plate.png").string(), lvmedia::OutputType::Png,
                                lvmedia::RgbaView::BottomUp(pixels.data(), kWidth, kHeight));
    // The footage is only shown, with no keying or stencil set, so it acts as a background and
    // masks nothing.
    auto* layer = static_cast<CLayer*>(m_doc.Model().m_layers[0]);
    layer->m_strBgFolder = PathToFolderText(m_home.Root().string()).c_str();
    layer->m_arrBgFiles.Add(CLvString("plate.png"));
    layer->RelocateFootage();
    ASSERT_EQ(layer->m_nBgFileCount, 1);
    layer->m_bShowBg = 1;

    for (bool bKeepBlack : {true, false})
    {
        for (size_t m = 0; m < std::size(MODES); ++m)
        {
            SCOPED_TRACE(std::string(MODES[m].pszName) + (bKeepBlack ? ", keep black" : ", remove black"));
            const std::map<int, SFrame> frames = Render(0, 4, MODES[m], true, bKeepBlack);
            ASSERT_EQ(frames.size(), 5u);
            for (const auto& [nNumber, frame] : frames)
            {
                const SFrame& matte = bare[m].at(nNumber);
                int nClear = 0;
                for (size_t i = 0; i < frame.arrPixels.size(); i += 4)
                {
                    ASSERT_EQ(frame.arrPixels[i + 3], matte.arrPixels[i + 3])
                        << "frame " << nNumber << ", pixel " << i / 4 << ": footage red " << int(kFootage[0]);
                    if (frame.arrPixels[i + 3] != 0)
                        continue;
                    // The stage-sized footage covers every row of the frame: where the matte is
                    // clear, its colour is written.
                    const uint8_t* p = &frame.arrPixels[i];
                    // One step either way per channel allows for rounding; the bytes are promoted
                    // to int, so the differences may be negative.
                    const bool bFootage = std::abs(p[0] - kFootage[0]) <= 1 &&
                                          std::abs(p[1] - kFootage[1]) <= 1 &&
                                          std::abs(p[2] - kFootage[2]) <= 1;
                    ASSERT_TRUE(bFootage) << "frame " << nNumber << ", pixel " << i / 4 << ": " << int(p[0])
                                          << ", " << int(p[1]) << ", " << int(p[2]);
                    nClear += bFootage ? 1 : 0;
                }
                // At least a quarter of the frame, 768 pixels, must have a clear matte; otherwise
                // the colour check above might hardly have run.
                EXPECT_GT(nClear, kWidth * kHeight / 4) << "frame " << nNumber;
            }
        }
    }
}
