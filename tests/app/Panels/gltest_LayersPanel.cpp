// The layers panel in the started program on the demo project: a click makes a layer current
// and selects its hierarchy row, a switch flipped, a layer added, renamed, coloured and
// dragged to the top, a blocker's footage layer found again after a move; and the
// transparency dialog over a layer holding a generated picture: a key colour cut out on OK,
// the layer untouched after Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CBlocker.h"
#include "CCMAttachment.h"
#include "CGlowmoteApp.h"
#include "CGlowmoteDoc.h"
#include "CLayer.h"
#include "CLayerPropsDlg.h"
#include "CLayerTable.h"
#include "CLvGlobal.h"
#include "CMainFrame.h"
#include "CStageView.h"
#include "CTransparencyDlg.h"
#include "CTreeTable.h"
#include "LControls.h"
#include "PathForms.h"
#include "UModalScript.h"
#include "support_DemoWindow.h"

namespace
{
class LayersPanel : public DemoWindowTest
{
protected:
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_pLayers = mainWindow->GetLayers();
        ASSERT_NE(m_pLayers, nullptr);
        QApplication::processEvents();
    }

    CLayer& Layer(int i) { return *static_cast<CLayer*>(Model().m_layers[i]); }
    std::string Name(int i) { return static_cast<const char*>(Layer(i).m_strName); }
    QPoint RowPoint(int layer, int x, int y) const
    {
        return {x, m_pLayers->RowTop(layer) + y - m_pLayers->GetScrollPosition()};
    }
    void ChooseFromMenu(ResIDT menu, int item)
    {
        auto* attachment = m_pLayers->FindAttachment<CCMAttachment>();
        ASSERT_NE(attachment, nullptr);
        UModalScript::PushMenuChoice(menu, item);
        attachment->DoCMMClick(QPoint(20, 20));
    }
    // Footage of one generated picture: green with a red square in the middle.
    void GiveFootage(CLayer& layer)
    {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(0, 200, 0));
        for (int y = 16; y < 32; ++y)
            for (int x = 24; x < 40; ++x)
                picture.setPixel(x, y, qRgb(220, 30, 30));
        ASSERT_TRUE(picture.save(m_dir.filePath("key.png")));
        layer.m_strBgFolder = PathToFolderText(m_dir.path().toStdString()).c_str();
        layer.m_arrBgFiles.RemoveAll();
        layer.m_arrBgFiles.Add("key.png");
        layer.m_nBgFileCount = 1;
        layer.m_nBgImage = -1;
        layer.m_bBgNeedsLoad = 1;
        layer.UpdateBgForFrame();
        layer.UpdateBgSizes();
        layer.m_bShowBg = 1;
        mainWindow->GetStage()->CreateLayerThumbnail(&layer);
        ASSERT_EQ(layer.m_bBgLoaded, 1);
        ASSERT_NE(layer.m_pBgPixels, nullptr);
    }
    std::vector<unsigned char> Pixels(const CLayer& layer)
    {
        const size_t n = static_cast<size_t>(layer.m_nBgWidth) * static_cast<size_t>(layer.m_nBgHeight) * 4;
        return {layer.m_pBgPixels.get(), layer.m_pBgPixels.get() + n};
    }
    // Alpha of footage pixel (x, y from the top).
    int AlphaAt(const CLayer& layer, int x, int y)
    {
        return layer
            .m_pBgPixels[(static_cast<size_t>(layer.m_nBgHeight - 1 - y) * layer.m_nBgWidth + x) * 4 + 3];
    }

    CLayerTable* m_pLayers = nullptr;
    QTemporaryDir m_dir;
};
} // namespace

