/*
 * Wraps Qt widgets as panes whose state changes are broadcast to listeners. A user action arrives
 * as a Qt signal or widget event and mostly goes through UserChangedValue to SetValue, which shows
 * and broadcasts it; a change by the program enters at SetValue directly. Popups, lists and tabs
 * count their items from 1 while Qt counts from 0, so each crossing adds or subtracts one. Edit
 * fields and swatches keep their content outside the control's value and broadcast a pointer to
 * the field or the colour instead.
 */
#include "LControls.h"
#include "LWindow.h"

#include <algorithm>
#include <cstdlib>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "UEventLoop.h"
#include "UPictures.h"

namespace
{
QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Works on a copy, so a constructor can hand LControl another range while the caller's spec stays
// as it was.
SPaneSpec WithRange(SPaneSpec spec, std::int32_t min, std::int32_t max)
{
    spec.nMin = min;
    spec.nMax = max;
    return spec;
}

// Three items give the range 0 to 3: values 1 to 3 name an item and 0 means none.
SPaneSpec ItemRange(const SPaneSpec& spec)
{
    return WithRange(spec, 0, static_cast<std::int32_t>(spec.arrItems.size()));
}

// Hands out a reference to the one picker shared by all swatches, so SetColorPicker can replace
// it. A picker returns false when the user cancels and then leaves the colour untouched.
LColorSwatch::ColorPicker& Picker()
{
    static LColorSwatch::ColorPicker picker = [](RGBColor& color, const std::string& prompt) {
        // The 64-bit colour form keeps all 16 bits of each channel on the way into the dialog and
        // back.
        const QColor chosen = QColorDialog::getColor(QColor::fromRgba64(color.red, color.green, color.blue),
                                                     LWindow::DialogParent(), Q(prompt));
        if (!chosen.isValid())
            return false;
        const QRgba64 c = chosen.rgba64();
        color = {c.red(), c.green(), c.blue()};
        return true;
    };
    return picker;
}
} // namespace

// Turns carriage returns into the line feeds Qt breaks lines at. Characters are replaced one for
// one, so the length stays the same.
std::string LvTextFromResource(const std::string& text)
{
    std::string out = text;
    std::replace(out.begin(), out.end(), '\r', '\n');
    return out;
}

// ---- push button

LPushButton::LPushButton(const SPaneSpec& spec, LView* super)
    : LControl(spec, super, new QPushButton(Q(spec.strText))),
      m_bDefault((spec.nFlags & kButtonDefault) != 0), m_bCancel((spec.nFlags & kButtonCancel) != 0)
{
    auto* push = static_cast<QPushButton*>(Button());
    // In a dialog Qt would otherwise let a focused button take over the default role; here only
    // the kButtonDefault flag gives it.
    push->setAutoDefault(false);
    push->setDefault(m_bDefault);
    // A push button has no state to change, so a click broadcasts the value message directly
    // instead of going through SetValue, which is silent for an unchanged value.
    QObject::connect(Button(), &QAbstractButton::clicked,
                     [this] { LvGuardEvent([this] { BroadcastValueMessage(); }); });
}

QAbstractButton* LPushButton::Button() const
{
    return static_cast<QAbstractButton*>(GetWidget());
}
void LPushButton::SetDescriptor(const std::string& text)
{
    Button()->setText(Q(text));
}
std::string LPushButton::GetDescriptor() const
{
    return Button()->text().toStdString();
}

// ---- check box and radio buttons

