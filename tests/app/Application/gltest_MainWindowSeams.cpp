// The shown main window on the demo project where a person met seams between its parts:
// keys typed into a dialog stay in the dialog, Space plays from wherever the keyboard is
// unless a field takes blanks, Tab steps once per number field, the stage's border shows
// whole, the frame-rate readout counts across a loop, a hand-off leaves the frame field and
// the stage on one frame, and a reopened project shows its footage thumbnails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>
#include <string>

#include <QApplication>
#include <QLineEdit>
#include <QToolButton>
#include <QScreen>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "CBgImageDlg.h"
#include "CEmitterPropsDlg.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLayerTable.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CStageMouse.h"
#include "CStageView.h"
#include "LControl.h"
#include "LMenu.h"
#include "LvMainToolbar.h"
#include "COutputDlg.h"
#include "CTreeTable.h"
#include "ImageWriter.h"
#include "LvAppMenus.h"
#include "CHierarchyTree.h"
#include "UModalScript.h"
#include "GLPaneWidget.h"
#include "support_ContextMenu.h"
#include "support_DemoWindow.h"
#include "support_app.h"
#include "support_qt.h"

namespace fs = std::filesystem;

namespace
{
class MainWindowSeams : public DemoWindowTest
{
protected:
    MainWindowSeams()
        : DemoWindowTest({.bShow = true, .bStageTarget = true, .bFrameZero = true, .bClearUndo = true})
    {
    }

    // A still of the stage's size written by code, made the footage of the layer.
    void GiveFootage(CLayer& layer, const char* name)
    {
        if (folder.empty())
            MakeScratchFolder("seams");
        const int w = Model().m_nStageWidth, h = Model().m_nStageHeight;
        lvmedia::RgbaImage image;
        image.m_nWidth = w;
        image.m_nHeight = h;
        image.m_arrPixels.assign(static_cast<size_t>(w) * h * 4, 255);
        for (size_t i = 0; i < image.m_arrPixels.size(); i += 4)
        {
            image.m_arrPixels[i] = 200;
            image.m_arrPixels[i + 1] = static_cast<uint8_t>((i / 4) % w * 255 / w);
            image.m_arrPixels[i + 2] = 40;
        }
        const fs::path path = folder / name;
        lvmedia::ImageWriter::Write(path.string(), lvmedia::OutputType::Png, lvmedia::RgbaView::Of(image),
                                    {});
        layer.m_arrBgFiles.RemoveAll();
        layer.m_arrBgFiles.Add(name);
        layer.m_strBgFolder = folder.string().c_str();
        layer.m_nBgFileCount = 1;
        layer.m_nBgImage = -1;
        layer.m_bBgNeedsLoad = 1;
    }

    // Keys as the window system delivers them: to the window that has the keyboard, then to
    // its focused widget.
    static void TypeInto(QWidget* top, const QString& text)
    {
        QWindow* window = top->windowHandle();
        for (QChar c : text)
            QTest::keyClick(window, static_cast<Qt::Key>(c.toUpper().unicode()), Qt::NoModifier);
    }
};
} // namespace

