/*
 * Checks how remembered render settings and the values of a newly read project are merged, and
 * what the two clearing methods leave in place. An override flag marks a value that must outlive a
 * project read. The merge works on two objects: the settings the read has written over, and a copy
 * taken before it that holds the old values and flags. ApplyOverrides then puts back just the
 * flagged values.
 */
#include "CRenderSettings.h"

#include <gtest/gtest.h>

namespace
{
// The values a project read would bring, all different from the remembered ones.
void ReadProjectValues(CRenderSettings& s)
{
    s.m_nPlayFirst = s.m_nOutputFirst = 10;
    s.m_nPlayLast = s.m_nOutputLast = 20;
    s.m_fAlphaThreshold = 0.7f;
    s.m_bAlphaOver = false;
    s.m_nHQBlur = 0;
    s.m_nMotionBlur = 0;
    s.m_nFieldRender = 0;
    s.m_nUpperFirst = 0;
}

// Leaves both play frames at their defaults, so a play frame of 2 or 5 after the merge can only
// have come from the remembered output frame.
CRenderSettings Remembered()
{
    CRenderSettings s;
    s.m_nOutputFirst = 2;
    s.m_nOutputLast = 5;
    s.m_fAlphaThreshold = 0.9f;
    s.m_bAlphaOver = true;
    s.m_nHQBlur = 1;
    s.m_nMotionBlur = 1;
    s.m_nFieldRender = 1;
    s.m_nUpperFirst = 1;
    return s;
}
} // namespace

TEST(CRenderSettings, ApplyOverrides_EachByteKeepsItsOwnValue)
{
    struct SCase
    {
        EOverride eOverride;
        void (*pfnCheck)(const CRenderSettings&);
    };
    // Besides the value kept, several rows check a neighbour that must still be the project's,
    // such as the last frame 20 when only the first is flagged. This catches a flag that restores
    // too much.
    const SCase CASES[] = {
        {kOverrideFirstFrame,
         [](const CRenderSettings& s) {
             EXPECT_EQ(s.m_nOutputFirst, 2);
             EXPECT_EQ(s.m_nPlayFirst, 2);
             EXPECT_EQ(s.m_nOutputLast, 20);
         }},
        {kOverrideLastFrame,
         [](const CRenderSettings& s) {
             EXPECT_EQ(s.m_nOutputLast, 5);
             EXPECT_EQ(s.m_nPlayLast, 5);
             EXPECT_EQ(s.m_nOutputFirst, 10);
         }},
        {kOverrideAlphaThreshold,
         [](const CRenderSettings& s) { EXPECT_FLOAT_EQ(s.m_fAlphaThreshold, 0.9f); }},
        {kOverrideAlphaOver, [](const CRenderSettings& s) { EXPECT_TRUE(s.m_bAlphaOver); }},
        {kOverrideHQBlur,
         [](const CRenderSettings& s) {
             EXPECT_EQ(s.m_nHQBlur, 1);
             EXPECT_EQ(s.m_nMotionBlur, 0);
         }},
        {kOverrideMotionBlur, [](const CRenderSettings& s) { EXPECT_EQ(s.m_nMotionBlur, 1); }},
        {kOverrideFieldRender,
         [](const CRenderSettings& s) {
             EXPECT_EQ(s.m_nFieldRender, 1);
             EXPECT_EQ(s.m_nUpperFirst, 0);
         }},
        {kOverrideFieldOrder, [](const CRenderSettings& s) { EXPECT_EQ(s.m_nUpperFirst, 1); }},
    };
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(int(c.eOverride));
        CRenderSettings settings = Remembered();
        settings.SetOverride(c.eOverride);
        // The flag has to be set before this copy, which stands for the state before the read. For
        // the first frame the value then goes from 2 to 10 in the read and back to 2 in the merge.
        const CRenderSettings remembered = settings;
        ReadProjectValues(settings);
        settings.ApplyOverrides(remembered);
        c.pfnCheck(settings);
    }
}

TEST(CRenderSettings, ApplyOverrides_NoneSetLeavesTheProjectsValues)
{
    CRenderSettings settings = Remembered();
    const CRenderSettings remembered = settings;
    ReadProjectValues(settings);
    settings.ApplyOverrides(remembered);
    // With no flag set, the remembered 2 to 5 must not leak into the project's 10 to 20.
    EXPECT_EQ(settings.m_nOutputFirst, 10);
    EXPECT_EQ(settings.m_nOutputLast, 20);
    EXPECT_FLOAT_EQ(settings.m_fAlphaThreshold, 0.7f);
    EXPECT_EQ(settings.m_nMotionBlur, 0);
}

TEST(CRenderSettings, ClearProjectOverrides_KeepsTheOthers)
{
    CRenderSettings settings;
    for (int i = 0; i < kOverrideCount; ++i)
        settings.SetOverride(EOverride(i));
    settings.ClearProjectOverrides();
    for (int i = 0; i < kOverrideCount; ++i)
    {
        // These three flags are dropped. Every other one must stay set, so a flag added to the
        // enum later is expected to survive unless it is listed here.
        const bool bProjects =
            i == kOverrideFirstFrame || i == kOverrideLastFrame || i == kOverrideAlphaThreshold;
        EXPECT_EQ(settings.HasOverride(EOverride(i)), !bProjects) << i;
    }
}

TEST(CRenderSettings, ResetVars_ClearsChoicesButKeepsPreferencesAndFileType)
{
    CRenderSettings settings;
    settings.m_strProjectPath = "p.lp3";
    // The values set here differ from those expected after the reset, so a field that ResetVars
    // misses shows up.
    settings.m_nOutputType = 8;
    settings.m_nFileType = OutputTypeCode("TPIC");
    settings.m_fAlphaThreshold = 0.6f;
    settings.m_nKeepBlack = 0;
    settings.m_bLog = true;
    settings.m_bBatch = true;
    settings.m_bAppendExtension = false;
    settings.m_strCompressorLoadPath = "/c.cs";
    settings.SetOverride(kOverrideKeepBlack);

    settings.ResetVars();
    EXPECT_EQ(settings.m_strProjectPath, "");
    EXPECT_EQ(settings.m_nOutputType, 1);
    EXPECT_FLOAT_EQ(settings.m_fAlphaThreshold, 1.0f);
    EXPECT_EQ(settings.m_nKeepBlack, 1);
    EXPECT_FALSE(settings.m_bLog);
    EXPECT_FALSE(settings.m_bBatch);
    EXPECT_FALSE(settings.HasOverride(kOverrideKeepBlack));
    // From here on the values must survive: the extension preference, the file type code and the
    // compressor path. The code stays TPIC even though the output type number has gone back to 1.
    EXPECT_FALSE(settings.m_bAppendExtension);
    EXPECT_EQ(settings.m_nFileType, OutputTypeCode("TPIC"));
    EXPECT_EQ(settings.m_strCompressorLoadPath, "/c.cs");
}
