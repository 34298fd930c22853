// The layouts of Lumiscope's search index files, read with every length checked: a record or
// line that does not fit what is left of the file, or its cap, ends the reading and marks the
// file damaged, so a damaged index is rebuilt instead of read into memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr uint32_t kNoEntry = 0xFFFFFFFFu;       // invalidated record, or no thumbnail
constexpr std::size_t kThumbBytes = 48 * 48 * 4; // B, G, R, A, rows of 192 bytes
constexpr std::size_t kMaxPathBytes = 4096;
constexpr std::size_t kMaxNameBytes = 1024;
constexpr std::size_t kMaxLineBytes = 8192;

// One record of "Index.lvs".
struct SIndexRecord
{
    std::string strPath; // POSIX path of the library file
    uint32_t nFolder = 0;
    uint32_t nEmitter = 0; // kNoEntry: invalidated
    uint32_t nThumb = kNoEntry;
    std::string strName;
    long nOffset = 0; // where the record starts in the file
};

enum class LvRead
{
    kRecord,
    kEnd,
    kDamaged,
};

LvRead ReadIndexRecord(std::FILE* file, SIndexRecord& record);
bool WriteIndexRecord(std::FILE* file, const SIndexRecord& record);
// The byte offset of the emitter field inside a record starting at record.nOffset.
long EmitterFieldOffset(const SIndexRecord& record);

// Lines ended by LF (a CR before it is dropped); false at the end of the file; damaged set
// when a line is longer than the cap.
bool ReadLine(std::FILE* file, std::string& line, bool& damaged);

// Whether the name ends in ".lv3", ".lvl" or ".elc", in any case.
bool IsLibraryName(const std::string& name);
// Text that can stand in a line of the text files (no CR, LF or TAB).
bool IsLineSafe(const std::string& text);

void PutU32(std::string& out, uint32_t v);
