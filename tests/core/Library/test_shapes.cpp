/*
 * Checks that shape folders, shapes and frames survive being stored and loaded, and that damaged
 * or ambiguous input is turned away with a numeric cause. Sound objects go through StoreObject and
 * come back through LoadOne; faulty ones are spelled out field by field with CFixtureWriter. A
 * sentinel stored behind an object shows whether the load stopped exactly at its end. The
 * remaining tests cover copying, equality and the lookups over a list of folders, where ownership
 * of frames and index limits matter.
 */
#include "CMultiTexture.h"
#include "CTexture.h"
#include "CTextureGroup.h"
#include "support_global.h"
#include "support_templates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace
{
class ShapeTest : public ::testing::Test
{
protected:
    StTestGlobal m_global;
};

Bytes StoreObject(const CLvObject* pOb)
{
    return StoreWith([&](CLvArchive& ar) {
        ar << pOb;
        ar << kSentinel;
    });
}

} // namespace

TEST_F(ShapeTest, ColourFrameOf32x32StoresFiveWordsThenItsRows)
{
    std::unique_ptr<CTexture> frame(MakeFrame(32, 32, true, 7));
    frame->m_strName = "dot";
    CLvArchive ar;
    ar.CreateMemory(1);
    // Calling Serialize directly leaves out the class tag that storing through the archive would
    // put first, so the bytes begin with the name.
    frame->Serialize(ar);
    const Bytes& bytes = ar.GetMemoryData();
    // One length byte and the three letters of "dot", which puts the words at offset 4 and the
    // pixels at 24; the total is 4 + 20 + 32 * 32 * 4 = 4120.
    const size_t nameBytes = 1 + 3;
    ASSERT_EQ(bytes.size(), nameBytes + 20 + 4096);
    int32_t words[5];
    std::memcpy(words, bytes.data() + nameBytes, sizeof words);
    EXPECT_EQ(words[0], 1);   // colour
    EXPECT_EQ(words[1], 32);  // width
    EXPECT_EQ(words[2], 32);  // height
    EXPECT_EQ(words[3], 32);  // depth
    EXPECT_EQ(words[4], 128); // row bytes
    EXPECT_EQ(0, std::memcmp(bytes.data() + nameBytes + 20, frame->m_pPixels, 4096));
}

TEST_F(ShapeTest, FolderRoundTripKeepsShapesFramesAndPixels)
{
    CTextureGroup group;
    group.m_strName = "sparks";
    // Set here, as is m_bMarked on the first shape below, so that the zeros expected after loading
    // show that neither flag comes back from the archive.
    group.m_bExpanded = 1;
    group.m_arrShapes.Add(MakeShape(2, 5, 3, true, 1, "streak"));
    group.m_arrShapes.Add(MakeShape(1, 7, 2, false, 9, "puff"));
    static_cast<CMultiTexture*>(group.m_arrShapes[0])->m_bMarked = 1;

    bool sentinelOk = false;
    int cause = -1;
    std::unique_ptr<CLvObject> pOb(
        LoadOne(StoreObject(&group), LV_RUNTIME_CLASS(CTextureGroup), &cause, &sentinelOk));
    ASSERT_EQ(cause, 0);
    EXPECT_TRUE(sentinelOk);
    auto* back = static_cast<CTextureGroup*>(pOb.get());
    EXPECT_STREQ(back->m_strName, "sparks");
    EXPECT_EQ(back->m_bExpanded, 0);
    ASSERT_EQ(back->m_arrShapes.GetSize(), 2);
    for (int s = 0; s < 2; ++s)
    {
        EXPECT_EQ(back->GetShape(s)->m_bMarked, 0);
        EXPECT_STREQ(back->GetShape(s)->m_strName, group.GetShape(s)->m_strName);
        EXPECT_TRUE(back->GetShape(s)->IsEqual(*group.GetShape(s)));
    }
    // The second shape is 7 pixels wide and without colour: one byte per pixel and no padding, so
    // a row is 7 bytes, not 8.
    const CTexture* alpha = back->GetShape(1)->GetFrame(0);
    EXPECT_EQ(alpha->m_bColor, 0);
    EXPECT_EQ(alpha->m_nRowBytes, 7);
    EXPECT_EQ(alpha->m_nDepth, 8);
}

TEST_F(ShapeTest, CopiedShapeOwnsItsFrames)
{
    auto* src = MakeShape(2, 4, 4, true, 3);
    CMultiTexture copy(src);
    src->m_bMarked = 1;
    CMultiTexture reference(src);
    // The source goes before the comparison, so a copy that still pointed at its frames would read
    // freed memory.
    delete src;
    EXPECT_EQ(copy.m_bMarked, 0);
    EXPECT_TRUE(copy.IsEqual(reference));
    EXPECT_NE(copy.GetFrame(0)->m_pPixels, reference.GetFrame(0)->m_pPixels);
}

