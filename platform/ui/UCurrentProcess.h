#pragma once
// The running program's own file and signature, from the process information in /proc.

#include <filesystem>

#include "LvUiTypes.h"

class UCurrentProcess
{
public:
    // The program's file; 0, or the negative errno of reading /proc/self/exe.
    static int GetFSSpec(std::filesystem::path& outPath);
    // Files here carry no creator code: the program's is the first four characters of its
    // file name, blank-padded ('????' when the file cannot be found).
    static FourCharCode GetCreator();
};
