/*
 * Moves one set of project settings between the live stage and application state, a working copy,
 * and a text file with one value per line. TakeFrom fills the working copy and StoreTo writes it
 * back, turning blur length and alpha into whole tenths and back on the way. Writer and reader
 * walk the same list in ForEachValueLine, so a value's place in that list fixes its line in the
 * file. Title, version and the last line are handled outside the list. Reading stores numbers as
 * found, so ClampToControls belongs between a load and StoreTo.
 */
#include "CProjectSettings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "AtomicFile.h"
#include "CLvGlobal.h"
#include "CLvStringArray.h"
#include "CStageModel.h"

namespace
{
constexpr int kMaxNumberChars = 20;
// Longer titles are cut to this length, but the rest of the line is still consumed so the version
// is read from its own line.
constexpr int kMaxTitleChars = 100;

bool IsNumberChar(int c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// What the C library's integer conversion makes of the collected text, without its
// undefined overflow: the leading integer, 0 when there is none, clamped to an int.
int IntFromText(const std::string& text)
{
    // Parsing stops at the first character that cannot continue an integer: "29.97" gives 29,
    // while "-" and ".5" give 0. Twenty digits can exceed even a long long, which is the
    // out-of-range case below; the sign then picks the limit.
    long long v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc::result_out_of_range)
        return text[0] == '-' ? INT_MIN : INT_MAX;
    if (ec != std::errc())
        return 0;
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// Reads the longest valid leading number, so "1.2.3" gives 1.2. Text without a number, or a value
// out of float range, gives 0.
float FloatFromText(const std::string& text)
{
    float v = 0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
    return ec == std::errc() && std::isfinite(v) ? v : 0.0f;
}

// Collects one number's characters; false when the file ends before one starts.
bool ReadNumberText(std::FILE* file, std::string& text)
{
    int c = 0;
    while ((c = std::fgetc(file)) != EOF && !IsNumberChar(c))
    {
    }
    if (c == EOF)
        return false;
    text.assign(1, static_cast<char>(c));
    // The length is tested before the next character is fetched, so a 21st character is left for
    // the loop below to drop.
    while (static_cast<int>(text.size()) < kMaxNumberChars && (c = std::fgetc(file)) != EOF &&
           IsNumberChar(c))
        text += static_cast<char>(c);
    // If the number ended at the line feed, c already holds it and nothing more is read; reading
    // on here would swallow the next value's line.
    while (c != EOF && c != '\n')
        c = std::fgetc(file);
    return true;
}

void WriteLine(std::FILE* file, const char* text)
{
    std::fputs(text, file);
    std::fputs("\r\n", file);
}

int Clamp(int v, int lo, int hi)
{
    return std::clamp(v, lo, hi);
}
} // namespace

// Blur flags are reduced to 0 or 1 here, while the overlay and guide flags are copied as they are.
void CProjectSettings::TakeFrom(const CStageModel& model, const SStageGuides& guides, const CLvGlobal& app)
{
    m_bBlur = model.m_bBlur != 0;
    m_bBlurPreview = model.m_bBlurPreview != 0;
    m_nHQBlur = model.m_bHQBlur != 0;
    m_nBlurFrames = model.m_nBlurFrames;
    m_nStageWidth = model.m_nStageWidth;
    m_nStageHeight = model.m_nStageHeight;
    m_fOverlayA = model.m_fOverlayAspectA;
    m_fOverlayB = model.m_fOverlayAspectB;
    m_bOverlayA = model.m_bOverlayA;
    m_bOverlayB = model.m_bOverlayB;
    m_bSafeAreas = model.m_bSafeAreas;
    m_bFormatAc = guides.m_bCropGuideA;
    m_bFormat35 = guides.m_bCropGuideB;
    m_bFormatCs = guides.m_bLeftMatte;
    m_nYOffset = guides.m_nOverlayShift;
    m_bUpperFirst = model.m_bUpperFieldFirst;
    m_bStageOption = model.m_bTrails;
    // Kept as whole tenths, so 1.5 becomes 15; the cast drops anything finer than a tenth.
    m_nBlurLength10 = static_cast<int>(app.m_fBlurLength * 10);
    m_nBlurAlpha10 = static_cast<int>(app.m_fBlurAlpha * 10);
    const int bg[3] = {app.m_nBgRed, app.m_nBgGreen, app.m_nBgBlue};
    const int a[3] = {app.m_nOverlayARed, app.m_nOverlayAGreen, app.m_nOverlayABlue};
    const int b[3] = {app.m_nOverlayBRed, app.m_nOverlayBGreen, app.m_nOverlayBBlue};
    const int safe[3] = {app.m_nSafeRed, app.m_nSafeGreen, app.m_nSafeBlue};
    std::copy(bg, bg + 3, m_nBgColor);
    std::copy(a, a + 3, m_nOverlayAColor);
    std::copy(b, b + 3, m_nOverlayBColor);
    std::copy(safe, safe + 3, m_nSafeColor);
    m_bFields = app.m_nFields;
    m_nFps = app.m_nFps;
    m_nFpsHundredths = app.m_nFpsHundredths;
}

// Only the blur frame count and the stage size are limited here, to the model's own bounds; the
// other values go through unchanged.
void CProjectSettings::StoreTo(CStageModel& model, SStageGuides& guides, CLvGlobal& app) const
{
    model.m_bBlur = m_bBlur;
    model.m_bBlurPreview = m_bBlurPreview;
    model.m_bHQBlur = m_nHQBlur;
    model.m_nBlurFrames = std::max(m_nBlurFrames, CStageModel::kMinBlurFrames);
    app.m_fBlurLength = static_cast<float>(m_nBlurLength10) / 10.0f;
    app.m_fBlurAlpha = static_cast<float>(m_nBlurAlpha10) / 10.0f;
    // Must follow the store of m_nBlurFrames: it divides by the count after its lower bound was
    // applied, so step and count agree. A stored count of 4 gives 0.25.
    app.m_fBlurStep = 1.0f / static_cast<float>(model.m_nBlurFrames);
    app.m_nFps = m_nFps;
    app.m_nFpsHundredths = m_nFpsHundredths;
    app.m_nFields = m_bFields;
    int* bg[3] = {&app.m_nBgRed, &app.m_nBgGreen, &app.m_nBgBlue};
    int* a[3] = {&app.m_nOverlayARed, &app.m_nOverlayAGreen, &app.m_nOverlayABlue};
    int* b[3] = {&app.m_nOverlayBRed, &app.m_nOverlayBGreen, &app.m_nOverlayBBlue};
    int* safe[3] = {&app.m_nSafeRed, &app.m_nSafeGreen, &app.m_nSafeBlue};
    for (int i = 0; i < 3; ++i)
    {
        *bg[i] = m_nBgColor[i];
        *a[i] = m_nOverlayAColor[i];
        *b[i] = m_nOverlayBColor[i];
        *safe[i] = m_nSafeColor[i];
    }
    model.m_fOverlayAspectA = m_fOverlayA;
    model.m_fOverlayAspectB = m_fOverlayB;
    model.m_bOverlayA = m_bOverlayA;
    model.m_bOverlayB = m_bOverlayB;
    model.m_bSafeAreas = m_bSafeAreas;
    guides.m_bCropGuideA = m_bFormatAc;
    guides.m_bCropGuideB = m_bFormat35;
    guides.m_bLeftMatte = m_bFormatCs;
    guides.m_nOverlayShift = m_nYOffset;
    model.m_bUpperFieldFirst = m_bUpperFirst;
    model.m_bTrails = m_bStageOption;
    model.m_nStageWidth = Clamp(m_nStageWidth, CStageModel::kMinStageSide, CStageModel::kMaxStageSide);
    model.m_nStageHeight = Clamp(m_nStageHeight, CStageModel::kMinStageSide, CStageModel::kMaxStageSide);
}

// Should more than one flag be set, the highest code wins: m_bFormatCs before m_bFormat35 before
// m_bFormatAc.
int CProjectSettings::FormatCode() const
{
    if (m_bFormatCs)
        return 3;
    if (m_bFormat35)
        return 2;
    return m_bFormatAc ? 1 : 0;
}

// Leaves at most one of the three flags set; a code outside 1 to 3 clears them all.
void CProjectSettings::SetFormatCode(int code)
{
    m_bFormatAc = code == 1;
    m_bFormat35 = code == 2;
    m_bFormatCs = code == 3;
}

// With m_bFields zero the code is 0 whatever m_bUpperFirst holds; otherwise 1 means upper field
// first and 2 the other order.
int CProjectSettings::FieldsCode() const
{
    if (!m_bFields)
        return 0;
    return m_bUpperFirst ? 1 : 2;
}

void CProjectSettings::SetFieldsCode(int code)
{
    m_bFields = code == 1 || code == 2;
    m_bUpperFirst = code == 1;
}

void CProjectSettings::ClampToControls()
{
    m_nStageWidth = Clamp(m_nStageWidth, kMinStageArrows, kMaxStageArrows);
    m_nStageHeight = Clamp(m_nStageHeight, kMinStageArrows, kMaxStageArrows);
    m_nBlurFrames = Clamp(m_nBlurFrames, CStageModel::kMinBlurFrames, kMaxBlurSubFrames);
    m_nBlurLength10 = Clamp(m_nBlurLength10, kMinBlurSlider, kMaxBlurSlider);
    m_nBlurAlpha10 = Clamp(m_nBlurAlpha10, kMinBlurSlider, kMaxBlurSlider);
    // Only a lower bound: there is no upper limit on the whole frame rate here.
    m_nFps = std::max(m_nFps, 1);
    m_nFpsHundredths = Clamp(m_nFpsHundredths, 0, 99);
    m_nYOffset = Clamp(m_nYOffset, -kMaxOverlayShift, kMaxOverlayShift);
    // Visits the four colour arrays through pointers to their first elements, limiting each
    // component to 0..255.
    for (int* colour : {m_nBgColor, m_nOverlayAColor, m_nOverlayBColor, m_nSafeColor})
        for (int i = 0; i < 3; ++i)
            colour[i] = Clamp(colour[i], 0, 255);
    m_nHQBlur = m_nHQBlur != 0;
}

bool LvParseFrameRate(const std::string& text, int& fps, int& hundredths)
{
    // std::from_chars does not skip leading white space, so it is done by hand.
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    float f = 0;
    const char* first = text.data() + start;
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), f, std::chars_format::fixed);
    // The upper limit keeps the casts to int below well defined. Both outputs are written only
    // after this test, and text after the number is ignored, so "25 fps" is 25.
    if (ec != std::errc() || end == first || !std::isfinite(f) || f < 1.0f || f > 1.0e6f)
        return false;
    fps = static_cast<int>(f);
    // Adding 0.005 before the cut to an integer rounds to the nearest hundredth: for 29.97 the
    // fraction gives about 97.5, which is cut to 97.
    hundredths = static_cast<int>(((f - static_cast<float>(fps)) + 0.005f) * 100.0f);
    // 29.999 rounds to 30.00, not to 29 and 100 hundredths.
    if (hundredths >= 100)
    {
        ++fps;
        hundredths = 0;
    }
    return true;
}

