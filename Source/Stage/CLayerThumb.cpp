/*
 * Draws a layer's thumbnail stretched over the pane and turns a left double click into a footage
 * request to the stage. The image is borrowed through SetImage and read again at each draw. The
 * stage is looked up in the pane's own window when it is needed, so no pointer to it is kept.
 */
#include "CLayerThumb.h"

#include "CStageView.h"
#include "LWindow.h"
#include "MediaTypes.h"

#include <QMouseEvent>
#include <QPainter>

namespace
{
// The main window's stage pane.
constexpr PaneIDT kStagePaneID = LvFourCC("mid1");
} // namespace

CLayerThumb::CLayerThumb(const SPaneSpec& spec, LView* super) : LPicture(spec, super) {}

void CLayerThumb::SetImage(const lvmedia::RgbaImage* image)
{
    // Only the pointer is stored, so the image must outlive its use here or be replaced by null
    // first.
    m_pImage = image;
    Refresh();
}

void CLayerThumb::DrawSelf(QPainter& painter)
{
    const QRect frame(QPoint(0, 0), GetFrameSize());
    // The QImage below wraps the buffer without copying it, so a buffer shorter than width x
    // height x 4 bytes would be read past its end. The factors are widened first to keep the
    // product out of int.
    const bool usable = m_pImage != nullptr && m_pImage->m_nWidth > 0 && m_pImage->m_nHeight > 0 &&
                        m_pImage->m_arrPixels.size() >= static_cast<size_t>(m_pImage->m_nWidth) *
                                                            static_cast<size_t>(m_pImage->m_nHeight) * 4;
    if (!usable)
    {
        painter.fillRect(frame, QColor(kEmptyGrey, kEmptyGrey, kEmptyGrey));
        return;
    }
    // A plain copy, alpha ignored: the thumbnail is drawn over nothing.
    const QImage image(m_pImage->m_arrPixels.data(), m_pImage->m_nWidth, m_pImage->m_nHeight,
                       m_pImage->m_nWidth * 4, QImage::Format_RGBX8888);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(frame, image);
}

bool CLayerThumb::HandleWidgetEvent(QEvent* event)
{
    // A disabled thumbnail falls through to LPicture. An accepted double click counts as handled
    // even when no stage is found.
    if (event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && IsEnabled())
    {
        DoubleClicked();
        return true;
    }
    return LPicture::HandleWidgetEvent(event);
}

bool CLayerThumb::DoubleClicked()
{
    CStageView* stage = FindStage();
    if (stage == nullptr)
        return false;
    stage->ToggleBgImage(stage->GetModel().m_nCurLayer);
    return true;
}

CStageView* CLayerThumb::FindStage() const
{
    LWindow* window = GetWindow();
    return window != nullptr ? dynamic_cast<CStageView*>(window->FindPaneByID(kStagePaneID)) : nullptr;
}
