/*
 * Checks how the pixel frames of particle shapes become OpenGL textures, and how shapes are found,
 * copied and dropped between library and project. Tests put shapes into the arrays of m_app, call
 * a build method that fills parallel arrays of texture names, then read the images back through
 * ReadTexture. One offscreen context serves the whole suite and has to be current for every build,
 * readback and destroy. The last tests deal mainly with shape pointers and project bookkeeping
 * instead of pixels.
 */
#include "CEmParticleType.h"
#include "CEmitterType.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "COffscreenContext.h"
#include "CTexture.h"
#include "CTextureGroup.h"
#include "LvGL.h"
#include "support_global.h"
#include "support_templates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
// Textures are made in a display-less context and read back with glGetTexImage.
class ShapeTextureTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Both variables have to go before the context is constructed, or it could still find a
        // display server.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        sm_pContext = new COffscreenContext;
    }
    static void TearDownTestSuite()
    {
        // The context is released from this thread first, so that it is not deleted while current.
        COffscreenContext::ReleaseCurrent();
        delete sm_pContext;
        sm_pContext = nullptr;
    }
    void SetUp() override { sm_pContext->MakeCurrent(); }
    void TearDown() override
    {
        // Texture names live in the context shared by the suite, so leftovers would outlast the
        // test that made them. This runs before m_global is destroyed, while the arrays still hold
        // the names.
        m_app.DestroyParticleTextures(0, 0);
        m_app.DestroyParticleTextures(0, 1);
        m_app.DestroyLocalTextures();
    }

    static CMultiTexture* Shape(CTexture* frame)
    {
        auto* shape = new CMultiTexture;
        shape->m_arrFrames.Add(frame);
        return shape;
    }
    // The copy has no bounds check, so bytes must fit the allocated image: four per pixel for a
    // colour frame, one for an alpha frame. A 3 x 2 colour frame takes 24.
    static CTexture* Frame(int width, int height, bool color, std::vector<uint8_t> bytes)
    {
        auto* frame = new CTexture;
        frame->AllocatePixels(width, height, color);
        std::copy(bytes.begin(), bytes.end(), frame->m_pPixels);
        return frame;
    }

    static COffscreenContext* sm_pContext;
    StTestGlobal m_global;
};
COffscreenContext* ShapeTextureTest::sm_pContext = nullptr;

struct TexImage
{
    int width = 0;
    int height = 0;
    GLint internalFormat = 0;
    std::vector<uint8_t> bytes;
};

// Leaves the texture bound. The caller must pass a bytesPerPixel that matches format, 1 for
// GL_ALPHA or GL_LUMINANCE and 4 for GL_RGBA, because it sizes the buffer OpenGL writes into.
TexImage ReadTexture(uint32_t name, GLenum format, int bytesPerPixel)
{
    TexImage img;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &img.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &img.height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &img.internalFormat);
    img.bytes.resize(static_cast<size_t>(img.width * img.height * bytesPerPixel));
    // The default alignment of 4 pads rows: a 3 x 2 one-byte image would write 4 + 3 = 7 bytes
    // into a buffer of 6.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // A texture with no image reports zero width and height, so there is nothing to fetch.
    if (!img.bytes.empty())
        glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, img.bytes.data());
    return img;
}
} // namespace

