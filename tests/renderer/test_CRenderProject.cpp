/*
 * Checks what loading a project file does to the render settings, and what the separate thumbnail
 * and frame-range readers return for the same path. The ProjectRead tests write bytes to one path
 * in a temporary folder and read them back, so a later write replaces the earlier file. The
 * settings go into a load as well as out of it: values already there survive through override
 * flags, through a file version that lacks the field, or because the load fails. The last test
 * uses no file and checks how a preview is fitted and dated.
 */
#include "CRenderProject.h"
#include "CLvGlobal.h"
#include "LvRegisterCoreClasses.h"
#include "ProjectPreview.h"
#include "LvTestFifo.h"
#include "support_ProjectFile.h"
#include "support_ProjectScene.h"
#include "support_RenderTest.h"

#include <gtest/gtest.h>

namespace
{
class ProjectRead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Lv_RegisterCoreClasses();
        CLvGlobal::Create();
        m_path = m_home.Root() / "p.lp3";
    }
    void TearDown() override { CLvGlobal::Destroy(); }

    // Loads into the shared m_settings without resetting it, so whatever a test puts there first
    // plays the part of the state remembered from before the load.
    EProjectRead Read(const SProjectFixture& fixture)
    {
        WriteProjectFile(m_path, fixture);
        return m_doc.Load(m_path.string(), m_settings, m_strError);
    }

    CTempStateHome m_home;
    std::filesystem::path m_path;
    CRenderProject m_doc;
    CRenderSettings m_settings;
    std::string m_strError;
};
} // namespace

TEST_F(ProjectRead, EveryVersionReadsItsOwnFields)
{
    for (int nVersion = 9; nVersion <= 16; ++nVersion)
    {
        SCOPED_TRACE(nVersion);
        SProjectFixture f;
        f.nVersion = nVersion;
        f.nWidth = 322;
        f.nHeight = 99;
        f.fAlphaThreshold = 0.8f;
        f.nPlayFirst = 4;
        f.nPlayLast = 9;
        f.nThumbWidth = 3;
        f.nThumbHeight = 2;
        f.nHQBlur = 1;
        f.nFieldRender = 1;
        f.nUpperFirst = 1;
        f.nFps = 29;
        f.nFpsHundredths = 97;
        // Without fresh settings, values loaded for the previous version would hide a field that
        // this version fails to read. The range 50 to 60 differs from the file's 4 to 9, so the
        // result shows which of the two was used.
        m_settings = CRenderSettings();
        m_settings.m_nPlayFirst = 50;
        m_settings.m_nPlayLast = 60;
        ASSERT_EQ(Read(f), EProjectRead::kRead) << m_strError;
        EXPECT_EQ(m_doc.Values().nVersion, nVersion);
        EXPECT_EQ(m_settings.m_nStageWidth, 322);
        EXPECT_EQ(m_settings.m_nStageHeight, 99);
        EXPECT_FLOAT_EQ(m_settings.m_fAlphaThreshold, 0.8f);
        EXPECT_EQ(m_doc.Values().nBgBlue, 120);
        EXPECT_EQ(m_app.m_nBgGreen, 80);
        // Without a stored play range the output range becomes the one already in the state.
        EXPECT_EQ(m_settings.m_nOutputFirst, nVersion >= 11 ? 4 : 50);
        EXPECT_EQ(m_settings.m_nOutputLast, nVersion >= 11 ? 9 : 60);
        // A field newer than the file's version must come out as 0 although the fixture sets it:
        // version 13 gives an HQ blur of 1 but a field render of 0.
        EXPECT_EQ(m_settings.m_nHQBlur, nVersion >= 12 ? 1 : 0);
        EXPECT_EQ(m_settings.m_nFieldRender, nVersion >= 14 ? 1 : 0);
        EXPECT_EQ(m_doc.Values().nFpsHundredths, nVersion >= 16 ? 97 : 0);
        EXPECT_EQ(m_doc.Values().nThumbWidth, nVersion >= 11 ? 3 : 0);
    }
}

TEST_F(ProjectRead, OverrideBytesKeepTheRememberedValues)
{
    m_settings.m_nOutputFirst = 2;
    m_settings.m_fAlphaThreshold = 0.6f;
    m_settings.SetOverride(kOverrideFirstFrame);
    m_settings.SetOverride(kOverrideAlphaThreshold);
    SProjectFixture f;
    f.nVersion = 11;
    f.nPlayFirst = 7;
    f.nPlayLast = 30;
    ASSERT_EQ(Read(f), EProjectRead::kRead) << m_strError;
    // The remembered output frame 2 replaces the file's 7 in the play range too. The last frame
    // has no override, so the file's 30 is taken.
    EXPECT_EQ(m_settings.m_nPlayFirst, 2);
    EXPECT_EQ(m_settings.m_nOutputFirst, 2);
    EXPECT_EQ(m_settings.m_nOutputLast, 30);
    EXPECT_FLOAT_EQ(m_settings.m_fAlphaThreshold, 0.6f);
}