// A click on a hierarchy row, then a dialog from the menus (Layer Footage... on a layer with
// footage, Project Settings...): letters, arrows and Shift-arrows typed into it switch no
// tool, hide no particles, start no scroll, step no frame and move nothing on the stage.
TEST_F(MainWindowSeams, KeysTypedInAModalDialogStayInTheDialog)
{
    CLayer& layer = *stage->GetLayer(Model().m_nCurLayer);
    GiveFootage(layer, "still.png");
    CTreeTable* tree = mainWindow->GetHierarchy();
    ASSERT_NE(tree, nullptr);
    for (const CommandT command : {Lv_Cmd("lyFT"), Lv_Cmd("proj")})
    {
        SCOPED_TRACE(command);
        const int row = LvTreeRowOf(*tree, LvTreeKind::kLayer, Model().m_nCurLayer, -1);
        ASSERT_NE(row, 0);
        tree->ScrollRowIntoView(row);
        QTest::mouseClick(tree->GetViewport(), Qt::LeftButton, {}, tree->AdjustRectToText(row).center());
        SelectEmitter(0);
        const unsigned char select = stage->m_bSelectTool, particles = stage->m_bShowParticles;
        const int frame = m_app.m_nCurrentFrame;
        const std::vector<std::uint8_t> before = ProjectBytes();
        bool shown = false;
        QTimer::singleShot(500, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr)
                return;
            shown = true;
            QWindow* window = dialog->windowHandle();
            for (Qt::Key key : {Qt::Key_A, Qt::Key_P, Qt::Key_S, Qt::Key_Z, Qt::Key_M, Qt::Key_Right})
                QTest::keyClick(window, key);
            QTest::keyClick(window, Qt::Key_Right, Qt::ShiftModifier);
            QTest::keyClick(window, Qt::Key_Down, Qt::ShiftModifier);
            QTest::qWait(50);
            QTest::keyClick(window, Qt::Key_Escape);
        });
        QTimer::singleShot(8000, [] {
            while (QWidget* w = QApplication::activeModalWidget())
                w->hide();
        });
        EXPECT_TRUE(LvChooseMenuCommand(command));
        EXPECT_TRUE(shown);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(stage->m_bSelectTool, select);
        EXPECT_EQ(stage->m_bShowParticles, particles);
        EXPECT_EQ(stage->m_bScrollDrag, 0);
        EXPECT_EQ(stage->m_bZoomDrag, 0);
        EXPECT_EQ(m_app.m_nCurrentFrame, frame);
        EXPECT_TRUE(ProjectBytes() == before) << "the project changed behind the dialog";
    }
}

// A new 640x480 project in a window with room for it: the stage's border shows on all four
// sides at Zoom 100% and Zoom to Fit (both chosen from the stage's menu), at other zooms and
// scrolls, before and after an emitter is placed with a click and its particles are drawn.
TEST_F(MainWindowSeams, TheStageBorderShowsWholeAtEveryZoomAndScroll)
{
    m_app.m_pDoc->SetModifiedFlag(0);
    StModalScript script;
    EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("new ")));
    ASSERT_EQ(Model().m_nStageWidth, 640);
    ASSERT_EQ(Model().m_nStageHeight, 480);
    mainWindow->GetWidget()->window()->resize(1800, 1150);
    ASSERT_TRUE(
        WaitedFor([&] { return stage->GetFrameSize().width() > 700 && stage->GetFrameSize().height() > 560; },
                  "the stage to grow with the window"))
        << stage->GetFrameSize().width() << " x " << stage->GetFrameSize().height();

    const auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        stage->RedrawWindow();
        const QImage shown = LvOnScreen(stage->GetGLWidget());
        const float w2 = Model().m_nStageWidth / 2.0f, h2 = Model().m_nStageHeight / 2.0f;
        const QPointF a = stage->LayerToPane(QPointF(-w2, -h2)), b = stage->LayerToPane(QPointF(w2, h2));
        // Whether a line of the picture near the stage's edge is the border over the part of
        // the edge in view.
        const auto isBorder = [&](bool vertical, int at, double from, double to) {
            const int limit = vertical ? shown.width() : shown.height();
            if (at < 0 || at >= limit)
                return false;
            const int span = vertical ? shown.height() : shown.width();
            const int lo = std::max(0, static_cast<int>(from) + 3),
                      hi = std::min(span - 1, static_cast<int>(to) - 3);
            if (hi - lo < 20)
                return true;
            int grey = 0;
            for (int i = lo; i <= hi; ++i)
                grey += shown.pixel(vertical ? at : i, vertical ? i : at) == qRgb(64, 64, 64) ? 1 : 0;
            return grey >= (hi - lo + 1) * 97 / 100;
        };
        struct SSide
        {
            const char* name;
            bool vertical;
            double edge, from, to;
        };
        const SSide sides[] = {{"left", true, a.x(), a.y(), b.y()},
                               {"right", true, b.x(), a.y(), b.y()},
                               {"top", false, a.y(), a.x(), b.x()},
                               {"bottom", false, b.y(), a.x(), b.x()}};
        for (const SSide& side : sides)
        {
            const int edge = static_cast<int>(std::lround(side.edge));
            if (edge < 3 || edge > (side.vertical ? shown.width() : shown.height()) - 4)
                continue;
            bool found = false;
            for (int d = -3; d <= 3 && !found; ++d)
                found = isBorder(side.vertical, edge + d, side.from, side.to);
            EXPECT_TRUE(found) << "no border on the " << side.name << " side";
        }
        return shown;
    };
    const auto zoomScroll = [&](float zoom, float sx, float sy) {
        stage->SetWheelZoom(zoom);
        stage->m_fScrollX = sx;
        stage->m_fScrollY = sy;
        stage->AdjustOpenGLWindowSize();
    };

    for (bool withEmitter : {false, true})
    {
        SCOPED_TRACE(withEmitter ? "an emitter placed" : "no objects");
        if (withEmitter)
        {
            ChooseFromStageMenu(Lv_Cmd("z100"));
            stage->m_bSelectTool = 0;
            QWidget* pane = stage->GetGLWidget();
            QTest::mouseClick(pane, Qt::LeftButton, {}, pane->rect().center());
            stage->m_bSelectTool = 1;
            ASSERT_EQ(stage->GetLayer(0)->m_arrEmitters.GetSize(), 1);
            mainWindow->SetFrameNumber(30);
        }
        EXPECT_TRUE(ChooseFromStageMenu(Lv_Cmd("z100")).bClicked);
        check("Zoom 100%");
        EXPECT_TRUE(ChooseFromStageMenu(Lv_Cmd("ztof")).bClicked);
        const QImage fitted = check("Zoom to Fit");
        if (withEmitter)
            SaveDialogPicture(mainWindow->GetWidget()->window()->grab().toImage(),
                              "stage_border_fit_emitter.png");
        zoomScroll(0.75f, 37.0f, -21.0f);
        check("zoom 75%, scrolled");
        zoomScroll(1.5f, -15.0f, 12.0f);
        check("zoom 150%, scrolled");
        zoomScroll(2.5f, 60.0f, 40.0f);
        check("zoom 250%, scrolled, two sides out of view");
    }
}