TEST_F(LayersPanel, TheDemoLayersAreWorkedFromThePanel)
{
    StModalScript script;
    ASSERT_GE(Model().m_layers.GetSize(), 1);
    EXPECT_EQ(m_pLayers->LayerCount(), Model().m_layers.GetSize()) << "the panel shows the stage's layers";

    // Added from the contextual menu and renamed in its dialog.
    const int before = Model().m_layers.GetSize();
    UModalScript::PushAnswer({CLayerPropsDlg::kResID,
                              {{kPaneIDNone, msg_Nothing,
                                [](LDialogBox& dlg) {
                                    auto* field = dlg.FindRequiredPane<LEditText>(CLayerPropsDlg::kPaneName);
                                    field->SetText("Sparks");
                                }},
                               {LvFourCC("okay"), msg_Nothing, {}}}});
    ChooseFromMenu(CLayerTable::kMenuID, 1);
    ASSERT_EQ(Model().m_layers.GetSize(), before + 1);
    EXPECT_EQ(Name(before), "Sparks");
    EXPECT_EQ(Model().m_nCurLayer, before);
    QApplication::processEvents();

    // A click on the bottom row makes layer 0 current and selects its hierarchy row.
    CTreeTable* tree = mainWindow->GetHierarchy();
    m_pLayers->ScrollImageTo(m_pLayers->RowTop(0));
    QTest::mouseClick(m_pLayers->GetViewport(), Qt::LeftButton, {}, RowPoint(0, 50, 52));
    EXPECT_EQ(Model().m_nCurLayer, 0);
    STableItem selected;
    ASSERT_TRUE(tree->Tree().GetItem(tree->Rows().GetSelected(), selected));
    EXPECT_EQ(selected.kind, 70);
    EXPECT_EQ(selected.layer, 0);
    EXPECT_EQ(Layer(0).m_bEditable, 1);
    EXPECT_EQ(Layer(before).m_bEditable, 0) << "objects of the current layer only";

    // A switch: icon 3 hides layer 0.
    const int visible = Layer(0).m_bShowObjects;
    QTest::mouseClick(m_pLayers->GetViewport(), Qt::LeftButton, {}, RowPoint(0, 120, 30));
    EXPECT_EQ(Layer(0).m_bShowObjects, visible ? 0 : 1);
    QTest::mouseClick(m_pLayers->GetViewport(), Qt::LeftButton, {}, RowPoint(0, 120, 30));

    // Coloured from the submenu (item 4: colour 1), then dragged to the top line.
    ChooseFromMenu(CLayerTable::kColorMenuID, 4);
    EXPECT_EQ(Layer(0).GetColorIndex(), 1);
    const std::string moved = Name(0);
    QMimeData mime;
    mime.setData(LDragAndDrop::MimeTypeOf(CLayerTable::kDragFlavor), CLayerTable::DragData(0));
    m_pLayers->ScrollImageTo(0);
    EXPECT_TRUE(m_pLayers->HandleDrop(&mime, m_pLayers->GetViewport(), QPoint(20, 2)));
    EXPECT_EQ(Name(before), moved);
    EXPECT_EQ(Model().m_nCurLayer, before);
    EXPECT_EQ(m_app.m_arrUndoAction.GetSize(), 0);
    ASSERT_TRUE(tree->Tree().GetItem(tree->Rows().GetSelected(), selected));
    EXPECT_EQ(selected.layer, before);

    GiveFootage(Layer(1));
    m_pLayers->ScrollImageTo(0);
    QApplication::processEvents();
    SaveDialogPicture(m_pLayers->GetWidget()->grab().toImage(), "layers_panel.png");
    SaveDialogPicture(m_pLayers->RenderImage(m_pLayers->GetViewport()->width()), "layers_panel_rows.png");
    SaveDialogPicture(mainWindow->GetWidget()->window()->grab().toImage(), "layers_main_window.png");
}

TEST_F(LayersPanel, ABlockerLooksForItsFootageLayerAgainAfterAMove)
{
    // Layers: 0 with footage, 1 with a blocker that fills from the footage below it.
    while (Model().m_layers.GetSize() > 1)
    {
        delete Model().m_layers[1];
        Model().m_layers.RemoveAt(1);
    }
    GiveFootage(Layer(0));
    auto* top = new CLayer;
    top->m_pApp = &m_app;
    top->m_strName = "Top";
    Model().m_layers.Add(top);
    auto* blocker = new CBlocker;
    blocker->m_pLayer = top;
    blocker->m_bUseLayerBelow = 1;
    top->m_arrBlockers.Add(blocker);
    Model().SetCurLayer(1);
    blocker->DigForImage();
    ASSERT_EQ(blocker->m_pImageLayer, &Layer(0));
    m_pLayers->UpdateScrollbar();

    // The blocker's layer goes to the bottom: nothing with footage lies below it any more.
    m_pLayers->MoveCurrentLayerToLine(2);
    ASSERT_EQ(&Layer(0), top);
    EXPECT_EQ(blocker->m_pImageLayer, top);
}