LCheckBox::LCheckBox(const SPaneSpec& spec, LView* super)
    : LControl(WithRange(spec, 0, 1), super,
               spec.nClassID == LvFourCC("rdbt") ? static_cast<QWidget*>(new QRadioButton(Q(spec.strText)))
                                                 : new QCheckBox(Q(spec.strText)))
{
    auto* button = static_cast<QAbstractButton*>(GetWidget());
    // Qt's own exclusion among sibling radios is turned off: LRadioGroupView does that work, and
    // Qt would refuse to uncheck the one that is on when SetValue(0) asks for it.
    button->setAutoExclusive(false);
    button->setChecked(GetValue() != 0);
    // The clicked signal comes from the user's clicks and not from setChecked, so values shown by
    // the program do not return here. The cast to LRadioButton works because it runs at click
    // time, when the derived object is complete.
    QObject::connect(button, &QAbstractButton::clicked, [this, button](bool checked) {
        // A click on a radio that is on leaves it on.
        if (!checked && dynamic_cast<LRadioButton*>(this) != nullptr)
        {
            const QSignalBlocker block(button);
            // Qt has already unchecked the button by now. The control's value never left 1, so
            // only the widget is put back and nothing is broadcast.
            button->setChecked(true);
            return;
        }
        UserChangedValue(checked ? 1 : 0);
    });
}

void LCheckBox::SetDescriptor(const std::string& text)
{
    static_cast<QAbstractButton*>(GetWidget())->setText(Q(text));
}

std::string LCheckBox::GetDescriptor() const
{
    return static_cast<QAbstractButton*>(GetWidget())->text().toStdString();
}

void LCheckBox::SimulateHotSpotClick(std::int16_t)
{
    SetValue(GetValue() != 0 ? 0 : 1);
}

void LCheckBox::ShowValue(std::int32_t value)
{
    static_cast<QAbstractButton*>(GetWidget())->setChecked(value != 0);
}

namespace
{
// LCheckBox picks its widget by class ID in its own constructor, before any part of LRadioButton
// exists, so the ID has to be right in the spec it receives.
SPaneSpec AsRadio(SPaneSpec spec)
{
    spec.nClassID = LvFourCC("rdbt");
    return spec;
}
} // namespace

LRadioButton::LRadioButton(const SPaneSpec& spec, LView* super) : LCheckBox(AsRadio(spec), super) {}

void LRadioButton::SimulateHotSpotClick(std::int16_t)
{
    // A radio that is already on stays on and broadcasts nothing, since SetValue ignores an equal
    // value.
    SetValue(1);
}

LRadioGroupView::LRadioGroupView(const SPaneSpec& spec, LView* super)
    : LView(spec, super),
      m_nValueMessage(spec.nMessage != 0 ? spec.nMessage : static_cast<MessageT>(spec.nPaneID))
{
}

// Finds the direct sub panes only, in pane order; a radio nested in a further view does not belong
// to the group.
std::vector<LRadioButton*> LRadioGroupView::Radios() const
{
    std::vector<LRadioButton*> radios;
    for (LPane* p : GetSubPanes())
        if (auto* r = dynamic_cast<LRadioButton*>(p))
            radios.push_back(r);
    return radios;
}

// The radios take this view as their super when they are built, so the group's constructor is too
// early to link them.
void LRadioGroupView::FinishCreateSelf()
{
    for (LRadioButton* r : Radios())
        r->AddListener(this);
}

PaneIDT LRadioGroupView::GetCurrentRadioID() const
{
    for (LRadioButton* r : Radios())
        if (r->GetValue() != 0)
            return r->GetPaneID();
    return kPaneIDNone;
}

void LRadioGroupView::SetCurrentRadioID(PaneIDT id)
{
    // Turning the radio on broadcasts its message, and ListenToMessage then turns the others off.
    // An ID that no radio has changes nothing.
    for (LRadioButton* r : Radios())
        if (r->GetPaneID() == id)
            r->SetValue(1);
}

