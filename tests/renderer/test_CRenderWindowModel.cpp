/*
 * Checks the render window's logic without opening a window. Controls are imitated by four-letter
 * message codes with a number, which the model turns into changes of the settings object it was
 * given; the tests then read that object directly. A message may also set override flags, so that
 * the choice outlasts a later project read. Some results depend on earlier messages or on the
 * batch flag, so the order of calls within a test matters.
 */
#include "CRenderSettingsFile.h"
#include "CRenderWindowModel.h"
#include "CScriptedHostServices.h"
#include "support_RenderTest.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(CRenderWindowModel, MessagesChangeTheirValueAndOverrideBytes)
{
    // arrOverrides is the complete list for the message: any flag not named in it must stay clear.
    struct SCase
    {
        const char* pszMessage;
        int nValue;
        void (*pfnCheck)(const CRenderSettings&);
        std::vector<EOverride> arrOverrides;
    };
    const SCase CASES[] = {
        {"chrb", 1, [](const CRenderSettings& s) { EXPECT_EQ(s.m_nKeepBlack, 0); }, {kOverrideKeepBlack}},
        {"chcn", 1, [](const CRenderSettings& s) { EXPECT_TRUE(s.m_bAlphaOver); }, {kOverrideAlphaOver}},
        {"chpv", 0, [](const CRenderSettings& s) { EXPECT_FALSE(s.m_bPreview); }, {}},
        {"chsl", 1, [](const CRenderSettings& s) { EXPECT_TRUE(s.m_bRestoreLast); }, {}},
        {"spsf",
         10,
         [](const CRenderSettings& s) {
             // The control counts frames from 1 and the settings from 0, so 10 is stored as 9, in
             // the play range and the output range alike.
             EXPECT_EQ(s.m_nPlayFirst, 9);
             EXPECT_EQ(s.m_nOutputFirst, 9);
         },
         {kOverrideFirstFrame}},
        {"edef",
         30,
         [](const CRenderSettings& s) {
             EXPECT_EQ(s.m_nPlayLast, 29);
             EXPECT_EQ(s.m_nOutputLast, 29);
         },
         {kOverrideLastFrame}},
        {"rdfl",
         1,
         [](const CRenderSettings& s) {
             // Choosing a field order fixes two values, so both are flagged. Turning fields off,
             // in the next row, flags only the field rendering, as the order no longer matters.
             EXPECT_EQ(s.m_nFieldRender, 1);
             EXPECT_EQ(s.m_nUpperFirst, 0);
         },
         {kOverrideFieldRender, kOverrideFieldOrder}},
        {"rdfo", 1, [](const CRenderSettings& s) { EXPECT_EQ(s.m_nFieldRender, 0); }, {kOverrideFieldRender}},
        {"rdbh",
         1,
         [](const CRenderSettings& s) {
             EXPECT_EQ(s.m_nMotionBlur, 1);
             EXPECT_EQ(s.m_nHQBlur, 1);
         },
         {kOverrideMotionBlur, kOverrideHQBlur}},
        {"rdbr", 0, [](const CRenderSettings& s) { EXPECT_EQ(s.m_nMotionBlur, 0); }, {}},
        {"lsst",
         9,
         [](const CRenderSettings& s) {
             EXPECT_EQ(s.m_nOutputType, 9);
             EXPECT_EQ(s.m_nFileType, OutputTypeCode("TIFF"));
             EXPECT_TRUE(s.m_bAlphaPossible);
         },
         {}},
        {"lsst",
         3,
         [](const CRenderSettings& s) {
             // Types 9 and 3 move the alpha flag in opposite directions, so one of the two rows
             // fails if the pop-up does not update it.
             EXPECT_EQ(s.m_nFileType, OutputTypeCode("JPEG"));
             EXPECT_FALSE(s.m_bAlphaPossible);
         },
         {}},
    };
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(std::string(c.pszMessage) + " " + std::to_string(c.nValue));
        CRenderSettings settings;
        CRenderWindowModel model(settings);
        // Four letters and a closing zero, the same array size as a literal such as "lsst".
        char code[5] = {};
        std::copy(c.pszMessage, c.pszMessage + 4, code);
        ASSERT_TRUE(model.HandleMessage(OutputTypeCode(code), c.nValue));
        c.pfnCheck(settings);
        for (int e = 0; e < kOverrideCount; ++e)
        {
            const bool bExpected =
                std::find(c.arrOverrides.begin(), c.arrOverrides.end(), EOverride(e)) != c.arrOverrides.end();
            EXPECT_EQ(settings.HasOverride(EOverride(e)), bExpected) << "override " << e;
        }
    }
    // A code the model does not handle is reported with false.
    CRenderSettings settings;
    EXPECT_FALSE(CRenderWindowModel(settings).HandleMessage(PaneCode("bnrn"), 1));
}

