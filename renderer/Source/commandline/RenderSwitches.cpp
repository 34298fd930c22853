#include "RenderSwitches.h"

#include <algorithm>
#include <climits>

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
// 0 when there are none), but saturating instead of overflowing.
int LeadingInt(const std::string& strText)
{
    size_t i = 0;
    while (i < strText.size() && (strText[i] == ' ' || (strText[i] >= '\t' && strText[i] <= '\r')))
        ++i;
    bool bNegative = false;
    if (i < strText.size() && (strText[i] == '+' || strText[i] == '-'))
        bNegative = strText[i++] == '-';
    long long n = 0;
    for (; i < strText.size() && strText[i] >= '0' && strText[i] <= '9'; ++i)
        n = std::min<long long>(n * 10 + (strText[i] - '0'), INT_MAX + 1LL);
    n = bNegative ? -n : n;
    return int(std::clamp<long long>(n, INT_MIN, INT_MAX));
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

bool ApplyOut(SSwitchContext& c, const std::string& strValue)
{
    c.settings.m_strOutputPath = strValue;
    SetOutputType(c.settings, strValue);
    return true;
}

bool ApplyStart(SSwitchContext& c, const std::string& strValue)
{
    c.settings.m_nOutputFirst = LeadingInt(strValue) - 1;
    c.settings.SetOverride(kOverrideFirstFrame);
    return true;
}

bool ApplyEnd(SSwitchContext& c, const std::string& strValue)
{
    c.settings.m_nOutputLast = LeadingInt(strValue) - 1;
    c.settings.SetOverride(kOverrideLastFrame);
    return true;
}

bool ApplyAlpha(SSwitchContext& c, const std::string& strValue)
{
    CRenderSettings& s = c.settings;
    const int nIndex = OutputTypeIndexOf(s.m_strExtension);
    if (nIndex == 0 || !OUTPUT_TYPES[nIndex - 1].bAlpha)
    {
        c.log.Log(kLogAlphaNotPossible);
        return false;
    }
    c.bAlphaAccepted = true;
    s.m_bAlphaPossible = true;
    s.m_bSaveAlpha = true;
    std::string strLower = strValue;
    // "lp3"/"lpf" ask for the project's own threshold: the project read keeps its value.
    s.SetOverride(kOverrideAlphaThreshold, StrToLower(strLower) != "lp3" && strLower != "lpf");
    const int nShrink = std::clamp(LeadingInt(strValue), 0, kMaxShrink);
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

// In the order they are applied. Fields and blur are tested in a fixed order, so of
// "-blurhq -noblur" the later entry (-blurhq) wins whatever the order on the line.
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
    {"-log", nullptr, false, EValue::kAny, ApplyLog},
    {"-loadcompressorsettings", "none", false, EValue::kAny, ApplyLoadCompressor},
    {"-savecompressorsettings", "none", false, EValue::kAny, ApplySaveCompressor},
};

// A whole number as typed: blanks around it, an optional sign, at least one digit and nothing
// else. Its size does not matter here; LeadingInt saturates it.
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
} // namespace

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
    CCmdLine cmdLine;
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

std::vector<std::string> RenderSwitchNames()
{
    std::vector<std::string> names;
    for (const SRenderSwitch& sw : SWITCHES)
        names.emplace_back(sw.pszSwitch);
    names.emplace_back(kFromLV);
    return names;
}

bool ParseCommandLine(int argc, const char* const* argv, CRenderSettings& settings, CRenderLog& log)
{
    CCmdLine cmdLine;
    if (cmdLine.SplitLine(argc, argv) == 0)
        return false;
    log.Log(kLogRenderStarted);
    if (!cmdLine.HasSwitch("-in") || !cmdLine.HasSwitch("-out"))
        return false;

    SSwitchContext context{settings, log, false};
    for (const SRenderSwitch& sw : SWITCHES)
    {
        if (!cmdLine.HasSwitch(sw.pszSwitch) || (sw.bNeedsAlpha && !context.bAlphaAccepted))
            continue;
        const std::string strValue =
            cmdLine.GetSafeArgument(sw.pszSwitch, 0, sw.pszDefault ? sw.pszDefault : "");
        if (!sw.pfnApply(context, strValue))
            continue;
        if (sw.pszDefault && cmdLine.GetArgumentCount(sw.pszSwitch) > 1)
            log.Log(kLogExtraArguments);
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
