// The object, footage and smoothing dialogs in the running application on the demo project:
// a deflector's values while its dialog runs, Cancel and Undo; a blocker and a force with
// their names cut at 127 bytes; a generated 30-image sequence set up in the footage dialog
// and shown from its start frame; Remove then Replace; a path recorded on the stage and
// smoothed. Pictures of the footage dialog and of the stage with the smoothing dialog open.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSlider>
#include <QTest>

#include "CBgImageDlg.h"
#include "CBlocker.h"
#include "CBlockerPropertiesDlg.h"
#include "CDeflector.h"
#include "CDeflectorPropsDlg.h"
#include "CEmitter.h"
#include "CForce.h"
#include "CForcePropertiesDlg.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CKey.h"
#include "CLineAdjDlg.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CMessageDlg.h"
#include "COutputDlg.h"
#include "CSmoothingDlg.h"
#include "CStageMouse.h"
#include "CStageView.h"
#include "CUndoBuffer.h"
#include "ImageWriter.h"
#include "LCommander.h"
#include "LControls.h"
#include "UModalScript.h"
#include "support_QtApp.h"
#include "support_DemoWindow.h"
#include "GLPaneWidget.h"

namespace fs = std::filesystem;

namespace
{
using Action = std::function<void(LDialogBox&)>;

LControl* Control(LDialogBox& d, PaneIDT id)
{
    return d.FindRequiredPane<LControl>(id);
}
// A pane backed by a Qt button is clicked through Qt, so the button's own state and signals take
// part. Other controls get their hot spot click directly.
void Click(LDialogBox& d, PaneIDT id)
{
    QWidget* widget = d.FindRequiredPane<LPane>(id)->GetWidget();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->click();
    else
        Control(d, id)->SimulateHotSpotClick();
}
// Sets the position in slider steps, not in the units of the edited value. The pane must be backed
// by a QSlider. setValue emits the change signal when the position differs, so the dialog reacts
// as it would to a drag.
void Slide(LDialogBox& d, PaneIDT id, int position)
{
    qobject_cast<QSlider*>(d.FindRequiredPane<LPane>(id)->GetWidget())->setValue(position);
}
void Type(LDialogBox& d, PaneIDT id, const std::string& text)
{
    auto* field = d.FindRequiredPane<LEditText>(id);
    // With the old text selected the first key replaces it; otherwise the new text would be added
    // to it.
    field->SelectAll();
    QTest::keyClicks(field->GetWidget(), QString::fromStdString(text));
}

// The dialog as it is on the screen, written beside the tests.
void ShootObjectDlg(LDialogBox& d, const char* fileName)
{
    // The window has to be shown before waiting for its exposure, and the further 100 ms let it
    // paint before the grab.
    d.Show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d.GetWidget()));
    QTest::qWait(100);
    SaveDialogPicture(d.GetWidget()->grab().toImage(), fileName);
}

// Adds to the demo window what the dialog tests share: finding a layer by name, selecting one of
// its objects, and reaching the undo buffer. It starts with the stage as the keyboard target and
// with undo cleared, so step counts begin at zero.
class ObjectDialogScenario : public DemoWindowTest
{
protected:
    ObjectDialogScenario() : DemoWindowTest({.bStageTarget = true, .bClearUndo = true}) {}

    // Returns the first layer with that name. A missing layer is recorded as a failure and index 0
    // is handed back, so callers get a number to go on with while the test is already marked as
    // failed.
    int LayerNamed(const char* name)
    {
        for (int i = 0; i < stage->GetLayerCount(); ++i)
            if (std::string(static_cast<const char*>(stage->GetLayer(i)->m_strName)) == name)
                return i;
        ADD_FAILURE() << "no layer " << name;
        return 0;
    }
    // Selects one object of the layer as a click on it would: kind 1 deflector, 2 blocker,
    // 3 force.
    CLayer& Select(const char* layerName, int kind)
    {
        CStageModel& model = stage->GetModel();
        model.SetCurLayer(LayerNamed(layerName));
        // An index of -1 means nothing is selected. The emitter and the two other kinds are
        // cleared so that one object is current, and index 0 requires the layer to hold at least
        // one object of the wanted kind.
        model.SetCurEmitter(-1);
        model.m_nCurDeflector = kind == 1 ? 0 : -1;
        model.m_nCurBlocker = kind == 2 ? 0 : -1;
        model.m_nCurForce = kind == 3 ? 0 : -1;
        return *model.GetCurrentLayer();
    }
    // This is the main window's buffer. The stage mouse hands out its undo through its own
    // accessor, which the path recording test reads.
    CUndoBuffer& Undo() { return mainWindow->GetUndoBuffer(); }
};

