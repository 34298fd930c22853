// A command line split into switches and their arguments.
//
// A switch is an argument of at least two characters that starts with '-' and whose second
// character is not a digit, so "-5" is a value. Every switch present has at least one
// argument: the value that follows it, or the empty string when another switch follows or
// the line ends. A repeated switch keeps its first occurrence; later values still join that
// first occurrence's list, and each later occurrence is kept aside with the value it brought,
// so that what was left out can be said. Arguments before the first switch are ignored.
//
// A switch whose value is a file's name (-in, -out, -loadcompressorsettings,
// -savecompressorsettings) takes the next word as that name even when it starts with '-'
// ("-out -dash.png"), unless the word is one of the program's own switches: "-in -out o.mov"
// still leaves -in without a name.
#pragma once

#include "CCmdParam.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CCmdLine
{
public:
    // arrSwitches: the program's own switches; empty, every word that looks like a switch is one.
    explicit CCmdLine(std::vector<std::string> arrSwitches = {}) : m_arrSwitches(std::move(arrSwitches)) {}

    // Returns the number of distinct switches; argv[0] (the program) is skipped.
    int SplitLine(int argc, const char* const* argv);

    static bool IsSwitch(const std::string& strText);
    // Whether the switch's value is a file's name.
    static bool TakesAName(const std::string& strSwitch);
    // Whether word, following previous on the line, is the name that previous takes.
    bool IsNameAfter(const std::string& strPrevious, const std::string& strWord) const;
    bool HasSwitch(const std::string& strSwitch) const;
    // -1 when the switch is absent; never 0 for a switch that is present.
    int GetArgumentCount(const std::string& strSwitch) const;
    // Empty when the switch is absent or the index is past its arguments.
    std::optional<std::string> GetArgument(const std::string& strSwitch, int nIndex) const;
    std::string GetSafeArgument(const std::string& strSwitch, int nIndex,
                                const std::string& strDefault) const;

    // A switch typed again after its first occurrence, with the value that followed it (empty
    // when another switch or the end of the line did).
    struct SRepeat
    {
        std::string strSwitch;
        std::string strValue;
    };
    // The repeats in the order typed.
    const std::vector<SRepeat>& Repeats() const { return m_arrRepeats; }

private:
    std::vector<std::string> m_arrSwitches;
    // Keys compare as byte strings: switches are case-sensitive.
    std::map<std::string, CCmdParam> m_mapSwitches;
    std::vector<SRepeat> m_arrRepeats;
};

// Lower-cases the ASCII letters of the text in place and returns it.
std::string& StrToLower(std::string& strText);
