/*
 * Checks in-place and copying conversions between C strings, std::string and length-prefixed
 * strings, whose first byte holds the count and so limits them to 255 characters.
 */
#include "PascalString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(PascalString, CtoPStrAndBack)
{
    for (const std::string& text :
         {std::string(), std::string("a"), std::string("Emitter Libraries"), std::string(255, 'x')})
    {
        std::vector<char> buffer(text.begin(), text.end());
        // The terminator's byte is the room the length byte needs: "a" goes from {'a', 0} to {1,
        // 'a'}.
        buffer.push_back('\0');
        CtoPStr(buffer.data());
        const auto* p = reinterpret_cast<unsigned char*>(buffer.data());
        ASSERT_EQ(p[0], text.size()) << text;
        EXPECT_EQ(PStrToString(p), text);

        std::vector<char> copy(text.size() + 1, '?');
        PtoCstrcpy(copy.data(), p);
        EXPECT_STREQ(copy.data(), text.c_str());

        PtoCStr(reinterpret_cast<unsigned char*>(buffer.data()));
        EXPECT_STREQ(buffer.data(), text.c_str());
    }
}

TEST(PascalString, LongTextsKeepTheirFirst255Characters)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += static_cast<char>('a' + i % 26);
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    CtoPStr(buffer.data());
    const auto* p = reinterpret_cast<unsigned char*>(buffer.data());
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(PStrToString(p), text.substr(0, 255));

    // One byte more than the longest text, for the length.
    unsigned char fixed[kMaxPStrLength + 1];
    StringToPStr(text, fixed);
    EXPECT_EQ(fixed[0], 255);
    EXPECT_EQ(PStrToString(fixed), text.substr(0, 255));
    // Reuses the full buffer, so the length must drop from 255 to 3.
    StringToPStr("Yes", fixed);
    EXPECT_EQ(PStrToString(fixed), "Yes");
}

TEST(PascalString, NullPointersAreIgnored)
{
    CtoPStr(nullptr);
    PtoCStr(nullptr);
    EXPECT_EQ(PStrToString(nullptr), "");
    char out[4] = "abc";
    // A null source still writes the terminator; leaving "abc" in place would pass stale text to
    // the caller.
    PtoCstrcpy(out, nullptr);
    EXPECT_STREQ(out, "");
}
