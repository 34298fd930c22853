/*
 * Pins down the string class and the array of strings: the length cap, null and empty input,
 * conversion to and from length-prefixed buffers, and the capacity steps as an array grows. The
 * array tests watch GetMaxSize as well as the contents, because removing elements and resizing to
 * zero treat the storage differently.
 */
#include "CLvString.h"
#include "CLvStringArray.h"

#include <gtest/gtest.h>

#include <string>

TEST(CLvString, AssignmentKeepsAtMost2047Characters)
{
    struct Case
    {
        size_t sourceLength;
        int expectedLength;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {2047, 2047}, {2048, 2047}, {5000, 2047}};
    for (const Case& c : cases)
    {
        std::string src(c.sourceLength, 'x');
        // The marked last character shows which end is cut: at 2047 the y survives, at 2048 it
        // sits at index 2047 and is dropped, leaving only x.
        if (!src.empty())
            src.back() = 'y';
        CLvString s(src.c_str());
        EXPECT_EQ(s.GetLength(), c.expectedLength) << c.sourceLength;
        EXPECT_EQ(std::string(s), src.substr(0, static_cast<size_t>(c.expectedLength))) << c.sourceLength;

        CLvString t;
        t = s;
        EXPECT_EQ(t.GetLength(), c.expectedLength);
    }
}

TEST(CLvString, NullAndEmptySourcesGiveTheEmptyString)
{
    CLvString s("something");
    s = static_cast<const char*>(nullptr);
    EXPECT_EQ(s.GetLength(), 0);

    // A zero length byte wins over the characters behind it.
    const unsigned char emptyPStr[] = {0, 'a', 'b'};
    s = "old";
    s.CopyFromPStr(emptyPStr);
    EXPECT_STREQ(s, "");

    s = "old";
    s.Release();
    EXPECT_STREQ(s, "");
}

TEST(CLvString, LengthPrefixedConversions)
{
    const unsigned char pstr[] = {3, 'a', 'b', 'c', 'Z', 'Z'};
    CLvString s("previous contents");
    s.CopyFromPStr(pstr);
    EXPECT_STREQ(s, "abc");

    CLvString forty(std::string(40, 'q').c_str());
    // One length byte, 31 characters and a terminator fill all 33 bytes; the 0xEE fill proves that
    // the zero in out[32] was written by GetPStr.
    unsigned char out[33];
    std::memset(out, 0xEE, sizeof(out));
    forty.GetPStr(out, 31);
    EXPECT_EQ(out[0], 31);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), 31), std::string(31, 'q'));
    EXPECT_EQ(out[32], 0);

    char cstr[6];
    forty.GetStr(cstr, 5);
    EXPECT_STREQ(cstr, "qqqqq");
}

TEST(CLvString, GetBufferCutsAndCompareIsByteOrder)
{
    CLvString s("abcdefgh");
    s.GetBuffer(5);
    EXPECT_STREQ(s, "abcde");

    EXPECT_LT(CLvString("A").Compare("a"), 0);
    EXPECT_GT(CLvString("b").Compare("a"), 0);
    EXPECT_EQ(CLvString("same").Compare("same"), 0);
    EXPECT_TRUE(CLvString("x") == "x");
    EXPECT_TRUE("x" == CLvString("x"));
    EXPECT_TRUE(CLvString("x") == CLvString("x"));
    EXPECT_FALSE(CLvString("x") == CLvString("X"));
}

TEST(CLvStringArray, AddGrowsByTheSharedRule)
{
    CLvStringArray arr;
    std::vector<int> capacities;
    for (int i = 0; i < 64; ++i)
    {
        arr.Add("s");
        if (capacities.empty() || capacities.back() != arr.GetMaxSize())
            capacities.push_back(arr.GetMaxSize());
    }
    // The first Add allocates exactly one element; after that a full array grows by an eighth of
    // its size, but at least 4: 37 / 8 gives 4 and so 41, 41 / 8 gives 5 and so 46, 57 / 8 gives 7
    // and so 64.
    const std::vector<int> expected = {1, 5, 9, 13, 17, 21, 25, 29, 33, 37, 41, 46, 51, 57, 64};
    EXPECT_EQ(capacities, expected);

    // SetSize(0) gives up the block, unlike RemoveAt, so growth starts again from one.
    arr.SetSize(0);
    EXPECT_EQ(arr.GetMaxSize(), 0);
    arr.Add("again");
    EXPECT_EQ(arr.GetMaxSize(), 1);
    EXPECT_STREQ(arr[0], "again");
}

TEST(CLvStringArray, RemoveAtAndCopiesOut)
{
    CLvStringArray arr;
    arr.Add("one");
    arr.Add("two");
    arr.Add("three");
    const int capacity = arr.GetMaxSize();
    arr.RemoveAt(0, 2);
    ASSERT_EQ(arr.GetSize(), 1);
    EXPECT_STREQ(arr[0], "three");
    EXPECT_EQ(arr.GetMaxSize(), capacity);

    CLvString copy = arr[0];
    copy = "changed";
    EXPECT_STREQ(arr[0], "three");
}

TEST(CLvStringArray, AddOfItsOwnElementSurvivesGrowth)
{
    CLvStringArray arr;
    arr.Add("first");
    // Capacity is 1: this Add reallocates while the argument refers into the old block.
    arr.Add(arr.ElementAt(0));
    EXPECT_STREQ(arr[1], "first");
}
