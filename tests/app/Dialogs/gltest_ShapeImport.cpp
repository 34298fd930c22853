// The shape tab's import in a small host with a real emitter preview: the scripted size and
// frames dialogs on generated pictures and movies, Cancel at each step, hostile files, and a
// project import that replaces only the shape the edited particle type alone used.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include "CChangeShapeTab.h"
#include "CDialog.h"
#include "CEmParticleType.h"
#include "CEmitterType.h"
#include "CImagePreviewView.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "CPreviewView.h"
#include "CShapeSizeDlg.h"
#include "CTexture.h"
#include "CTextureGroup.h"
#include "LControls.h"
#include "LDialogBox.h"
#include "LWindow.h"
#include "LvEmitterDialogClasses.h"
#include "LvEmitterDialogHost.h"
#include "LvKeyArrays.h"
#include "UModalScript.h"
#include "support_QtApp.h"
#include "support_ShapeFixtures.h"
#include "support_app.h"
#include "GLPaneWidget.h"

namespace
{
// The id of the picture pane inside the size dialog, used by PreviewOf.
constexpr PaneIDT kPreviewPane = LvFourCC("wnsh");

// What the tab needs of the emitter dialog, around a real preview.
class CTestShapeHost : public LView, public IEmitterDialogHost
{
public:
    CTestShapeHost(const SPaneSpec& spec, LView* super) : LView(spec, super) {}
    // Decides whether an import goes to the library or to the project; the project test turns
    // m_bLibrary off.
    bool EditsLibraryEmitter() const override { return m_bLibrary; }
    // There is no edited emitter, hierarchy table or commander in this host, so those questions
    // are answered with null.
    CEmitter* EditedEmitter() const override { return nullptr; }
    CPreviewView* DialogPreview() const override { return m_pPreview; }
    CTreeTable* HierarchyTable() const override { return nullptr; }
    LCommander* DialogCommander() override { return nullptr; }
    bool PreviewAll() const override { return true; }
    // The first particle type counts as selected and no free emitter does.
    int SelectedParticleTypeIndex() const override { return 0; }
    int SelectedFreeEmitterIndex() const override { return -1; }
    // Counts the calls, so a test can see that the tab told its host about a new shape.
    void ShowParticleTypeShape() override { ++m_nShapeShown; }
    void UpdateParticlesPreview() override {}

    // Set by the fixture after construction, because the preview needs the host as its parent
    // view.
    CPreviewView* m_pPreview = nullptr;
    bool m_bLibrary = true;
    int m_nShapeShown = 0;
};

// Builds a window with the host, a preview and the shape tab, and resets the globals an import
// reads or changes. The tests queue their answers first and then call OnButtonAddTexture, which
// runs the whole import.
class ShapeTabImport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display";
        // The classes are registered before any pane or dialog of theirs is made.
        Lv_RegisterEmitterDialogClasses();
        ASSERT_EQ(m_app.LoadLibrary(StarterLibraryPath().c_str()), 1);
        m_app.SelectFirstEmitter();
        m_app.m_bPreviewDirty = 1;
        m_app.m_nSelTextureGroup = 0;
        m_app.m_nSelTexture = 0;
        // Cleared so that a test can tell whether the import marked the library as changed.
        m_app.m_bLibraryShapesChanged = 0;
        m_app.m_nMaxTextureSize = 4096;
        m_pWindow =
            std::make_unique<LWindow>(LvMakePaneSpec(LvFourCC("wind"), 1, QRect(0, 0, 860, 400), "Shapes"));
        // The host, preview and tab are made with new and given a parent view; the fixture itself
        // only resets the window.
        m_pHost = new CTestShapeHost(
            LvMakePaneSpec(LvFourCC("view"), LvFourCC("host"), QRect(0, 0, 860, 400)), m_pWindow.get());
        m_pHost->m_pPreview =
            new CPreviewView(LvMakePaneSpec(CPreviewView::class_ID, LvFourCC("rit1"), QRect(0, 0, 200, 160),
                                            "AGL_RGBA AGL_DOUBLEBUFFER"),
                             m_pHost);
        m_pTab = new CChangeShapeTab(
            LvMakePaneSpec(CChangeShapeTab::class_ID, LvFourCC("vshp"), QRect(210, 0, 640, 380)), m_pHost);
        m_pWindow->Show();
        QApplication::processEvents();
        // Made last and dropped before the window in TearDown.
        m_script = std::make_unique<StModalScript>();
    }
    void TearDown() override
    {
        // The hook is static and outlives the test. One test's hook refers to its local variables,
        // so it must not be left in place.
        CChangeShapeTab::ImportProgressHook() = {};
        m_script.reset();
        m_pWindow.reset();
    }

    CTextureGroup* Folder() { return static_cast<CTextureGroup*>(m_app.m_arrTextureGroups[0]); }
    int Shapes() { return Folder()->m_arrShapes.GetSize(); }
    // The folder must not be empty: with no shapes this would ask for index -1.
    CMultiTexture* LastShape() { return Folder()->GetShape(Shapes() - 1); }

    CAppTestState m_state;
    StShapeFixtureDir m_dir;
    std::unique_ptr<LWindow> m_pWindow;
    CTestShapeHost* m_pHost = nullptr;
    CChangeShapeTab* m_pTab = nullptr;
    std::unique_ptr<StModalScript> m_script;
};

