// The keyframe text codec: the clipboard layouts and the text file as written, the clipboard
// rules as read in every line-end convention, and round trips. The same tests run a second
// time in a comma-decimal locale (see tests/app/CMakeLists.txt), which must change nothing.
#include "CKeyframeText.h"

#include "CDataKey.h"
#include "CKey.h"
#include "CLvObArray.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <random>
#include <string>
#include <vector>

namespace
{
// The span points into the string's own buffer, so the string must live as long as the span is
// read. A temporary such as Bytes(Convert(...)) works because it lasts until the end of the call
// it is passed to. The terminating NUL is not part of the view.
std::span<const uint8_t> Bytes(const std::string& s)
{
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Takes the process locale from the environment for each test, as the application does, and
// puts the C locale back afterwards.
class KeyframeText : public ::testing::Test
{
protected:
    // Both the C library's locale and the C++ global locale are switched, since number formatting
    // and parsing can go through either one.
    void SetUp() override
    {
        // A null name asks for the current locale without changing it. The answer is copied into a
        // string because a later setlocale call may overwrite the buffer it returns.
        m_strOld = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, "");
        try
        {
            // An environment that names a locale the system lacks makes this constructor throw.
            // The exception is swallowed so the test still runs, with the C++ global locale left
            // as it was.
            std::locale::global(std::locale(""));
        }
        catch (const std::runtime_error&)
        {
        }
    }
    void TearDown() override
    {
        std::setlocale(LC_ALL, m_strOld.c_str());
        // The classic locale carries the name "C", so making it global also sets the C library's
        // locale to "C". Coming last, this call decides what the next test starts from.
        std::locale::global(std::locale::classic());
    }

    // Name of the locale in force before SetUp, held as a copy for TearDown.
    std::string m_strOld;
};

// Owns the keys of a fixture path.
struct SKeys
{
    CLvObArray arr;
    // Path and Angle allocate each key with new and the array holds plain pointers, so the keys
    // are deleted here. Rows made from them must hold values, since FixtureRows returns its rows
    // after this destructor has run.
    ~SKeys()
    {
        for (int i = 0; i < arr.GetSize(); ++i)
            delete arr[i];
    }
    // Keys are appended in call order and nothing here sorts them, so the fixtures give their
    // frames in ascending order. Passing linear = false marks a key as curved, which makes the
    // segments touching it get baked.
    void Path(int frame, float x, float y, bool linear = true)
    {
        auto* k = new CKey;
        k->m_nFrame = frame;
        k->m_fX = x;
        k->m_fY = y;
        k->m_bLinear = linear ? 1 : 0;
        arr.Add(k);
    }
    // An angle key carries one value and no linear flag, so an array filled here goes to AngleRows
    // and not to BakePathRows.
    void Angle(int frame, float value)
    {
        auto* k = new CDataKey;
        k->m_nFrame = frame;
        k->m_fValue = value;
        arr.Add(k);
    }
};

// Halved, the stage is 320 by 240. The expected positions are model coordinates plus these halves,
// so changing the size here means rewriting the literal numbers in ExpectedRows and the sizes in
// ExpectedText.
constexpr int kW = 640, kH = 480, kFps = 30;

// An evaluated position that is easy to write down: the stage shows x = 10.25 f - 10 and
// y = -0.5 f - 1 (model space is the stage minus the half sizes).
void FakePosition(int f, float& x, float& y)
{
    // For f = 1 this gives 10.25 - 330 = -319.75, and adding the half width 320 shows 0.250. The
    // steps are quarters and halves, which a float holds exactly at these sizes, so the
    // three-decimal text has no rounding in it.
    x = 10.25f * static_cast<float>(f) - 330.0f;
    y = -0.5f * static_cast<float>(f) - 241.0f;
}

// The byte-for-byte test loops from the first to the last of these and uses the value as an index
// into its fixture names, so a new entry needs a name at the same place there.
enum EFixture
{
    kLinearPath,
    kCurvedPath,
    kLayerOffset,
    kLayerAngle
};

std::vector<SKeyTextRow> FixtureRows(EFixture fixture)
{
    // These keys die when the function returns; the rows handed back are what remains of the
    // fixture.
    SKeys keys;
    std::vector<SKeyTextRow> rows;
    switch (fixture)
    {
    case kLinearPath:
    case kCurvedPath:
        keys.Path(0, 0, 0);
        // The curved variant makes this middle key non-linear and puts the keys at 0, 2 and 4, so
        // baking gives just four in-between rows. The linear variant keeps the wider gaps 10 and
        // 25, which must stay empty because nothing is baked there.
        keys.Path(fixture == kLinearPath ? 10 : 2, 100, -100, fixture == kLinearPath);
        keys.Path(fixture == kLinearPath ? 25 : 4, -400.125f, -250.5f);
        // EXPECT is used because gtest's fatal ASSERT macros return without a value and so cannot
        // stand in a function that returns one. The empty braces pass no layer offset to subtract.
        EXPECT_TRUE(CKeyframeText::BakePathRows(keys.arr, kW / 2, kH / 2, FakePosition, {}, rows));
        break;
    // Model coordinates again become stage coordinates by adding the half sizes: -320 + 320 = 0
    // for the first key, and 12.375 + 320 = 332.375 with -300.75 + 240 = -60.75 for the second.
    case kLayerOffset:
        keys.Path(0, -320, -240);
        keys.Path(7, 12.375f, -300.75f);
        CKeyframeText::OffsetRows(keys.arr, kW / 2, kH / 2, rows);
        break;
    // Degrees go through unchanged, with no half size added. One value is negative and one is
    // beyond a full turn, so wrapping into 0 to 360 would show up as a difference.
    case kLayerAngle:
        keys.Angle(0, 0);
        keys.Angle(12, -45.5f);
        keys.Angle(30, 720.125f);
        CKeyframeText::AngleRows(keys.arr, rows);
        break;
    }
    return rows;
}

// A row as the text shows it: frame, X (or degrees), Y, and whether it was baked.
struct SExpectedRow
{
    const char* frame;
    const char* x;
    const char* y;
    bool inBetween;
};

std::vector<SExpectedRow> ExpectedRows(EFixture fixture)
{
    switch (fixture)
    {
    case kLinearPath:
        return {{"0", "320.000", "240.000", false},
                {"10", "420.000", "140.000", false},
                {"25", "-80.125", "-10.500", false}};
    // Key and evaluated position differ on purpose, so the source of each row can be told. Frame 0
    // would show 320.000 if the key at (0, 0) were written, but the evaluated -10.000 is expected.
    // Frame 4 would show 31.000 if evaluated, but the key's own -80.125 is expected.
    case kCurvedPath:
        // The middle key is curved: both segments are baked a frame at a time from the
        // evaluated position, the last key is a key row.
        return {{"0", "-10.000", "-1.000", true},
                {"1", "0.250", "-1.500", true},
                {"2", "10.500", "-2.000", true},
                {"3", "20.750", "-2.500", true},
                {"4", "-80.125", "-10.500", false}};
    case kLayerOffset:
        return {{"0", "0.000", "0.000", false}, {"7", "332.375", "-60.750", false}};
    case kLayerAngle:
        return {{"0", "0.000", "", false}, {"12", "-45.500", "", false}, {"30", "720.125", "", false}};
    }
    // Reached just for a value outside the enumeration; the cases above have all returned.
    return {};
}

// The layouts as the export writes them, put together line by line.
std::string ExpectedText(int dest, EFixture fixture)
{
    const bool angle = fixture == kLayerAngle;
    std::string s;
    // The text file has no header and no end mark, just rows ending in "\r\n". An in-between row
    // starts with a tab, which moves its frame into the second column, so frame 1 of the curved
    // path reads "\t1\t0.250\t-1.500".
    if (dest == kKeyTextFile)
    {
        for (const SExpectedRow& r : ExpectedRows(fixture))
        {
            // The first operand is wrapped in std::string because two plain char pointers cannot
            // be added. The same holds for the other joins in this function.
            s += std::string(r.inBetween ? "\t" : "") + r.frame + "\t" + r.x;
            if (!angle)
                s += std::string("\t") + r.y;
            s += "\r\n";
        }
        return s;
    }
    // Indexed by the destination: 0 is 7.0, 1 is 6.0 and 2 is 4.0. The text file has returned
    // above, so it never reaches this array.
    const char* versions[] = {"7.0", "6.0", "4.0"};
    s = std::string("Adobe After Effects ") + versions[dest] + " Keyframe Data\r\r";
    s += "\tUnits Per Second\t30\r";
    s += "\tSource Width\t640\r\tSource Height\t480\r\tSource Pixel Aspect Ratio\t1\r\tComp Pixel Aspect "
         "Ratio\t1\r\r";
    // The two blocks differ in their line ends. Rotation rows end in "\r\n" after headings that
    // end in "\r", while position rows end in "\r" after a heading that ends in "\r\n". A byte
    // comparison notices any mix-up.
    if (angle)
    {
        s += "Rotation\r\tFrame\tdegrees\r";
        for (const SExpectedRow& r : ExpectedRows(fixture))
            s += std::string("\t") + r.frame + "\t" + r.x + "\r\n";
    }
    else
    {
        // Destination 0 alone puts "Transform" in front of the heading. Destinations 0 and 1 have
        // a Z column, whose heading and constant 0 in each row must appear together; destination 2
        // has neither. Baked rows get no mark here, unlike in the text file.
        s += dest == 0 ? "Transform\t" : "";
        s += "Position\r\n\tFrame\tX pixels\tY pixels";
        s += dest <= 1 ? "\tZ pixels" : "";
        s += "\r";
        for (const SExpectedRow& r : ExpectedRows(fixture))
            s += std::string("\t") + r.frame + "\t" + r.x + "\t" + r.y + (dest <= 1 ? "\t0" : "") + "\r";
    }
    // The last row's own "\r" plus these two leave two blank lines before the end mark, and no
    // line end follows the mark.
    s += "\r\rEnd of Keyframe Data";
    return s;
}

// Counterpart of ExpectedText: the same destination and fixture, but run through the codec. The
// angle flag is derived from the fixture, so rows and flag cannot disagree.
std::string Write(int dest, EFixture fixture)
{
    const std::vector<SKeyTextRow> rows = FixtureRows(fixture);
    if (dest == kKeyTextFile)
        return CKeyframeText::WriteFile(fixture == kLayerAngle, rows);
    return CKeyframeText::WriteClipboard(static_cast<EKeyTextDestination>(dest), fixture == kLayerAngle, kFps,
                                         kW, kH, rows);
}
} // namespace

