/*
 * Builds, updates and searches an index of the emitters in the libraries below the folders listed
 * in Paths.lvs. Either makeNewIndex writes Index.lvs and Image.lvs afresh, or CheckSumLib, with
 * m_bUpdate set, compares each library with its line in IndexSum.lvs and lets appendLibToIndex
 * renew the changed ones. Both ways end in addFile2Index, which loads a library and adds its
 * records, thumbnails and keywords. searchIndex then scans the records and scores the valid ones
 * with libSearch. A record's nThumb is an image's position in Image.lvs, so the two files must be
 * written together.
 */
#include "Search.h"

#include "AtomicFile.h"
#include "CEmitterGroup.h"
#include "CEmitterType.h"
#include "CHostServices.h"
#include "CLvArchiveException.h"
#include "IndexFiles.h"
#include "LvLibraryStore.h"
#include "PathForms.h"
#include "UniqueFd.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{
struct FileCloser
{
    void operator()(std::FILE* f) const
    {
        if (f != nullptr)
            std::fclose(f);
    }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// Only a regular file is opened: a FIFO or device in the search folder would otherwise hold
// the program in open() until some other process opened its other end.
UniqueFile Open(const std::string& path, const char* mode)
{
    const std::string_view m(mode);
    // O_NONBLOCK lets open() return at once on a FIFO; it is taken off again once fstat has shown
    // a regular file.
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (m == "rb")
        flags |= O_RDONLY;
    else if (m == "r+b")
        flags |= O_RDWR;
    else if (m == "wb")
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
    else if (m == "w+b")
        flags |= O_RDWR | O_CREAT | O_TRUNC;
    else if (m == "ab")
        flags |= O_WRONLY | O_CREAT | O_APPEND;
    else
        return nullptr;
    UniqueFd fd(::open(path.c_str(), flags, 0666));
    struct stat info
    {
    };
    if (!fd.IsValid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    const int now = ::fcntl(fd.Get(), F_GETFL);
    if (now != -1)
        ::fcntl(fd.Get(), F_SETFL, now & ~O_NONBLOCK);
    UniqueFile f(::fdopen(fd.Get(), mode));
    if (f)
        fd.Release();
    return f;
}

// Opens for reading and writing, creating the file when missing.
UniqueFile OpenUpdate(const std::string& path)
{
    // Tried first because "w+b" truncates: an existing index must keep its records.
    UniqueFile f = Open(path, "r+b");
    if (!f)
        f = Open(path, "w+b");
    return f;
}

bool Exists(const std::string& path)
{
    return Open(path, "rb") != nullptr;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Size and modification time as the summary keeps them: the low 32 bits of each, signed.
void StatLibrary(const std::string& path, int32_t& size, int32_t& time)
{
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0)
    {
        size = time = 0;
        return;
    }
    size = static_cast<int32_t>(static_cast<uint32_t>(st.st_size));
    time = static_cast<int32_t>(static_cast<uint32_t>(st.st_mtime));
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    UniqueFile f = Open(path, "rb");
    if (!f)
        return lines;
    std::string line;
    bool damaged = false;
    while (ReadLine(f.get(), line, damaged))
        lines.push_back(line);
    return lines;
}

bool WriteAll(const std::string& path, const std::string& bytes)
{
    AtomicFile file(path);
    return file.Open() && file.Write(bytes.data(), bytes.size()) && file.Commit();
}

const char kRemovedFromNames[] = ",.;:[]{}()*&^%$#@!~?-_+=/\\";
} // namespace

bool Search::CheckPath() const
{
    return Exists(File("Paths.lvs"));
}

bool Search::CheckIndex() const
{
    return Exists(File("Index.lvs"));
}

bool Search::CheckImage() const
{
    return Exists(File("Image.lvs"));
}

std::vector<std::string> Search::Paths() const
{
    return ReadLines(File("Paths.lvs"));
}

void Search::AddPath(const std::string& path)
{
    // A line break or tab inside the path would split or corrupt the line.
    if (path.empty() || !IsLineSafe(path))
        return;
    std::vector<std::string> lines = Paths();
    if (std::find(lines.begin(), lines.end(), path) != lines.end())
        return;
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    bytes += path + "\r\n";
    WriteAll(File("Paths.lvs"), bytes);
}

// line counts from 0, whereas GetPath takes numbers from 1.
void Search::RemovePath(int line)
{
    std::vector<std::string> lines = Paths();
    if (line < 0 || line >= static_cast<int>(lines.size()))
        return;
    lines.erase(lines.begin() + line);
    std::string bytes;
    for (const std::string& l : lines)
        bytes += l + "\r\n";
    WriteAll(File("Paths.lvs"), bytes);
}

std::string Search::GetPath(int n)
{
    const std::vector<std::string> lines = Paths();
    const int i = std::max(1, n) - 1;
    return i < static_cast<int>(lines.size()) ? lines[static_cast<size_t>(i)] : std::string();
}

int Search::CountPaths()
{
    return static_cast<int>(Paths().size());
}

// Cuts the last component off a line: "/home/libs/a.lv3" gives "/home/libs". A line directly under
// the root, such as "/a.lv3", gives an empty string, which the callers skip, so the whole disk is
// not walked.
std::string Search::FolderOfLine(const std::string& line)
{
    if (line.empty())
        return {};
    std::string posix = line[0] == '/' ? line : StoredPathToPosix(line);
    const std::size_t slash = posix.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return {};
    return posix.substr(0, slash);
}

std::vector<std::string> Search::LibrariesBelow(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    {
        const fs::path& p = it->path();
        const std::string relative = p.lexically_relative(folder).string();
        // Skips hidden entries directly below the folder. relative is taken from folder, so a dot
        // in the folder's own path does not matter.
        if (relative.empty() || relative[0] == '.')
        {
            if (it->is_directory(ec))
                it.disable_recursion_pending();
            continue;
        }
        const std::string full = p.string();
        if (it->is_regular_file(ec) && IsLibraryName(full) && IsLineSafe(full))
            found.push_back(full);
    }
    std::sort(found.begin(), found.end());
    return found;
}

void Search::PnP()
{
    if (m_pProgress != nullptr)
        m_pProgress->PnP();
}

// Gives the share of invalidated records in whole percent: 1 of 3 gives 33. A damaged file counts
// as 100, a missing or empty one as 0; NeedsRebuild catches the missing one through CheckIndex.
int Search::isIndexDirty()
{
    UniqueFile f = Open(File("Index.lvs"), "rb");
    if (!f)
        return 0;
    long records = 0, invalid = 0;
    SIndexRecord r;
    for (;;)
    {
        const LvRead read = ReadIndexRecord(f.get(), r);
        if (read == LvRead::kDamaged)
            return 100;
        if (read == LvRead::kEnd)
            break;
        ++records;
        invalid += r.nEmitter == kNoEntry ? 1 : 0;
    }
    return records == 0 ? 0 : static_cast<int>(invalid * 100 / records);
}

bool Search::NeedsRebuild(bool requested, bool modifierAtLaunch)
{
    return requested || modifierAtLaunch || !CheckIndex() || !Exists(File("KeyWords.lvs")) || !CheckImage() ||
           isIndexDirty() > kRebuildPercent;
}

bool Search::makeNewIndex()
{
    m_nIndexed = 0;
    m_nTotal = 0;
    const bool update = m_bUpdate;
    // With updating off, CheckSumLib only refreshes IndexSum.lvs and counts the libraries in
    // m_nSeen, the total for the progress; otherwise it would append to index files that are about
    // to be truncated. The old setting is put back on both ways out.
    m_bUpdate = false;
    CheckSumLib(1);
    UniqueFile index = Open(File("Index.lvs"), "wb");
    UniqueFile image = index ? Open(File("Image.lvs"), "wb") : nullptr;
    if (!index || !image)
    {
        m_bUpdate = update;
        return false;
    }
    m_strKeys = KeyWords();
    for (const std::string& line : Paths())
    {
        const std::string folder = FolderOfLine(line);
        if (!folder.empty())
            findAllFiles(folder, index.get(), image.get());
    }
    // Flushed here because FileCloser drops the result of fclose, so a failure to write the last
    // buffered bytes would go unnoticed.
    const bool ok = std::fflush(index.get()) == 0 && std::fflush(image.get()) == 0;
    m_bUpdate = update;
    return ok;
}

uint32_t Search::CheckSumLib(int)
{
    m_arrSum.clear();
    m_nSeen = 0;
    if (UniqueFile f = Open(File("IndexSum.lvs"), "rb"))
    {
        unsigned char b[4];
        // The file starts with the sum as four binary bytes; without them the lines are not read
        // and every library counts as new.
        if (std::fread(b, 1, 4, f.get()) == 4)
        {
            std::string line;
            bool damaged = false;
            while (ReadLine(f.get(), line, damaged))
                if (!line.empty())
                    m_arrSum.push_back(line);
        }
    }
    uint32_t sum = 0;
    for (const std::string& line : Paths())
    {
        const std::string folder = FolderOfLine(line);
        if (!folder.empty())
            sum ^= findChecksum(folder);
    }
    std::string bytes;
    PutU32(bytes, sum);
    for (const std::string& line : m_arrSum)
        bytes += line + "\n";
    WriteAll(File("IndexSum.lvs"), bytes);
    return sum;
}

// Folds the size and time of each library below folder into an XOR sum (5 and 9 give 12) and
// brings m_arrSum up to date. A library whose line is missing or differs is indexed again when
// m_bUpdate is set.
uint32_t Search::findChecksum(const std::string& folder)
{
    uint32_t sum = 0;
    for (const std::string& full : LibrariesBelow(folder))
    {
        int32_t size = 0, time = 0;
        StatLibrary(full, size, time);
        sum ^= static_cast<uint32_t>(size);
        sum ^= static_cast<uint32_t>(time);
        const std::string entry = full + "\t" + std::to_string(size) + "\t" + std::to_string(time);
        // The whole path is compared, in its own case.
        auto line = std::find_if(m_arrSum.begin(), m_arrSum.end(), [&](const std::string& l) {
            // The tab must follow directly, or one path could match a longer one that starts with
            // it; LibrariesBelow lets no tab into a path.
            return l.size() > full.size() && l.compare(0, full.size(), full) == 0 && l[full.size()] == '\t';
        });
        ++m_nSeen;
        if (line != m_arrSum.end() && *line == entry)
            continue;
        // line is used again after this to store the new entry, so indexing must not change
        // m_arrSum.
        if (m_bUpdate)
            appendLibToIndex(full);
        if (line != m_arrSum.end())
            *line = entry;
        else
            m_arrSum.push_back(entry);
    }
    return sum;
}

void Search::findAllFiles(const std::string& folder, std::FILE* index, std::FILE* image)
{
    for (const std::string& full : LibrariesBelow(folder))
    {
        addFile2Index(index, image, full);
        ++m_nIndexed;
        if (m_nIndexed % 2 == 0)
            PnP();
        // Rounded down: 3 of 8 gives 37. The cap covers libraries that appeared after the count
        // was taken.
        if (m_nSeen > 0 && m_pProgress != nullptr)
            m_pProgress->StepProgress(std::min(100, m_nIndexed * 100 / m_nSeen));
    }
}

// Renews one library in place: its old records are marked invalid, not removed, and the new ones
// go to the end. Invalid records pile up until isIndexDirty reports too many for NeedsRebuild.
void Search::appendLibToIndex(const std::string& path)
{
    UniqueFile index = OpenUpdate(File("Index.lvs"));
    UniqueFile image = index ? OpenUpdate(File("Image.lvs")) : nullptr;
    if (!index || !image)
        return;
    SIndexRecord r;
    for (;;)
    {
        if (ReadIndexRecord(index.get(), r) != LvRead::kRecord)
            break;
        if (r.strPath != path || r.nEmitter == kNoEntry)
            continue;
        // A stream open for update needs a seek between reading and writing in either direction,
        // so the position of the next record is kept and sought again after the patch.
        const long next = std::ftell(index.get());
        // The bytes of kNoEntry; they replace the emitter number at the same length, so no later
        // record moves.
        const unsigned char invalid[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        std::fseek(index.get(), EmitterFieldOffset(r), SEEK_SET);
        std::fwrite(invalid, 1, 4, index.get());
        std::fseek(index.get(), next, SEEK_SET);
    }
    std::fseek(image.get(), 0, SEEK_END);
    const long size = std::ftell(image.get());
    // Thumbnails are addressed by number, so the file must hold whole ones of 9216 bytes: 27648
    // bytes make 3, and the next gets number 3. With a partial one at the end nothing is appended.
    if (size >= 0 && size % static_cast<long>(kThumbBytes) == 0)
    {
        m_nTotal = static_cast<uint32_t>(size / static_cast<long>(kThumbBytes));
        std::fseek(index.get(), 0, SEEK_END);
        addFile2Index(index.get(), image.get(), path);
    }
    m_nTotal = 0;
}

// Both streams must stand at their ends and m_nTotal must equal the number of images already in
// image, as new thumbnails are numbered from it. A library that does not load is logged and
// skipped, so one bad file does not stop the indexing.
void Search::addFile2Index(std::FILE* index, std::FILE* image, const std::string& path)
{
    if (!IsLibraryName(path))
        return;
    ++m_nLoads;
    int loaded = 0;
    try
    {
        loaded = m_appLibrary.LoadLibrary(path.c_str());
    }
    catch (const CLvArchiveException& e)
    {
        Lv_GetHostServices().Log(LvLogLevel::kInfo, "Search index: skipped the damaged library \"" + path +
                                                        "\" (error " + std::to_string(e.m_cause) + ")");
        return;
    }
    if (!loaded)
    {
        Lv_GetHostServices().Log(LvLogLevel::kInfo, "Search index: cannot open \"" + path + "\"");
        return;
    }
    for (int g = 0; g < m_appLibrary.m_arrEmitterGroups.GetSize(); ++g)
    {
        auto* folder = static_cast<CEmitterGroup*>(m_appLibrary.m_arrEmitterGroups[g]);
        for (int e = 0; e < folder->m_arrEmitterTypes.GetSize(); ++e)
        {
            const CEmitterType* type = folder->GetEmitterType(e);
            SIndexRecord r;
            r.strPath = path;
            r.nFolder = static_cast<uint32_t>(g);
            r.nEmitter = static_cast<uint32_t>(e);
            // ReadIndexRecord takes a longer name for damage, which would end the reading of the
            // index there.
            r.strName = std::string(static_cast<const char*>(type->m_strName)).substr(0, kMaxNameBytes);
            // A number is given out only for an image written in full; otherwise the record keeps
            // kNoEntry.
            if (type->m_pThumbnail != nullptr &&
                std::fwrite(type->m_pThumbnail, 1, kThumbBytes, image) == kThumbBytes)
                r.nThumb = m_nTotal++;
            WriteIndexRecord(index, r);
            CheckUpdateKeys(r.strName);
        }
    }
}

const std::string& Search::KeyWords()
{
    if (!m_bKeysLoaded)
    {
        m_strKeys.clear();
        if (UniqueFile f = Open(File("KeyWords.lvs"), "rb"))
        {
            char buffer[4096];
            std::size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof(buffer), f.get())) > 0)
                m_strKeys.append(buffer, n);
        }
        m_bKeysLoaded = true;
    }
    return m_strKeys;
}

