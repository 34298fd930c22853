// A save killed at any of its steps, placed there by the writers' step hook rather than timed,
// leaves under the target's name the old file or the new one, whole, with the old file's mode;
// and the next save into the folder removes what the killed one left. For every shared writer:
// projects, libraries and settings (whole-buffer saves), keyframe text (a stream), stills of
// both encoders, movies and compressor settings.
#include "AtomicFile.h"
#include "CompressorSettings.h"
#include "ImageWriter.h"
#include "MovieWriter.h"
#include "LvWriteTargets.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const std::vector<std::uint8_t>& KillPixels()
{
    static const std::vector<std::uint8_t> pixels = [] {
        std::vector<std::uint8_t> bytes(16 * 16 * 4);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(i * 7);
        return bytes;
    }();
    return pixels;
}

lvmedia::RgbaView KillPicture()
{
    return {KillPixels().data(), 16, 16, 16 * 4};
}

struct SWriter
{
    const char* pszLabel;
    const char* pszName;
    std::function<bool(const std::string& target)> write;
};

template <typename Write>
bool MediaWritten(Write write)
{
    try
    {
        write();
        return true;
    }
    catch (const lvmedia::MediaError&)
    {
        return false;
    }
}

const std::vector<SWriter>& Writers()
{
    static const std::vector<SWriter> writers = {
        {"whole-buffer save", "saved.lp3",
         [](const std::string& target) {
             const std::string bytes(70000, 'p');
             return SaveFileAtomically(target, bytes.data(), bytes.size());
         }},
        {"save if changed", "Lumivorax3.prefs",
         [](const std::string& target) {
             const std::string bytes = "new preferences";
             return SaveFileIfChanged(target, bytes.data(), bytes.size());
         }},
        {"stream", "keys.txt",
         [](const std::string& target) {
             AtomicFile file(target);
             return file.Open() && std::fputs("Keyframe Data\r\n", file.File()) >= 0 && file.Commit();
         }},
        {"PNG still", "s0001.png",
         [](const std::string& target) {
             return MediaWritten(
                 [&] { lvmedia::ImageWriter::Write(target, lvmedia::OutputType::Png, KillPicture()); });
         }},
        {"Targa still", "s0001.tga",
         [](const std::string& target) {
             return MediaWritten(
                 [&] { lvmedia::ImageWriter::Write(target, lvmedia::OutputType::Targa, KillPicture()); });
         }},
        {"movie", "m.mov",
         [](const std::string& target) {
             return MediaWritten([&] {
                 lvmedia::MovieSettings settings;
                 settings.m_nWidth = 16;
                 settings.m_nHeight = 16;
                 lvmedia::MovieWriter movie(target, settings);
                 movie.WriteFrame(KillPicture());
                 movie.WriteFrame(KillPicture());
                 movie.Finish();
             });
         }},
        {"compressor settings", "c.codec",
         [](const std::string& target) {
             std::string error;
             return SaveCompressorSettingsFile(target, EncodeCompressorSettings({}), error);
         }},
    };
    return writers;
}

// What the file system a save runs on lacks, made so for the calling process alone by a
// system-call filter: a file system of that kind cannot be made everywhere a test runs.
enum class ELacks
{
    kNothing,
    kUnnamedFilesLinksAndSafeRenames, // no O_TMPFILE, no hard links, no RENAME_NOREPLACE
    kLocks,                           // flock answers ENOLCK, as NFS without its lock service
};

#if defined(__x86_64__)
constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kArch = 0;
#endif

// Installs the filter; false where the system has none.
bool Lack(ELacks eLacks)
{
    if (eLacks == ELacks::kNothing)
        return true;
    if (kArch == 0)
        return false;
    constexpr std::uint32_t kNr = offsetof(struct seccomp_data, nr);
    constexpr std::uint32_t kArchAt = offsetof(struct seccomp_data, arch);
    // The low half of an argument, on a little-endian machine.
    constexpr auto kArg = [](int n) {
        return static_cast<std::uint32_t>(offsetof(struct seccomp_data, args) + 8 * n);
    };
    constexpr std::uint32_t kAllow = SECCOMP_RET_ALLOW;
    auto error = [](int nError) { return static_cast<std::uint32_t>(SECCOMP_RET_ERRNO | nError); };
    std::vector<sock_filter> program = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kArchAt),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, kAllow),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kNr),
    };
    if (eLacks == ELacks::kLocks)
    {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_flock, 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, error(ENOLCK)));
    }
    else
    {
        // openat with __O_TMPFILE among its flags.
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 4));
        program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kArg(2)));
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, error(EOPNOTSUPP)));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, kAllow));
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_linkat, 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, error(EPERM)));
        // renameat2 with RENAME_NOREPLACE.
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 0, 4));
        program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kArg(4)));
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, 1u /* RENAME_NOREPLACE */, 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, error(EINVAL)));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, kAllow));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, kAllow));
    const sock_fprog fprog{static_cast<unsigned short>(program.size()), program.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &fprog) == 0;
}