TEST_F(KeyframeText, WritesEveryLayoutByteForByte)
{
    const char* fixtureNames[] = {"linear path", "curved path", "layer offset", "layer angle"};
    // Four destinations times four fixtures, the last destination being the text file. The trace
    // names the pair, since the failing comparison sits on one shared line.
    for (int dest = 0; dest <= 3; ++dest)
    {
        for (int f = kLinearPath; f <= kLayerAngle; ++f)
        {
            SCOPED_TRACE(testing::Message() << "destination " << dest << ", " << fixtureNames[f]);
            EXPECT_EQ(Write(dest, static_cast<EFixture>(f)), ExpectedText(dest, static_cast<EFixture>(f)));
        }
    }
}

TEST_F(KeyframeText, EmptyTargetWritesHeaderAndEndOnlyOrNothing)
{
    EXPECT_EQ(CKeyframeText::WriteFile(false, {}), "");
    // The rate 25 and the sizes 2 and 3 all differ, so arguments passed in the wrong order would
    // change the text. With no rows, the "\r" of the column headings meets the two before the end
    // mark, which gives three in a row.
    const std::string text = CKeyframeText::WriteClipboard(kKeyTextAE4, false, 25, 2, 3, {});
    EXPECT_EQ(text, "Adobe After Effects 4.0 Keyframe Data\r\r\tUnits Per Second\t25\r\tSource Width\t2\r"
                    "\tSource Height\t3\r\tSource Pixel Aspect Ratio\t1\r\tComp Pixel Aspect Ratio\t1\r\r"
                    "Position\r\n\tFrame\tX pixels\tY pixels\r\r\rEnd of Keyframe Data");
}

