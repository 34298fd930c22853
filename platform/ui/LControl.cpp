/*
 * Holds a value within its range and takes a change from the program or the widget along one path:
 * clamp, store, show, broadcast.
 */
#include "LControl.h"

#include <algorithm>

#include <QSignalBlocker>

#include "UEventLoop.h"

LControl::LControl(const SPaneSpec& spec, LView* super, QWidget* widget)
    : LPane(spec, super, widget), m_nValue(spec.nValue), m_nMin(spec.nMin),
      m_nMax(std::max(spec.nMin, spec.nMax)),
      m_nValueMessage(spec.nMessage != 0 ? spec.nMessage : static_cast<MessageT>(spec.nPaneID))
{
}

void LControl::SetValue(std::int32_t value)
{
    value = std::clamp(value, m_nMin, m_nMax);
    // An unchanged value ends here, which also stops a widget that echoes the value just set.
    if (value == m_nValue)
        return;
    m_nValue = value;
    {
        const QSignalBlocker block(GetWidget());
        ShowValue(value);
    }
    BroadcastValueMessage();
}

void LControl::SetMinValue(std::int32_t v)
{
    m_nMin = v;
    // The other bound gives way: 0 to 10 with a new minimum of 20 becomes 20 to 20, and the value
    // follows.
    m_nMax = std::max(m_nMax, v);
    SetValue(m_nValue);
}

void LControl::SetMaxValue(std::int32_t v)
{
    m_nMax = v;
    m_nMin = std::min(m_nMin, v);
    SetValue(m_nValue);
}

void LControl::SimulateHotSpotClick(std::int16_t)
{
    BroadcastValueMessage();
}

void LControl::BroadcastValueMessage()
{
    if (m_nValueMessage != msg_Nothing)
        BroadcastMessage(m_nValueMessage, &m_nValue);
}

void LControl::UserChangedValue(std::int32_t value)
{
    LvGuardEvent([this, value] { SetValue(value); });
}
