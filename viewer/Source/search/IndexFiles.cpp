/*
 * Reads and writes the search index's binary records and text lines through stdio streams. Numbers
 * are stored low byte first and put together by shifts, so the layout does not depend on the
 * machine. Each text in a record has its length before it, and that length is checked against a
 * cap before memory is taken for the text.
 */
#include "IndexFiles.h"

#include <algorithm>
#include <cctype>

namespace
{
bool ReadU32(std::FILE* file, uint32_t& v)
{
    unsigned char b[4];
    if (std::fread(b, 1, 4, file) != 4)
        return false;
    v = b[0] | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    return true;
}

bool ReadText(std::FILE* file, uint32_t length, std::size_t cap, std::string& text)
{
    if (length > cap)
        return false;
    text.assign(length, '\0');
    return length == 0 || std::fread(text.data(), 1, length, file) == length;
}
} // namespace

void PutU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

LvRead ReadIndexRecord(std::FILE* file, SIndexRecord& r)
{
    r.nOffset = std::ftell(file);
    uint32_t length = 0;
    // A true end leaves the position where the record began; one to three bytes left over move it
    // and count as damage.
    if (!ReadU32(file, length))
        return std::feof(file) && std::ftell(file) == r.nOffset ? LvRead::kEnd : LvRead::kDamaged;
    uint32_t nameLength = 0;
    if (!ReadText(file, length, kMaxPathBytes, r.strPath) || !ReadU32(file, r.nFolder) ||
        !ReadU32(file, r.nEmitter) || !ReadU32(file, r.nThumb) || !ReadU32(file, nameLength) ||
        !ReadText(file, nameLength, kMaxNameBytes, r.strName))
        return LvRead::kDamaged;
    return LvRead::kRecord;
}

bool WriteIndexRecord(std::FILE* file, const SIndexRecord& r)
{
    std::string out;
    PutU32(out, static_cast<uint32_t>(r.strPath.size()));
    out += r.strPath;
    PutU32(out, r.nFolder);
    PutU32(out, r.nEmitter);
    PutU32(out, r.nThumb);
    PutU32(out, static_cast<uint32_t>(r.strName.size()));
    out += r.strName;
    return std::fwrite(out.data(), 1, out.size(), file) == out.size();
}

// Skips the path's length, the path and the folder number: with a record at 100 and a 6-byte path,
// 100 + 4 + 6 + 4 = 114.
long EmitterFieldOffset(const SIndexRecord& r)
{
    return r.nOffset + 4 + static_cast<long>(r.strPath.size()) + 4;
}

bool ReadLine(std::FILE* file, std::string& line, bool& damaged)
{
    line.clear();
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(file)) != EOF)
    {
        any = true;
        if (c == '\n')
            break;
        if (line.size() >= kMaxLineBytes)
        {
            damaged = true;
            return false;
        }
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // Tells an empty line, which is a line, from the end of the file; a last line without LF is
    // returned too.
    return any;
}

bool IsLibraryName(const std::string& name)
{
    // A dot before the last slash belongs to a folder: "/a.lv3/readme" has no extension.
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos)
        return false;
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == "lv3" || ext == "lvl" || ext == "elc";
}

bool IsLineSafe(const std::string& text)
{
    return text.find_first_of("\r\n\t") == std::string::npos;
}
