// Emission masks: the pixel test, image stepping, the random order and loading images.
#include "ImageWriter.h"
#include "LvRandom.h"
#include "support_sim.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <unistd.h>

namespace
{
// Builds emitters whose mask is either written straight into memory or loaded from PNG files, then
// checks which points count as masked, which image a frame selects and how the random order is
// drawn. MaskedEmitter fills in the mask fields itself, so its tests need no image on disk. The
// loading tests write small images to a TempFolder, queue the user's answers on the host and only
// then call UpdateMaskImage, because the prompts come up inside that call. The repair tests put
// settings that disagree into an emitter and call RepairMaskAfterLoad.
CEmitter* MaskedEmitter(SimFixture& fx, int w, int h, uint8_t fill)
{
    CEmitter* e = fx.NewEmitter(fx.NewTemplate(), 300, 200);
    e->m_nShape = kShapeArea;
    e->m_bMask = 1;
    e->m_bMaskLoad = 0;
    e->m_nMaskCount = 1;
    e->m_nMaskWidth = w;
    e->m_nMaskHeight = h;
    e->m_pMaskData = new uint8_t[static_cast<size_t>(w) * static_cast<size_t>(h)];
    std::fill_n(e->m_pMaskData, w * h, fill);
    return e;
}

struct TempFolder
{
    // The process id keeps test processes running side by side apart. Within one process the name
    // is the same each time, so two of these objects alive at once would share a folder and the
    // first to go would delete the other's files.
    TempFolder() : path(std::filesystem::temp_directory_path() / ("lvmask_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

void WritePng(const std::filesystem::path& file, int w, int h, uint8_t alpha)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4, 255);
    // Each pixel is four bytes with alpha last, so alpha sits at bytes 3, 7, 11 and so on; a 6 x 4
    // image has 96 bytes and 24 alpha values.
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = alpha;
    pixels[3] = 0; // the top-left pixel is always clear
    // The view only points into pixels, which must stay alive until Write returns. The stride is w
    // * 4 because the rows have no padding.
    lvmedia::RgbaView view{pixels.data(), w, h, w * 4};
    lvmedia::ImageWriteOptions options;
    options.m_bAlpha = true;
    lvmedia::ImageWriter::Write(file.string(), lvmedia::OutputType::Png, view, options);
}
} // namespace

TEST(Mask, PixelsAroundTheEmitterCentre)
{
    SimFixture fx;
    CEmitter* e = MaskedEmitter(fx, 100, 50, 255);
    // Mask bytes run row by row, so pixel (x, y) is at x + width * y. A byte of 0 masks its pixel
    // and 255 lets it through.
    e->m_pMaskData[0] = 0;             // (0, 0)
    e->m_pMaskData[99 + 100 * 49] = 0; // (99, 49)
    struct Case
    {
        float x, y;
        int masked;
    };
    // The 100 x 50 mask is centred on (300, 200), so it covers x 250 to 349 and y 175 to 224.
    // Point (250, 175) is pixel (0, 0) and (349, 224) is pixel (99, 49), the two cleared ones. x =
    // 350 would be column 100 and x = 249 column -1; both are outside and count as masked.
    const Case cases[] = {
        {250, 175, 1}, {251, 175, 0}, {349, 224, 1}, {348, 224, 0},
        {350, 200, 1}, {249, 200, 1}, {300, 150, 1}, {300, 200, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(e->MaskedAtPoint(c.x, c.y), c.masked) << c.x << "," << c.y;
}

TEST(Mask, InvertFlipsInsideButNotOutside)
{
    SimFixture fx;
    CEmitter* e = MaskedEmitter(fx, 10, 10, 0); // fully transparent
    EXPECT_EQ(e->MaskedAtPoint(300, 200), 1);
    e->m_bMaskInvert = 1;
    EXPECT_EQ(e->MaskedAtPoint(300, 200), 0);
    // The 10 x 10 mask ends well short of x = 400, so there is no pixel here to invert and the
    // point stays masked.
    EXPECT_EQ(e->MaskedAtPoint(400, 200), 1);
    // m_bMask and the invert flag stay set, so only the missing image can turn the answer for
    // (400, 200) from 1 to 0.
    delete[] e->m_pMaskData;
    e->m_pMaskData = nullptr;
    EXPECT_EQ(e->MaskedAtPoint(400, 200), 0) << "without an image nothing is masked";
}

TEST(Mask, SequenceFollowsTheFrameOrItsOwnHoldCounter)
{
    struct Case
    {
        int inProject;
        int hold;
        int offset;
        std::vector<int> expected; // image index after GotoFrame(0..6)
    };
    // In a project the index depends on the frame alone: (offset + frame / hold) modulo 5. With
    // offset 3 and hold 2, frame 4 gives 3 + 2 = 5, which wraps to 0, and frame 6 gives 1.
    const Case cases[] = {
        {1, 2, 3, {3, 3, 4, 4, 0, 0, 1}},
        {1, 0, 0, {0, 1, 2, 3, 4, 0, 1}}, // a hold of 0 counts as 1
        {0, 2, 0, {0, 0, 1, 1, 1, 2, 2}}, // previews: held hold + 1 calls, from the index they had
    };
    for (const Case& c : cases)
    {
        // The index and the hold counter live on the emitter, so each case needs a new one; the
        // preview case would otherwise start from where the last case stopped.
        SimFixture fx;
        CEmitter* e = MaskedEmitter(fx, 4, 4, 255);
        e->m_bInProject = c.inProject;
        e->m_nMaskCount = 5;
        e->m_nMaskHold = c.hold;
        e->m_nMaskOffset = c.offset;
        std::vector<int> seen;
        for (int f = 0; f <= 6; ++f)
        {
            e->GotoFrame(f, 1, 1.0f);
            seen.push_back(e->m_nMaskIndex);
        }
        EXPECT_EQ(seen, c.expected) << "project " << c.inProject << " hold " << c.hold;
    }
}

TEST(Mask, RandomOrderNeverRepeatsNeighbours)
{
    SimFixture fx;
    CEmitter* e = MaskedEmitter(fx, 4, 4, 255);
    e->m_nMaskCount = 3;
    e->BuildMaskRandomArray();
    // The order has 200 entries however many masks there are, here three.
    ASSERT_EQ(e->m_arrMaskOrder.GetSize(), 200);
    for (int i = 1; i < 200; ++i)
    {
        EXPECT_NE(e->m_arrMaskOrder[i], e->m_arrMaskOrder[i - 1]);
        EXPECT_LT(e->m_arrMaskOrder[i], 3u);
    }
}

TEST(Mask, LoadRepairsSettingsAndRedrawsTheOrderFromTheSeed)
{
    SimFixture fx;
    CEmitter* e = MaskedEmitter(fx, 4, 4, 255);
    for (const char* name : {"m1.png", "m2.png", "m3.png"})
        e->m_arrMaskFiles.Add(CLvString(name));
    e->m_nMaskCount = 40; // disagrees with the names
    e->m_nMaskHold = 0;
    e->m_nMaskIndex = 17;
    e->m_bMaskRandom = 1;
    e->RepairMaskAfterLoad();
    // The list of names decides the count: three names turn 40 into 3. A hold of 0 is raised to 1,
    // and index 17, past the last mask, becomes 2.
    EXPECT_EQ(e->m_nMaskCount, 3);
    EXPECT_EQ(e->m_nMaskHold, 1);
    EXPECT_EQ(e->m_nMaskIndex, 2);
    ASSERT_EQ(e->m_arrMaskOrder.GetSize(), 200);
    // The second repair rebuilds the array in place, so the first order has to be copied out to be
    // compared.
    std::vector<uint32_t> first(200);
    for (int i = 0; i < 200; ++i)
        first[i] = e->m_arrMaskOrder[i];
    Lv_srand(999); // the global generator plays no part
    e->RepairMaskAfterLoad();
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(e->m_arrMaskOrder[i], first[i]);
}

TEST(Mask, OrderRedrawnAtLoadUsesEveryMaskAndNeverRepeatsNeighbours)
{
    // Two masks used to hang the load (the redraw never left the previous mask) and four
    // never showed masks 0 and 2.
    SimFixture fx;
    for (const int count : {2, 3, 4, 7})
    {
        for (const uint32_t seed : {0u, 1u, 12345u, 0xFFFFFFFFu})
        {
            // A new emitter for each pair starts with an empty name list, so exactly count names
            // are present.
            CEmitter* e = MaskedEmitter(fx, 4, 4, 255);
            for (int i = 0; i < count; ++i)
                e->m_arrMaskFiles.Add(CLvString(("m" + std::to_string(i) + ".png").c_str()));
            e->m_nSeed = seed;
            e->RepairMaskAfterLoad();
            ASSERT_EQ(e->m_arrMaskOrder.GetSize(), 200);
            std::vector<int> uses(static_cast<size_t>(count), 0);
            for (int i = 0; i < 200; ++i)
            {
                // This must stop the test on failure, since the value is used as an index into
                // uses on the next line.
                ASSERT_LT(e->m_arrMaskOrder[i], static_cast<uint32_t>(count));
                ++uses[e->m_arrMaskOrder[i]];
                if (i > 0)
                {
                    EXPECT_NE(e->m_arrMaskOrder[i], e->m_arrMaskOrder[i - 1])
                        << count << " masks, seed " << seed;
                }
            }
            for (int m = 0; m < count; ++m)
                EXPECT_GT(uses[static_cast<size_t>(m)], 200 / count / 3)
                    << count << " masks, seed " << seed << ", mask " << m;
        }
    }
}

TEST(Mask, ImageAlphaBecomesTheMaskAndMissingImagesAreDropped)
{
    SimFixture fx;
    TempFolder folder;
    WritePng(folder.path / "mask01.png", 6, 4, 200);
    CEmitter* e = fx.NewEmitter(fx.NewTemplate(), 0, 0);
    e->m_bMask = 1;
    e->m_strMaskFolder = folder.path.string().c_str();
    e->m_arrMaskFiles.Add(CLvString("mask01.png"));
    e->m_arrMaskFiles.Add(CLvString("../mask01.png"));
    e->m_nMaskCount = 2;
    e->m_nMaskIndex = 0;
    e->UpdateMaskImage();
    ASSERT_NE(e->m_pMaskData, nullptr);
    EXPECT_EQ(e->m_nMaskWidth, 6);
    EXPECT_EQ(e->m_nMaskHeight, 4);
    EXPECT_EQ(e->m_pMaskData[0], 0);
    // The alpha value is taken over as it is, 200 and not rounded to 0 or 255; pixel 0 is the one
    // WritePng clears.
    EXPECT_EQ(e->m_pMaskData[1], 200);

    // A name that steps out of the mask folder is no file of the emitter; the user declines
    // to look for it.
    fx.m_host.QueueAnswer(kMsgBoxCancel);
    e->m_nMaskIndex = 1;
    e->UpdateMaskImage();
    // One unusable name, once the user declines, drops the whole mask: the good mask01.png goes
    // from the list too, and the index becomes -1 because no image is left to point at.
    EXPECT_EQ(e->m_bMask, 0);
    EXPECT_EQ(e->m_arrMaskFiles.GetSize(), 0);
    EXPECT_EQ(e->m_nMaskIndex, -1);
    // The first message is the question answered with Cancel, the second the notice that the
    // images are gone.
    ASSERT_EQ(fx.m_host.m_arrMessages.size(), 2u);
    EXPECT_EQ(fx.m_host.m_arrMessages[1].strText, "The mask images for this emitter have been removed.");
    EXPECT_EQ(m_app.m_bFilesChanged, 1);
}

TEST(Mask, MissingImageFoundInAnotherFolderRebuildsTheSequence)
{
    SimFixture fx;
    TempFolder folder;
    for (const char* name : {"seq1.png", "seq2.png"})
        WritePng(folder.path / name, 3, 3, 255);
    CEmitter* e = fx.NewEmitter(fx.NewTemplate(), 0, 0);
    e->m_bMask = 1;
    e->m_strMaskFolder = "/nonexistent/folder";
    e->m_arrMaskFiles.Add(CLvString("seq1.png"));
    e->m_nMaskCount = 1;
    e->m_nMaskIndex = 0;
    // The answers are used up in the order of the prompts, so these three lines must keep their
    // order.
    fx.m_host.QueueAnswer(kMsgBoxOK);                         // look for it
    fx.m_host.QueueFile((folder.path / "seq1.png").string()); // here it is
    fx.m_host.QueueAnswer(kMsgBoxOK);                         // use the sequence
    e->UpdateMaskImage();
    // The emitter knew only seq1.png; accepting the sequence also brings in seq2.png from the same
    // folder, and the mask folder moves to where the chosen file lies.
    EXPECT_EQ(e->m_nMaskCount, 2);
    EXPECT_EQ(std::string(static_cast<const char*>(e->m_strMaskFolder)), folder.path.string());
    ASSERT_NE(e->m_pMaskData, nullptr);
    EXPECT_EQ(e->m_nMaskWidth, 3);
}

TEST(Mask, OrderRedrawnAtLoadWithOneMaskOrNoneIsAllFirstMaskOrEmpty)
{
    SimFixture fx;
    for (const int names : {0, 1})
    {
        SCOPED_TRACE(names);
        CEmitter* e = MaskedEmitter(fx, 4, 4, 255);
        for (int i = 0; i < names; ++i)
            e->m_arrMaskFiles.Add(CLvString("m.png"));
        e->m_nMaskCount = 0;
        e->m_arrMaskOrder.Add(5); // a stale order must not survive
        e->RepairMaskAfterLoad();
        // With one mask the rule against equal neighbours cannot hold, so all 200 entries are 0.
        // With no names the order ends up empty, and the stale 5 is gone in both cases.
        ASSERT_EQ(e->m_arrMaskOrder.GetSize(), names == 0 ? 0 : 200);
        for (int i = 0; i < e->m_arrMaskOrder.GetSize(); ++i)
            ASSERT_EQ(e->m_arrMaskOrder[i], 0u) << i;
    }
}
