// The queue and its options: the entry each option state gives, the button table, the queue
// commands, output extensions and the version text.
#include <gtest/gtest.h>

#include <functional>

#include "CRenderBatch.h"

namespace
{
// The part that all entries built by EntryWith share. Its paths must stay the same as those given
// to BuildEntry there.
const std::string kIn = "-in \"/p/a.lp3\" -out \"/o/b.png\"";

// Builds an entry from a new batch after set has changed it, so no option carries over from one
// case to the next.
std::string EntryWith(const std::function<void(CRenderBatch&)>& set)
{
    CRenderBatch batch;
    set(batch);
    return batch.BuildEntry("/p/a.lp3", "/o/b.png");
}
} // namespace

// The FromLPF flags start as true, so the frame numbers 1 and 120 are held but not written into an
// entry until a flag is cleared.
TEST(CRenderBatch, StartsWithTheDefaults)
{
    CRenderBatch b;
    EXPECT_EQ(b.m_nCount, 0);
    EXPECT_EQ(b.m_nOutputType, 1);
    EXPECT_EQ(b.m_nStartFrame, 1);
    EXPECT_EQ(b.m_nEndFrame, 120);
    EXPECT_TRUE(b.m_bStartFromLPF && b.m_bEndFromLPF && b.m_bFieldsFromLPF && b.m_bBlurFromLPF);
    EXPECT_FALSE(b.m_bSaveAlpha || b.m_bShrink || b.m_bRemoveBlack || b.m_bCNIA || b.m_bFields ||
                 b.m_bUpperFirst || b.m_bBlur || b.m_bBlurHQ);
    EXPECT_EQ(b.m_nShrink, 0);
}