TEST_F(ObjectDialogScenario, DeflectorChangesAtOnceCancelPutsBackAndUndoAfterOK)
{
    CLayer& ground = Select("Ground", 1);
    auto* floor = static_cast<CDeflector*>(ground.m_arrDeflectors[0]);
    ASSERT_FLOAT_EQ(floor->m_fBounce, 0.6f);
    const float thickness = floor->m_fThickness;
    const int visible = floor->m_bVisible;
    StModalScript script;

    float bounceWhileOpen = 0;
    // Starts at a value that cannot be the expected 9, so a script that did not run fails the
    // check.
    int shownBounce = -1;
    LvScriptDialog(CDeflectorPropsDlg::kResID, {[&](LDialogBox& d) {
                       // The slider counts fifteenths of the bounce: 0.6 shows as 9, position 30
                       // gives 2.0 and position 24 gives 1.6.
                       shownBounce = Control(d, CDeflectorPropsDlg::kPaneBounce)->GetValue();
                       Slide(d, CDeflectorPropsDlg::kPaneBounce, 30);
                       Slide(d, CDeflectorPropsDlg::kPaneThickness, 10);
                       Click(d, CDeflectorPropsDlg::kPaneVisible);
                       Type(d, CDeflectorPropsDlg::kPaneName, "Never kept");
                       // Read inside the step, because after Cancel the deflector no longer holds
                       // the slider's value.
                       bounceWhileOpen = floor->m_fBounce;
                       ShootObjectDlg(d, "deflector_dialog.png");
                   }},
                   msg_Cancel);
    stage->DoDeflectorDialog();
    EXPECT_EQ(shownBounce, 9);
    EXPECT_FLOAT_EQ(bounceWhileOpen, 2.0f) << "the stage draws the new bounce while the dialog runs";
    // Compared exactly, since Cancel must put back the stored float and not a value close to it.
    EXPECT_EQ(floor->m_fBounce, 0.6f);
    EXPECT_EQ(floor->m_fThickness, thickness);
    EXPECT_EQ(floor->m_bVisible, visible);
    EXPECT_STREQ(static_cast<const char*>(floor->m_strName), "Ground");
    EXPECT_FALSE(Undo().CanUndo()) << "Cancel leaves no undo step";

    LvScriptDialog(CDeflectorPropsDlg::kResID, {[&](LDialogBox& d) {
                       Slide(d, CDeflectorPropsDlg::kPaneBounce, 24);
                       Slide(d, CDeflectorPropsDlg::kPaneHit, 15);
                       Type(d, CDeflectorPropsDlg::kPaneName, "Floor");
                   }},
                   msg_OK);
    // Cleared after the cancelled run and before the next one, so the modified flag checked below
    // can be credited to OK.
    m_app.m_pDoc->SetModifiedFlag(0);
    stage->DoDeflectorDialog();
    EXPECT_FLOAT_EQ(floor->m_fBounce, 1.6f);
    // The hit slider counts thirtieths, so position 15 is a probability of 0.5.
    EXPECT_FLOAT_EQ(floor->m_fProbability, 0.5f);
    EXPECT_STREQ(static_cast<const char*>(floor->m_strName), "Floor");
    EXPECT_TRUE(m_app.m_pDoc->m_bModified != 0);
    EXPECT_EQ(UndoText(), "Undo Deflector Properties Change");
    // Three values were changed in one dialog run, and together they make a single undo step.
    EXPECT_EQ(Undo().CountSteps(), 1);
    mainWindow->Undo();
    // Fetched from the layer again instead of going through floor, so the check looks at whatever
    // object the array holds after the undo.
    auto* back = static_cast<CDeflector*>(ground.m_arrDeflectors[0]);
    EXPECT_FLOAT_EQ(back->m_fBounce, 0.6f);
    EXPECT_FLOAT_EQ(back->m_fProbability, 1.0f);
    EXPECT_STREQ(static_cast<const char*>(back->m_strName), "Ground");
}

