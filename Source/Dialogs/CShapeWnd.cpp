/*
 * Lays a texture frame out as a picture of the pane's size and paints it, with a click switching
 * the checkerboard on or off. The picture is cached and rebuilt for a new frame, a click or a
 * changed pane size.
 */
#include "CShapeWnd.h"

#include "LvShapeEdits.h"

#include <QPainter>

#include <cstring>

CShapeWnd::CShapeWnd(const SPaneSpec& spec, LView* super) : LPane(spec, super, nullptr) {}

CShapeWnd::~CShapeWnd() = default;

void CShapeWnd::UpdateTexture(CTexture* frame)
{
    m_pTexture = frame;
    const QSize size = GetFrameSize();
    const std::vector<std::uint32_t> pixels =
        Lv_LayoutShapeFrame(frame, size.width(), size.height(), m_bCheckerboard != 0);
    m_picture = QImage(size, QImage::Format_RGB32);
    if (m_picture.isNull())
        return;
    for (int y = 0; y < size.height(); ++y)
        std::memcpy(m_picture.scanLine(y),
                    pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(size.width()),
                    static_cast<size_t>(size.width()) * 4);
}

void CShapeWnd::DrawSelf(QPainter& painter)
{
    // A resized pane no longer matches the cached picture, so it is laid out again from the kept
    // frame pointer, which must still be valid.
    if (m_picture.size() != GetFrameSize())
        UpdateTexture(m_pTexture);
    if (!m_picture.isNull())
        painter.drawImage(0, 0, m_picture);
}

void CShapeWnd::ClickSelf(const SMouseDownEvent&)
{
    m_bCheckerboard = m_bCheckerboard ? 0 : 1;
    UpdateTexture(m_pTexture);
    Refresh();
}
