// The keyframe import and export option dialogs on the display, rendered to pictures: the
// import dialog as an emitter target opens it, the export dialog as a layer offset target
// opens it (its offset box disabled).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <QImage>
#include <QPixmap>
#include <QTest>

#include "CExportDlg.h"
#include "CImportDlg.h"
#include "LControls.h"
#include "UReanimator.h"
#include "support_QtApp.h"

namespace
{
// Shows the dialog, renders it and writes the picture beside the tests.
QImage Shoot(LDialogBox& dlg, const char* fileName)
{
    dlg.Show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.GetWidget()));
    QTest::qWait(100);
    const QImage image = dlg.GetWidget()->grab().toImage();
    if (const char* dir = std::getenv("LV_UI_SCREENSHOT_DIR"))
        image.save(QString::fromStdString(std::string(dir) + "/" + fileName));
    return image;
}
} // namespace

TEST(KeyframeDialogsScreenshot, BothDialogsAreDrawn)
{
    if (!LvHasQtApp())
        GTEST_SKIP() << "needs a display";
    LvRegisterAppDialogs();
    LCommander commander;

    std::unique_ptr<CImportDlg> import(UReanimator::CreateView<CImportDlg>(CImportDlg::kResID, &commander));
    import->m_nSource = CImportDlg::kClipboardWithZ;
    import->m_bFlip = 1;
    import->DoInit();
    const QImage importShot = Shoot(*import, "keyframe_import_dialog.png");
    EXPECT_EQ(importShot.size(), QSize(440, 210));
    EXPECT_EQ(import->GetTitle(), "Import Keyframes");
    EXPECT_TRUE(import->FindRequiredPane<LControl>(CImportDlg::kPaneAngle)->IsEnabled());

    std::unique_ptr<CExportDlg> exportDlg(
        UReanimator::CreateView<CExportDlg>(CExportDlg::kResID, &commander));
    exportDlg->m_nDestination = 1;
    exportDlg->m_bOffsetAllowed = 0;
    exportDlg->DoInit();
    const QImage exportShot = Shoot(*exportDlg, "keyframe_export_dialog.png");
    EXPECT_EQ(exportShot.size(), QSize(440, 160));
    EXPECT_FALSE(exportDlg->FindRequiredPane<LControl>(CExportDlg::kPaneOffset)->IsEnabled());
    EXPECT_EQ(exportDlg->FindRequiredPane<LPopupButton>(CExportDlg::kPaneDestination)->GetMenuItemText(2),
              "Clipboard: After Effects 6.0 keyframe data");
}