void LRadioGroupView::ListenToMessage(MessageT message, void*)
{
    // Only a radio turned on changes the group; the others turned off broadcast their own
    // messages, which come back here as "off" and end there.
    const std::vector<LRadioButton*> radios = Radios();
    // The sender is known only by its message, so the radios of a group need different value
    // messages.
    const auto sender = std::find_if(radios.begin(), radios.end(),
                                     [message](LRadioButton* r) { return r->GetValueMessage() == message; });
    if (sender == radios.end() || (*sender)->GetValue() == 0)
        return;
    // With A on and B clicked, B is already 1 here. Setting A to 0 broadcasts A's message, which
    // re-enters this method, finds A off and returns; the group's own message follows once, after
    // exactly one radio is left on.
    for (LRadioButton* r : radios)
        if (r != *sender)
            r->SetValue(0);
    // A local copy: listeners get a pointer that holds only while the broadcast runs.
    PaneIDT current = (*sender)->GetPaneID();
    BroadcastMessage(m_nValueMessage, &current);
}

// ---- popup

LPopupButton::LPopupButton(const SPaneSpec& spec, LView* super)
    : LControl(ItemRange(spec), super, new QComboBox)
{
    for (const std::string& item : spec.arrItems)
        Combo()->addItem(Q(item));
    // Qt selects the first item added to an empty box. This puts the selection where the spec's
    // value says, so a value of 0 shows no item.
    ShowValue(GetValue());
    // The activated signal follows a choice by the user, not setCurrentIndex, so ShowValue needs
    // no blocker of its own. Picking the current item again ends in SetValue as an equal value.
    QObject::connect(Combo(), &QComboBox::activated, [this](int index) { UserChangedValue(index + 1); });
}

QComboBox* LPopupButton::Combo() const
{
    return static_cast<QComboBox*>(GetWidget());
}
int LPopupButton::GetMenuItemCount() const
{
    return Combo()->count();
}

std::string LPopupButton::GetMenuItemText(int item) const
{
    // Items run from 1 to the count; any other number gives an empty text.
    return item >= 1 && item <= Combo()->count() ? Combo()->itemText(item - 1).toStdString() : std::string();
}

void LPopupButton::SetMenuItemText(int item, const std::string& text)
{
    if (item >= 1 && item <= Combo()->count())
        Combo()->setItemText(item - 1, Q(text));
}

void LPopupButton::AppendMenuItem(const std::string& text)
{
    {
        const QSignalBlocker block(Combo());
        Combo()->addItem(Q(text));
    }
    SetMaxValue(Combo()->count());
    // Undoes Qt's automatic choice: appending to an empty box selects index 0, while the value is
    // still 0 and asks for index -1.
    ShowValue(GetValue());
}

void LPopupButton::DeleteAllMenuItems()
{
    {
        const QSignalBlocker block(Combo());
        Combo()->clear();
    }
    // Clamps the value to 0 and broadcasts if an item was chosen before.
    SetMaxValue(0);
}

void LPopupButton::ShowValue(std::int32_t value)
{
    Combo()->setCurrentIndex(value - 1);
}

// ---- list

namespace
{
// A list shows whole rows. The height its layout gives seldom holds a whole number of them in
// the font of the day: what is left over stays empty below the last whole row, rather than a row
// shown cut through its letters.
class CWholeRowsList : public QListWidget
{
public:
    CWholeRowsList()
    {
        // The space under the last whole row looks like the list's own, not a gap in it.
        setBackgroundRole(QPalette::Base);
        setAutoFillBackground(true);
    }

protected:
    // Refits on the events that can change the list's height or its row height, before the base
    // class handles them.
    bool event(QEvent* e) override
    {
        switch (e->type())
        {
        case QEvent::Resize:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::Show:
            FitRows();
            break;
        default:
            break;
        }
        return QListWidget::event(e);
    }
    void rowsInserted(const QModelIndex& parent, int start, int end) override
    {
        // The base class goes first, so the view knows the new rows before they are measured.
        QListWidget::rowsInserted(parent, start, end);
        FitRows();
    }

private:
    // Reserves the height left under the last whole row as a bottom margin of the viewport. With
    // 100 pixels inside the frame and rows 18 apart, 100 % 18 leaves 10 spare, and the 90 above
    // them hold five rows.
    void FitRows()
    {
        int spare = 0;
        if (count() > 0)
        {
            // The rows as laid out, not as the delegate proposes them: the view may space them.
            executeDelayedItemsLayout();
            const QRect first = visualItemRect(item(0));
            // The distance between two tops includes any spacing between rows; a single row has
            // only its own height to go by.
            const int pitch = count() > 1 ? visualItemRect(item(1)).top() - first.top() : first.height();
            // Item rectangles move with scrolling; adding the offset back gives the first row's
            // place in an unscrolled list.
            const int top = first.top() + verticalOffset();
            // Measured from the whole widget, not the viewport, whose height already lacks the
            // margin set last time.
            const int inner = height() - 2 * frameWidth() - top;
            // A list no taller than one row gets no margin, as there is no second row to cut.
            spare = pitch > 0 && inner > pitch ? inner % pitch : 0;
        }
        if (spare != m_nSpare)
        {
            m_nSpare = spare;
            setViewportMargins(0, 0, 0, spare);
        }
    }
    int m_nSpare = 0;
};
} // namespace

