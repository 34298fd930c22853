#pragma once
// A scroll bar that reports each user action rather than its value: the view it scrolls
// decides where it moves (by grid steps, with ranges that grow), and sets the bar back.
// Horizontal when its frame is wider than tall.

#include "LBroadcaster.h"
#include "LPane.h"

class QScrollBar;

constexpr MessageT msg_ScrollBarAction = 205;

// Part codes of the actions.
enum : long
{
    kScrollPartUp = 20,   // up or left arrow
    kScrollPartDown = 21, // down or right arrow
    kScrollPartPageUp = 22,
    kScrollPartPageDown = 23,
    kScrollPartThumb = 129,
};

class LScrollBar;

// The parameter of msg_ScrollBarAction.
struct SScrollBarAction
{
    LScrollBar* pBar;
    long nPart;
    long nValue; // the thumb's position for kScrollPartThumb
};

class LScrollBar : public LPane, public LBroadcaster
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("sbar");

    explicit LScrollBar(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());

    std::int32_t GetValue() const override;
    // Sets the value without broadcasting: only the user's actions are reported.
    void SetValue(std::int32_t value) override;
    void SetRange(std::int32_t min, std::int32_t max);
    std::int32_t GetMinValue() const;
    std::int32_t GetMaxValue() const;
    // The size of what is seen, which sizes the thumb and a page.
    void SetScrollViewSize(std::int32_t size);
    std::int32_t GetScrollViewSize() const;

    // What the user's action does, done by the program (tests drive the bar through it).
    void SimulateAction(long part, long value = 0);

private:
    QScrollBar* Bar() const;
};
