#pragma once
// A one-line field put over a cell to edit its text in place. It takes printing characters
// only, up to a length in bytes of UTF-8, and ends on Return, Enter or when it loses the
// keyboard focus (keeping the text), or on Escape (dropping it). It ends once and then
// removes itself.

#include <cstddef>
#include <functional>
#include <string>

#include <QLineEdit>

class LInPlaceEditField : public QLineEdit
{
public:
    // accepted: false after Escape; text: the field's text (UTF-8).
    using DoneFn = std::function<void(bool accepted, const std::string& text)>;

    LInPlaceEditField(QWidget* parent, const QRect& frame, const std::string& text, std::size_t maxBytes,
                      DoneFn done);

    ~LInPlaceEditField() override;

    // Ends the editing as Return would (accept) or Escape would.
    void StopEditing(bool accept = true);
    // The field being edited now, if any (one at a time: it holds the keyboard).
    static LInPlaceEditField* Editing() { return s_pEditing; }
    bool IsEditing() const { return !m_bDone; }
    std::size_t GetMaxBytes() const { return m_nMaxBytes; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    bool Fits(const QString& insert) const;

    std::size_t m_nMaxBytes;
    DoneFn m_fnDone;
    bool m_bDone = false;
    static LInPlaceEditField* s_pEditing;
};