// Space plays and stops from the Frame field (numbers only), from the End field after the
// Frame field had it, from a hierarchy row and from the stage, every time it is pressed; the
// hierarchy's rename field, which takes blanks, gets the blank instead.
TEST_F(MainWindowSeams, SpacePlaysAndStopsWhereverTheKeyboardIsButInAFieldThatTakesBlanks)
{
    QWindow* window = mainWindow->GetWidget()->windowHandle();
    ASSERT_NE(window, nullptr);
    CTreeTable* tree = mainWindow->GetHierarchy();
    const int row = LvTreeRowOf(*tree, LvTreeKind::kLayer, Model().m_nCurLayer, -1);
    ASSERT_NE(row, 0);
    struct SPlace
    {
        const char* name;
        std::function<void()> click;
    };
    const auto field = [&](PaneIDT id) {
        return [this, id] {
            QWidget* w = mainWindow->FindPaneByID(id)->GetWidget();
            QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        };
    };
    const SPlace places[] = {
        {"the Frame field", field(kPaneFrameNum)},
        {"the End field", field(kPaneEndNum)},
        {"a hierarchy row",
         [&] {
             tree->ScrollRowIntoView(row);
             QTest::mouseClick(tree->GetViewport(), Qt::LeftButton, {}, tree->AdjustRectToText(row).center());
         }},
        {"the stage", [&] { QTest::mouseClick(stage->GetGLWidget(), Qt::LeftButton, {}, QPoint(6, 6)); }},
    };
    for (const SPlace& place : places)
    {
        SCOPED_TRACE(place.name);
        place.click();
        QTest::qWait(50);
        const std::string frameText = mainWindow->FindPaneByID(kPaneFrameNum)->GetDescriptor();
        const std::string endText = mainWindow->FindPaneByID(kPaneEndNum)->GetDescriptor();
        for (int round = 0; round < 2; ++round)
        {
            QTest::keyClick(window, Qt::Key_Space);
            EXPECT_EQ(m_app.m_bPlaying, 1) << "Space did not play, round " << round;
            QTest::qWait(100);
            QTest::keyClick(window, Qt::Key_Space);
            EXPECT_EQ(m_app.m_bPlaying, 0) << "Space did not stop, round " << round;
        }
        EXPECT_EQ(mainWindow->FindPaneByID(kPaneEndNum)->GetDescriptor(), endText);
        const std::string after = mainWindow->FindPaneByID(kPaneFrameNum)->GetDescriptor();
        EXPECT_EQ(after.find(' '), std::string::npos) << after << " (was " << frameText << ")";
    }

    const int emitterRow = LvTreeRowOf(*tree, LvTreeKind::kEmitter, Model().m_nCurLayer, 0);
    ASSERT_NE(emitterRow, 0);
    tree->ScrollRowIntoView(emitterRow);
    QTest::mouseClick(tree->GetViewport(), Qt::LeftButton, {}, tree->AdjustRectToText(emitterRow).center());
    QTest::mouseDClick(tree->GetViewport(), Qt::LeftButton, {}, tree->AdjustRectToText(emitterRow).center());
    ASSERT_NE(tree->GetEditField(), nullptr);
    tree->GetEditField()->setText("Sky");
    tree->GetEditField()->end(false);
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_EQ(m_app.m_bPlaying, 0);
    ASSERT_NE(tree->GetEditField(), nullptr);
    EXPECT_EQ(tree->GetEditField()->text().toStdString(), "Sky ");
    QTest::keyClick(window, Qt::Key_Escape);
}