CImagePreviewView* PreviewOf(LDialogBox& d)
{
    return d.FindRequiredPane<CImagePreviewView>(kPreviewPane);
}

// The preview's rows are bottom first; the frame's top first.
std::vector<std::uint8_t> Upright(const std::vector<std::uint8_t>& rows, int w, int h)
{
    // The buffer must hold h rows of w texels at four bytes each. For a height of 64, output row 0
    // is taken from row 63 and row 63 from row 0.
    std::vector<std::uint8_t> out(rows.size());
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
        std::copy_n(rows.data() + (h - 1 - y) * row, row, out.data() + y * row);
    return out;
}
} // namespace

TEST_F(ShapeTabImport, LibraryImportOfACroppedColourKeyedPng)
{
    LvWritePng(m_dir.File("disc.png"), LvShapeTestPicture(300, 200, true));
    const int before = Shapes();
    UModalScript::PushFile(m_dir.File("disc.png"));
    // Filled by the last step and compared with the stored frame after the dialog has closed.
    std::vector<std::uint8_t> previewBytes;
    std::string sizeText;
    // The three steps run in this order on the same dialog: set up the crop, make it, then read
    // the result.
    LvScriptDialog(CShapeSizeDlg::kResID,
                   {[](LDialogBox& d) {
                        // A 300 x 200 picture starts at 256 x 128.
                        auto* dlg = dynamic_cast<CShapeSizeDlg*>(&d);
                        ASSERT_NE(dlg, nullptr);
                        EXPECT_EQ(dlg->m_nTextureWidth, 256);
                        EXPECT_EQ(dlg->m_nTextureHeight, 128);
                        // Popup items count from 1 and double each time: 16, 32, 64.
                        LvPickPopupItem(d, LvFourCC("LSTw"), 3); // 64
                        LvPickPopupItem(d, LvFourCC("LSTh"), 3);
                        LvClickPane(d, LvFourCC("RDfc"));
                        LvClickPane(d, LvFourCC("RDcr"));
                        // The step shows the dialog itself, because mouse events and the picture
                        // need an exposed window.
                        d.Show();
                        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.GetWidget()));
                        QWidget* gl = PreviewOf(d)->GetGLWidget();
                        // Only hovers, so the picture shows the dialog with the pointer over the
                        // image before anything is cropped.
                        QTest::mouseMove(gl, QPoint(140, 70));
                        QTest::qWait(100);
                        PreviewOf(d)->DrawNow();
                        SaveDialogPicture(d.GetWidget()->grab().toImage(), "shape_size_dialog_crop.png");
                    },
                    [](LDialogBox& d) {
                        // This click makes the crop. It can be done once, so the crop button is
                        // off afterwards.
                        QTest::mouseClick(PreviewOf(d)->GetGLWidget(), Qt::LeftButton, {}, QPoint(140, 70));
                        EXPECT_FALSE(d.FindRequiredPane<LControl>(LvFourCC("RDcr"))->IsEnabled());
                        // After the crop of 64 x 64 the popups offer 16 to 64.
                        EXPECT_EQ(d.FindRequiredPane<LPopupButton>(LvFourCC("LSTw"))->GetMenuItemCount(), 3);
                        LvClickPane(d, LvFourCC("RDtc"));
                    },
                    [&](LDialogBox& d) {
                        // Read last, after both the crop and the colour key, so these are the
                        // bytes OK is about to store.
                        previewBytes = Upright(PreviewOf(d)->GetPixels(), 64, 64);
                        sizeText = d.FindRequiredPane(LvFourCC("TXsz"))->GetDescriptor();
                    }},
                   msg_OK);
    // Runs the file choice, the dialog and the import; the script above is used up when it
    // returns.
    m_pTab->OnButtonAddTexture();

    // An empty message means the import met no error.
    EXPECT_EQ(m_pTab->m_strImportMessage, "");
    EXPECT_EQ(sizeText, "Cropped Image is 64 x 64");
    ASSERT_EQ(Shapes(), before + 1);
    CMultiTexture* shape = LastShape();
    EXPECT_STREQ(shape->m_strName.GetData(), "disc.png");
    ASSERT_EQ(shape->GetFrameCount(), 1);
    const CTexture* f = shape->GetFrame(0);
    EXPECT_EQ(f->m_nWidth, 64);
    EXPECT_EQ(f->m_nHeight, 64);
    EXPECT_EQ(f->m_bColor, 1);
    // The colour key took the black background away; what the preview showed is what is stored.
    ASSERT_EQ(previewBytes.size(), f->GetImageBytes());
    EXPECT_TRUE(std::equal(previewBytes.begin(), previewBytes.end(), f->m_pPixels));
    EXPECT_EQ(m_app.m_bLibraryShapesChanged, 1);
    // The new shape goes to the end of the folder and becomes the selected one.
    EXPECT_EQ(m_app.m_nSelTexture, Shapes() - 1);
    EXPECT_EQ(m_app.m_arrLibTexColor.GetSize() > 0, true);
}