TEST(CRenderWindowModel, ShrinkControlsKeepTheThresholdInStep)
{
    CRenderSettings s;
    CRenderWindowModel model(s);
    model.HandleMessage(PaneCode("lsst"), 5);
    model.HandleMessage(PaneCode("chal"), 1);
    model.HandleMessage(PaneCode("slds"), 30);
    EXPECT_FLOAT_EQ(s.m_fAlphaThreshold, 1.0f) << "the amount counts only with the shrink box";
    // The amount sent earlier was kept and takes effect only now: 1 - 30 / 100 = 0.7. A message
    // that changes the threshold also has to flag it, or the next project read would replace it.
    model.HandleMessage(PaneCode("chsh"), 1);
    EXPECT_FLOAT_EQ(s.m_fAlphaThreshold, 0.7f);
    EXPECT_TRUE(s.HasOverride(kOverrideAlphaThreshold));

    // A type without alpha turns save alpha off.
    model.HandleMessage(PaneCode("lsst"), 2);
    EXPECT_FALSE(s.m_bSaveAlpha);

    // The way back from threshold to slider, (1 - threshold) * 100, has to round: 0.6f is slightly
    // more than 0.6, so cutting off the fraction would show 39.
    EXPECT_EQ(CRenderWindowModel::ShrinkAmountOf(0.6f), 40);
    EXPECT_EQ(CRenderWindowModel::ShrinkAmountOf(1.0f), 0);
    EXPECT_EQ(CRenderWindowModel::ShrinkAmountOf(0.25f), 75);
}

TEST(CRenderWindowModel, TypePopUpIsIgnoredInABatchRunAndMoviesFollowTheCodec)
{
    CRenderSettings s;
    s.m_bBatch = true;
    CRenderWindowModel model(s);
    // Outside a batch run this message would change the file type; here the movie type the
    // settings started with must remain.
    model.HandleMessage(PaneCode("lsst"), 5);
    EXPECT_EQ(s.m_nFileType, kFileTypeMovie);

    // Set to true by hand so that both outcomes can be seen: no answer from a codec leaves it
    // alone, and a codec without alpha clears it.
    s.m_bAlphaPossible = true;
    model.UpdateAlphaPossible(std::nullopt);
    EXPECT_TRUE(s.m_bAlphaPossible) << "no compressor yet: unchanged";
    model.UpdateAlphaPossible(false);
    EXPECT_FALSE(s.m_bAlphaPossible);
}

TEST(CRenderWindowModel, SavedStartFrameShowsTheSameAfterLoading)
{
    CTempStateHome home;
    CScriptedHostServices host;
    // Declared after host and so destroyed before it, which keeps the host alive for as long as
    // this object exists.
    StHostServices useHost(host);
    CRenderSettings s;
    CRenderWindowModel model(s);
    model.HandleMessage(PaneCode("spsf"), 10);
    const std::string strPath = (home.Root() / "project_settings.ps3").string();
    std::string strError;
    ASSERT_TRUE(model.SaveSettings(strPath, strError)) << strError;

    // Loading into fresh settings through a second model means the frame can come only from the
    // file, not from the first model's state.
    CRenderSettings loaded;
    CRenderWindowModel other(loaded);
    ASSERT_TRUE(other.LoadSettings(strPath, {}, strError)) << strError;
    // Shown as 10, stored as 9, shown as 10 again. Converting once too often on saving or loading
    // would give 9 or 11.
    EXPECT_EQ(loaded.m_nPlayFirst + 1, 10);
    // Reading a settings file does not load a project, so the model must not yet offer to render.
    EXPECT_FALSE(loaded.m_bProjectLoaded);
    EXPECT_FALSE(other.ReadyToRender());
}