// A looping playback of a new project's first 10 frames, read from the readout for a few
// seconds: every interval of the readout takes in a loop, and no reading falls far below the
// others for it.
TEST_F(MainWindowSeams, TheFrameRateReadoutKeepsCountingAcrossALoop)
{
    m_app.m_pDoc->SetModifiedFlag(0);
    StModalScript script;
    EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("new ")));
    m_app.m_nPlayStart = 0;
    m_app.m_nPlayEnd = 9;
    m_app.m_bLoop = 1;
    m_app.m_nCurrentFrame = 0;
    LPane* readout = mainWindow->FindPaneByID(kPaneFrameRate);
    std::vector<double> readings;
    std::string last = readout->GetDescriptor();
    // The readout changes about once a second; a steady rate writes the same text again, which
    // counts as a reading once a second has passed without a change.
    QElapsedTimer sinceReading;
    sinceReading.start();
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        const std::string now = readout->GetDescriptor();
        if (m_app.m_bPlaying && (now != last || sinceReading.elapsed() > 1100))
        {
            readings.push_back(std::atof(now.c_str()));
            sinceReading.restart();
        }
        last = now;
    });
    sample.start(20);
    QTest::keyClick(mainWindow->GetWidget()->windowHandle(), Qt::Key_Space);
    ASSERT_EQ(m_app.m_bPlaying, 1);
    sinceReading.restart();
    // Six readings, or as many as a slow machine gives in 20 seconds.
    (void)QTest::qWaitFor([&] { return readings.size() >= 6; }, 20000);
    QTest::keyClick(mainWindow->GetWidget()->windowHandle(), Qt::Key_Space);
    sample.stop();
    ASSERT_GE(readings.size(), 4u);
    // The first reading may take in the start; the rest measure steady playback.
    std::vector<double> steady(readings.begin() + 1, readings.end());
    const double top = *std::max_element(steady.begin(), steady.end());
    ASSERT_GT(top, 4.0) << "the stage played too slowly to tell";
    for (double r : steady)
        EXPECT_GE(r, top * 0.6) << "a reading of " << r << " beside " << top;
}

// File > Render with LvRender... from frame 41: after the hand-off the Frame field and the
// stage show one frame, the one the field names.
TEST_F(MainWindowSeams, AfterAHandOffTheFrameFieldAndTheStageAgree)
{
    MakeScratchFolder("handoff");
    m_app.m_nPlayStart = 4;
    m_app.m_nPlayEnd = 5;
    mainWindow->SetFrameNumber(40);
    stage->SetWheelZoom(1.0f);
    stage->RedrawWindow();
    {
        StModalScript script;
        // PNG in the file type dialog, a file, and the output options as they come.
        UModalScript::PushAnswer(
            {152,
             {{kPaneIDNone, msg_Nothing,
               [](LDialogBox& d) { d.FindRequiredPane<LControl>(LvFourCC("stls"))->SetValue(5); }},
              {kPaneIDNone, msg_OK, {}}}});
        UModalScript::PushFile((folder / "out.png").string());
        UModalScript::PushResult(kDialogOK, COutputDlg::kResID);
        EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("svoL")));
    }
    auto* field = dynamic_cast<LControl*>(mainWindow->FindPaneByID(kPaneFrameNum));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetValue(), m_app.m_nCurrentFrame + 1);
    const QImage shown = LvOnScreen(stage->GetGLWidget());
    // The frame the field names, reached by typing it there.
    QWidget* line = field->GetWidget();
    QTest::mouseClick(line, Qt::LeftButton, {}, line->rect().center());
    static_cast<QLineEdit*>(line)->selectAll();
    QTest::keyClicks(line, QString::number(field->GetValue()));
    QTest::keyClick(line, Qt::Key_Return);
    stage->Refresh();
    const QImage typed = LvOnScreen(stage->GetGLWidget());
    EXPECT_EQ(shown, typed) << "the stage shows another frame than the field";
}