// Needs exactly one space on each side of the "x"; text after the height is ignored. Outputs are
// set only on success, which LvSortStageSizes relies on.
bool LvParseStageSize(const std::string& entry, int& width, int& height)
{
    const char* p = entry.c_str();
    const char* end = p + entry.size();
    int w = 0, h = 0;
    auto r = std::from_chars(p, end, w);
    // The comparison cannot run past the entry, because c_str() ends in a null character and
    // strncmp stops there: "640" alone simply fails to match.
    if (r.ec != std::errc() || r.ptr == p || std::strncmp(r.ptr, " x ", 3) != 0)
        return false;
    const char* hp = r.ptr + 3;
    r = std::from_chars(hp, end, h);
    if (r.ec != std::errc() || r.ptr == hp)
        return false;
    width = w;
    height = h;
    return true;
}

void LvSortStageSizes(CLvStringArray& sizes)
{
    struct SEntry
    {
        int w, h;
        CLvString text;
    };
    std::vector<SEntry> entries;
    for (int i = 0; i < sizes.GetSize(); ++i)
    {
        // An entry that does not parse keeps INT_MAX for both sides and so sorts behind the
        // ordinary sizes instead of being lost.
        SEntry e{INT_MAX, INT_MAX, sizes.GetAt(i)};
        LvParseStageSize(std::string(static_cast<const char*>(e.text)), e.w, e.h);
        entries.push_back(e);
    }
    // Stable, so entries of equal size, and those that did not parse, keep their relative order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SEntry& a, const SEntry& b) { return a.w != b.w ? a.w < b.w : a.h < b.h; });
    for (int i = 0; i < static_cast<int>(entries.size()); ++i)
        sizes.SetAtGrow(i, entries[static_cast<std::size_t>(i)].text);
}

