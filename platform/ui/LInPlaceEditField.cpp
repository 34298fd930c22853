/*
 * Edits a short text in place over its parent and reports the result once through a callback. Key
 * and input method events are filtered so that the text keeps to printing characters and a limit
 * counted in UTF-8 bytes. Return, Enter, Escape and loss of focus all end in StopEditing, which
 * hands over the text and schedules the field's own deletion.
 */
#include "LInPlaceEditField.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace
{
bool AllPrinting(const QString& text)
{
    for (const QChar c : text)
        if (!c.isPrint())
            return false;
    return true;
}
} // namespace

LInPlaceEditField* LInPlaceEditField::s_pEditing = nullptr;

LInPlaceEditField::LInPlaceEditField(QWidget* parent, const QRect& frame, const std::string& text,
                                     std::size_t maxBytes, DoneFn done)
    : QLineEdit(parent), m_nMaxBytes(maxBytes), m_fnDone(std::move(done))
{
    setGeometry(frame);
    setFrame(true);
    setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    selectAll();
    show();
    setFocus(Qt::OtherFocusReason);
    s_pEditing = this;
}

LInPlaceEditField::~LInPlaceEditField()
{
    if (s_pEditing == this)
        s_pEditing = nullptr;
}

bool LInPlaceEditField::Fits(const QString& insert) const
{
    // What is typed replaces the selection, so the selected bytes do not count: 30 bytes with 3
    // selected plus a 2-byte character make 29. Without a selection selectionStart is -1 and
    // nothing is removed.
    const QString kept = text().remove(selectionStart() < 0 ? 0 : selectionStart(), selectedText().size());
    return static_cast<std::size_t>(kept.toUtf8().size() + insert.toUtf8().size()) <= m_nMaxBytes;
}

void LInPlaceEditField::keyPressEvent(QKeyEvent* event)
{
    switch (event->key())
    {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        StopEditing(true);
        return;
    case Qt::Key_Escape:
        StopEditing(false);
        return;
    default:
        break;
    }
    const QString typed = event->text();
    // Control combinations such as paste skip this filter; their result is cleaned up after the
    // base class has handled them.
    if (!typed.isEmpty() && (event->modifiers() & Qt::ControlModifier) == 0)
    {
        if (!AllPrinting(typed) && event->key() != Qt::Key_Backspace && event->key() != Qt::Key_Delete)
            return;
        if (AllPrinting(typed) && !Fits(typed))
            return;
    }
    QLineEdit::keyPressEvent(event);
    // Pasted text obeys the same rules: control characters go, the tail past the limit goes.
    QString now = text();
    QString clean;
    for (const QChar c : now)
        if (c.isPrint())
            clean += c;
    if (static_cast<std::size_t>(clean.toUtf8().size()) > m_nMaxBytes)
    {
        while (!clean.isEmpty() && static_cast<std::size_t>(clean.toUtf8().size()) > m_nMaxBytes)
            clean.chop(1);
    }
    // setText moves the cursor to the end and clears the undo history, so it runs only when
    // something was really removed.
    if (clean != now)
        setText(clean);
}

void LInPlaceEditField::inputMethodEvent(QInputMethodEvent* event)
{
    // Text still being composed has an empty commit string and passes; a commit that breaks a rule
    // is refused whole, not trimmed.
    if (!event->commitString().isEmpty() &&
        (!AllPrinting(event->commitString()) || !Fits(event->commitString())))
    {
        event->ignore();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

void LInPlaceEditField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The field's own context menu takes the focus with the popup reason, and that must not end
    // the edit.
    if (event->reason() != Qt::PopupFocusReason)
        StopEditing(true);
}

void LInPlaceEditField::StopEditing(bool accept)
{
    // Hiding the focused field below sends another focus-out, which comes back here; without the
    // flag the callback could run twice.
    if (m_bDone)
        return;
    m_bDone = true;
    if (s_pEditing == this)
        s_pEditing = nullptr;
    const QByteArray bytes = text().toUtf8();
    // Held locally so that the callback does not depend on the field while it runs. s_pEditing is
    // already cleared, so the callback may open another field.
    DoneFn done = std::move(m_fnDone);
    hide();
    // Deletion waits for the event loop because this runs inside the field's own event handlers.
    deleteLater();
    if (done)
        done(accept, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
