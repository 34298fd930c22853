// The particles page and the reference point dialog on the display: a starter-library
// emitter edited as a person would (additive, attach to all, frame speed, orientation, a key
// dragged in the behaviour graph, a reference point clicked in the real dialog), with
// pictures of the page and of the dialog.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QSlider>
#include <QTest>

#include <GL/gl.h>

#include "CBehaviorTab.h"
#include "CDataKey.h"
#include "CDialog.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CGlowmoteApp.h"
#include "CGraphView.h"
#include "CMainFrame.h"
#include "CLvGlobal.h"
#include "CMultiTexture.h"
#include "CParticlesPage.h"
#include "CRefPointDlg.h"
#include "CShapeRefWnd.h"
#include "CTexture.h"
#include "LControls.h"
#include "UModalScript.h"
#include "UReanimator.h"
#include "support_ParticlesHost.h"
#include "support_QtApp.h"
#include "support_app.h"
#include "GLPaneWidget.h"

namespace
{
// Finds the pane by its four-character id and clicks its Qt widget. A button gets click(), which
// needs no position and does nothing while the button is disabled; other widgets get a left press
// and release at their centre.
void ClickWidget(LView& view, const char* id)
{
    QWidget* w = view.FindRequiredPane(LvFourCCFromString(id))->GetWidget();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->click();
    else
        QTest::mouseClick(w, Qt::LeftButton);
    // Work posted by the click is delivered here, so a caller can check the result on its next
    // line.
    QApplication::processEvents();
}

// Clicks a point of the reference pane the way a person does: the pane takes the keyboard
// with the first click, so it is made the target before.
void ClickRefPane(CShapeRefWnd& pane, QPoint at)
{
    LCommander::SwitchTarget(&pane);
    QTest::mouseClick(pane.GetGLWidget(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
}

// Gives the pane's descriptor, which is how the tests read the captions and readouts of a dialog.
std::string Text(LView& view, const char* id)
{
    return view.FindRequiredPane(LvFourCCFromString(id))->GetDescriptor();
}

// Both fixtures here start from the starter library in the global m_app. The member order makes
// m_state outlive m_script.
class ParticlesScenario : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from this function only, so a derived SetUp that calls it must ask
        // IsSkipped() before it goes on.
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs an X display";
        ASSERT_EQ(m_app.LoadLibrary(StarterLibraryPath().c_str()), 1);
    }

    CAppTestState m_state;
    StModalScript m_script;
};

TEST_F(ParticlesScenario, AnArtistEditsAParticleTypeOnThePage)
{
    // The dialog's graphs reach the stage through the main window.
    std::unique_ptr<CGlowmoteApp> app = LvStartedApp();
    ASSERT_NE(mainWindow, nullptr);
    StModalScript script;
    CParticlesTestHost host;
    CEmitter* lib = LvFindLibraryEmitter("Fireworks");
    ASSERT_NE(lib, nullptr);
    // The host makes its page for this emitter, and host.Type() then gives the particle type whose
    // fields are checked below.
    host.Edit(*lib, 0, 0);
    host.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.GetWidget()->window()));
    CParticlesPage& page = *host.m_pPage;
    CBehaviorTab& tab = *page.m_pBehaviorTab;
    CEmParticleType& type = *host.Type();
    // The four flags start at 0 so that a single click has a known result; otherwise a click on a
    // box that was already set would clear it.
    type.m_bIntense = 0;
    type.m_bAttached = 0;
    type.m_bAngleAlign = 0;
    type.m_bAngleRandom = 0;
    // The fields were written behind the page's back, so it has to load the type again before its
    // controls show the zeros.
    page.LoadParticleType(&type);

    ClickWidget(page, "chIN");
    EXPECT_EQ(type.m_bIntense, 1);
    ClickWidget(page, "chat");
    ClickWidget(page, "chaa");
    // "chaa" carries the attach setting to the other types, so the check goes through each
    // particle type of each emitter type and not just the edited one.
    for (int f = 0; f < host.m_pEmitter->m_arrEmitterTypes.GetSize(); ++f)
    {
        auto* t = static_cast<CEmitterType*>(host.m_pEmitter->m_arrEmitterTypes[f]);
        for (int p = 0; p < t->m_arrParticleTypes.GetSize(); ++p)
            EXPECT_EQ(t->GetParticleType(p)->m_bAttached, 1);
    }
    // The frame speed moves with the keyboard like any slider (shown for a shape of frames).
    auto frames = std::make_unique<CMultiTexture>();
    // Three small colour frames are enough for the frame controls to have something to step
    // through.
    for (int i = 0; i < 3; ++i)
    {
        auto* f = new CTexture();
        f->AllocatePixels(8, 8, 1);
        frames->m_arrFrames.Add(f);
    }
    // The library's own shape is remembered because the replacement belongs to this test. The
    // pointer must go back before frames is destroyed, or the library type would point at freed
    // memory.
    CMultiTexture* shape = type.m_pShape;
    type.m_pShape = frames.get();
    page.LoadParticleType(&type);
    auto* slider = qobject_cast<QSlider*>(page.FindRequiredPane(LvFourCC("slfs"))->GetWidget());
    ASSERT_NE(slider, nullptr);
    slider->setFocus();
    const int before = slider->value();
    // Makes sure the slider has room to move one step left before the key is pressed.
    ASSERT_GT(before, 2);
    QTest::keyClick(slider, Qt::Key_Left);
    // The slider runs against the hold time: hold is 20 minus the slider value. From 15, one step
    // left gives 14 and a hold of 6, so a lower slider value means slower frames.
    EXPECT_EQ(type.m_nFrameHold, 20 - (before - 1));
    ClickWidget(page, "bnrt");
    // This needs the three-frame shape still in place; one click leaves the page on frame 1.
    EXPECT_EQ(page.m_nShapeFrame, 1);
    type.m_pShape = shape;
    page.LoadParticleType(&type);

    ClickWidget(tab, "rdal");
    EXPECT_EQ(type.m_bAngleAlign, 1);
    ClickWidget(tab, "chka");
    EXPECT_EQ(type.m_bKeepAligned, 1);

    // A key of the type's number curve dragged up in the behaviour graph.
    CGraphView& graph = *tab.m_pGraph;
    EXPECT_TRUE(graph.m_bOnBehaviorTab);
    // The graph is given the type's own key array, so a drag in it edits m_arrNumber directly.
    graph.ShowProperty(101, &type.m_arrNumber);
    QApplication::processEvents();
    ASSERT_GT(type.m_arrNumber.GetSize(), 0);
    // The value is copied out before the drag, since the key itself is changed by it.
    const float value = static_cast<CDataKey*>(type.m_arrNumber[0])->m_fValue;
    SKeyPoints p;
    // Asks the graph's editor where key 0 is drawn, so the press lands on it whatever the scale of
    // the graph.
    graph.GetEditor().KeyPoints(&type.m_arrNumber, 0, p);
    QWidget* gw = graph.GetWidget();
    // Widget y grows downward, so subtracting 30 drags the key up: a key at y 100 ends at y 70.
    const QPoint from(p.x, p.y), to(p.x, p.y - 30);
    // The press, two moves and release come in the order of a real drag, with a move halfway so
    // the key does not jump straight to its end.
    QTest::mousePress(gw, Qt::LeftButton, {}, from);
    QTest::mouseMove(gw, (from + to) / 2);
    QTest::mouseMove(gw, to);
    QTest::mouseRelease(gw, Qt::LeftButton, {}, to);
    // Only the direction is checked, because the amount gained for 30 pixels depends on the scale
    // of the graph.
    EXPECT_GT(static_cast<CDataKey*>(type.m_arrNumber[0])->m_fValue, value);

    QApplication::processEvents();
    SaveDialogPicture(host.GetWidget()->window()->grab().toImage(), "particles_page.png");

    // The reference point: a click 20 right and 10 below the pane's centre, kept with OK.
    type.m_fRefX = 3.0f;
    type.m_fRefY = -4.0f;
    // This only queues the steps and the closing OK. The lambda runs later, while the dialog
    // opened by the "bnrp" click further down is on the screen.
    LvScriptDialog(CRefPointDlg::kResID, {[&type](LDialogBox& dlg) {
                       ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.GetWidget()->window()));
                       auto& pane = *dlg.FindRequiredPane<CShapeRefWnd>(CShapeRefWnd::kPaneID);
                       pane.DrawNow();
                       EXPECT_EQ(Text(dlg, "txRp"), "3 , -4");
                       const QSize size = pane.GetFrameSize();
                       // At zoom 1 the offset from the centre is the reference point itself. The
                       // exact 20 and 10 hold for an even pane size: with a width of 301 the click
                       // would be at 170 and the centre at 150.5, giving 19.5.
                       ClickRefPane(pane, QPoint(size.width() / 2 + 20, size.height() / 2 + 10));
                       // The type already has the new point while the dialog is still open; OK
                       // keeps it rather than writing it.
                       EXPECT_FLOAT_EQ(type.m_fRefX, 20.0f);
                       EXPECT_FLOAT_EQ(type.m_fRefY, 10.0f);
                       EXPECT_EQ(Text(dlg, "txRp"), "20 , 10");
                       // The pointer readout follows the mouse over the pane.
                       dlg.MouseWithin(pane.CalcPortFrameRect().topLeft() +
                                           QPoint(size.width() / 2 - 7, size.height() / 2),
                                       EventRecord{});
                       EXPECT_EQ(Text(dlg, "txMp"), "-7 , 0");
                       // Zooming changes the view only; the checks after the dialog closes still
                       // find 20 and 10.
                       ClickWidget(dlg, "bnZI");
                       QApplication::processEvents();
                       SaveDialogPicture(dlg.GetWidget()->window()->grab().toImage(), "refpoint_dialog.png");
                   }},
                   msg_OK);
    // The click returns once the scripted dialog has closed, so the script has to be queued before
    // it.
    ClickWidget(page, "bnrp");
    // With nothing left in the queue, the dialog did open and use its answer; without this check a
    // button that did nothing would be harder to tell apart.
    EXPECT_EQ(UModalScript::PendingAnswers(), 0u);
    EXPECT_FLOAT_EQ(type.m_fRefX, 20.0f);
    EXPECT_FLOAT_EQ(type.m_fRefY, 10.0f);
}

