#include "RenderSwitches.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace
{
// The output extension is kept as typed, cut to what the window's text can hold.
constexpr size_t kMaxExtension = 255;
// -alpha n shrinks the alpha by n percent, at most this much.
constexpr int kMaxShrink = 40;

struct SSwitchContext
{
    CRenderSettings& settings;
    CRenderLog& log;
    bool bAlphaAccepted;
    // What the switches corrected, each as a line for standard error (null: not collected).
    std::vector<std::string>* pCorrections;

    void Corrected(const std::string& strLine) const
    {
        if (pCorrections)
            pCorrections->push_back(strLine);
    }
    // A correction that has no code of its own in the log: the log keeps it as said. The log
    // opens only with -log, which is read after every switch that says one, so of the two
    // readings of a render run only the second writes it.
    void Warned(const std::string& strLine) const
    {
        Corrected(strLine);
        log.LogText("warning: " + strLine);
    }
};

// What a switch's value must be before the line is acted on.
enum class EValue
{
    kAny,    // a path, or nothing
    kFrame,  // a whole number
    kShrink, // a whole number, "lp3"/"lpf" in any case, or nothing (-alpha used as a flag)
};

// One switch. A switch with a default takes a value (argument 0, the default when absent)
// and warns about extra arguments; one without takes none and ignores what follows it.
struct SRenderSwitch
{
    const char* pszSwitch;
    const char* pszDefault;
    bool bNeedsAlpha; // read only after an accepted -alpha
    EValue eValue;
    // Applies the value; false when the switch is refused (and so raises no further warning).
    bool (*pfnApply)(SSwitchContext& context, const std::string& strValue);
};

// The leading integer of a text as the C library's atoi reads it (blanks, a sign, digits;
// 0 when there are none), but in 64 bits and saturating far beyond the int range instead of
// overflowing, so that callers clamp it before any arithmetic.
long long LeadingNumber(const std::string& strText)
{
    constexpr long long kSaturated = 1000000000000000LL;
    size_t i = 0;
    while (i < strText.size() && (strText[i] == ' ' || (strText[i] >= '\t' && strText[i] <= '\r')))
        ++i;
    bool bNegative = false;
    if (i < strText.size() && (strText[i] == '+' || strText[i] == '-'))
        bNegative = strText[i++] == '-';
    long long n = 0;
    for (; i < strText.size() && strText[i] >= '0' && strText[i] <= '9'; ++i)
        n = n < kSaturated ? std::min(n * 10 + (strText[i] - '0'), kSaturated) : kSaturated;
    return bNegative ? -n : n;
}

// A frame number as typed (counted from 1) as a 0-based frame. A number beyond what a frame can
// be is taken as the farthest frame there is, on its side of frame 1: "-end -2147483648" is
// a frame before the first, adjusted like "-end -5", never one that wraps to the top of the
// range. The farthest frames leave room for the +1 and -1 of the range's adjustment and of
// the log.
constexpr long long kFarthestFrame = INT_MAX - 1LL;
int FrameIndex(const std::string& strText)
{
    return int(std::clamp(LeadingNumber(strText), -kFarthestFrame, kFarthestFrame) - 1);
}

std::string Trimmed(const std::string& strText)
{
    const size_t nFirst = strText.find_first_not_of(" \t");
    if (nFirst == std::string::npos)
        return {};
    return strText.substr(nFirst, strText.find_last_not_of(" \t") - nFirst + 1);
}

// "mov, png, sgi, tga and tif": the types that keep an alpha channel.
std::string AlphaExtensions()
{
    std::vector<std::string> arr;
    for (const SOutputType& type : OUTPUT_TYPES)
        if (type.bAlpha)
            arr.emplace_back(type.pszExtension);
    std::string str;
    for (size_t i = 0; i < arr.size(); ++i)
        str += (i == 0 ? "" : i + 1 == arr.size() ? " and " : ", ") + arr[i];
    return str;
}

void SetOutputType(CRenderSettings& s, const std::string& strPath)
{
    const std::string strExtension = OutputExtension(strPath);
    if (strExtension.empty())
        return;
    s.m_strExtension = strExtension.substr(0, kMaxExtension);
    const int nIndex = OutputTypeIndexOf(s.m_strExtension);
    // An unknown extension selects the movie entry of the pop-up but keeps the type that
    // will actually be written.
    s.m_nOutputType = nIndex ? nIndex : 1;
    if (nIndex)
        s.m_nFileType = OUTPUT_TYPES[nIndex - 1].nFileType;
}

bool ApplyIn(SSwitchContext& c, const std::string& strValue)
{
    c.settings.m_strProjectPath = strValue;
    return true;
}

// "mov, bmp, jpg, pct, png, psd, sgi, tga or tif".
std::string KnownExtensions()
{
    std::string str;
    for (int i = 0; i < kOutputTypeCount; ++i)
        str += std::string(i == 0                      ? ""
                           : i + 1 == kOutputTypeCount ? " or "
                                                       : ", ") +
               OUTPUT_TYPES[i].pszExtension;
    return str;
}

bool ApplyOut(SSwitchContext& c, const std::string& strValue)
{
    c.settings.m_strOutputPath = strValue;
    SetOutputType(c.settings, strValue);
    // "-out d.xyz" may be a typing mistake for a still type: the movie it writes instead is said.
    const std::string strExtension = OutputExtension(strValue);
    const size_t nSlash = strValue.rfind('/');
    const std::string strName = nSlash == std::string::npos ? strValue : strValue.substr(nSlash + 1);
    // A name with no room for ".mov" is refused before the render, and that is all it is told.
    constexpr size_t kMaxFileName = 255;
    if (!strExtension.empty() && OutputTypeIndexOf(strExtension) == 0 &&
        c.settings.m_nFileType == kFileTypeMovie && c.settings.m_bAppendExtension &&
        strName.size() + 4 <= kMaxFileName)
    {
        c.Warned("-out " + strValue + ": ." + strExtension + " is not an output type LvRender knows (" +
                 KnownExtensions() + "); a movie is written, named " + strName + ".mov");
    }
    return true;
}

// A frame above the farthest is lowered to it, and said; one before frame 1 is left to the
// range's adjustment, which says what it renders instead.
void SayFrameLowered(SSwitchContext& c, const char* pszSwitch, const std::string& strValue)
{
    if (LeadingNumber(strValue) > kFarthestFrame)
        c.Warned(std::string(pszSwitch) + " " + Trimmed(strValue) + " is past the last frame there is; " +
                 std::to_string(kFarthestFrame) + " is used");
}

bool ApplyStart(SSwitchContext& c, const std::string& strValue)
{
    c.settings.m_nOutputFirst = FrameIndex(strValue);
    c.settings.m_strStartTyped = Trimmed(strValue);
    c.settings.SetOverride(kOverrideFirstFrame);
    SayFrameLowered(c, "-start", strValue);
    return true;
}

bool ApplyEnd(SSwitchContext& c, const std::string& strValue)
{
    c.settings.m_nOutputLast = FrameIndex(strValue);
    c.settings.m_strEndTyped = Trimmed(strValue);
    c.settings.SetOverride(kOverrideLastFrame);
    SayFrameLowered(c, "-end", strValue);
    return true;
}

bool ApplyAlpha(SSwitchContext& c, const std::string& strValue)
{
    CRenderSettings& s = c.settings;
    const int nIndex = OutputTypeIndexOf(s.m_strExtension);
    if (nIndex == 0 || !OUTPUT_TYPES[nIndex - 1].bAlpha)
    {
        c.log.Log(kLogAlphaNotPossible);
        c.Corrected("-alpha is left out: " +
                    (s.m_strExtension.empty() ? std::string("an output without an extension")
                                              : "a ." + s.m_strExtension + " output") +
                    " keeps no alpha channel (" + AlphaExtensions() + " do)");
        return false;
    }
    c.bAlphaAccepted = true;
    s.m_bAlphaPossible = true;
    s.m_bSaveAlpha = true;
    std::string strLower = strValue;
    // "lp3"/"lpf" ask for the project's own threshold: the project read keeps its value.
    s.SetOverride(kOverrideAlphaThreshold, StrToLower(strLower) != "lp3" && strLower != "lpf");
    const long long nAsked = LeadingNumber(strValue);
    const int nShrink = int(std::clamp<long long>(nAsked, 0, kMaxShrink));
    if (nAsked != nShrink)
        c.Warned("-alpha " + Trimmed(strValue) + " is " + (nAsked < 0 ? "below 0" : "above 40") + "; " +
                 std::to_string(nShrink) + " is used");
    s.m_fAlphaThreshold = float(100 - nShrink) / 100.0f;
    // The window keeps the threshold as a shrink box and amount, and saving the settings
    // before the render derives the threshold from them again; they must say the same, or
    // the threshold given here would be lost.
    s.m_bShrink = nShrink > 0;
    s.m_nShrinkAmount = nShrink;
    return true;
}

bool ApplyRemove(SSwitchContext& c, const std::string&)
{
    c.settings.m_nKeepBlack = 0;
    c.settings.SetOverride(kOverrideKeepBlack);
    return true;
}

bool ApplyAlphaOver(SSwitchContext& c, const std::string&)
{
    c.settings.m_bAlphaOver = true;
    c.settings.SetOverride(kOverrideAlphaOver);
    return true;
}

bool SetFields(SSwitchContext& c, int nOn, int nUpperFirst)
{
    c.settings.m_nFieldRender = nOn;
    c.settings.SetOverride(kOverrideFieldRender);
    if (nOn)
    {
        c.settings.m_nUpperFirst = nUpperFirst;
        c.settings.SetOverride(kOverrideFieldOrder);
    }
    return true;
}

bool ApplyUpper(SSwitchContext& c, const std::string&)
{
    return SetFields(c, 1, 1);
}
bool ApplyLower(SSwitchContext& c, const std::string&)
{
    return SetFields(c, 1, 0);
}
bool ApplyNoFields(SSwitchContext& c, const std::string&)
{
    return SetFields(c, 0, 0);
}

bool SetBlur(SSwitchContext& c, int nOn, int nHighQuality)
{
    c.settings.m_nMotionBlur = nOn;
    // Turning blur off leaves the quality as it was; both bytes still win over the project.
    if (nOn)
        c.settings.m_nHQBlur = nHighQuality;
    c.settings.SetOverride(kOverrideMotionBlur);
    c.settings.SetOverride(kOverrideHQBlur);
    return true;
}

bool ApplyNoBlur(SSwitchContext& c, const std::string&)
{
    return SetBlur(c, 0, 0);
}
bool ApplyBlur(SSwitchContext& c, const std::string&)
{
    return SetBlur(c, 1, 0);
}
bool ApplyBlurHQ(SSwitchContext& c, const std::string&)
{
    return SetBlur(c, 1, 1);
}

bool ApplyLog(SSwitchContext& c, const std::string&)
{
    c.settings.m_bLog = true;
    c.log.OpenLog();
    return true;
}

bool ApplyLoadCompressor(SSwitchContext& c, const std::string& strValue)
{
    c.settings.m_strCompressorLoadPath = strValue;
    if (strValue != "none")
        c.settings.m_bCompressorLoad = true;
    return true;
}

bool ApplySaveCompressor(SSwitchContext& c, const std::string& strValue)
{
    c.settings.m_strCompressorSavePath = strValue;
    if (strValue != "none")
        c.settings.m_bCompressorSave = true;
    return true;
}

bool ApplySingle(SSwitchContext& c, const std::string&)
{
    if (c.settings.m_nFileType == kFileTypeMovie)
    {
        c.Warned("-single is left out: a movie holds every frame of the range");
        return false;
    }
    c.settings.m_bSingleImage = true;
    return true;
}

// In the order they are applied. Fields and blur are tested in a fixed order, so of
// "-blurhq -noblur" the later entry (-blurhq) wins whatever the order on the line
// (SayWhichCounts says so).
const SRenderSwitch SWITCHES[] = {
    {"-in", "none", false, EValue::kAny, ApplyIn},
    {"-out", "none", false, EValue::kAny, ApplyOut},
    {"-start", "1", false, EValue::kFrame, ApplyStart},
    {"-end", "120", false, EValue::kFrame, ApplyEnd},
    {"-alpha", "0", false, EValue::kShrink, ApplyAlpha},
    {"-remove", nullptr, true, EValue::kAny, ApplyRemove},
    {"-cnia", nullptr, true, EValue::kAny, ApplyAlphaOver},
    {"-upper", nullptr, false, EValue::kAny, ApplyUpper},
    {"-lower", nullptr, false, EValue::kAny, ApplyLower},
    {"-nofields", nullptr, false, EValue::kAny, ApplyNoFields},
    {"-noblur", nullptr, false, EValue::kAny, ApplyNoBlur},
    {"-blur", nullptr, false, EValue::kAny, ApplyBlur},
    {"-blurhq", nullptr, false, EValue::kAny, ApplyBlurHQ},
    {"-single", nullptr, false, EValue::kAny, ApplySingle},
    {"-log", nullptr, false, EValue::kAny, ApplyLog},
    {"-loadcompressorsettings", "none", false, EValue::kAny, ApplyLoadCompressor},
    {"-savecompressorsettings", "none", false, EValue::kAny, ApplySaveCompressor},
};

// A whole number as typed: blanks around it, an optional sign, at least one digit and nothing
// else. Its size does not matter here; FrameIndex clamps it.
bool IsWholeNumber(const std::string& strText)
{
    const size_t nFirst = strText.find_first_not_of(" \t");
    if (nFirst == std::string::npos)
        return false;
    const size_t nLast = strText.find_last_not_of(" \t");
    size_t i = nFirst;
    if (strText[i] == '+' || strText[i] == '-')
        ++i;
    if (i > nLast)
        return false;
    for (; i <= nLast; ++i)
        if (strText[i] < '0' || strText[i] > '9')
            return false;
    return true;
}

// Why a switch's value cannot be taken; empty when it can.
std::string RefusedValue(const SRenderSwitch& sw, const std::string& strValue)
{
    const std::string strGiven = strValue.empty() ? "none was given" : "\"" + strValue + "\" is not one";
    switch (sw.eValue)
    {
    case EValue::kAny:
        return {};
    case EValue::kFrame:
        if (IsWholeNumber(strValue))
            return {};
        return std::string(sw.pszSwitch) + " needs a frame number, counted from 1; " + strGiven;
    case EValue::kShrink: {
        std::string strLower = strValue;
        StrToLower(strLower);
        if (strValue.empty() || IsWholeNumber(strValue) || strLower == "lp3" || strLower == "lpf")
            return {};
        return std::string(sw.pszSwitch) + " needs a number from 0 to 40 (or lp3); " + strGiven;
    }
    }
    return {};
}

const char* const kFromLV = "-fromLV";

// Switches of which only one can take effect, in the order they are applied: the last given
// counts.
const std::vector<std::vector<std::string>> EXCLUSIVE_SWITCHES = {
    {"-upper", "-lower", "-nofields"},
    {"-noblur", "-blur", "-blurhq"},
};

// "-upper and -lower are both given; -lower counts": a line for each group of which more than
// one is on the line, since the order typed does not decide.
void SayWhichCounts(const CCmdLine& cmdLine, const SSwitchContext& context)
{
    for (const std::vector<std::string>& group : EXCLUSIVE_SWITCHES)
    {
        std::vector<std::string> given;
        for (const std::string& strSwitch : group)
            if (cmdLine.HasSwitch(strSwitch))
                given.push_back(strSwitch);
        if (given.size() < 2)
            continue;
        const std::string strBoth = given.size() == 2
                                        ? given[0] + " and " + given[1] + " are both given"
                                        : given[0] + ", " + given[1] + " and " + given[2] + " are all given";
        context.Warned(strBoth + "; " + given.back() + " counts (the later in the order " + group[0] + ", " +
                       group[1] + ", " + group[2] + ")");
    }
}
} // namespace