TEST_F(ShapeTextureTest, LibraryFramesAreNumberedInFolderShapeFrameOrder)
{
    auto* first = new CTextureGroup;
    first->m_arrShapes.Add(MakeShape(1, 2, 2, true, 0));
    first->m_arrShapes.Add(MakeShape(2, 2, 2, true, 10));
    auto* second = new CTextureGroup;
    for (int frames : {1, 1, 3})
        second->m_arrShapes.Add(MakeShape(frames, 2, 2, false, 20 + frames));
    m_app.m_arrTextureGroups.Add(first);
    m_app.m_arrTextureGroups.Add(second);

    m_app.BuildParticleTextures(0);
    // The folders hold 1 + 2 and 1 + 1 + 3 frames, 8 in all, and each frame gets one name in both
    // arrays.
    ASSERT_EQ(m_app.m_arrLibTexColor.GetSize(), 8);
    ASSERT_EQ(m_app.m_arrLibTexLum.GetSize(), 8);
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_TRUE(glIsTexture(m_app.m_arrLibTexColor[k])) << k;
        EXPECT_TRUE(glIsTexture(m_app.m_arrLibTexLum[k])) << k;
    }
    // The first folder takes indexes 0 to 2, so the second folder's shapes start at 3, 4 and 5.
    EXPECT_EQ(m_app.TexturePointerToIndex(second->GetShape(1), 0, 0), 4);
    EXPECT_EQ(m_app.TexturePointerToIndex(second->GetShape(2), 0, 0), 5);
    EXPECT_EQ(m_app.TexturePointerToIndex(first->GetShape(1), 0, 0), 1);
    CMultiTexture stranger;
    // An unknown shape gives 0, which is also the index of the very first frame, so the result
    // alone cannot tell them apart.
    EXPECT_EQ(m_app.TexturePointerToIndex(&stranger, 0, 0), 0);
    EXPECT_EQ(m_app.TexturePointerToIndex(second->GetShape(1), 1, 0), 0); // not a project shape
    EXPECT_EQ(m_app.m_arrBrowseTexColor.GetSize(), 0);

    // The frame at index 6 is the second frame of the last shape: an alpha frame.
    const CTexture* frame = second->GetShape(2)->GetFrame(1);
    const TexImage img = ReadTexture(m_app.m_arrLibTexColor[6], GL_ALPHA, 1);
    EXPECT_EQ(img.internalFormat, GL_ALPHA8);
    EXPECT_EQ(img.bytes, std::vector<uint8_t>(frame->m_pPixels, frame->m_pPixels + 4));

    // A rebuild gives up the old names before making new ones.
    const uint32_t oldName = m_app.m_arrLibTexColor[7];
    // Takes over the shape leaving the array, so that it is still freed at the end of the test.
    std::unique_ptr<CMultiTexture> removed(first->GetShape(0));
    first->m_arrShapes.RemoveAt(0);
    m_app.BuildParticleTextures(0);
    EXPECT_EQ(m_app.m_arrLibTexColor.GetSize(), 7);
    m_app.DestroyParticleTextures(0, 0);
    EXPECT_EQ(m_app.m_arrLibTexColor.GetSize(), 0);
    // Checked only after the destroy, since OpenGL may hand a freed name out again during the
    // rebuild.
    EXPECT_FALSE(glIsTexture(oldName));
}

