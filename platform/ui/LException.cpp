/*
 * Composes the what() text once, appending a colon and the detail only when given.
 */
#include "LException.h"

LException::LException(ExceptionCode code, std::string strDetail) : m_nCode(code)
{
    m_strWhat = "'" + LvFourCCToString(static_cast<FourCharCode>(code)) + "'";
    if (!strDetail.empty())
        m_strWhat += ": " + strDetail;
}
