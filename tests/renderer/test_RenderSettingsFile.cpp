/*
 * Checks the byte layouts and load rules of two binary files, render settings and render
 * preferences, with GoogleTest. Settings tests start from SampleRecord, encode it, then decode it
 * whole, cut short or with patched lengths. Those built on the RenderSettingsLoad fixture write a
 * record to a temporary folder and load it through CRenderWindowModel, so path checks, user
 * messages and range limits run too. The preference tests do the same for bytes held in memory and
 * for a file on disk. Several of them plant marker values first, to tell a field that was left
 * alone from one that was written.
 */
#include "CRenderPrefs.h"
#include "CRenderSettingsFile.h"
#include "CRenderWindowModel.h"
#include "CScriptedHostServices.h"
#include "RenderSwitches.h"
#include "support_RenderTest.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
// Gives fields values that differ from their neighbours where possible, so a swapped pair shows
// up. The two paths are 13 and 20 bytes long, and the offsets and kSampleCoreSize below depend on
// those lengths. Changing either path means changing them as well.
SRenderSettingsRecord SampleRecord(bool bCompressor)
{
    SRenderSettingsRecord r;
    r.strProjectPath = "/home/u/p.lp3";
    r.strOutputPath = "/home/u/out/shot.png";
    r.nPlayFirst = 9;
    r.nPlayLast = 41;
    r.nFieldRender = 1;
    r.nUpperFirst = 1;
    r.nMotionBlur = 1;
    r.nHQBlur = 0;
    r.bSaveAlpha = 1;
    r.nKeepBlack = 0;
    r.bShrink = 1;
    r.fAlphaThreshold = 0.75f;
    r.bAlphaOver = 1;
    r.bPreview = 0;
    r.bLog = 1;
    r.nOutputType = 5;
    r.nImageQuality = 2;
    r.bHasCompressor = bCompressor;
    // Without the flag the array stays empty, so the encoded file can end right after the image
    // quality.
    if (bCompressor)
        r.arrCompressor = {1, 2, 3, 4, 5, 6, 7};
    return r;
}

// Compares field by field with EXPECT, so one run reports all the mismatches. A field added to the
// record needs a line here, or the round trip would lose it unnoticed.
void ExpectSameRecord(const SRenderSettingsRecord& a, const SRenderSettingsRecord& b)
{
    EXPECT_EQ(a.strProjectPath, b.strProjectPath);
    EXPECT_EQ(a.strOutputPath, b.strOutputPath);
    EXPECT_EQ(a.nPlayFirst, b.nPlayFirst);
    EXPECT_EQ(a.nPlayLast, b.nPlayLast);
    EXPECT_EQ(a.nFieldRender, b.nFieldRender);
    EXPECT_EQ(a.nUpperFirst, b.nUpperFirst);
    EXPECT_EQ(a.nMotionBlur, b.nMotionBlur);
    EXPECT_EQ(a.nHQBlur, b.nHQBlur);
    EXPECT_EQ(a.bSaveAlpha, b.bSaveAlpha);
    EXPECT_EQ(a.nKeepBlack, b.nKeepBlack);
    EXPECT_EQ(a.bShrink, b.bShrink);
    // Exact comparison is right here: 0.75 has an exact float form, and the file stores its raw
    // bits.
    EXPECT_EQ(a.fAlphaThreshold, b.fAlphaThreshold);
    EXPECT_EQ(a.bAlphaOver, b.bAlphaOver);
    EXPECT_EQ(a.bPreview, b.bPreview);
    EXPECT_EQ(a.bLog, b.bLog);
    EXPECT_EQ(a.nOutputType, b.nOutputType);
    EXPECT_EQ(a.nImageQuality, b.nImageQuality);
    EXPECT_EQ(a.bHasCompressor, b.bHasCompressor);
    EXPECT_EQ(a.arrCompressor, b.arrCompressor);
}

