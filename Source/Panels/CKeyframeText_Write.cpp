/*
 * Gathers keys into rows and formats rows as text for the clipboard or a file. BakePathRows,
 * OffsetRows or AngleRows appends to the caller's vector without clearing it, and WriteClipboard
 * or WriteFile then prints that vector through AppendRow. Rows from a path or an offset are in
 * stage pixels, shifted by half the stage size from the centre-based coordinates of the keys.
 */
#include "CKeyframeText.h"

#include "CDataKey.h"
#include "CKey.h"
#include "CLvObArray.h"

#include <charconv>

namespace
{
// The headings of the clipboard layouts, by destination.
const char* const HEADER_LINES[] = {
    "Adobe After Effects 7.0 Keyframe Data",
    "Adobe After Effects 6.0 Keyframe Data",
    "Adobe After Effects 4.0 Keyframe Data",
};

// The cast is unchecked, so the array must hold CKey objects; angle keys are CDataKey and go
// through AngleRows instead.
const CKey* PathKey(const CLvObArray& path, int i)
{
    return static_cast<const CKey*>(path[i]);
}

// One row: an optional leading tab, the frame, X (or the angle), Y unless it is an angle row,
// then the row's ending.
void AppendRow(std::string& out, const SKeyTextRow& row, bool leadingTab, bool withY, const char* ending)
{
    if (leadingTab)
        out += '\t';
    CKeyframeText::AppendInt(out, row.nFrame);
    out += '\t';
    CKeyframeText::AppendFixed3(out, row.fX);
    if (withY)
    {
        out += '\t';
        CKeyframeText::AppendFixed3(out, row.fY);
    }
    out += ending;
}
} // namespace

void CKeyframeText::AppendFixed3(std::string& out, float value)
{
    // Printing the float as a double with three decimals, rounded correctly, is what "%0.3f"
    // does in the C locale.
    char buf[64];
    // The largest float has 39 digits before the point; with sign, point and three decimals that
    // is 44 characters, so 64 are enough.
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::fixed, 3);
    if (ec == std::errc())
        out.append(buf, end);
}

void CKeyframeText::AppendInt(std::string& out, int value)
{
    char buf[16];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec == std::errc())
        out.append(buf, end);
}

// A segment between two linear keys needs only its first key; with a curved key at either end it
// gets one row a frame from positionAt. Keys at 0, 10 and 20 with only the last one curved give a
// row at 0, rows 10 to 19, and a row at 20: 12 rows. Returns false with rows untouched when the
// path needs more than kMaxRows.
bool CKeyframeText::BakePathRows(const CLvObArray& path, int nHalfWidth, int nHalfHeight,
                                 const std::function<void(int, float&, float&)>& positionAt,
                                 const std::function<void(int, float&, float&)>& offsetAt,
                                 std::vector<SKeyTextRow>& rows)
{
    const int count = path.GetSize();
    // The last key has no segment after it, so it counts as not curved and is written as a row of
    // its own.
    const auto curvedSegment = [&](int i) {
        return i + 1 < count && !(PathKey(path, i)->m_bLinear && PathKey(path, i + 1)->m_bLinear);
    };
    // Counted before anything is evaluated, so a path spanning millions of frames is refused
    // at once instead of after minutes of baking.
    std::size_t needed = 0;
    for (int i = 0; i < count; ++i)
    {
        // A curved segment whose next key is not later adds nothing here, just as the baking loop
        // below runs zero times for it. The frames are widened to 64 bits before subtracting, so
        // keys far apart cannot overflow an int.
        if (!curvedSegment(i))
            ++needed;
        else if (PathKey(path, i + 1)->m_nFrame > PathKey(path, i)->m_nFrame)
            needed += static_cast<std::size_t>(static_cast<int64_t>(PathKey(path, i + 1)->m_nFrame) -
                                               PathKey(path, i)->m_nFrame);
        if (needed > kMaxRows)
            return false;
    }

    rows.reserve(rows.size() + needed);
    const auto emit = [&](int frame, float x, float y, bool inBetween) {
        if (offsetAt)
        {
            float ox = 0, oy = 0;
            offsetAt(frame, ox, oy);
            x -= ox;
            y -= oy;
        }
        rows.push_back(
            {frame, x + static_cast<float>(nHalfWidth), y + static_cast<float>(nHalfHeight), inBetween});
    };
    for (int i = 0; i < count; ++i)
    {
        const CKey* key = PathKey(path, i);
        if (!curvedSegment(i))
        {
            emit(key->m_nFrame, key->m_fX, key->m_fY, false);
            continue;
        }
        // The next key's frame is left out because that key's own turn writes it; including it
        // would double the row.
        for (int f = key->m_nFrame; f < PathKey(path, i + 1)->m_nFrame; ++f)
        {
            float x = 0, y = 0;
            positionAt(f, x, y);
            emit(f, x, y, true);
        }
    }
    return true;
}