// A project whose layer has footage, saved and opened again with File > Open: the layers
// panel shows the footage in the layer's thumbnail, not the grey of a layer without.
TEST_F(MainWindowSeams, AReopenedProjectShowsItsFootageThumbnails)
{
    CLayer& layer = *stage->GetLayer(0);
    GiveFootage(layer, "red.png");
    const std::string path = (folder / "with footage.lp3").string();
    ASSERT_TRUE(m_app.m_pDoc->Save(path));
    m_app.m_pDoc->SetModifiedFlag(0);
    StModalScript script;
    UModalScript::PushFile(path);
    EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("open")));
    QTest::qWait(300);
    QWidget* panel = mainWindow->GetLayers()->GetWidget();
    const QImage picture = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    SaveDialogPicture(picture, "layers_panel_reopened.png");
    // The footage's red and blue, with its green running across.
    int footage = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
        {
            const QRgb p = picture.pixel(x, y);
            footage += std::abs(qRed(p) - 200) <= 6 && std::abs(qBlue(p) - 40) <= 6 ? 1 : 0;
        }
    EXPECT_GT(footage, 200) << "no thumbnail of the footage in the layers panel";
}

// The stepper arrows beside number fields are no stop of Tab, in Preferences and in the
// emitter dialog.
TEST_F(MainWindowSeams, TabGoesFromNumberFieldToNumberFieldPastTheirSteppers)
{
    CStageView::EmitterPropertiesDialog() = &CEmitterPropsDlg::RunOnStageEmitter;
    const auto walk = [](QWidget* dialog, int& stops, int& arrows) {
        QWindow* window = dialog->windowHandle();
        for (int i = 0; i < 40; ++i)
        {
            QTest::keyClick(window, Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            ++stops;
            if (auto* b = qobject_cast<QToolButton*>(focus);
                b != nullptr && (b->arrowType() == Qt::UpArrow || b->arrowType() == Qt::DownArrow))
                ++arrows;
        }
    };
    struct SCase
    {
        const char* name;
        std::function<void()> open;
    };
    const int plain = PlainEmitter();
    ASSERT_GE(plain, 0);
    const SCase cases[] = {
        {"Preferences", [] { EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("pref"))); }},
        {"the emitter dialog",
         [&] {
             SelectEmitter(plain);
             QTest::keyClick(mainWindow->GetWidget()->windowHandle(), Qt::Key_Return, Qt::ControlModifier);
         }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        int stops = 0, arrows = 0;
        bool shown = false;
        QTimer::singleShot(900, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr)
                return;
            shown = true;
            walk(dialog, stops, arrows);
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
        });
        QTimer::singleShot(12000, [] {
            while (QWidget* w = QApplication::activeModalWidget())
                w->hide();
        });
        c.open();
        EXPECT_TRUE(shown);
        EXPECT_EQ(stops, 40);
        EXPECT_EQ(arrows, 0) << "Tab stopped on a stepper's arrow";
    }
}

// File > Save Output...: the Output File Type dialog opens over the main window.
TEST_F(MainWindowSeams, TheOutputFileTypeDialogOpensOverTheMainWindow)
{
    stage->SetWheelZoom(1.0f);
    QRect shown;
    QString title;
    QTimer::singleShot(500, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget())
        {
            shown = dialog->frameGeometry();
            title = dialog->windowTitle();
            SaveDialogPicture(QApplication::primaryScreen()->grabWindow(0).toImage(),
                              "output_type_over_window.png");
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
        }
    });
    QTimer::singleShot(8000, [] {
        while (QWidget* w = QApplication::activeModalWidget())
            w->hide();
    });
    EXPECT_TRUE(LvChooseMenuCommand(Lv_Cmd("svoT")));
    EXPECT_EQ(title.toStdString(), "Output File Type");
    const QRect main = mainWindow->GetWidget()->frameGeometry();
    EXPECT_TRUE(main.contains(shown.center())) << "the dialog is not over the main window";
    EXPECT_NE(shown.topLeft(), QPoint(0, 0));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
