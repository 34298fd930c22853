/*
 * Builds and draws the preview of a picture that is about to be imported as a texture. ReloadImage
 * takes the dialog's settings, has the texels made, flips them into m_arrRGBA and asks for a
 * redraw; DrawGL paints what is stored there. In crop mode a mouse move goes through MoveCropBox
 * to UpdateCropLimits, which works out the box, and a click goes to FixCrop, which hands the crop
 * to the dialog and rebuilds. m_pDialog and m_pSource must be set before ReloadImage does
 * anything, and the display size it computes must exist before the crop box can be placed.
 */
#include "CImagePreviewView.h"

#include <algorithm>
#include <cmath>

#include <GL/gl.h>
#include <GL/glext.h>
#include <QMouseEvent>

#include "CShapeSizeDlg.h"
#include "LControls.h"
#include "GLPaneWidget.h"

namespace
{
int RoundInt(double v)
{
    // Halves round away from zero, so 2.5 gives 3.
    return static_cast<int>(std::lround(v));
}

// The longer side gets side, the other keeps the aspect w / h.
void FitAspect(int w, int h, int side, int& outW, int& outH)
{
    // An empty picture gives 0 x 0 and never reaches the division by h.
    if (w <= 0 || h <= 0)
    {
        outW = outH = 0;
        return;
    }
    const double aspect = static_cast<double>(w) / h;
    if (w >= h)
    {
        outW = side;
        // 400 x 200 with side 256 gives 256 x 128. The floor of 1 keeps a very thin picture
        // drawable: 1024 x 1 would round from 0.25 to a height of 0.
        outH = std::max(1, RoundInt(side / aspect));
    }
    else
    {
        outH = side;
        outW = std::max(1, RoundInt(aspect * side));
    }
}
} // namespace

CImagePreviewView::CImagePreviewView(const SPaneSpec& spec, LView* super, LCommander* superCommander)
    : GLView(spec, super, superCommander)
{
}

CImagePreviewView::~CImagePreviewView() = default;

void CImagePreviewView::FinishCreateSelf()
{
    GLView::FinishCreateSelf();
    // The crop box follows the mouse without a button held.
    if (QWidget* widget = GetGLWidget())
        widget->setMouseTracking(true);
}

void CImagePreviewView::UpdateLimits()
{
    // m_keying does not follow the key colour or the tolerance by itself, so this has to run after
    // either of them changes.
    Lv_ShapeKeyRange(m_nKeyColor, m_nTolerance, m_keying);
}

