/*
 * Packs a cause code and a file name into an exception object and throws it by value.
 */
#include "CLvArchiveException.h"

LV_IMPLEMENT_DYNAMIC(CLvArchiveException, CLvException)

CLvArchiveException::CLvArchiveException(int cause, const char* fileName)
    : m_cause(cause), m_strFileName(fileName)
{
}

void LvThrowArchiveException(int cause, const char* fileName)
{
    throw CLvArchiveException(cause, fileName);
}