// Reads four bytes, lowest first. The bytes are widened before shifting because a byte of 128 or
// more shifted by 24 would not fit a signed int. There is no bounds check, so the caller must make
// sure that n + 3 is inside the vector.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t n)
{
    return uint32_t(bytes[n]) | uint32_t(bytes[n + 1]) << 8 | uint32_t(bytes[n + 2]) << 16 |
           uint32_t(bytes[n + 3]) << 24;
}

// The size of fields 1 to 19 of SampleRecord.
constexpr size_t kSampleCoreSize = 4 + 13 + 4 + 20 + 6 * 4 + 1 + 4 + 1 + 4 + 3 + 2 * 4;
} // namespace

TEST(RenderSettingsFile, Encode_FieldsInFileOrderAndWidths)
{
    const std::vector<uint8_t> bytes = EncodeRenderSettings(SampleRecord(true));
    // The core is 86 bytes, followed by a 4-byte compressor length and 7 data bytes, 97 in all.
    // This must be an ASSERT, since the fixed offsets below would read outside a shorter vector.
    ASSERT_EQ(bytes.size(), kSampleCoreSize + 4 + 7);
    EXPECT_EQ(U32At(bytes, 0), 13u);
    EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 17), "/home/u/p.lp3");
    EXPECT_EQ(U32At(bytes, 17), 20u);
    // The numbers start after both length-prefixed paths: 4 + 13 + 4 + 20 = 41. Six 4-byte
    // integers follow, which puts the save alpha byte at 41 + 24. As that flag takes one byte, the
    // fields after it are not aligned to four.
    const size_t nValues = 41;
    EXPECT_EQ(U32At(bytes, nValues), 9u);               // play first
    EXPECT_EQ(U32At(bytes, nValues + 4), 41u);          // play last
    EXPECT_EQ(bytes[nValues + 24], 1);                  // save alpha, one byte
    EXPECT_EQ(U32At(bytes, nValues + 25), 0u);          // keep black
    EXPECT_EQ(bytes[nValues + 29], 1);                  // shrink, one byte
    EXPECT_EQ(U32At(bytes, nValues + 30), 0x3F400000u); // 0.75f
    EXPECT_EQ(U32At(bytes, nValues + 37), 5u);          // output type
    EXPECT_EQ(U32At(bytes, nValues + 41), 2u);          // image quality
    // The compressor block starts where the core ends, with its length of 7. The last data byte
    // also happens to be 7.
    EXPECT_EQ(U32At(bytes, kSampleCoreSize), 7u);
    EXPECT_EQ(bytes.back(), 7);
}

TEST(RenderSettingsFile, Decode_RoundTripsWithAndWithoutCompressorSettings)
{
    for (bool bCompressor : {false, true})
    {
        SCOPED_TRACE(bCompressor);
        const SRenderSettingsRecord original = SampleRecord(bCompressor);
        SRenderSettingsRecord read;
        std::string strError;
        ASSERT_TRUE(DecodeRenderSettings(EncodeRenderSettings(original), read, strError)) << strError;
        ExpectSameRecord(read, original);
    }
}

TEST(RenderSettingsFile, Decode_EveryCutIsRefusedButTheEndOfTheCoreFields)
{
    const std::vector<uint8_t> bytes = EncodeRenderSettings(SampleRecord(true));
    // Tries prefixes of 0 to 96 bytes of the 97-byte file. Only the 86-byte one is accepted,
    // because the compressor block is optional as a whole. At 87 to 89 bytes its length is itself
    // cut, and from 90 to 96 the data is missing or short.
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        SRenderSettingsRecord read = SampleRecord(false);
        // A marker that no encoded file contains: if it survives, the decoder did not store a path
        // before finding the cut.
        read.strProjectPath = "untouched";
        std::string strError;
        const bool bRead = DecodeRenderSettings(std::span(bytes.data(), n), read, strError);
        if (n == kSampleCoreSize)
        {
            EXPECT_TRUE(bRead) << "a file may end after the image quality";
            EXPECT_FALSE(read.bHasCompressor);
            continue;
        }
        EXPECT_FALSE(bRead) << "cut at " << n;
        EXPECT_FALSE(strError.empty());
        EXPECT_EQ(read.strProjectPath, "untouched") << "a refused file leaves the record alone";
    }
}

