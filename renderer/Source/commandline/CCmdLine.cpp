/*
 * Splits a command line into switches, each with its list of values, and answers lookups on the
 * result. SplitLine fills the map the lookups read, so it has to run first; a second call starts
 * afresh. Switch names are matched exactly, case included.
 */
#include "CCmdLine.h"

#include <algorithm>

int CCmdLine::SplitLine(int argc, const char* const* argv)
{
    m_mapSwitches.clear();
    m_arrRepeats.clear();
    CCmdParam* pCurrent = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        const std::string strArg = argv[i];
        if (!IsSwitch(strArg))
        {
            // Words before the first switch belong to none and are dropped.
            if (pCurrent)
                pCurrent->m_arrStrings.push_back(strArg);
            continue;
        }
        CCmdParam param;
        if (i + 1 < argc && (!IsSwitch(argv[i + 1]) || IsNameAfter(strArg, argv[i + 1])))
            param.m_arrStrings.push_back(argv[++i]);
        else
            param.m_arrStrings.push_back(std::string());
        // emplace leaves an earlier occurrence in place; its list keeps collecting values.
        auto [it, bNew] = m_mapSwitches.emplace(strArg, param);
        // With -in a -in b c, the list of -in becomes a, c, while b goes only to the repeats.
        if (!bNew)
            m_arrRepeats.push_back({strArg, param.m_arrStrings.front()});
        pCurrent = &it->second;
    }
    return int(m_mapSwitches.size());
}

bool CCmdLine::IsSwitch(const std::string& strText)
{
    // A dash before a digit makes a value, so -5 can follow a switch; so does a lone dash.
    return strText.size() >= 2 && strText[0] == '-' && !(strText[1] >= '0' && strText[1] <= '9');
}

bool CCmdLine::TakesAName(const std::string& strSwitch)
{
    return strSwitch == "-in" || strSwitch == "-out" || strSwitch == "-loadcompressorsettings" ||
           strSwitch == "-savecompressorsettings";
}

bool CCmdLine::IsNameAfter(const std::string& strPrevious, const std::string& strWord) const
{
    if (!TakesAName(strPrevious))
        return false;
    if (!IsSwitch(strWord))
        return true;
    // A dashed word is taken as a name only if it is no known switch; without a list of known ones
    // it stays a switch.
    return !m_arrSwitches.empty() &&
           std::find(m_arrSwitches.begin(), m_arrSwitches.end(), strWord) == m_arrSwitches.end();
}

bool CCmdLine::HasSwitch(const std::string& strSwitch) const
{
    return m_mapSwitches.count(strSwitch) != 0;
}

int CCmdLine::GetArgumentCount(const std::string& strSwitch) const
{
    auto it = m_mapSwitches.find(strSwitch);
    // A switch given without a value counts 1, for its empty string; -1 means absent.
    return it == m_mapSwitches.end() ? -1 : int(it->second.m_arrStrings.size());
}

std::optional<std::string> CCmdLine::GetArgument(const std::string& strSwitch, int nIndex) const
{
    auto it = m_mapSwitches.find(strSwitch);
    if (it == m_mapSwitches.end() || nIndex < 0 || size_t(nIndex) >= it->second.m_arrStrings.size())
        return std::nullopt;
    return it->second.m_arrStrings[size_t(nIndex)];
}

std::string CCmdLine::GetSafeArgument(const std::string& strSwitch, int nIndex,
                                      const std::string& strDefault) const
{
    // A switch given without a value yields its empty string at index 0, not the default.
    return GetArgument(strSwitch, nIndex).value_or(strDefault);
}

std::string& StrToLower(std::string& strText)
{
    // Only ASCII letters change, whatever the locale.
    for (char& c : strText)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return strText;
}