LListBox::LListBox(const SPaneSpec& spec, LView* super) : LControl(ItemRange(spec), super, new CWholeRowsList)
{
    for (const std::string& row : spec.arrItems)
        List()->addItem(Q(row));
    // Shown before the signal is connected, so the starting selection is not taken for a user's
    // change.
    ShowValue(GetValue());
    // This signal also follows changes by the program. SetValue blocks it while showing, and a
    // ShowValue outside SetValue reports the value already held, which SetValue ignores.
    QObject::connect(List(), &QListWidget::currentRowChanged, [this](int row) { UserChangedValue(row + 1); });
}

QListWidget* LListBox::List() const
{
    return static_cast<QListWidget*>(GetWidget());
}
int LListBox::GetRowCount() const
{
    return List()->count();
}

std::string LListBox::GetRowText(int row) const
{
    return row >= 1 && row <= List()->count() ? List()->item(row - 1)->text().toStdString() : std::string();
}

void LListBox::AppendRow(const std::string& text)
{
    {
        const QSignalBlocker block(List());
        List()->addItem(Q(text));
    }
    // The range has to grow before a value naming the new row can pass the clamp in SetValue.
    SetMaxValue(List()->count());
    ShowValue(GetValue());
}

void LListBox::DeleteAllRows()
{
    {
        // Without the blocker, clearing would report the lost selection as a user's change;
        // SetMaxValue below makes that change instead.
        const QSignalBlocker block(List());
        List()->clear();
    }
    SetMaxValue(0);
}

void LListBox::ShowValue(std::int32_t value)
{
    List()->setCurrentRow(value - 1);
}

// ---- edit field

namespace
{
// Chooses the pattern for what may be typed, or null for no filter. The digits are optional, so
// unfinished input such as "-" passes, and kEditNumber takes "-12." on the way to "-12.5". The
// whole flags word is compared, not single bits.
const char* FilterPattern(std::uint32_t kind)
{
    switch (kind)
    {
    case kEditInteger:
        return "-?[0-9]*";
    case kEditUnsignedInteger:
        return "[0-9]*";
    case kEditNumber:
        return "-?[0-9]*[.]?[0-9]*";
    default:
        return nullptr;
    }
}
} // namespace

LEditText::LEditText(const SPaneSpec& spec, LView* super, LCommander* superCommander)
    : LControl(WithRange(spec, 0, 0), super, new QLineEdit(Q(spec.strText))), LCommander(superCommander)
{
    if (const char* pattern = FilterPattern(spec.nFlags))
        Line()->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), Line()));
    // An edit field has no numeric range, so nMax serves as the longest text in characters; 0 or
    // less keeps Qt's own limit.
    if (spec.nMax > 0)
        Line()->setMaxLength(spec.nMax);
    // Sent for typing but not for setText, so SetText broadcasts by itself. Listeners get the
    // field as an LEditText pointer and must cast back to exactly that type, because the class has
    // several bases.
    QObject::connect(Line(), &QLineEdit::textEdited, [this](const QString&) {
        if (GetValueMessage() != msg_Nothing)
            LvGuardEvent([this] { BroadcastMessage(GetValueMessage(), this); });
    });
}

