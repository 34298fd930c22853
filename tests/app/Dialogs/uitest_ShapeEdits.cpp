// The shape tab's rules without a window: users of a shape counted and redirected on
// deletion, folder deletions refused or done, the browser's drops, the display's picture and
// the frames as exported.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CLvGlobal.h"
#include "CMemDlg.h"
#include "CMultiTexture.h"
#include "CTexture.h"
#include "CTextureGroup.h"
#include "LvShapeEdits.h"
#include "support_ShapeLibrary.h"
#include "support_app.h"

namespace
{
// Checks the shape-editing rules by calling their functions directly on the global application
// state, with no window open. A test builds folders, templates and emitters through the library
// fixture, sets the selected folder and shape, calls an editing function and reads back the
// arrays, the shape pointers and the selection. A shape index of -1 stands for the folder row
// itself. The picture and export tests work on loose shapes that enter no folder, so they delete
// them themselves.
class ShapeEdits : public ::testing::Test
{
protected:
    CShapeLibraryFixture& Lib() { return *m_pLib; }
    CTextureGroup* Shapes(int f) { return static_cast<CTextureGroup*>(m_app.m_arrTextureGroups[f]); }
    void Select(int folder, int shape)
    {
        m_app.m_nSelTextureGroup = folder;
        m_app.m_nSelTexture = shape;
    }

    // The state stands before m_pLib so that the library fixture is destroyed first, while the
    // state still exists. The pointer lets a looping test drop the fixture and build a new one
    // between cases.
    CAppTestState m_state;
    std::unique_ptr<CShapeLibraryFixture> m_pLib = std::make_unique<CShapeLibraryFixture>();
};

CMultiTexture* Shape(const char* name)
{
    return LvMakeShape(name, 1, 4, 4, true);
}
} // namespace

// Kilobytes are texels times bits per texel / 8192, plus texels / 1024 once for an alpha shape and
// twice for a colour one. The terms are cut down separately, and texels are counted over all
// frames, so the products need 64 bits.
TEST_F(ShapeEdits, KilobytesStayExactPastTwoGigabytes)
{
    // Sizes only: the formula reads the first frame's size, never its pixels.
    Lib().AddShapeFolder("Big", {LvMakeShape("colour", 64, 1024, 1024, true, false),
                                 LvMakeShape("alpha", 1024, 1024, 1024, false, false)});
    Lib().AddShapeFolder("Small", {LvMakeShape("dot", 3, 16, 8, true, false)});
    const struct
    {
        int folder, shape;
        std::int64_t kb;
    } cases[] = {
        // 64 M texels: 64M x 32 / 8192 + 2 x 64M / 1024; the 32-bit product of the first term
        // is 2^31 and turns negative.
        {0, 0, 262144 + 65536 + 65536},
        // 1 G alpha texels: 1G x 8 / 8192 + 1G / 1024, the shape alone 2 GB.
        {0, 1, 1048576 + 1048576},
        // 384 texels: 384 x 32 / 8192 = 1, 384 / 1024 = 0 twice.
        {1, 0, 1},
    };
    std::int64_t total = 0;
    for (const auto& c : cases)
    {
        EXPECT_EQ(CMemDlg::ShapeKilobytes(*Shapes(c.folder)->GetShape(c.shape)), c.kb);
        total += c.kb;
    }
    EXPECT_EQ(CMemDlg::CalcLibraryTextureSize(), total);
    // The alpha shape alone takes exactly 2097152 KB, the limit compared with here; the other two
    // bring the total to 2490369.
    EXPECT_GT(total, std::int64_t{2} * 1024 * 1024);
}

