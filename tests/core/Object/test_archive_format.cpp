/*
 * Pins down the archive's byte format. A table pairs values with their exact bytes and runs them
 * both ways, through StoreBytes for writing and LoadBytes for reading; damaged or refused input is
 * matched to the numeric cause it raises. The later tests cover a stored layout that differs from
 * the current one and the rule that an archive can be created once. Objects made in either
 * direction are left to the test, so the fixture and the table loop delete them through
 * CTestTracked.
 */
#include "support_archive.h"
#include "support_testclasses.h"

#include "CLvMapPtrToPtr.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class ArchiveFormat : public ::testing::Test
{
protected:
    void SetUp() override { Lv_RegisterTestClasses(); }
    void TearDown() override { CTestTracked::DeleteAll(); }
};

CTestLeaf* Leaf(int32_t v)
{
    auto* p = new CTestLeaf;
    p->m_nValue = v;
    return p;
}

struct EncodingCase
{
    const char* name;
    // Writes the value; null for a case that only reads bytes.
    std::function<void(CLvArchive&)> write;
    // Expected output of the write and also input of the read, so the two directions cannot pass
    // by agreeing on a wrong encoding.
    Bytes bytes;
    // Reads the bytes back and checks what it got; null for a case that only writes.
    std::function<void(CLvArchive&)> read;
    // Cause the read (or, without a read, the write) must raise; 0 for none.
    int cause;
};
} // namespace