TEST_F(ProjectRead, NotAProjectOrDamagedChangesNothing)
{
    WriteBytes(m_path, {5, 'h', 'e', 'l', 'l', 'o'});
    // 11 is a marker: neither the failed loads here nor the damaged file below may overwrite it.
    m_settings.m_nStageWidth = 11;
    EXPECT_EQ(m_doc.Load(m_path.string(), m_settings, m_strError), EProjectRead::kNotProject);
    EXPECT_EQ(m_strError, "Not a valid Lumivora Project file!");
    EXPECT_EQ(m_doc.Load((m_home.Root() / "missing.lp3").string(), m_settings, m_strError),
              EProjectRead::kCannotOpen);

    SProjectFixture f;
    f.bUnknownLayer = true;
    EXPECT_EQ(Read(f), EProjectRead::kDamaged);
    EXPECT_NE(m_strError.find("archive error 6"), std::string::npos) << m_strError;
    // Read leaves m_settings as it was, so this is still the marker set before the first failed
    // load.
    EXPECT_EQ(m_settings.m_nStageWidth, 11);
    // What was read of the damaged file is gone: an empty project remains.
    ASSERT_EQ(m_doc.Model().m_layers.GetSize(), 1);
    // Empty means one layer, not none, but no emitter types.
    EXPECT_EQ(m_app.m_arrProjEmitterTypes.GetSize(), 0);
}

TEST_F(ProjectRead, EveryCutEndsInACleanError)
{
    SProjectFixture f;
    f.nThumbWidth = 4;
    f.nThumbHeight = 3;
    const std::vector<uint8_t> bytes = MakeProjectBytes(f);
    // Starts with an empty file and stops one byte short of the whole one, so no cut here is a
    // complete project.
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        WriteBytes(m_path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)));
        // The settings are new for each cut, but m_doc is reused, so every load also has to cope
        // with what the failed one before it left behind.
        CRenderSettings settings;
        settings.m_nStageWidth = 11;
        const EProjectRead result = m_doc.Load(m_path.string(), settings, m_strError);
        // The file exists, so kCannotOpen would be wrong, and kRead would mean that a missing tail
        // went unnoticed, even one of a single byte.
        EXPECT_TRUE(result == EProjectRead::kNotProject || result == EProjectRead::kDamaged)
            << "cut at " << n;
        EXPECT_EQ(settings.m_nStageWidth, 11) << "cut at " << n;
    }
}

TEST_F(ProjectRead, PreviewIsTheThumbnailUpright)
{
    SProjectFixture f;
    f.nThumbWidth = 5; // rows of 15 bytes: no padding to a multiple of 4
    f.nThumbHeight = 2;
    WriteProjectFile(m_path, f);
    SPreviewPicture picture;
    ASSERT_TRUE(ReadProjectPreview(m_path.string(), picture));
    ASSERT_EQ(picture.nWidth, 5);
    ASSERT_EQ(picture.nHeight, 2);
    // Stored pixel (x, y) is B = x, G = y, R = 7 with row y = 0 at the bottom.
    const uint8_t* pTopRight = picture.arrRgba.data() + 4 * 4;
    // The top right pixel is x = 4 in the upper row, which is stored row y = 1, so B = 4 and G =
    // 1. The bytes are reordered to R, G, B, and an opaque alpha is added.
    EXPECT_EQ(std::vector<uint8_t>(pTopRight, pTopRight + 4), (std::vector<uint8_t>{7, 1, 4, 255}));
    // Skipping 5 pixels of 4 bytes passes the whole upper row and lands on stored pixel (0, 0).
    const uint8_t* pBottomLeft = picture.arrRgba.data() + 5 * 4;
    EXPECT_EQ(std::vector<uint8_t>(pBottomLeft, pBottomLeft + 4), (std::vector<uint8_t>{7, 0, 0, 255}));

    // A project without a thumbnail is still valid, yet there is no picture to return.
    f.nThumbWidth = 0;
    f.nThumbHeight = 0;
    WriteProjectFile(m_path, f);
    EXPECT_FALSE(ReadProjectPreview(m_path.string(), picture));
}