void Search::CheckUpdateKeys(const std::string& name)
{
    const std::string known = KeyWords();
    std::string cleaned;
    // The signs are deleted, not turned into blanks: "Fire-Ball (big)" gives the words FireBall
    // and big.
    for (char c : name)
        if (std::string_view(kRemovedFromNames).find(c) == std::string_view::npos)
            cleaned.push_back(c);
    std::string added;
    std::size_t start = 0;
    while (start <= cleaned.size())
    {
        const std::size_t blank = cleaned.find(' ', start);
        const std::string word =
            cleaned.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
        if (word.empty())
            break;
        // Found anywhere in the list is enough: "fire" is not added when "fireball" is there. Case
        // counts.
        if (known.find(word) == std::string::npos)
            added += word + "\r\n";
        if (blank == std::string::npos)
            break;
        start = blank + 1;
    }
    if (added.empty())
        return;
    // Appends to the file first, so that memory holds no word the file failed to take.
    if (UniqueFile f = Open(File("KeyWords.lvs"), "ab"))
        if (std::fwrite(added.data(), 1, added.size(), f.get()) == added.size())
            m_strKeys += added;
}

int Search::GetEmitterThumb(uint32_t index, void* buffer)
{
    if (index == kNoEntry)
        return 0;
    UniqueFile f = Open(File("Image.lvs"), "rb");
    if (!f)
        return 0;
    // Image 3 starts at 3 * 9216 = 27648. The product is taken in 64 bits, since large numbers
    // overflow 32.
    const long long offset = static_cast<long long>(index) * static_cast<long long>(kThumbBytes);
    if (::fseeko(f.get(), static_cast<off_t>(offset), SEEK_SET) != 0)
        return 0;
    return std::fread(buffer, 1, kThumbBytes, f.get()) == kThumbBytes ? 1 : 0;
}

