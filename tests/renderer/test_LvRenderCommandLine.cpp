// LvRender's command lines as a new user and a script writer type them, without a display: each
// ends with the status that says what happened, says on standard error what it did other than
// asked, and writes exactly the frames it says. Footage that fails while the frames are drawn
// (a mask image gone or damaged, a movie's later frames damaged) is named once and ends the run with 5.
#include "CEmitter.h"
#include "CLayer.h"
#include "ImageWriter.h"
#include "LvNumberedMovie.h"
#include "RenderStartUp.h"
#include "support_LvRenderRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <utility>

namespace
{
std::string LastLineOf(const std::string& strText)
{
    const std::vector<std::string> arr = LinesOf(strText);
    return arr.empty() ? std::string() : arr.back();
}

// "f0005.png" .. for the frames counted from 1.
std::vector<std::string> StillNames(const std::string& strStem, std::initializer_list<int> frames)
{
    std::vector<std::string> arr;
    for (int n : frames)
    {
        char szName[64];
        std::snprintf(szName, sizeof szName, "%s%04d.png", strStem.c_str(), n);
        arr.emplace_back(szName);
    }
    return arr;
}

class LvRenderCommandLine : public CLvRenderRunTest
{
protected:
    void SetUp() override
    {
        // 120 frames, two emitters.
        ASSERT_TRUE(CSceneProject(SSceneSpec()).Write(m_project, m_fixture));
    }

    // Runs LvRender with a fresh output folder and no logs of earlier runs; the status, or
    // nullopt when it was still running after the limit (and was killed).
    std::optional<int> Run(const std::vector<std::string>& args, int nSeconds = 60)
    {
        std::filesystem::remove_all(m_out);
        std::filesystem::create_directory(m_out);
        for (const std::filesystem::path& log : m_home.LogFiles())
            std::filesystem::remove(log);
        return WaitProgramFor(Start(args), std::chrono::seconds(nSeconds));
    }
    std::string Log() const
    {
        const std::vector<std::filesystem::path> logs = m_home.LogFiles();
        return logs.empty() ? std::string() : ReadWholeFile(logs.back());
    }
    std::string Out(const std::string& strName) const { return (m_out / strName).string(); }
};
} // namespace