TEST_F(KeyframeText, BakesCurvedSegmentsAndSubtractsTheLayerOffset)
{
    // The frames and linear lists run in parallel, one entry a key. Expected holds one pair for
    // each row written, which may be more or fewer than the keys.
    struct SCase
    {
        const char* name;
        std::vector<int> frames;
        std::vector<bool> linear;
        bool offset;
        std::vector<std::pair<int, bool>> expected; // frame, in-between
    };
    // The cases fix these rules: a segment is baked when either of its keys is curved, it covers
    // the frames from its first key up to but not including the next, and the last key is a key
    // row even when curved. With keys at 0, 3 and 5 and the last one curved, 0 stays a key, 3 and
    // 4 are baked and 5 is a key.
    const SCase cases[] = {
        {"single key", {5}, {false}, false, {{5, false}}},
        {"linear then curved",
         {0, 3, 5},
         {true, true, false},
         false,
         {{0, false}, {3, true}, {4, true}, {5, false}}},
        {"curved key at the end", {0, 2}, {true, false}, true, {{0, true}, {1, true}, {2, false}}},
        // A damaged path with two keys on one frame: nothing for the first of them.
        {"same frame twice", {4, 4, 6}, {false, false, true}, false, {{4, true}, {5, true}, {6, false}}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SKeys keys;
        // Keys sit at x = 1000 and above, far from the evaluated positions, so a row taken from
        // the wrong source cannot pass by accident.
        for (std::size_t i = 0; i < c.frames.size(); ++i)
            keys.Path(c.frames[i], 1000.0f + static_cast<float>(c.frames[i]), -7.5f, c.linear[i]);
        const auto offset = [](int f, float& x, float& y) {
            x = 2.0f * static_cast<float>(f);
            y = -1.0f;
        };
        std::vector<SKeyTextRow> rows;
        // The lambda is wrapped in std::function by name because a lambda and nullptr have no
        // common type for the conditional operator. A null function means that no offset is
        // subtracted.
        ASSERT_TRUE(CKeyframeText::BakePathRows(
            keys.arr, 10, 20, FakePosition,
            c.offset ? std::function<void(int, float&, float&)>(offset) : nullptr, rows));
        // Fatal on a mismatch, because the loop below uses the row index on the expected list too.
        ASSERT_EQ(rows.size(), c.expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
        {
            const auto [frame, inBetween] = c.expected[i];
            EXPECT_EQ(rows[i].nFrame, frame);
            EXPECT_EQ(rows[i].bInBetween, inBetween);
            // Traced for frame 1 of "curved key at the end": evaluated (-319.75, -241.5), minus
            // the offset (2, -1) gives (-321.75, -240.5), plus the half sizes 10 and 20 gives
            // (-311.75, -220.5). A key row starts from the key's own position instead and has the
            // offset taken off in the same way.
            float x = 1000.0f + static_cast<float>(frame), y = -7.5f;
            if (inBetween)
                FakePosition(frame, x, y);
            if (c.offset)
            {
                x -= 2.0f * static_cast<float>(frame);
                y += 1.0f;
            }
            EXPECT_FLOAT_EQ(rows[i].fX, x + 10.0f);
            EXPECT_FLOAT_EQ(rows[i].fY, y + 20.0f);
        }
    }
}

TEST_F(KeyframeText, RefusesToBakeMoreThanAMillionRows)
{
    SKeys keys;
    keys.Path(0, 0, 0, false);
    // One curved segment of two million frames is over the limit although the path has just two
    // keys, so the limit has to count the rows to be written and not the keys.
    keys.Path(2'000'000, 0, 0, false);
    int evaluated = 0;
    std::vector<SKeyTextRow> rows;
    EXPECT_FALSE(CKeyframeText::BakePathRows(
        keys.arr, 0, 0, [&](int, float&, float&) { ++evaluated; }, {}, rows));
    EXPECT_TRUE(rows.empty());
    // No evaluation may have happened, so the size has to be checked before baking starts and not
    // when the list has already grown to the limit.
    EXPECT_EQ(evaluated, 0);
}

// ---------------------------------------------------------------------------------------
// Reading the clipboard

namespace
{
// The texts below end their lines with '\r', the heading line of a position block with the
// writer's "\r\n"; each is read again with its line ends in the other conventions.
enum ELineEnds
{
    kAsWritten,
    kLF,
    kCRLF,
    kBOM
};

std::string Convert(const std::string& text, ELineEnds ends)
{
    // The text is first reduced to one '\r' a line end and then expanded, so mixed input comes out
    // uniform: "a\r\nb\rc" becomes "a\rb\rc" and then, for kLF, "a\nb\nc".
    std::string lines; // one '\r' a line end
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Steps onto the '\n' of a pair, which the next line turns into a single '\r'. Without
        // this a pair would count as two line ends, adding a blank line and shifting the line
        // numbers the messages are checked for.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        lines += text[i] == '\n' ? '\r' : text[i];
    }
    std::string out;
    switch (ends)
    {
    case kAsWritten:
        return text;
    case kBOM:
        return "\xEF\xBB\xBF" + text;
    case kLF:
        for (char c : lines)
            out += c == '\r' ? '\n' : c;
        return out;
    case kCRLF:
        // Both branches build a std::string because the conditional operator needs one type, and a
        // line end grows to two characters here.
        for (char c : lines)
            out += c == '\r' ? std::string("\r\n") : std::string(1, c);
        return out;
    }
    return out;
}

const std::string kHeader6 =
    "Adobe After Effects 6.0 Keyframe Data\r\r\tUnits Per Second\t30\r\tSource Width\t640\r"
    "\tSource Height\t480\r\tSource Pixel Aspect Ratio\t1\r\tComp Pixel Aspect Ratio\t1\r\r";
const std::string kPosition6 = "Position\r\n\tFrame\tX pixels\tY pixels\tZ pixels\r";
// Starts with two line ends, so a block that ends its last row with "\r" is followed by blank
// lines before the end mark.
const std::string kEnd = "\r\rEnd of Keyframe Data";
} // namespace

TEST_F(KeyframeText, ReadsTheClipboardRulesInEveryLineEndConvention)
{
    using R = CKeyframeText::EReadResult;
    // zColumn is what the user picked, which may contradict the column headings in the text. Where
    // the result is not kReadOK, values is the empty list.
    struct SCase
    {
        const char* name;
        std::string text;
        bool zColumn;
        bool angle;
        R result;
        std::vector<SKeyTextValue> values;
    };
    // Four numbers a row, the last being Z. Were that column not skipped, its 0 would be taken as
    // the next row's frame.
    const std::string twoRows = "\t0\t320.000\t240.000\t0\r\t10\t420.000\t140.000\t0\r";
    // Values are thousandths: 420.000 reads as 420000 and -0.001 as -1. Digits past the third
    // decimal are cut, not rounded, so -7.0009 gives -7000, and a frame loses its fraction, so
    // 0.999 gives 0. The lowest value is spelled -2147483647 - 1 because 2147483648 does not fit
    // an int before the minus is applied. Damage to the header or to the block's heading gives
    // kReadInvalid; a bad row gives kReadBadLine.
    const SCase cases[] = {
        {"empty", "", true, false, R::kReadNoData, {}},
        {"too short for the header", "Adobe Afte", true, false, R::kReadInvalid, {}},
        {"another program's text", "Hello world\r\r\r\r\r\r\r\r\r\r", true, false, R::kReadInvalid, {}},
        {"fewer than eight line ends",
         "Adobe After Effects 6.0 Keyframe Data\r\r\tUnits Per Second\t30\r",
         true,
         false,
         R::kReadInvalid,
         {}},
        {"no block letter",
         kHeader6 + "Scale\r\tFrame\tpercent\r\t0\t100\r" + kEnd,
         true,
         false,
         R::kReadInvalid,
         {}},
        {"no line end after the heading", kHeader6 + "Position\tFrame", true, false, R::kReadInvalid, {}},
        {"rows with a Z column",
         kHeader6 + kPosition6 + twoRows + kEnd,
         true,
         false,
         R::kReadOK,
         {{0, 320000, 240000}, {10, 420000, 140000}}},
        // The column headings name the Z column, so it is skipped whatever the user picked:
        // rows never fall out of step.
        {"Z column named but not picked",
         kHeader6 + kPosition6 + twoRows + kEnd,
         false,
         false,
         R::kReadOK,
         {{0, 320000, 240000}, {10, 420000, 140000}}},
        {"Z column picked but not named",
         kHeader6 + "Position\r\n\tFrame\tX pixels\tY pixels\r\t0\t1\t2\r\t1\t3\t4\r" + kEnd,
         true,
         false,
         R::kReadOK,
         {{0, 1000, 2000}, {1, 3000, 4000}}},
        // Rows of other programs: trailing tabs, spaces around the numbers.
        {"tracker rows with trailing tabs",
         kHeader6 +
             "Motion Trackers\tTracker #1\tTrack Point #1\tFeature Center\r\n\tFrame\tX pixels\tY "
             "pixels\t\r\n"
             "\t0\t363.5\t221.5\t\r\n\t1\t 364 \t222.25\t\r\n\r\n"
             "Motion Trackers\tTracker #1\tTrack Point "
             "#1\tConfidence\r\n\tFrame\tpercent\t\r\n\t0\t100\t\r\n" +
             kEnd,
         false,
         false,
         R::kReadOK,
         {{0, 363500, 221500}, {1, 364000, 222250}}},
        {"4.0 text",
         kHeader6 + "Position\r\n\tFrame\tX pixels\tY pixels\r\t3\t-1.5\t.25\r\t4\t-0.001\t7\r" + kEnd,
         false,
         false,
         R::kReadOK,
         {{3, -1500, 250}, {4, -1, 7000}}},
        {"7.0 transform block",
         kHeader6 + "Transform\t" + kPosition6 + "\t1\t2\t3\t0\r" + kEnd,
         true,
         false,
         R::kReadOK,
         {{1, 2000, 3000}}},
        {"motion tracker without a Z column",
         kHeader6 +
             "Motion Trackers\tTracker 1\tTrack Point 1\r\tFrame\tX\tY\r"
             "\t0\t1.5\t2.5\r\t1\t3.5\t4.5\r" +
             kEnd,
         true,
         false,
         R::kReadOK,
         {{0, 1500, 2500}, {1, 3500, 4500}}},
        {"rotation",
         kHeader6 + kPosition6 + twoRows + "\rRotation\r\tFrame\tdegrees\r\t0\t45.5\r\n\t9\t-720.125\r\n" +
             kEnd,
         true,
         true,
         R::kReadOK,
         {{0, 45500, 0}, {9, -720125, 0}}},
        // Line ends count among the separators after a row, so blank lines between rows are
        // passed over; a blank line where the first frame should be ends the reading.
        {"blank lines between rows",
         kHeader6 + kPosition6 + "\t0\t1\t2\t0\r\r\t1\t3\t4\t0\r" + kEnd,
         true,
         false,
         R::kReadOK,
         {{0, 1000, 2000}, {1, 3000, 4000}}},
        {"a blank line before the rows",
         kHeader6 + kPosition6 + "\r\t0\t1\t2\t0\r" + kEnd,
         true,
         false,
         R::kReadOK,
         {{0, 1000, 2000}}},
        // After a blank line a line of words starts the next block; its rows are not taken.
        {"the next block after a blank line",
         kHeader6 + kPosition6 +
             "\t0\t1\t2\t0\r\rTransform\tScale\r\tFrame\tX percent\tY percent\r\t0\t9\t9\r" + kEnd,
         true,
         false,
         R::kReadOK,
         {{0, 1000, 2000}}},
        {"blank lines and no rows", kHeader6 + kPosition6 + "\r\r" + kEnd, true, false, R::kReadOK, {}},
        {"no end mark: the text's end ends the data",
         kHeader6 + kPosition6 + "\t0\t1\t2\t0\r\t5\t6\t7\t0",
         true,
         false,
         R::kReadOK,
         {{0, 1000, 2000}, {5, 6000, 7000}}},
        {"a row cut short at the end of the text",
         kHeader6 + kPosition6 + "\t0\t1\t2\t0\r\t5\t6",
         true,
         false,
         R::kReadBadLine,
         {}},
        {"signs, points at either end, digits past the third decimal",
         kHeader6 + "Position\r\n\tFrame\tX pixels\tY pixels\r\t4\t+5\t-.5\r\t5.\t6.\t-7.0009\r" + kEnd,
         false,
         false,
         R::kReadOK,
         {{4, 5000, -500}, {5, 6000, -7000}}},
        {"a long number is read whole",
         kHeader6 + "Position\r\n\tFrame\tX pixels\tY pixels\r\t1\t" + std::string(17, '0') + "12.57\t7\r" +
             kEnd,
         false,
         false,
         R::kReadOK,
         {{1, 12570, 7000}}},
        {"the edges of 32-bit thousandths and of the frame range",
         kHeader6 +
             "Position\r\n\tFrame\tX pixels\tY pixels\r\t1\t2147483.647\t-2147483.648\r"
             "\t1000000\t0\t0\r\t0.999\t1\t1\r\t-0\t2\t2\r" +
             kEnd,
         false,
         false,
         R::kReadOK,
         {{1, 2147483647, -2147483647 - 1}, {1000000, 0, 0}, {0, 1000, 1000}, {0, 2000, 2000}}},
    };
    const char* endNames[] = {"CR", "LF", "CR LF", "BOM"};
    for (const SCase& c : cases)
    {
        // Each text is read four times with the same expectation, so the way its lines end must
        // have no influence on either the result or the values.
        for (int ends = kAsWritten; ends <= kBOM; ++ends)
        {
            SCOPED_TRACE(testing::Message() << c.name << ", " << endNames[ends]);
            const std::string text = Convert(c.text, static_cast<ELineEnds>(ends));
            std::vector<SKeyTextValue> values;
            SKeyTextReadOptions options;
            options.bZColumn = c.zColumn;
            options.bAngle = c.angle;
            // An empty text with a byte-order mark is still empty.
            const R expected = c.text.empty() ? R::kReadNoData : c.result;
            EXPECT_EQ(CKeyframeText::ReadClipboard(Bytes(text), options, values), expected);
            EXPECT_EQ(values, c.values);
        }
    }
}

TEST_F(KeyframeText, FlipsYWithinTheStageHeight)
{
    const std::string text = kHeader6 + kPosition6 + "\t0\t100\t200\t0\r\t10\t300\t400\t0\r" + kEnd;
    std::vector<SKeyTextValue> values;
    SKeyTextReadOptions options;
    options.bZColumn = true;
    options.bFlipY = true;
    options.nStageHeight = 480;
    ASSERT_EQ(CKeyframeText::ReadClipboard(Bytes(text), options, values), CKeyframeText::kReadOK);
    // Y is taken from the stage height, 480 - 200 = 280 and 480 - 400 = 80, and X stays as it is.
    // The stage height is in pixels while the values are in thousandths.
    EXPECT_EQ(values, (std::vector<SKeyTextValue>{{0, 100000, 280000}, {10, 300000, 80000}}));
}

// ---------------------------------------------------------------------------------------
// Reading a text file

TEST_F(KeyframeText, ReadsTextFilesWithAnySeparators)
{
    struct SCase
    {
        const char* name;
        std::string text;
        bool angle;
        std::vector<SKeyTextValue> values;
    };
    // Commas, semicolons, spaces and tabs all separate numbers. The leading tab of a baked row is
    // skipped like any separator, so such a row comes back as an ordinary key. Lines of plain
    // words and blank lines are passed over, unlike lines that have a number among the words.
    const SCase cases[] = {
        {"two lines", "0,100,200\n10,300,400\n", false, {{0, 100000, 200000}, {10, 300000, 400000}}},
        // Kept although the file has no final line break.
        {"no final line break", "0,100,200\n10,300,400", false, {{0, 100000, 200000}, {10, 300000, 400000}}},
        {"written file",
         "0\t320.000\t240.000\r\n\t1\t-0.250\t-1.500\r\n",
         false,
         {{0, 320000, 240000}, {1, -250, -1500}}},
        {"semicolons, spaces and a byte-order mark",
         "\xEF\xBB\xBF"
         "1;2.5; -3\r2 ;4;5\r",
         false,
         {{1, 2500, -3000}, {2, 4000, 5000}}},
        {"a long number is read whole", "1 " + std::string(17, '0') + "12.57 6\n", false, {{1, 12570, 6000}}},
        {"angle pairs", "0 90\n5 -45.125\n", true, {{0, 90000, 0}, {5, -45125, 0}}},
        {"nothing", "", false, {}},
        {"lines without numbers between rows",
         "frame x y\r\n\r\n0 1 2\n\nend\n3 4 5",
         false,
         {{0, 1000, 2000}, {3, 4000, 5000}}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<SKeyTextValue> values;
        SKeyTextReadOptions options;
        options.bAngle = c.angle;
        CKeyframeText::ReadFile(Bytes(c.text), options, values);
        EXPECT_EQ(values, c.values);
    }
}

// A line whose numbers make no whole row refuses the file: no values, and the message names the
// line, shows it, and says how decimals are written when a comma stands between digits.
TEST_F(KeyframeText, ALineThatIsNoWholeRowRefusesTheFile)
{
    struct SCase
    {
        const char* name;
        std::string text;
        bool angle;
        std::string message; // empty: checked below
    };
    // A comma separates, so "0\t100,5\t200,5" counts as the five numbers 0, 100, 5, 200 and 5, and
    // "5 45,5" as three. The first bad line is the one reported, even if later ones are bad too.
    // The message shows tabs as spaces and breaks its own lines with '\r'.
    const SCase cases[] = {
        {"comma decimals", "0\t100,5\t200,5\r\n1\t101,5\t201,5\r\n", false,
         "Line 1 of the text file holds 5 numbers where a key needs 3: frame, x and y:\r\"0 100,5 200,5\"\r"
         "Write decimals with a point (100.5, not 100,5).\rNothing was imported."},
        {"comma decimals of an angle", "0 90\n5 45,5\n", true,
         "Line 2 of the text file holds 3 numbers where a key needs 2: frame and angle:\r\"5 45,5\"\r"
         "Write decimals with a point (100.5, not 100,5).\rNothing was imported."},
        {"a row short of a number", "0 1 2\r\n3 4", false,
         "Line 2 of the text file holds 2 numbers where a key needs 3: frame, x and y:\r\"3 4\"\r"
         "Nothing was imported."},
        // A line with a number on it is a row, or nothing is taken.
        {"a heading with a number", "frames at 30 fps\n0 1 2\n", false,
         "Line 1 of the text file holds \"frames\", which is not a number:\r\"frames at 30 fps\"\r"
         "Nothing was imported."},
        {"a long line is cut in the message", "0 1 2\n" + std::string(70, '7') + ",5 1 2\n", false, ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts with a dummy entry so that the check for an empty list proves the reader clears
        // what it was given when it refuses.
        std::vector<SKeyTextValue> values{{9, 9, 9}};
        SKeyTextReadOptions options;
        options.bAngle = c.angle;
        std::string problem;
        EXPECT_EQ(CKeyframeText::ReadFile(Bytes(c.text), options, values, &problem),
                  CKeyframeText::kReadBadLine);
        EXPECT_TRUE(values.empty());
        if (!c.message.empty())
        {
            EXPECT_EQ(problem, c.message);
        }
        else
        {
            // The long row holds a number that is too large and also one number too many. Which of
            // the two is named is left open: rfind at position 0 checks just how the message
            // begins, and the next check that the line is cut after 60 characters.
            EXPECT_EQ(problem.rfind("Line 2 of the text file holds ", 0), 0u) << problem;
            EXPECT_NE(problem.find("\"" + std::string(60, '7') + "...\""), std::string::npos) << problem;
        }
    }
}

// A row that is not one key's plain numbers refuses the import from the text file and from the
// clipboard alike, in every line-end convention: read by its longest numeric prefix or across
// the line end, "-inf" would be a key at 0, "1.2.3" a key at 1.2, a missing number would take
// the next row's frame, and a frame or value out of range would leave its row out of a path
// nobody wrote that way. The message names the line and the number as written; nothing is
// taken, however many good rows stand around it.
TEST_F(KeyframeText, ARowThatIsNotOneKeysPlainNumbersRefusesTheImport)
{
    struct SCase
    {
        std::string line; // a row between two good ones
        bool angle;
        // The two readers word a wrong count differently: the file reader measures a row against
        // what a key needs, the clipboard reader against the columns its headings name. An empty
        // clipReason means both say the same.
        std::string reason;     // after "holds "
        std::string clipReason; // the clipboard's, when it says it otherwise
        bool flipY = false;
    };
    const std::string needs3 = " where a key needs 3: frame, x and y";
    const std::string named3 = " where the column headings name 3: Frame, X pixels, Y pixels";
    // Values must fit 32-bit thousandths, so 2147483.647 is the largest and 2147483.648 is
    // refused. With the flip, 480 + 2147483 = 2147963 is over that limit although the number
    // written is not. "-0.5" is refused as a frame and not cut to 0. "NaN NaN NaN" has no digit
    // but still counts as a bad row, while a file's plain words are passed over.
    const SCase cases[] = {
        {"1 -inf 210", false, "\"-inf\", which is not a number", ""},
        {"1 inf 210", false, "\"inf\", which is not a number", ""},
        {"1 Infinity 210", false, "\"Infinity\", which is not a number", ""},
        {"1 -nan 210", false, "\"-nan\", which is not a number", ""},
        {"NaN NaN NaN", false, "\"NaN\", which is not a number", ""},
        {"1 1e5 210", false, "\"1e5\", which is not a number", ""},
        {"1 0x10 210", false, "\"0x10\", which is not a number", ""},
        {"1 1.2.3 210", false, "\"1.2.3\", which is not a number", ""},
        {"1 10-20 210", false, "\"10-20\", which is not a number", ""},
        {"1 -- 210", false, "\"--\", which is not a number", ""},
        {"1 . 210", false, "\".\", which is not a number", ""},
        {"1 20 -", false, "\"-\", which is not a number", ""},
        {"-. 20 30", false, "\"-.\", which is not a number", ""},
        {"1 --3 4", false, "\"--3\", which is not a number", ""},
        {"1 +-3 4", false, "\"+-3\", which is not a number", ""},
        {"Snowfall 210 0", false, "\"Snowfall\", which is not a number", ""},
        {"frame 1 x=2.5 y=-3", false, "\"frame\", which is not a number", ""},
        {"1 2 3\xC2\xA0", false, "\"3\xC2\xA0\", which is not a number", ""},
        {"1 210", false, "2 numbers" + needs3, "2 numbers" + named3},
        {"1 210 0 5", false, "4 numbers" + needs3, "4 numbers" + named3},
        {"1", false, "1 number" + needs3, "1 number" + named3},
        {"1 99999999999 2", false, "\"99999999999\", too large for a position", ""},
        {"1 2 2147483.648", false, "\"2147483.648\", too large for a position", ""},
        {"1 2 -9999999999999999999", false, "\"-9999999999999999999\", too large for a position", ""},
        // Flipped, a value that fits becomes one that does not.
        {"1 2 -2147483", false, "\"-2147483\", too large for a position", "", true},
        {"-1 5 6", false, "the frame \"-1\", outside 0 to 1000000", ""},
        {"-0.5 5 6", false, "the frame \"-0.5\", outside 0 to 1000000", ""},
        {"1000001 5 6", false, "the frame \"1000001\", outside 0 to 1000000", ""},
        {"3000000000000 5 6", false, "the frame \"3000000000000\", outside 0 to 1000000", ""},
        {"3 -inf", true, "\"-inf\", which is not a number", ""},
        {"3 4.5.6", true, "\"4.5.6\", which is not a number", ""},
        {"3 45 0", true, "3 numbers where a key needs 2: frame and angle",
         "3 numbers where the column headings name 2: Frame, degrees"},
        {"3 9999999", true, "\"9999999\", too large for an angle", ""},
        {"-7 45", true, "the frame \"-7\", outside 0 to 1000000", ""},
    };
    const char* endNames[] = {"CR", "LF", "CR LF", "BOM"};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.line);
        SKeyTextReadOptions options;
        options.bAngle = c.angle;
        options.bFlipY = c.flipY;
        options.nStageHeight = 480;
        // The good rows have the right count for their kind and frames on both sides, so the one
        // bad line in the middle is the sole reason for a refusal.
        const std::string good0 = c.angle ? "0 10" : "0 1 2";
        const std::string good1 = c.angle ? "5 20" : "5 6 7";
        // The quoted line is the row without the tab that precedes it in the clipboard text, so
        // the same ending serves for both messages.
        const std::string shown = "\"" + c.line + "\"\rNothing was imported.";

        // The file's bad row is line 2; the clipboard's rows are lines 11 to 13: the header's
        // eight, the block's heading and its column headings before them.
        const std::string file = good0 + "\r" + c.line + "\r" + good1 + "\r";
        const std::string block =
            c.angle ? "Rotation\r\n\tFrame\tdegrees\r" : "Position\r\n\tFrame\tX pixels\tY pixels\r";
        const std::string clip =
            kHeader6 + block + "\t" + good0 + "\r\t" + c.line + "\r\t" + good1 + "\r" + kEnd;
        for (int ends = kAsWritten; ends <= kBOM; ++ends)
        {
            SCOPED_TRACE(endNames[ends]);
            std::vector<SKeyTextValue> values{{9, 9, 9}};
            std::string problem;
            EXPECT_EQ(CKeyframeText::ReadFile(Bytes(Convert(file, static_cast<ELineEnds>(ends))), options,
                                              values, &problem),
                      CKeyframeText::kReadBadLine);
            EXPECT_TRUE(values.empty());
            EXPECT_EQ(problem, "Line 2 of the text file holds " + c.reason + ":\r" + shown);

            // Filled again because the file reader has just emptied the list and set the message;
            // otherwise the clipboard checks could pass on what the first call left behind.
            values = {{9, 9, 9}};
            problem.clear();
            EXPECT_EQ(CKeyframeText::ReadClipboard(Bytes(Convert(clip, static_cast<ELineEnds>(ends))),
                                                   options, values, &problem),
                      CKeyframeText::kReadBadLine);
            EXPECT_TRUE(values.empty());
            EXPECT_EQ(problem, "Line 12 of the clipboard data holds " +
                                   (c.clipReason.empty() ? c.reason : c.clipReason) + ":\r" + shown);
        }
    }
}

// Lines the clipboard's layout has no place for: words or a row where a row of the block
// should stand, and column headings that name too few numbers for a key.
TEST_F(KeyframeText, TheClipboardRefusesLinesOutOfItsLayout)
{
    struct SCase
    {
        const char* name;
        std::string text;
        bool angle;
        std::string problem;
    };
    const std::string rows = "\t0\t1\t2\t0\r";
    const SCase cases[] = {
        {"a block heading straight after a row",
         kHeader6 + kPosition6 + rows + "Transform\tScale\r\t0\t100\t100\t100\r" + kEnd, false,
         "Line 12 of the clipboard data holds \"Transform\", which is not a number:\r\"Transform Scale\"\r"
         "Nothing was imported."},
        {"a word after a blank line that stands for a number",
         kHeader6 + kPosition6 + rows + "\rnan\t3\t4\t0\r" + kEnd, false,
         "Line 13 of the clipboard data holds \"nan\", which is not a number:\r\"nan 3 4 0\"\rNothing was "
         "imported."},
        {"column headings naming too few", kHeader6 + "Position\r\n\tFrame\tX pixels\r\t0\t1\r" + kEnd, false,
         "Line 10 of the clipboard data names 2 columns where a key needs 3: frame, x and y:\r\"Frame X "
         "pixels\"\r"
         "Nothing was imported."},
        {"no column headings", kHeader6 + "Rotation\r\r\t0\t1\r" + kEnd, true,
         "Line 10 of the clipboard data names 0 columns where a key needs 2: frame and angle:\r\"\"\r"
         "Nothing was imported."},
    };
    for (const SCase& c : cases)
    {
        for (int ends = kAsWritten; ends <= kBOM; ++ends)
        {
            SCOPED_TRACE(testing::Message() << c.name << ", line ends " << ends);
            SKeyTextReadOptions options;
            options.bAngle = c.angle;
            // The Z column is picked throughout, even for texts that do not name one, which must
            // not make up for a missing column.
            options.bZColumn = true;
            std::vector<SKeyTextValue> values{{9, 9, 9}};
            std::string problem;
            EXPECT_EQ(CKeyframeText::ReadClipboard(Bytes(Convert(c.text, static_cast<ELineEnds>(ends))),
                                                   options, values, &problem),
                      CKeyframeText::kReadBadLine);
            EXPECT_TRUE(values.empty());
            EXPECT_EQ(problem, c.problem);
        }
    }
}

TEST_F(KeyframeText, FirstFrameDecidesHowFramesCount)
{
    struct SCase
    {
        const char* name;
        std::vector<int32_t> frames;
        int answer; // -1: no question expected, 1 Yes (frame 0 first), 0 No
        std::vector<int32_t> keyFrames;
    };
    // Frames starting at 0 stay as they are, and those starting at 1 all move down by one. Any
    // other start asks: Yes keeps the frames, so 5, 6 becomes 0, 5, 6, and No moves them down, so
    // it becomes 0, 4, 5. Both answers add a key at frame 0.
    const SCase cases[] = {
        {"starts at 0", {0, 1, 2}, -1, {0, 1, 2}},
        {"starts at 1", {1, 2, 3}, -1, {0, 1, 2}},
        {"starts at 5, answered Yes", {5, 6}, 1, {0, 5, 6}},
        {"starts at 5, answered No", {5, 6}, 0, {0, 4, 5}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<SKeyTextValue> values;
        // Both values are derived from the frame as read, so after renumbering they still tell
        // which row a key came from.
        for (int32_t f : c.frames)
            values.push_back({f, f * 10, -f});
        int asked = 0;
        ASSERT_EQ(CKeyframeText::MakeKeyFrames(values,
                                               [&] {
                                                   ++asked;
                                                   return c.answer == 1;
                                               }),
                  CKeyframeText::kReadOK);
        // The question is asked once for the whole list, not once a row, and not at all when the
        // first frame settles it.
        EXPECT_EQ(asked, c.answer < 0 ? 0 : 1);
        ASSERT_EQ(values.size(), c.keyFrames.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(values[i].nFrame, c.keyFrames[i]);
        // The inserted key at frame 0 holds the first values read.
        EXPECT_EQ(values.front().nFirst, c.frames.front() * 10);
        EXPECT_EQ(values.front().nSecond, -c.frames.front());
    }
    // An empty list is turned down before any question arises, so no callback is needed here.
    std::vector<SKeyTextValue> none;
    EXPECT_EQ(CKeyframeText::MakeKeyFrames(none, {}), CKeyframeText::kReadNoValues);
}

// ---------------------------------------------------------------------------------------
// Round trips

TEST_F(KeyframeText, RandomKeysComeBackToThreeDecimals)
{
    // A fixed seed repeats the same engine output in each run. The distributions may map it to
    // other numbers in another standard library, so no particular value is expected below.
    std::mt19937 rng(20261214);
    std::uniform_real_distribution<float> pos(-5000.0f, 5000.0f);
    // A step of at least 1 keeps the frames strictly ascending, so no two keys share a frame.
    std::uniform_int_distribution<int> step(1, 40);
    for (int round = 0; round < 40; ++round)
    {
        // The rounds take turns: remainder 0 is a path, 1 a layer offset and 2 an angle.
        const bool angle = round % 3 == 2;
        const bool offset = round % 3 == 1;
        SKeys keys;
        // Starting at 0 means MakeKeyFrames neither moves the frames nor asks, which is why it can
        // be given an empty callback further down.
        int frame = 0;
        const int count = 1 + round % 17;
        for (int i = 0; i < count; ++i)
        {
            // Path keys are linear by default, so nothing is baked and the rows match the keys one
            // to one. The order in which the two draws in one call happen is up to the compiler,
            // which does no harm because the result is compared with the rows and not with
            // expected numbers.
            if (angle)
                keys.Angle(frame, pos(rng));
            else
                keys.Path(frame, pos(rng), pos(rng));
            frame += step(rng);
        }
        std::vector<SKeyTextRow> rows;
        if (angle)
            CKeyframeText::AngleRows(keys.arr, rows);
        else if (offset)
            CKeyframeText::OffsetRows(keys.arr, kW / 2, kH / 2, rows);
        else
            ASSERT_TRUE(CKeyframeText::BakePathRows(keys.arr, kW / 2, kH / 2, FakePosition, {}, rows));
        for (int dest = 0; dest <= 3; ++dest)
        {
            SCOPED_TRACE(testing::Message() << "round " << round << ", destination " << dest);
            std::vector<SKeyTextValue> values;
            SKeyTextReadOptions options;
            options.bAngle = angle;
            if (dest == kKeyTextFile)
            {
                CKeyframeText::ReadFile(Bytes(CKeyframeText::WriteFile(angle, rows)), options, values);
            }
            else
            {
                // The 4.0 layout has no Z column, so the option is set to match what was written.
                options.bZColumn = dest != kKeyTextAE4;
                const std::string text = CKeyframeText::WriteClipboard(static_cast<EKeyTextDestination>(dest),
                                                                       angle, kFps, kW, kH, rows);
                ASSERT_EQ(CKeyframeText::ReadClipboard(Bytes(text), options, values), CKeyframeText::kReadOK);
            }
            // Also catches a failed file read, whose result is not looked at above: an empty list
            // gives kReadNoValues here.
            ASSERT_EQ(CKeyframeText::MakeKeyFrames(values, {}), CKeyframeText::kReadOK);
            ASSERT_EQ(values.size(), rows.size());
            for (std::size_t i = 0; i < rows.size(); ++i)
            {
                EXPECT_EQ(values[i].nFrame, rows[i].nFrame);
                // Writing three decimals moves a value by at most half a thousandth, and the 1e-6
                // leaves room for floating-point error in the comparison. The rows are the
                // reference because they already include the half sizes.
                EXPECT_NEAR(static_cast<double>(values[i].nFirst) / 1000.0, rows[i].fX, 0.0005 + 1e-6);
                if (!angle)
                {
                    EXPECT_NEAR(static_cast<double>(values[i].nSecond) / 1000.0, rows[i].fY, 0.0005 + 1e-6);
                }
            }
        }
    }
}

// A value the text shows with three decimals reads back as exactly those thousandths, where
// a conversion through binary doubles would lose one ("1.001" x 1000 = 1000.999...).
TEST_F(KeyframeText, ThousandthsAreExact)
{
    const std::string file = "1 1.001 -2.007\n2 0.29 4.35\n";
    std::vector<SKeyTextValue> values;
    CKeyframeText::ReadFile(Bytes(file), {}, values);
    // The first frame stays 1 because reading a file does not renumber; that is left to
    // MakeKeyFrames.
    EXPECT_EQ(values, (std::vector<SKeyTextValue>{{1, 1001, -2007}, {2, 290, 4350}}));
}

// Under LC_ALL=de_DE.UTF-8 the tests above run in a locale whose decimal point is a comma;
// this one makes sure that locale really is in force, so they prove something.
TEST_F(KeyframeText, RunsInTheLocaleItWasGiven)
{
    const char* all = std::getenv("LC_ALL");
    // Comparing five characters accepts the locale with any encoding suffix, such as de_DE.UTF-8.
    // In other runs the test is reported as skipped, not as passed.
    if (all == nullptr || std::strncmp(all, "de_DE", 5) != 0)
    {
        GTEST_SKIP() << "runs in the comma-decimal locale only";
    }
    // If the locale is named in the environment but not installed, setlocale in SetUp fails and
    // the decimal point stays a period. This check then fails, where the other tests would pass
    // without having met a comma.
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    char buf[32];
    // Confirms that C formatting really writes the comma, so text built with a plain "%0.3f" would
    // not match the expected layouts in this run.
    std::snprintf(buf, sizeof buf, "%0.3f", 1.5);
    EXPECT_STREQ(buf, "1,500");
}
