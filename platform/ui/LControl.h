#pragma once
// A control: a pane with a value that broadcasts its value message (by default its own
// pane ID) whenever the value changes, whether the user or the program changed it.

#include "LBroadcaster.h"
#include "LPane.h"

class LControl : public LPane, public LBroadcaster
{
public:
    LControl(const SPaneSpec& spec, LView* super, QWidget* widget);

    std::int32_t GetValue() const override { return m_nValue; }
    void SetValue(std::int32_t value) override;
    std::int32_t GetMinValue() const { return m_nMin; }
    std::int32_t GetMaxValue() const { return m_nMax; }
    void SetMinValue(std::int32_t v);
    void SetMaxValue(std::int32_t v);

    MessageT GetValueMessage() const { return m_nValueMessage; }
    void SetValueMessage(MessageT message) { m_nValueMessage = message; }

    // What a click of the user does, done by the program (and by scripted dialog answers).
    virtual void SimulateHotSpotClick(std::int16_t hotSpot = 1);

protected:
    // Broadcasts the value message with a pointer to the value.
    void BroadcastValueMessage();
    // Puts the value on the widget; Qt's own signals are blocked meanwhile.
    virtual void ShowValue(std::int32_t value) {}
    // The Qt widget changed the value on a user action.
    void UserChangedValue(std::int32_t value);

private:
    std::int32_t m_nValue;
    std::int32_t m_nMin;
    std::int32_t m_nMax;
    MessageT m_nValueMessage;
};