TEST_F(ObjectDialogScenario, BlockerAndForceSwitchesAndNamesThroughOKAndCancel)
{
    // 126 ASCII bytes and a two-byte character: the 127-byte cut falls inside it.
    const std::string longName = std::string(126, 'n') + "\xC3\xA9" + "tail";
    // The character that straddles the limit is dropped whole, so 126 bytes remain and not 127
    // with a lone lead byte at the end.
    const std::string cut = std::string(126, 'n');
    struct SCase
    {
        const char* name;
        int kind;
        bool ok;
    };
    // Each kind runs with OK first and Cancel second, so Cancel is tried after the same object has
    // already been changed once.
    const SCase CASES[] = {
        {"blocker to the layer below, OK", 2, true},
        {"blocker, Cancel", 2, false},
        {"force hidden, OK", 3, true},
        {"force, Cancel", 3, false},
    };
    StModalScript script;
    for (const SCase& c : CASES)
    {
        SCOPED_TRACE(c.name);
        // Undo steps of the case before would be counted below, so each case starts with none.
        m_app.ClearUndoArrays();
        CLayer& sky = Select("Sky", c.kind);
        // Both objects are fetched and reset in each case, whichever kind is selected, so the Sky
        // layer needs at least one blocker and one force.
        auto* hill = static_cast<CBlocker*>(sky.m_arrBlockers[0]);
        auto* wind = static_cast<CForce*>(sky.m_arrForces[0]);
        // The OK cases leave a flipped switch and a cut name behind. Resetting them here gives the
        // Cancel cases a known state to return to.
        hill->m_bUseLayerBelow = 0;
        hill->m_strName = "Hill";
        wind->m_bVisible = 1;
        wind->m_strName = "Wind";
        const PaneIDT box =
            c.kind == 2 ? CBlockerPropertiesDlg::kPaneSwitch : CForcePropertiesDlg::kPaneSwitch;
        const PaneIDT field = c.kind == 2 ? CBlockerPropertiesDlg::kPaneName : CForcePropertiesDlg::kPaneName;
        int shownSwitch = -1;
        LvScriptDialog(c.kind == 2 ? CBlockerPropertiesDlg::kResID : CForcePropertiesDlg::kResID,
                       {[&](LDialogBox& d) {
                           shownSwitch = Control(d, box)->GetValue();
                           Click(d, box);
                           // Hands over all 132 bytes at once, 126 + 2 + 4, so the cut is not a
                           // matter of single keys being refused.
                           d.FindRequiredPane<LEditText>(field)->SetText(longName);
                           if (c.ok)
                               ShootObjectDlg(d, c.kind == 2 ? "blocker_dialog.png" : "force_dialog.png");
                       }},
                       c.ok ? msg_OK : msg_Cancel);
        if (c.kind == 2)
            stage->DoBlockerDialog();
        else
            stage->DoForceDialog();
        // Read after the dialog has closed, so it shows what the object kept and not what the
        // field displayed.
        const std::string name = static_cast<const char*>(c.kind == 2 ? hill->m_strName : wind->m_strName);
        const int value = c.kind == 2 ? hill->m_bUseLayerBelow : wind->m_bVisible;
        EXPECT_EQ(shownSwitch, c.kind == 2 ? 0 : 1);
        EXPECT_EQ(name, c.ok ? cut : std::string(c.kind == 2 ? "Hill" : "Wind"));
        // The click flips the switch, and the two kinds start from opposite values. With OK the
        // blocker goes from 0 to 1 and the force from 1 to 0; with Cancel each keeps its start.
        EXPECT_EQ(value, c.kind == 2 ? (c.ok ? 1 : 0) : (c.ok ? 0 : 1));
        EXPECT_EQ(Undo().CountSteps(), c.ok ? 1 : 0);
        if (c.ok)
        {
            EXPECT_EQ(UndoText(),
                      c.kind == 2 ? "Undo Blocker Properties Change" : "Undo Force Properties Change");
        }
    }
}