QLineEdit* LEditText::Line() const
{
    return static_cast<QLineEdit*>(GetWidget());
}
std::string LEditText::GetText() const
{
    return Line()->text().toStdString();
}

void LEditText::SetText(const std::string& text)
{
    const QString q = Q(text);
    // An equal text is not set again, which spares the cursor and a needless broadcast.
    if (q == Line()->text())
        return;
    {
        const QSignalBlocker block(Line());
        Line()->setText(q);
    }
    if (GetValueMessage() != msg_Nothing)
        BroadcastMessage(GetValueMessage(), this);
}

std::int32_t LEditText::GetValue() const
{
    // Reads the leading whole number: "-12.7" gives -12, while an empty field or a lone "-" gives
    // 0.
    return static_cast<std::int32_t>(std::atol(GetText().c_str()));
}
void LEditText::SetValue(std::int32_t value)
{
    // Goes by the text and past LControl::SetValue, whose range is 0 to 0 here and would clamp
    // every number to 0.
    SetText(std::to_string(value));
}
void LEditText::SelectAll()
{
    Line()->selectAll();
}
void LEditText::SetSelection(int start, int length)
{
    Line()->setSelection(start, length);
}

void LEditText::BeTarget()
{
    // The focus event this raises finds the field to be the target already, so HandleWidgetEvent
    // does not switch again.
    Line()->setFocus(Qt::OtherFocusReason);
}

bool LEditText::HandleWidgetEvent(QEvent* event)
{
    // The other direction: focus gained by a click or Tab makes the field the commander target.
    if (event->type() == QEvent::FocusIn && !IsTarget())
        SwitchTarget(this);
    return LControl::HandleWidgetEvent(event);
}

// Moves the cursor behind the last character and drops the selection. The text stays as it is and
// nothing is broadcast; a null field is ignored.
void TypeEditValue(LEditText* field)
{
    if (field != nullptr)
        static_cast<QLineEdit*>(field->GetWidget())->end(false);
}

// A plain pane rather than a control: it has no value message, so a change of its text is not
// broadcast from here.
LTextEditView::LTextEditView(const SPaneSpec& spec, LView* super, LCommander* superCommander)
    : LPane(spec, super, new QPlainTextEdit(Q(LvTextFromResource(spec.strText)))), LCommander(superCommander)
{
}

QPlainTextEdit* LTextEditView::Edit() const
{
    return static_cast<QPlainTextEdit*>(GetWidget());
}
std::string LTextEditView::GetText() const
{
    return Edit()->toPlainText().toStdString();
}
void LTextEditView::SetText(const std::string& text)
{
    Edit()->setPlainText(Q(LvTextFromResource(text)));
}
void LTextEditView::BeTarget()
{
    Edit()->setFocus(Qt::OtherFocusReason);
}

bool LTextEditView::HandleWidgetEvent(QEvent* event)
{
    if (event->type() == QEvent::FocusIn && !IsTarget())
        SwitchTarget(this);
    return LPane::HandleWidgetEvent(event);
}

// ---- slider and little arrows

LSlider::LSlider(const SPaneSpec& spec, LView* super) : LControl(spec, super, new QSlider(Qt::Horizontal))
{
    // The range precedes the value because QSlider clamps what it is given, and a new slider stops
    // at 99.
    Slider()->setRange(GetMinValue(), GetMaxValue());
    ShowValue(GetValue());
    QObject::connect(Slider(), &QSlider::valueChanged, [this](int v) { UserChangedValue(v); });
}

