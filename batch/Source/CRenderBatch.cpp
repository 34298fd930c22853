/*
 * Holds the render queue and the options for the next job, and moves both to and from text. The
 * jobs are entry texts in the first m_nCount slots of m_cmdList, and selections are numbered from
 * 1, so selection n is slot n - 1. ButtonAdd builds an entry from the options and paths, Edit
 * replaces one after checking it, and saving writes each entry behind a quoted renderer path, a
 * form that loading takes apart with EntryFromQueueLine. The options travel through two tables
 * that drive both writing and reading.
 */
#include "CRenderBatch.h"

#include "AtomicFile.h"
#include "BatchEntry.h"
#include "UniqueFd.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

// Indexed by m_nOutputType, whose values start at 1; the empty row 0 only keeps the index and the
// type number equal.
const SOutputType OutputFormats[kOutputTypeCount + 1] = {
    {"", "", ""},
    {"MooV", ".mov", "QuickTime Movie"},
    {"BMPf", ".bmp", "BMP"},
    {"JPEG", ".jpg", "JPEG"},
    {"PICT", ".pct", "PICT"},
    {"PNGf", ".png", "PNG"},
    {"8BPS", ".psd", "Photoshop"},
    {".SGI", ".sgi", "SGI"},
    {"TPIC", ".tga", "Targa"},
    {"TIFF", ".tif", "TIFF"},
};

namespace
{

constexpr const char* kQueueFileFirstLine = "#! /bin/sh";
constexpr const char* kQueueExtension = ".lrb";
// A line of a queue file longer than this is refused, not read in pieces: real entries are
// two paths and a few switches.
constexpr std::size_t kMaxLineBytes = 64 * 1024;

std::string Trimmed(const std::string& text)
{
    // Only blanks and tabs are cut. A text of nothing else gives an empty string.
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The options file's names and ranges, one row per option of the next job.
struct SIntOption
{
    // The member pointer lets one row serve both OptionsText and ReadOptionsText, so an option
    // added to a table is saved and loaded without further code.
    const char* pszName;
    int CRenderBatch::*pValue;
    int nMin, nMax;
};
// Both limits are inclusive, and a value read from outside them is ignored, not clamped.
const SIntOption INT_OPTIONS[] = {
    {"output-type", &CRenderBatch::m_nOutputType, 1, kOutputTypeCount},
    {"start-frame", &CRenderBatch::m_nStartFrame, INT_MIN, INT_MAX},
    {"end-frame", &CRenderBatch::m_nEndFrame, INT_MIN, INT_MAX},
    // The renderer's -alpha takes a shrink of 0 to 40.
    {"shrink", &CRenderBatch::m_nShrink, 0, 40},
};
struct SFlagOption
{
    const char* pszName;
    bool CRenderBatch::*pValue;
};
const SFlagOption FLAG_OPTIONS[] = {
    {"start-from-project", &CRenderBatch::m_bStartFromLPF},
    {"end-from-project", &CRenderBatch::m_bEndFromLPF},
    {"save-alpha", &CRenderBatch::m_bSaveAlpha},
    {"shrink-on", &CRenderBatch::m_bShrink},
    {"remove-black", &CRenderBatch::m_bRemoveBlack},
    {"cnia", &CRenderBatch::m_bCNIA},
    {"fields-from-project", &CRenderBatch::m_bFieldsFromLPF},
    {"fields", &CRenderBatch::m_bFields},
    {"upper-first", &CRenderBatch::m_bUpperFirst},
    {"blur-from-project", &CRenderBatch::m_bBlurFromLPF},
    {"blur", &CRenderBatch::m_bBlur},
    {"blur-hq", &CRenderBatch::m_bBlurHQ},
};

} // namespace

// One "name value" line per option, for example "shrink 12"; flags are written as 0 or 1, the only
// values the reader accepts for them.
std::string CRenderBatch::OptionsText() const
{
    std::string text;
    for (const SIntOption& o : INT_OPTIONS)
        text += std::string(o.pszName) + " " + std::to_string(this->*o.pValue) + "\n";
    for (const SFlagOption& o : FLAG_OPTIONS)
        text += std::string(o.pszName) + " " + (this->*o.pValue ? "1" : "0") + "\n";
    return text;
}

// Reading is lenient: a line that is malformed, unknown or out of range is skipped and the member
// keeps the value it had. If a name comes twice, the later valid line wins.
void CRenderBatch::ReadOptionsText(const std::string& strText)
{
    std::size_t start = 0;
    while (start < strText.size())
    {
        std::size_t end = strText.find('\n', start);
        // A last line without a newline still counts.
        if (end == std::string::npos)
            end = strText.size();
        std::string line = strText.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line = Trimmed(line);
        start = end + 1;
        // The name ends at the first blank; a tab does not separate it from the value.
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos)
            continue;
        const std::string name = line.substr(0, blank);
        const std::string value = Trimmed(line.substr(blank + 1));
        long long number = 0;
        const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        // The number must fill the whole value, so "12x" is skipped, as is one too large for long
        // long. Reading into the wider type lets the range test run before the cast to int.
        if (ec != std::errc() || ptr != value.data() + value.size())
            continue;
        for (const SIntOption& o : INT_OPTIONS)
            if (name == o.pszName && number >= o.nMin && number <= o.nMax)
                this->*o.pValue = static_cast<int>(number);
        for (const SFlagOption& o : FLAG_OPTIONS)
            if (name == o.pszName && (number == 0 || number == 1))
                this->*o.pValue = number == 1;
    }
}

