#pragma once
// --help and -h for the programs that have no command-line parser of their own: asked for
// anywhere on the line, the program prints its use on standard output and ends with status 0
// before it opens a window or reads a file.

#include <cstdio>
#include <cstring>

inline bool LvAsksForHelp(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

inline int LvPrintHelp(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
    return 0;
}
