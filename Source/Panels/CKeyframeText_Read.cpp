#include "CKeyframeText.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <string_view>

namespace
{
constexpr char kCR = '\r';
constexpr char kLF = '\n';
// The lines before a clipboard block: the heading, a blank line, the five source lines and
// the blank line after them.
constexpr std::size_t kHeaderLines = 8;
constexpr std::string_view kEndMark = "End of Keyframe Data";
// More fields than a key takes from any row; a line's fields past these are counted and
// judged but not kept.
constexpr std::size_t kMaxFields = 16;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// What stands between the numbers of a row. A comma too, so a file of comma-separated values
// reads, and a decimal comma shows up as one number too many instead of a number cut short.
bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == ',' || c == ';';
}

// An optional sign, then digits with at most one point among or around them, at least one
// digit: what the export writes, and what any program writes for a number in fixed notation.
// "1e5", "0x10", "1.2.3", "10-20", "inf" and "NaN" are not; read by their longest numeric
// prefix they would become keys nobody wrote.
bool IsPlainNumber(std::string_view s)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        ++i;
    bool digit = false;
    bool point = false;
    for (; i < s.size(); ++i)
    {
        if (IsDigit(s[i]))
            digit = true;
        else if (s[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

// Words that other programs write where a number should be. A line of words holding one of
// them is a row whose values are missing, not a heading to pass over.
bool IsNumberWord(std::string_view s)
{
    if (!s.empty() && (s[0] == '-' || s[0] == '+'))
        s.remove_prefix(1);
    const auto is = [s](std::string_view word) {
        return s.size() == word.size() && std::equal(s.begin(), s.end(), word.begin(), [](char a, char b) {
                   return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
               });
    };
    return is("inf") || is("infinity") || is("nan");
}

// A plain number in thousandths, exactly in decimal: "1.001" is 1001, where a binary double
// times 1000 would truncate it to 1000; digits past the third decimal are cut. Empty when the
// value is too large to be any coordinate.
std::optional<int64_t> Thousandths(std::string_view s)
{
    std::size_t i = 0;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        ++i;
    const std::size_t intStart = i;
    while (i < s.size() && IsDigit(s[i]))
        ++i;
    const std::string_view intDigits = s.substr(intStart, i - intStart);
    int64_t frac = 0;
    if (i < s.size() && s[i] == '.')
    {
        int scale = 100;
        for (++i; i < s.size() && scale > 0; ++i, scale /= 10)
            frac += (s[i] - '0') * scale;
    }
    uint64_t whole = 0;
    if (!intDigits.empty())
    {
        const auto [ptr, ec] = std::from_chars(intDigits.data(), intDigits.data() + intDigits.size(), whole);
        // Far past anything a 32-bit value of thousandths holds; the caller refuses the row.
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

// The fields of one line, split at separators; the first kMaxFields are kept, the rest only
// counted and judged.
struct SFields
{
    std::string_view field[kMaxFields];
    std::size_t nCount = 0;
    bool bDigit = false;        // a digit stands somewhere on the line
    bool bNumberWord = false;   // a field is a word standing for a number ("NaN")
    std::string_view notNumber; // the first field that is not a plain number, if any

    explicit SFields(std::string_view line)
    {
        std::size_t i = 0;
        while (i < line.size())
        {
            while (i < line.size() && IsSeparator(line[i]))
                ++i;
            const std::size_t start = i;
            for (; i < line.size() && !IsSeparator(line[i]); ++i)
            {
                if (IsDigit(line[i]))
                    bDigit = true;
            }
            if (i > start)
            {
                const std::string_view f = line.substr(start, i - start);
                if (nCount < kMaxFields)
                    field[nCount] = f;
                ++nCount;
                bNumberWord = bNumberWord || IsNumberWord(f);
                if (notNumber.empty() && !IsPlainNumber(f))
                    notNumber = f;
            }
        }
    }
    bool Empty() const { return nCount == 0; }
    // A line that starts with a word and names no number: the next block of the clipboard.
    bool IsHeading() const { return !Empty() && IsLetter(field[0][0]) && !bNumberWord; }
};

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

std::string LineMessage(const char* source, int nLine, const std::string& what, std::string_view text)
{
    return "Line " + std::to_string(nLine) + " of " + source + " " + what + ":\r\"" + ShownLine(text) + "\"";
}

// A desktop that writes decimal commas: its "100,5" is read as the two numbers 100 and 5.
bool HasDecimalComma(std::string_view text)
{
    for (std::size_t i = 1; i + 1 < text.size(); ++i)
    {
        if (text[i] == ',' && IsDigit(text[i - 1]) && IsDigit(text[i + 1]))
            return true;
    }
    return false;
}

// How one reader takes its rows: where they come from, and how many numbers a row holds.
struct SRowShape
{
    const char* pSource;  // "the text file", "the clipboard data"
    std::size_t nColumns; // numbers on each row; the key takes the first two or three
    std::string columnsSaid;
};

// One row read into its key, or the message that refuses the import for it. A row is one
// line holding exactly the shape's count of plain numbers; the frame lies in 0..kMaxFrame
// (read as written, so "-0.5" is below 0) and is truncated; the values' thousandths fit 32
// bits, also after the flip.
std::string ReadRow(std::string_view line, int nLine, const SFields& fields, const SRowShape& shape,
                    const SKeyTextReadOptions& options, SKeyTextValue& v)
{
    const auto refuse = [&](const std::string& what) {
        return LineMessage(shape.pSource, nLine, what, line) + "\rNothing was imported.";
    };
    const auto quoted = [](std::string_view s) {
        return "\"" + (s.size() > 40 ? std::string(s.substr(0, 40)) + "..." : std::string(s)) + "\"";
    };
    if (!fields.notNumber.empty())
        return refuse("holds " + quoted(fields.notNumber) + ", which is not a number");
    if (fields.nCount != shape.nColumns)
    {
        std::string message =
            LineMessage(shape.pSource, nLine,
                        "holds " + std::to_string(fields.nCount) +
                            (fields.nCount == 1 ? " number" : " numbers") + " where " + shape.columnsSaid,
                        line);
        if (HasDecimalComma(line))
            message += "\rWrite decimals with a point (100.5, not 100,5).";
        return message + "\rNothing was imported.";
    }
    const std::string_view frameText = fields.field[0];
    const std::optional<int64_t> frame = Thousandths(frameText);
    if (!frame || *frame < 0 || *frame / 1000 > CKeyframeText::kMaxFrame)
        return refuse("holds the frame " + quoted(frameText) + ", outside 0 to " +
                      std::to_string(CKeyframeText::kMaxFrame));
    const char* const tooLarge = options.bAngle ? ", too large for an angle" : ", too large for a position";
    const std::optional<int64_t> first = Thousandths(fields.field[1]);
    if (!first || !FitsInt32(*first))
        return refuse("holds " + quoted(fields.field[1]) + tooLarge);
    v.nFrame = static_cast<int32_t>(*frame / 1000);
    v.nFirst = static_cast<int32_t>(*first);
    v.nSecond = 0;
    if (!options.bAngle)
    {
        std::optional<int64_t> second = Thousandths(fields.field[2]);
        if (second && options.bFlipY)
            *second = static_cast<int64_t>(options.nStageHeight) * 1000 - *second;
        if (!second || !FitsInt32(*second))
            return refuse("holds " + quoted(fields.field[2]) + tooLarge);
        v.nSecond = static_cast<int32_t>(*second);
    }
    return {};
}

// The text's lines, each without its line end; the text has one CR a line end.
class CLines
{
public:
    explicit CLines(std::string_view text)
    {
        std::size_t start = 0;
        for (std::size_t i = 0; i <= text.size(); ++i)
        {
            if (i == text.size() || text[i] == kCR)
            {
                // The end of the text after a final line end starts no line.
                if (i < text.size() || i > start)
                    m_lines.push_back(text.substr(start, i - start));
                start = i + 1;
            }
        }
    }
    std::size_t Count() const { return m_lines.size(); }
    std::string_view operator[](std::size_t i) const { return m_lines[i]; }

private:
    std::vector<std::string_view> m_lines;
};

// The line from its first character that is not a tab or space: the clipboard indents its
// rows and column headings.
std::string_view Indented(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

std::string_view Trimmed(std::string_view s)
{
    s = Indented(s);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool IsEndMark(std::string_view line)
{
    return Trimmed(line).substr(0, kEndMark.size()) == kEndMark;
}

CKeyframeText::EReadResult Refuse(std::vector<SKeyTextValue>& values, std::string* pProblem,
                                  std::string problem)
{
    values.clear();
    if (pProblem != nullptr)
        *pProblem = std::move(problem);
    return CKeyframeText::kReadBadLine;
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
    const CLines lines(text);
    if (lines.Count() <= kHeaderLines)
        return kReadInvalid;
    // The data ends at the closing line; without one, at the end of the text.
    std::size_t end = kHeaderLines;
    while (end < lines.Count() && !IsEndMark(lines[end]))
        ++end;

    // The block: a rotation for the angle, tracker data, else the first position block.
    std::size_t heading = kHeaderLines;
    const bool tracker = !options.bAngle && lines[heading].substr(0, 10) == "Motion Tra";
    const char letter = options.bAngle ? 'R' : 'P';
    while (!tracker && heading < end && lines[heading].find(letter) == std::string_view::npos)
        ++heading;
    // The column headings name the numbers of every row, tab-separated ("X pixels").
    const std::size_t columnLine = heading + 1;
    if (columnLine >= end)
        return kReadInvalid;
    std::vector<std::string_view> names;
    {
        std::string_view rest = lines[columnLine];
        while (!rest.empty())
        {
            const std::size_t tab = std::min(rest.find('\t'), rest.size());
            if (const std::string_view name = Trimmed(rest.substr(0, tab)); !name.empty())
                names.push_back(name);
            rest.remove_prefix(std::min(tab + 1, rest.size()));
        }
    }
    const std::size_t needed = options.bAngle ? 2 : 3;
    std::string said = "the column headings name " + std::to_string(names.size());
    if (names.size() <= 6 && lines[columnLine].size() <= 80)
    {
        for (std::size_t i = 0; i < names.size(); ++i)
            said += (i == 0 ? ": " : ", ") + std::string(names[i]);
    }
    if (names.size() < needed)
        return Refuse(values, pProblem,
                      LineMessage("the clipboard data", static_cast<int>(columnLine) + 1,
                                  "names " + std::to_string(names.size()) +
                                      (names.size() == 1 ? " column" : " columns") + " where a key needs " +
                                      (options.bAngle ? "2: frame and angle" : "3: frame, x and y"),
                                  Indented(lines[columnLine])) +
                          "\rNothing was imported.");
    const SRowShape shape{"the clipboard data", names.size(), said};

    // Rows, one a line. Blank lines may stand among them; a line of words after a blank line
    // starts the next block. Any other line refuses the import: read past, it would shift the
    // rows after it or end them without a word.
    bool afterBlank = false;
    for (std::size_t i = columnLine + 1; i < end; ++i)
    {
        const std::string_view line = Indented(lines[i]);
        const SFields fields(line);
        if (fields.Empty())
        {
            afterBlank = true;
            continue;
        }
        if (afterBlank && fields.IsHeading())
            break;
        SKeyTextValue v;
        std::string problem = ReadRow(line, static_cast<int>(i) + 1, fields, shape, options, v);
        if (!problem.empty())
            return Refuse(values, pProblem, std::move(problem));
        values.push_back(v);
        afterBlank = false;
    }
    return kReadOK;
}

CKeyframeText::EReadResult CKeyframeText::ReadFile(std::span<const uint8_t> bytes,
                                                   const SKeyTextReadOptions& options,
                                                   std::vector<SKeyTextValue>& values, std::string* pProblem)
{
    const std::string text = NormaliseLineEnds(bytes);
    const CLines lines(text);
    const SRowShape shape{"the text file", options.bAngle ? std::size_t(2) : std::size_t(3),
                          options.bAngle ? "a key needs 2: frame and angle"
                                         : "a key needs 3: frame, x and y"};
    for (std::size_t i = 0; i < lines.Count(); ++i)
    {
        const std::string_view line = lines[i];
        const SFields fields(line);
        // Headings, notes and blank lines hold no number and are passed over.
        if (!fields.bDigit && !fields.bNumberWord)
            continue;
        SKeyTextValue v;
        std::string problem = ReadRow(line, static_cast<int>(i) + 1, fields, shape, options, v);
        if (!problem.empty())
            return Refuse(values, pProblem, std::move(problem));
        values.push_back(v);
    }
    return kReadOK;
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