void CKeyframeText::OffsetRows(const CLvObArray& offsetKeys, int nHalfWidth, int nHalfHeight,
                               std::vector<SKeyTextRow>& rows)
{
    for (int i = 0; i < offsetKeys.GetSize(); ++i)
    {
        const CKey* key = PathKey(offsetKeys, i);
        rows.push_back({key->m_nFrame, key->m_fX + static_cast<float>(nHalfWidth),
                        key->m_fY + static_cast<float>(nHalfHeight), false});
    }
}

void CKeyframeText::AngleRows(const CLvObArray& angleKeys, std::vector<SKeyTextRow>& rows)
{
    for (int i = 0; i < angleKeys.GetSize(); ++i)
    {
        const auto* key = static_cast<const CDataKey*>(angleKeys[i]);
        rows.push_back({key->m_nFrame, key->m_fValue, 0, false});
    }
}

std::string CKeyframeText::WriteClipboard(EKeyTextDestination destination, bool bAngle, int nFps,
                                          int nStageWidth, int nStageHeight,
                                          const std::vector<SKeyTextRow>& rows)
{
    // The value also indexes HEADER_LINES, so anything outside the range falls back to the last
    // layout.
    const int dest = destination >= kKeyTextAE7 && destination <= kKeyTextAE4 ? destination : kKeyTextAE4;
    const bool zColumn = dest != kKeyTextAE4;
    std::string out;
    out.reserve(400 + rows.size() * 40);
    out += HEADER_LINES[dest];
    out += "\r\r\tUnits Per Second\t";
    AppendInt(out, nFps);
    out += "\r\tSource Width\t";
    AppendInt(out, nStageWidth);
    out += "\r\tSource Height\t";
    AppendInt(out, nStageHeight);
    // With this the text has eight lines before the block's heading, the number ReadClipboard
    // skips as kHeaderLines; a line added or removed here must change that count too.
    out += "\r\tSource Pixel Aspect Ratio\t1\r\tComp Pixel Aspect Ratio\t1\r\r";
    if (bAngle)
    {
        out += "Rotation\r\tFrame\tdegrees\r";
        for (const SKeyTextRow& row : rows)
            AppendRow(out, row, true, false, "\r\n");
    }
    else
    {
        if (dest == kKeyTextAE7)
            out += "Transform\t";
        out += "Position\r\n\tFrame\tX pixels\tY pixels";
        if (zColumn)
            out += "\tZ pixels";
        out += '\r';
        for (const SKeyTextRow& row : rows)
            AppendRow(out, row, true, true, zColumn ? "\t0\r" : "\r");
    }
    out += "\r\rEnd of Keyframe Data";
    return out;
}

std::string CKeyframeText::WriteFile(bool bAngle, const std::vector<SKeyTextRow>& rows)
{
    std::string out;
    out.reserve(rows.size() * 32);
    // The leading tab marks a baked row apart from a key's own row. ReadFile skips separators at
    // the start of a line, so both kinds read back alike.
    for (const SKeyTextRow& row : rows)
        AppendRow(out, row, row.bInBetween, !bAngle, "\r\n");
    return out;
}