// Shapes are matched to find a project copy of a library shape; a false match would draw the
// wrong image.
TEST_F(ShapeTest, EqualityNeedsEveryFrameToMatch)
{
    struct Case
    {
        const char* what;
        std::function<void(CMultiTexture&)> change;
        bool equal;
    };
    // Apart from the first, the changes alter one thing in b alone. Clearing m_bColor leaves the
    // pixel bytes alike, so equality must look at the flag as well as the data.
    const Case cases[] = {
        {"identical", [](CMultiTexture&) {}, true},
        {"second frame differs", [](CMultiTexture& s) { s.GetFrame(1)->m_pPixels[5] ^= 1; }, false},
        {"extra frame", [](CMultiTexture& s) { s.m_arrFrames.Add(MakeFrame(4, 4, true, 0)); }, false},
        {"colour flag only", [](CMultiTexture& s) { s.GetFrame(0)->m_bColor = 0; }, false},
        {"first frame without pixels",
         [](CMultiTexture& s) {
             std::free(s.GetFrame(0)->m_pPixels);
             s.GetFrame(0)->m_pPixels = nullptr;
         },
         false},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<CMultiTexture> a(MakeShape(2, 4, 4, true, 11));
        std::unique_ptr<CMultiTexture> b(MakeShape(2, 4, 4, true, 11));
        c.change(*b);
        // Compared both ways round, because the extra frame or the missing pixels can be on either
        // side: 2 frames against 3, then 3 against 2.
        EXPECT_EQ(a->IsEqual(*b), c.equal) << c.what;
        EXPECT_EQ(b->IsEqual(*a), c.equal) << c.what;
    }
    // Missing pixels on both sides count as equal; the table above covers them missing on one
    // side.
    CMultiTexture noPixels1, noPixels2;
    noPixels1.m_arrFrames.Add(new CTexture);
    noPixels2.m_arrFrames.Add(new CTexture);
    EXPECT_TRUE(noPixels1.IsEqual(noPixels2));
}

namespace
{
// A stored frame: name, colour, width, height, depth, row bytes, then nPixelBytes bytes.
Bytes FrameBytes(int layout, int32_t color, int32_t width, int32_t height, int32_t rowBytes,
                 size_t nPixelBytes)
{
    CFixtureWriter w;
    return StoreWith([&](CLvArchive& ar) {
        w.Object(ar, "CTexture", layout, [&](CLvArchive& a) {
            // Depth follows from the colour flag, but row bytes come from the caller, so a case
            // can contradict its own width.
            a << CLvString("f") << color << width << height << int32_t(color ? 32 : 8) << rowBytes;
            std::vector<uint8_t> pixels(nPixelBytes, 0x42);
            // Raw bytes without a count in front: the loader has to work out the amount from the
            // header, which is why a false header matters.
            a.Write(pixels.data(), static_cast<uint32_t>(pixels.size()));
        });
        ar << kSentinel;
    });
}
} // namespace

TEST_F(ShapeTest, StoredFrameIsCheckedBeforeItsPixelsAreRead)
{
    struct Case
    {
        const char* what;
        int layout;
        int32_t color, width, height, rowBytes;
        size_t pixelBytes;
        int cause;
    };
    // Row bytes must be width times 4 for colour or times 1 for alpha: 3 wide gives 12 or 3, and 2
    // rows give 24 or 6 bytes. The 8193 case is consistent in itself, so the size limit alone can
    // refuse it. The huge case claims 8192 * 32768 bytes, 256 MiB, with 4 present. Cause 7 is for
    // the layout, 8 for the contents.
    const Case cases[] = {
        {"valid colour", 2, 1, 3, 2, 12, 24, 0},
        {"valid alpha of odd width", 2, 0, 3, 2, 3, 6, 0},
        {"zero width", 2, 1, 0, 2, 0, 0, 8},
        {"negative height", 2, 0, 4, -1, 4, 0, 8},
        {"wider than 8192", 2, 0, 8193, 1, 8193, 8193, 8},
        {"row bytes padded", 2, 1, 3, 2, 16, 32, 8},
        {"alpha rows sized as colour", 2, 0, 3, 2, 12, 24, 8},
        {"pixels cut short", 2, 1, 4, 4, 16, 63, 8},
        {"huge size claims, few bytes", 2, 1, 8192, 8192, 32768, 4, 8},
        {"older layout", 1, 1, 1, 1, 4, 4, 7},
    };
    for (const Case& c : cases)
    {
        int cause = -1;
        bool sentinelOk = false;
        std::unique_ptr<CLvObject> pOb(
            LoadOne(FrameBytes(c.layout, c.color, c.width, c.height, c.rowBytes, c.pixelBytes),
                    LV_RUNTIME_CLASS(CTexture), &cause, &sentinelOk));
        EXPECT_EQ(cause, c.cause) << c.what;
        if (c.cause == 0)
        {
            EXPECT_TRUE(sentinelOk) << c.what;
            auto* frame = static_cast<CTexture*>(pOb.get());
            ASSERT_NE(frame->m_pPixels, nullptr);
            // Last byte of the buffer, index 23 in the first case, so pixels that were not filled
            // to the end would show.
            EXPECT_EQ(frame->m_pPixels[c.pixelBytes - 1], 0x42) << c.what;
        }
    }
}