// Runs the dialog directly on the first particle type of the library emitter, without the page
// around it.
class RefPointDialog : public ParticlesScenario
{
protected:
    void SetUp() override
    {
        // The base loads the library that the lines below search, so it has to come first.
        ParticlesScenario::SetUp();
        if (IsSkipped())
            return;
        CEmitter* lib = LvFindLibraryEmitter("Fireworks");
        ASSERT_NE(lib, nullptr);
        auto* t = static_cast<CEmitterType*>(lib->m_arrEmitterTypes[0]);
        m_pType = t->GetParticleType(0);
        ASSERT_NE(m_pType->m_pShape, nullptr);
        // The fractions tell truncation from rounding and flooring: -2.7 must read -2, not -3.
        // They also show whether the exact value, and not the displayed one, is put back later.
        m_pType->m_fRefX = -2.7f;
        m_pType->m_fRefY = 0.4f;
    }
    // The pane's point for a click at an offset from its centre.
    static void ClickOffset(LDialogBox& dlg, int dx, int dy)
    {
        auto& pane = *dlg.FindRequiredPane<CShapeRefWnd>(CShapeRefWnd::kPaneID);
        const QSize size = pane.GetFrameSize();
        // The offset is in pane pixels, so the point that results also depends on the zoom at that
        // moment.
        ClickRefPane(pane, QPoint(size.width() / 2 + dx, size.height() / 2 + dy));
    }
    static CShapeRefWnd& Pane(LDialogBox& dlg)
    {
        return *dlg.FindRequiredPane<CShapeRefWnd>(CShapeRefWnd::kPaneID);
    }

