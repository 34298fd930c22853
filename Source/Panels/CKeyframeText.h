// Keyframe text: motion data exchanged with compositing programs, either as their keyframe
// data on the clipboard or as a plain text file of numbers. This is the codec alone, with no
// widgets and no scene: the hierarchy's import and export hand it bytes and rows.
//
// Numbers are read and written without the process locale, so a comma-decimal desktop writes
// "1.500" and reads it back, and values are kept as exact thousandths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CLvObArray;

// What a reader takes in the rows it reads.
enum class EKeyTextTarget
{
    kPath,   // an object's motion path: frame, x, y
    kOffset, // the layer's offset path: frame, x, y
    kAngle,  // the layer's angle: frame, degrees
};

// Clipboard layouts and the text file, in the order the export dialog lists them.
enum EKeyTextDestination : int
{
    kKeyTextAE7 = 0,
    kKeyTextAE6 = 1,
    kKeyTextAE4 = 2,
    kKeyTextFile = 3,
};

// One row read: the frame as read (truncated) and the values in thousandths of a pixel or
// degree, truncated towards zero. Second is 0 for the angle.
struct SKeyTextValue
{
    int32_t nFrame = 0;
    int32_t nFirst = 0;
    int32_t nSecond = 0;
    bool operator==(const SKeyTextValue&) const = default;
};

struct SKeyTextReadOptions
{
    bool bAngle = false; // rows of frame and degrees
    // Clipboard rows carry a Z value after Y. The reader goes by the block's column headings,
    // which name every number of a row, so data read with the wrong choice still reads whole.
    bool bZColumn = false;
    bool bFlipY = false; // Y becomes stage height minus Y
    int nStageHeight = 0;
};

// A row to write, in stage pixels (0,0 top left) or degrees. In-between rows are those baked
// from a curved segment; the text file marks them with a leading tab.
struct SKeyTextRow
{
    int nFrame = 0;
    float fX = 0; // or the angle
    float fY = 0;
    bool bInBetween = false;
};

class CKeyframeText
{
public:
    enum EReadResult
    {
        kReadOK,
        kReadNoData,   // no text at all
        kReadInvalid,  // not keyframe data, or no block to read
        kReadNoValues, // nothing complete was read
        kReadBadLine,  // a line holds numbers that make no whole row, or no key can take
    };

    // A frame read outside this range refuses the import: no project is that long, and a frame
    // far beyond it would make the export bake billions of rows.
    static constexpr int32_t kMaxFrame = 1000000;
    // The most rows an export writes; a curved path spanning more frames is refused.
    static constexpr std::size_t kMaxRows = 1000000;
    // The most rows an import takes. A key is put in its place by a walk along the keys
    // already there, so a path of a million keys would take the better part of an hour to
    // build; this many take seconds.
    static constexpr std::size_t kMaxImportRows = 50000;

    // The messages of the import and export.
    static constexpr const char* kNoClipboardData = "No data was found on the clipboard.";
    static constexpr const char* kInvalidClipboard = "No valid clipboard data.";
    static constexpr const char* kNoValidData = "No valid data was found.";
    static constexpr const char* kFirstFrameQuestion =
        "Is data based on frame 0\nas the first frame?\n\nYes: first frame is 0\nNo: first frame is 1";
    static constexpr const char* kErrorOpening = "Error opening text file";
    static constexpr const char* kTooLargeToImport = "The text file is too large to hold keyframe data.";
    static constexpr const char* kTooManyRowsToImport =
        "The data holds more keys than can be imported at once.";
    static constexpr const char* kErrorWriting = "Error writing text file";
    static constexpr const char* kTooManyRows = "The keys span too many frames to be written as text.";
    static constexpr const char* kDefaultFileName = "export_data.txt";

    // The text with every CR LF and lone LF turned into CR and a leading UTF-8
    // byte-order mark dropped, so text from any editor counts its lines the same way.
    static std::string NormaliseLineEnds(std::span<const uint8_t> text);

    // Both readers take one row a line, in any line-end convention (CR, LF, CR LF): as many
    // numbers as the row needs, separated by tabs, spaces, commas or semicolons, each a plain
    // decimal number read whole (an optional sign, digits and at most one point; "1e5",
    // "0x10", "1.2.3", "10-20", "inf" are not). A line that is no such row, or holds a number
    // no key can take (too large, a frame below 0 or above kMaxFrame), gives kReadBadLine, no
    // values and, in pProblem, the message that names the line, counted from 1.
    //
    // Keyframe data as copied from a compositing program: the eight header lines, a block
    // heading, its column headings, which say how many numbers each row holds, then the rows up
    // to a blank line followed by the next block, or to "End of Keyframe Data" or the end of
    // the text. Blank lines may stand among the rows.
    static EReadResult ReadClipboard(std::span<const uint8_t> text, const SKeyTextReadOptions& options,
                                     std::vector<SKeyTextValue>& values, std::string* pProblem = nullptr);
    // A text file of numbers: frame, x and y (or frame and angle) on each line. Lines that
    // hold no number (headings, notes, blank lines) are passed over.
    static EReadResult ReadFile(std::span<const uint8_t> bytes, const SKeyTextReadOptions& options,
                                std::vector<SKeyTextValue>& values, std::string* pProblem = nullptr);

    // The frames of the values read made key frames. Data starting at frame 0 or 1 says how
    // it counts; otherwise askZeroBased decides, and the first values are repeated at frame 0
    // so the target starts where the data does. kReadNoValues when there is nothing.
    static EReadResult MakeKeyFrames(std::vector<SKeyTextValue>& values,
                                     const std::function<bool()>& askZeroBased);

    // The rows of a motion path: key rows between linear keys, one evaluated row a frame
    // across curved segments. positionAt gives the object's evaluated position at a frame;
    // offsetAt (may be empty) the layer offset to subtract. Positions get the half stage
    // size added. False, with no rows, when more than kMaxRows would be needed.
    static bool BakePathRows(const CLvObArray& path, int nHalfWidth, int nHalfHeight,
                             const std::function<void(int, float&, float&)>& positionAt,
                             const std::function<void(int, float&, float&)>& offsetAt,
                             std::vector<SKeyTextRow>& rows);
    // One key row per offset key at its stored position plus the half stage size.
    static void OffsetRows(const CLvObArray& offsetKeys, int nHalfWidth, int nHalfHeight,
                           std::vector<SKeyTextRow>& rows);
    // One row per angle key, in degrees.
    static void AngleRows(const CLvObArray& angleKeys, std::vector<SKeyTextRow>& rows);

    // The clipboard text of a layout (destination 0..2), without a final line end.
    static std::string WriteClipboard(EKeyTextDestination destination, bool bAngle, int nFps, int nStageWidth,
                                      int nStageHeight, const std::vector<SKeyTextRow>& rows);
    // The text file: one row a line, each ended by CR LF.
    static std::string WriteFile(bool bAngle, const std::vector<SKeyTextRow>& rows);

    // "%0.3f" and "%d" as the C locale writes them.
    static void AppendFixed3(std::string& out, float value);
    static void AppendInt(std::string& out, int value);
};
