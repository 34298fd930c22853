// Two ways of reading a CDataKey array at a frame that do not follow the key curves.
#pragma once

class CLvObArray;

// A property that switches at its keys (Active): the value of the last key at or before frame.
// Before the first key the property is off: value becomes 0 and the result is false. keys must
// not be empty.
bool Lv_SteppedValue(const CLvObArray& keys, int frame, float& value);

// Straight lines between the keys: the last key's value past the end, and before the second
// key the line through the first two. Two keys on one frame (a damaged file) hold the earlier
// value. keys must not be empty.
float Lv_LinearValue(const CLvObArray& keys, int frame);
