#include "CKeyframeText.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

namespace
{
constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr int kHeaderLineEnds = 8;
// Rows end at anything below '-' taken as a signed byte: tabs, spaces, line ends, the
// punctuation up to ',' and every byte of a multi-byte character.
constexpr signed char kRowSeparatorLimit = '-';

bool IsNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A run of number characters converts as its longest numeric prefix, as the C library's
// conversion reads it ("1-2" is 1, "-" is 0), but exactly in decimal: "1.001" is 1001
// thousandths, where a binary double times 1000 would truncate it to 1000. Empty when the
// value is too large to be any coordinate.
std::optional<int64_t> Thousandths(std::string_view run)
{
    std::size_t i = 0;
    const bool negative = i < run.size() && run[i] == '-';
    if (negative)
        ++i;
    const std::size_t intStart = i;
    while (i < run.size() && IsDigit(run[i]))
        ++i;
    const std::string_view intDigits = run.substr(intStart, i - intStart);
    int64_t frac = 0;
    if (i < run.size() && run[i] == '.')
    {
        ++i;
        int scale = 100;
        while (i < run.size() && IsDigit(run[i]))
        {
            frac += (run[i] - '0') * scale;
            scale /= 10;
            ++i;
        }
    }
    uint64_t whole = 0;
    if (!intDigits.empty())
    {
        const auto [ptr, ec] = std::from_chars(intDigits.data(), intDigits.data() + intDigits.size(), whole);
        // Far past anything a 32-bit value of thousandths holds; the caller drops the row.
        if (ec != std::errc() || whole > 1'000'000'000'000ULL)
            return std::nullopt;
    }
    const int64_t magnitude = static_cast<int64_t>(whole) * 1000 + frac;
    return negative ? -magnitude : magnitude;
}

bool FitsInt32(int64_t v)
{
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Whether a run starts with a number at all: "-", "--3", "." and the sign of "-inf" hold no
// digit where the C library's conversion would read one, and would become a key at 0.
bool IsNumber(std::string_view run)
{
    std::size_t i = 0;
    if (i < run.size() && run[i] == '-')
        ++i;
    if (i < run.size() && run[i] == '.')
        ++i;
    return i < run.size() && IsDigit(run[i]);
}

// A number of one row as read, with where it stands on its line for the message.
struct SRawNumber
{
    std::string_view run;
    std::string_view shown; // the run and the letters that follow it ("-inf")
};

SRawNumber RawNumber(std::string_view run, const char* lineEnd)
{
    const char* shownEnd = run.data() + run.size();
    while (shownEnd < lineEnd &&
           ((*shownEnd >= 'a' && *shownEnd <= 'z') || (*shownEnd >= 'A' && *shownEnd <= 'Z')))
        ++shownEnd;
    return {run, {run.data(), static_cast<std::size_t>(shownEnd - run.data())}};
}

// Makes the row's key; on a number no key can take, the reason, with the number as written.
// Frames 0..kMaxFrame (truncated), values whose thousandths fit 32 bits, also after the flip.
std::string MakeValue(const SRawNumber& frameNumber, const SRawNumber& first, const SRawNumber* second,
                      const SKeyTextReadOptions& options, SKeyTextValue& v)
{
    const auto quoted = [](const SRawNumber& n) { return "\"" + std::string(n.shown) + "\""; };
    for (const SRawNumber* n : {&frameNumber, &first, second})
    {
        if (n != nullptr && !IsNumber(n->run))
            return quoted(*n) + ", which is not a number";
    }
    const std::optional<int64_t> frame = Thousandths(frameNumber.run);
    if (!frame || *frame / 1000 < 0 || *frame / 1000 > CKeyframeText::kMaxFrame)
        return "the frame " + quoted(frameNumber) + ", outside 0 to " +
               std::to_string(CKeyframeText::kMaxFrame);
    const char* const tooLarge = options.bAngle ? ", too large for an angle" : ", too large for a position";
    const std::optional<int64_t> firstValue = Thousandths(first.run);
    if (!firstValue || !FitsInt32(*firstValue))
        return quoted(first) + tooLarge;
    v.nFrame = static_cast<int32_t>(*frame / 1000);
    v.nFirst = static_cast<int32_t>(*firstValue);
    v.nSecond = 0;
    if (second != nullptr)
    {
        std::optional<int64_t> secondValue = Thousandths(second->run);
        if (secondValue && options.bFlipY)
            *secondValue = static_cast<int64_t>(options.nStageHeight) * 1000 - *secondValue;
        if (!secondValue || !FitsInt32(*secondValue))
            return quoted(*second) + tooLarge;
        v.nSecond = static_cast<int32_t>(*secondValue);
    }
    return {};
}

// A line as a message shows it: tabs as spaces, cut after 60 characters.
std::string ShownLine(std::string_view text)
{
    std::string shown;
    for (const char c : text)
    {
        if (shown.size() >= 60)
        {
            shown += "...";
            break;
        }
        shown += c == '\t' ? ' ' : c;
    }
    return shown;
}

// The message of a row refused for one of its numbers.
std::string BadNumberMessage(const char* source, int nLine, std::string_view text, const std::string& reason)
{
    return "Line " + std::to_string(nLine) + " of " + source + " holds " + reason + ":\r\"" +
           ShownLine(text) + "\"\rNothing was imported.";
}

// The end of the line that pos stands on.
const char* LineEnd(const char* pos, const char* end)
{
    while (pos < end && *pos != kCR)
        ++pos;
    return pos;
}

// A cursor that cannot pass the end of the data.
class CTextCursor
{
public:
    CTextCursor(const char* begin, const char* end) : m_pPos(begin), m_pEnd(end) {}

    bool AtEnd() const { return m_pPos >= m_pEnd; }
    char Peek() const { return *m_pPos; }
    void Skip() { ++m_pPos; }
    std::size_t Left() const { return static_cast<std::size_t>(m_pEnd - m_pPos); }
    const char* Pos() const { return m_pPos; }

    // Moves to just after the count-th CR from here; false when there are fewer.
    bool PassLineEnds(int count)
    {
        while (count > 0)
        {
            const void* cr = std::memchr(m_pPos, kCR, Left());
            if (cr == nullptr)
                return false;
            m_pPos = static_cast<const char*>(cr) + 1;
            --count;
        }
        return true;
    }

    bool Find(char c)
    {
        const void* at = std::memchr(m_pPos, c, Left());
        if (at == nullptr)
            return false;
        m_pPos = static_cast<const char*>(at);
        return true;
    }

    bool StartsWith(std::string_view s) const
    {
        return Left() >= s.size() && std::memcmp(m_pPos, s.data(), s.size()) == 0;
    }

    // A run of at most kMaxNumberChars number characters from here (the end of the data
    // also ends it).
    std::string_view TakeNumber()
    {
        const char* start = m_pPos;
        while (!AtEnd() && IsNumberChar(*m_pPos) && m_pPos - start < CKeyframeText::kMaxNumberChars)
            ++m_pPos;
        return {start, static_cast<std::size_t>(m_pPos - start)};
    }

    // Skips to the next number character; false at the end of the data.
    bool SkipToNumber()
    {
        while (!AtEnd() && !IsNumberChar(*m_pPos))
            ++m_pPos;
        return !AtEnd();
    }

private:
    const char* m_pPos;
    const char* m_pEnd;
};

// A clipboard number: the run, then the character that ends it is consumed.
SRawNumber ClipboardNumber(CTextCursor& cursor, const char* lineEnd)
{
    const SRawNumber number = RawNumber(cursor.TakeNumber(), lineEnd);
    if (!cursor.AtEnd())
        cursor.Skip();
    return number;
}
} // namespace

std::string CKeyframeText::NormaliseLineEnds(std::span<const uint8_t> text)
{
    std::size_t i = 0;
    if (text.size() >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF)
        i = 3;
    std::string out;
    out.reserve(text.size() - i);
    for (; i < text.size(); ++i)
    {
        const char c = static_cast<char>(text[i]);
        if (c == kCR && i + 1 < text.size() && text[i + 1] == kLF)
            ++i;
        out.push_back(c == kLF ? kCR : c);
    }
    return out;
}

CKeyframeText::EReadResult CKeyframeText::ReadClipboard(std::span<const uint8_t> bytes,
                                                        const SKeyTextReadOptions& options,
                                                        std::vector<SKeyTextValue>& values,
                                                        std::string* pProblem)
{
    const std::string text = NormaliseLineEnds(bytes);
    if (text.empty())
        return kReadNoData;
    if (text.compare(0, 11, "Adobe After") != 0)
        return kReadInvalid;

    // The data ends two characters before the closing "End of Keyframe Data" line, which
    // leaves out the two blank lines before it; without one the text's end is the data's.
    std::size_t dataEnd = text.size();
    if (const std::size_t endMark = text.find("End"); endMark != std::string::npos)
        dataEnd = endMark >= 2 ? endMark - 2 : 0;
    CTextCursor cursor(text.data(), text.data() + dataEnd);

    // Header line, blank line, the five source lines and the blank line after them.
    if (!cursor.PassLineEnds(kHeaderLineEnds))
        return kReadInvalid;

    bool bZColumn = options.bZColumn && !options.bAngle;
    if (options.bAngle)
    {
        if (!cursor.Find('R'))
            return kReadInvalid;
    }
    else if (cursor.StartsWith("Motion Tra"))
    {
        // Tracker data never has a Z column, whatever the user picked.
        bZColumn = false;
    }
    else if (!cursor.Find('P'))
    {
        return kReadInvalid;
    }
    // The rest of the heading line and the column headings.
    if (!cursor.PassLineEnds(2))
        return kReadInvalid;

    while (!cursor.AtEnd())
    {
        while (!cursor.AtEnd() && cursor.Peek() == '\t')
            cursor.Skip();
        // A blank line, the next block or the end mark stops the rows.
        if (cursor.AtEnd() || !IsNumberChar(cursor.Peek()))
            break;
        const char* const rowStart = cursor.Pos();
        const char* const lineEnd = LineEnd(rowStart, text.data() + dataEnd);
        const SRawNumber frame = ClipboardNumber(cursor, lineEnd);
        if (!cursor.SkipToNumber())
            break;
        const SRawNumber first = ClipboardNumber(cursor, LineEnd(cursor.Pos(), text.data() + dataEnd));
        SRawNumber second;
        if (!options.bAngle)
        {
            if (!cursor.SkipToNumber())
                break;
            second = ClipboardNumber(cursor, LineEnd(cursor.Pos(), text.data() + dataEnd));
            if (bZColumn && cursor.SkipToNumber())
                cursor.TakeNumber();
        }
        SKeyTextValue v;
        const std::string reason = MakeValue(frame, first, options.bAngle ? nullptr : &second, options, v);
        if (!reason.empty())
        {
            // The rows stand one a line; the line is counted as the text was given.
            const int nLine = 1 + static_cast<int>(std::count(text.data(), rowStart, kCR));
            values.clear();
            if (pProblem != nullptr)
                *pProblem =
                    BadNumberMessage("the clipboard data", nLine,
                                     {rowStart, static_cast<std::size_t>(lineEnd - rowStart)}, reason);
            return kReadBadLine;
        }
        values.push_back(v);
        while (!cursor.AtEnd() && static_cast<signed char>(cursor.Peek()) < kRowSeparatorLimit)
            cursor.Skip();
    }
    return kReadOK;
}

CKeyframeText::EReadResult CKeyframeText::ReadFile(std::span<const uint8_t> bytes,
                                                   const SKeyTextReadOptions& options,
                                                   std::vector<SKeyTextValue>& values, std::string* pProblem)
{
    const std::size_t columns = options.bAngle ? 2 : 3;
    const char* pos = reinterpret_cast<const char*>(bytes.data());
    const char* const end = pos + bytes.size();
    int line = 0;
    while (pos < end)
    {
        ++line;
        const char* lineEnd = pos;
        while (lineEnd < end && *lineEnd != kCR && *lineEnd != kLF)
            ++lineEnd;
        // A number ends at the first other character, which is consumed, or after
        // kMaxNumberChars, where the rest starts the next number.
        CTextCursor cursor(pos, lineEnd);
        std::vector<SRawNumber> numbers;
        while (cursor.SkipToNumber())
        {
            const std::string_view run = cursor.TakeNumber();
            if (!cursor.AtEnd() && !IsNumberChar(cursor.Peek()))
                cursor.Skip();
            numbers.push_back(RawNumber(run, lineEnd));
        }
        const std::string_view lineText{pos, static_cast<std::size_t>(lineEnd - pos)};
        // Each row stands on a line of its own. Numbers that do not make up one row there (a
        // comma-decimal "100,5" reads as two) would make keys nobody wrote: nothing is taken.
        if (!numbers.empty() && numbers.size() != columns)
        {
            values.clear();
            if (pProblem != nullptr)
                *pProblem = BadLineMessage(line, lineText, numbers.size(), options.bAngle);
            return kReadBadLine;
        }
        if (!numbers.empty())
        {
            SKeyTextValue v;
            const std::string reason =
                MakeValue(numbers[0], numbers[1], options.bAngle ? nullptr : &numbers[2], options, v);
            // A key at 0 for "-inf", or a row left out, would be a path nobody wrote.
            if (!reason.empty())
            {
                values.clear();
                if (pProblem != nullptr)
                    *pProblem = BadNumberMessage("the text file", line, lineText, reason);
                return kReadBadLine;
            }
            values.push_back(v);
        }
        pos = lineEnd;
        if (pos < end && *pos == kCR && pos + 1 < end && pos[1] == kLF)
            ++pos;
        if (pos < end)
            ++pos;
    }
    return kReadOK;
}

std::string CKeyframeText::BadLineMessage(int nLine, std::string_view text, std::size_t nNumbers, bool bAngle)
{
    const std::string shown = ShownLine(text);
    std::string message = "Line " + std::to_string(nLine) + " of the text file holds " +
                          std::to_string(nNumbers) + (nNumbers == 1 ? " number" : " numbers") +
                          " where a key needs " + (bAngle ? "2: frame and angle" : "3: frame, x and y") +
                          ":\r\"" + shown + "\"";
    // A desktop that writes decimal commas: its "100,5" is read as the two numbers 100 and 5.
    for (std::size_t i = 1; i + 1 < text.size(); ++i)
    {
        if (text[i] == ',' && IsDigit(text[i - 1]) && IsDigit(text[i + 1]))
        {
            message += "\rWrite decimals with a point (100.5, not 100,5).";
            break;
        }
    }
    return message + "\rNothing was imported.";
}

CKeyframeText::EReadResult CKeyframeText::MakeKeyFrames(std::vector<SKeyTextValue>& values,
                                                        const std::function<bool()>& askZeroBased)
{
    if (values.empty())
        return kReadNoValues;
    const int32_t first = values.front().nFrame;
    bool oneBased = first == 1;
    if (first != 0 && first != 1)
    {
        oneBased = !(askZeroBased && askZeroBased());
        // Whatever the answer, the target also starts at frame 0 where the data starts.
        SKeyTextValue start = values.front();
        start.nFrame = 0;
        values.insert(values.begin(), start);
    }
    if (oneBased)
    {
        for (SKeyTextValue& v : values)
        {
            if (v.nFrame > 0)
                --v.nFrame;
        }
    }
    return kReadOK;
}