std::string UnknownSwitchWarning(const std::string& strSwitch)
{
    return strSwitch + " is not a switch LvRender knows; it was left out";
}

std::string OutputExtension(const std::string& strPath)
{
    const size_t nSlash = strPath.rfind('/');
    const std::string strName = nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
    const size_t nDot = strName.rfind('.');
    if (nDot == std::string::npos || nDot == 0)
        return {};
    return strName.substr(nDot + 1);
}

std::string RefusedSwitchValue(int argc, const char* const* argv)
{
    CCmdLine cmdLine(RenderSwitchNames());
    if (cmdLine.SplitLine(argc, argv) == 0 || !cmdLine.HasSwitch("-in") || !cmdLine.HasSwitch("-out"))
        return {};
    for (const SRenderSwitch& sw : SWITCHES)
    {
        if (!cmdLine.HasSwitch(sw.pszSwitch))
            continue;
        const std::string strWhy = RefusedValue(sw, cmdLine.GetSafeArgument(sw.pszSwitch, 0, ""));
        if (!strWhy.empty())
            return strWhy;
    }
    return {};
}

std::vector<std::string> UnknownSwitches(int argc, const char* const* argv)
{
    const std::vector<std::string> known = RenderSwitchNames();
    const CCmdLine cmdLine(known);
    std::vector<std::string> unknown;
    for (int i = 1; i < argc; ++i)
    {
        const std::string strArg = argv[i];
        // "-out -dash.png" names a file.
        if (i > 1 && cmdLine.IsNameAfter(argv[i - 1], strArg))
            continue;
        if (!CCmdLine::IsSwitch(strArg) || strArg == "--help" || strArg == "-h" ||
            std::find(known.begin(), known.end(), strArg) != known.end() ||
            std::find(unknown.begin(), unknown.end(), strArg) != unknown.end())
            continue;
        unknown.push_back(strArg);
    }
    return unknown;
}

