// The shown main window on the demo project where a person met seams between its parts:
// keys typed into a dialog stay in the dialog, Space plays from wherever the keyboard is
// unless a field takes blanks, Tab steps once per number field, the stage's border shows
// whole, the frame-rate readout counts across a loop, a hand-off leaves the frame field and
// the stage on one frame, and a reopened project shows its footage thumbnails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "CBgImageDlg.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CStageView.h"
#include "CTreeTable.h"
#include "ImageWriter.h"
#include "LvAppMenus.h"
#include "CHierarchyTree.h"
#include "UModalScript.h"
#include "support_DemoWindow.h"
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
