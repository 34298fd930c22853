#include "CLayerTable.h"

#include <QPainter>

CLayerTable::CLayerTable(const SPaneSpec& spec, LView* super) : LView(spec, super, new LPaneWidget) {}

void CLayerTable::DrawSelf(QPainter& painter)
{
    if (m_bNoDrawing != 0)
        return;
    painter.fillRect(QRect(QPoint(0, 0), GetFrameSize()), QColor(236, 236, 236));
}
