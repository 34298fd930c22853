/*
 * Stores graphs of test objects and loads them back, from memory and from files, then feeds the
 * loader input that is cut, false or too deeply nested. Pointer identity matters as much as
 * values, since shared, null and self-referring links have to come back as they were. LoadBytes
 * turns a raised exception into its cause, while tests that need the file name catch it
 * themselves. Loaded objects are left to the test, so CTestTracked's live count shows what a load
 * left behind and has to be cleared between steps that rely on it.
 */
#include "support_archive.h"
#include "support_testclasses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
class ArchiveObjects : public ::testing::Test
{
protected:
    void SetUp() override { Lv_RegisterTestClasses(); }
    void TearDown() override
    {
        CTestTracked::DeleteAll();
        for (const std::string& p : m_paths)
            std::remove(p.c_str());
    }

    // Names a file without creating it and notes it for TearDown. The count is taken before the
    // new name is added, so the names within one test end in 0, 1 and so on.
    std::string TempPath()
    {
        std::string p = "/tmp/lvcore-test-" + std::to_string(getpid()) + "-" + std::to_string(m_paths.size());
        m_paths.push_back(p);
        return p;
    }

    // root links to itself, holds [leaf, null, the same leaf, child] and three names.
    static CTestNode* MakeGraph()
    {
        auto* root = new CTestNode;
        root->m_nValue = -3;
        root->m_strName = "root";
        // Can be resolved on loading only if an object gets its index before its contents are
        // read.
        root->m_pLink = root;
        auto* leaf = new CTestLeaf;
        leaf->m_nValue = 42;
        auto* child = new CTestNode;
        child->m_strName = "child";
        child->m_pLink = leaf;
        root->m_arrChildren.Add(leaf);
        root->m_arrChildren.Add(nullptr);
        root->m_arrChildren.Add(leaf);
        root->m_arrChildren.Add(child);
        root->m_arrNames.Add("a");
        root->m_arrNames.Add("");
        // 300 characters need the longer length form. Being stored last, this string is also where
        // a cut near the end of the file falls.
        root->m_arrNames.Add(std::string(300, 'n').c_str());
        return root;
    }

    // Addresses are compared as well as values: two equal leaves in place of one shared leaf must
    // fail. A failed ASSERT leaves this helper, not the test that called it.
    static void ExpectGraph(const CLvObject* ob)
    {
        ASSERT_NE(ob, nullptr);
        ASSERT_TRUE(ob->IsKindOf(LV_RUNTIME_CLASS(CTestNode)));
        const auto* root = static_cast<const CTestNode*>(ob);
        EXPECT_EQ(root->m_nValue, -3);
        EXPECT_STREQ(root->m_strName, "root");
        EXPECT_EQ(root->m_pLink, root);
        ASSERT_EQ(root->m_arrChildren.GetSize(), 4);
        const auto* leaf = static_cast<const CTestLeaf*>(root->m_arrChildren[0]);
        EXPECT_EQ(leaf->m_nValue, 42);
        EXPECT_EQ(root->m_arrChildren[1], nullptr);
        EXPECT_EQ(root->m_arrChildren[2], leaf);
        const auto* child = static_cast<const CTestNode*>(root->m_arrChildren[3]);
        EXPECT_STREQ(child->m_strName, "child");
        EXPECT_EQ(child->m_pLink, leaf);
        ASSERT_EQ(root->m_arrNames.GetSize(), 3);
        EXPECT_STREQ(root->m_arrNames[0], "a");
        EXPECT_STREQ(root->m_arrNames[1], "");
        EXPECT_EQ(std::string(root->m_arrNames[2]), std::string(300, 'n'));
    }

    std::vector<std::string> m_paths;
};

Bytes StoreGraph(CTestNode* root)
{
    return StoreBytes([root](CLvArchive& ar) { ar << root; });
}
} // namespace