// A deleted shape is replaced by the one before it, the first of several by the folder's last, and
// a folder's sole shape by the first shape of another folder. Users in the library, the project
// and the preview emitters passed in must follow, or they would point at a deleted shape.
TEST_F(ShapeEdits, DeletingAShapeRedirectsEveryUserToTheRuleReplacement)
{
    // Folder 0: a, b, c; folder 1: alone; folder 2: x. Each case deletes one shape and expects
    // its users redirected.
    const struct
    {
        const char* what;
        int folder, shape;
        const char* replacement;
        // Deleting shape 0 or 1 of three keeps the index, which then names the next shape;
        // deleting 2 falls back to 1; an emptied folder stays selected with index -1.
        int selectedAfter;
    } cases[] = {
        {"middle: the shape before", 0, 1, "a", 1},
        {"first of several: the folder's last", 0, 0, "c", 0},
        {"last: the shape before, selection back in range", 0, 2, "b", 1},
        {"alone: first shape of the first other folder", 1, 0, "a", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_pLib.reset();
        m_app.DeleteGlobalData();
        // The loop frees the objects but leaves their pointers in the array, so RemoveAll has to
        // follow before anything walks it again.
        for (int i = m_app.m_arrProjEmitterTypes.GetSize() - 1; i >= 0; --i)
            delete m_app.m_arrProjEmitterTypes[i];
        m_app.m_arrProjEmitterTypes.RemoveAll();
        m_pLib = std::make_unique<CShapeLibraryFixture>();
        CMultiTexture *a = Shape("a"), *b = Shape("b"), *cc = Shape("c"), *alone = Shape("alone"),
                      *x = Shape("x");
        Lib().AddShapeFolder("F0", {a, b, cc});
        Lib().AddShapeFolder("F1", {alone});
        Lib().AddShapeFolder("F2", {x});
        CMultiTexture* victim = Shapes(c.folder)->GetShape(c.shape);
        CEmitterGroup* folder = Lib().AddEmitterFolder("Emitters");
        CEmitterType* plain = Lib().AddTemplate(folder, "Plain", {victim, victim, x});
        CEmitterType* super = Lib().AddSuperTemplate(folder, "Super", {{victim}, {x}, {victim, victim}});
        // The super emitter's own template types are redirected but not counted.
        super->m_arrParticleTypes.Add(new CEmParticleType);
        Lib().Type(super, 0)->m_pShape = victim;
        CEmitterType* project = Lib().AddProjectTemplate({victim, x});
        // This template is added to no list here; the deletion is led to it by the preview emitter
        // passed in.
        CEmitterType* preview = Lib().MakeLooseTemplate({victim});
        CEmitter previewEmitter;
        previewEmitter.m_pEmitterType = preview;

        Select(c.folder, c.shape);
        // Plain: 2; sub-templates: 1 + 2.
        EXPECT_EQ(Lv_CountLibraryShapeUsers(
                      m_app, [&](const CMultiTexture* s) { return s == victim; }, false, nullptr),
                  5);
        ASSERT_TRUE(Lv_DeleteSelectedShape(m_app, {&previewEmitter}));
        // Detached before previewEmitter leaves scope, so that its destructor finds no template;
        // the template itself is still read below.
        previewEmitter.m_pEmitterType = nullptr;

        auto name = [](CEmParticleType* pt) {
            return std::string(pt->m_pShape != nullptr ? pt->m_pShape->m_strName : "(none)");
        };
        // Super was added second, so it is emitter 1. Its sub-templates 0 and 2 hold the victim,
        // while 1 holds x.
        CEmitter* superEmitter = folder->GetEmitter(1);
        auto* sub0 = static_cast<CEmitterType*>(superEmitter->m_arrEmitterTypes[0]);
        auto* sub2 = static_cast<CEmitterType*>(superEmitter->m_arrEmitterTypes[2]);
        for (CEmParticleType* pt :
             {Lib().Type(plain, 0), Lib().Type(plain, 1), Lib().Type(sub0, 0), Lib().Type(sub2, 1),
              Lib().Type(super, 0), Lib().Type(project, 0), Lib().Type(preview, 0)})
            EXPECT_EQ(name(pt), c.replacement);
        EXPECT_EQ(name(Lib().Type(plain, 2)), "x");
        EXPECT_EQ(m_app.m_nSelTextureGroup, c.folder);
        EXPECT_EQ(m_app.m_nSelTexture, c.selectedAfter);
    }
}

// Two things decide: whether the folder's shapes have users, and whether another folder holds a
// shape to give them. An empty second folder does not help, since it has no replacement to offer.
TEST_F(ShapeEdits, AFolderWhoseShapesAreUsedGoesOnlyWhenAnotherFolderHoldsAShape)
{
    CMultiTexture* used = Shape("used");
    Lib().AddShapeFolder("Only", {used, Shape("spare")});
    Lib().AddShapeFolder("Empty", {});
    CEmitterType* project = Lib().AddProjectTemplate({used});
    Select(0, -1);
    // Used by a project template alone: still refused, with the reason.
    const auto why = Lv_FolderDeletionRefused(m_app, {});
    ASSERT_TRUE(why.has_value());
    EXPECT_NE(why->find("no other folder holds a shape"), std::string::npos);
    EXPECT_FALSE(Lv_DeleteSelectedFolder(m_app, {}));
    EXPECT_EQ(m_app.m_arrTextureGroups.GetSize(), 2);

    // An unused folder goes even without another shape.
    Select(1, -1);
    EXPECT_FALSE(Lv_FolderDeletionRefused(m_app, {}).has_value());
    EXPECT_TRUE(Lv_DeleteSelectedFolder(m_app, {}));
    EXPECT_EQ(m_app.m_arrTextureGroups.GetSize(), 1);
    EXPECT_EQ(m_app.m_nSelTextureGroup, 0) << "the selection comes back into range";
    EXPECT_EQ(m_app.m_nSelTexture, -1);

    // Once another folder holds a shape the users move there and the folder goes.
    CMultiTexture* other = Shape("other");
    Lib().AddShapeFolder("Other", {other});
    CEmitterType* library = Lib().AddTemplate(Lib().AddEmitterFolder("E"), "T", {used});
    // A shape row is selected this time, yet the deletion goes by the folder number and takes the
    // whole folder. Other moves from folder 1 to 0 and its own row is selected.
    Select(0, 1);
    EXPECT_TRUE(Lv_DeleteSelectedFolder(m_app, {}));
    EXPECT_EQ(Lib().Type(project, 0)->m_pShape, other);
    EXPECT_EQ(Lib().Type(library, 0)->m_pShape, other);
    EXPECT_EQ(m_app.m_nSelTextureGroup, 0);
    EXPECT_EQ(m_app.m_nSelTexture, -1);
}

// Looks through project templates, the preview emitters passed in and the undo copies, leaving out
// the type being edited. The extra holders are set up one at a time and cleared again, so each
// true answer has a single cause.
TEST_F(ShapeEdits, AProjectShapeIsUsedElsewhereByAnyOtherHolder)
{
    CMultiTexture* shape = Shape("project");
    m_app.m_arrProjShapes.Add(shape);
    CEmitterType* mine = Lib().AddProjectTemplate({shape});
    CEmParticleType* edited = Lib().Type(mine, 0);
    EXPECT_FALSE(Lv_ProjectShapeUsedElsewhere(m_app, shape, edited, {}));

    // A second type of the same template.
    mine->m_arrParticleTypes.Add(new CEmParticleType);
    Lib().Type(mine, 1)->m_pShape = shape;
    EXPECT_TRUE(Lv_ProjectShapeUsedElsewhere(m_app, shape, edited, {}));
    Lib().Type(mine, 1)->m_pShape = nullptr;

    // The dialog's preview emitter with a template of its own.
    CEmitter preview;
    preview.m_pEmitterType = Lib().MakeLooseTemplate({shape});
    EXPECT_TRUE(Lv_ProjectShapeUsedElsewhere(m_app, shape, edited, {&preview}));
    preview.m_pEmitterType = nullptr;

    // An undo copy holding the shape.
    auto* undo = new CEmitter;
    undo->m_pEmitterType = Lib().MakeLooseTemplate({shape});
    m_app.m_arrUndoEmitters.Add(undo);
    EXPECT_TRUE(Lv_ProjectShapeUsedElsewhere(m_app, shape, edited, {}));
    // The template is detached and the array emptied before the emitter is deleted, so the
    // application state keeps no pointer to it.
    undo->m_pEmitterType = nullptr;
    m_app.m_arrUndoEmitters.RemoveAll();
    delete undo;
    m_app.m_arrProjShapes.RemoveAll();
    delete shape;
}

// The destination is the row above the drop line. A shape lands right after a shape row, or first
// in the folder of a folder row; a folder lands after the folder that the row belongs to. For
// example, a at {0, 0} dropped on {0, 1} goes after b, giving b a c with a at index 1.
TEST_F(ShapeEdits, DropsMoveShapesAndFoldersAndSetTheSelection)
{
    using R = SShapeRowRef;
    const struct
    {
        const char* what;
        R source;
        std::optional<R> destination;
        bool moved;
        const char* order; // folders by name, shapes in brackets
        int selFolder, selShape;
    } cases[] = {
        {"shape down within its folder", {0, 0}, R{0, 1}, true, "A[b a c] B[d]", 0, 1},
        {"shape up within its folder", {0, 2}, R{0, 0}, true, "A[a c b] B[d]", 0, 1},
        {"shape to the top of its folder", {0, 2}, R{0, -1}, true, "A[c a b] B[d]", 0, 0},
        {"shape onto its own row", {0, 1}, R{0, 1}, true, "A[a b c] B[d]", 0, 1},
        {"shape into another folder's top", {0, 1}, R{1, -1}, true, "A[a c] B[b d]", 1, 0},
        {"shape after another folder's shape", {0, 0}, R{1, 0}, true, "A[b c] B[d a]", 1, 1},
        {"shape above the first row", {0, 1}, std::nullopt, false, "A[a b c] B[d]", 9, 9},
        {"folder above the first row", {1, -1}, std::nullopt, true, "B[d] A[a b c]", 0, -1},
        {"folder after a later folder", {0, -1}, R{1, -1}, true, "B[d] A[a b c]", 1, -1},
        {"folder after a later folder's shape", {0, -1}, R{1, 0}, true, "B[d] A[a b c]", 1, -1},
        {"folder on its own shape rows", {0, -1}, R{0, 2}, false, "A[a b c] B[d]", 9, 9},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_pLib.reset();
        m_app.DeleteGlobalData();
        m_pLib = std::make_unique<CShapeLibraryFixture>();
        Lib().AddShapeFolder("A", {Shape("a"), Shape("b"), Shape("c")});
        Lib().AddShapeFolder("B", {Shape("d")});
        // Neither 9 is a valid index in this library, so a refused drop that wrote to the outputs
        // would show up in the comparison.
        int selFolder = 9, selShape = 9;
        EXPECT_EQ(Lv_DropShapeRow(m_app.m_arrTextureGroups, c.source, c.destination, selFolder, selShape),
                  c.moved);
        std::string order;
        for (int f = 0; f < m_app.m_arrTextureGroups.GetSize(); ++f)
        {
            order += (f ? " " : "") + std::string(Shapes(f)->m_strName) + "[";
            for (int s = 0; s < Shapes(f)->m_arrShapes.GetSize(); ++s)
                order += (s ? " " : "") + std::string(Shapes(f)->GetShape(s)->m_strName);
            order += "]";
        }
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(selFolder, c.selFolder);
        EXPECT_EQ(selShape, c.selShape);
    }
}

// A template gives one row however many of its types hold the shape, so Twice appears once. A
// super emitter is searched by sub-template, so Super appears for its first and third. Rows follow
// folder order, then template order.
TEST_F(ShapeEdits, UsersListGivesOneRowPerTemplateAndPerSuperSubTemplate)
{
    CMultiTexture* s = Shape("s");
    CMultiTexture* other = Shape("o");
    Lib().AddShapeFolder("F", {s, other});
    CEmitterGroup* a = Lib().AddEmitterFolder("A");
    Lib().AddTemplate(a, "Twice", {s, s});
    Lib().AddSuperTemplate(a, "Super", {{s}, {other}, {s, other}});
    Lib().AddTemplate(Lib().AddEmitterFolder("Unused"), "Other", {other});
    CEmitterGroup* c = Lib().AddEmitterFolder("C");
    Lib().AddTemplate(c, "Last", {other, s});

    const std::vector<SShapeUser> users = Lv_ListShapeUsers(m_app, s);
    std::vector<std::string> rows;
    for (const auto& u : users)
        rows.push_back(u.strFolder + "/" + u.strTemplate);
    EXPECT_EQ(rows, (std::vector<std::string>{"A/Twice", "A/Super", "A/Super", "C/Last"}));
}

// One factor enlarges the frame in both directions until it fits the pane, and a pane pixel takes
// the texel at its position divided by that factor. The last texel column and row, and the pane
// beyond the frame, are drawn grey.
TEST_F(ShapeEdits, DisplayScalesTinyFramesKeepingTheirAspect)
{
    auto pixel = [](const std::vector<std::uint32_t>& p, int w, int x, int y) {
        return p[static_cast<size_t>(y * w + x)] & 0xffffff;
    };
    const std::uint32_t grey = 0x606060;

    // A 2 x 1 colour frame in a 10 x 10 pane: 10 wide, 5 high; texel 0 fills the left half of
    // the top five rows, the last column and row of texels draw grey.
    CMultiTexture* wide = LvMakeShape("wide", 1, 2, 1, true);
    const unsigned char texels[8] = {255, 0, 0, 255, 0, 255, 0, 128};
    std::copy(texels, texels + 8, wide->GetFrame(0)->m_pPixels);
    auto p = Lv_LayoutShapeFrame(wide->GetFrame(0), 10, 10, false);
    EXPECT_EQ(pixel(p, 10, 0, 0), grey) << "a one-texel-high frame is all bottom edge";

    // 4 x 2 colour: rows 0..4 texel row 0, u = x / 2.5.
    CMultiTexture* small = LvMakeShape("small", 1, 4, 2, true, true, 0);
    unsigned char* px = small->GetFrame(0)->m_pPixels;
    px[0] = 255, px[3] = 255;                       // (0,0) opaque red
    px[4] = 0, px[5] = 0, px[6] = 255, px[7] = 128; // (1,0) half blue
    p = Lv_LayoutShapeFrame(small->GetFrame(0), 10, 10, false);
    EXPECT_EQ(pixel(p, 10, 0, 0), 0xff0000u);
    EXPECT_EQ(pixel(p, 10, 3, 0), 0x000080u) << "u = 3 / 2.5 = 1: half blue, darkened by its alpha";
    EXPECT_EQ(pixel(p, 10, 9, 0), grey) << "right edge";
    EXPECT_EQ(pixel(p, 10, 0, 3), grey) << "bottom texel row";
    EXPECT_EQ(pixel(p, 10, 0, 7), grey) << "beyond the shape";

    // With the checkerboard a transparent texel shows (255, bg, bg), bg by the 8-pixel squares.
    CMultiTexture* clear = LvMakeShape("clear", 1, 4, 4, true, true, 0);
    p = Lv_LayoutShapeFrame(clear->GetFrame(0), 40, 40, true);
    EXPECT_EQ(pixel(p, 40, 16, 0), 0xffb3b3u) << "x / 8 = 2, y / 8 = 0: bg 179";
    EXPECT_EQ(pixel(p, 40, 10, 0), 0xffe6e6u) << "x / 8 = 1, y / 8 = 0: bg 230";
    p = Lv_LayoutShapeFrame(clear->GetFrame(0), 40, 40, false);
    EXPECT_EQ(pixel(p, 40, 10, 0), 0u);

    // 2 x 3 alpha-only: taller than wide, so x is squeezed by 2/3.
    CMultiTexture* tall = LvMakeShape("tall", 1, 2, 3, false, true, 100);
    p = Lv_LayoutShapeFrame(tall->GetFrame(0), 9, 9, false);
    // 100 is 0x64: without the checkerboard an alpha-only byte is drawn as grey at full value, not
    // darkened by itself.
    EXPECT_EQ(pixel(p, 9, 0, 0), 0x646464u);
    EXPECT_EQ(pixel(p, 9, 3, 0), grey) << "u = 3 / 3 = 1, the last column";
    p = Lv_LayoutShapeFrame(tall->GetFrame(0), 9, 9, true);
    // (100 * 100 + 255 * 155) / 255 = 194, (100 * 100 + 179 * 155) / 255 = 148
    EXPECT_EQ(pixel(p, 9, 0, 0), 0xc29494u);

    // Frames without pixels, or fewer row bytes than their width needs, draw nothing.
    CMultiTexture* empty = LvMakeShape("empty", 1, 8, 8, true, false);
    p = Lv_LayoutShapeFrame(empty->GetFrame(0), 4, 4, true);
    EXPECT_EQ(pixel(p, 4, 1, 1), 0u);
    // Four colour texels need 16 bytes a row, so 3 makes the frame unusable although its pixels
    // are still allocated.
    small->GetFrame(0)->m_nRowBytes = 3;
    EXPECT_FALSE(Lv_FrameHasPixels(small->GetFrame(0)));
    EXPECT_TRUE(Lv_LayoutShapeFrame(nullptr, 0, 0, false).empty());
    for (CMultiTexture* s : {wide, small, clear, tall, empty})
        delete s;
}

// A one-byte alpha frame is widened to four bytes a texel by repeating the byte: 3 x 2 texels
// become 24 bytes of 7. Rows are packed without padding, and a frame without pixels gives an empty
// result.
TEST_F(ShapeEdits, ExportedFramesAreRgbaOfTheirOwnSize)
{
    CMultiTexture* alpha = LvMakeShape("a", 1, 3, 2, false, true, 7);
    const std::vector<std::uint8_t> rgba = Lv_FrameToRgba(*alpha->GetFrame(0));
    ASSERT_EQ(rgba.size(), 3u * 2 * 4);
    EXPECT_EQ(rgba, std::vector<std::uint8_t>(24, 7));
    CMultiTexture* color = LvMakeShape("c", 1, 5, 1, true, true, 9);
    EXPECT_EQ(Lv_FrameToRgba(*color->GetFrame(0)).size(), 20u);
    CMultiTexture* none = LvMakeShape("n", 1, 5, 1, true, false);
    EXPECT_TRUE(Lv_FrameToRgba(*none->GetFrame(0)).empty());
    for (CMultiTexture* s : {alpha, color, none})
        delete s;
}