TEST_F(ShapeTabImport, PreviewShowsTheImportsBytesInEveryMode)
{
    const lvmedia::RgbaImage picture = LvShapeTestPicture(90, 70, true, 20);
    LvWritePng(m_dir.File("modes.png"), picture);
    UModalScript::PushFile(m_dir.File("modes.png"));
    // The clicks add up from row to row in one dialog. "RDtc" in the second row turns the colour
    // key on and the same click in the third turns it off again, so the rows must keep their
    // order.
    const struct
    {
        const char* mode;
        std::vector<PaneIDT> clicks;
    } modes[] = {
        {"alpha only, image alpha", {}},
        {"alpha only, colour key", {LvFourCC("RDtc")}},
        {"alpha only, no key", {LvFourCC("RDtc")}},
        {"colour, no key", {LvFourCC("RDfc")}},
        {"colour, image alpha", {LvFourCC("RDte")}},
        {"colour, colour key", {LvFourCC("RDtc")}},
        {"colour, luminance key", {LvFourCC("RDdc")}},
    };
    int checked = 0;
    LvScriptDialog(CShapeSizeDlg::kResID, {[&](LDialogBox& d) {
                       auto* dlg = dynamic_cast<CShapeSizeDlg*>(&d);
                       ASSERT_NE(dlg, nullptr);
                       LvPickPopupItem(d, LvFourCC("LSTw"), 3);
                       // Both sliders are set before the loop, so the keyed modes share the same
                       // tolerance and threshold.
                       d.FindRequiredPane<LControl>(LvFourCC("SLtc"))->SetValue(30);
                       d.FindRequiredPane<LControl>(LvFourCC("SLdc"))->SetValue(0);
                       // A threshold of 0 on the slider is stored as 1.
                       EXPECT_EQ(dlg->Settings().keying.nThreshold, 1);
                       d.FindRequiredPane<LControl>(LvFourCC("SLdc"))->SetValue(140);
                       for (const auto& m : modes)
                       {
                           for (PaneIDT pane : m.clicks)
                               LvClickPane(d, pane);
                           // The settings are read afresh for each mode, after its clicks.
                           const SShapeImportSettings s = dlg->Settings();
                           std::vector<std::uint8_t> stored;
                           // Builds the texels from the source picture with the dialog's own
                           // settings; the preview must show the same bytes once its rows are
                           // turned over.
                           Lv_BuildShapeTexels(picture, s, stored);
                           EXPECT_EQ(Upright(PreviewOf(d)->GetPixels(), s.nWidth, s.nHeight), stored)
                               << m.mode;
                           // Counted because the loop sits in a scripted step: if the dialog never
                           // opened, no comparison would run and none could fail.
                           ++checked;
                       }
                   }},
                   msg_Cancel);
    const int before = Shapes();
    m_pTab->OnButtonAddTexture();
    EXPECT_EQ(checked, 7);
    // The dialog was cancelled, so no shape was added in spite of all the changes in it.
    EXPECT_EQ(Shapes(), before);
}