SRenderRange RenderRangeOf(int nFirst, int nLast, bool bBatch)
{
    SRenderRange range{nFirst, nLast, false, false};
    if (range.nFirst < 0)
    {
        range.nFirst = 0;
        range.bFirstMoved = true;
    }
    if (range.nLast < range.nFirst)
    {
        // The farthest frame a switch gives has no frame after it: "-start 2147483647" is said
        // to use 2147483646, which must then be the last frame rendered, not the first of two.
        range.nLast = bBatch && range.nFirst < kFarthestFrame - 1 ? range.nFirst + 1 : range.nFirst;
        range.bLastMoved = true;
    }
    return range;
}

std::vector<std::string> RangeWarnings(const SRenderRange& range, int nAskedFirst, int nAskedLast,
                                       const CRenderSettings& s)
{
    // The typed text speaks for the frame only while the frame is still the one it gave: the
    // window's own range replaces it.
    const bool bStartTyped = !s.m_strStartTyped.empty() && FrameIndex(s.m_strStartTyped) == nAskedFirst;
    const bool bEndTyped = !s.m_strEndTyped.empty() && FrameIndex(s.m_strEndTyped) == nAskedLast;
    const std::string strFirst = std::to_string(int64_t(range.nFirst) + 1);
    const std::string strLast = std::to_string(int64_t(range.nLast) + 1);
    const std::string strRendered = range.nFirst == range.nLast
                                        ? "frame " + strFirst + " is rendered"
                                        : "frames " + strFirst + " to " + strLast + " are rendered";
    std::vector<std::string> arr;
    if (range.bFirstMoved)
        arr.push_back(bStartTyped
                          ? "-start " + s.m_strStartTyped + " is before frame 1; frame 1 is used"
                          : "the first frame to render was before frame 1; the render starts at frame 1");
    if (range.bLastMoved)
    {
        if (bEndTyped)
            arr.push_back("-end " + s.m_strEndTyped + " is before the first frame, " + strFirst + "; " +
                          strLast + " is used: " + strRendered);
        else if (bStartTyped)
            // The last frame came from the project, not from the line.
            arr.push_back("the project's last frame, " + std::to_string(int64_t(nAskedLast) + 1) +
                          ", is before -start " + s.m_strStartTyped + "; " + strRendered);
        else
            arr.push_back("the last frame to render was before the first, " + strFirst + "; " + strRendered);
    }
    return arr;
}

