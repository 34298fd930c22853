#include "LDragAndDrop.h"

#include <QDrag>
#include <QMimeData>
#include <QWidget>

QString LDragAndDrop::MimeTypeOf(FourCharCode flavor)
{
  return QStringLiteral("application/x-lumivora-drag-") + QString::fromStdString(LvFourCCToString(flavor));
}

bool LDragAndDrop::DoDrag(const QByteArray& data)
{
  if (m_pDragSource == nullptr)
    return false;
  auto* drag = new QDrag(m_pDragSource);
  auto* mime = new QMimeData;
  mime->setData(MimeTypeOf(m_nFlavor), data);
  drag->setMimeData(mime);
  return drag->exec(Qt::MoveAction) == Qt::MoveAction;
}

bool LDragAndDrop::ItemIsAcceptable(const QMimeData* mime, const QObject* source) const
{
  return mime != nullptr && source != nullptr && source == m_pDragSource && m_pDragSource->isEnabled() &&
         mime->hasFormat(MimeTypeOf(m_nFlavor));
}

bool LDragAndDrop::HandleDragEnter(const QMimeData* mime, const QObject* source)
{
  m_bInside = ItemIsAcceptable(mime, source);
  if (m_bInside)
    DragEntered();
  return m_bInside;
}

void LDragAndDrop::HandleDragMove(QPoint local)
{
  if (m_bInside)
    DragMoved(local);
}

void LDragAndDrop::HandleDragLeave()
{
  if (m_bInside)
    DragLeft();
  m_bInside = false;
}

bool LDragAndDrop::HandleDrop(const QMimeData* mime, const QObject* source, QPoint local)
{
  const bool ok = ItemIsAcceptable(mime, source);
  if (ok)
    ReceiveDragItem(mime->data(MimeTypeOf(m_nFlavor)), local);
  if (m_bInside)
    DragLeft();
  m_bInside = false;
  return ok;
}