TEST_F(ShapeTextureTest, BrightnessOfColourFramesFollowsTheWeightedSum)
{
    struct Case
    {
        uint8_t r, g, b, a, expected;
    };
    // The values fit weights of 0.299, 0.587 and 0.114 scaled by alpha / 255. For {200, 100, 50,
    // 255} that is 59.8 + 58.7 + 5.7 = 124.2, giving 124; white at alpha 128 gives 128, and zero
    // alpha gives 0 whatever the colour.
    const Case cases[] = {
        {255, 255, 255, 128, 128}, {200, 100, 50, 255, 124}, {0, 0, 0, 255, 0},
        {255, 0, 0, 255, 76},      {10, 20, 30, 0, 0},       {255, 255, 255, 255, 255},
    };
    std::vector<uint8_t> rgba;
    for (const Case& c : cases)
        rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    // Six pixels in a 3 x 2 frame: rows of 12 bytes, not a multiple of four pixels wide in
    // the luminance image, so a default unpack alignment would shear it.
    auto* group = new CTextureGroup;
    group->m_arrShapes.Add(Shape(Frame(3, 2, true, rgba)));
    group->m_arrShapes.Add(Shape(Frame(3, 2, false, {1, 2, 3, 4, 5, 6})));
    m_app.m_arrBrowseTextureGroups.Add(group);

    // Argument 1 fills the browse arrays and 0 the library ones; the last check of this test
    // confirms the library side stays empty.
    m_app.BuildParticleTextures(1);
    ASSERT_EQ(m_app.m_arrBrowseTexLum.GetSize(), 2);
    const TexImage lum = ReadTexture(m_app.m_arrBrowseTexLum[0], GL_LUMINANCE, 1);
    EXPECT_EQ(lum.internalFormat, GL_LUMINANCE8);
    ASSERT_EQ(lum.bytes.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(lum.bytes[i], cases[i].expected) << i;
    const TexImage color = ReadTexture(m_app.m_arrBrowseTexColor[0], GL_RGBA, 4);
    EXPECT_EQ(color.internalFormat, GL_RGBA8);
    EXPECT_EQ(color.bytes, rgba);
    // An alpha frame's luminance image is its own bytes.
    EXPECT_EQ(ReadTexture(m_app.m_arrBrowseTexLum[1], GL_LUMINANCE, 1).bytes,
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(m_app.m_arrLibTexColor.GetSize(), 0);
}

TEST_F(ShapeTextureTest, ProjectFramesGetAnAlphaPassTexture)
{
    m_app.m_arrProjShapes.Add(Shape(Frame(1, 2, true, {9, 9, 9, 40, 9, 9, 9, 250})));
    m_app.m_arrProjShapes.Add(Shape(Frame(3, 1, false, {7, 8, 9})));
    m_app.m_arrProjShapes.Add(Shape(new CTexture)); // a frame without an image
    m_app.BuildLocalTextures();
    ASSERT_EQ(m_app.m_arrProjTexAlpha.GetSize(), 3);
    const TexImage colourAlpha = ReadTexture(m_app.m_arrProjTexAlpha[0], GL_ALPHA, 1);
    EXPECT_EQ(colourAlpha.internalFormat, GL_ALPHA8);
    // Only the fourth byte of each RGBA pixel survives.
    EXPECT_EQ(colourAlpha.bytes, (std::vector<uint8_t>{40, 250}));
    // An alpha frame gets a 2 x 2 black image here, whatever its own size; its real bytes are in
    // the colour array.
    const TexImage black = ReadTexture(m_app.m_arrProjTexAlpha[1], GL_LUMINANCE, 1);
    EXPECT_EQ(black.width, 2);
    EXPECT_EQ(black.height, 2);
    EXPECT_EQ(black.bytes, std::vector<uint8_t>(4, 0));
    EXPECT_EQ(ReadTexture(m_app.m_arrProjTexColor[1], GL_ALPHA, 1).bytes, (std::vector<uint8_t>{7, 8, 9}));
    for (const CLvDWordArray* names :
         {&m_app.m_arrProjTexColor, &m_app.m_arrProjTexLum, &m_app.m_arrProjTexAlpha})
    {
        // This must precede ReadTexture: a generated name counts as a texture only once bound, and
        // the readback binds it. The frame without an image still takes a slot in all three
        // arrays, which keeps their indexes aligned.
        EXPECT_TRUE(glIsTexture((*names)[2]));
        EXPECT_EQ(ReadTexture((*names)[2], GL_LUMINANCE, 1).width, 0);
    }
    EXPECT_EQ(m_app.TexturePointerToIndex(static_cast<CMultiTexture*>(m_app.m_arrProjShapes[2]), 1, 0), 2);
}

TEST_F(ShapeTextureTest, AdjustLocalTexturesSharesOneProjectCopyPerImage)
{
    m_app.m_arrTextureGroups.Add(MakeFolder({1, 2}, 0));
    // The second shape of the folder, with two frames.
    CMultiTexture* libShape = CTextureGroup::ShapeAt(m_app.m_arrTextureGroups, 0, 1);
    auto* t = new CEmitterType;
    for (int i = 0; i < 2; ++i)
    {
        auto* pt = new CEmParticleType;
        pt->m_pShape = libShape;
        t->m_arrParticleTypes.Add(pt);
    }
    m_app.m_arrProjEmitterTypes.Add(t);
    m_app.AdjustLocalTextures(t);
    ASSERT_EQ(m_app.m_arrProjShapes.GetSize(), 1);
    CMultiTexture* copy = static_cast<CMultiTexture*>(m_app.m_arrProjShapes[0]);
    EXPECT_NE(copy, libShape);
    EXPECT_EQ(t->GetParticleType(0)->m_pShape, copy);
    EXPECT_EQ(t->GetParticleType(1)->m_pShape, copy);
    // One shared copy of two frames makes 2 names; a copy per particle type would have made 4.
    EXPECT_EQ(m_app.m_arrProjTexColor.GetSize(), 2);

    // A single particle type whose image is already there is pointed at it, no rebuild.
    const uint32_t name = m_app.m_arrProjTexColor[0];
    CEmParticleType single;
    single.m_pShape = libShape;
    m_app.AdjustLocalTextures(&single);
    EXPECT_EQ(single.m_pShape, copy);
    EXPECT_EQ(m_app.m_arrProjTexColor[0], name);

    int folder = -1, index = -1;
    // The match is by image and not by pointer: the project copy is a different object, yet it
    // leads back to folder 0, shape 1.
    EXPECT_EQ(m_app.GlobalTextureExists(copy, folder, index), 1);
    EXPECT_EQ(folder, 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(m_app.LocalTextureExists(libShape), copy);
    std::unique_ptr<CMultiTexture> other(MakeShape(3, 2, 2, true, 200));
    EXPECT_EQ(m_app.GlobalTextureExists(other.get(), folder, index), 0);
    EXPECT_EQ(m_app.LocalTextureExists(other.get()), nullptr);
}

TEST_F(ShapeTextureTest, RemoveLocalEmitterTypeKeepsShapesOthersStillUse)
{
    for (int i = 0; i < 3; ++i)
        m_app.m_arrProjShapes.Add(MakeShape(1, 2, 2, true, 30 * i));
    auto shape = [](int i) { return static_cast<CMultiTexture*>(m_app.m_arrProjShapes[i]); };
    // Both pointers are fetched before the removal, because the lambda looks shapes up by current
    // index and those indexes shift.
    CMultiTexture* shared = shape(0);
    CMultiTexture* unused = shape(2);
    auto makeTemplate = [](std::vector<CMultiTexture*> shapes) {
        auto* t = new CEmitterType;
        for (CMultiTexture* s : shapes)
        {
            auto* pt = new CEmParticleType;
            pt->m_pShape = s;
            t->m_arrParticleTypes.Add(pt);
        }
        m_app.m_arrProjEmitterTypes.Add(t);
        return t;
    };
    // Shape 0 is shared with the second template, while shape 1 is listed twice by this one alone
    // and so must go exactly once.
    CEmitterType* leaving = makeTemplate({shape(0), shape(1), shape(1)});
    makeTemplate({shape(0)});
    m_app.BuildLocalTextures();

    m_app.RemoveLocalEmitterType(leaving);
    ASSERT_EQ(m_app.m_arrProjShapes.GetSize(), 2);
    EXPECT_EQ(m_app.m_arrProjShapes[0], shared);
    EXPECT_EQ(m_app.m_arrProjShapes[1], unused); // nobody used it, but it was not the leaver's
    EXPECT_EQ(m_app.m_arrProjEmitterTypes.GetSize(), 1);
    // Three names were built above, so 2 shows that the texture arrays follow the shapes after a
    // removal.
    EXPECT_EQ(m_app.m_arrProjTexColor.GetSize(), 2);
}

TEST_F(ShapeTextureTest, FindFirstTextureSkipsEmptyAndSkippedFolders)
{
    EXPECT_EQ(m_app.FindFirstTexture(-1), nullptr);
    m_app.m_arrTextureGroups.Add(new CTextureGroup);
    m_app.m_arrTextureGroups.Add(MakeFolder({2}, 0));
    // -1 skips no folder; folder 0 is empty, so the search moves on to the first shape of folder
    // 1.
    EXPECT_EQ(m_app.FindFirstTexture(-1), CTextureGroup::ShapeAt(m_app.m_arrTextureGroups, 1, 0));
    // The argument names the folder to leave out, and without folder 1 only the empty one remains.
    EXPECT_EQ(m_app.FindFirstTexture(1), nullptr);
    // Clears the folders, so the next one added becomes folder 0 and is the only one there to
    // skip.
    m_app.DeleteGlobalData();
    m_app.m_arrTextureGroups.Add(MakeFolder({1}, 0));
    EXPECT_EQ(m_app.FindFirstTexture(0), nullptr);
}