    // Points into the library and is not owned here.
    CEmParticleType* m_pType = nullptr;
};

TEST_F(RefPointDialog, ClicksZoomResetCentreAndCancel)
{
    LvScriptDialog(CRefPointDlg::kResID, {[this](LDialogBox& dlg) {
                       ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.GetWidget()->window()));
                       // The opening point is shown truncated toward zero before any click.
                       EXPECT_EQ(Text(dlg, "txRp"), "-2 , 0");
                       EXPECT_EQ(Text(dlg, "txSs"),
                                 std::to_string(m_pType->m_pShape->GetFrame(0)->m_nWidth) + " x " +
                                     std::to_string(m_pType->m_pShape->GetFrame(0)->m_nHeight));
                       // The rows run in order in one dialog and the zoom carries over. The first
                       // click is at zoom 1; "bnZI" then multiplies the zoom by 1.5, so 15 and -9
                       // pixels become 10 and -6.
                       struct
                       {
                           const char* zoomButton;
                           int dx, dy;
                           float x, y;
                       } const clicks[] = {{nullptr, 0, 0, 0.0f, 0.0f}, {"bnZI", 15, -9, 10.0f, -6.0f}};
                       for (const auto& c : clicks)
                       {
                           if (c.zoomButton != nullptr)
                               ClickWidget(dlg, c.zoomButton);
                           ClickOffset(dlg, c.dx, c.dy);
                           EXPECT_FLOAT_EQ(m_pType->m_fRefX, c.x);
                           EXPECT_FLOAT_EQ(m_pType->m_fRefY, c.y);
                       }
                       // At zoom 2 an offset of 10 pixels is 5 units.
                       Pane(dlg).SetZoom(2.0f);
                       ClickOffset(dlg, 10, 0);
                       EXPECT_FLOAT_EQ(m_pType->m_fRefX, 5.0f);
                       // Reset brings back the point the dialog opened with, fractions included,
                       // and also the zoom.
                       ClickWidget(dlg, "bnRs");
                       EXPECT_FLOAT_EQ(m_pType->m_fRefX, -2.7f);
                       EXPECT_FLOAT_EQ(m_pType->m_fRefY, 0.4f);
                       EXPECT_FLOAT_EQ(Pane(dlg).GetZoom(), 1.0f);
                       EXPECT_EQ(Text(dlg, "txRp"), "-2 , 0");
                       // Centre differs from reset: it sets the point to 0 , 0 and not to the
                       // opening one.
                       ClickWidget(dlg, "bnCn");
                       EXPECT_FLOAT_EQ(m_pType->m_fRefX, 0.0f);
                       EXPECT_EQ(Text(dlg, "txRp"), "0 , 0");
                       // Moves the point once more so that Cancel has a change to undo.
                       ClickOffset(dlg, 33, 21);
                   }},
                   msg_Cancel);
    // Cancel returns false and puts the opening point back, although each click above wrote to the
    // type.
    EXPECT_FALSE(Lv_RunRefPointDialog(*m_pType, nullptr));
    EXPECT_FLOAT_EQ(m_pType->m_fRefX, -2.7f);
    EXPECT_FLOAT_EQ(m_pType->m_fRefY, 0.4f);
}