TEST_F(ArchiveObjects, GraphRoundTripsThroughMemoryAndFile)
{
    CTestNode* root = MakeGraph();
    const Bytes bytes = StoreGraph(root);
    // The original goes first, so the checks below can see nothing but what the load made.
    CTestTracked::DeleteAll();

    EXPECT_EQ(
        LoadBytes(bytes, [](CLvArchive& ar) { ExpectGraph(ar.ReadObject(LV_RUNTIME_CLASS(CTestNode))); }), 0);
    CTestTracked::DeleteAll();

    const std::string path = TempPath();
    {
        CLvArchive ar;
        ASSERT_EQ(ar.Create(path.c_str(), 1), 1);
        ar << MakeGraph();
        // The position includes bytes still in the buffer; the size on disk is compared after
        // Close has flushed them.
        EXPECT_EQ(ar.GetPosition(), bytes.size());
        EXPECT_EQ(ar.Close(), 1);
        // A second Close has nothing left to do and says so with 0.
        EXPECT_EQ(ar.Close(), 0);
    }
    CTestTracked::DeleteAll();
    EXPECT_EQ(std::filesystem::file_size(path), bytes.size());
    CLvArchive ar;
    ASSERT_EQ(ar.Create(path.c_str(), 0), 1);
    EXPECT_EQ(ar.GetRemaining(), bytes.size());
    CLvObject* ob = nullptr;
    ar >> ob;
    ExpectGraph(ob);
    EXPECT_EQ(ar.GetRemaining(), 0u);
}

TEST_F(ArchiveObjects, TruncatedFileReportsItsName)
{
    const Bytes bytes = StoreGraph(MakeGraph());
    const std::string path = TempPath();
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Leaves off the last 3 of the 300 'n' characters, so everything before that string is intact.
    std::fwrite(bytes.data(), 1, bytes.size() - 3, f);
    std::fclose(f);

    CLvArchive ar;
    ASSERT_EQ(ar.Create(path.c_str(), 0), 1);
    try
    {
        ar.ReadObject(nullptr);
        FAIL() << "read a truncated file";
    }
    catch (const CLvArchiveException& e)
    {
        // The cut falls inside the last stored string.
        EXPECT_EQ(e.m_cause, 3);
        EXPECT_STREQ(e.m_strFileName, path.c_str());
    }
}

// A file is read ahead in chunks when it is larger than the read-ahead size: values, strings
// and skipped string tails that straddle a chunk's end read as from memory, and a cut file
// fails with the same cause wherever the chunks end.
TEST_F(ArchiveObjects, FileReadInChunksReadsAsFromMemory)
{
    // 700 characters past the limit: the loader keeps the first kMaxLength and has to skip the
    // rest across however many chunks it spans.
    const std::string tooLong(CLvString::kMaxLength + 700, 'x');
    const Bytes bytes = StoreBytes([](CLvArchive& ar) {
        ar << MakeGraph();
        ar.WriteString(std::string(CLvString::kMaxLength + 700, 'x').c_str(), CLvString::kMaxLength + 700);
        ar << uint32_t{0xA1B2C3D4} << 2.5;
    });
    CTestTracked::DeleteAll();
    const std::string path = TempPath();
    const std::string cutPath = TempPath();
    // The cut takes 5 of the double's 8 bytes, so the reads before it still succeed and the
    // failure comes at one known place.
    for (const auto& [p, size] : {std::pair{path, bytes.size()}, std::pair{cutPath, bytes.size() - 5}})
    {
        FILE* f = std::fopen(p.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, size, f);
        std::fclose(f);
    }

    // With 1 byte at a time, a chunk ends inside every multi-byte value; 3 and 7 are out of step
    // with values of 4 and 8 bytes, so the ends fall at changing places.
    for (uint64_t chunk :
         {uint64_t{1}, uint64_t{3}, uint64_t{7}, uint64_t{64}, uint64_t{1000}, CLvArchive::kReadAheadCap})
    {
        SCOPED_TRACE(chunk);
        {
            CLvArchive ar;
            // Set before Create, so that the size holds from the first chunk on.
            ar.SetReadAheadSize(chunk);
            ASSERT_EQ(ar.Create(path.c_str(), 0), 1);
            ExpectGraph(ar.ReadObject(LV_RUNTIME_CLASS(CTestNode)));
            CLvString s;
            ar >> s;
            EXPECT_EQ(std::string(s), tooLong.substr(0, CLvString::kMaxLength));
            uint32_t u = 0;
            double d = 0;
            ar >> u >> d;
            EXPECT_EQ(u, 0xA1B2C3D4u);
            EXPECT_EQ(d, 2.5);
            EXPECT_EQ(ar.GetRemaining(), 0u);
        }
        CTestTracked::DeleteAll();

        CLvArchive ar;
        ar.SetReadAheadSize(chunk);
        ASSERT_EQ(ar.Create(cutPath.c_str(), 0), 1);
        // The reads up to the double lie before the cut and outside the try, so an exception from
        // them fails the test.
        ar.ReadObject(nullptr);
        CLvString s;
        ar >> s;
        uint32_t u = 0;
        ar >> u;
        double d = 0;
        try
        {
            ar >> d;
            ADD_FAILURE() << "read past the end of a cut file";
        }
        catch (const CLvArchiveException& e)
        {
            EXPECT_EQ(e.m_cause, CLvArchiveException::kFileError);
        }
        CTestTracked::DeleteAll();
    }
}