// Each line: its status, the lines it must say on standard error (each exactly once), what it
// must not say, and every file it writes. The frame numbers beyond the int range once wrapped
// to its top and rendered (or stepped towards) two billion frames: they are adjusted as small
// ones before frame 1 are.
TEST_F(LvRenderCommandLine, EachLineEndsWithItsStatusAndSaysWhatItDid)
{
    const std::string P = m_project.string();
    const std::string strNothing =
        "LvRender: nothing to render: a render needs -in PROJECT and -out OUTPUT, and without a display the "
        "window cannot open; exit status 4";
    const std::string strStartMoved =
        "warning: the first frame to render was before frame 1; the render starts at frame 1\n";
    struct SCase
    {
        const char* pszName;
        std::vector<std::string> args;
        int nStatus;
        std::vector<std::string> arrSaid;    // each exactly once
        std::vector<std::string> arrNotSaid; // none of them
        std::vector<std::string> arrFiles;
        std::string strLogHas = {}; // with -log: a line the log keeps
    };
    const SCase CASES[] = {
        {"-start at the bottom of the int range",
         {"-in", P, "-out", Out("f.png"), "-start", "-2147483648", "-end", "1"},
         0,
         {strStartMoved, "Frame 1 of 1  elapsed"},
         {},
         StillNames("f", {1})},
        {"-end at the bottom of the int range",
         {"-in", P, "-out", Out("f.png"), "-end", "-2147483648"},
         0,
         {"warning: the last frame to render was before the first, 1; frames 1 to 2 are rendered\n"},
         {},
         StillNames("f", {1, 2})},
        {"-end far below the int range",
         {"-in", P, "-out", Out("f.png"), "-start", "3", "-end", "-99999999999", "-log"},
         0,
         {"warning: the last frame to render was before the first, 3; frames 3 to 4 are rendered\n"},
         {},
         StillNames("f", {3, 4}),
         "warning: invalid end frame -- adjusting to start frame + 1\n"},
        {"past the project's end: the frame written is named",
         {"-in", P, "-out", Out("f.png"), "-start", "1000", "-end", "1000"},
         0,
         {"warning: the last frame to render, 1000, is past the project's last frame, 120; frame 1000 is "
          "rendered as well\n",
          "Frame 1 of 1  elapsed"},
         {"frames 121 to 1000"},
         StillNames("f", {1000})},
        {"a late start counts the frames written and says the stepping",
         {"-in", P, "-out", Out("f.png"), "-start", "60", "-end", "61"},
         0,
         {"Stepping the simulation to frame 60: ", "Frame 1 of 2  elapsed", "Frame 2 of 2  elapsed"},
         {"of 61"},
         StillNames("f", {60, 61})},
        {"switches in capitals",
         {"-IN", P, "-OUT", Out("b.png")},
         4,
         {"warning: -IN is not a switch LvRender knows; it was left out\n",
          "warning: -OUT is not a switch LvRender knows; it was left out\n", strNothing},
         {},
         {}},
        {"only a frame", {"-start", "1"}, 4, {strNothing}, {}, {}},
        {"nothing at all", {}, 4, {"usage: LvRender -in PROJECT", strNothing}, {}, {}},
        {"a switch mistyped in a render",
         {"-in", P, "-out", Out("f.png"), "-strat", "50", "-start", "2", "-end", "2"},
         0,
         {"warning: -strat is not a switch LvRender knows; it was left out\n"},
         {},
         StillNames("f", {2})},
        {"-start 0",
         {"-in", P, "-out", Out("f.png"), "-start", "0", "-end", "2", "-log"},
         0,
         {strStartMoved},
         {},
         StillNames("f", {1, 2}),
         "warning: invalid start frame -- adjusting to 1\n"},
        {"-end before -start",
         {"-in", P, "-out", Out("f.png"), "-start", "5", "-end", "3"},
         0,
         {"warning: the last frame to render was before the first, 5; frames 5 to 6 are rendered\n"},
         {},
         StillNames("f", {5, 6})},
        {"-alpha above 40",
         {"-in", P, "-out", Out("f.png"), "-start", "1", "-end", "1", "-alpha", "50"},
         0,
         {"warning: -alpha 50 is above 40; 40 is used\n"},
         {},
         StillNames("f", {1})},
        {"-alpha for JPEG",
         {"-in", P, "-out", Out("f.jpg"), "-start", "1", "-end", "1", "-alpha", "10", "-log"},
         0,
         {"warning: -alpha is left out: a .jpg output keeps no alpha channel (mov, png, sgi, tga and tif "
          "do)\n"},
         {},
         {"f0001.jpg"},
         "warning: alpha channel output not possible with this file type.\n"},
    };
    StNoDisplay noDisplay;
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        const std::optional<int> status = Run(c.args, 30);
        const std::string strErr = Stderr();
        if (!status)
        {
            ADD_FAILURE() << "still running after 30 seconds: " << strErr.substr(0, 2000);
            continue;
        }
        EXPECT_EQ(*status, c.nStatus) << strErr;
        for (const std::string& strSaid : c.arrSaid)
            EXPECT_EQ(Occurrences(strErr, strSaid), 1u) << strSaid << "\n---\n" << strErr;
        for (const std::string& strNotSaid : c.arrNotSaid)
            EXPECT_EQ(Occurrences(strErr, strNotSaid), 0u) << strNotSaid << "\n---\n" << strErr;
        EXPECT_EQ(OutputFiles(), c.arrFiles) << strErr;
        if (c.nStatus != 0)
        {
            EXPECT_EQ(LastLineOf(strErr), strNothing) << "the reason is the last line";
        }
        if (!c.strLogHas.empty())
        {
            EXPECT_EQ(Occurrences(Log(), c.strLogHas), 1u) << Log();
        }
    }
}