void OutFile(std::FILE* file, const CLvString& text)
{
    WriteLine(file, text);
}

void OutFile(std::FILE* file, int value)
{
    WriteLine(file, std::to_string(value).c_str());
}

// Two decimals are all the file keeps: 1.3333 is written as 1.33.
void OutFile(std::FILE* file, float value)
{
    char buf[64];
    // One byte of the buffer is held back for the terminator, which std::to_chars does not write.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof(buf) - 1, value, std::chars_format::fixed, 2);
    *(ec == std::errc() ? end : buf) = '\0';
    WriteLine(file, buf);
}

bool InFile(std::FILE* file, CLvString& text)
{
    std::string line;
    int c = 0;
    bool any = false;
    // Files edited elsewhere may end lines with LF alone.
    while ((c = std::fgetc(file)) != EOF && c != '\r' && c != '\n')
    {
        any = true;
        if (static_cast<int>(line.size()) < kMaxTitleChars)
            line += static_cast<char>(c);
    }
    // An empty line still counts as a title and gives empty text; only a file with nothing left
    // fails.
    if (c == EOF && !any)
        return false;
    if (c == '\r')
    {
        // Takes the LF of a CR LF pair. Any other character belongs to the next line and is pushed
        // back.
        const int next = std::fgetc(file);
        if (next != '\n' && next != EOF)
            std::ungetc(next, file);
    }
    text = line.c_str();
    return true;
}