// Adds a generated image sequence whose pixels tell which image the stage is holding, so a test
// can check the frame mapping by reading one byte.
class FootageScenario : public ObjectDialogScenario
{
protected:
    // A numbered sequence of count stage-sized images, image k all of red 8 k + 7.
    void MakeSequence(int count)
    {
        MakeScratchFolder("lvbgdlg");
        const int w = stage->GetModel().m_nStageWidth, h = stage->GetModel().m_nStageHeight;
        for (int k = 0; k < count; ++k)
        {
            lvmedia::RgbaImage image;
            image.m_nWidth = w;
            image.m_nHeight = h;
            // Four bytes per pixel, all set to 255 first. The loop below overwrites red, green and
            // blue, which leaves alpha opaque.
            image.m_arrPixels.assign(static_cast<size_t>(w) * h * 4, 255);
            for (size_t i = 0; i < image.m_arrPixels.size(); i += 4)
            {
                // A different red per image as long as the value fits a byte: image 0 gives 7 and
                // image 29 gives 239. Beyond image 31, which gives 255, the values would repeat.
                image.m_arrPixels[i] = static_cast<uint8_t>(8 * k + 7);
                // Green rises from left to right: i / 4 is the pixel number, and its remainder by
                // the width is the column. At a width of 100, column 50 gets 127.
                image.m_arrPixels[i + 1] = static_cast<uint8_t>((i / 4 % static_cast<size_t>(w)) * 255 / w);
                image.m_arrPixels[i + 2] = 40;
            }
            char name[32];
            // File numbers start at 1 while image numbers start at 0, so image 0 is dawn0001.png
            // and image 29 is dawn0030.png.
            std::snprintf(name, sizeof name, "dawn%04d.png", k + 1);
            lvmedia::ImageWriter::Write((folder / name).string(), lvmedia::OutputType::Png,
                                        lvmedia::RgbaView::Of(image), {});
        }
    }
    // The first layer without footage, and the answers that choose file of a new 30-image
    // sequence for it (all its images); a modal script must be running.
    CLayer& OfferSequence(const char* file)
    {
        MakeSequence(30);
        CStageModel& model = stage->GetModel();
        model.SetCurLayer(0);
        CLayer& layer = *model.GetCurrentLayer();
        stage->ResetLayerInWindow(&layer);
        // The file answer and the message answer are queued here, before the caller toggles the
        // footage. The caller adds the script for the footage dialog itself.
        UModalScript::PushFile((folder / file).string());
        UModalScript::PushResult(kDialogOK, kMessageDialogID); // all the images of the sequence
        return layer;
    }
    // Red of the footage pixel the stage holds, or -1 without one.
    static int FootageRed(const CLayer& layer) { return layer.m_pBgPixels ? layer.m_pBgPixels[0] : -1; }
};