// A file of the project's that fails while the frames are drawn is named once with its reason,
// nobody is asked anything, every frame is still written, and the status says the frames lack
// it. The fixtures: an area emitter whose two mask images take turns every 30 frames, one of
// them not there (the first, needed as the project is read, or the second, first needed at frame
// 31); and a movie of 60 numbered frames whose frames from the 30th on are damaged.
TEST_F(LvRenderCommandLine, FootageFailingDuringTheRenderIsNamedOnceAndEndsWithFive)
{
    const std::filesystem::path masks = m_home.Root() / "masks";
    std::filesystem::create_directory(masks);
    const auto writeMask = [&](const char* pszName) {
        std::vector<uint8_t> pixels(size_t(16) * 16 * 4, 255);
        lvmedia::ImageWriteOptions options;
        options.m_bAlpha = true;
        lvmedia::ImageWriter::Write((masks / pszName).string(), lvmedia::OutputType::Png,
                                    lvmedia::RgbaView{pixels.data(), 16, 16, 16 * 4}, options);
    };
    const auto maskProject = [&](const char* pszPresent, const char* pszMissing) {
        writeMask(pszPresent);
        std::filesystem::remove(masks / pszMissing);
        CSceneProject scene{SSceneSpec{.nEmitters = 1}};
        auto* emitter = static_cast<CEmitter*>(static_cast<CLayer*>(scene.m_arrLayers[0])->m_arrEmitters[0]);
        emitter->m_strName = "Veil";
        emitter->m_nShape = kShapeArea;
        emitter->m_bMask = 1;
        emitter->m_strMaskFolder = masks.string().c_str();
        emitter->m_arrMaskFiles.Add(CLvString("m1.png"));
        emitter->m_arrMaskFiles.Add(CLvString("m2.png"));
        emitter->m_nMaskCount = 2;
        emitter->m_nMaskHold = 30;
        ASSERT_TRUE(scene.Write(m_project, m_fixture));
    };
    // A real mask image whose compressed pixels are overwritten: the file is there, its header
    // reads, its picture does not, for FFmpeg's own decoder either.
    const auto damageMask = [&](const char* pszName) {
        writeMask(pszName);
        std::string strBytes = ReadWholeFile(masks / pszName);
        const size_t nData = strBytes.find("IDAT");
        ASSERT_NE(nData, std::string::npos);
        const size_t nLength =
            (size_t(uint8_t(strBytes[nData - 4])) << 24) | (size_t(uint8_t(strBytes[nData - 3])) << 16) |
            (size_t(uint8_t(strBytes[nData - 2])) << 8) | size_t(uint8_t(strBytes[nData - 1]));
        strBytes.replace(nData + 4, nLength, std::string(nLength, 'X'));
        WriteBytes(masks / pszName, std::vector<uint8_t>(strBytes.begin(), strBytes.end()));
        EXPECT_TRUE(lvtest::FfmpegDecodeRgba((masks / pszName).string()).empty()) << "FFmpeg reads it";
    };
    // Frames 0..28 of the movie decode; from 29 on each frame's picture has its signature broken.
    const std::filesystem::path movie = m_home.Root() / "count.mov";
    const auto damagedMovieProject = [&] {
        lvtest::WriteNumberedMovie(movie, 60, m_fixture.nWidth, m_fixture.nHeight, lvmedia::MovieCodec::Png);
        std::string strBytes = ReadWholeFile(movie);
        const std::string strSignature = "\x89PNG\r\n\x1a\n";
        int nFrame = 0;
        for (size_t nAt = strBytes.find(strSignature); nAt != std::string::npos;
             nAt = strBytes.find(strSignature, nAt + 1), ++nFrame)
            if (nFrame >= 29)
                strBytes.replace(nAt, strSignature.size(), std::string(strSignature.size(), 'X'));
        ASSERT_EQ(nFrame, 60) << "a PNG picture per frame";
        WriteBytes(movie, std::vector<uint8_t>(strBytes.begin(), strBytes.end()));
        // The truth of the damage, from FFmpeg's own decoder: frames 0..28 and no more.
        EXPECT_EQ(lvtest::FfprobeStreamEntry(movie.string(), "nb_read_frames"), "29");
        ASSERT_TRUE(WriteFootageProject("count.mov", [](CLayer& layer) {
            layer.m_nBgIn = 0;
            layer.m_nBgOut = 59;
        }));
    };

    struct SCase
    {
        const char* pszName;
        std::function<void()> makeProject;
        std::vector<std::string> arrNamed;                      // each said exactly once
        std::vector<std::pair<std::string, int>> arrShown = {}; // a still and the movie frame it shows
    };
    const SCase CASES[] = {
        {"mask image missing from frame 31",
         [&] { maskProject("m1.png", "m2.png"); },
         {"warning: The area emitter mask image: m2.png was not found in " + masks.string() +
          ". The mask images for emitter \"Veil\" have been removed.\n"}},
        {"mask image missing when the project is read",
         [&] { maskProject("m2.png", "m1.png"); },
         {"warning: The area emitter mask image: m1.png was not found in " + masks.string() +
          ". The mask images for emitter \"Veil\" have been removed.\n"}},
        {"mask image damaged from frame 31",
         [&] {
             maskProject("m1.png", "m2.png");
             damageMask("m2.png");
         },
         {"warning: The area emitter mask image: m2.png in " + masks.string() + " cannot be read: ",
          ". The mask images for emitter \"Veil\" have been removed.\n"}},
        {"mask image damaged when the project is read",
         [&] {
             maskProject("m2.png", "m1.png");
             damageMask("m1.png");
         },
         {"warning: The area emitter mask image: m1.png in " + masks.string() + " cannot be read: ",
          ". The mask images for emitter \"Veil\" have been removed.\n"}},
        // The movie's frames that cannot be decoded show the last one that could, movie frame 28.
        {"movie frames from 30 on damaged",
         damagedMovieProject,
         {"warning: " + movie.string() + ": ",
          "; the last frame that could be read is shown in place of those that cannot, from frame 30\n"},
         {{"f0001.png", 0}, {"f0029.png", 28}, {"f0030.png", 28}, {"f0060.png", 28}}},
    };
    StNoDisplay noDisplay;
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        ASSERT_NO_FATAL_FAILURE(c.makeProject());
        const std::optional<int> status =
            Run({"-in", m_project.string(), "-out", Out("f.png"), "-start", "1", "-end", "60", "-log"});
        const std::string strErr = Stderr();
        ASSERT_TRUE(status.has_value()) << strErr;
        EXPECT_EQ(*status, kExitFootageMissing) << strErr;
        for (const std::string& strNamed : c.arrNamed)
        {
            EXPECT_EQ(Occurrences(strErr, strNamed), 1u) << strNamed << "\n---\n" << strErr;
            EXPECT_EQ(Occurrences(Log(), strNamed), 1u) << Log();
        }
        std::set<std::string> setLines;
        for (const std::string& strLine : LinesOf(strErr))
            EXPECT_TRUE(setLines.insert(strLine).second) << "said again: " << strLine << "\n---\n" << strErr;
        EXPECT_EQ(Occurrences(strErr, "[answered"), 0u) << "nobody was asked: " << strErr;
        EXPECT_EQ(
            LastLineOf(strErr),
            "LvRender: every frame was rendered, but without footage that could not be read; exit status 5");
        EXPECT_EQ(OutputFiles().size(), 60u);
        for (const auto& [strName, nShown] : c.arrShown)
            EXPECT_EQ(lvtest::NumberedFrameIn(m_out / strName), nShown) << strName;
    }
}
