/*
 * Shows a control's value and limits on a QProgressBar.
 */
#include "LProgressBar.h"

#include <QProgressBar>

LProgressBar::LProgressBar(const SPaneSpec& spec, LView* super) : LControl(spec, super, new QProgressBar)
{
    Bar()->setTextVisible(false);
    Bar()->setRange(spec.nMin, std::max(spec.nMin + 1, spec.nMax));
    Bar()->setValue(spec.nValue);
}

QProgressBar* LProgressBar::Bar() const
{
    return static_cast<QProgressBar*>(GetWidget());
}

void LProgressBar::SetRange(std::int32_t min, std::int32_t max)
{
    SetMinValue(min);
    // The control's limits may meet, but the widget's stay at least one apart: SetRange(5, 5)
    // stores 5 to 5 and gives the bar 5 to 6.
    SetMaxValue(std::max(min, max));
    // An empty range would turn the bar into a busy indicator.
    Bar()->setRange(min, std::max(min + 1, max));
    Bar()->setValue(GetValue());
}

void LProgressBar::ShowValue(std::int32_t value)
{
    Bar()->setValue(value);
}
