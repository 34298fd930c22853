// Which LvRender a program starts: beside itself, else the build tree's, else none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include "URenderProgram.h"

namespace fs = std::filesystem;

namespace
{

struct RenderProgram : ::testing::Test
{
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "lvrenderprogXXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path MakeFile(const fs::path& relative, bool executable)
    {
        const fs::path path = root / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\n";
        ::chmod(path.c_str(), executable ? 0755 : 0644);
        return path;
    }

    fs::path root;
};

} // namespace

TEST_F(RenderProgram, BesideTheProgramWinsOverTheBuildTree)
{
    const fs::path exe = MakeFile("tree/batch/LvRenderBatch", true);
    const fs::path built = MakeFile("tree/renderer/LvRender", true);
    EXPECT_EQ(ChooseRenderProgram(exe, root / "tree"), built);
    const fs::path beside = MakeFile("tree/batch/LvRender", true);
    EXPECT_EQ(ChooseRenderProgram(exe, root / "tree"), beside);
}

TEST_F(RenderProgram, ProgramFoldersFindTheRendererInItsOwnFolder)
{
    const fs::path exe = MakeFile("home/Lumivora.app/Lumivora", true);
    EXPECT_TRUE(ChooseRenderProgram(exe, root / "tree").empty());
    const fs::path sibling = MakeFile("home/LvRender.app/LvRender", true);
    EXPECT_EQ(ChooseRenderProgram(exe, root / "tree"), sibling);
    // Only a program folder looks beside itself; a plain bin/ does not wander to its parent.
    const fs::path plain = MakeFile("home/bin/LvRenderBatch", true);
    EXPECT_TRUE(ChooseRenderProgram(plain, root / "tree").empty());
}

TEST_F(RenderProgram, BuildTreeOnlyForProgramsInsideIt)
{
    MakeFile("tree/renderer/LvRender", true);
    const fs::path outside = MakeFile("bin/LvRenderBatch", true);
    EXPECT_TRUE(ChooseRenderProgram(outside, root / "tree").empty());
    // A sibling folder whose name starts like the tree's is not inside it.
    const fs::path sibling = MakeFile("tree2/batch/LvRenderBatch", true);
    EXPECT_TRUE(ChooseRenderProgram(sibling, root / "tree").empty());
}

TEST_F(RenderProgram, NonExecutableFilesAndFoldersAreNoRenderer)
{
    const fs::path exe = MakeFile("bin/LvRenderBatch", true);
    MakeFile("bin/LvRender", false);
    EXPECT_TRUE(ChooseRenderProgram(exe, root / "tree").empty());
    fs::remove(root / "bin/LvRender");
    fs::create_directories(root / "bin/LvRender");
    EXPECT_TRUE(ChooseRenderProgram(exe, root / "tree").empty());
    EXPECT_TRUE(ChooseRenderProgram({}, root / "tree").empty());
}

TEST(RenderProgramLookup, TestProgramInTheBuildTreeFindsTheTreesRenderer)
{
    // The tests run from the build tree, so the answer is the tree's renderer when it is built.
    const fs::path found = FindRenderProgram();
    if (!found.empty())
    {
        EXPECT_EQ(found.filename(), "LvRender");
    }
}
