// A layer's footage as the stage chooses, removes and pictures it: the open dialog for images
// and movies, the image sequence a chosen file belongs to, the stage size question and the
// layers panel's thumbnails.
#include "CStageView.h"

#include "CBgImageDlg.h"
#include "CBlocker.h"
#include "CGlowmoteDoc.h"
#include "CHostServices.h"
#include "CLayer.h"
#include "LvAppLinks.h"
#include "LvFootageFiles.h"
#include "LvGlobalRef.h"
#include "LvImageSequence.h"
#include "PathForms.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace
{
// Every image and movie type the open dialog offers.
const std::vector<uint32_t> FOOTAGE_TYPES = {
    LvFourCC("MooV"), LvFourCC("BMPf"), LvFourCC("JPEG"), LvFourCC("PICT"), LvFourCC("PNGf"),
    LvFourCC("8BPS"), LvFourCC(".SGI"), LvFourCC("TPIC"), LvFourCC("TIFF"), LvFourCC("GIFf"),
};

void MarkModified()
{
    if (Lv_GlobalExists() && m_appLinks.m_pDoc != nullptr)
        m_appLinks.m_pDoc->SetModifiedFlag(1);
}

// The footage dialog on the layer's settings; after OK they are in the layer. For a file just
// chosen the layer takes the settings the dialog opens with first, so a Cancel keeps those.
CStageView::SFootageChoice RunFootageDialog(LCommander* commander, CLayer& layer, bool chosenNow)
{
    CBgImageDlg dlg;
    dlg.FillFromLayer(layer);
    if (chosenNow)
        dlg.StoreInto(layer);
    if (dlg.DoModal(commander, CBgImageDlg::kResID) != kDialogOK)
        return {};
    dlg.StoreInto(layer);
    return {true, dlg.m_bRemove != 0, dlg.m_bReplace != 0};
}

bool LayerFootageHasAlpha(CLayer& layer)
{
    if (layer.m_hMovie)
        return layer.m_hMovie->HasAlpha();
    std::string path;
    if (!layer.GetBgFilePath(std::max(0, layer.m_nBgImage), path))
        return false;
    return Lv_GetFootageBitDepth(path.c_str()) == 32;
}
} // namespace

QSize CStageView::LayerThumbnailSize(int stageWidth, int stageHeight)
{
    // Wider than 4:3 fills the width; anything taller (or no size at all) the 42-pixel height,
    // so a thumbnail never runs into the row's footage line.
    const float r = static_cast<float>(stageHeight) / static_cast<float>(stageWidth);
    if (!(r < 0.75f))
        return {std::max(1, static_cast<int>(42.0f / r)), 42};
    return {56, std::max(1, static_cast<int>(r * 56.0f))};
}

void CStageView::ResetLayerInWindow(CLayer* layer)
{
    if (layer == nullptr)
        return;
    layer->RemoveFootage();
    layer->m_bUseBgAlpha = 0;
    if (m_fnLayerThumbsChanged)
        m_fnLayerThumbsChanged();
}

void CStageView::CreateLayerThumbnail(CLayer* layer)
{
    if (layer == nullptr)
        return;
    const QSize size = LayerThumbnailSize(m_model.m_nStageWidth, m_model.m_nStageHeight);
    layer->CreateThumbnail(size.width(), size.height(), m_model.m_nStageWidth, m_model.m_nStageHeight);
    if (m_fnLayerThumbsChanged)
        m_fnLayerThumbsChanged();
}

void CStageView::UpdateLayersWindow()
{
    for (int i = 0; i < GetLayerCount(); ++i)
        if (CLayer* layer = GetLayer(i); layer != nullptr && layer->m_bBgLoaded)
            CreateLayerThumbnail(layer);
    if (m_fnLayersScrollChanged)
        m_fnLayersScrollChanged();
}

void CStageView::UpdateLayerThumbnails()
{
    for (int i = 0; i < GetLayerCount(); ++i)
        if (CLayer* layer = GetLayer(i); layer != nullptr && layer->m_nBgFileCount != 0)
            CreateLayerThumbnail(layer);
}

