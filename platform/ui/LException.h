#pragma once
// The toolkit's failure: a four-character code, thrown by value. A required pane that
// cannot be found raises "nilP".

#include <exception>
#include <string>

#include "LvUiTypes.h"

constexpr ExceptionCode err_NilPointer = static_cast<ExceptionCode>(LvFourCC("nilP"));

class LException : public std::exception
{
public:
    explicit LException(ExceptionCode code, std::string strDetail = {});

    ExceptionCode GetErrorCode() const { return m_nCode; }
    const char* what() const noexcept override { return m_strWhat.c_str(); }

private:
    ExceptionCode m_nCode;
    std::string m_strWhat;
};

template <class T>
T* ThrowIfNil_(T* p, const char* detail = "")
{
    if (p == nullptr)
        throw LException(err_NilPointer, detail);
    return p;
}
