#pragma once

#include "CLvObject.h"

#include <exception>

// Base of the core's exceptions. They are thrown and caught by value (catch by reference), so
// nothing is ever owned by the catcher; Delete() is kept for callers written against the older
// heap-pointer convention and does nothing.
class CLvException : public CLvObject, public std::exception
{
    LV_DECLARE_DYNAMIC(CLvException)

public:
    CLvException() = default;

    void Delete() {}
    const char* what() const noexcept override { return GetRuntimeClass()->m_lpszClassName; }
};
