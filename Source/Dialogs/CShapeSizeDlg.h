// The new-shape size dialog (view resource 153): texture size, crop, colour or alpha-only
// frames and how alpha is made, shown live in its preview. The import reads Settings() after
// OK.
#pragma once

#include <cstdint>
#include <string>

#include "LDialogBox.h"
#include "LvShapeImport.h"
#include "MyTabControl.h"

class CImagePreviewView;
class LControl;
class LPopupButton;
namespace lvmedia
{
class MovieReader;
}

class CShapeSizeDlg : public LDialogBox, public CPlainDrawingOwner
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("SszD");
    static constexpr ResIDT kResID = 153;

    explicit CShapeSizeDlg(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());
    ~CShapeSizeDlg() override;

    // Called after the source (picture, size, alpha flag, movie) is set.
    void DoInit();
    // Passes the settings to the preview and rebuilds it.
    void ReloadImage();
    // A crop was fixed in the preview: crop mode can't be entered again and the size popups
    // offer only sizes within the crop.
    void DisableCrop();
    void ListenToMessage(MessageT message, void* ioParam) override;
    void SetPreviewPlainDrawing(bool bPlain) override;

    // What the import uses: sizes, keying (the preview's key range and threshold), crop.
    SShapeImportSettings Settings() const;
    // After OK: the preview's crop into the dialog.
    void CopyCropFromPreview();
    CImagePreviewView* GetPreview() const { return m_pPreview; }

    std::int32_t m_nTextureHeight = 16;
    std::int32_t m_nTextureWidth = 16;
    std::int32_t m_nCropX = 0;
    std::int32_t m_nCropY = 0;
    std::int32_t m_nCropWidth = 0;
    std::int32_t m_nCropHeight = 0;
    std::int32_t m_bColor = 0;
    std::int32_t m_bHasAlpha = 0;
    std::int32_t m_bUseImageAlpha = 0;
    std::int32_t m_bColorKey = 0;
    std::int32_t m_bLumKey = 0;
    std::int32_t m_bCropMode = 0;
    std::int32_t m_bCropped = 0;
    std::string m_strFile;                         // the still picture or the first file
    lvmedia::MovieReader* m_pMovie = nullptr;      // the movie imported, not owned
    const lvmedia::RgbaImage* m_pSource = nullptr; // the first picture or frame 0, not owned
    std::int32_t m_nSourceWidth = 0;
    std::int32_t m_nSourceHeight = 0;

private:
    void UpdateTransparencyControls();
    void SetPopups(int maxWidth, int maxHeight);
    void SetRadioPair(LControl* on, LControl* off);
    void SetSizeText();

    CImagePreviewView* m_pPreview = nullptr;
    LPopupButton* m_pWidthPopup = nullptr;
    LPopupButton* m_pHeightPopup = nullptr;
    LControl* m_pResize = nullptr;
    LControl* m_pCrop = nullptr;
    LControl* m_pColorFrames = nullptr;
    LControl* m_pAlphaFrames = nullptr;
    LControl* m_pUseAlpha = nullptr;
    LControl* m_pColorKey = nullptr;
    LControl* m_pLumKey = nullptr;
    LControl* m_pTolSlider = nullptr;
    LPane* m_pTolText = nullptr;
    LControl* m_pLumSlider = nullptr;
    LPane* m_pLumText = nullptr;
    LControl* m_pSwatch = nullptr;
    LPane* m_pSizeText = nullptr;
    bool m_bRebuildingPopups = false;
};

// The frames dialog (view resource 154): how many frames of a movie or sequence to keep.
class CShapeFramesDlg : public LDialogBox
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("sFDg");
    static constexpr ResIDT kResID = 154;

    explicit CShapeFramesDlg(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());

    // Called after count, movie flag and bytes per frame are set.
    void Init();
    void ListenToMessage(MessageT message, void* ioParam) override;

    std::int32_t m_nCount = 0;
    std::int32_t m_bMovie = 1;
    std::int64_t m_nBytesPerFrame = 0; // 64-bit: frames x bytes passes 2 GB long before memory runs out
    std::int32_t m_nStep = 1;

protected:
    void FinishCreateSelf() override;

private:
    void ShowSize(int frames);
};

// Registers the size and frames dialogs, the preview and their layouts (once).
void Lv_RegisterShapeImportClasses();
