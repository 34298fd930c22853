// Entries are shell text that the program itself splits: both readings must agree.
#include <gtest/gtest.h>

#include "BatchEntry.h"
#include "CRenderBatch.h"

namespace
{

// Blanks, both kinds of quote, command substitution, backslashes, variables, glob characters,
// UTF-8 and option names inside a path. These are C++ literals: the backslash path really reads
// back\slash\/x\\.lp3.
const char* const kHostilePaths[] = {
    "/tmp/plain/project.lp3",       "/tmp/with space/and  two.lp3",
    "/tmp/quote\"d/name.lp3",       "/tmp/$(touch X)/x.lp3",
    "/tmp/`touch X`/x.lp3",         "/tmp/it's/x.lp3",
    "/tmp/back\\slash\\/x\\\\.lp3", "/tmp/dollar$HOME/${PATH}.lp3",
    "/tmp/Ünïcødé ✓/émetteur.lp3",  "/tmp/semi;colon|pipe&amp<in>out*glob?[x]#hash~tilde{a,b}!bang/x.lp3",
    "/tmp/-in/-out/x.lp3",
};

} // namespace

TEST(BatchEntry, HostilePathsSurviveBuildAndTokenize)
{
    CRenderBatch batch;
    // Each path is tried as project and as output, 11 by 11 pairs, so a quote left open by the
    // first would also be seen to swallow the second.
    for (const char* project : kHostilePaths)
        for (const char* output : kHostilePaths)
        {
            const std::string entry = batch.BuildEntry(project, output);
            const auto args = EntryArguments(entry);
            ASSERT_TRUE(args.has_value()) << entry;
            EXPECT_EQ(*args, (std::vector<std::string>{"-in", project, "-out", output})) << entry;
        }
}

// Text that a shell would expand, substitute, redirect or split into commands is refused, not
// taken literally. Inside single quotes the same characters are plain, so '$(x) `y` "' is one
// accepted word.
TEST(BatchEntry, TokenizerFollowsTheShellOrRefuses)
{
    // Within double quotes a backslash escapes only a backslash, a double quote, a dollar sign or
    // a backquote. In the third case \a therefore keeps its backslash, while the escaped pairs
    // after it each give one character.
    const struct
    {
        const char* text;
        std::vector<std::string> words; // empty with refused
        // Needed beside words: the empty text is accepted and gives no words, so an empty list
        // alone would not tell it from a refusal. The quoted empty text gives one empty word.
        bool refused;
    } cases[] = {
        {"a  b\tc", {"a", "b", "c"}, false},
        {"\"a b\"'c d'e\\ f", {"a bc de f"}, false},
        {"\"\\a\\\\\\\"\\$\\`\"", {"\\a\\\"$`"}, false},
        {"'it'\\''s'", {"it's"}, false},
        {"'$(x) `y` \"'", {"$(x) `y` \""}, false},
        {"\"\"", {""}, false},
        {"", {}, false},
        {"\"open", {}, true},
        {"'open", {}, true},
        {"end\\", {}, true},
        {"\"$(touch X)\"", {}, true},
        {"\"`touch X`\"", {}, true},
        {"a;b", {}, true},
        {"$HOME", {}, true},
        {"a|b", {}, true},
        {"a > b", {}, true},
        {"*.lp3", {}, true},
        {"#comment", {}, true},
        {"~/x", {}, true},
        {"a\rb", {}, true},
        {"\"a\nb\"", {}, true},
    };
    for (const auto& c : cases)
    {
        std::string reason;
        const auto words = TokenizeEntry(c.text, &reason);
        // An assertion that ends the test, since the code below reads words according to this
        // answer.
        ASSERT_EQ(!words.has_value(), c.refused) << c.text;
        if (!words)
        {
            EXPECT_FALSE(reason.empty());
            continue;
        }
        std::vector<std::string> texts;
        for (const auto& w : *words)
            texts.push_back(w.strText);
        EXPECT_EQ(texts, c.words) << c.text;
    }
    std::string reason;
    // The length 5 carries the NUL into the tokenizer. From a plain C string the view would end
    // after "a, and the refusal would then be for the open quote instead.
    EXPECT_FALSE(TokenizeEntry(std::string_view("\"a\0b\"", 5), &reason));
}