// Indices above 0x7FFE need the escaped 32-bit tags, for objects and for classes.
TEST_F(ArchiveObjects, IndicesPastTheSixteenBitRangeUseEscapedTags)
{
    // The leaves' class takes index 1, so the last of the 32767 leaves gets 0x8000, two past the
    // largest index that fits the short tag.
    constexpr int kLeaves = 0x7FFF; // indices 2 .. 0x8000
    std::vector<CTestLeaf*> leaves;
    for (int i = 0; i < kLeaves; ++i)
    {
        leaves.push_back(new CTestLeaf);
        leaves.back()->m_nValue = i;
    }
    auto* v1 = new CTestVersioned;
    auto* v2 = new CTestVersioned;
    v2->m_nA = 77;
    const Bytes bytes = StoreBytes([&](CLvArchive& ar) {
        for (CTestLeaf* p : leaves)
            ar << p;
        // References back to index 2 and index 0x8000, one short and one escaped; then a new
        // class, and a second object of it to bring out an escaped class tag.
        ar << leaves.front() << leaves.back() << v1 << v2;
    });
    // The first leaf is the class header and a 4-byte value; the others are a 2-byte tag and the
    // value, 6 bytes each.
    const size_t leafBytes = kLeafClass().size() + 4 + (kLeaves - 1) * 6;
    const size_t versionedHeader = NewClass(3, "CTestVersioned").size();
    const Bytes tail(bytes.begin() + static_cast<long>(leafBytes), bytes.end());
    // 02 00 is the first leaf. FF 7F marks an escape, and the 32-bit index 0x00008000 follows, low
    // byte first.
    const Bytes expectedStart = Cat({{0x02, 0x00}, {0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00}});
    // Keeps the iterator arithmetic below inside the buffer; 16 is the body of one CTestVersioned
    // (4 + 4 + 8), 6 an escaped tag.
    ASSERT_GT(tail.size(), expectedStart.size() + versionedHeader + 16 + 6);
    EXPECT_EQ(Bytes(tail.begin(), tail.begin() + 8), expectedStart);
    // v2: class index 0x8001 (after the leaves' class and 0x7FFF leaves), escaped with the high bit.
    const size_t v2At = 8 + versionedHeader + 16;
    EXPECT_EQ(Bytes(tail.begin() + static_cast<long>(v2At), tail.begin() + static_cast<long>(v2At) + 6),
              (Bytes{0xFF, 0x7F, 0x01, 0x80, 0x00, 0x80}));
    CTestTracked::DeleteAll();

    EXPECT_EQ(LoadBytes(bytes,
                        [&](CLvArchive& ar) {
                            std::vector<CLvObject*> read;
                            for (int i = 0; i < kLeaves; ++i)
                                read.push_back(ar.ReadObject(nullptr));
                            EXPECT_EQ(ar.ReadObject(nullptr), read.front());
                            EXPECT_EQ(ar.ReadObject(nullptr), read.back());
                            EXPECT_EQ(static_cast<CTestLeaf*>(read.back())->m_nValue, kLeaves - 1);
                            // v1 has to be read even though its value is not used: it brings in
                            // the class that v2's tag refers to.
                            ar.ReadObject(nullptr);
                            auto* b = static_cast<CTestVersioned*>(ar.ReadObject(nullptr));
                            EXPECT_EQ(b->m_nA, 77);
                        }),
              0);
}