// Each case changes only the options it names and gives the text expected after the two paths. An
// option counts only when the flag that governs it allows it, so several cases set a value that
// must leave no trace.
TEST(CRenderBatch, EntryBuilderTable)
{
    using B = CRenderBatch;
    const struct
    {
        std::function<void(B&)> set;
        std::string tail;
    } cases[] = {
        {[](B&) {}, ""},
        {[](B& b) {
             b.m_bStartFromLPF = false;
             b.m_nStartFrame = 5;
         },
         " -start 5"},
        {[](B& b) {
             b.m_bEndFromLPF = false;
             b.m_nEndFrame = 30;
         },
         " -end 30"},
        {[](B& b) {
             // Start and end are written as they stand, with no check of their order: 2 and 1 give
             // " -start 2 -end 1".
             b.m_bStartFromLPF = b.m_bEndFromLPF = false;
             b.m_nStartFrame = 2;
             b.m_nEndFrame = 1;
         },
         " -start 2 -end 1"},
        // Frames from the project: whatever the fields hold is not written.
        {[](B& b) {
             b.m_nStartFrame = 7;
             b.m_nEndFrame = 9;
         },
         ""},
        {[](B& b) { b.m_bSaveAlpha = true; }, " -alpha 0"},
        {[](B& b) {
             // The shrink value needs m_bShrink too. Without it the 25 is passed over and alpha is
             // written with 0; the next case sets the flag and gets 25.
             b.m_bSaveAlpha = true;
             b.m_nShrink = 25;
         },
         " -alpha 0"},
        {[](B& b) {
             b.m_bSaveAlpha = b.m_bShrink = true;
             b.m_nShrink = 25;
         },
         " -alpha 25"},
        {[](B& b) { b.m_bSaveAlpha = b.m_bRemoveBlack = b.m_bCNIA = true; }, " -alpha 0 -remove -cnia"},
        {[](B& b) { b.m_bSaveAlpha = b.m_bCNIA = true; }, " -alpha 0 -cnia"},
        // Remove and cnia only ride on alpha.
        {[](B& b) {
             b.m_bRemoveBlack = b.m_bCNIA = b.m_bShrink = true;
             b.m_nShrink = 9;
         },
         ""},
        {[](B& b) { b.m_bFieldsFromLPF = false; }, " -nofields"},
        {[](B& b) {
             // With fields on, m_bUpperFirst chooses between -upper and -lower. With fields off it
             // does not matter, and -nofields is written.
             b.m_bFieldsFromLPF = false;
             b.m_bFields = true;
             b.m_bUpperFirst = true;
         },
         " -upper"},
        {[](B& b) {
             b.m_bFieldsFromLPF = false;
             b.m_bFields = true;
         },
         " -lower"},
        {[](B& b) {
             b.m_bFieldsFromLPF = false;
             b.m_bUpperFirst = true;
         },
         " -nofields"},
        {[](B& b) { b.m_bFields = b.m_bUpperFirst = true; }, ""},
        {[](B& b) { b.m_bBlurFromLPF = false; }, " -noblur"},
        {[](B& b) {
             b.m_bBlurFromLPF = false;
             b.m_bBlur = true;
         },
         " -blur"},
        {[](B& b) {
             b.m_bBlurFromLPF = false;
             b.m_bBlur = b.m_bBlurHQ = true;
         },
         " -blurhq"},
        {[](B& b) {
             // High quality refines blur and does not turn it on: m_bBlurHQ without m_bBlur still
             // gives -noblur.
             b.m_bBlurFromLPF = false;
             b.m_bBlurHQ = true;
         },
         " -noblur"},
        {[](B& b) { b.m_bBlur = b.m_bBlurHQ = true; }, ""},
        {[](B& b) {
             // Everything at once fixes the order of the words: frames, alpha with its two
             // companions, fields, then blur. Of the blur words only -blurhq appears, not -blur
             // beside it.
             b.m_bStartFromLPF = b.m_bEndFromLPF = b.m_bFieldsFromLPF = b.m_bBlurFromLPF = false;
             b.m_nStartFrame = 1;
             b.m_nEndFrame = 5;
             b.m_bSaveAlpha = b.m_bShrink = b.m_bRemoveBlack = b.m_bCNIA = true;
             b.m_nShrink = 40;
             b.m_bFields = b.m_bUpperFirst = b.m_bBlur = b.m_bBlurHQ = true;
         },
         " -start 1 -end 5 -alpha 40 -remove -cnia -upper -blurhq"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EntryWith(c.set), kIn + c.tail);
}

// A refused ButtonAdd must leave the queue as it was, both the count and the entries. The full
// queue and the bad paths are tried on separate batches, so that each refusal has one cause.
TEST(CRenderBatch, AddRefusesAFullQueueAndBadPaths)
{
    CRenderBatch b;
    for (int i = 0; i < kMaxJobs; ++i)
        ASSERT_TRUE(b.ButtonAdd("/p/" + std::to_string(i) + ".lp3", "/o/x.mov"));
    // Kept to show that the refused job did not overwrite the last slot.
    const std::string last = b.m_cmdList[kMaxJobs - 1];
    std::string reason;
    EXPECT_FALSE(b.ButtonAdd("/p/new.lp3", "/o/x.mov", &reason));
    EXPECT_NE(reason.find("255"), std::string::npos);
    EXPECT_EQ(b.m_nCount, kMaxJobs);
    EXPECT_EQ(b.m_cmdList[kMaxJobs - 1], last);

    CRenderBatch c;
    // Each bad path is tried in both positions beside a good one. Paths must be absolute and free
    // of line feeds and carriage returns, which the tokenizer refuses even inside quotes.
    for (const char* bad : {"relative.lp3", "", "/a\nb.lp3", "/a\rb.lp3"})
    {
        EXPECT_FALSE(c.ButtonAdd(bad, "/o/x.mov"));
        EXPECT_FALSE(c.ButtonAdd("/p/a.lp3", bad));
    }
    EXPECT_EQ(c.m_nCount, 0);
    // Long paths stay whole: no cut at 1023 or 1024 characters.
    const std::string longPath = "/" + std::string(300, 'd') + "/" + std::string(200, 'e') + "/" +
                                 std::string(200, 'f') + "/" + std::string(200, 'g') + "/" +
                                 std::string(200, 'h') + ".lp3";
    // longPath has 1109 characters: five slashes, names of 300 and four times 200, and the
    // extension. With ".mov" added to the output, the whole entry comes to 2236.
    ASSERT_TRUE(c.ButtonAdd(longPath, longPath + ".mov"));
    EXPECT_EQ(c.m_cmdList[0], "-in \"" + longPath + "\" -out \"" + longPath + ".mov\"");
}

// Which buttons are enabled depends on the number of jobs and the selected row.
TEST(CRenderBatch, MainButtonsTable)
{
    const struct
    {
        // The selection counts from 1, and 0 means that no row is selected. Clear, render and save
        // need only a job in the queue; remove and edit need a selected one as well. In an empty
        // queue a selection of 1 enables nothing.
        int count, selection;
        SMainButtons expected;
    } cases[] = {
        {0, 0, {}},
        {0, 1, {}},
        {3, 0, {.bClear = true, .bRender = true, .bSave = true}},
        {3,
         1,
         {.bRemove = true,
          .bClear = true,
          .bEdit = true,
          .bUp = false,
          .bDown = true,
          .bRender = true,
          .bSave = true}},
        {3,
         2,
         {.bRemove = true,
          .bClear = true,
          .bEdit = true,
          .bUp = true,
          .bDown = true,
          .bRender = true,
          .bSave = true}},
        {3,
         3,
         {.bRemove = true,
          .bClear = true,
          .bEdit = true,
          .bUp = true,
          .bDown = false,
          .bRender = true,
          .bSave = true}},
        {1, 1, {.bRemove = true, .bClear = true, .bEdit = true, .bRender = true, .bSave = true}},
    };
    for (const auto& c : cases)
    {
        CRenderBatch b;
        for (int i = 0; i < c.count; ++i)
            b.ButtonAdd("/p.lp3", "/o.mov");
        EXPECT_EQ(b.UpdateMainButtons(c.selection), c.expected) << c.count << " " << c.selection;
    }
}

// Positions count from 1 while m_cmdList counts from 0, so job 1 is m_cmdList[0]. The steps build
// on one another: 12345 becomes 1245 by the removal, 2145 by Up(2) and 2154 by Down(3).
TEST(CRenderBatch, RemoveUpDownEdit)
{
    CRenderBatch b;
    for (int i = 1; i <= 5; ++i)
        b.ButtonAdd("/p" + std::to_string(i) + ".lp3", "/o.mov");
    // Character 7 of an entry such as -in "/p3.lp3" is the digit after the p, so the string gives
    // the jobs' order at a glance.
    auto order = [&] {
        std::string s;
        for (int i = 0; i < b.m_nCount; ++i)
            s += b.m_cmdList[size_t(i)][7];
        return s;
    };
    EXPECT_TRUE(b.Remove(3));
    EXPECT_EQ(order(), "1245");
    // After the removal four jobs fill slots 0 to 3, and the slot left over at the end must be
    // emptied.
    EXPECT_TRUE(b.m_cmdList[4].empty());
    // Up and Down return the position where the job now stands, so that a selection can follow it.
    // At either end the job stays and its own position comes back, as with Up(1) and Down(4).
    EXPECT_EQ(b.Up(2), 1);
    EXPECT_EQ(order(), "2145");
    EXPECT_EQ(b.Up(1), 1);
    EXPECT_EQ(b.Down(4), 4);
    EXPECT_EQ(b.Down(3), 4);
    EXPECT_EQ(order(), "2154");
    // Four jobs are left, so 0 and 5 are the nearest positions outside the queue.
    EXPECT_FALSE(b.Remove(0));
    EXPECT_FALSE(b.Remove(5));

    std::string reason;
    // Blanks around the edited text are dropped, and the entry is stored without them.
    EXPECT_TRUE(b.Edit(1, "  -in \"/q.lp3\" -out \"/o.png\" -noblur \t"));
    EXPECT_EQ(b.m_cmdList[0], "-in \"/q.lp3\" -out \"/o.png\" -noblur");
    for (const char* bad : {"-in \"/q.lp3\" -out \"/o.png\"; touch X", "-in /q.lp3", "",
                            "-in /q.lp3 -out /o.mov -savecompressorsettings /tmp/x"})
    {
        EXPECT_FALSE(b.Edit(1, bad, &reason)) << bad;
        // A refused edit leaves the stored entry untouched, so it is compared again after each bad
        // text.
        EXPECT_EQ(b.m_cmdList[0], "-in \"/q.lp3\" -out \"/o.png\" -noblur");
    }
    // Whatever an edit keeps, loading reads back.
    const std::string huge = "-in \"/" + std::string(kMaxEntryBytes, 'p') + "\" -out \"/o.png\"";
    // The project path alone has more than kMaxEntryBytes characters, so the entry is over the
    // limit though its form is right.
    EXPECT_FALSE(b.Edit(1, huge, &reason));
    EXPECT_NE(reason.find("KiB"), std::string::npos);
    b.Clear();
    EXPECT_EQ(b.m_nCount, 0);
    // Clear empties the slots as well as setting the count to 0.
    EXPECT_TRUE(b.m_cmdList[0].empty());
}

TEST(CRenderBatch, OutputTypesTakeTheirExtensions)
{
    // The rule itself is one table, with PathForms' tests; here the batch's own extensions.
    for (int t = 1; t <= kOutputTypeCount; ++t)
        EXPECT_EQ(AddExtension("/o/clip", OutputFormats[t].pExtension),
                  std::string("/o/clip") + OutputFormats[t].pExtension);
    // Output types count from 1. Three fixed points catch a shifted or reordered table, which the
    // loop above would not notice, as it takes both sides from the table.
    EXPECT_STREQ(OutputFormats[1].pExtension, ".mov");
    EXPECT_STREQ(OutputFormats[5].pExtension, ".png");
    EXPECT_STREQ(OutputFormats[9].pExtension, ".tif");
}

TEST(CRenderBatch, VersionText)
{
    const struct
    {
        const char* bundle;
        const char* shown;
    } cases[] = {
        {"2.1.0.0", "2.1.0"},          {"2.1.0.5", "2.1.0.5"}, {"2.1.0.99", "2.1.0.99"},
        {"2.1.0.103", "2.1.0 beta 3"}, {"", "1.0.0.0"},        {"3", "3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetVersionString(c.bundle), c.shown) << c.bundle;
    // The version goes through the same shortening, and two blanks part it from the date.
    EXPECT_EQ(AboutText("3.0.0.0", "14 Dec 2026"), "version 3.0.0  14 Dec 2026");
}

// The options file: what a batch with every option away from its default writes is a text
// another batch reads back into the same entry; lines it does not know and values out of range
// are passed over, each option keeping what it had.
TEST(CRenderBatch, OptionsTextKeepsEveryOptionAndPassesOverWhatItCannotTake)
{
    // Every option here differs from its default, so one that is not written or not read back
    // would show in the comparisons.
    CRenderBatch changed;
    changed.m_nOutputType = 5;
    changed.m_nStartFrame = 7;
    changed.m_nEndFrame = 99;
    changed.m_bStartFromLPF = changed.m_bEndFromLPF = false;
    changed.m_bSaveAlpha = changed.m_bShrink = changed.m_bRemoveBlack = changed.m_bCNIA = true;
    changed.m_nShrink = 33;
    changed.m_bFieldsFromLPF = changed.m_bBlurFromLPF = false;
    changed.m_bFields = changed.m_bUpperFirst = changed.m_bBlur = changed.m_bBlurHQ = true;
    const std::string text = changed.OptionsText();
    CRenderBatch read;
    read.ReadOptionsText(text);
    EXPECT_EQ(read.BuildEntry("/p/a.lp3", "/o/b.png"),
              kIn + " -start 7 -end 99 -alpha 33 -remove -cnia -upper -blurhq");
    // The output type has no word in the entry, so the comparison above cannot cover it.
    EXPECT_EQ(read.m_nOutputType, 5);
    // Writing the options again must give the same text, which also covers values that an entry
    // would leave out.
    EXPECT_EQ(read.OptionsText(), text);

    // Numbers out of range, a number with letters after it, a missing value, a flag that is
    // neither 0 nor 1 and an unknown name. "5x" must not be read as 5, and 99999999999 does not
    // fit a 32-bit int.
    const struct
    {
        const char* line;
        std::function<int(const CRenderBatch&)> value;
        int expected; // the default: the line changed nothing
    } ignored[] = {
        {"output-type 10", [](const CRenderBatch& b) { return b.m_nOutputType; }, 1},
        {"output-type 0", [](const CRenderBatch& b) { return b.m_nOutputType; }, 1},
        {"shrink 41", [](const CRenderBatch& b) { return b.m_nShrink; }, 0},
        {"shrink -1", [](const CRenderBatch& b) { return b.m_nShrink; }, 0},
        {"start-frame 99999999999", [](const CRenderBatch& b) { return b.m_nStartFrame; }, 1},
        {"start-frame 5x", [](const CRenderBatch& b) { return b.m_nStartFrame; }, 1},
        {"start-frame", [](const CRenderBatch& b) { return b.m_nStartFrame; }, 1},
        {"save-alpha 2", [](const CRenderBatch& b) { return int(b.m_bSaveAlpha); }, 0},
        {"blur yes", [](const CRenderBatch& b) { return int(b.m_bBlur); }, 0},
        {"colour 3", [](const CRenderBatch& b) { return b.m_nOutputType; }, 1},
    };
    for (const auto& c : ignored)
    {
        SCOPED_TRACE(c.line);
        CRenderBatch b;
        // The good second line shows that a bad line costs only itself and does not end the
        // reading.
        b.ReadOptionsText(std::string(c.line) + "\nend-frame 60\n");
        EXPECT_EQ(c.value(b), c.expected);
        EXPECT_EQ(b.m_nEndFrame, 60) << "the next line is still read";
    }
    // Lines end as any editor ends them, and blanks around a value do not count.
    CRenderBatch edited;
    // This covers a carriage return before the line feed, blanks before the name and on both sides
    // of the value, and a last line with no line end.
    edited.ReadOptionsText("output-type 9\r\n  shrink   12  \r\nsave-alpha 1");
    EXPECT_EQ(edited.m_nOutputType, 9);
    EXPECT_EQ(edited.m_nShrink, 12);
    EXPECT_TRUE(edited.m_bSaveAlpha);
}
