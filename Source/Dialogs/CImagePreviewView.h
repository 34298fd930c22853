// The size dialog's preview ("wnsh"): the picture as the import will store it (scaled to the
// texture size and keyed), or in crop mode the whole picture with a box to place the crop.
#pragma once

#include <cstdint>
#include <vector>

#include "GLView.h"
#include "LvShapeImport.h"

class CShapeSizeDlg;

class CImagePreviewView : public GLView
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("ImPV");
    // Crop mode shows the whole picture with its longer side this long.
    static constexpr int kCropDisplaySide = 256;

    explicit CImagePreviewView(const SPaneSpec& spec, LView* super = LPane::GetDefaultView(),
                               LCommander* superCommander = LCommander::GetDefaultCommander());
    ~CImagePreviewView() override;

    // Rebuilds the shown image from the dialog's settings and redraws.
    void ReloadImage();
    // The key range from the key colour and tolerance.
    void UpdateLimits();
    // The crop box on the display and, until a crop is fixed, the crop origin from its centre.
    void UpdateCropLimits();
    // Places the crop box's centre at a display point; a click fixes it.
    void MoveCropBox(QPoint pt);
    void FixCrop(QPoint pt);

    void DrawGL() override;
    void ClickSelf(const SMouseDownEvent& event) override;
    bool HandleWidgetEvent(QEvent* event) override;

    // The built image, RGBA rows bottom first as glDrawPixels takes them.
    const std::vector<std::uint8_t>& GetPixels() const { return m_arrRGBA; }

    CShapeSizeDlg* m_pDialog = nullptr;
    const lvmedia::RgbaImage* m_pSource = nullptr; // the dialog's picture
    int m_nSourceWidth = 0;
    int m_nSourceHeight = 0;
    unsigned char m_nKeyColor[3] = {};
    int m_nTolerance = 0;
    SShapeKeying m_keying; // the key range and threshold; the dialog owns the choices
    int m_nCropX = 0;
    int m_nCropY = 0;
    int m_nCropWidth = 0;
    int m_nCropHeight = 0;
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
    int m_nDisplayWidth = 0;
    int m_nDisplayHeight = 0;
    SLvRect m_rCropBox; // display pixels
    QPoint m_ptCenter;
    unsigned char m_bFirstDraw = 1;
    unsigned char m_bOpaque = 0;
    unsigned char m_bReload = 1;
    unsigned char m_bLarge = 0;
    unsigned char m_bCropMode = 0;
    unsigned char m_bCropped = 0;

protected:
    void FinishCreateSelf() override;

private:
    std::vector<std::uint8_t> m_arrRGBA;
};
