/*
 * Lets a widget accept only items dragged from itself, carried as bytes under a MIME type built
 * from the flavor. DoDrag starts the drag and blocks; meanwhile HandleDragEvent passes Qt's events
 * to the enter, move, leave and drop handlers. They share m_bInside, set by an accepted enter, so
 * that DragMoved and DragLeft run only after one.
 */
#include "LDragAndDrop.h"

#include <QDrag>
#include <QDragEnterEvent>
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
    // Qt deletes the drag object itself, and the drag owns its mime data, so neither is deleted
    // here.
    auto* drag = new QDrag(m_pDragSource);
    auto* mime = new QMimeData;
    mime->setData(MimeTypeOf(m_nFlavor), data);
    drag->setMimeData(mime);
    // A drop in this widget is handled before exec returns; a cancelled or refused drag yields
    // false.
    return drag->exec(Qt::MoveAction) == Qt::MoveAction;
}

bool LDragAndDrop::ItemIsAcceptable(const QMimeData* mime, const QObject* source) const
{
    // Qt gives a null source for drags from another application, which are refused even if the
    // format matches.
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
    // A refused drop also ends the inside state, after any item has been received.
    if (m_bInside)
        DragLeft();
    m_bInside = false;
    return ok;
}

bool LDragAndDrop::HandleDragEvent(QEvent* event)
{
    switch (event->type())
    {
    case QEvent::DragEnter: {
        auto* e = static_cast<QDragEnterEvent*>(event);
        if (HandleDragEnter(e->mimeData(), e->source()))
            e->acceptProposedAction();
        else
            e->ignore();
        // True means the event was handled, even when the drag was refused.
        return true;
    }
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (!ItemIsAcceptable(e->mimeData(), e->source()))
        {
            e->ignore();
            return true;
        }
        HandleDragMove(e->position().toPoint());
        e->acceptProposedAction();
        return true;
    }
    case QEvent::DragLeave:
        HandleDragLeave();
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        if (HandleDrop(e->mimeData(), e->source(), e->position().toPoint()))
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    default:
        return false;
    }
}