// Every value the archive writes has one exact encoding, and reading it back gives the value and
// consumes exactly those bytes; damaged encodings give their own cause code.
TEST_F(ArchiveFormat, EncodingsAreByteExact)
{
    // The longest text whose length fits the single byte; 255 is the first to need a 16-bit
    // length, because FF is the marker that announces one.
    const std::string s254(254, 'a');
    const std::string s255(255, 'b');
    std::string s3000(3000, 'c');
    s3000[2046] = 'L'; // last character kept
    s3000[2047] = 'X'; // first character cut

    // The inner lambda takes its own copy of the text, since it runs after the argument is gone.
    auto expectString = [](const std::string& expected) {
        return [expected](CLvArchive& ar) {
            // Starts non-empty, so reading an empty string has to clear it.
            CLvString s("not empty");
            ar >> s;
            EXPECT_EQ(std::string(s), expected);
        };
    };

    // Numbers are stored low byte first: 0x1234 as 34 12, 1.0f (0x3F800000) as 00 00 80 3F. A
    // count takes two bytes up to 65534; FF FF says that a 32-bit count follows, so 65535 itself
    // becomes FF FF FF FF 00 00. Classes and objects share one numbering that starts at 1.
    const EncodingCase cases[] = {
        {"int 1",
         [](CLvArchive& ar) { ar << int32_t{1}; },
         {0x01, 0x00, 0x00, 0x00},
         [](CLvArchive& ar) {
             int32_t v = 0;
             ar >> v;
             EXPECT_EQ(v, 1);
         },
         0},
        {"float 1.0",
         [](CLvArchive& ar) { ar << 1.0f; },
         {0x00, 0x00, 0x80, 0x3F},
         [](CLvArchive& ar) {
             float v = 0;
             ar >> v;
             EXPECT_EQ(v, 1.0f);
         },
         0},
        {"double -2.5",
         [](CLvArchive& ar) { ar << -2.5; },
         {0, 0, 0, 0, 0, 0, 0x04, 0xC0},
         [](CLvArchive& ar) {
             double v = 0;
             ar >> v;
             EXPECT_EQ(v, -2.5);
         },
         0},
        {"16-bit 0x1234",
         [](CLvArchive& ar) { ar << uint16_t{0x1234}; },
         {0x34, 0x12},
         [](CLvArchive& ar) {
             uint16_t v = 0;
             ar >> v;
             EXPECT_EQ(v, 0x1234);
         },
         0},
        {"count 65534",
         [](CLvArchive& ar) { ar.WriteCount(65534); },
         {0xFE, 0xFF},
         [](CLvArchive& ar) { EXPECT_EQ(ar.ReadCount(0), 65534u); },
         0},
        {"count 65535",
         [](CLvArchive& ar) { ar.WriteCount(65535); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00},
         [](CLvArchive& ar) { EXPECT_EQ(ar.ReadCount(0), 65535u); },
         0},
        {"string of 254", [&](CLvArchive& ar) { ar << CLvString(s254.c_str()); }, Cat({{0xFE}, Text(s254)}),
         expectString(s254), 0},
        {"string of 255", [&](CLvArchive& ar) { ar << CLvString(s255.c_str()); },
         Cat({{0xFF, 0xFF, 0x00}, Text(s255)}), expectString(s255), 0},
        {"empty string", [](CLvArchive& ar) { ar << CLvString(); }, {0x00}, expectString(""), 0},
        {"string of 3000 reads as its first 2047",
         [&](CLvArchive& ar) {
             // Writing keeps all 3000 characters (0x0BB8, hence FF B8 0B); the cut to 2047 happens
             // on reading. The 7 behind it comes back right if the reader skipped the other 953.
             ar.WriteString(s3000.data(), 3000);
             ar << int32_t{7};
         },
         Cat({{0xFF, 0xB8, 0x0B}, Text(s3000), {0x07, 0x00, 0x00, 0x00}}),
         [&](CLvArchive& ar) {
             expectString(s3000.substr(0, 2047))(ar);
             int32_t v = 0;
             ar >> v;
             EXPECT_EQ(v, 7);
         },
         0},
        {"string length marker FF FE FF", nullptr, {0xFF, 0xFE, 0xFF}, expectString(""), 11},
        {"file ends inside a string", nullptr, {0x05, 'a', 'b'}, expectString(""), 3},
        {"file ends inside an int",
         nullptr,
         {0x01, 0x00},
         [](CLvArchive& ar) {
             // Two of four bytes are there. A plain value cut short raises 8, a string cut short
             // 3.
             int32_t v = 0;
             ar >> v;
         },
         8},
        {"null object",
         [](CLvArchive& ar) { ar << static_cast<const CLvObject*>(nullptr); },
         {0x00, 0x00},
         [](CLvArchive& ar) { EXPECT_EQ(ar.ReadObject(nullptr), nullptr); },
         0},
        {"one object written twice",
         [](CLvArchive& ar) {
             // The class takes index 1 and the leaf index 2, so the second write is just the tag
             // 02 00.
             CTestLeaf* leaf = Leaf(5);
             ar << leaf << leaf;
         },
         Cat({kLeafClass(), {0x05, 0, 0, 0}, {0x02, 0x00}}),
         [](CLvArchive& ar) {
             CLvObject* a = ar.ReadObject(nullptr);
             CLvObject* b = ar.ReadObject(LV_RUNTIME_CLASS(CTestLeaf));
             ASSERT_NE(a, nullptr);
             EXPECT_EQ(a, b);
             EXPECT_EQ(static_cast<CTestLeaf*>(a)->m_nValue, 5);
         },
         0},
        {"second object of a class is tagged 0x8001",
         [](CLvArchive& ar) {
             // Class 1, first leaf 2, second leaf 3. The second leaf names its class by index with
             // the high bit set, 0x8001, and its own repeat is the plain tag 03 00.
             CTestLeaf* first = Leaf(1);
             CTestLeaf* second = Leaf(2);
             ar << first << second << second;
         },
         Cat({kLeafClass(), {0x01, 0, 0, 0}, {0x01, 0x80, 0x02, 0, 0, 0}, {0x03, 0x00}}),
         [](CLvArchive& ar) {
             auto* first = static_cast<CTestLeaf*>(ar.ReadObject(nullptr));
             auto* second = static_cast<CTestLeaf*>(ar.ReadObject(nullptr));
             EXPECT_EQ(ar.ReadObject(nullptr), second);
             EXPECT_EQ(first->m_nValue, 1);
             EXPECT_EQ(second->m_nValue, 2);
         },
         0},
        {"unregistered class name", nullptr, Cat({NewClass(1, "CNoSuchClass"), {0, 0, 0, 0}}),
         [](CLvArchive& ar) { ar.ReadObject(nullptr); }, 6},
        {"class name of 64 characters", nullptr, Cat({NewClass(1, std::string(64, 'C')), {0, 0, 0, 0}}),
         [](CLvArchive& ar) { ar.ReadObject(nullptr); }, 6},
        {"older layout is given to Serialize once", nullptr,
         Cat({NewClass(2, "CTestVersioned"), {0x09, 0, 0, 0}, {0x00, 0x00, 0x20, 0x40}}),
         [](CLvArchive& ar) {
             // Layout 2 holds an int and a float, so m_dC keeps its -1.0. The layout is handed out
             // once per object: the first question gives 2, a repeated one -1, as does one after
             // the read.
             auto* v = static_cast<CTestVersioned*>(ar.ReadObject(nullptr));
             EXPECT_EQ(v->m_nSchemaSeen, 2);
             EXPECT_EQ(v->m_nSchemaAgain, -1);
             EXPECT_EQ(v->m_nA, 9);
             EXPECT_EQ(v->m_fB, 2.5f);
             EXPECT_EQ(v->m_dC, -1.0);
             EXPECT_EQ(ar.GetObjectSchema(), -1);
         },
         0},
        {"layout the class does not know", nullptr, Cat({NewClass(7, "CTestVersioned"), {0x09, 0, 0, 0}}),
         [](CLvArchive& ar) { ar.ReadObject(nullptr); }, 7},
        {"class with schema word 0xFFFF cannot be written",
         [](CLvArchive& ar) {
             CLvMapPtrToPtr map;
             ar << &map;
         },
         {},
         nullptr,
         9},
        {"class with schema word 0xFFFF cannot be asked for",
         nullptr,
         {0x00, 0x00},
         [](CLvArchive& ar) { ar.ReadObject(LV_RUNTIME_CLASS(CLvMapPtrToPtr)); },
         9},
    };

    for (const EncodingCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.write)
        {
            int cause = 0;
            const Bytes written = StoreBytes(c.write, &cause);
            // Without a read, the write itself has to fail, and its bytes are not compared.
            if (!c.read)
            {
                EXPECT_EQ(cause, c.cause);
                continue;
            }
            ASSERT_EQ(cause, 0);
            EXPECT_EQ(written, c.bytes);
        }
        uint64_t remaining = 0;
        EXPECT_EQ(LoadBytes(c.bytes, c.read, &remaining), c.cause);
        // A failed read may stop anywhere in the bytes, so leftovers are checked on success alone.
        if (c.cause == 0)
        {
            EXPECT_EQ(remaining, 0u);
        }
        CTestTracked::DeleteAll();
    }
}