TEST_F(LayersPanel, TheTransparencyDialogKeysOutAColourOnOkOnly)
{
    StModalScript script;
    CLayer& layer = Layer(0);
    GiveFootage(layer);
    layer.m_bKeying = 1;
    layer.RebuildBgAlpha();
    Model().SetCurLayer(0);
    EXPECT_EQ(AlphaAt(layer, 2, 2), 255);

    // Cancel after moving everything: the layer's pixels and keys are as they were.
    layer.m_bBgHasAlpha = 1;
    const std::vector<unsigned char> pixels = Pixels(layer);
    const int ownAlpha = layer.m_bUseBgAlpha;
    unsigned char keys[3][6];
    const auto keep = [&](unsigned char(&out)[3][6]) {
        for (int k = 0; k < 3; ++k)
        {
            const unsigned char v[6] = {layer.m_nKeyR[k],   layer.m_nKeyG[k],
                                        layer.m_nKeyB[k],   layer.m_nKeyTol[k],
                                        layer.m_nKeyRLo[k], static_cast<unsigned char>(layer.m_bKeyOn[k])};
            std::memcpy(out[k], v, 6);
        }
    };
    keep(keys);
    UModalScript::PushAnswer(
        {CTransparencyDlg::kResID,
         {{kPaneIDNone, msg_Nothing,
           [](LDialogBox& dlg) {
               auto& d = dynamic_cast<CTransparencyDlg&>(dlg);
               const auto keysOn = [&] { return d.m_bKeyOn[0] * 100 + d.m_bKeyOn[1] * 10 + d.m_bKeyOn[2]; };
               const auto shown = [&](const char(&id)[5]) {
                   return d.FindRequiredPane(LvFourCC(id))->IsVisible();
               };
               d.FindRequiredPane<LControl>(LvFourCC("ch03"))->SetValue(1);
               // Own alpha on: every key off and their controls hidden.
               d.FindRequiredPane<LControl>(LvFourCC("chue"))->SetValue(1);
               EXPECT_EQ(keysOn(), 0);
               EXPECT_FALSE(shown("stbx"));
               EXPECT_FALSE(shown("ch01"));
               // Off again: key 1 alone, whatever was on before.
               d.FindRequiredPane<LControl>(LvFourCC("chue"))->SetValue(0);
               EXPECT_EQ(keysOn(), 100);
               EXPECT_EQ(d.FindRequiredPane<LControl>(LvFourCC("ch03"))->GetValue(), 0);
               EXPECT_TRUE(shown("sld1"));
               EXPECT_FALSE(shown("sld3"));
               EXPECT_FALSE(shown("stnn"));
               d.FindRequiredPane<LControl>(LvFourCC("ch01"))->SetValue(0);
               EXPECT_TRUE(shown("stnn")) << "no key active";
               d.FindRequiredPane<LControl>(LvFourCC("ch01"))->SetValue(1);
               dlg.FindRequiredPane<LControl>(LvFourCC("sld1"))->SetValue(90);
               dlg.FindRequiredPane<LColorSwatch>(LvFourCC("col1"))->SetSwatchColor({0, 51000, 0});
           }},
          {LvFourCC("canc"), msg_Nothing, {}}}});
    m_pLayers->OnTransparency();
    EXPECT_EQ(Pixels(layer), pixels);
    unsigned char after[3][6];
    keep(after);
    EXPECT_EQ(std::memcmp(keys, after, sizeof(keys)), 0);
    EXPECT_EQ(layer.m_bUseBgAlpha, ownAlpha);
    layer.m_bBgHasAlpha = 0;

    // Green keyed out with tolerance 10; the preview shows the checkerboard through it.
    QImage preview;
    bool chueDisabled = false;
    UModalScript::PushAnswer(
        {CTransparencyDlg::kResID,
         {{kPaneIDNone, msg_Nothing,
           [&](LDialogBox& dlg) {
               auto& d = dynamic_cast<CTransparencyDlg&>(dlg);
               chueDisabled = !d.FindRequiredPane<LControl>(LvFourCC("chue"))->IsEnabled();
               d.FindRequiredPane<LControl>(LvFourCC("ch01"))->SetValue(1);
               d.FindRequiredPane<LColorSwatch>(LvFourCC("col1"))->SetSwatchColor({0, 200 * 255, 0});
               d.FindRequiredPane<LControl>(LvFourCC("sld1"))->SetValue(10);
               QApplication::processEvents();
               preview = d.m_pPreview->ReadPixels();
               SaveDialogPicture(d.GetWidget()->grab().toImage(), "transparency_dialog.png");
           }},
          {LvFourCC("okay"), msg_Nothing, {}}}});
    m_app.m_pDoc->SetModifiedFlag(0);
    m_pLayers->OnTransparency();
    EXPECT_TRUE(chueDisabled) << "the picture has no alpha channel";
    EXPECT_EQ(layer.m_bKeyOn[0], 1);
    EXPECT_EQ(layer.m_nKeyG[0], 200);
    EXPECT_EQ(layer.m_nKeyGLo[0], 195);
    EXPECT_EQ(layer.m_nKeyGHi[0], 205);
    EXPECT_EQ(AlphaAt(layer, 2, 2), 0) << "green is cut out";
    EXPECT_EQ(AlphaAt(layer, 30, 20), 255) << "red stays";
    EXPECT_EQ(m_app.m_pDoc->m_bModified, 1);
    ASSERT_FALSE(preview.isNull());
    // The frame fills the preview's height; its green corner shows the checkerboard's white
    // or grey, the red square stays red.
    const QRgb corner = preview.pixel(3, preview.height() - 3);
    EXPECT_TRUE(qGreen(corner) == qRed(corner)) << std::hex << corner;
    const QRgb middle = preview.pixel(preview.height() * 4 / 3 / 2, preview.height() / 2);
    EXPECT_GT(qRed(middle), 150);
    EXPECT_LT(qGreen(middle), 80);
}