TEST_F(ShapeTabImport, MovieWithAFrameStep)
{
    LvWriteGreyMovie(m_dir.File("puff.mov"), 12, 96, 64);
    const int before = Shapes();
    UModalScript::PushFile(m_dir.File("puff.mov"));
    // The answers are queued in the order the dialogs come: file, size, then frames.
    LvScriptDialog(CShapeSizeDlg::kResID, {[](LDialogBox& d) { LvClickPane(d, LvFourCC("RDfc")); }}, msg_OK);
    std::string framesText;
    LvScriptDialog(CShapeFramesDlg::kResID, {[&](LDialogBox& d) {
                       EXPECT_EQ(d.FindRequiredPane(LvFourCC("Tmsz"))->GetDescriptor(),
                                 "Movie contains 12 frames");
                       // A value of 2 leaves out two frames after each one taken, so frames 0, 3,
                       // 6 and 9 of the 12 are used, which makes 4.
                       d.FindRequiredPane<LControl>(LvFourCC("spSF"))->SetValue(2);
                       // Read after the step is set, so it is the updated text.
                       framesText = d.FindRequiredPane(LvFourCC("Tssz"))->GetDescriptor();
                   }},
                   msg_OK);
    int calls = 0;
    // The hook is called with the frames done and the total; returning true lets the import go on.
    CChangeShapeTab::ImportProgressHook() = [&](int, int total) {
        ++calls;
        EXPECT_EQ(total, 4);
        return true;
    };
    m_pTab->OnButtonAddTexture();
    // The size is reckoned at 6 bytes a texel: 4 * 64 * 64 * 6 / 1024 is 96 KB. The 96 x 64 movie
    // is stored at 64 x 64.
    EXPECT_EQ(framesText, "Shape contains 4 frames  ( " + std::to_string(4 * 64 * 64 * 6 / 1024) + " KB )");
    ASSERT_EQ(Shapes(), before + 1);
    ASSERT_EQ(LastShape()->GetFrameCount(), 4);
    // Stored frame n must have the grey of movie frame 3 * n. One level of difference is allowed
    // for the movie's coding.
    for (int n = 0; n < 4; ++n)
        EXPECT_NEAR(LastShape()->GetFrame(n)->m_pPixels[0], LvGreyOfMovieFrame(3 * n), 1) << n;
    EXPECT_EQ(calls, 5); // before each frame, and once when done
}

