#pragma once
// A progress bar: its value runs from its minimum to its maximum. Registered as 'prgb' by
// whoever lays one out.

#include "LControl.h"

class QProgressBar;

class LProgressBar : public LControl
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("prgb");
    explicit LProgressBar(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    void SetRange(std::int32_t min, std::int32_t max);

protected:
    void ShowValue(std::int32_t value) override;

private:
    QProgressBar* Bar() const;
};
