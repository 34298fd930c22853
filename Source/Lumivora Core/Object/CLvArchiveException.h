#pragma once

#include "CLvException.h"
#include "CLvString.h"

// The one report of a bad or unreadable archive: a cause code and the file's name.
class CLvArchiveException : public CLvException
{
    LV_DECLARE_DYNAMIC(CLvArchiveException)

public:
    enum : int
    {
        kShortString = 3,     // the characters of a stored string end early
        kBadIndex = 5,        // object or class index out of range, wrong kind, or too many objects
        kBadClass = 6,        // class not registered, name too long, or not the class asked for
        kBadSchema = 7,       // a stored layout the class cannot read
        kFileError = 8,       // a value cannot be read or written whole, or closing fails
        kNotStorable = 9,     // the class has schema 0xFFFF
        kNoFactory = 10,      // the class cannot create objects
        kBadLengthMarker = 11 // string length marker 0xFFFE
    };

    CLvArchiveException(int cause, const char* fileName);

    int m_cause;
    CLvString m_strFileName;
};

// Raises CLvArchiveException(cause, fileName) by value; callers catch `const CLvArchiveException&`
// (or `const CLvException&`).
[[noreturn]] void LvThrowArchiveException(int cause, const char* fileName);
