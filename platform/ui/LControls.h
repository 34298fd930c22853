#pragma once
// The controls the program's windows and dialogs are made of, each an LControl on the Qt
// widget that plays its part. Popups, lists and tab controls count from 1 (0: nothing).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "LCommander.h"
#include "LControl.h"
#include "LListener.h"
#include "LView.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSlider;
class QTabBar;

// Colour with 16-bit components, as the colour swatches and pickers hand it around.
struct RGBColor
{
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
    bool operator==(const RGBColor&) const = default;
};

// Text of the program's resources writes line breaks as '\r'.
std::string LvTextFromResource(const std::string& text);

// Broadcasts its value message when clicked; its value means nothing.
class LPushButton : public LControl
{
public:
    explicit LPushButton(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    void SetDescriptor(const std::string& text) override;
    std::string GetDescriptor() const override;
    bool IsDefaultButton() const { return m_bDefault; }
    bool IsCancelButton() const { return m_bCancel; }

private:
    QAbstractButton* Button() const;
    bool m_bDefault;
    bool m_bCancel;
};

// Value 0 or 1; a click toggles it.
class LCheckBox : public LControl
{
public:
    explicit LCheckBox(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    void SetDescriptor(const std::string& text) override;
    std::string GetDescriptor() const override;
    void SimulateHotSpotClick(std::int16_t hotSpot = 1) override;

protected:
    void ShowValue(std::int32_t value) override;
};

// Value 0 or 1; a click turns it on. Its radio group turns the others of the group off.
class LRadioButton : public LCheckBox
{
public:
    explicit LRadioButton(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    void SimulateHotSpotClick(std::int16_t hotSpot = 1) override;
};

// A view holding radio buttons of which at most one is on; it broadcasts its own message
// with the pane ID of the button turned on.
class LRadioGroupView : public LView, public LListener, public LBroadcaster
{
public:
    explicit LRadioGroupView(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    PaneIDT GetCurrentRadioID() const;
    void SetCurrentRadioID(PaneIDT id);
    void ListenToMessage(MessageT message, void* ioParam) override;

protected:
    void FinishCreateSelf() override;

private:
    std::vector<LRadioButton*> Radios() const;
    MessageT m_nValueMessage;
};

// A popup menu; value n is item n, counting from 1.
class LPopupButton : public LControl
{
public:
    explicit LPopupButton(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    int GetMenuItemCount() const;
    std::string GetMenuItemText(int item) const;
    void SetMenuItemText(int item, const std::string& text);
    void AppendMenuItem(const std::string& text);
    void DeleteAllMenuItems();

protected:
    void ShowValue(std::int32_t value) override;

private:
    QComboBox* Combo() const;
};

// A one-column list; value n is row n, counting from 1.
class LListBox : public LControl
{
public:
    explicit LListBox(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    int GetRowCount() const;
    std::string GetRowText(int row) const;
    void AppendRow(const std::string& text);
    void DeleteAllRows();

protected:
    void ShowValue(std::int32_t value) override;

private:
    QListWidget* List() const;
};

// A one-line text field, optionally limited to numbers (nFlags: kEditInteger, ...) and to
// nMax characters. It broadcasts its message whenever its text changes.
class LEditText : public LControl, public LCommander
{
public:
    explicit LEditText(const SPaneSpec& spec, LView* super = LPane::GetDefaultView(),
                       LCommander* superCommander = LCommander::GetDefaultCommander());
    std::string GetText() const;
    void SetText(const std::string& text);
    std::string GetDescriptor() const override { return GetText(); }
    void SetDescriptor(const std::string& text) override { SetText(text); }
    // The text read as a whole number (0 when it is none); setting writes the number.
    std::int32_t GetValue() const override;
    void SetValue(std::int32_t value) override;
    void SelectAll();
    void SetSelection(int start, int length);
    bool HandleWidgetEvent(QEvent* event) override;

protected:
    void BeTarget() override;

private:
    QLineEdit* Line() const;
};

// Called right after a handler rewrote the text of the field being typed in: setting the
// text may select it, and typing must go on after the last character. Parses nothing,
// changes nothing else.
void TypeEditValue(LEditText* field);

// Multi-line text.
class LTextEditView : public LPane, public LCommander
{
public:
    explicit LTextEditView(const SPaneSpec& spec, LView* super = LPane::GetDefaultView(),
                           LCommander* superCommander = LCommander::GetDefaultCommander());
    std::string GetText() const;
    void SetText(const std::string& text);
    std::string GetDescriptor() const override { return GetText(); }
    void SetDescriptor(const std::string& text) override { SetText(text); }
    bool HandleWidgetEvent(QEvent* event) override;

protected:
    void BeTarget() override;

private:
    QPlainTextEdit* Edit() const;
};

class LSlider : public LControl
{
public:
    explicit LSlider(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());

protected:
    void ShowValue(std::int32_t value) override;

private:
    QSlider* Slider() const;
};

// Up and down arrows that step the value by one within its range.
class LLittleArrows : public LControl
{
public:
    explicit LLittleArrows(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    // Hot spot 1 is the up arrow, 2 the down arrow.
    void SimulateHotSpotClick(std::int16_t hotSpot = 1) override;
};

// Tabs; value n is tab n, counting from 1.
class LTabsControl : public LControl
{
public:
    explicit LTabsControl(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());

protected:
    void ShowValue(std::int32_t value) override;

private:
    QTabBar* Tabs() const;
};

// Shows a colour; a click lets the user pick another, which it then broadcasts (with a
// pointer to the new RGBColor).
class LColorSwatch : public LControl
{
public:
    using ColorPicker = std::function<bool(RGBColor& ioColor, const std::string& prompt)>;

    explicit LColorSwatch(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    RGBColor GetSwatchColor() const { return m_color; }
    void SetSwatchColor(const RGBColor& color);
    void SimulateHotSpotClick(std::int16_t hotSpot = 1) override;
    void DrawSelf(QPainter& painter) override;
    void ClickSelf(const SMouseDownEvent& event) override;

    // The colour picker; tests replace it. The default is the platform's colour dialog.
    static void SetColorPicker(ColorPicker picker);
    // Runs the colour picker for a pane that is not a swatch; false when it was cancelled.
    static bool RunColorPicker(RGBColor& ioColor, const std::string& prompt);

private:
    RGBColor m_color;
};

class LStaticText : public LPane
{
public:
    explicit LStaticText(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    std::string GetDescriptor() const override;
    void SetDescriptor(const std::string& text) override;

private:
    QLabel* Label() const;
};

// Draws a registered picture at its top left corner.
class LPicture : public LView
{
public:
    explicit LPicture(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    ResIDT GetPictureID() const { return m_nPictureID; }
    void SetPictureID(ResIDT id);
    void DrawSelf(QPainter& painter) override;

private:
    ResIDT m_nPictureID;
};

// A button drawn from a graphic: a picture scaled to the frame ('PICT') or an icon
// ('ICN#', 'ICON'); graphic ID 32767 draws a dark grey frame. Broadcasts when clicked.
class LButton : public LControl
{
public:
    explicit LButton(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    FourCharCode GetGraphicType() const { return m_nGraphicType; }
    ResIDT GetGraphicID() const { return m_nGraphicID; }
    void SetGraphic(FourCharCode type, ResIDT id);
    void DrawSelf(QPainter& painter) override;
    virtual void DrawGraphic(QPainter& painter, ResIDT graphicID);
    bool HandleWidgetEvent(QEvent* event) override;

private:
    FourCharCode m_nGraphicType;
    ResIDT m_nGraphicID;
    bool m_bPressed = false;
};
