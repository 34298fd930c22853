// Arithmetic on frame numbers read from files. A damaged or hostile file may store any int as a
// key's frame (INT_MIN, INT_MAX): a shift is clamped to int and a span is taken in 64 bits, so
// no sum or difference of stored frames can overflow. The footage timeline clamps the same way.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

// frame moved n frames later (n < 0: earlier), held within int. n is 64 bits so that a caller
// can negate any int shift.
inline int Lv_AddFrames(int frame, int64_t n)
{
    return static_cast<int>(std::clamp<int64_t>(int64_t{frame} + n, INT_MIN, INT_MAX));
}

// to - from, exactly.
inline int64_t Lv_FrameSpan(int from, int to)
{
    return int64_t{to} - from;
}
