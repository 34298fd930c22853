// Lumiscope's own preferences: the library last shown and the folder and emitter shown in
// it. A small text file of "key=value" lines between a header and an end line, so that a
// file cut short is told from a complete one and never half-read.
#pragma once

#include <string>

class CViewerPrefs
{
public:
    // "Lumiscope.prefs" in the user's preferences folder; empty when there is none.
    static std::string DefaultPath();

    // Reads path. A missing file leaves the defaults silently; a damaged or cut file leaves
    // the defaults and sets warning. Values that are not what they should be are ignored.
    bool Read(const std::string& path, std::string& warning);
    // The same from bytes already in memory.
    bool Parse(const std::string& text, std::string& warning);
    // Writes the whole file through a temporary file beside it; false (error set) on failure.
    bool Write(const std::string& path, std::string& error) const;
    std::string Text() const;

    bool m_bHasLibrary = false;
    std::string m_strLastLibrary;
    int m_nLastGroup = 0;
    int m_nLastType = 0;
    std::string m_strIndexState; // "Index State Valid": "YES", "NO" or empty when missing
};
