#pragma once
// Dragging items within one pane. Each flavour travels as a MIME type of its own, and a pane
// takes a drop only when the drag carries its flavour and started in the pane itself: drags
// from other panes or programs are refused whatever they carry.

#include <QByteArray>
#include <QPoint>
#include <QString>

#include "LvUiTypes.h"

class QEvent;
class QMimeData;
class QObject;
class QWidget;

class LDragAndDrop
{
public:
    explicit LDragAndDrop(FourCharCode flavor) : m_nFlavor(flavor) {}
    virtual ~LDragAndDrop() = default;

    static QString MimeTypeOf(FourCharCode flavor);

    FourCharCode GetFlavor() const { return m_nFlavor; }
    void SetFlavor(FourCharCode flavor) { m_nFlavor = flavor; }
    // The widget drags start from; only drags whose source it is are taken.
    void SetDragSource(QWidget* source) { m_pDragSource = source; }
    QWidget* GetDragSource() const { return m_pDragSource; }

    // Runs a drag of one item of the pane's flavour; returns once it is dropped or abandoned,
    // true when a drop took it.
    bool DoDrag(const QByteArray& data);

    // The widget's drag events: enter answers whether the drag may drop here.
    bool HandleDragEnter(const QMimeData* mime, const QObject* source);
    void HandleDragMove(QPoint local);
    void HandleDragLeave();
    bool HandleDrop(const QMimeData* mime, const QObject* source, QPoint local);
    // A widget's drag enter, move, leave or drop event taken through the four above, accepted
    // or ignored; false for any other event.
    bool HandleDragEvent(QEvent* event);

    virtual bool ItemIsAcceptable(const QMimeData* mime, const QObject* source) const;

protected:
    virtual void DragEntered() {}
    virtual void DragMoved(QPoint local) { (void)local; }
    virtual void DragLeft() {}
    // The data of an accepted drop; the drop line is still in place.
    virtual void ReceiveDragItem(const QByteArray& data, QPoint local) { (void)data, (void)local; }

private:
    FourCharCode m_nFlavor;
    QWidget* m_pDragSource = nullptr;
    bool m_bInside = false;
};