// A stored layout that differs from the current one is remembered per class, so later objects
// of that class (tagged by class index) are read with the stored layout too.
TEST_F(ArchiveFormat, StoredLayoutAppliesToEveryObjectOfTheClass)
{
    // Layout 1 is just the int. The second object is a tag and 4 bytes, so reading it with the
    // current, longer layout would run past the end.
    const Bytes bytes = Cat({NewClass(1, "CTestVersioned"), {0x01, 0, 0, 0}, {0x01, 0x80, 0x02, 0, 0, 0}});
    EXPECT_EQ(LoadBytes(bytes,
                        [](CLvArchive& ar) {
                            auto* a = static_cast<CTestVersioned*>(ar.ReadObject(nullptr));
                            auto* b = static_cast<CTestVersioned*>(ar.ReadObject(nullptr));
                            EXPECT_EQ(a->m_nSchemaSeen, 1);
                            EXPECT_EQ(b->m_nSchemaSeen, 1);
                            EXPECT_EQ(b->m_nA, 2);
                        }),
              0);
}

TEST_F(ArchiveFormat, CreateOnlyOnce)
{
    CLvArchive ar;
    EXPECT_EQ(ar.CreateMemory(1), 1);
    EXPECT_EQ(ar.Create("/tmp/never-opened", 1), 0);
    EXPECT_EQ(ar.CreateMemory(1), 0);

    // A fresh archive, because one that is already created returns 0 whatever the path is.
    CLvArchive none;
    EXPECT_EQ(none.Create(nullptr, 0), 0);
    EXPECT_EQ(none.Create("/nonexistent-dir/file", 0), 0);
    EXPECT_EQ(none.Create("/tmp", 0), 0); // not a regular file
}