TEST(RenderSettingsFile, Decode_RefusesLengthsBeyondTheFileOrTheLimits)
{
    // One length field to overwrite: nOffset is where its four bytes start, and nValue is the
    // false length put there. Offset 17 is the output path's length, after 4 + 13 bytes of project
    // path.
    struct SCase
    {
        const char* pszName;
        size_t nOffset;
        uint32_t nValue;
    };
    const SCase CASES[] = {
        {"project path past the end", 0, 0x7FFFFFF0u},
        {"project path over 1023 bytes", 0, kMaxSettingsPathLength + 1},
        {"output path past the end", 17, 5000u},
        {"compressor size past the end", kSampleCoreSize, 8u},
        {"compressor size huge", kSampleCoreSize, 0xFFFFFFFFu},
    };
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        std::vector<uint8_t> bytes = EncodeRenderSettings(SampleRecord(true));
        // Overwrites just the length, lowest byte first, and leaves the file's size as it was. For
        // example, 5000 is 0x1388 and becomes 0x88, 0x13, 0, 0. A compressor length of 8 is one
        // more than the 7 bytes present, while 0xFFFFFFFF would wrap a 32-bit sum of offset and
        // length.
        for (int i = 0; i < 4; ++i)
            bytes[c.nOffset + i] = uint8_t(c.nValue >> (8 * i));
        SRenderSettingsRecord read;
        std::string strError;
        EXPECT_FALSE(DecodeRenderSettings(bytes, read, strError));
    }
}

TEST(RenderSettingsFile, Save_ChangesNoStateSoAlphaSwitchKeepsItsThreshold)
{
    CTempStateHome home;
    CRenderSettings settings;
    CRenderLog log(settings);
    // The switch takes a percentage that is turned round into a threshold: 20 gives 1 - 0.20 =
    // 0.8.
    const CArgs args{"-in", "p.lp3", "-out", "o.png", "-alpha", "20"};
    ASSERT_TRUE(ParseCommandLine(args.argc(), args.argv(), settings, log));
    // The window's shrink controls say nothing of this threshold: the save must not derive it
    // from them.
    settings.m_bShrink = false;
    settings.m_nShrinkAmount = 0;
    const std::string strPath = (home.Root() / "s.ps3").string();
    std::string strError;
    ASSERT_TRUE(WriteRenderSettingsFile(strPath, settings, strError)) << strError;
    // Checked both in memory and in the file read back, since a save could alter the live settings
    // while writing the right value, or the reverse.
    EXPECT_FLOAT_EQ(settings.m_fAlphaThreshold, 0.8f);
    EXPECT_EQ(settings.m_nShrinkAmount, 0);
    SRenderSettingsRecord read;
    ASSERT_TRUE(ReadRenderSettingsFile(strPath, read, strError)) << strError;
    EXPECT_FLOAT_EQ(read.fAlphaThreshold, 0.8f);
}

TEST(RenderSettingsFile, Write_RefusesAPathNoReaderTakesBack)
{
    CTempStateHome home;
    CRenderSettings settings;
    // The leading slash makes the path one byte longer than the limit, the shortest length that
    // must be refused.
    settings.m_strOutputPath = "/" + std::string(kMaxSettingsPathLength, 'o');
    const std::string strPath = (home.Root() / "s.ps3").string();
    std::string strError;
    EXPECT_FALSE(WriteRenderSettingsFile(strPath, settings, strError));
    // Refusal has to come before the file is created, or a failed save would leave something
    // behind at the path.
    EXPECT_FALSE(std::filesystem::exists(strPath));
}

