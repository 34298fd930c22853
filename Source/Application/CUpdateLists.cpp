/*
 * Turns the text of the update server's lists into checked rows, and ranks program versions
 * against each other. Each parser takes its lines from UpdateListLines, drops junk lines, and then
 * keeps what passes its own tests; a bad row is skipped without failing the rest of the list.
 * ClassifyProgram builds on CmpAppVer to tell whether an offer is newer and on what terms, with
 * GetAppVersion able to supply the installed side. Apart from constant tables the functions share
 * no state, so everything they find goes back through return values and reference arguments.
 */
#include "CUpdateLists.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

#include "UniqueFd.h"

namespace
{

// Empty fields are kept, so a line with n tabs gives n + 1 fields: "a", tab, tab, "b" gives three
// with an empty middle one, and an empty line gives one empty field. The parsers rely on this when
// they count fields.
std::vector<std::string> SplitTabs(std::string_view line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t tab = line.find('\t', start);
        fields.emplace_back(
            line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

// The text must hold no NUL, since everything after it would be cut off; the parsers test
// IsJunkLine before they call this.
std::string Strip(std::string text, const char* characters)
{
    RemoveBadChars(text.data(), characters);
    // RemoveBadChars only moves the terminator forward. Without this the string would keep its old
    // length, with leftover characters behind the NUL.
    text.resize(std::strlen(text.c_str()));
    return text;
}

// A line too long for any row, or with a NUL in it (a C string would end there and make a
// different line of it): left out by itself, the lines after it still count.
bool IsJunkLine(std::string_view line)
{
    return line.size() > kMaxUpdateListLine || line.find('\0') != std::string_view::npos;
}

bool IsHex64(std::string_view text)
{
    if (text.size() != 64)
        return false;
    for (const char c : text)
    {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// The two optional trailing fields; false when they are there but malformed.
bool ReadCheck(const std::vector<std::string>& fields, std::size_t first, SDownloadCheck& check)
{
    // A list may leave both fields out, in which case check keeps its -1 and empty digest. One
    // field without the other is refused: with first at 3, a row of 3 or 5 fields passes, one of 4
    // or 6 does not.
    if (fields.size() <= first)
        return true;
    if (fields.size() != first + 2)
        return false;
    const std::string& bytes = fields[first];
    // Twelve digits reach at most 999999999999, which strtoll holds without overflow. Testing for
    // digits also keeps out the signs and leading blanks strtoll would accept.
    if (bytes.empty() || bytes.size() > 12 || !std::all_of(bytes.begin(), bytes.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        return false;
    if (!IsHex64(fields[first + 1]))
        return false;
    // Written only after both fields have passed, so a refused row never leaves a half-filled
    // check.
    check.nBytes = std::strtoll(bytes.c_str(), nullptr, 10);
    check.strSha256 = fields[first + 1];
    for (char& c : check.strSha256)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return true;
}

std::array<int, 4> VersionNumbers(const char* text, int count)
{
    std::array<int, 4> n{0, 0, 0, 0};
    const char* p = text;
    for (int i = 0; i < count && *p != '\0'; ++i)
    {
        // Each part is clamped: a list may write any digits, the comparison must not overflow.
        long value = 0;
        while (std::isdigit(static_cast<unsigned char>(*p)))
        {
            value = std::min(value * 10 + (*p - '0'), 999999L);
            ++p;
        }
        n[static_cast<std::size_t>(i)] = static_cast<int>(value);
        if (*p != '.')
            break;
        ++p;
    }
    return n;
}

} // namespace

void ConvertSTDtoCLvArray(const std::string& text, CLvStringArray& chunks)
{
    chunks.RemoveAll();
    // Whole lines are packed into chunks of what a CLvString holds. A line that cannot fit any
    // chunk, or that holds a NUL (a CLvString would end there and lose the lines after it), is
    // left out by itself: the lines after it still count.
    const auto window = static_cast<std::size_t>(CLvString::kMaxLength);
    std::string chunk;
    std::size_t start = 0;
    const std::size_t length = text.size();
    while (start < length)
    {
        const std::size_t lf = text.find('\n', start);
        // The line feed stays with its line, because UpdateListLines needs it to recognise the
        // line again in the chunk. A last line without one runs to the end of the text.
        const std::size_t end = lf == std::string::npos ? length : lf + 1;
        const std::string_view line(text.data() + start, end - start);
        start = end;
        if (line.size() > window || line.find('\0') != std::string_view::npos)
            continue;
        // The chunk is closed before the line that would overfill it, so no line is split. Since
        // the line alone fits the window, this cannot be true for an empty chunk, and no empty
        // chunk is added.
        if (chunk.size() + line.size() > window)
        {
            chunks.Add(CLvString(chunk.c_str()));
            chunk.clear();
        }
        chunk.append(line);
    }
    if (!chunk.empty())
        chunks.Add(CLvString(chunk.c_str()));
}

std::vector<std::string> UpdateListLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t lf = text.find('\n', start);
        // A tail without a line feed is not returned, so a download cut off in mid-line offers no
        // half row. A carriage return counts towards the 8: seven characters plus one are still a
        // line.
        if (lf == std::string_view::npos || lf - start < 8)
            return lines;
        lines.emplace_back(text.substr(start, lf - start));
        start = lf + 1;
    }
}

bool IsLibraryName(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    // The last dot's index is also the length of the name before it, so this one test bounds it to
    // 1 to 64 characters: ".lvl" is refused for having nothing before the dot. "Fire.v2.LV3"
    // passes, as inner dots are allowed and the ending is compared in lower case.
    if (dot == std::string_view::npos || dot == 0 || dot > 64 || name.find("..") != std::string_view::npos)
        return false;
    for (const char c : name.substr(0, dot))
    {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ' && c != '.' && c != '_' && c != '-')
            return false;
    }
    std::string ext(name.substr(dot + 1));
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "lv3" || ext == "lvl" || ext == "elc";
}

bool IsDownloadPath(std::string_view path)
{
    if (path.empty() || path.size() > kMaxUpdateListLine)
        return false;
    if (path.find("//") != std::string_view::npos || path.find('@') != std::string_view::npos ||
        path.find('\\') != std::string_view::npos)
        return false;
    // A scheme is letters before a colon that comes ahead of any slash.
    const std::size_t colon = path.find(':');
    // With no slash at all find returns npos, so any colon counts as a scheme: "http:x" is
    // refused, while "lib/a:b" passes because its colon follows the slash.
    if (colon != std::string_view::npos && colon < path.find('/'))
        return false;
    for (const char c : path)
    {
        // The cast matters where char is signed: bytes from 128 up, as in UTF-8 names, would
        // otherwise be negative and be refused as control characters.
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return false;
    }
    return true;
}

// Works in place: out never runs ahead of in, so no character is overwritten before it has been
// read. A null argument leaves the text as it is.
void RemoveBadChars(char* text, const char* characters)
{
    if (text == nullptr || characters == nullptr)
        return;
    char* out = text;
    for (const char* in = text; *in != '\0'; ++in)
    {
        if (std::strchr(characters, *in) == nullptr)
            *out++ = *in;
    }
    *out = '\0';
}

std::vector<SFreeLibraryRow> ParseFreeLibraryList(std::string_view chunk)
{
    std::vector<SFreeLibraryRow> rows;
    for (const std::string& raw : UpdateListLines(chunk))
    {
        if (IsJunkLine(raw))
            continue;
        const std::vector<std::string> fields = SplitTabs(Strip(raw, "\r\n"));
        if (fields.size() < 3)
            continue;
        SFreeLibraryRow row;
        row.strName = fields[0];
        row.strSizeKB = fields[1];
        row.strPath = fields[2];
        // The size in KB is only bounded in length, not tested for digits; the byte count to hold
        // an archive to comes from the optional fields that ReadCheck reads.
        if (!IsLibraryName(row.strName) || !IsDownloadPath(row.strPath) || row.strSizeKB.size() > 12 ||
            !ReadCheck(fields, 3, row.check))
            continue;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> ParsePaidLibraryList(std::string_view text, std::string& pageAddress)
{
    std::vector<std::string> rows = UpdateListLines(text);
    if (rows.empty())
        return rows;
    // A junk first line leaves pageAddress as the caller had it, and so does a list without lines.
    // The line still counts as the address line and is not taken for a row.
    if (!IsJunkLine(rows.front()))
        pageAddress = Strip(rows.front(), "\r\n");
    rows.erase(rows.begin());
    std::erase_if(rows, IsJunkLine);
    for (std::string& row : rows)
    {
        // Lines were cut at the line feed, so a CR LF ending leaves its carriage return here. Tabs
        // inside the row are kept.
        if (!row.empty() && row.back() == '\r')
            row.pop_back();
    }
    return rows;
}

std::vector<SProgramLine> ParseProgramList(std::string_view text, std::string& pageAddress)
{
    std::vector<SProgramLine> programs;
    const std::vector<std::string> lines = UpdateListLines(text);
    if (lines.empty())
        return programs;
    if (!IsJunkLine(lines.front()))
        pageAddress = Strip(lines.front(), "\r\n");
    for (std::size_t i = 1; i < lines.size(); ++i)
    {
        if (IsJunkLine(lines[i]))
            continue;
        const std::vector<std::string> fields = SplitTabs(Strip(lines[i], "\r\n"));
        // The letter is the second character of the first field, so that field needs at least two.
        if (fields.size() < 4 || fields[0].size() < 2)
            continue;
        SProgramLine line;
        line.cLetter = fields[0][1];
        line.strOffered = fields[1];
        line.strMinimum = fields[2];
        line.strPath = fields[3];
        if (!IsVersionText(line.strOffered) || !IsVersionText(line.strMinimum) ||
            !ReadCheck(fields, 4, line.check))
            continue;
        if (line.strPath != "NA" && !IsDownloadPath(line.strPath))
            continue;
        // A program nobody knows is nothing the dialog can show or install.
        if (ProgramForLetter(line.cLetter).pBundle == nullptr)
            continue;
        programs.push_back(std::move(line));
    }
    return programs;
}

// Letters match by exact case. An unknown one yields the shared "None" entry, whose null pBundle
// is what ParseProgramList tests for; the references stay valid for the whole run.
const SProgramInfo& ProgramForLetter(char letter)
{
    static const SProgramInfo PROGRAMS[] = {
        {'B', "LvRenderBatch", "LvRenderBatch.app"},
        {'L', "Lumivora", "Lumivora.app"},
        {'R', "LvRender", "LvRender.app"},
        {'V', "Lumiscope", "Lumiscope.app"},
    };
    static const SProgramInfo NONE{0, "None", nullptr};
    for (const SProgramInfo& p : PROGRAMS)
    {
        if (p.cLetter == letter)
            return p;
    }
    return NONE;
}

// Accepts one to four parts of one to four digits each: "2024.1" passes, "12345", "1..2" and
// "1.2.3.4.5" do not.
bool IsVersionText(std::string_view text)
{
    if (text.empty() || text.size() > kMaxVersionText || text.front() == '.' || text.back() == '.')
        return false;
    int dots = 0;
    std::size_t digits = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '.')
        {
            // Looking back one character stays in range, since a leading dot was refused above.
            if (text[i - 1] == '.' || ++dots > 3)
                return false;
            digits = 0;
        }
        else if (!std::isdigit(static_cast<unsigned char>(text[i])) || ++digits > kMaxVersionPartDigits)
        {
            return false;
        }
    }
    return true;
}

int CmpAppVer(const CLvString& a, const CLvString& b, int full)
{
    if (a == b)
        return 0;
    const int count = full == 1 ? 4 : 3;
    const auto x = VersionNumbers(a, count);
    const auto y = VersionNumbers(b, count);
    const bool aBeta = x[3] > 99;
    const bool bBeta = y[3] > 99;
    if (aBeta && !bBeta)
        return -1;
    const int parts = (bBeta && !aBeta) ? 3 : 4;
    for (int i = 0; i < parts; ++i)
    {
        if (x[static_cast<std::size_t>(i)] != y[static_cast<std::size_t>(i)])
            return x[static_cast<std::size_t>(i)] > y[static_cast<std::size_t>(i)] ? 1 : -1;
    }
    return parts == 3 ? 1 : 0;
}

CLvString GetVersionFormat(const CLvString& version)
{
    const std::string text(version);
    const std::size_t dot = text.rfind('.');
    if (dot == std::string::npos)
        return version;
    const std::string head = text.substr(0, dot);
    const int n = std::atoi(text.c_str() + dot + 1);
    // The longest result takes 35 characters of head, 6 of " beta ", 5 digits and the terminator:
    // 47 bytes. Raising either limit below has to keep within this size.
    char out[64];
    if (n <= 0)
        std::snprintf(out, sizeof out, "%.35s", head.c_str());
    else if (n > 99)
        std::snprintf(out, sizeof out, "%.35s beta %d", head.c_str(), std::min(n - 100, 99999));
    else
        std::snprintf(out, sizeof out, "%.35s%c", head.c_str(), static_cast<char>('a' + n - 1));
    return CLvString(out);
}

// Only the first line counts, with blanks and tabs trimmed from both ends; a blank first line
// gives "" even when a version follows.
std::string ReadVersionText(std::string_view text)
{
    const std::size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    return IsVersionText(line) ? std::string(line) : std::string();
}

CLvString GetAppVersion(const CLvString& path, bool)
{
    const std::string folder(path);
    struct stat st
    {
    };
    if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return CLvString("1.0.0.0");
    // Not a FIFO or device: opening one for reading would wait for a writer.
    char text[64] = {};
    std::size_t nRead = 0;
    if (std::FILE* file = OpenRegularFileStream(folder + "/VERSION"))
    {
        // One byte is held back so the buffer stays terminated. 63 bytes leave room for the
        // longest version plus some blanks.
        nRead = std::fread(text, 1, sizeof text - 1, file);
        std::fclose(file);
    }
    const std::string version = ReadVersionText(std::string_view(text, nRead));
    // An absent, unreadable or malformed file gives a version that ranks above any offer below
    // 9.9.9, so ClassifyProgram reports no update for a program whose version is unknown.
    return CLvString(version.empty() ? "9.9.9.999" : version.c_str());
}

EProgramOffer ClassifyProgram(const CLvString& installed, const CLvString& offered, const CLvString& minimum)
{
    if (CmpAppVer(offered, installed, 1) != 1)
        return EProgramOffer::kNone;
    return CmpAppVer(installed, minimum, 0) >= 0 ? EProgramOffer::kUpdate : EProgramOffer::kUpgrade;
}