void CRenderBatch::InitCommandList()
{
    // All slots are emptied, not just the used ones, and the count goes back to 0 with them.
    for (std::string& entry : m_cmdList)
        entry.clear();
    m_nCount = 0;
}

// An option left to the project writes no switch at all. The switches written here must be among
// those CheckEntryWords accepts, or the entry would be refused when it is run or loaded.
std::string CRenderBatch::BuildEntry(const std::string& strProject, const std::string& strOutput) const
{
    std::string entry = "-in " + QuoteEntryPath(strProject) + " -out " + QuoteEntryPath(strOutput);
    if (!m_bStartFromLPF)
        entry += " -start " + std::to_string(m_nStartFrame);
    if (!m_bEndFromLPF)
        entry += " -end " + std::to_string(m_nEndFrame);
    if (m_bSaveAlpha)
    {
        // -alpha needs a number, so 0 is written when shrinking is off: with m_nShrink at 12 the
        // entry gets "-alpha 12" or "-alpha 0". The two switches below are added only along with
        // it.
        entry += " -alpha " + std::to_string(m_bShrink ? m_nShrink : 0);
        if (m_bRemoveBlack)
            entry += " -remove";
        if (m_bCNIA)
            entry += " -cnia";
    }
    // m_bUpperFirst counts only when fields are on, just as m_bBlurHQ below counts only when blur
    // is on.
    if (!m_bFieldsFromLPF)
        entry += !m_bFields ? " -nofields" : m_bUpperFirst ? " -upper" : " -lower";
    if (!m_bBlurFromLPF)
        entry += !m_bBlur ? " -noblur" : m_bBlurHQ ? " -blurhq" : " -blur";
    return entry;
}

// The checks for room, paths and length all come before the queue is touched, so a refusal leaves
// it as it was.
bool CRenderBatch::ButtonAdd(const std::string& strProject, const std::string& strOutput, std::string* reason)
{
    if (m_nCount >= kMaxJobs)
    {
        if (reason)
            *reason = "The queue is full: it holds at most " + std::to_string(kMaxJobs) + " jobs.";
        return false;
    }
    for (const std::string* path : {&strProject, &strOutput})
    {
        const std::string why = CheckEntryPath(*path);
        if (!why.empty())
        {
            // The addresses are compared, not the texts, to tell which of the two paths failed.
            if (reason)
                *reason = (path == &strProject ? "Project: " : "Output: ") + why + ".";
            return false;
        }
    }
    std::string entry = BuildEntry(strProject, strOutput);
    // The length is measured on the finished entry, since quoting can double some characters and
    // the switches add to it.
    if (entry.size() > kMaxEntryBytes)
    {
        if (reason)
            *reason = "The paths are too long for a job.";
        return false;
    }
    m_cmdList[size_t(m_nCount++)] = std::move(entry);
    return true;
}

std::vector<SNumberedFile> CRenderBatch::ExistingStills(const std::string& strOutput, int nFirst,
                                                        int nLast) const
{
    // Type 1 is the movie, which has no numbered stills to look for. The upper bound also keeps
    // the index below inside OutputFormats.
    if (m_nOutputType <= 1 || m_nOutputType > kOutputTypeCount)
        return {};
    const SStillNames names = RenderStillNames(strOutput, OutputFormats[m_nOutputType].pExtension);
    return ExistingNumberedFiles(names.strFolder, names.strPrefix, names.strSuffix, nFirst, nLast);
}