TEST_F(ShapeTabImport, CancelAtEachStepChangesNothing)
{
    LvWriteGreyMovie(m_dir.File("puff.mov"), 6, 32, 32);
    const int before = Shapes();
    const int textures = m_app.m_arrLibTexColor.GetSize();
    // Each case queues the answers up to its own Cancel and no further, so a dialog that opened
    // after the Cancel would find no answer.
    const struct
    {
        const char* step;
        std::function<void()> script;
    } cases[] = {
        {"open dialog", [] { UModalScript::PushFileCancel(); }},
        {"size dialog",
         [this] {
             UModalScript::PushFile(m_dir.File("puff.mov"));
             LvScriptDialog(CShapeSizeDlg::kResID, {}, msg_Cancel);
         }},
        {"frames dialog",
         [this] {
             UModalScript::PushFile(m_dir.File("puff.mov"));
             LvScriptDialog(CShapeSizeDlg::kResID, {}, msg_OK);
             LvScriptDialog(CShapeFramesDlg::kResID, {}, msg_Cancel);
         }},
        {"progress",
         [this] {
             UModalScript::PushFile(m_dir.File("puff.mov"));
             LvScriptDialog(CShapeSizeDlg::kResID, {}, msg_OK);
             LvScriptDialog(CShapeFramesDlg::kResID, {}, msg_OK);
             // The progress window's own Cancel button, pressed during frame 3.
             CChangeShapeTab::ImportProgressHook() = [](int done, int) {
                 // Two frames are done at this point and the third is under way, so the import
                 // already has work to throw away.
                 if (done == 2)
                     for (QWidget* w : QApplication::topLevelWidgets())
                         if (auto* progress = qobject_cast<QProgressDialog*>(w))
                             for (QPushButton* b : progress->findChildren<QPushButton*>())
                                 if (b->text() == "Cancel")
                                     b->click();
                 // The hook itself agrees to go on, so it is the button that stops the import.
                 return true;
             };
         }},
    };
    for (const auto& c : cases)
    {
        // Queues the answers; nothing opens until the next line.
        c.script();
        m_pTab->OnButtonAddTexture();
        // Cleared at once so that the progress case cannot press Cancel in a later import.
        CChangeShapeTab::ImportProgressHook() = {};
        EXPECT_EQ(Shapes(), before) << c.step;
        EXPECT_EQ(m_app.m_arrLibTexColor.GetSize(), textures) << c.step;
        EXPECT_EQ(m_app.m_bLibraryShapesChanged, 0) << c.step;
        EXPECT_EQ(m_pTab->m_strImportMessage, "") << c.step;
        // No answer left over means the import really got as far as the step being cancelled.
        EXPECT_EQ(UModalScript::PendingAnswers(), 0u) << c.step;
    }
    // If the preview is meant to be animating, it must be running again after the cancelled
    // imports.
    EXPECT_TRUE(m_pHost->m_pPreview->IsAnimating() || !m_pHost->m_pPreview->m_bAnimating);
}

