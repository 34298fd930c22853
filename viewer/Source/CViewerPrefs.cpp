/*
 * Keeps the viewer's preferences as a small text file: a header line, "key=value" lines and a
 * closing "end" line. Read loads the bytes and hands them to Parse, which changes the object only
 * when the whole text is accepted; Write saves what Text builds. The end line lets Parse tell a
 * complete file from a cut one.
 */
#include "CViewerPrefs.h"

#include "AtomicFile.h"
#include "Folders.h"
#include "UniqueFd.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>
#include <sstream>

namespace
{
// Compared as a whole line, so a file with another number, or with a carriage return before the
// line break, is refused.
const char kHeader[] = "Lumiscope preferences 1";
const char kEnd[] = "end";
const char kLastLibrary[] = "Last Library";
const char kLastGroup[] = "Last Group";
const char kLastType[] = "Last Type";
const char kIndexState[] = "Index State Valid";
// A path longer than this is not one the viewer ever stored.
constexpr std::size_t kMaxValueChars = 4096;

// The whole text must be one decimal number in int range: "-1" is accepted, "12x", "+5" and an
// empty text are not. On failure the value keeps what it had, so a bad line leaves the default.
bool ParseInt(const std::string& text, int& value)
{
    int v = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, v);
    if (result.ec != std::errc() || result.ptr != end || text.empty())
        return false;
    value = v;
    return true;
}
bool IsPlain(const std::string& text)
{
    return text.find_first_of("\r\n") == std::string::npos;
}
} // namespace

// Empty when the folder cannot be found; the viewer takes an empty path to mean that no
// preferences are read or written.
std::string CViewerPrefs::DefaultPath()
{
    std::string folder;
    if (!FindFolder(LvFolder::kPreferences, folder, true))
        return {};
    return folder + "/Lumiscope.prefs";
}

// False with an empty warning means the file could not be opened; false with a text means it was
// read but refused.
bool CViewerPrefs::Read(const std::string& path, std::string& warning)
{
    // A FIFO in the file's place is not opened: that would wait for a writer for ever.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(OpenRegularFileStream(path), &std::fclose);
    if (!in)
        return false;
    std::string bytes;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0)
        bytes.append(buffer, n);
    if (!Parse(bytes, warning))
    {
        warning = "The preferences file \"" + path + "\" is damaged; Lumiscope starts with its defaults.";
        return false;
    }
    return true;
}

bool CViewerPrefs::Parse(const std::string& text, std::string& warning)
{
    // Values gather in a fresh object, so a refused text leaves the caller's values alone.
    CViewerPrefs read;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader)
    {
        warning = "not a preferences file";
        return false;
    }
    bool ended = false;
    while (std::getline(in, line))
    {
        if (in.eof())
            break; // the last line lacks its line break: the file was cut
        if (line == kEnd)
        {
            ended = true;
            break;
        }
        // Only the first "=" splits the line, so "Last Library=/a=b.LVL" gives the path
        // "/a=b.LVL". Lines without "=", with an overlong value or with an unknown key are
        // skipped, not treated as damage.
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos || line.size() - eq - 1 > kMaxValueChars)
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == kLastLibrary && !value.empty())
        {
            read.m_bHasLibrary = true;
            read.m_strLastLibrary = value;
        }
        else if (key == kLastGroup)
            ParseInt(value, read.m_nLastGroup);
        else if (key == kLastType)
            ParseInt(value, read.m_nLastType);
        else if (key == kIndexState)
            read.m_strIndexState = value;
    }
    if (!ended)
    {
        warning = "the preferences file ends early";
        return false;
    }
    *this = read;
    return true;
}

// Every line, the end line too, needs its line break, because Parse treats a last line without one
// as cut off.
std::string CViewerPrefs::Text() const
{
    std::string text = std::string(kHeader) + "\n";
    // A line break cannot be stored in a line; such a path is not remembered.
    if (m_bHasLibrary && m_strLastLibrary.find_first_of("\r\n") == std::string::npos)
        text += std::string(kLastLibrary) + "=" + m_strLastLibrary + "\n";
    text += std::string(kLastGroup) + "=" + std::to_string(m_nLastGroup) + "\n";
    text += std::string(kLastType) + "=" + std::to_string(m_nLastType) + "\n";
    if (!m_strIndexState.empty() && IsPlain(m_strIndexState))
        text += std::string(kIndexState) + "=" + m_strIndexState + "\n";
    text += std::string(kEnd) + "\n";
    return text;
}

bool CViewerPrefs::Write(const std::string& path, std::string& error) const
{
    AtomicFile file(path);
    const std::string text = Text();
    // The steps stop at the first failure, and Commit is reached only when all the text was
    // written.
    if (!file.Open() || !file.Write(text.data(), text.size()) || !file.Commit())
    {
        error = file.Error();
        return false;
    }
    return true;
}