// Runs the writer in a child process on a file system that lacks what eLacks says; whether it
// wrote, "" when the child could not run.
std::string WriteLacking(const SWriter& writer, const std::string& target, ELacks eLacks)
{
    const pid_t child = ::fork();
    if (child < 0)
        return "";
    if (child == 0)
    {
        if (!Lack(eLacks))
            ::_exit(3);
        ::_exit(writer.write(target) ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return "died";
    return WEXITSTATUS(status) == 0 ? "written" : WEXITSTATUS(status) == 3 ? "" : "failed";
}

// The steps of a save, in their order.
constexpr const char* kSteps[] = {"created", "written", "synced", "finished", "renamed", "folder synced"};
constexpr std::size_t kRenamed = 4;

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the writer in a child process killed when the save reaches step; whether it was.
::testing::AssertionResult KilledAt(const SWriter& writer, const std::string& target, const char* step,
                                    ELacks eLacks)
{
    const pid_t child = ::fork();
    if (child < 0)
        return ::testing::AssertionFailure() << "no child process";
    if (child == 0)
    {
        if (!Lack(eLacks))
            ::_exit(3);
        SetSaveStepHook([step](const char* now) {
            if (std::strcmp(now, step) == 0)
                ::raise(SIGKILL);
        });
        writer.write(target);
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return ::testing::AssertionFailure() << "the child was not reaped";
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
        return ::testing::AssertionFailure() << "the save never reached the step (status " << status << ")";
    return ::testing::AssertionSuccess();
}

std::vector<std::string> HiddenEntries(const fs::path& folder)
{
    std::vector<std::string> hidden;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string()[0] == '.')
            hidden.push_back(entry.path().filename().string());
    return hidden;
}
} // namespace

// Whether the entry is named as the writers name their temporaries: the one form a sweep takes.
bool OfTheSweptForm(const std::string& entry)
{
    const std::size_t marker = entry.rfind(".lvtmp-");
    return entry[0] == '.' && marker != std::string::npos && entry.size() == marker + 7 + 6;
}

class SaveKills : public ::testing::TestWithParam<ELacks>
{
};

INSTANTIATE_TEST_SUITE_P(FileSystems, SaveKills,
                         ::testing::Values(ELacks::kNothing, ELacks::kUnnamedFilesLinksAndSafeRenames),
                         [](const ::testing::TestParamInfo<ELacks>& info) {
                             return info.param == ELacks::kNothing
                                        ? std::string("AsItIs")
                                        : std::string("WithoutTmpfileLinksOrSafeRenames");
                         });

TEST_P(SaveKills, AKillAtEveryStepLeavesTheOldFileOrTheNewOneWhole)
{
    if (WriteLacking(Writers().front(), "", GetParam()).empty())
        GTEST_SKIP() << "no system-call filter here";
    constexpr const char* kOld = "the old file, whole";
    for (const SWriter& writer : Writers())
    {
        // What the writer makes in an empty folder: the new file's bytes.
        CSharedFolder reference;
        ASSERT_TRUE(writer.write((reference.Root() / writer.pszName).string())) << writer.pszLabel;
        const std::string made = Bytes(reference.Root() / writer.pszName);
        ASSERT_FALSE(made.empty());
        for (const bool bExisting : {false, true})
            for (std::size_t nStep = 0; nStep < std::size(kSteps); ++nStep)
            {
                SCOPED_TRACE(std::string(writer.pszLabel) + (bExisting ? ", over a file" : ", new") +
                             ", killed once " + kSteps[nStep]);
                CSharedFolder folder;
                const fs::path target = folder.Root() / writer.pszName;
                if (bExisting)
                {
                    std::ofstream(target, std::ios::binary) << kOld;
                    fs::permissions(target, static_cast<fs::perms>(0640));
                }
                ASSERT_TRUE(KilledAt(writer, target.string(), kSteps[nStep], GetParam()));
                const bool bRenamed = nStep >= kRenamed;
                std::error_code ec;
                if (!bRenamed && !bExisting)
                {
                    EXPECT_FALSE(fs::exists(fs::symlink_status(target, ec))) << "half a file took the name";
                }
                else
                {
                    EXPECT_TRUE(Bytes(target) == (bRenamed ? made : std::string(kOld)))
                        << "the name holds " << Bytes(target).size() << " bytes, neither file whole";
                }
                if (bExisting)
                {
                    EXPECT_EQ(fs::status(target).permissions(), static_cast<fs::perms>(0640));
                }
                for (const std::string& entry : HiddenEntries(folder.Root()))
                {
                    EXPECT_TRUE(!bRenamed && OfTheSweptForm(entry)) << "left: " << entry;
                }

                // The next save into the folder finds what the killed one left and removes it.
                ASSERT_EQ(WriteLacking(writer, target.string(), GetParam()), "written");
                EXPECT_TRUE(Bytes(target) == made);
                EXPECT_EQ(HiddenEntries(folder.Root()), std::vector<std::string>{})
                    << "a killed save's temporary was left";
            }
    }
}

// Where the file system keeps no locks a save is made all the same; as a live save's temporary
// cannot be told from a killed one's there, none is removed.
TEST(SaveWithoutLocks, SavesAndLeavesTemporariesAlone)
{
    for (const SWriter& writer : Writers())
    {
        SCOPED_TRACE(writer.pszLabel);
        CSharedFolder reference;
        ASSERT_TRUE(writer.write((reference.Root() / writer.pszName).string()));
        CSharedFolder folder;
        const fs::path target = folder.Root() / writer.pszName;
        const fs::path other = folder.Root() / ("." + std::string(writer.pszName) + ".lvtmp-Other1");
        std::ofstream(other) << "another save's temporary";
        const std::string outcome = WriteLacking(writer, target.string(), ELacks::kLocks);
        if (outcome.empty())
            GTEST_SKIP() << "no system-call filter here";
        EXPECT_EQ(outcome, "written");
        EXPECT_TRUE(Bytes(target) == Bytes(reference.Root() / writer.pszName));
        EXPECT_EQ(HiddenEntries(folder.Root()), std::vector<std::string>{other.filename().string()});
    }
}
