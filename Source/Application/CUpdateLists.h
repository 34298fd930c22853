#pragma once
// The update server's three lists and the program versions they are compared with. Servers
// speak this line format: fields split by tabs, each line ended by a line feed (a carriage
// return before it is allowed); a line with fewer than 8 characters ends the list. Library
// and program lines may carry two more fields, the archive's byte size and its SHA-256 (hex).

#include "CLvString.h"
#include "CLvStringArray.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t kMaxUpdateListBody = 1024 * 1024;
constexpr std::size_t kMaxUpdateListLine = 255;
constexpr std::size_t kMaxVersionText = 35;
// No program numbers a version part past four digits; a longer one is a damaged list, and the
// comparison would have to clamp it.
constexpr std::size_t kMaxVersionPartDigits = 4;

// Cuts a list into chunks of whole lines. A line longer than a chunk, or with a NUL in it, is
// left out; the lines after it are kept.
void ConvertSTDtoCLvArray(const std::string& text, CLvStringArray& chunks);

// The lines a list offers: each without its line feed, up to the first line that has none or
// has fewer than 8 characters before it. The parsers leave out a line of more than
// kMaxUpdateListLine characters or with a NUL in it, and go on after it.
std::vector<std::string> UpdateListLines(std::string_view text);

// What a row's archive must be; empty or -1 where the list does not say.
struct SDownloadCheck
{
    std::int64_t nBytes = -1;
    std::string strSha256; // lower-case hex
};

struct SFreeLibraryRow
{
    std::string strName;
    std::string strSizeKB; // as the list writes it
    std::string strPath;
    SDownloadCheck check;
};

struct SProgramLine
{
    char cLetter = 0;
    std::string strOffered;
    std::string strMinimum;
    std::string strPath; // "NA": not downloadable here
    SDownloadCheck check;
};

// Rows of one chunk of the free-library list: lines of at least name, size and path, with a
// library name and a relative download path; other lines are skipped.
std::vector<SFreeLibraryRow> ParseFreeLibraryList(std::string_view chunk);
// Paid libraries: the page address (line 1) and one shown row per further line.
std::vector<std::string> ParsePaidLibraryList(std::string_view text, std::string& pageAddress);
// Programs: the page address (line 1) and the program lines with at least 3 tabs, a known
// program letter and two well-formed versions.
std::vector<SProgramLine> ParseProgramList(std::string_view text, std::string& pageAddress);

// Library files the dialog installs: ^[A-Za-z0-9 ._-]{1,64}\.(lv3|lvl|elc)$ in any case, no "..".
bool IsLibraryName(std::string_view name);
// A path on the update server: relative to its base, no scheme, user part or "//".
bool IsDownloadPath(std::string_view path);
// Deletes every occurrence of each of the characters from the text.
void RemoveBadChars(char* text, const char* characters);

// Programs by the second character of a list tag.
struct SProgramInfo
{
    char cLetter;
    const char* pName;   // "Lumivora"; "None" for letters nobody knows
    const char* pBundle; // "Lumivora.app"; null for "None"
};
const SProgramInfo& ProgramForLetter(char letter);

// Versions a.b.c.d; a fourth part above 99 marks beta d - 100 of a.b.c.
int CmpAppVer(const CLvString& a, const CLvString& b, int full);
CLvString GetVersionFormat(const CLvString& version);
// The version in a program folder's "VERSION" file: "1.0.0.0" when there is no such folder,
// "9.9.9.999" when the folder has no readable version.
CLvString GetAppVersion(const CLvString& path, bool unused = false);
// The version at the start of a "VERSION" file's text; empty when there is none.
std::string ReadVersionText(std::string_view text);
bool IsVersionText(std::string_view text);

enum class EProgramOffer
{
    kNone,
    kUpdate,  // free: the installed version is at least the minimum
    kUpgrade, // paid
};
EProgramOffer ClassifyProgram(const CLvString& installed, const CLvString& offered, const CLvString& minimum);