// Beyond splitting, EntryArguments checks the words themselves: -in with an absolute path comes
// first, -out with an absolute path second, then known options. An option that takes a value must
// have a fitting one, so -start needs a number (-5 will do) and -loadcompressorsettings an
// absolute path.
TEST(BatchEntry, EntryWordsAreOnlyWhatTheFrontEndWrites)
{
    const struct
    {
        const char* entry;
        bool ok;
    } cases[] = {
        {"-in \"/p.lp3\" -out \"/o.mov\"", true},
        {"-in /p.lp3 -out /o.png -start 3 -end 9 -alpha 20 -remove -cnia -upper -blurhq", true},
        {"-in /p.lp3 -out /o.png -lower -nofields -noblur -blur -start -5", true},
        {"-in /p.lp3 -out /o.mov -log -loadcompressorsettings \"/s/set.cs\"", true},
        {"-out /o.mov -in /p.lp3", false},
        {"-in /p.lp3", false},
        {"-in p.lp3 -out /o.mov", false},
        {"-in /p.lp3 -out o.mov", false},
        {"-in /p.lp3 -out /o.mov -savecompressorsettings /home/u/.profile", false},
        {"-in /p.lp3 -out /o.mov -fromLV", false},
        {"-in /p.lp3 -out /o.mov -start", false},
        {"-in /p.lp3 -out /o.mov -start x", false},
        {"-in /p.lp3 -out /o.mov -alpha lp3", false},
        {"-in /p.lp3 -out /o.mov -loadcompressorsettings relative.cs", false},
        {"-in /p.lp3 -out /o.mov extra", false},
    };
    for (const auto& c : cases)
    {
        std::string reason;
        // The reason is streamed so that a failing row shows why an entry was refused.
        EXPECT_EQ(EntryArguments(c.entry, &reason).has_value(), c.ok) << c.entry << ": " << reason;
    }
}

// A queue line is an entry with at most one word before it, the renderer. That word is found by
// tokenizing, so "-in" inside its quotes does not start the entry. With "env X=1 '/LvRender'"
// three words stand before -in, and the line is refused.
TEST(BatchEntry, QueueLineDropsOnlyTheRendererWord)
{
    const struct
    {
        const char* line;
        const char* entry; // null: refused
    } cases[] = {
        {"'/opt/lv/LvRender' -in \"/p.lp3\" -out \"/o.mov\"", "-in \"/p.lp3\" -out \"/o.mov\""},
        {"-in \"/p.lp3\" -out \"/o.mov\" -noblur  ", "-in \"/p.lp3\" -out \"/o.mov\" -noblur"},
        // The old reader took the text from the first "-in"; a folder named so is a word here.
        {"'/opt/my-install/LvRender' -in \"/p.lp3\" -out \"/o.mov\"", "-in \"/p.lp3\" -out \"/o.mov\""},
        {"'/opt/x -in /evil' -in \"/p.lp3\" -out \"/o.mov\"", "-in \"/p.lp3\" -out \"/o.mov\""},
        {"'/it'\\''s/LvRender' -in \"/p.lp3\" -out \"/o.mov\"", "-in \"/p.lp3\" -out \"/o.mov\""},
        {"env X=1 '/LvRender' -in \"/p.lp3\" -out \"/o.mov\"", nullptr},
        {"'/LvRender' -out \"/o.mov\"", nullptr},
        {"$(rm -rf ~) -in \"/p.lp3\" -out \"/o.mov\"", nullptr},
        {"'/LvRender' -in \"/p.lp3\" -out \"/o.mov\"; touch X", nullptr},
        // A backslash makes the blank after it part of the last word: the entry keeps it, and
        // only the blanks after that word go.
        {"'/r' -in \"/p.lp3\" -out /o.png\\\t", "-in \"/p.lp3\" -out /o.png\\\t"},
        {"'/r' -in \"/p.lp3\" -out /o.png\\  \t ", "-in \"/p.lp3\" -out /o.png\\ "},
    };
    for (const auto& c : cases)
    {
        const auto entry = EntryFromQueueLine(c.line);
        // A null entry marks a line that must be refused. The assertion also guards the comparison
        // below, which would otherwise read a null pointer.
        ASSERT_EQ(entry.has_value(), c.entry != nullptr) << c.line;
        if (entry)
        {
            EXPECT_EQ(*entry, c.entry);
            // What the queue keeps must run: its words are the ones the line gave.
            const auto args = EntryArguments(*entry);
            ASSERT_TRUE(args.has_value()) << *entry;
            const auto lineWords = TokenizeEntry(c.line);
            ASSERT_TRUE(lineWords.has_value());
            // The two lists may differ in length, as the line can have the renderer in front, so
            // they are compared from the back. For the line ending in /o.png, backslash and tab,
            // both last words are /o.png with a tab at the end.
            EXPECT_EQ(args->back(), lineWords->back().strText);
        }
    }
}