std::string SingleStillWarning(const SRenderRange& range, int nAskedFirst, int nAskedLast,
                               const CRenderSettings& s)
{
    if (range.nLast <= range.nFirst)
        return {};
    const bool bStartTyped = !s.m_strStartTyped.empty() && FrameIndex(s.m_strStartTyped) == nAskedFirst;
    const bool bEndTyped = !s.m_strEndTyped.empty() && FrameIndex(s.m_strEndTyped) == nAskedLast;
    const std::string strFirst = std::to_string(int64_t(range.nFirst) + 1);
    const std::string strLast = std::to_string(int64_t(range.nLast) + 1);
    if (bEndTyped)
        return "-single writes one still: frames " + strFirst + " to " + strLast + " were asked for; frame " +
               strFirst + " is rendered";
    // -start alone asked for its frame, which is the one rendered: nothing to say.
    if (bStartTyped)
        return {};
    return "-single writes one still: frame " + strFirst + ", the first of the project's frames " + strFirst +
           " to " + strLast + ", is rendered";
}

std::vector<std::string> RenderSwitchNames()
{
    std::vector<std::string> names;
    for (const SRenderSwitch& sw : SWITCHES)
        names.emplace_back(sw.pszSwitch);
    names.emplace_back(kFromLV);
    return names;
}