void CImagePreviewView::ReloadImage()
{
    if (m_pDialog == nullptr || m_pSource == nullptr)
        return;
    m_nSourceWidth = m_pSource->m_nWidth;
    m_nSourceHeight = m_pSource->m_nHeight;
    SShapeImportSettings s = m_pDialog->Settings();
    const int w = s.nWidth;
    const int h = s.nHeight;
    m_bLarge = (w > 256 || h > 256) ? 1 : 0;
    if (m_bCropMode)
    {
        // The whole picture, its longer side 256; the box shows the texture size on it.
        FitAspect(m_nSourceWidth, m_nSourceHeight, kCropDisplaySide, m_nDisplayWidth, m_nDisplayHeight);
        m_nCropWidth = w;
        m_nCropHeight = h;
        m_nImageWidth = m_nDisplayWidth;
        m_nImageHeight = m_nDisplayHeight;
        // s is a local copy, so asking for the whole picture at display size leaves the dialog's
        // own settings alone.
        s.nWidth = m_nImageWidth;
        s.nHeight = m_nImageHeight;
        s.bCropped = 0;
        UpdateCropLimits();
    }
    else
    {
        const QSize pane = GetFrameSize();
        // A texture of up to 256 a side is shown one to one; a larger one is fitted to the pane's
        // longer side. In a 300 x 200 pane a 512 x 256 texture gets a display size of 300 x 150.
        const int side = m_bLarge ? std::max(pane.width(), pane.height()) : std::max(w, h);
        FitAspect(w, h, side, m_nDisplayWidth, m_nDisplayHeight);
        m_nImageWidth = w;
        m_nImageHeight = h;
    }
    std::vector<std::uint8_t> texels;
    Lv_BuildShapeTexels(*m_pSource, s, texels);
    const std::size_t row = static_cast<std::size_t>(m_nImageWidth) * 4;
    m_arrRGBA.resize(texels.size());
    // Row 0 of the texels is the top of the picture, while glDrawPixels starts at the bottom, so
    // row y lands in row height - 1 - y.
    for (int y = 0; y < m_nImageHeight; ++y)
        std::copy_n(texels.data() + y * row, row, m_arrRGBA.data() + (m_nImageHeight - 1 - y) * row);
    m_bReload = 0;
    if (m_bFirstDraw && !m_arrRGBA.empty())
    {
        // The key colour starts as the picture's bottom-left texel, usually background.
        m_bFirstDraw = 0;
        std::vector<std::uint8_t> plain;
        Lv_ScaleShapeFrame(*m_pSource, s, plain);
        // The last row of the scaled frame is the bottom one, hence the skip over height - 1 rows.
        const std::uint8_t* first = plain.data() + (m_nImageHeight - 1) * row;
        std::copy_n(first, 3, m_nKeyColor);
        if (auto* swatch = m_pDialog->FindPaneByID(LvFourCC("CLRs")))
            if (auto* control = dynamic_cast<LColorSwatch*>(swatch))
                control->SetSwatchColor({static_cast<std::uint16_t>(m_nKeyColor[0] * 256),
                                         static_cast<std::uint16_t>(m_nKeyColor[1] * 256),
                                         static_cast<std::uint16_t>(m_nKeyColor[2] * 256)});
        UpdateLimits();
        // Builds again now that the key range has changed. m_bFirstDraw is already 0, so the
        // nested call cannot come back here, and it does the drawing itself.
        ReloadImage();
        return;
    }
    if (GetGLWidget() != nullptr && IsVisible())
        DrawNow();
}

void CImagePreviewView::UpdateCropLimits()
{
    const int longer = std::max(m_nSourceWidth, m_nSourceHeight);
    if (longer <= 0)
        return;
    // Display pixels per source pixel. For a 1024 x 512 picture s is 0.25, so a 256 x 256 crop
    // makes a 64 x 64 box. A centre at (10, 10) is pushed to (32, 32) to keep the box inside the
    // 256 x 128 display, and the crop origin becomes 32 / 0.25 - 128 = 0 on both axes.
    const double s = static_cast<double>(kCropDisplaySide) / longer;
    const int boxW = RoundInt(m_nCropWidth * s);
    const int boxH = RoundInt(m_nCropHeight * s);
    int cx = std::max(m_ptCenter.x(), boxW / 2);
    int cy = std::max(m_ptCenter.y(), boxH / 2);
    cx = std::min(cx, m_nDisplayWidth - boxW / 2);
    cy = std::min(cy, m_nDisplayHeight - boxH / 2);
    m_ptCenter = QPoint(cx, cy);
    m_rCropBox = {cx - boxW / 2, cy - boxH / 2, boxW, boxH};
    if (!m_bCropped)
    {
        m_nCropX = RoundInt(cx / s) - m_nCropWidth / 2;
        m_nCropY = RoundInt(cy / s) - m_nCropHeight / 2;
    }
}

void CImagePreviewView::MoveCropBox(QPoint pt)
{
    if (!m_bCropMode)
        return;
    m_ptCenter = pt;
    UpdateCropLimits();
    if (GetGLWidget() != nullptr && IsVisible())
        DrawNow();
}