TEST_F(FootageScenario, SequenceSetUpInTheDialogShowsFromItsStartFrame)
{
    StModalScript script;
    CLayer& layer = OfferSequence("dawn0001.png");
    std::string caption;
    LvScriptDialog(CBgImageDlg::kResID, {[&](LDialogBox& d) {
                       caption = d.FindRequiredPane<LPane>(CBgImageDlg::kPaneCaption)->GetDescriptor();
                       // The dialog counts from 1 and the layer from 0, so 11, 5 and 20 are stored
                       // as 10, 4 and 19.
                       Type(d, CBgImageDlg::kPaneStartField, "11");
                       Type(d, CBgImageDlg::kPaneFirstField, "5");
                       Type(d, CBgImageDlg::kPaneLastField, "20");
                       // Part 1 of the arrows steps up, giving the 3 hold frames. The hold box
                       // itself is not clicked, yet m_bBgHold is expected to be 1 afterwards.
                       for (int i = 0; i < 3; ++i)
                           Control(d, CBgImageDlg::kPaneHoldArrows)->SimulateHotSpotClick(1);
                       Click(d, CBgImageDlg::kPaneLowerField);
                       ShootObjectDlg(d, "footage_dialog.png");
                   }},
                   msg_OK);
    // This one call uses up the queued answers in turn: the file, the question about the whole
    // sequence, then the footage dialog.
    stage->ToggleBgImage(0);
    EXPECT_EQ(caption, "Sequence / Movie  ( 30 frames )");
    ASSERT_EQ(layer.m_nBgFileCount, 30);
    EXPECT_EQ(layer.m_nBgStart, 10);
    EXPECT_EQ(layer.m_nBgIn, 4);
    EXPECT_EQ(layer.m_nBgOut, 19);
    EXPECT_EQ(layer.m_bBgHold, 1);
    EXPECT_EQ(layer.m_nBgHoldFrames, 3);
    EXPECT_EQ(layer.m_nBgFields, 2);
    EXPECT_EQ(layer.m_bShowBg, 1);
    EXPECT_TRUE(m_app.m_pDoc->m_bModified != 0);

    // From the start frame on the stage shows image 5, 6, ... up to image 20, held 3 frames.
    for (auto [frame, image, shown] :
         {std::tuple{9, -1, false}, std::tuple{10, 4, true}, std::tuple{12, 6, true},
          std::tuple{25, 19, true}, std::tuple{28, 19, true}, std::tuple{29, 19, false}})
    {
        stage->SetCurrentFrame(frame);
        // Redrawn before the checks, so they see the footage as it stands after this frame was
        // drawn.
        stage->RedrawWindow();
        EXPECT_EQ(layer.IsBGVisible() != 0, shown) << frame;
        if (image >= 0)
        {
            // Also checked at frame 29, where the footage is hidden but the pixels of image 19 are
            // still held.
            EXPECT_EQ(FootageRed(layer), 8 * image + 7) << frame;
        }
    }
}

TEST_F(FootageScenario, CancelKeepsTheFootageAndRemoveThenReplaceAsksForAFile)
{
    StModalScript script;
    // The third file is chosen here, and the sequence must still be found with all 30 images.
    CLayer& layer = OfferSequence("dawn0003.png");
    LvScriptDialog(CBgImageDlg::kResID, {[](LDialogBox& d) { Type(d, CBgImageDlg::kPaneLastField, "12"); }},
                   msg_OK);
    stage->ToggleBgImage(0);
    ASSERT_EQ(layer.m_nBgFileCount, 30);
    // Collects the settings in one vector, so a single comparison covers them all and a failure
    // prints both sets.
    const auto fields = [&] {
        return std::vector<int>{layer.m_nBgStart, layer.m_bBgHold, layer.m_nBgHoldFrames, layer.m_nBgFields,
                                layer.m_nBgIn,    layer.m_nBgOut,  layer.m_nBgFileCount};
    };
    const std::vector<int> before = fields();
    EXPECT_EQ(layer.m_nBgOut, 11);

    // Remove is the last click before Cancel, so Cancel has to bring back the whole footage and
    // not just the edited numbers.
    LvScriptDialog(CBgImageDlg::kResID, {[](LDialogBox& d) {
                       Type(d, CBgImageDlg::kPaneStartField, "40");
                       Type(d, CBgImageDlg::kPaneFirstField, "2");
                       Click(d, CBgImageDlg::kPaneHold);
                       Click(d, CBgImageDlg::kPaneUpperField);
                       Click(d, CBgImageDlg::kPaneRemove);
                   }},
                   msg_Cancel);
    stage->ToggleBgImage(0);
    EXPECT_EQ(fields(), before) << "Cancel after changes";

    // Neither OK nor Cancel is scripted for this run; the click on Replace is its last step, and
    // the file chooser follows.
    LvScriptDialog(CBgImageDlg::kResID, {[](LDialogBox& d) {
                       Click(d, CBgImageDlg::kPaneRemove);
                       Click(d, CBgImageDlg::kPaneReplace);
                   }},
                   msg_Nothing);
    // Cancelling the chooser does not bring the old footage back: Remove has already taken effect,
    // so the layer ends with no files and its background switched off.
    UModalScript::PushFileCancel();
    stage->ToggleBgImage(0);
    EXPECT_EQ(UModalScript::PendingFileAnswers(), 0u) << "the file chooser came up";
    EXPECT_EQ(layer.m_nBgFileCount, 0);
    EXPECT_EQ(layer.m_arrBgFiles.GetSize(), 0);
    EXPECT_EQ(layer.m_bShowBg, 0);
}