TEST_F(RefPointDialog, ZoomStaysWhereClicksMapToFinitePoints)
{
    LvScriptDialog(CRefPointDlg::kResID, {[this](LDialogBox& dlg) {
                       ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.GetWidget()->window()));
                       // Forty divisions by 1.5 would shrink the zoom about eleven million times,
                       // so the pane has to stop at its lower limit.
                       for (int i = 0; i < 40; ++i)
                           Pane(dlg).SetZoom(Pane(dlg).GetZoom() / 1.5f);
                       EXPECT_FLOAT_EQ(Pane(dlg).GetZoom(), CShapeRefWnd::kMinZoom);
                       ClickOffset(dlg, 1, 1);
                       EXPECT_TRUE(std::isfinite(m_pType->m_fRefX));
                       // One pixel from the centre is 64 units, which makes the smallest zoom
                       // 1/64.
                       EXPECT_FLOAT_EQ(m_pType->m_fRefX, 64.0f);
                       // The button's message goes straight to the dialog, forty times. Starting
                       // at 1/64, steps of 1.5 would pass 100000 without the upper limit.
                       for (int i = 0; i < 40; ++i)
                           dlg.ListenToMessage(static_cast<MessageT>(LvFourCC("bnZI")), nullptr);
                       EXPECT_FLOAT_EQ(Pane(dlg).GetZoom(), CShapeRefWnd::kMaxZoom);
                   }},
                   msg_OK);
    EXPECT_TRUE(Lv_RunRefPointDialog(*m_pType, nullptr));
}