// Damaged and hostile inputs: each is refused with its cause before anything is allocated for it,
// and nothing is left behind but objects that were read whole.
TEST_F(ArchiveObjects, HostileInputsAreRefused)
{
    // After this the table holds the class at 1 and the leaf at 2. Index 5 is therefore past its
    // end, tag 0x0001 names a class where an object is due, and 0x8002 an object where a class is
    // due.
    const Bytes leaf = Cat({kLeafClass(), {0x01, 0, 0, 0}});
    auto readObjects = [](int n) {
        return [n](CLvArchive& ar) {
            for (int i = 0; i < n; ++i)
                ar.ReadObject(nullptr);
        };
    };
    auto readNode = [](CLvArchive& ar) { ar.ReadObject(LV_RUNTIME_CLASS(CTestNode)); };
    // A node with value 0, empty name and null link, followed by its two counts.
    const Bytes nodeHead = Cat({NewClass(1, "CTestNode"), {0, 0, 0, 0}, {0x00}, {0x00, 0x00}});

    struct Case
    {
        const char* name;
        Bytes bytes;
        std::function<void(CLvArchive&)> read;
        int cause;
        // Test objects left after the failed read: those read whole before it, not the one that
        // failed.
        int liveAfter;
    };
    // FF FF escapes a count: 0x7FFFFFFF fits an int but needs more bytes than there are (8), while
    // 0xFFFFFFFF does not fit (5). In the last case the node's class and the node take 1 and 2,
    // the leaf class 3 and its leaves 4 and 5; the third child asks for index 9, so the node is
    // dropped and two leaves stay.
    const Case cases[] = {
        {"object index past the table", {0x05, 0x00}, readObjects(1), 5, 0},
        {"object tag naming a class", Cat({leaf, {0x01, 0x00}}), readObjects(2), 5, 1},
        {"class tag naming an object", Cat({leaf, {0x02, 0x80, 0, 0, 0, 0}}), readObjects(2), 5, 1},
        {"class tag of index 0", {0x00, 0x80}, readObjects(1), 5, 0},
        {"class index past the table", Cat({leaf, {0x05, 0x80}}), readObjects(2), 5, 1},
        {"escaped object index", {0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x3F}, readObjects(1), 5, 0},
        {"escaped class index", {0xFF, 0x7F, 0x05, 0x00, 0x00, 0x80}, readObjects(1), 5, 0},
        {"object of another class than asked", leaf, readNode, 6, 0},
        {"earlier object of another class than asked", Cat({leaf, {0x02, 0x00}}),
         [](CLvArchive& ar) {
             // The first read succeeds and leaves a leaf; the second reaches that leaf by
             // reference and refuses it for its class, without deleting it.
             ar.ReadObject(nullptr);
             ar.ReadObject(LV_RUNTIME_CLASS(CTestNode));
         },
         6, 1},
        {"object count past the end", Cat({nodeHead, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}}), readNode, 8, 0},
        {"object count past int range", Cat({nodeHead, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}), readNode, 5,
         0},
        {"string count past the end", Cat({nodeHead, {0x00, 0x00}, {0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}}),
         readNode, 8, 0},
        {"string length past the end",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
         [](CLvArchive& ar) {
             CLvString s;
             ar >> s;
         },
         3,
         0},
        {"children read whole stay, the failing node goes",
         Cat({nodeHead, {0x03, 0x00}, kLeafClass(), {1, 0, 0, 0}, {0x03, 0x80, 2, 0, 0, 0}, {0x09, 0x00}}),
         readNode, 5, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadBytes(c.bytes, c.read), c.cause);
        EXPECT_EQ(CTestTracked::LiveCount(), c.liveAfter);
        // Cleared here because the next case's liveAfter counts from zero.
        CTestTracked::DeleteAll();
    }
}

TEST_F(ArchiveObjects, ClassesThatCannotBeReadAreRefused)
{
    // Layout 1 without the flag that says older layouts can be read; and a class with no factory.
    CLvRuntimeClass fixed{"CTestFixed", &CLvObject::classCLvObject, 1, &CTestLeaf::CreateObject};
    // The high bit of the layout word is that flag. It is set here and the stored layout matches,
    // which leaves the missing factory as the reason to refuse, cause 10.
    CLvRuntimeClass abstract{"CTestAbstract", &CLvObject::classCLvObject, 0x80000001u, nullptr};
    fixed.Register();
    abstract.Register();
    EXPECT_EQ(LoadBytes(Cat({NewClass(2, "CTestFixed"), {0, 0, 0, 0}}),
                        [](CLvArchive& ar) { ar.ReadObject(nullptr); }),
              7);
    // The same class stored with its own layout 1 does load, as a CTestLeaf from the borrowed
    // factory, so the refusal above came from the layout.
    EXPECT_EQ(LoadBytes(Cat({NewClass(1, "CTestFixed"), {3, 0, 0, 0}}),
                        [](CLvArchive& ar) {
                            EXPECT_EQ(static_cast<CTestLeaf*>(ar.ReadObject(nullptr))->m_nValue, 3);
                        }),
              0);
    EXPECT_EQ(LoadBytes(NewClass(1, "CTestAbstract"), [](CLvArchive& ar) { ar.ReadObject(nullptr); }), 10);
}