// The smoothing dialog opens from inside the second stage click, so its script is queued before
// recording starts. The script fills the snapshots that the checks after the click compare.
TEST_F(ObjectDialogScenario, RecordedPathSmoothedWithTheSlider)
{
    CStageModel& model = stage->GetModel();
    model.SetCurLayer(LayerNamed("Magic"));
    model.SetCurEmitter(0);
    // With emitter 0 current and no other object selected, the recording goes to that emitter.
    model.m_nCurDeflector = model.m_nCurBlocker = model.m_nCurForce = -1;
    CLayer& layer = *model.GetCurrentLayer();
    layer.m_nSelEmitter = 0;
    auto* dust = static_cast<CEmitter*>(layer.m_arrEmitters[0]);
    // Recording starts at frame 60. Keys at earlier frames are not part of the new path and must
    // come through the smoothing unchanged.
    constexpr int kStart = 60;
    stage->SetCurrentFrame(kStart);
    m_app.m_bLoop = 1;
    QWidget* widget = stage->GetGLWidget();
    // Turns a point of the layer into a widget pixel: add the layer's offset, rotate by its angle,
    // then let the stage map it. The factor turns degrees into radians; at 90 degrees an offset
    // point (10, 0) becomes about (0, 10).
    const auto paneOf = [&](float lx, float ly) {
        const float sx = lx + layer.m_fOffsetX, sy = ly + layer.m_fOffsetY;
        const double a = layer.m_fAngle * 0.0174533;
        return stage
            ->LayerToPane(QPointF(sx * std::cos(a) - sy * std::sin(a), sx * std::sin(a) + sy * std::cos(a)))
            .toPoint();
    };

    StModalScript script;
    UModalScript::PushResult(kDialogOK); // "L-Click in stage window starts recording."
    std::vector<CKey> recorded, atFive, backAtOne;
    // Copies the keys themselves and not the pointers, because the slider moves the emitter's keys
    // while the dialog is open and a snapshot has to keep the old positions.
    const auto keys = [&] {
        std::vector<CKey> out;
        for (int i = 0; i < dust->m_arrKeys.GetSize(); ++i)
            out.push_back(*static_cast<CKey*>(dust->m_arrKeys[i]));
        return out;
    };
    // Compares positions exactly, without a tolerance, so coming back to slider position 1 has to
    // restore the very same floats.
    const auto sameXY = [](const std::vector<CKey>& a, const std::vector<CKey>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].m_nFrame != b[i].m_nFrame || a[i].m_fX != b[i].m_fX || a[i].m_fY != b[i].m_fY)
                return false;
        return true;
    };
    LvScriptDialog(
        CSmoothingDlg::kResID, {[&](LDialogBox& d) {
            recorded = keys();
            // Goes to 5, back to 1 and then to 3. Smoothing that worked on its own last result
            // could not return to the recorded path at 1. Position 3 is the one OK keeps and the
            // final loop checks.
            Slide(d, CSmoothingDlg::kPaneSlider, 5);
            EXPECT_EQ(d.FindRequiredPane<LPane>(CSmoothingDlg::kPaneNumber)->GetDescriptor(), "5");
            atFive = keys();
            Slide(d, CSmoothingDlg::kPaneSlider, 1);
            backAtOne = keys();
            Slide(d, CSmoothingDlg::kPaneSlider, 3);
            // The main window with the dialog over it, as the screen shows them.
            d.Show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(d.GetWidget()));
            QWidget* mainWidget = mainWindow->GetWidget();
            // Moves the dialog near the bottom centre of the main window. The point is mapped to
            // screen coordinates because the dialog is a window of its own.
            d.GetWidget()->move(
                mainWidget->mapToGlobal(QPoint(mainWidget->width() / 2 - 190, mainWidget->height() - 200)));
            QTest::qWait(150);
            QWidget* main = mainWindow->GetWidget();
            QImage shot = main->grab().toImage();
            // Grabbing the main window leaves out the separate dialog window, so its picture is
            // painted on top, offset by the difference of the two windows' screen positions.
            QPainter painter(&shot);
            painter.drawImage(d.GetWidget()->mapToGlobal(QPoint(0, 0)) - main->mapToGlobal(QPoint(0, 0)),
                              d.GetWidget()->grab().toImage());
            painter.end();
            SaveDialogPicture(shot, "stage_smoothing_dialog.png");
        }},
        msg_OK);

    // A click into the stage while it is not the keyboard target only makes it the target.
    // Windows of other programs on the same display coming and going under the pointer give
    // this one pointer entries and focus changes, handled in any event turn (the busy
    // indicator of a long draw takes them too), and those hand the target to whatever pane
    // they name. So the stage is made the target again right before each click, as the
    // person's own pointer would have left it; the click itself runs no event turn.
    const auto clickStage = [&](QPoint pt) {
        LCommander::SwitchTarget(stage);
        QTest::mouseClick(widget, Qt::LeftButton, {}, pt, 10);
    };
    // Arms the recording and uses up the queued message answer. Playing starts with the stage
    // click that follows.
    stage->GetMouse().OnRecordPosition();
    ASSERT_TRUE(stage->m_bRecordArmed);
    // Starts on the emitter's present position, so the recorded path begins there without a jump.
    QPoint at = paneOf(dust->m_fX, dust->m_fY);
    // No wait after the click: the play timer's own ticks would play the project on meanwhile.
    clickStage(at);
    ASSERT_TRUE(m_app.m_bPlaying);
    {
        // Frames are drawn (and keyed) on the play timer's ticks; on a busy machine some calls
        // draw nothing, so the pointer moves on until ten keys are recorded.
        const auto keysRecorded = [&] {
            int n = 0;
            for (int k = 0; k < dust->m_arrKeys.GetSize(); ++k)
                n += static_cast<CKey*>(dust->m_arrKeys[k])->m_nFrame >= kStart ? 1 : 0;
            return n;
        };
        // Limited to this block, so the fake ticks are gone before the click that ends the
        // recording.
        StFakeTicks ticks(2.0);
        // The cap of 60 turns ends the loop even if no key is drawn. The count is then too low and
        // the assertion on ten keys reports it.
        for (int i = 0; i < 60 && keysRecorded() < 10; ++i)
        {
            // The steps are uneven on purpose: six of them add up to 48 right and 8 down, with
            // turns in between, so averaging neighbours visibly changes the path.
            at += QPoint(i % 2 == 0 ? 12 : 4, i % 3 == 0 ? -12 : 8);
            // The stage expects the point in its port's coordinates, so the frame's top left
            // corner is added to the widget position.
            stage->MouseWithin(at + stage->CalcPortFrameRect().topLeft(), EventRecord{});
            stage->SpendTime(EventRecord{});
        }
    }
    // Stops the recording and runs the smoothing dialog to its end before returning, so the
    // snapshots are filled from here on.
    clickStage(at);
    EXPECT_FALSE(m_app.m_bPlaying);
    EXPECT_EQ(LvDialogsShown(CSmoothingDlg::kResID), 1);

    int fromStart = 0;
    // Counts in the snapshot taken when the dialog opened, not in the emitter's present keys.
    for (const CKey& k : recorded)
        fromStart += k.m_nFrame >= kStart ? 1 : 0;
    ASSERT_GE(fromStart, 10) << "keys recorded while playing; frame " << m_app.m_nCurrentFrame;
    EXPECT_FALSE(sameXY(atFive, recorded)) << "the slider moved the path";
    EXPECT_TRUE(sameXY(backAtOne, recorded)) << "back at 1 the path is as recorded";
    const std::vector<CKey> kept = keys();
    // Smoothing must move keys without adding or dropping them; the loop below relies on equal
    // lengths to pair them by index.
    ASSERT_EQ(kept.size(), recorded.size());
    for (size_t i = 0; i < kept.size(); ++i)
    {
        float x = recorded[i].m_fX;
        // At slider position 3 a key becomes the mean of itself and the next two recorded keys:
        // 10, 13 and 22 give 15. The last two keys lack two followers and stay as recorded; with
        // 12 keys, index 9 is the last one averaged.
        if (recorded[i].m_nFrame >= kStart && i + 3 <= recorded.size())
            x = (recorded[i].m_fX + recorded[i + 1].m_fX + recorded[i + 2].m_fX) / 3.0f;
        // Compared exactly, so the expected value must be summed and divided in float in this same
        // order.
        EXPECT_EQ(kept[i].m_fX, x) << i;
    }
    EXPECT_EQ(std::string(static_cast<const char*>(stage->GetMouse().Undo().UndoText())),
              "Undo Record Position");
}