TEST_F(RefPointDialog, FrameWithAShortBufferIsNotUploaded)
{
    // A frame that says 64 x 64 colour texels but holds the bytes of 4 x 4.
    CMultiTexture shape;
    auto* frame = new CTexture();
    ASSERT_TRUE(frame->AllocatePixels(4, 4, 1));
    // Changed after the allocation, so the frame claims 64 texels a row while its buffer still has
    // the 4 x 4 it was made with.
    frame->m_nWidth = 64;
    shape.m_arrFrames.Add(frame);
    CMultiTexture* old = m_pType->m_pShape;
    // The library type borrows a shape on the stack, so the old pointer must be put back before
    // the test returns.
    m_pType->m_pShape = &shape;
    LvScriptDialog(CRefPointDlg::kResID, {[](LDialogBox& dlg) {
                       ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.GetWidget()->window()));
                       CShapeRefWnd& pane = Pane(dlg);
                       pane.DrawNow();
                       ASSERT_TRUE(pane.HasTexture());
                       // The query below reads whichever context is current, so the pane's own
                       // must be made current first.
                       pane.MakeGLContextCurrent();
                       // Starts at -1 so that a query that writes nothing is not mistaken for a
                       // width of 0.
                       GLint width = -1;
                       glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
                       // OpenGL reports width 0 for a level that was never given an image: the
                       // texture exists, but the short buffer was not read into it.
                       EXPECT_EQ(width, 0);
                   }},
                   msg_Cancel);
    Lv_RunRefPointDialog(*m_pType, nullptr);
    m_pType->m_pShape = old;
}

// Checks the conversion and the text alone, with no window, so it runs without a display.
TEST(RefPointMapping, PanePointsAndReadout)
{
    // The point is the pane position less half the pane size, divided by the zoom: (160 - 150) / 2
    // is 5 and (110 - 150) / 0.5 is -80. The half is not rounded, so a pane of 301 puts its corner
    // at -150.5.
    struct
    {
        QPoint pt;
        QSize pane;
        float zoom;
        float x, y;
    } const cases[] = {{{150, 150}, {300, 300}, 1.0f, 0.0f, 0.0f},
                       {{160, 150}, {300, 300}, 2.0f, 5.0f, 0.0f},
                       {{0, 0}, {301, 301}, 1.0f, -150.5f, -150.5f},
                       {{150, 110}, {300, 300}, 0.5f, 0.0f, -80.0f}};
    for (const auto& c : cases)
    {
        const QPointF p = Lv_RefPointFromPane(c.pt, c.pane, c.zoom);
        EXPECT_FLOAT_EQ(static_cast<float>(p.x()), c.x);
        EXPECT_FLOAT_EQ(static_cast<float>(p.y()), c.y);
    }
    EXPECT_EQ(Lv_RefPointText(-2.7f, 0.4f), "-2 , 0");
    // Both parts are cut toward zero, and -0.99 reads 0 without a minus sign.
    EXPECT_EQ(Lv_RefPointText(9.99f, -0.99f), "9 , 0");
}
} // namespace
