/*
 * Wraps a QScrollBar so that user actions, translated to part codes, go out as broadcasts through
 * SimulateAction, the same path a program's call takes. Value, range and page size are kept in the
 * Qt widget alone.
 */
#include "LScrollBar.h"

#include <QScrollBar>
#include <QSignalBlocker>

#include "UEventLoop.h"

#include <algorithm>

namespace
{
long PartOfAction(int action)
{
    switch (action)
    {
    case QAbstractSlider::SliderSingleStepSub:
        return kScrollPartUp;
    case QAbstractSlider::SliderSingleStepAdd:
        return kScrollPartDown;
    case QAbstractSlider::SliderPageStepSub:
        return kScrollPartPageUp;
    case QAbstractSlider::SliderPageStepAdd:
        return kScrollPartPageDown;
    case QAbstractSlider::SliderMove:
        return kScrollPartThumb;
    default:
        return 0;
    }
}
} // namespace

LScrollBar::LScrollBar(const SPaneSpec& spec, LView* super)
    : LPane(spec, super,
            new QScrollBar(spec.rFrame.width() > spec.rFrame.height() ? Qt::Horizontal : Qt::Vertical))
{
    // The range comes first because Qt clamps a value to the current range, which starts as 0 to
    // 99: a value of 150 would otherwise be cut.
    Bar()->setRange(spec.nMin, spec.nMax);
    Bar()->setValue(spec.nValue);
    QObject::connect(Bar(), &QAbstractSlider::actionTriggered, [this](int action) {
        const long part = PartOfAction(action);
        if (part == 0)
            return;
        // Qt emits actionTriggered with sliderPosition already moved but value() still old, so
        // listeners can compare the two.
        LvGuardEvent([this, part] { SimulateAction(part, Bar()->sliderPosition()); });
    });
}

QScrollBar* LScrollBar::Bar() const
{
    return static_cast<QScrollBar*>(GetWidget());
}

std::int32_t LScrollBar::GetValue() const
{
    return Bar()->value();
}

void LScrollBar::SetValue(std::int32_t value)
{
    const QSignalBlocker block(Bar());
    Bar()->setValue(value);
}

void LScrollBar::SetRange(std::int32_t min, std::int32_t max)
{
    const QSignalBlocker block(Bar());
    // A maximum below the minimum collapses the range: (10, 3) becomes 10 to 10, and Qt pulls the
    // value along unannounced.
    Bar()->setRange(min, std::max(min, max));
}

std::int32_t LScrollBar::GetMinValue() const
{
    return Bar()->minimum();
}
std::int32_t LScrollBar::GetMaxValue() const
{
    return Bar()->maximum();
}

void LScrollBar::SetScrollViewSize(std::int32_t size)
{
    Bar()->setPageStep(std::max(1, size));
}

std::int32_t LScrollBar::GetScrollViewSize() const
{
    return Bar()->pageStep();
}

void LScrollBar::SimulateAction(long part, long value)
{
    SScrollBarAction action{this, part, value};
    BroadcastMessage(msg_ScrollBarAction, &action);
}
