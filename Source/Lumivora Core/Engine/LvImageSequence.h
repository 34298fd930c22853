// Numbered image sequences and the bit depth of footage: a still chosen as a shape, a layer
// background or an emission mask may be one frame of a run of numbered files.
#pragma once

#include "CLvString.h"
#include "CLvStringArray.h"

#include <string>

// A file name taken apart: prefix, then the number's digits, then the extension. The number
// is the run of digits at the end of the part before the last '.', at most
// kLvMaxSequenceDigits of them (longer runs keep their leading digits in the prefix), so that
// the value and the 10^digits bound both fit in an int.
constexpr int kLvMaxSequenceDigits = 9;

struct LvSequenceName
{
    std::string strPrefix;
    int nDigits = 0; // 0 when the base does not end in a digit
    int nNumber = 0;
    std::string strExtension; // the last '.' and what follows; empty without a '.'

    static LvSequenceName Split(const std::string& name);
    // The name of number n written with nDigits digits, leading zeros.
    std::string Name(int n) const;
};

// Whether the file looks like one frame of a sequence: the character before its extension is
// a digit and the file is not a movie.
bool Lv_IsImageSequence(const char* path);

// Collects the run of consecutively numbered files around path in its folder and, when there
// are more than one, asks whether to use them all. folder receives the folder text of the
// file's folder, names the names used (ascending). Returns how many.
int Lv_FindImageSequence(const char* path, CLvString* folder, CLvStringArray* names);

// Bits a pixel of a still image (32 when it has alpha); 0 for a movie and for a file that is
// no image this program reads.
int Lv_GetFootageBitDepth(const char* path);