bool InFile(std::FILE* file, int* value)
{
    std::string text;
    if (!ReadNumberText(file, text))
        return false;
    *value = IntFromText(text);
    return true;
}

// Goes through the int reader so that the flag is read as a decimal number, not as a single raw
// character.
bool InFile(std::FILE* file, unsigned char* value)
{
    int v = 0;
    if (!InFile(file, &v))
        return false;
    *value = static_cast<unsigned char>(v);
    return true;
}

bool InFile(std::FILE* file, float* value)
{
    std::string text;
    if (!ReadNumberText(file, text))
        return false;
    *value = FloatFromText(text);
    return true;
}

namespace
{
// Lines 3 to 31 in file order; line 32 has its own rule.
template <class Visit>
void ForEachValueLine(CProjectSettings& s, Visit visit)
{
    // Each returns false at the end of the file.
    int format = s.FormatCode();
    // Format and fields have no single member behind them, so local codes stand in: the writer
    // prints them, the reader overwrites them.
    int fields = s.FieldsCode();
    const bool whole = visit(s.m_bBlur) && visit(s.m_bBlurPreview) && visit(s.m_nHQBlur) &&
                       visit(s.m_nBlurFrames) && visit(s.m_nBlurLength10) && visit(s.m_nBlurAlpha10) &&
                       visit(s.m_nFps) && visit(s.m_nBgColor[0]) && visit(s.m_nBgColor[1]) &&
                       visit(s.m_nBgColor[2]) && visit(s.m_nStageWidth) && visit(s.m_nStageHeight) &&
                       visit(s.m_bOverlayA) && visit(s.m_fOverlayA) && visit(s.m_nOverlayAColor[0]) &&
                       visit(s.m_nOverlayAColor[1]) && visit(s.m_nOverlayAColor[2]) && visit(s.m_bOverlayB) &&
                       visit(s.m_fOverlayB) && visit(s.m_nOverlayBColor[0]) && visit(s.m_nOverlayBColor[1]) &&
                       visit(s.m_nOverlayBColor[2]) && visit(format);
    // Applied only once the code itself was visited, so a file that ends early leaves the three
    // flags as they were.
    if (whole)
        s.SetFormatCode(format);
    if (whole && visit(s.m_nYOffset) && visit(fields))
    {
        s.SetFieldsCode(fields);
        (void)(visit(s.m_bSafeAreas) && visit(s.m_nSafeColor[0]) && visit(s.m_nSafeColor[1]) &&
               visit(s.m_nSafeColor[2]));
    }
}
} // namespace