void CImagePreviewView::FixCrop(QPoint pt)
{
    if (!m_bCropMode)
        return;
    m_ptCenter = pt;
    // Must come before m_bCropped is set, because UpdateCropLimits leaves the crop origin alone
    // once that flag is on.
    UpdateCropLimits();
    m_bCropMode = 0;
    m_bCropped = 1;
    if (m_pDialog != nullptr)
    {
        m_pDialog->m_bCropMode = 0;
        m_pDialog->m_bCropped = 1;
        m_pDialog->CopyCropFromPreview();
        m_pDialog->DisableCrop();
    }
    m_bReload = 1;
    // Crop mode is off by now, so this builds the picture at the texture size instead of the whole
    // source.
    ReloadImage();
}

void CImagePreviewView::ClickSelf(const SMouseDownEvent& event)
{
    if (m_bCropMode)
    {
        FixCrop(event.whereLocal);
        return;
    }
    GLView::ClickSelf(event);
}

bool CImagePreviewView::HandleWidgetEvent(QEvent* event)
{
    if (event->type() == QEvent::MouseMove && m_bCropMode)
    {
        // The move is consumed here; outside crop mode it goes on to GLView.
        MoveCropBox(static_cast<QMouseEvent*>(event)->position().toPoint());
        return true;
    }
    return GLView::HandleWidgetEvent(event);
}

void CImagePreviewView::DrawGL()
{
    const QSize pane = GetFrameSize();
    glClearColor(1.0f, 0.7f, 0.7f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glPointSize(16.0f);
    glColor3ub(255, 230, 230);
    glBegin(GL_POINTS);
    // Each point is a 16 pixel square centred 8 pixels into its cell, drawn where column plus row
    // is even. The <= adds the cell cut off by the right or bottom edge.
    for (int c = 0; c <= pane.width() / 16; ++c)
        for (int r = 0; r <= pane.height() / 16; ++r)
            if ((c + r) % 2 == 0)
                glVertex2f(static_cast<float>(16 * c + 8), static_cast<float>(16 * r + 8));
    glEnd();
    glPointSize(1.0f);
    if (m_nImageWidth > 0 && m_nImageHeight > 0 &&
        m_arrRGBA.size() >= static_cast<std::size_t>(m_nImageWidth) * m_nImageHeight * 4)
    {
        if (m_bOpaque)
            glDisable(GL_BLEND);
        else
        {
            // Transparent texels let the checkerboard show through.
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        // The display size over the image size, never enlarged past the pane.
        const float z = std::min({static_cast<float>(m_nDisplayWidth) / static_cast<float>(m_nImageWidth),
                                  static_cast<float>(pane.height()) / static_cast<float>(m_nImageHeight),
                                  static_cast<float>(pane.width()) / static_cast<float>(m_nImageWidth)});
        const int shownH = static_cast<int>(std::lround(m_nImageHeight * z));
        // Top-left of the pane, whatever the projection.
        glWindowPos2i(0, std::max(0, pane.height() - shownH));
        // The window position counts from the bottom: 150 shown rows in a pane 200 high start at
        // 50. The zoom is global GL state, so it is put back to 1 after the drawing.
        glPixelZoom(z, z);
        glDrawPixels(m_nImageWidth, m_nImageHeight, GL_RGBA, GL_UNSIGNED_BYTE, m_arrRGBA.data());
        glPixelZoom(1.0f, 1.0f);
        glDisable(GL_BLEND);
    }
    if (m_bCropMode && !m_rCropBox.IsEmpty())
    {
        // The offset applies to both axes. A black loop one pixel down and right under the white
        // one keeps the box visible on light and dark pictures.
        const auto loop = [this](float dx) {
            const float l = static_cast<float>(m_rCropBox.x) + dx;
            const float t = static_cast<float>(m_rCropBox.y) + dx;
            const float r = l + static_cast<float>(m_rCropBox.w);
            const float b = t + static_cast<float>(m_rCropBox.h);
            glBegin(GL_LINE_LOOP);
            glVertex2f(l, t);
            glVertex2f(r, t);
            glVertex2f(r, b);
            glVertex2f(l, b);
            glEnd();
        };
        glColor3ub(0, 0, 0);
        loop(1.0f);
        glColor3ub(255, 255, 255);
        loop(0.0f);
    }
    glFlush();
}