TEST_F(ObjectDialogScenario, LineAdjustmentFromTheOutputDialogReadBackInTheGlobalState)
{
    // The dialog object is made directly in this test, so its layout is registered first, before
    // DoModal asks for the resource.
    COutputDlg::RegisterLayout();
    // Each value starts different from the one expected at the end, so a setting that was not
    // written back fails its check.
    m_app.m_nOutputAdjustX = 0;
    m_app.m_nOutputAdjustY = 1;
    m_app.m_bOutputAdjustW = 0;
    m_app.m_bOutputAdjustH = 1;
    StModalScript script;
    // The click on the line adjustment button opens the second dialog while the first is still
    // running. Both scripts are therefore queued beforehand, each under its own resource ID.
    LvScriptDialog(COutputDlg::kResID, {[](LDialogBox& d) { Click(d, COutputDlg::kLineAdjustButton); }},
                   msg_OK);
    LvScriptDialog(CLineAdjDlg::kResID, {[](LDialogBox& d) {
                       EXPECT_EQ(d.FindRequiredPane<LPane>(CLineAdjDlg::kVerticalValue)->GetDescriptor(),
                                 "1");
                       // Part 2 of the arrows steps down and part 1 steps up: two clicks take the
                       // horizontal value from 0 to -2, and one takes the vertical value from 1 to
                       // 2.
                       Control(d, CLineAdjDlg::kHorizontalArrows)->SimulateHotSpotClick(2);
                       Control(d, CLineAdjDlg::kHorizontalArrows)->SimulateHotSpotClick(2);
                       Control(d, CLineAdjDlg::kVerticalArrows)->SimulateHotSpotClick(1);
                       // Each click flips its box, so width adjustment goes from 0 to 1 and height
                       // adjustment from 1 to 0.
                       Click(d, CLineAdjDlg::kHorizontalBox);
                       Click(d, CLineAdjDlg::kVerticalBox);
                       ShootObjectDlg(d, "line_adjustment_dialog.png");
                   }},
                   msg_OK);
    // The sizes are filled in before DoModal runs. Maximum and stage size are equal at 100
    // percent, so the output starts at the stage's own size.
    COutputDlg output;
    output.m_nStageWidth = stage->GetModel().m_nStageWidth;
    output.m_nStageHeight = stage->GetModel().m_nStageHeight;
    output.m_nMaxWidth = output.m_nStageWidth;
    output.m_nMaxHeight = output.m_nStageHeight;
    output.m_nSizePercent = 100;
    EXPECT_EQ(output.DoModal(stage, COutputDlg::kResID), kDialogOK);
    // Read from the global state after both dialogs have closed with OK, which is where the
    // adjustment has to end up.
    EXPECT_EQ(m_app.m_nOutputAdjustX, -2);
    EXPECT_EQ(m_app.m_nOutputAdjustY, 2);
    EXPECT_EQ(m_app.m_bOutputAdjustW, 1);
    EXPECT_EQ(m_app.m_bOutputAdjustH, 0);
}
} // namespace