void LvWriteProjectSettings(std::FILE* file, const CProjectSettings& settings)
{
    OutFile(file, CLvString(kLpsTitle));
    OutFile(file, kLpsVersion);
    // The visitor takes members by non-const reference and the walk calls the setters, so it works
    // on a copy and the caller's settings stay unchanged.
    CProjectSettings s = settings;
    // Floats go to the two-decimal writer, everything else is printed as an int. Returning true
    // each time makes the walk cover the whole list.
    ForEachValueLine(s, [file](auto& v) {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, float>)
            OutFile(file, v);
        else
            OutFile(file, static_cast<int>(v));
        return true;
    });
    OutFile(file, settings.m_bStageOption);
}

// The title's text is not compared with kLpsTitle, and values are not limited to any range here.
// When the file ends early, members already read keep their new values.
SLpsReadResult LvReadProjectSettings(std::FILE* file, CProjectSettings& settings)
{
    SLpsReadResult result;
    CLvString title;
    int version = 0;
    if (!InFile(file, title))
        return result;
    ++result.nLinesRead;
    if (!InFile(file, &version))
        return result;
    ++result.nLinesRead;
    int values = 0;
    // Returning false at the end of the file stops the walk, so values counts exactly the lines
    // that were read.
    ForEachValueLine(settings, [&](auto& v) {
        if (!InFile(file, &v))
            return false;
        ++values;
        return true;
    });
    result.nLinesRead += values;
    const int expected = version > 1 ? kLpsLines : kLpsLines - 1;
    // Title and version plus 29 values make 31, so this count proves the list was read to its end.
    // A version 2 file that stops there reports 31 lines and is not complete.
    if (version > 1 && result.nLinesRead == kLpsLines - 1 && InFile(file, &settings.m_bStageOption))
        ++result.nLinesRead;
    result.bComplete = result.nLinesRead >= expected;
    return result;
}

bool LvSaveProjectSettingsFile(const std::string& path, const CProjectSettings& settings, std::string& error)
{
    AtomicFile out(path);
    if (!out.Open())
    {
        error = out.Error();
        return false;
    }
    LvWriteProjectSettings(out.File(), settings);
    // The writer returns no status, so success is decided by Commit; until it succeeds the save
    // has not taken place.
    if (!out.Commit())
    {
        error = out.Error();
        return false;
    }
    return true;
}

bool lpsFilter(const std::string& path, bool bFolder)
{
    if (bFolder)
        return true;
    // Also protects the substr below, where size() - 4 would wrap around for shorter paths.
    if (path.size() < 4)
        return false;
    std::string last = path.substr(path.size() - 4);
    for (char& c : last)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return last == ".LPS";
}