bool CRenderBatch::Remove(int nSelection)
{
    if (nSelection < 1 || nSelection > m_nCount)
        return false;
    // Later entries move down one slot to keep the used slots contiguous. Removing selection 2 of
    // 4 moves slots 2 and 3 into 1 and 2, then clears slot 3.
    for (int i = nSelection - 1; i + 1 < m_nCount; ++i)
        m_cmdList[size_t(i)] = std::move(m_cmdList[size_t(i + 1)]);
    m_cmdList[size_t(--m_nCount)].clear();
    return true;
}

// Returns the selection that follows the moved entry: Up(3) swaps slots 1 and 2 and returns 2. At
// the top, or with no valid selection, nothing moves and the number comes back unchanged.
int CRenderBatch::Up(int nSelection)
{
    if (nSelection <= 1 || nSelection > m_nCount)
        return nSelection;
    std::swap(m_cmdList[size_t(nSelection - 2)], m_cmdList[size_t(nSelection - 1)]);
    return nSelection - 1;
}

int CRenderBatch::Down(int nSelection)
{
    // The last entry cannot move down, and the test also keeps slot nSelection within the used
    // part.
    if (nSelection < 1 || nSelection >= m_nCount)
        return nSelection;
    std::swap(m_cmdList[size_t(nSelection - 1)], m_cmdList[size_t(nSelection)]);
    return nSelection + 1;
}

bool CRenderBatch::Edit(int nSelection, const std::string& strText, std::string* reason)
{
    // A selection outside the queue fails without setting a reason.
    if (nSelection < 1 || nSelection > m_nCount)
        return false;
    const std::string entry = Trimmed(strText);
    if (entry.size() > kMaxEntryBytes)
    {
        if (reason)
            *reason = "longer than " + std::to_string(kMaxEntryBytes / 1024) + " KiB";
        return false;
    }
    // The words are only checked and then dropped; what is stored is the typed text with its own
    // quoting. On refusal the old entry stays.
    if (!EntryArguments(entry, reason))
        return false;
    m_cmdList[size_t(nSelection - 1)] = entry;
    return true;
}

SMainButtons CRenderBatch::UpdateMainButtons(int nSelection) const
{
    SMainButtons b;
    if (m_nCount == 0)
        return b;
    // These three act on the whole queue, so they need entries but no selection.
    b.bClear = b.bSave = b.bRender = true;
    if (nSelection >= 1 && nSelection <= m_nCount)
    {
        b.bRemove = b.bEdit = true;
        b.bUp = nSelection > 1;
        b.bDown = nSelection < m_nCount;
    }
    return b;
}

std::string QueueFileText(const std::vector<std::string>& arrEntries, const std::string& strRenderer)
{
    // The renderer path goes between single quotes, where the shell takes every character as
    // it is; a quote inside is closed, written escaped and opened again.
    std::string quoted = "'";
    // For example, /a'b is written as '/a'\''b', which the shell and TokenizeEntry both read back
    // as one word.
    for (char c : strRenderer)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "' ";
    std::string text = std::string(kQueueFileFirstLine) + "\n";
    // Entries are already shell text and go in as they are; quoting them again would turn each
    // into a single word.
    for (const std::string& entry : arrEntries)
        text += quoted + entry + "\n";
    return text;
}