TEST(RenderSettingsFile, DefaultPath_IsInTheConfigFolder)
{
    CTempStateHome home;
    const char* pszOld = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because setenv may invalidate the pointer that getenv returned. The pointer
    // itself is used afterwards only to tell an unset variable from an empty one, which are
    // restored differently.
    const std::string strOld = pszOld ? pszOld : "";
    setenv("XDG_CONFIG_HOME", home.Root().c_str(), 1);
    // EXPECT rather than ASSERT, as a failed ASSERT would return early and leave the changed
    // environment to later tests in this process.
    EXPECT_EQ(DefaultRenderSettingsPath(),
              (home.Root() / "sparkwright" / "com.sparkwright.rsettings.ps3").string());
    EXPECT_EQ(DefaultRenderPrefsPath(), (home.Root() / "sparkwright" / "LvRender.prefs").string());
    if (pszOld)
        setenv("XDG_CONFIG_HOME", strOld.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

namespace
{
// Holds one settings object that outlives the Load calls, so a test can preset values, load, and
// see what was replaced or kept.
class RenderSettingsLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strProject = (m_home.Root() / "p.lp3").string();
        // The project must exist on disk, because loading reports a missing one instead of passing
        // it to the callback. The temporary stream closes at the end of the statement, so the
        // content is written by then.
        std::ofstream(m_strProject) << "project";
        m_strPath = (m_home.Root() / "s.ps3").string();
    }

    void WriteRecord(const SRenderSettingsRecord& r)
    {
        const std::vector<uint8_t> bytes = EncodeRenderSettings(r);
        std::ofstream(m_strPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Builds a new model over the shared m_settings on each call. The callback stands in for
    // opening the project: it records the path and reports success, so m_arrLoaded shows whether
    // loading got that far.
    bool Load()
    {
        std::string strError;
        CRenderWindowModel model(m_settings);
        return model.LoadSettings(
            m_strPath,
            [this](const std::filesystem::path& p) {
                m_arrLoaded.push_back(p.string());
                return true;
            },
            strError);
    }

    CTempStateHome m_home;
    CScriptedHostServices m_host;
    // Must stay below m_host: members are built in declaration order and destroyed in reverse, so
    // m_host exists for as long as this object does.
    StHostServices m_useHost{m_host};
    CRenderSettings m_settings;
    std::string m_strProject, m_strPath;
    std::vector<std::string> m_arrLoaded;
};
} // namespace

TEST_F(RenderSettingsLoad, TakesEveryValueAndSetsAllOverrides)
{
    SRenderSettingsRecord r = SampleRecord(true);
    r.strProjectPath = m_strProject;
    // The file itself need not exist, but its folder must, or the load would report the output and
    // clear its path.
    r.strOutputPath = (m_home.Root() / "shot.png").string();
    WriteRecord(r);
    ASSERT_TRUE(Load());
    EXPECT_EQ(m_arrLoaded, std::vector<std::string>{m_strProject});
    EXPECT_TRUE(m_host.m_arrMessages.empty());
    EXPECT_EQ(m_settings.m_strOutputPath, r.strOutputPath);
    EXPECT_TRUE(m_settings.m_bOutputChosen);
    EXPECT_EQ(m_settings.m_nOutputFirst, 9);
    EXPECT_EQ(m_settings.m_nOutputLast, 41);
    // Output type 5 in the record becomes the PNG file type code in the settings.
    EXPECT_EQ(m_settings.m_nFileType, OutputTypeCode("PNGf"));
    EXPECT_EQ(m_settings.m_nImageQuality, 2);
    // Derived from the stored threshold: (1 - 0.75) * 100 = 25.
    EXPECT_EQ(m_settings.m_nShrinkAmount, 25);
    EXPECT_EQ(m_settings.m_arrCompressorSettings, r.arrCompressor);
    for (int e = 0; e < kOverrideCount; ++e)
        EXPECT_TRUE(m_settings.HasOverride(EOverride(e))) << e;
}

TEST_F(RenderSettingsLoad, PathsThatNoLongerResolveAreReportedAndTheRestIsRead)
{
    SRenderSettingsRecord r = SampleRecord(false);
    r.strProjectPath = (m_home.Root() / "gone.lp3").string();
    r.strOutputPath = (m_home.Root() / "nofolder" / "shot.png").string();
    WriteRecord(r);
    // A marker that differs from the sample's compressor bytes, to show that a record without such
    // a block leaves the current ones in place.
    m_settings.m_arrCompressorSettings = {9, 9};
    // Both halves were chosen before: a file whose paths are gone leaves neither chosen.
    m_settings.m_bProjectLoaded = m_settings.m_bOutputChosen = true;
    // Missing paths do not fail the load. They give one message each, project first, and the
    // remaining values are still taken, such as the last frame of 41.
    ASSERT_TRUE(Load());
    EXPECT_FALSE(m_settings.m_bProjectLoaded);
    EXPECT_FALSE(m_settings.m_bOutputChosen);
    ASSERT_EQ(m_host.m_arrMessages.size(), 2u);
    EXPECT_EQ(m_host.m_arrMessages[0].strText,
              "The settings' project cannot be used: the project " + r.strProjectPath +
                  " does not exist.\rChoose the project again before rendering.");
    EXPECT_EQ(m_host.m_arrMessages[1].strText,
              "The settings' output cannot be used: the output folder " +
                  (m_home.Root() / "nofolder").string() +
                  " does not exist.\rChoose the output again before rendering.");
    EXPECT_TRUE(m_arrLoaded.empty());
    EXPECT_TRUE(m_settings.m_strProjectPath.empty());
    EXPECT_TRUE(m_settings.m_strOutputPath.empty());
    EXPECT_EQ(m_settings.m_nPlayLast, 41);
    EXPECT_EQ(m_settings.m_arrCompressorSettings, (std::vector<uint8_t>{9, 9}))
        << "a file without compressor settings keeps the current ones";
}

TEST_F(RenderSettingsLoad, DamagedOrOutOfRangeValues)
{
    // A cut file changes nothing at all.
    std::vector<uint8_t> bytes = EncodeRenderSettings(SampleRecord(false));
    // Cuts the last byte of the image quality, the final core field, so all the fields before it
    // are complete and could have been applied by a reader that stores as it goes.
    bytes.resize(bytes.size() - 1);
    std::ofstream(m_strPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    m_settings.m_nPlayLast = 3;
    EXPECT_FALSE(Load());
    EXPECT_EQ(m_settings.m_nPlayLast, 3);
    EXPECT_FALSE(m_settings.HasOverride(kOverrideFirstFrame));

    // Values no window could have stored come back inside their ranges.
    SRenderSettingsRecord r = SampleRecord(false);
    // Range limits belong to the load, not the decoder's refusal: type 77 falls back to 1, the
    // movie type, and quality 0 is raised to 1, yet the load succeeds.
    r.nOutputType = 77;
    r.nImageQuality = 0;
    WriteRecord(r);
    ASSERT_TRUE(Load());
    EXPECT_EQ(m_settings.m_nOutputType, 1);
    EXPECT_EQ(m_settings.m_nFileType, kFileTypeMovie);
    EXPECT_EQ(m_settings.m_nImageQuality, 1);
}

TEST(RenderPrefs, RoundTripAndExactBytes)
{
    CRenderSettings written;
    written.m_bRestoreLast = true;
    written.m_nImageQuality = 5;
    written.m_bAppendExtension = false;
    written.m_nReadOffsetX = -2;
    written.m_nReadOffsetY = 7;
    written.m_bLineAdjustB = true;
    const std::vector<uint8_t> bytes = EncodeRenderPrefs(written);
    // A 4-byte version of 2, two one-byte flags, the quality, the append flag, the two signed
    // offsets and the two line flags, 21 bytes in all. The offset -2 is stored in two's
    // complement, lowest byte first.
    const std::vector<uint8_t> EXPECTED = {2,    0,    0,    0,    1, 1, 5, 0, 0, 0, 0,
                                           0xFE, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0, 0, 1};
    EXPECT_EQ(bytes, EXPECTED);

    CRenderSettings read;
    // Set to false beforehand so that the true checked at the end must come from decoding.
    read.m_bHardwareGL = false;
    std::string strError;
    ASSERT_TRUE(DecodeRenderPrefs(bytes, read, strError)) << strError;
    EXPECT_TRUE(read.m_bRestoreLast);
    EXPECT_EQ(read.m_nImageQuality, 5);
    EXPECT_FALSE(read.m_bAppendExtension);
    EXPECT_EQ(read.m_nReadOffsetX, -2);
    EXPECT_EQ(read.m_nReadOffsetY, 7);
    EXPECT_FALSE(read.m_bLineAdjustA);
    EXPECT_TRUE(read.m_bLineAdjustB);
    EXPECT_TRUE(read.m_bHardwareGL);
}

TEST(RenderPrefs, OlderVersionsAndOddValues)
{
    // Version 1 data ends after the append flag, at 11 bytes, and version 0 after the version
    // number. The expected values are therefore a mix of decoded ones and those already in the
    // settings.
    struct SCase
    {
        const char* pszName;
        std::vector<uint8_t> bytes;
        int nQuality;
        bool bAppend;
        int nOffsetX;
    };
    const SCase CASES[] = {
        {"version 1 keeps the offsets", {1, 0, 0, 0, 0, 1, 3, 0, 0, 0, 0}, 3, false, 11},
        {"version 0 reads nothing more", {0, 0, 0, 0}, 4, true, 11},
        {"quality above 5", {1, 0, 0, 0, 0, 0, 9, 0, 0, 0, 1}, 5, true, 11},
        {"negative quality", {1, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1}, 1, true, 11},
    };
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        CRenderSettings s;
        // A marker no case stores, so 11 afterwards means the offset was not touched. Quality is
        // limited to 1 to 5: 9 becomes 5, and four 0xFF bytes, read as -1, become 1.
        s.m_nReadOffsetX = 11;
        std::string strError;
        ASSERT_TRUE(DecodeRenderPrefs(c.bytes, s, strError)) << strError;
        EXPECT_EQ(s.m_nImageQuality, c.nQuality);
        EXPECT_EQ(s.m_bAppendExtension, c.bAppend);
        EXPECT_EQ(s.m_nReadOffsetX, c.nOffsetX);
    }
}

TEST(RenderPrefs, EveryCutIsAnErrorThatChangesNothing)
{
    CRenderSettings written;
    written.m_nImageQuality = 2;
    written.m_nReadOffsetX = 5;
    const std::vector<uint8_t> bytes = EncodeRenderPrefs(written);
    // The 11-byte prefix is as long as a whole version 1 file, but its version number says 2, so
    // it is refused too. A cut after the first offset must not store that offset either.
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        CRenderSettings s;
        s.m_bHardwareGL = false;
        std::string strError;
        EXPECT_FALSE(DecodeRenderPrefs(std::span(bytes.data(), n), s, strError)) << "cut at " << n;
        // 4 and 0 are the defaults of a new CRenderSettings; the encoded file holds 2 and 5, so a
        // partial store would show.
        EXPECT_EQ(s.m_nImageQuality, 4);
        EXPECT_EQ(s.m_nReadOffsetX, 0);
        EXPECT_FALSE(s.m_bHardwareGL);
    }
}

TEST(RenderPrefs, FileSaveAndLoad)
{
    CTempStateHome home;
    const std::string strPath = (home.Root() / "LvRender.prefs").string();
    CRenderSettings s;
    s.m_bHardwareGL = false;
    std::string strError;
    EXPECT_TRUE(LoadRenderPrefs(strPath, s, strError)) << "a missing file is no error";
    // A missing file counts as success but still turns this flag on, even though it was false
    // before the call.
    EXPECT_TRUE(s.m_bHardwareGL);

    s.m_nImageQuality = 1;
    ASSERT_TRUE(SaveRenderPrefs(strPath, s, strError)) << strError;
    CRenderSettings read;
    ASSERT_TRUE(LoadRenderPrefs(strPath, read, strError)) << strError;
    EXPECT_EQ(read.m_nImageQuality, 1);

    // One byte is too short even for the 4-byte version number. The error must name the file, and
    // the quality must keep its default of 4.
    std::ofstream(strPath, std::ios::binary | std::ios::trunc) << "\x02";
    CRenderSettings damaged;
    EXPECT_FALSE(LoadRenderPrefs(strPath, damaged, strError));
    EXPECT_NE(strError.find(strPath), std::string::npos);
    EXPECT_EQ(damaged.m_nImageQuality, 4);
}