TEST_F(ShapeTest, FoldersAndShapesRefuseOtherLayouts)
{
    // Elsewhere in these tests folders are written with layout 2 and shapes with layout 1, so
    // these numbers lie just beside the accepted ones. The body, a name and a zero count, is well
    // formed, which leaves the layout as the reason to refuse.
    for (auto [name, layout] : {std::pair{"CTextureGroup", 1}, {"CTextureGroup", 3}, {"CMultiTexture", 2}})
    {
        CFixtureWriter w;
        const Bytes bytes = StoreWith([&](CLvArchive& ar) {
            w.Object(ar, name, layout, [](CLvArchive& a) {
                a << CLvString("x");
                a.WriteCount(0);
            });
        });
        int cause = 0;
        std::unique_ptr<CLvObject> pOb(LoadOne(bytes, nullptr, &cause));
        EXPECT_EQ(cause, 7) << name << " layout " << layout;
    }
}

// A frame referred to from two shapes would be deleted by both.
TEST_F(ShapeTest, FrameSharedByTwoShapesIsRefused)
{
    std::unique_ptr<CTexture> frame(MakeFrame(2, 2, true, 0));
    CFixtureWriter w;
    const Bytes bytes = StoreWith([&](CLvArchive& ar) {
        w.Object(ar, "CTextureGroup", 2, [&](CLvArchive& a) {
            a << CLvString("g");
            a.WriteCount(2);
            for (int s = 0; s < 2; ++s)
            {
                w.Object(a, "CMultiTexture", 1, [&](CLvArchive& b) {
                    b << CLvString("s");
                    b.WriteCount(1);
                    // The first pass stores the frame in full, the second a reference back to it,
                    // so both shapes would end up with the same pointer.
                    b << static_cast<const CLvObject*>(frame.get());
                });
            }
        });
    });
    int cause = 0;
    std::unique_ptr<CLvObject> pOb(LoadOne(bytes, nullptr, &cause));
    EXPECT_EQ(cause, 5);
    EXPECT_EQ(pOb, nullptr);
}

TEST_F(ShapeTest, FolderListLookups)
{
    CLvObArray groups;
    // Declared after the array, so it is destroyed first, while the array still exists.
    StOwnedArray owner(groups);
    groups.Add(new CTextureGroup);
    groups.Add(MakeFolder({1, 2}, 0));
    auto* second = static_cast<CTextureGroup*>(groups[1])->GetShape(1);
    int f = -1, s = -1;
    ASSERT_TRUE(CTextureGroup::FindShape(groups, second, f, s));
    EXPECT_EQ(f, 1);
    EXPECT_EQ(s, 1);
    CMultiTexture stranger;
    EXPECT_FALSE(CTextureGroup::FindShape(groups, &stranger, f, s));
    EXPECT_EQ(CTextureGroup::ShapeAt(groups, 1, 1), second);
    // The empty folder, one past the last shape, one past the last folder, then a negative folder
    // and a negative index.
    for (auto [folder, index] : {std::pair{0, 0}, {1, 2}, {2, 0}, {-1, 0}, {1, -1}})
        EXPECT_EQ(CTextureGroup::ShapeAt(groups, folder, index), nullptr) << folder << "," << index;
    // With -1 the empty folder 0 is passed over and the first shape of folder 1 is the answer.
    // With 1, that folder's own shapes do not count and folder 0 has none.
    EXPECT_EQ(CTextureGroup::FirstShape(groups, -1), static_cast<CTextureGroup*>(groups[1])->GetShape(0));
    EXPECT_EQ(CTextureGroup::FirstShape(groups, 1), nullptr);
}
