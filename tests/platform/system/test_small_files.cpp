// The small-file readers every program shares: what is not a regular file is refused with its
// reason, and a FIFO without waiting for a writer that never comes.
#include "LvTestFifo.h"
#include "RenderFileBytes.h"
#include "UniqueFd.h"
#include "support_tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

TEST(SmallFiles, OnlyRegularFilesAreOpenedAndAFifoIsRefusedAtOnce)
{
    TempDir dir;
    WriteFile(dir / "plain", "bytes");
    std::filesystem::create_directory(dir / "folder");
    StTestFifo fifo(dir / "fifo");
    // The reason doubles as the expected outcome: null means that both checked readers succeed,
    // and text is the message they must give.
    struct SCase
    {
        std::string path;
        const char* pszWhy; // null: opened
    } cases[] = {
        {dir / "plain", nullptr},
        {dir / "folder", "not a regular file"},
        {fifo.Path(), "not a regular file"},
        {"/dev/null", "not a regular file"},
        {dir / "missing", "No such file or directory"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.path);
        std::string why;
        bool bOpened = false;
        std::vector<uint8_t> bytes;
        std::string error;
        bool bRead = false;
        // Opening a FIFO for reading normally blocks until a writer appears, so the three readers
        // run inside the timed call. Results leave through captured variables and are checked
        // afterwards.
        EXPECT_TRUE(fifo.ReturnsAtOnce([&] {
            bOpened = OpenRegularFile(c.path, &why).IsValid();
            // The limit of 100 is well above the five bytes in "plain", so size plays no part in
            // the result.
            bRead = ReadSmallFile(c.path, 100, bytes, error);
            // The stream variant is tested here for returning at once; its result is closed but
            // not compared.
            if (std::FILE* f = OpenRegularFileStream(c.path))
                std::fclose(f);
        }));
        EXPECT_EQ(bOpened, c.pszWhy == nullptr);
        EXPECT_EQ(bRead, c.pszWhy == nullptr);
        if (c.pszWhy)
        {
            EXPECT_EQ(why, c.pszWhy);
            // OpenRegularFile gives the bare reason, while ReadSmallFile puts the path in front of
            // it.
            EXPECT_EQ(error, c.path + ": " + c.pszWhy);
        }
        else
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "bytes");
    }
}