QSlider* LSlider::Slider() const
{
    return static_cast<QSlider*>(GetWidget());
}

void LSlider::ShowValue(std::int32_t value)
{
    // Set again on each showing, since SetMinValue and SetMaxValue do not reach the widget
    // themselves. The value must come second: a slider still at 0 to 10 would cut 15 down to 10.
    Slider()->setRange(GetMinValue(), GetMaxValue());
    Slider()->setValue(value);
}

LLittleArrows::LLittleArrows(const SPaneSpec& spec, LView* super) : LControl(spec, super, new QWidget)
{
    auto* layout = new QVBoxLayout(GetWidget());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Hot spot 1 is the upper arrow and adds one, hot spot 2 the lower and subtracts one.
    for (int hotSpot : {1, 2})
    {
        auto* arrow = new QToolButton;
        arrow->setArrowType(hotSpot == 1 ? Qt::UpArrow : Qt::DownArrow);
        // An arrow held down keeps sending clicks, each a full step with its own broadcast.
        arrow->setAutoRepeat(true);
        arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The arrows step the field beside them, which has the keyboard: Tab goes from field to
        // field, not through two arrow buttons after each.
        arrow->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(arrow);
        QObject::connect(arrow, &QToolButton::clicked, [this, hotSpot] {
            LvGuardEvent([this, hotSpot] { SimulateHotSpotClick(static_cast<std::int16_t>(hotSpot)); });
        });
    }
}

void LLittleArrows::SimulateHotSpotClick(std::int16_t hotSpot)
{
    // At either end of the range the clamp returns the same value, so a further step broadcasts
    // nothing.
    SetValue(GetValue() + (hotSpot == 1 ? 1 : -1));
}

// ---- tabs

LTabsControl::LTabsControl(const SPaneSpec& spec, LView* super)
    : LControl(ItemRange(spec), super, new QTabBar)
{
    for (const std::string& title : spec.arrItems)
        Tabs()->addTab(Q(title));
    ShowValue(GetValue());
    // Connected last, because adding the first tab already changes the current one.
    QObject::connect(Tabs(), &QTabBar::currentChanged, [this](int index) { UserChangedValue(index + 1); });
}

QTabBar* LTabsControl::Tabs() const
{
    return static_cast<QTabBar*>(GetWidget());
}
void LTabsControl::ShowValue(std::int32_t value)
{
    Tabs()->setCurrentIndex(value - 1);
}

// ---- colour swatch

LColorSwatch::LColorSwatch(const SPaneSpec& spec, LView* super) : LControl(spec, super, new LPaneWidget) {}

void LColorSwatch::SetColorPicker(ColorPicker picker)
{
    Picker() = std::move(picker);
}

bool LColorSwatch::RunColorPicker(RGBColor& ioColor, const std::string& prompt)
{
    // An empty picker counts as cancelled: the result is false and the colour keeps its value.
    return Picker() && Picker()(ioColor, prompt);
}

// The colour stands beside the control's value, so this repeats SetValue's pattern for it: ignore
// an equal colour, store, redraw, then broadcast with a pointer to the colour.
void LColorSwatch::SetSwatchColor(const RGBColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    Refresh();
    if (GetValueMessage() != msg_Nothing)
        BroadcastMessage(GetValueMessage(), &m_color);
}

void LColorSwatch::SimulateHotSpotClick(std::int16_t)
{
    // The picker edits a copy, so m_color changes only through SetSwatchColor, which has to see
    // the old colour to notice a difference.
    RGBColor color = m_color;
    if (Picker() && Picker()(color, GetDescriptor()))
        SetSwatchColor(color);
}

void LColorSwatch::ClickSelf(const SMouseDownEvent&)
{
    // Only the mouse is held back by a disabled swatch; SimulateHotSpotClick called by the program
    // still runs the picker.
    if (IsEnabled())
        SimulateHotSpotClick();
}

