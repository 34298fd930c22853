#include "LvWriteTargets.h"
#include "QuickLookGenerator.h"
#include "support_thumbnail_fixtures.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace thumbfix;
namespace fs = std::filesystem;

namespace
{

class QuickLook : public testing::Test
{
protected:
    void SetUp() override
    {
        // A parameterised test is named "Name/N": the slash would make the folder a subfolder of
        // one the tear-down never removes.
        std::string strTest = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(strTest.begin(), strTest.end(), '/', '_');
        m_dir = fs::temp_directory_path() / ("lv_quicklook_" + std::to_string(::getpid()) + "_" + strTest);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = (m_dir / name).string();
        WriteFile(path, bytes);
        return path;
    }
    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }

    fs::path m_dir;
};

// Runs the installed-name program with an argument vector, no shell; returns its exit status.
int RunProgram(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    std::string exe = LV_QUICKLOOK_EXE;
    argv.push_back(exe.data());
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the program with its standard error collected in errText and, when nMaxFileBytes > 0, a
// limit on the size of any file it writes (writes past it fail with EFBIG, as a full disk fails
// them with ENOSPC; a pipe is no file, so the messages get through). Returns the exit status, -1
// when it did not exit.
int RunProgramLimited(const std::vector<std::string>& args, std::string& errText, rlim_t nMaxFileBytes)
{
    std::vector<std::string> copies = args;
    std::string exe = LV_QUICKLOOK_EXE;
    std::vector<char*> argv{exe.data()};
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        if (nMaxFileBytes > 0)
        {
            const rlimit limit{nMaxFileBytes, nMaxFileBytes};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_IGN);
        }
        ::execve(exe.c_str(), argv.data(), environ);
        ::_exit(127);
    }
    ::close(fds[1]);
    errText.clear();
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        errText.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A small tmpfs mounted for the scope and filled to the last byte; needs root (CI runs as root).
class StFullTmpfs
{
public:
    explicit StFullTmpfs(const fs::path& folder) : m_folder(folder)
    {
        fs::create_directories(folder);
        if (::geteuid() != 0 || ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0)
            return;
        m_bMounted = true;
        std::ofstream filler(folder / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            filler.flush();
    }
    ~StFullTmpfs()
    {
        if (m_bMounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    StFullTmpfs(const StFullTmpfs&) = delete;
    StFullTmpfs& operator=(const StFullTmpfs&) = delete;
    bool IsMounted() const { return m_bMounted; }

private:
    fs::path m_folder;
    bool m_bMounted = false;
};

QRgb ExpectedIcon(int i)
{
    const IconColour c = IconColourOf(i);
    return qRgb(c.r, c.g, c.b);
}

// Picture row y counted from the top; the stored rows start at the bottom.
QRgb ExpectedProjectPixel(int x, int y, int nHeight)
{
    const int s = nHeight - 1 - y;
    return qRgb(ProjectRed(x, s), ProjectGreen(x, s), ProjectBlue(x, s));
}

} // namespace

// Icons fill a square of (whole root + 1) columns from the top left, red and blue exchanged
// from the stored order, alpha ignored; cells past the last icon stay empty.
TEST_F(QuickLook, LibraryIconsFillSquareGridFromTopLeft)
{
    struct Case
    {
        int nTemplates;
        int nColumns;
        int nDrawn;
    };
    for (const Case c : {Case{1, 2, 1}, Case{4, 3, 4}, Case{300, 16, 255}})
    {
        SCOPED_TRACE(c.nTemplates);
        const std::string path = Write("grid.lv3", MakeLibraryFile(c.nTemplates));
        const QImage thumb = GenerateThumbnailForURL(path);
        ASSERT_EQ(thumb.size(), QSize(c.nColumns * 48, c.nColumns * 48));
        EXPECT_EQ(GeneratePreviewForURL(path), thumb) << "the twins must draw the same grid";
        for (int cell = 0; cell < c.nColumns * c.nColumns; ++cell)
        {
            const int nLeft = (cell % c.nColumns) * 48;
            const int nTop = (cell / c.nColumns) * 48;
            for (const QPoint corner : {QPoint(nLeft, nTop), QPoint(nLeft + 47, nTop + 47)})
            {
                const QRgb pixel = thumb.pixel(corner);
                if (cell < c.nDrawn)
                    ASSERT_EQ(pixel, ExpectedIcon(cell)) << "cell " << cell;
                else
                    ASSERT_EQ(qAlpha(pixel), 0) << "cell " << cell;
            }
        }
    }
}

TEST_F(QuickLook, ProjectPictureIsDrawnUprightFromStraddlingMarker)
{
    // The marker's first character at 19,995 splits it across the first 20,000-byte chunk.
    const std::string path = Write("straddle.lp3", MakeProjectFile(150, 100, 19995));
    const QImage thumb = GenerateThumbnailForURL(path);
    ASSERT_EQ(thumb.size(), QSize(150, 100));
    EXPECT_EQ(GeneratePreviewForURL(path).convertToFormat(thumb.format()), thumb);
    for (const QPoint p : {QPoint(0, 0), QPoint(149, 0), QPoint(7, 50), QPoint(0, 99), QPoint(149, 99)})
        EXPECT_EQ(thumb.pixel(p), ExpectedProjectPixel(p.x(), p.y(), 100)) << p.x() << "," << p.y();
}

TEST_F(QuickLook, ProgramWritesPngFittedWithinSize)
{
    struct Case
    {
        const char* name;
        Bytes file;
        int nSize;
        QSize expected;
    };
    const Case cases[] = {
        {"one.lv3", MakeLibraryFile(1), 128, QSize(96, 96)}, // never scaled up
        {"four.lv3", MakeLibraryFile(4), 128, QSize(128, 128)},
        {"many.lv3", MakeLibraryFile(300), 256, QSize(256, 256)},
        {"many.lv3", MakeLibraryFile(300), 1024, QSize(768, 768)}, // served by the preview
        {"pic.lp3", MakeProjectFile(150, 100, 19995), 128, QSize(128, 85)},
        {"pic.lp3", MakeProjectFile(150, 100, 19995), 512, QSize(150, 100)},
        {"tall.lp3", MakeProjectFile(40, 200), 100, QSize(20, 100)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.nSize);
        const std::string input = Write(c.name, c.file);
        const std::string output = PathOf("out.png");
        fs::remove(output);
        ASSERT_EQ(RunProgram({"-s", std::to_string(c.nSize), input, output}), 0);
        QImage png;
        ASSERT_TRUE(png.load(QString::fromStdString(output), "PNG"));
        EXPECT_EQ(png.size(), c.expected);
    }
    // At natural size the PNG holds the exact pixels.
    const std::string output = PathOf("exact.png");
    ASSERT_EQ(RunProgram({"-s", "512", Write("p.lp3", MakeProjectFile(150, 100, 19995)), output}), 0);
    const QImage png(QString::fromStdString(output), "PNG");
    EXPECT_EQ(png.pixel(3, 0), ExpectedProjectPixel(3, 0, 100));
    EXPECT_EQ(png.pixel(3, 99), ExpectedProjectPixel(3, 99, 100));
}

// Nothing to draw: exit status 1 and no output file; bad arguments: status 2.
TEST_F(QuickLook, ProgramRefusesFilesWithoutUsablePicture)
{
    const Bytes project = MakeProjectFile(150, 100, 19995);
    const Bytes library = MakeLibraryFile(4);
    Bytes noMarker;
    AppendString(noMarker, "Lumivorax Project 16");
    AppendFiller(noMarker, 30000);
    Bytes emptyPicture;
    AppendString(emptyPicture, "Lumivorax Project 16");
    AppendProjectBlock(emptyPicture, 0, 0);
    AppendFiller(emptyPicture, 64);

    struct Case
    {
        const char* name;
        Bytes file;
        std::vector<std::string> args; // before INPUT and OUTPUT
        int nStatus;
    };
    const Case cases[] = {
        {"cut.lp3", Bytes(project.begin(), project.end() - 500), {"-s", "128"}, 1},
        {"cut.lv3", Bytes(library.begin(), library.end() - 9216), {"-s", "128"}, 1},
        {"plain.lp3", noMarker, {"-s", "128"}, 1},
        {"empty.lp3", emptyPicture, {"-s", "128"}, 1},
        {"none.lv3", MakeLibraryFile(0), {"-s", "128"}, 1},
        {"good.lp3", project, {"-s", "0"}, 2},
        {"good.lp3", project, {"-s", "12x"}, 2},
        {"good.lp3", project, {"-x", "128"}, 2},
        {"good.lp3", project, {"128"}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.push_back(Write(c.name, c.file));
        const std::string output = PathOf("out.png");
        args.push_back(output);
        EXPECT_EQ(RunProgram(args), c.nStatus);
        EXPECT_FALSE(fs::exists(output));
    }
    EXPECT_EQ(RunProgram({"-s", "128", PathOf("missing.lp3"), PathOf("out.png")}), 1);
    const std::string unwritable = PathOf("no/such/folder/out.png");
    EXPECT_EQ(RunProgram({"-s", "128", Write("good.lp3", project), unwritable}), 1);
    EXPECT_FALSE(fs::exists(unwritable));
}

// A size outside what the program draws is refused with the limits, whichever way it is wrong.
TEST_F(QuickLook, ProgramSaysTheLimitsOfASizeItRefuses)
{
    const std::string input = Write("good.lp3", MakeProjectFile(150, 100, 19995));
    struct Case
    {
        const char* pszSize;
        const char* pszWhy;
    };
    const Case cases[] = {
        {"0", "-s 0 is too small"},
        {"-3", "-s -3 is too small"},
        {"16385", "-s 16385 is too large"},
        {"99999999999999999999999", "-s 99999999999999999999999 is too large"},
        {"-99999999999999999999999", "-s -99999999999999999999999 is too small"},
        {"12x", "-s \"12x\" is not a size"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszSize);
        const std::string output = PathOf("out.png");
        std::string errText;
        EXPECT_EQ(RunProgramLimited({"-s", c.pszSize, input, output}, errText, 0), 2);
        EXPECT_NE(errText.find(c.pszWhy), std::string::npos) << errText;
        EXPECT_NE(errText.find("from 1 to 16384"), std::string::npos) << errText;
        EXPECT_FALSE(fs::exists(output));
    }
}

// The final flush of the PNG fails (a full disk, or a file-size limit for a run without root):
// the program says why, exits 1 and leaves neither the output nor its temporary file, so a
// thumbnail cache never keeps a cut-off picture.
TEST_F(QuickLook, ProgramOnFullFileSystemFailsAndLeavesNothing)
{
    const std::string input = Write("p.lp3", MakeProjectFile(150, 100, 19995));
    std::string errText;
    bool bFullRan = false;
    for (const char* size : {"256", "32"})
    {
        SCOPED_TRACE(size);
        {
            SCOPED_TRACE("file-size limit of 64 bytes");
            const fs::path folder = m_dir / "limited";
            fs::create_directories(folder);
            const std::string output = (folder / "out.png").string();
            EXPECT_EQ(RunProgramLimited({"-s", size, input, output}, errText, 64), 1);
            EXPECT_TRUE(fs::is_empty(folder)) << "the output or its temporary file was left";
            EXPECT_NE(errText.find("File too large"), std::string::npos) << errText;
        }
        const fs::path mount = m_dir / "full";
        StFullTmpfs full(mount);
        if (!full.IsMounted())
            continue;
        bFullRan = true;
        SCOPED_TRACE("full tmpfs");
        const std::string output = (mount / "out.png").string();
        EXPECT_EQ(RunProgramLimited({"-s", size, input, output}, errText, 0), 1);
        EXPECT_EQ(std::distance(fs::directory_iterator(mount), fs::directory_iterator()), 1)
            << "only the filler may stay";
        EXPECT_FALSE(fs::exists(output));
        EXPECT_NE(errText.find("No space left on device"), std::string::npos) << errText;
    }
    if (!bFullRan)
        GTEST_SKIP() << "not root or no tmpfs: the full-disk case did not run, the file-size limit's did";
}

// File managers run the thumbnailer on every file of a folder: on a huge file that holds no
// block it answers at once (the whole file once took 22 s for 5 GB), and it still finds the
// blocks that writers leave at the end, behind large shapes.
TEST_F(QuickLook, ProgramAnswersAtOnceOnHugeFileAndFindsBlocksBehindLargeShapes)
{
    const std::string huge = PathOf("huge.mov");
    Bytes start;
    AppendFiller(start, 4096);
    WriteFile(huge, start);
    // Sparse: no disk is used for the 32 GiB of nothing.
    ASSERT_EQ(::truncate(huge.c_str(), off_t(32) << 30), 0);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(RunProgram({"-s", "128", huge, PathOf("huge.png")}), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
    EXPECT_FALSE(fs::exists(PathOf("huge.png")));

    // The shapes before the block are twice the window the program searches at each end.
    const std::size_t nLarge = 2 * kQuickLookSearch.nHead;
    const std::string library = Write("large.lv3", MakeLibraryFile(4, nLarge));
    const std::string project = Write("large.lp3", MakeProjectFile(150, 100, nLarge));
    ASSERT_GT(fs::file_size(library), kQuickLookSearch.nHead + kQuickLookSearch.nTail);
    ASSERT_EQ(RunProgram({"-s", "256", library, PathOf("library.png")}), 0);
    ASSERT_EQ(RunProgram({"-s", "256", project, PathOf("project.png")}), 0);
    const QImage icons(QString::fromStdString(PathOf("library.png")), "PNG");
    ASSERT_EQ(icons.size(), QSize(144, 144));
    EXPECT_EQ(icons.pixel(100, 0), ExpectedIcon(2));
    const QImage picture(QString::fromStdString(PathOf("project.png")), "PNG");
    ASSERT_EQ(picture.size(), QSize(150, 100));
    EXPECT_EQ(picture.pixel(3, 99), ExpectedProjectPixel(3, 99, 100));
}

// The shipped library and demo project show their stored pictures, at their natural sizes.
TEST_F(QuickLook, ShippedFilesShowTheirThumbnails)
{
    // 21 templates, 5 icons to a row.
    const std::string library = PathOf("library.png");
    ASSERT_EQ(RunProgram({"-s", "4096", LV_STARTER_LIBRARY, library}), 0);
    EXPECT_EQ(QImage(QString::fromStdString(library), "PNG").size(), QSize(240, 240));

    const LvThumbnailBlock demo = Lv_ScanThumbnailFile(LV_STARTER_DEMO);
    ASSERT_EQ(demo.status, LvThumbnailStatus::kFound);
    const std::string project = PathOf("project.png");
    ASSERT_EQ(RunProgram({"-s", "4096", LV_STARTER_DEMO, project}), 0);
    const QImage picture(QString::fromStdString(project), "PNG");
    ASSERT_EQ(picture.size(), QSize(demo.nWidth, demo.nHeight));
    // The bottom left pixel is the first one stored, B, G, R.
    const std::uint8_t* first = demo.arrPixels.data();
    EXPECT_EQ(picture.pixel(0, demo.nHeight - 1), qRgb(first[2], first[1], first[0]));
}

TEST(QuickLookFit, ScalesTheLongerSideDownToSize)
{
    struct Case
    {
        QSize natural;
        int nSize;
        QSize expected;
    };
    for (const Case c :
         {Case{{50, 50}, 128, {50, 50}}, Case{{300, 100}, 128, {128, 43}}, Case{{100, 300}, 128, {43, 128}},
          Case{{2000, 3}, 128, {128, 1}}, Case{{128, 128}, 128, {128, 128}}})
    {
        QImage image(c.natural, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_EQ(FitWithin(image, c.nSize).size(), c.expected)
            << c.natural.width() << "x" << c.natural.height();
    }
}

// The thumbnail's picture is written through the atomic save: a file the unprivileged user may
// not replace, a FIFO, a device, a folder or a link to a FIFO under the output name is refused
// with the reason (status 1) and left as it was; through a link to a regular file the file gets
// the picture.
using QuickLookOutputTargets = CWriteTargetRows<QuickLook>;
LV_EACH_WRITE_TARGET(QuickLookOutputTargets);

TEST_P(QuickLookOutputTargets, FollowTheWriterRule)
{
    const std::string input = Write("p.lp3", MakeProjectFile(150, 100, 19995));
    RunWriteTargetRow(GetParam(), "thumb.png", [&](const fs::path& folder) {
        return RunAsSavingUser([&] {
            std::string errText;
            const int status =
                RunProgramLimited({"-s", "128", input, (folder / "thumb.png").string()}, errText, 0);
            return SWriteOutcome{status == 0, errText + " (status " + std::to_string(status) + ")"};
        });
    });
}