// Results come in index order, not by score. A damaged record ends the scan like the end of the
// file, and the matches before it are kept.
long Search::searchIndex(const std::string& terms, std::vector<SSearchReturn>& out, int options)
{
    out.clear();
    UniqueFile f = Open(File("Index.lvs"), "rb");
    if (!f)
        return 0;
    SIndexRecord r;
    long read = 0;
    while (ReadIndexRecord(f.get(), r) == LvRead::kRecord)
    {
        if (++read % 10 == 0)
            PnP();
        if (r.nEmitter == kNoEntry)
            continue;
        SSearchReturn match{r.strPath, r.nFolder, r.nEmitter, r.nThumb, r.strName, 0};
        match.fScore = libSearch(match, terms, options);
        if (match.fScore > 0)
            out.push_back(std::move(match));
    }
    return static_cast<long>(out.size());
}

// Scores from 0 to 1 by the share of terms found in the name: "fire,smoke" scores 0.5 on "Blue
// Fire", or 0 with kSearchAllTerms, which needs every term. Case does not matter.
float Search::libSearch(const SSearchReturn& record, const std::string& terms, int options)
{
    const std::string ext =
        Lower(record.strPath.size() >= 3 ? record.strPath.substr(record.strPath.size() - 3) : "");
    if ((options & kSearchNoLvlElc) && (ext == "lvl" || ext == "elc"))
        return 0;
    if ((options & kSearchNoLv3) && ext == "lv3")
        return 0;
    const std::string text = Lower(terms);
    const std::string name = Lower(record.strName);
    // Tested before the split, so a name that has a comma itself can match as typed.
    if (name == text)
        return 1.0f;
    // "fire, smoke" means the words fire and smoke: the blanks people type after a comma are
    // no part of a term, and an empty term (",fire", "fire,,smoke") asks for nothing, so it
    // neither matches every name nor ends the list of terms.
    int count = 0, found = 0;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t comma = text.find(',', start);
        const std::size_t end = comma == std::string::npos ? text.size() : comma;
        const std::size_t first = text.find_first_not_of(" \t", start);
        // For " ,fire" the first search stops at the comma, which is end, so that empty term is
        // not counted. first below end also means that the trim from the right finds a character.
        if (first != std::string::npos && first < end)
        {
            const std::size_t last = text.find_last_not_of(" \t", end - 1);
            ++count;
            found += name.find(text.substr(first, last + 1 - first)) != std::string::npos ? 1 : 0;
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (count == 0)
        return 0.0f;
    if (options & kSearchAllTerms)
        return found == count ? 1.0f : 0.0f;
    return static_cast<float>(found) / static_cast<float>(count);
}