void LColorSwatch::DrawSelf(QPainter& painter)
{
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so a 20 by 20
    // swatch needs 19 by 19 to keep its right and bottom edges visible.
    const QRect r = GetWidget()->rect().adjusted(0, 0, -1, -1);
    painter.fillRect(r, QColor::fromRgba64(m_color.red, m_color.green, m_color.blue));
    painter.setPen(Qt::black);
    painter.drawRect(r);
}

// ---- static text and picture

LStaticText::LStaticText(const SPaneSpec& spec, LView* super)
    : LPane(spec, super, new QLabel(Q(LvTextFromResource(spec.strText))))
{
    Label()->setWordWrap(true);
    Label()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QLabel* LStaticText::Label() const
{
    return static_cast<QLabel*>(GetWidget());
}
std::string LStaticText::GetDescriptor() const
{
    return Label()->text().toStdString();
}
void LStaticText::SetDescriptor(const std::string& text)
{
    Label()->setText(Q(LvTextFromResource(text)));
}

LPicture::LPicture(const SPaneSpec& spec, LView* super) : LView(spec, super), m_nPictureID(spec.nResID) {}

void LPicture::SetPictureID(ResIDT id)
{
    m_nPictureID = id;
    Refresh();
}

void LPicture::DrawSelf(QPainter& painter)
{
    // Without an image for the ID the pane draws nothing; with one it is drawn unscaled from the
    // top left corner.
    if (const QImage* image = UPictures::Get(m_nPictureID))
        painter.drawImage(QPoint(0, 0), *image);
}

// ---- graphic button

LButton::LButton(const SPaneSpec& spec, LView* super)
    : LControl(spec, super, new LPaneWidget),
      m_nGraphicType(spec.strText.empty() ? LvFourCC("PICT") : LvFourCCFromString(spec.strText)),
      m_nGraphicID(spec.nResID)
{
}

void LButton::SetGraphic(FourCharCode type, ResIDT id)
{
    m_nGraphicType = type;
    m_nGraphicID = id;
    Refresh();
}

void LButton::DrawSelf(QPainter& painter)
{
    DrawGraphic(painter, m_nGraphicID);
}

// Takes the ID as an argument, so a caller can draw a graphic other than the button's own.
void LButton::DrawGraphic(QPainter& painter, ResIDT graphicID)
{
    const QRect frame = GetWidget()->rect();
    // This ID is not looked up as a picture: it gives a dark grey box with a black outline.
    if (graphicID == 32767)
    {
        painter.fillRect(frame, QColor(64, 64, 64));
        painter.setPen(Qt::black);
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
        return;
    }
    const QImage* image = UPictures::Get(graphicID);
    if (image == nullptr)
        return;
    if (m_nGraphicType == LvFourCC("PICT"))
    {
        // Pictures of this type are stretched to fill the button.
        painter.drawImage(frame, *image);
    }
    else
    {
        // Icons draw at their own size; a disabled icon family looks faded.
        if (m_nGraphicType == LvFourCC("ICN#") && !IsEnabled())
            painter.setOpacity(0.5);
        painter.drawImage(QPoint(0, 0), *image);
    }
}

// A click counts when the left button goes down on the button and comes up inside it while it is
// enabled. Presses are passed on to the base class, but a release ends here as handled.
bool LButton::HandleWidgetEvent(QEvent* event)
{
    switch (event->type())
    {
    case QEvent::MouseButtonPress:
        // Any other mouse button clears the flag, so its press cannot lead to a click.
        m_bPressed = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        return LControl::HandleWidgetEvent(event);
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        // Letting go outside the button cancels the click.
        const bool inside = GetWidget()->rect().contains(me->position().toPoint());
        if (m_bPressed && me->button() == Qt::LeftButton && inside && IsEnabled())
            SimulateHotSpotClick();
        m_bPressed = false;
        return true;
    }
    default:
        return LControl::HandleWidgetEvent(event);
    }
}