void CStageView::ToggleBgImage(int layerIndex)
{
    if (layerIndex < 0 || layerIndex >= GetLayerCount() || GetLayer(layerIndex) == nullptr)
        return;
    CLayer& layer = *GetLayer(layerIndex);
    bool sizeAsked = false;
    bool chosenNow = false;
    for (;;)
    {
        if (layer.m_nBgFileCount > 0)
        {
            const SFootageChoice choice =
                m_fnFootageDialog ? m_fnFootageDialog(layer) : RunFootageDialog(this, layer, chosenNow);
            // A file just chosen stays when its settings are cancelled: it is shown as the
            // dialog opened with them, rather than kept unseen.
            if (!choice.bOK && !chosenNow)
                return;
            chosenNow = false;
            MarkModified();
            if (choice.bRemove)
            {
                layer.m_nBgIn = -1;
                layer.m_bBgNeedsLoad = 0;
                ResetLayerInWindow(&layer);
                if (choice.bReplace)
                    continue;
            }
        }
        else
        {
            layer.m_nBgFileCount = 0;
            layer.UnloadBitmap();
            std::string path;
            if (Lv_GetHostServices().GetOneFileWithPreview(FOOTAGE_TYPES, path) != 0)
                return;
            const std::string name = std::filesystem::path(path).filename().string();
            bool mpeg = false;
            if (!Lv_IsMovieFileName(name, &mpeg))
            {
                layer.m_nBgFileCount =
                    Lv_FindImageSequence(path.c_str(), &layer.m_strBgFolder, &layer.m_arrBgFiles);
                layer.m_nBgImage = -1;
                layer.m_bBgNeedsLoad = 1;
                m_bFootageDirty = 1;
            }
            else if (mpeg)
            {
                AfxMessageBox("Unsupported Movie Type", kMsgBoxOKOnly);
                return;
            }
            else
            {
                layer.m_arrBgFiles.RemoveAll();
                layer.m_arrBgFiles.Add(name.c_str());
                layer.m_strBgFolder =
                    PathToFolderText(std::filesystem::path(path).parent_path().string()).c_str();
                layer.m_nBgFileCount = 1;
                layer.ReloadFootage();
                if (layer.m_nBgFileCount == 0)
                {
                    AfxMessageBox(layer.FootageFailureText().c_str(), kMsgBoxOKOnly);
                    ResetLayerInWindow(&layer);
                    return;
                }
            }
            MarkModified();
            // The new file's settings are shown at once.
            if (layer.m_nBgFileCount > 0)
            {
                chosenNow = true;
                continue;
            }
        }

        if (layer.m_nBgFileCount > 0)
        {
            layer.m_bShowBg = 1;
            layer.m_bBgHasAlpha = 0;
            layer.UpdateBgSizes();
            if (layer.m_nBgWidth == 0 || layer.m_nBgHeight == 0)
            {
                const std::string text =
                    Lv_FootageFailureText("Error loading image file.", layer.m_strBgFailure) +
                    "\n\nChoose another file?";
                const bool again = AfxMessageBox(text.c_str(), kMsgBoxYesNo) == kMsgBoxOK;
                ResetLayerInWindow(&layer);
                if (again)
                    continue;
                break;
            }
            if (!sizeAsked &&
                (layer.m_nBgWidth != m_model.m_nStageWidth || layer.m_nBgHeight != m_model.m_nStageHeight))
            {
                sizeAsked = true;
                if (AfxMessageBox("Image is not the same size as the stage. Make stage same size as image?",
                                  kMsgBoxYesNo) == kMsgBoxOK)
                {
                    m_model.m_nStageWidth = layer.m_nBgWidth;
                    m_model.m_nStageHeight = layer.m_nBgHeight;
                    AdjustOpenGLWindowSize();
                }
            }
            if (LayerFootageHasAlpha(layer))
            {
                layer.m_bBgHasAlpha = 1;
                layer.m_bUseBgAlpha = 1;
                layer.m_bKeying = 1;
                // A picture the stage loaded while the dialogs were open had its alpha made
                // opaque, the layer not yet using it: the footage's own alpha is copied again
                // from its image, so the stage and an output blend it as a render of the saved
                // project does.
                if (layer.m_pBgPixels)
                {
                    layer.UpdateBitmap();
                    layer.m_bStencilDirty = 1;
                }
            }
        }
        break;
    }

    for (int i = 0; i < GetLayerCount(); ++i)
        if (CLayer* each = GetLayer(i))
            for (int b = 0; b < each->m_arrBlockers.GetSize(); ++b)
            {
                auto* blocker = static_cast<CBlocker*>(each->m_arrBlockers[b]);
                blocker->DigForImage();
                blocker->m_bImageDirty = 1;
            }
    m_bFootageDirty = 1;
    RedrawWindow();
    UpdateLayersWindow();
}