// Nesting far deeper than any real file is refused instead of running out of stack.
TEST_F(ArchiveObjects, DeepNestingIsRefused)
{
    // Builds a line of depth nodes joined by m_pLink. The loop starts at 1 because outer is
    // already the first, so a depth of 1 would give a node without a link.
    auto chain = [](int depth) {
        CTestNode* outer = new CTestNode;
        CTestNode* p = outer;
        for (int i = 1; i < depth; ++i)
        {
            auto* next = new CTestNode;
            p->m_pLink = next;
            p = next;
        }
        return StoreBytes([outer](CLvArchive& ar) { ar << outer; });
    };
    // One chain exactly at the limit and one a single node beyond it, which catches a limit that
    // is off by one.
    const Bytes ok = chain(CLvArchive::kMaxObjectDepth);
    const Bytes tooDeep = chain(CLvArchive::kMaxObjectDepth + 1);
    CTestTracked::DeleteAll();

    EXPECT_EQ(LoadBytes(ok, [](CLvArchive& ar) { ar.ReadObject(nullptr); }), 0);
    EXPECT_EQ(CTestTracked::LiveCount(), CLvArchive::kMaxObjectDepth);
    CTestTracked::DeleteAll();
    EXPECT_EQ(LoadBytes(tooDeep, [](CLvArchive& ar) { ar.ReadObject(nullptr); }), 5);
    // Each outer node was still waiting for its link when the innermost was refused, so none was
    // read whole and none may stay.
    EXPECT_EQ(CTestTracked::LiveCount(), 0);
}

// A full disk shows up when the buffered bytes are flushed: Close must report it, not succeed.
TEST_F(ArchiveObjects, FailingCloseRaisesFileError)
{
    CLvArchive ar;
    // Opening this device works; it is writing to it that fails, as if the disk were full.
    ASSERT_EQ(ar.Create("/dev/full", 1), 1);
    // Few enough bytes to wait in the buffer, so no error is raised before Close.
    ar << int32_t{1} << CLvString("unsaved");
    try
    {
        ar.Close();
        FAIL() << "close on a full device succeeded";
    }
    catch (const CLvArchiveException& e)
    {
        EXPECT_EQ(e.m_cause, 8);
        EXPECT_STREQ(e.m_strFileName, "/dev/full");
    }
    // The failed Close still counts as closing: another one returns 0 and raises nothing.
    EXPECT_EQ(ar.Close(), 0);
}

TEST_F(ArchiveObjects, RetiredObjectsStayForLaterReferencesAndGoWithTheArchive)
{
    auto* leaf = new CTestLeaf;
    leaf->m_nValue = 41;
    CLvObArray stored;
    stored.Add(leaf);
    const Bytes bytes = StoreBytes([&](CLvArchive& ar) {
        // Called on the array itself, so no class tag for the array is written, and the load below
        // has to call Serialize the same way.
        stored.Serialize(ar);
        ar << static_cast<CLvObject*>(leaf); // the rest of the file refers back to it
    });
    // With the original gone, the live counts below are of loaded leaves alone.
    delete leaf;
    ASSERT_EQ(CTestTracked::LiveCount(), 0);

    {
        CLvArchive ar;
        ar.CreateMemory(0, bytes.data(), bytes.size());
        CLvObArray read;
        read.Serialize(ar);
        ASSERT_EQ(read.GetSize(), 1);
        // The reader replaces what it read; the archive keeps the old object alive.
        ar.RetireLoaded(read);
        EXPECT_EQ(read.GetSize(), 0);
        CLvObject* again = nullptr;
        ar >> again;
        ASSERT_NE(again, nullptr);
        ASSERT_TRUE(again->IsKindOf(LV_RUNTIME_CLASS(CTestLeaf)));
        EXPECT_EQ(static_cast<CTestLeaf*>(again)->m_nValue, 41);
        // The reference led to the retired leaf itself; a second copy would make this 2.
        EXPECT_EQ(CTestTracked::LiveCount(), 1);
    }
    // The archive was destroyed at the end of the block and took the retired leaf with it.
    EXPECT_EQ(CTestTracked::LiveCount(), 0);
}