bool ParseCommandLine(int argc, const char* const* argv, CRenderSettings& settings, CRenderLog& log,
                      std::vector<std::string>* pCorrections)
{
    CCmdLine cmdLine(RenderSwitchNames());
    if (cmdLine.SplitLine(argc, argv) == 0)
        return false;
    log.Log(kLogRenderStarted);
    if (!cmdLine.HasSwitch("-in") || !cmdLine.HasSwitch("-out"))
        return false;

    SSwitchContext context{settings, log, false, pCorrections};
    // Only the first of a switch typed twice counts; each later one is said, with the value
    // that is used instead. A switch LvRender does not know is said on its own.
    for (const CCmdLine::SRepeat& repeat : cmdLine.Repeats())
    {
        const auto sw =
            std::find_if(std::begin(SWITCHES), std::end(SWITCHES),
                         [&](const SRenderSwitch& known) { return repeat.strSwitch == known.pszSwitch; });
        if (repeat.strSwitch == kFromLV)
            context.Warned("-fromLV is given more than once; the repeat changes nothing");
        if (sw == std::end(SWITCHES))
            continue;
        if (!sw->pszDefault)
            context.Warned(repeat.strSwitch + " is given more than once; the repeat changes nothing");
        else
        {
            const std::string strFirst = cmdLine.GetSafeArgument(repeat.strSwitch, 0, "");
            context.Warned(repeat.strSwitch + " is given more than once: " +
                           (repeat.strValue.empty() ? std::string("the repeat, without a value,")
                                                    : "the repeat's value, " + repeat.strValue + ",") +
                           " is left out, and " +
                           (strFirst.empty() ? std::string("the first, without a value,")
                                             : "the first value, " + strFirst + ",") +
                           " is used");
        }
    }
    // Said on standard error before the line is read (main); the log keeps them as well.
    for (const std::string& strSwitch : UnknownSwitches(argc, argv))
        log.LogText("warning: " + UnknownSwitchWarning(strSwitch));
    SayWhichCounts(cmdLine, context);
    for (const SRenderSwitch& sw : SWITCHES)
    {
        if (!cmdLine.HasSwitch(sw.pszSwitch) || (sw.bNeedsAlpha && !context.bAlphaAccepted))
            continue;
        const std::string strValue =
            cmdLine.GetSafeArgument(sw.pszSwitch, 0, sw.pszDefault ? sw.pszDefault : "");
        if (!sw.pfnApply(context, strValue))
            continue;
        if (sw.pszDefault && cmdLine.GetArgumentCount(sw.pszSwitch) > 1)
        {
            log.Log(kLogExtraArguments);
            std::string strRest;
            for (int i = 1; i < cmdLine.GetArgumentCount(sw.pszSwitch); ++i)
                strRest += (i > 1 ? " " : "") + cmdLine.GetSafeArgument(sw.pszSwitch, i, "");
            context.Corrected(std::string(sw.pszSwitch) + " takes one value; the rest (" + strRest +
                              ") is left out");
        }
    }

    // Without -fromLV every run is unattended; the authoring application waits only for
    // movies, so its image renders keep the window's choices live.
    if (!cmdLine.HasSwitch(kFromLV))
        settings.m_bBatch = true;
    else
    {
        settings.m_bFromLV = true;
        if (settings.m_nFileType == kFileTypeMovie)
            settings.m_bBatch = true;
    }
    return true;
}