// The frame range read without loading the project (what LvRenderBatch's options show) is the
// one the full read takes, for every version that stores it, with and without a picture, and
// for a project with a scene in front of it; older versions, files that are no project and a
// FIFO give none, at once.
TEST_F(ProjectRead, FrameRangeWithoutLoadingIsTheOneAFullReadTakes)
{
    for (int nVersion = 9; nVersion <= 16; ++nVersion)
        for (const auto& [nFirst, nLast] : {std::pair{0, 149}, std::pair{9, 30}})
            for (int nThumb : {0, 5})
            {
                SCOPED_TRACE("version " + std::to_string(nVersion) + ", frames " + std::to_string(nFirst) +
                             " to " + std::to_string(nLast) + ", picture " + std::to_string(nThumb));
                SProjectFixture f;
                f.nVersion = nVersion;
                f.nPlayFirst = nFirst;
                f.nPlayLast = nLast;
                f.nThumbWidth = nThumb;
                f.nThumbHeight = nThumb == 0 ? 0 : 2;
                ASSERT_EQ(Read(f), EProjectRead::kRead) << m_strError;
                SProjectFrameRange range;
                const bool bRead = ReadProjectFrameRange(m_path.string(), range);
                // Versions 9 and 10 store no play range, so the quick reader must return false
                // even though the full load has just succeeded.
                EXPECT_EQ(bRead, nVersion >= 11);
                if (bRead)
                {
                    // The settings count frames from 0 and the range counts from 1: stored frames
                    // 9 to 30 are reported as 10 to 31.
                    EXPECT_EQ(range.nFirst, m_settings.m_nPlayFirst + 1);
                    EXPECT_EQ(range.nLast, m_settings.m_nPlayLast + 1);
                }
            }

    SProjectFixture f;
    f.nPlayFirst = 4;
    f.nPlayLast = 149;
    ASSERT_TRUE(CSceneProject(SSceneSpec()).Write(m_path, f));
    ASSERT_EQ(m_doc.Load(m_path.string(), m_settings, m_strError), EProjectRead::kRead) << m_strError;
    SProjectFrameRange range;
    ASSERT_TRUE(ReadProjectFrameRange(m_path.string(), range));
    EXPECT_EQ(range.nFirst, m_settings.m_nPlayFirst + 1);
    EXPECT_EQ(range.nLast, m_settings.m_nPlayLast + 1);
    // Both ends are included: stored frames 4 to 149 become 5 to 150, which is 146 frames.
    EXPECT_EQ(range.nLast - range.nFirst + 1, 146);

    WriteBytes(m_path, std::vector<uint8_t>{4, 'n', 'o', 'p', 'e'});
    EXPECT_FALSE(ReadProjectFrameRange(m_path.string(), range));
    EXPECT_FALSE(ReadProjectFrameRange((m_home.Root() / "missing.lp3").string(), range));
    StTestFifo fifo((m_home.Root() / "pipe.lp3").string());
    // Starts as true so that the final check passes only if the call really came back with false.
    bool bRead = true;
    EXPECT_TRUE(fifo.ReturnsAtOnce([&] { bRead = ReadProjectFrameRange(fifo.Path(), range); }))
        << "still waiting on the FIFO";
    EXPECT_FALSE(bRead);
}

TEST(ProjectPreview, FitAndDates)
{
    const SPreviewRect area{10, 20, 210, 220};
    // The area is 200 by 200. At full width the 2:1 picture is 100 high, so its bottom is 20 + 100
    // = 120.
    const SPreviewRect wide = FitProjectPreview(384, 192, area);
    EXPECT_EQ(wide.nRight, 210);
    EXPECT_EQ(wide.nBottom, 120);
    const SPreviewRect tall = FitProjectPreview(100, 200, area);
    // The 1:2 picture does not fill the area's height: it is 150 high, ending at 20 + 150 = 170,
    // and therefore 75 wide.
    EXPECT_EQ(tall.nBottom, 170);
    EXPECT_EQ(tall.nRight, 10 + 75);

    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 4;
    // mktime takes these fields as local time, with months counted from 0, so 2 is March. Noon
    // keeps an hour's daylight saving shift from changing the date.
    tm.tm_hour = 12;
    const std::time_t t = std::mktime(&tm);
    EXPECT_EQ(ProjectPreviewDates(t, t),
              (std::vector<std::string>{"Created: 03/04/2026", "Modified: 03/04/2026"}));
    // A creation time of 0 counts as unknown and drops its line instead of printing a date in
    // 1970.
    EXPECT_EQ(ProjectPreviewDates(0, t), (std::vector<std::string>{"Modified: 03/04/2026"}));
}
