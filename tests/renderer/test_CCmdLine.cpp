/*
 * Feeds argument lists to CCmdLine::SplitLine and reads the result back through the accessors. The
 * table tests build a fresh CCmdLine for each row, so no row sees another's switches, and the
 * row's expected map gives both the number SplitLine must return and the values each switch must
 * hold, in order. One table runs without a list of known switches and the other with one, because
 * that list changes how a word with a leading dash is read.
 */
#include "CCmdLine.h"
#include "support_RenderTest.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
// The map has one entry per distinct switch, so its size is also the expected return value:
// "-start 3 -end 4 -start 9" must give 2, not 3.
struct SSplitCase
{
    const char* pszName;
    CArgs args;
    std::map<std::string, std::vector<std::string>> expected;
};

// A switch without a value holds one empty string and not zero values, so its argument count is 1.
const std::vector<std::string> kEmpty{""};
} // namespace

TEST(CCmdLine, SplitLine_GroupsArgumentsUnderTheirSwitches)
{
    const SSplitCase CASES[] = {
        {"nothing", CArgs{}, {}},
        {"values before the first switch are ignored", CArgs{"a", "b", "-x", "c"}, {{"-x", {"c"}}}},
        {"a digit after the dash makes a value", CArgs{"-start", "-5"}, {{"-start", {"-5"}}}},
        {"a lone dash is a value", CArgs{"-out", "-"}, {{"-out", {"-"}}}},
        {"a letter after the dash makes a switch",
         CArgs{"-in", "-out", "o.mov"},
         {{"-in", kEmpty}, {"-out", {"o.mov"}}}},
        {"a switch standing last has one empty argument",
         CArgs{"-in", "p", "-log"},
         {{"-in", {"p"}}, {"-log", kEmpty}}},
        {"further values join the switch", CArgs{"-start", "5", "7", "8"}, {{"-start", {"5", "7", "8"}}}},
        {"a repeated switch keeps its first value",
         CArgs{"-start", "3", "-end", "4", "-start", "9"},
         {{"-start", {"3"}}, {"-end", {"4"}}}},
        {"values after a repeat join the first occurrence",
         CArgs{"-start", "3", "-end", "4", "-start", "9", "10"},
         {{"-start", {"3", "10"}}, {"-end", {"4"}}}},
        {"switches are case-sensitive", CArgs{"-in", "a", "-IN", "b"}, {{"-in", {"a"}}, {"-IN", {"b"}}}},
        {"a dash-dot text is a switch", CArgs{"-.5"}, {{"-.5", kEmpty}}},
    };
    for (const SSplitCase& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        CCmdLine cmdLine;
        EXPECT_EQ(cmdLine.SplitLine(c.args.argc(), c.args.argv()), int(c.expected.size()));
        for (const auto& [strSwitch, arrValues] : c.expected)
        {
            // An absent switch counts -1 and fails here too. The assertion ends the test before
            // the loop reads values by index.
            ASSERT_EQ(cmdLine.GetArgumentCount(strSwitch), int(arrValues.size())) << strSwitch;
            for (size_t i = 0; i < arrValues.size(); ++i)
                EXPECT_EQ(cmdLine.GetArgument(strSwitch, int(i)), arrValues[i]) << strSwitch;
        }
    }
}

// Told the program's switches, a switch whose value is a file's name takes the next word as the
// name even when it starts with a dash; one of the program's own switches is never a name.
TEST(CCmdLine, SplitLine_ANameMayStartWithADash)
{
    // "-x" is left out on purpose: after "-start", which takes no file name, even an unknown
    // dashed word begins a switch of its own.
    const std::vector<std::string> kSwitches = {
        "-in", "-out", "-start", "-log", "-loadcompressorsettings", "-savecompressorsettings"};
    const SSplitCase CASES[] = {
        {"-out's name", CArgs{"-in", "p", "-out", "-dash.png"}, {{"-in", {"p"}}, {"-out", {"-dash.png"}}}},
        {"-in's name", CArgs{"-in", "-p.lp3", "-out", "o"}, {{"-in", {"-p.lp3"}}, {"-out", {"o"}}}},
        {"the compressor files' names",
         CArgs{"-loadcompressorsettings", "-a", "-savecompressorsettings", "-b"},
         {{"-loadcompressorsettings", {"-a"}}, {"-savecompressorsettings", {"-b"}}}},
        {"a known switch is no name", CArgs{"-in", "-out", "o.mov"}, {{"-in", kEmpty}, {"-out", {"o.mov"}}}},
        {"-out before -log", CArgs{"-out", "-log"}, {{"-out", kEmpty}, {"-log", kEmpty}}},
        {"other switches take no dashed word", CArgs{"-start", "-x"}, {{"-start", kEmpty}, {"-x", kEmpty}}},
    };
    for (const SSplitCase& c : CASES)
    {
        SCOPED_TRACE(c.pszName);
        CCmdLine cmdLine(kSwitches);
        EXPECT_EQ(cmdLine.SplitLine(c.args.argc(), c.args.argv()), int(c.expected.size()));
        for (const auto& [strSwitch, arrValues] : c.expected)
        {
            ASSERT_EQ(cmdLine.GetArgumentCount(strSwitch), int(arrValues.size())) << strSwitch;
            for (size_t i = 0; i < arrValues.size(); ++i)
                EXPECT_EQ(cmdLine.GetArgument(strSwitch, int(i)), arrValues[i]) << strSwitch;
        }
    }
}

TEST(CCmdLine, SplitLine_ClearsTheEarlierLine)
{
    CCmdLine cmdLine;
    const CArgs first{"-in", "p", "-out", "o"};
    const CArgs second{"-log"};
    cmdLine.SplitLine(first.argc(), first.argv());
    // The result is 1 and not 3, so the switches of the first line are neither kept nor counted.
    EXPECT_EQ(cmdLine.SplitLine(second.argc(), second.argv()), 1);
    EXPECT_FALSE(cmdLine.HasSwitch("-in"));
}

TEST(CCmdLine, Accessors_AbsentSwitchOrIndexGivesDefault)
{
    CCmdLine cmdLine;
    const CArgs args{"-start", "5", "7"};
    cmdLine.SplitLine(args.argc(), args.argv());

    EXPECT_TRUE(cmdLine.HasSwitch("-start"));
    EXPECT_FALSE(cmdLine.HasSwitch("-end"));
    // -1 sets an absent switch apart from one given without a value, which counts 1.
    EXPECT_EQ(cmdLine.GetArgumentCount("-end"), -1);
    EXPECT_EQ(cmdLine.GetArgument("-end", 0), std::nullopt);
    // The two values sit at 0 and 1, so 2 is the first index past the end.
    EXPECT_EQ(cmdLine.GetArgument("-start", 2), std::nullopt);
    EXPECT_EQ(cmdLine.GetArgument("-start", -1), std::nullopt);
    EXPECT_EQ(cmdLine.GetSafeArgument("-start", 1, "x"), "7");
    EXPECT_EQ(cmdLine.GetSafeArgument("-start", 2, "x"), "x");
    EXPECT_EQ(cmdLine.GetSafeArgument("-end", 0, "120"), "120");
}

TEST(CCmdLine, StrToLower_ChangesOnlyAsciiCapitals)
{
    // The last two bytes are one capital letter outside ASCII in UTF-8; changing either alone
    // would corrupt the text. Both the result and the argument are checked because the string is
    // changed in place.
    std::string str = "LP3-Ab\xC3\x84";
    EXPECT_EQ(StrToLower(str), "lp3-ab\xC3\x84");
    EXPECT_EQ(str, "lp3-ab\xC3\x84");
}