TEST_F(ShapeTabImport, HostileFilesGiveOneMessageEachAndNoDialog)
{
    // Only a header that claims 100000 x 100000. At four bytes a texel that would be 40 billion
    // bytes, so it has to be refused from the size alone.
    LvWritePngHeaderOnly(m_dir.File("huge.png"), 100000, 100000);
    LvWritePng(m_dir.File("whole.png"), LvShapeTestPicture(64, 64, true));
    std::string bytes;
    {
        std::ifstream in(m_dir.File("whole.png"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Half of a good file: the header is readable but the image data ends early.
    LvWriteBytes(m_dir.File("cut.png"), bytes.substr(0, bytes.size() / 2));
    // Plain text under a picture's name, so the contents and not the extension must decide.
    LvWriteBytes(m_dir.File("notes.png"), "These are notes, not a picture.\n");
    LvWriteBytes(m_dir.File("empty.mov"), "");
    const int before = Shapes();
    for (const char* name : {"huge.png", "cut.png", "notes.png", "empty.mov"})
    {
        // The count is taken for each file, so that one message per file is checked and not just a
        // total.
        const std::size_t shown = LvMessagesShown().size();
        UModalScript::PushFile(m_dir.File(name));
        m_pTab->OnButtonAddTexture();
        ASSERT_EQ(LvMessagesShown().size(), shown + 1) << name;
        EXPECT_NE(LvMessagesShown().back().find(name), std::string::npos) << LvMessagesShown().back();
        EXPECT_EQ(Shapes(), before) << name;
    }
    // All four files were turned down before the size dialog, so none of them got as far as asking
    // for settings.
    EXPECT_EQ(LvDialogsShown(CShapeSizeDlg::kResID), 0);
}

TEST_F(ShapeTabImport, SequenceWithADamagedMemberIsAbandoned)
{
    for (int i = 1; i <= 4; ++i)
        LvWritePng(m_dir.File("smoke0" + std::to_string(i) + ".png"), LvFlatPicture(40, 40, 50, 60, 70));
    // Overwrites the third picture with a PNG signature followed by junk, so a look at the first
    // bytes alone would accept it.
    LvWriteBytes(m_dir.File("smoke03.png"), "\x89PNG\r\n\x1a\n not really");
    const int before = Shapes();
    UModalScript::PushFile(m_dir.File("smoke01.png"));
    UModalScript::PushResult(kDialogOK); // use the sequence
    LvScriptDialog(CShapeSizeDlg::kResID, {}, msg_OK);
    LvScriptDialog(CShapeFramesDlg::kResID, {[](LDialogBox& d) {
                       // All four are counted, the damaged one too; the damage only comes out when
                       // the frames are read.
                       EXPECT_EQ(d.FindRequiredPane(LvFourCC("Tmsz"))->GetDescriptor(),
                                 "Sequence contains 4 images");
                   }},
                   msg_OK);
    m_pTab->OnButtonAddTexture();
    // The message names the damaged member, not the smoke01.png that was chosen.
    EXPECT_NE(m_pTab->m_strImportMessage.find("smoke03.png"), std::string::npos)
        << m_pTab->m_strImportMessage;
    // The good frames before the damaged one are not kept as a shorter shape.
    EXPECT_EQ(Shapes(), before);
    EXPECT_EQ(m_app.m_bLibraryShapesChanged, 0);
}

TEST_F(ShapeTabImport, ProjectImportReplacesOnlyTheMarkedShape)
{
    // Two project templates: the edited type alone uses A; B is shared with another type.
    auto* a = new CMultiTexture;
    auto* b = new CMultiTexture;
    // Each shape gets one small colour frame and goes into the project list, a at index 0 and b at
    // 1.
    for (CMultiTexture* s : {a, b})
    {
        auto* frame = new CTexture;
        frame->AllocatePixels(16, 16, 1);
        s->m_arrFrames.Add(frame);
        m_app.m_arrProjShapes.Add(s);
    }
    auto* edited = new CEmitterType;
    auto* other = new CEmitterType;
    auto* pt = new CEmParticleType;
    auto* sameB1 = new CEmParticleType;
    auto* sameB2 = new CEmParticleType;
    // Only pt uses a. Shape b is used twice, by sameB1 in the same emitter type and by sameB2 in
    // the other, so it must survive.
    pt->m_pShape = a;
    sameB1->m_pShape = b;
    sameB2->m_pShape = b;
    edited->m_arrParticleTypes.Add(pt);
    edited->m_arrParticleTypes.Add(sameB1);
    other->m_arrParticleTypes.Add(sameB2);
    m_app.m_arrProjEmitterTypes.Add(edited);
    m_app.m_arrProjEmitterTypes.Add(other);

    LvWritePng(m_dir.File("glow.png"), LvShapeTestPicture(32, 32, false));
    // The host now says that a project emitter is edited, which sends the import to the project's
    // shapes.
    m_pHost->m_bLibrary = false;
    m_pTab->SetParticleType(pt);
    // Marks the tab as working on the project's shape; it is cleared again right after the import.
    m_pTab->m_bProjectShape = 1;
    const int libraryShapes = Shapes();
    UModalScript::PushFile(m_dir.File("glow.png"));
    LvScriptDialog(CShapeSizeDlg::kResID, {}, msg_OK);
    m_pTab->OnButtonAddTexture();
    m_pTab->m_bProjectShape = 0;

    // Still two: a was taken out and the new shape added at the end, so b moved from index 1 to 0.
    ASSERT_EQ(m_app.m_arrProjShapes.GetSize(), 2);
    EXPECT_EQ(m_app.m_arrProjShapes[0], b);
    CMultiTexture* added = static_cast<CMultiTexture*>(m_app.m_arrProjShapes[1]);
    EXPECT_STREQ(added->m_strName.GetData(), "glow.png");
    // The edited type now uses the new shape, while its neighbour in the same emitter type keeps
    // b.
    EXPECT_EQ(pt->m_pShape, added);
    EXPECT_EQ(sameB1->m_pShape, b);
    EXPECT_EQ(m_pHost->m_nShapeShown, 1);
    // The library got no new shape and is not marked as changed.
    EXPECT_EQ(Shapes(), libraryShapes);
    EXPECT_EQ(m_app.m_bLibraryShapesChanged, 0);

    // The emitter types go before the shapes, because their particle types point at them. Both
    // lists are global, so they must be emptied here.
    Lv_DeleteObjects(m_app.m_arrProjEmitterTypes);
    Lv_DeleteObjects(m_app.m_arrProjShapes);
}