bool CRenderBatch::DoSaveButton(const std::string& strPath, const std::string& strRenderer,
                                std::string& strSavedPath, std::string& strError) const
{
    // A line break is harmless to the shell between single quotes, but loading works line by line
    // and would see the job cut in two. The explicit length keeps the NUL in the search set.
    if (strRenderer.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
    {
        strError = "the renderer's path holds a line break";
        return false;
    }
    // The caller gets the name with its extension even when the save fails.
    strSavedPath = AddExtension(strPath, kQueueExtension);
    // Slots from m_nCount on are unused and must not reach the file.
    const std::vector<std::string> entries(m_cmdList.begin(), m_cmdList.begin() + m_nCount);
    const std::string text = QueueFileText(entries, strRenderer);
    return SaveFileAtomically(strSavedPath, text.data(), text.size(), &strError);
}

// Jobs are gathered in a local list and the queue is replaced only once the file has been read to
// its end, so each error return leaves the current queue alone. Lines that are refused are
// reported one by one and do not stop the load.
SLoadResult CRenderBatch::DoLoadButton(const std::string& strPath)
{
    SLoadResult result;
    std::string strWhy;
    // The stream is closed on each return path by the deleter.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenRegularFileStream(strPath, &strWhy),
                                                         std::fclose);
    if (!file)
    {
        result.strError = strWhy;
        return result;
    }
    std::vector<std::string> entries;
    std::string line;
    bool bOverCap = false;
    bool bEnded = false;
    int nLine = 0;
    int nFirstExtra = 0, nLastExtra = 0;
    auto takeLine = [&]() {
        // Lines are counted even when they are skipped, so the numbers in the messages match the
        // file. The first line is passed over without a look at its text.
        ++nLine;
        if (nLine == 1 || bEnded)
            return;
        // This comes before the length test, so that an empty line ending in CR LF is still seen
        // as empty.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string where = "line " + std::to_string(nLine) + ": ";
        // Only the first part of an overlong line was kept, so it must be refused before anything
        // tries to read it as an entry.
        if (bOverCap)
        {
            result.arrRefused.push_back(where + "longer than " + std::to_string(kMaxLineBytes / 1024) +
                                        " KiB");
            return;
        }
        // A short line (an empty one above all) ends the list, as it always has.
        if (line.size() < 4)
        {
            bEnded = true;
            return;
        }
        // Refused lines take no place in the queue, as only accepted entries are counted. Once it
        // is full, further lines are not parsed, just gathered into one range for a single
        // message.
        if (entries.size() == size_t(kMaxJobs))
        {
            // 0 can stand for "none yet" because the first line never gets this far.
            nFirstExtra = nFirstExtra ? nFirstExtra : nLine;
            nLastExtra = nLine;
            return;
        }
        std::string reason;
        if (auto entry = EntryFromQueueLine(line, &reason))
            entries.push_back(std::move(*entry));
        else
            result.arrRefused.push_back(where + reason);
    };
    // A line may span several reads; line, bOverCap and bPending carry its state from one buffer
    // to the next.
    char buffer[16384];
    bool bPending = false;
    for (;;)
    {
        const std::size_t nRead = std::fread(buffer, 1, sizeof buffer, file.get());
        // A read of 0 bytes means either the end or an error; ferror tells them apart after the
        // loop.
        if (nRead == 0)
            break;
        for (std::size_t i = 0; i < nRead; ++i)
        {
            if (buffer[i] == '\n')
            {
                takeLine();
                line.clear();
                bOverCap = bPending = false;
                continue;
            }
            // Marks that characters have come since the last newline, so that a final line without
            // one is still taken after the loop.
            bPending = true;
            // Past the cap, characters are dropped until the newline, so a long line costs bounded
            // memory and yields one refusal.
            if (line.size() < kMaxLineBytes)
                line += buffer[i];
            else if (nLine == 0)
            {
                // The first line is the queue file's "#! /bin/sh": a file whose first line runs
                // on past the cap (a file of zeros, a movie) is no queue file, and the rest of it,
                // gigabytes perhaps, is not read.
                result.strError = "its first line is longer than " + std::to_string(kMaxLineBytes / 1024) +
                                  " KiB, so it is not a queue file (a queue file starts with the line " +
                                  "\"#! /bin/sh\" and holds a job a line)";
                return result;
            }
            else
                bOverCap = true;
        }
    }
    if (std::ferror(file.get()))
    {
        result.strError = "the file could not be read to its end";
        return result;
    }
    if (bPending)
        takeLine();
    if (nFirstExtra)
        result.arrRefused.push_back("lines " + std::to_string(nFirstExtra) + " to " +
                                    std::to_string(nLastExtra) + ": the queue holds at most " +
                                    std::to_string(kMaxJobs) + " jobs");
    // Set even if lines were refused: it says that the file was read and the queue replaced, not
    // that each line was good.
    result.bRead = true;
    InitCommandList();
    // entries never holds more than kMaxJobs, the limit ButtonAdd also applies before it fills a
    // slot.
    for (std::string& entry : entries)
        m_cmdList[size_t(m_nCount++)] = std::move(entry);
    return result;
}

std::string GetVersionString(const std::string& strBundleVersion)
{
    if (strBundleVersion.empty())
        return "1.0.0.0";
    // Only the part after the last dot is interpreted: "2.1.0" gives "2.1", "2.1.5" stays as it
    // is, and "2.1.103" gives "2.1 beta 3".
    const std::size_t dot = strBundleVersion.rfind('.');
    if (dot == std::string::npos)
        return strBundleVersion;
    const std::string head = strBundleVersion.substr(0, dot);
    // atoi gives 0 for a part without leading digits, so such a part is dropped like a zero.
    const int d = std::atoi(strBundleVersion.c_str() + dot + 1);
    if (d == 0)
        return head;
    if (d <= 99)
        return head + "." + std::to_string(d);
    return head + " beta " + std::to_string(d - 100);
}

std::string AboutText(const std::string& strBundleVersion, const std::string& strBuildDate)
{
    // Two blanks separate the version from the build date.
    return "version " + GetVersionString(strBundleVersion) + " " + " " + strBuildDate;
}
