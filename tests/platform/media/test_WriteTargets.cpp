// The shared writers against what may be under the name they write: every save of the
// programs (projects, libraries, settings, keyframe text, the batch queue, the thumbnailer's
// picture), every still (Save Output, shape export, LvRender) and every movie goes through one
// of them. Run as an unprivileged user, as a permission granted to root would hide the rule.
#include "AtomicFile.h"
#include "CompressorSettings.h"
#include "ImageWriter.h"
#include "LvWriteTargets.h"
#include "MovieWriter.h"
#include "UniqueFd.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const std::vector<std::uint8_t>& Pixels()
{
    static const std::vector<std::uint8_t> pixels(16 * 16 * 4, 200);
    return pixels;
}

lvmedia::RgbaView Picture()
{
    return {Pixels().data(), 16, 16, 16 * 4};
}

template <typename Write>
SWriteOutcome Media(Write write)
{
    try
    {
        write();
        return {true, {}};
    }
    catch (const lvmedia::MediaError& e)
    {
        return {false, e.what()};
    }
}
} // namespace

using SharedWriterTargets = CWriteTargetRows<>;
LV_EACH_WRITE_TARGET_IN_PROCESS(SharedWriterTargets);

TEST_P(SharedWriterTargets, AtomicSave)
{
    RunWriteTargetRow(GetParam(), "saved.lp3", [](const fs::path& folder) {
        return RunAsSavingUser([&] {
            const std::string bytes = "the new project";
            std::string error;
            const bool ok =
                SaveFileAtomically((folder / "saved.lp3").string(), bytes.data(), bytes.size(), &error);
            return SWriteOutcome{ok, error};
        });
    });
}

TEST_P(SharedWriterTargets, AtomicFileStream)
{
    RunWriteTargetRow(GetParam(), "keys.txt", [](const fs::path& folder) {
        return RunAsSavingUser([&] {
            AtomicFile file((folder / "keys.txt").string());
            const bool ok = file.Open() &&
                            std::fputs("Adobe After Effects 6.0 Keyframe Data\r\n", file.File()) >= 0 &&
                            file.Commit();
            return SWriteOutcome{ok, file.Error()};
        });
    });
}

TEST_P(SharedWriterTargets, SaveIfChanged)
{
    RunWriteTargetRow(GetParam(), "Lumivorax3.prefs", [](const fs::path& folder) {
        return RunAsSavingUser([&] {
            const std::string bytes = "new preferences";
            std::string error;
            const bool ok =
                SaveFileIfChanged((folder / "Lumivorax3.prefs").string(), bytes.data(), bytes.size(), &error);
            return SWriteOutcome{ok, error};
        });
    });
}

TEST_P(SharedWriterTargets, Still)
{
    for (const auto eType : {lvmedia::OutputType::Png, lvmedia::OutputType::Targa})
    {
        SCOPED_TRACE(int(eType));
        RunWriteTargetRow(GetParam(), "s0001.img", [&](const fs::path& folder) {
            return RunAsSavingUser([&] {
                return Media(
                    [&] { lvmedia::ImageWriter::Write((folder / "s0001.img").string(), eType, Picture()); });
            });
        });
    }
}

TEST_P(SharedWriterTargets, Movie)
{
    RunWriteTargetRow(GetParam(), "m.mov", [](const fs::path& folder) {
        return RunAsSavingUser([&] {
            return Media([&] {
                lvmedia::MovieSettings settings;
                settings.m_nWidth = 16;
                settings.m_nHeight = 16;
                lvmedia::MovieWriter movie((folder / "m.mov").string(), settings);
                movie.WriteFrame(Picture());
                movie.Finish();
            });
        });
    });
}

TEST_P(SharedWriterTargets, CompressorSettings)
{
    RunWriteTargetRow(GetParam(), "c.codec", [](const fs::path& folder) {
        return RunAsSavingUser([&] {
            std::string error;
            const std::vector<std::uint8_t> block = EncodeCompressorSettings({});
            const bool ok = SaveCompressorSettingsFile((folder / "c.codec").string(), block, error);
            return SWriteOutcome{ok, error};
        });
    });
}

// A still render killed between a frame's write and its rename leaves the frame's temporary;
// the next still written into that folder removes it, while a temporary another writer holds
// stays, and so does a file of the user's named as the older writers named their temporaries.
TEST(WriteTargets, StaleStillTemporariesAreRemoved)
{
    CSharedFolder folder;
    const fs::path stale = folder.Root() / ".s0075.png.lvtmp-Ab12Cd";
    const fs::path held = folder.Root() / ".s0076.png.lvtmp-Ef34Gh";
    const fs::path alike = folder.Root() / "s0075.png.tmp20990_74";
    for (const fs::path& path : {stale, held, alike})
        std::ofstream(path) << "half a frame";
    UniqueFd holder(::open(held.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(holder.Get(), LOCK_EX | LOCK_NB), 0);
    lvmedia::ImageWriter::Write((folder.Root() / "s0001.png").string(), lvmedia::OutputType::Png, Picture());
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(held)) << "a temporary being written was taken for a leftover";
    EXPECT_TRUE(fs::exists(alike)) << "a user's file was taken for a leftover";
    EXPECT_TRUE(fs::exists(folder.Root() / "s0001.png"));
}

// A render folder removed and made again under its name often gets the inode the first had; a
// leftover put there since is still removed by the first still written into the new folder.
TEST(WriteTargets, AFolderMadeAgainWhereASweptOneWasIsSweptToo)
{
    CSharedFolder parent;
    const fs::path shots = parent.Root() / "shots";
    const auto identity = [&] {
        struct statx info
        {
        };
        EXPECT_EQ(::statx(AT_FDCWD, shots.c_str(), 0, STATX_INO | STATX_BTIME, &info), 0);
        return info;
    };
    // A folder swept by a still, removed and made again at once: tried afresh until the file
    // system hands the inode back, which a busy machine's other files may take first.
    bool bSameInode = false;
    for (int nTry = 0; nTry < 50 && !bSameInode; ++nTry)
    {
        fs::remove_all(shots);
        fs::create_directory(shots);
        const struct statx swept = identity();
        if (!(swept.stx_mask & STATX_BTIME))
            GTEST_SKIP()
                << "this file system keeps no birth time, so a folder made again cannot be told apart";
        lvmedia::ImageWriter::Write((shots / "s0001.png").string(), lvmedia::OutputType::Png, Picture());
        fs::remove_all(shots);
        fs::create_directory(shots);
        bSameInode = identity().stx_ino == swept.stx_ino;
    }
    if (!bSameInode)
        GTEST_SKIP() << "the file system gave the folder made again a new inode every time";
    const fs::path stale = shots / ".s0002.png.lvtmp-Ab12Cd";
    std::ofstream(stale) << "half a frame";
    lvmedia::ImageWriter::Write((shots / "s0001.png").string(), lvmedia::OutputType::Png, Picture());
    EXPECT_FALSE(fs::exists(stale)) << "the new folder was taken for the one swept before";
}
