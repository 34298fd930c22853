// The queue file: its bytes, the loader's rules, and that /bin/sh running it hands the
// renderer exactly the queued arguments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BatchEntry.h"
#include "CRenderBatch.h"
#include "support_batch.h"
#include "LvTestFifo.h"
#include "LvWriteTargets.h"

namespace fs = std::filesystem;

namespace
{

// GoogleTest constructs a new fixture object for each test, so every test has its own folder
// member and a CRenderBatch of its own making.
struct QueueFile : ::testing::Test
{
    StTempFolder folder;
    // Only joins the name to the folder and creates nothing, so a name with missing parent folders
    // can be used to provoke a failing save.
    std::string Path(const std::string& name) const { return (folder.Path() / name).string(); }
};

} // namespace

TEST_F(QueueFile, SavesTheShellFormat)
{
    CRenderBatch b;
    std::string saved, error;
    // An empty queue still saves: the name gains its extension and the file holds the shell line
    // alone.
    ASSERT_TRUE(b.DoSaveButton(Path("empty"), "/opt/lv/LvRender", saved, error)) << error;
    EXPECT_EQ(saved, Path("empty.lrb"));
    EXPECT_EQ(ReadBytes(saved), "#! /bin/sh\n");

    b.ButtonAdd("/p/a.lp3", "/o/a.mov");
    // The blur flag is read when a job is added, not when the queue is saved: the first job stays
    // without a switch and only the second line below ends in -noblur.
    b.m_bBlurFromLPF = false;
    b.ButtonAdd("/p/b.lp3", "/o/b.png");
    ASSERT_TRUE(b.DoSaveButton(Path("jobs.lrb"), "/opt/it's here/LvRender", saved, error));
    EXPECT_EQ(saved, Path("jobs.lrb"));
    // The renderer stands in single quotes, where the shell expands nothing. A single quote inside
    // cannot be escaped there, so it closes the quoting, adds an escaped quote and opens it again.
    // The arguments use double quotes instead.
    EXPECT_EQ(ReadBytes(saved), "#! /bin/sh\n"
                                "'/opt/it'\\''s here/LvRender' -in \"/p/a.lp3\" -out \"/o/a.mov\"\n"
                                "'/opt/it'\\''s here/LvRender' -in \"/p/b.lp3\" -out \"/o/b.png\" -noblur\n");
    // The extension is recognised in either case and kept as typed, and a trailing dot is
    // completed rather than doubled: "jobs." becomes "jobs.lrb", not "jobs..lrb".
    const struct
    {
        const char* name;
        const char* written;
    } names[] = {
        {"jobs", "jobs.lrb"}, {"jobs.lrb", "jobs.lrb"}, {"jobs.LRB", "jobs.LRB"}, {"jobs.", "jobs.lrb"}};
    for (const auto& n : names)
    {
        ASSERT_TRUE(b.DoSaveButton(Path(n.name), "/r", saved, error));
        EXPECT_EQ(saved, Path(n.written));
    }
    EXPECT_FALSE(b.DoSaveButton(Path("no/such/folder/x"), "/r", saved, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(QueueFile, SaveLoadSaveGivesTheSameBytes)
{
    CRenderBatch b;
    // Dollar sign, backquote, backslash and double quote are special inside double quotes and need
    // escaping; the single quote, the space and the non-ASCII letter are not.
    for (const char* p : {"/tmp/$(touch X)/a.lp3", "/tmp/`touch X`/b\\c.lp3", "/tmp/q\"u'o te/Ü.lp3"})
        ASSERT_TRUE(b.ButtonAdd(p, std::string(p) + ".mov"));
    b.m_bSaveAlpha = true;
    b.ButtonAdd("/p.lp3", "/o.tif");
    std::string first, second, error;
    // The folder name my-install contains "-in", so a loader that cut the line at the first "-in"
    // would split the renderer's path instead of finding the switch.
    ASSERT_TRUE(b.DoSaveButton(Path("one"), "/opt/my-install/LvRender", first, error));
    CRenderBatch loaded;
    const SLoadResult r = loaded.DoLoadButton(first);
    ASSERT_TRUE(r.bRead);
    EXPECT_TRUE(r.arrRefused.empty());
    ASSERT_EQ(loaded.m_nCount, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(loaded.m_cmdList[size_t(i)], b.m_cmdList[size_t(i)]);
    // The loaded entries hold only arguments, so the same renderer path must be passed again for
    // the bytes to match.
    ASSERT_TRUE(loaded.DoSaveButton(Path("two"), "/opt/my-install/LvRender", second, error));
    EXPECT_EQ(ReadBytes(first), ReadBytes(second));
}

TEST_F(QueueFile, LoaderTable)
{
    const std::string ok = "'/r/LvRender' -in \"/p.lp3\" -out \"/o.mov\"";
    // Each row gives a file's text, the jobs kept and the lines refused. The 70,000 x's push a
    // line past 64 KiB; it is refused alone and a good line after it still loads. The NUL row
    // passes the length 9, eight characters of " -noblur" plus the NUL, because a plain C string
    // would end before it.
    const struct
    {
        std::string text;
        int count;
        int refused;
    } cases[] = {
        {"#! /bin/sh\n" + ok + "\n" + ok + " -noblur\n", 2, 0},
        {"anything at all\n" + ok + "\n", 1, 0},
        {"#! /bin/sh\n" + ok, 1, 0},                                         // no last line feed
        {"#! /bin/sh\r\n" + ok + "\r\n" + ok + "\r\n", 2, 0},                // CR LF ends
        {"#! /bin/sh\n'/r' \"/p.lp3\" -out \"/o.mov\"\n" + ok + "\n", 1, 1}, // missing -in
        {"#! /bin/sh\n'/r' -in \"/p.lp3 -out \"/o.mov\n", 0, 1},             // unbalanced quote
        {"#! /bin/sh\n" + ok + " -frobnicate\n", 0, 1},
        {"#! /bin/sh\n" + ok + " -savecompressorsettings \"/home/u/.bashrc\"\n", 0, 1},
        {"#! /bin/sh\n" + ok + " -log -loadcompressorsettings \"/c/s.cs\"\n", 1, 0},
        {"#! /bin/sh\n" + ok + "; touch X\n", 0, 1},
        {"#! /bin/sh\n'/r' -in \"/p" + std::string(70000, 'x') + ".lp3\" -out \"/o.mov\"\n" + ok + "\n", 1,
         1},
        {"#! /bin/sh\n'/r' -in \"/p" + std::string(70000, 'x') + ".lp3\" -out \"/o.mov\"", 0, 1},
        {"#! /bin/sh\n" + ok + std::string(" -noblur\0", 9) + "\n" + ok + "\n", 1, 1}, // NUL
        {"#! /bin/sh\n'/opt/my-install/LvRender' -in \"/p.lp3\" -out \"/o.mov\"\n", 1, 0},
        // A short line ends the list, as it always has.
        {"#! /bin/sh\n\n" + ok + "\n", 0, 0},
        {"#! /bin/sh\n" + ok + "\n\r\n" + ok + "\n", 1, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases)
    {
        WriteBytes(Path("t.lrb"), c.text);
        // A new queue for each row, so the count comes from this file alone.
        CRenderBatch b;
        const SLoadResult r = b.DoLoadButton(Path("t.lrb"));
        ASSERT_TRUE(r.bRead);
        // The message is cut to 200 characters because some rows are tens of thousands long.
        EXPECT_EQ(b.m_nCount, c.count) << c.text.substr(0, 200);
        EXPECT_EQ(int(r.arrRefused.size()), c.refused) << c.text.substr(0, 200);
        // rfind with position 0 tests for a prefix: whatever the renderer's path was, the kept
        // entry starts at -in.
        for (int i = 0; i < b.m_nCount; ++i)
            EXPECT_EQ(b.m_cmdList[size_t(i)].rfind("-in \"/p.lp3\" -out \"/o.mov\"", 0), 0u);
    }
}

TEST_F(QueueFile, LoaderKeepsAtMost255AndListsTheRest)
{
    std::string text = "#! /bin/sh\n";
    for (int i = 0; i < 300; ++i)
        text += "'/r' -in \"/p" + std::to_string(i) + ".lp3\" -out \"/o.mov\"\n";
    WriteBytes(Path("big.lrb"), text);
    CRenderBatch b;
    const SLoadResult r = b.DoLoadButton(Path("big.lrb"));
    ASSERT_TRUE(r.bRead);
    EXPECT_EQ(b.m_nCount, kMaxJobs);
    // Jobs are numbered from 0, so the last one kept, the 255th, is p254.
    EXPECT_EQ(b.m_cmdList[254], "-in \"/p254.lp3\" -out \"/o.mov\"");
    ASSERT_EQ(r.arrRefused.size(), 1u);
    EXPECT_EQ(r.arrRefused[0], "lines 257 to 301: the queue holds at most 255 jobs");
}

TEST_F(QueueFile, UnreadableFileKeepsTheQueue)
{
    CRenderBatch b;
    b.ButtonAdd("/p.lp3", "/o.mov");
    const SLoadResult missing = b.DoLoadButton(Path("missing.lrb"));
    EXPECT_FALSE(missing.bRead);
    EXPECT_FALSE(missing.strError.empty());
    fs::create_directory(Path("folder.lrb"));
    EXPECT_FALSE(b.DoLoadButton(Path("folder.lrb")).bRead);
    EXPECT_EQ(b.m_nCount, 1);
    // A FIFO is refused at once: opened plainly, it would wait for a writer for ever.
    StTestFifo fifo(Path("fifo.lrb"));
    SLoadResult fromFifo;
    // The result is carried out through the captured variable, so its reason can be checked after
    // the timed call.
    EXPECT_TRUE(fifo.ReturnsAtOnce([&] { fromFifo = b.DoLoadButton(fifo.Path()); }));
    EXPECT_FALSE(fromFifo.bRead);
    EXPECT_EQ(fromFifo.strError, "not a regular file");
    EXPECT_EQ(b.m_nCount, 1);
}

// A large file of zeros (sparse, so it takes no room) is no queue file: it is refused with the
// reason after its first line's cap, not read to its end, and the queue stays.
TEST_F(QueueFile, AFileOfZerosIsRefusedWithTheReason)
{
    CRenderBatch b;
    b.ButtonAdd("/p.lp3", "/o.mov");
    const fs::path zeros = Path("zeros.lrb");
    std::ofstream(zeros).close();
    // Growing the file fills it with zeros, 3,221,225,472 bytes without one line feed, so its
    // first line never ends. The ull suffix matters: 3 << 30 does not fit a 32-bit int.
    fs::resize_file(zeros, 3ull << 30);
    const SLoadResult r = b.DoLoadButton(zeros.string());
    EXPECT_FALSE(r.bRead);
    EXPECT_NE(r.strError.find("its first line is longer than 64 KiB, so it is not a queue file"),
              std::string::npos)
        << r.strError;
    EXPECT_EQ(b.m_nCount, 1);
    EXPECT_EQ(b.m_cmdList[0], "-in \"/p.lp3\" -out \"/o.mov\"");
}

TEST_F(QueueFile, ShellRunHandsTheRendererExactlyTheQueuedPaths)
{
    const fs::path work = folder.Path() / "run";
    fs::create_directory(work);
    // Each path holds something the shell would act on if the quoting failed: a command
    // substitution, quotes and a backslash, or a double space that would split or shrink.
    const std::vector<std::string> paths = {
        (work / "$(touch X)" / "a.lp3").string(),
        (work / "`touch X`.lp3").string(),
        (work / "it's \"here\"" / "b\\c.lp3").string(),
        (work / "sp  ace ✓" / "Ü.lp3").string(),
    };
    CRenderBatch b;
    for (const std::string& p : paths)
        ASSERT_TRUE(b.ButtonAdd(p, p + ".png"));
    std::string saved, error;
    // The renderer's own path is hostile too.
    const fs::path renderer = folder.Path() / "it's $(touch X) `x`" / "LvRender";
    // copy_file does not create missing folders, so the renderer's parent must exist first.
    fs::create_directories(renderer.parent_path());
    fs::copy_file(LV_FAKE_RENDER, renderer);
    ASSERT_TRUE(b.DoSaveButton(Path("hostile"), renderer.string(), saved, error)) << error;

    const std::string log = Path("argv.log");
    const std::vector<std::vector<std::string>> calls = RunShellScript(saved, work, log);
    // The loop below indexes calls by job, so a missing call has to end the test here.
    ASSERT_EQ(calls.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(calls[i], (std::vector<std::string>{"-in", paths[i], "-out", paths[i] + ".png"}));
    // An X would be the trace of a "touch X" that ran; both the script's work folder and the
    // test's own current folder are checked.
    EXPECT_FALSE(fs::exists(work / "X"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "X"));
}

// Save... over what may be under the queue's name: refused with the reason and left as it
// was, or written through a link to a regular file. The name keeps its extension in any case
// ("jobs.LRB" is not saved as "jobs.LRB.lrb").
using QueueFileTargets = CWriteTargetRows<>;
LV_EACH_WRITE_TARGET(QueueFileTargets);

TEST_P(QueueFileTargets, SaveFollowsTheWriterRule)
{
    // The lambda only saves a queue without jobs into the folder it is given and hands back the
    // success flag and the reason; the expectations for each kind of target belong to the row.
    RunWriteTargetRow(GetParam(), "jobs.LRB", [](const fs::path& target) {
        return RunAsSavingUser([&] {
            CRenderBatch b;
            b.InitCommandList();
            std::string saved, error;
            const bool ok = b.DoSaveButton((target / "jobs.LRB").string(), "/r", saved, error);
            return SWriteOutcome{ok, error};
        });
    });
}
