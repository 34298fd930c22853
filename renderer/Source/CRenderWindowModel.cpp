/*
 * Applies the window's control messages to the shared render settings, and saves or restores those
 * settings as a file. A message is looked up in a table and passed to a handler, which stores the
 * value, marks its override byte if the choice has to win over a later project read, and then
 * updates the values that depend on it. The order of those updates matters: the file type decides
 * whether alpha is possible, that decides whether alpha may be saved, and that decides whether the
 * threshold follows the shrink controls.
 */
#include "CRenderWindowModel.h"

#include "CHostServices.h"
#include "CRenderSettingsFile.h"
#include "RenderStartUp.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kMinImageQuality = 1;
constexpr int kMaxImageQuality = 5;

// Output types that can carry alpha in the window; the command line's -alpha uses the
// shorter list of the output-type table.
const uint32_t ALPHA_TYPES[] = {OutputTypeCode("TPIC"), OutputTypeCode("PICT"), OutputTypeCode("PNGf"),
                                OutputTypeCode("TIFF"), OutputTypeCode(".SGI")};
} // namespace

struct SWindowMessages
{
    // UpdateButtons may take the choice back when alpha is not possible, so it runs before
    // SyncThreshold, which acts only while save alpha is on.
    static void SaveAlpha(CRenderWindowModel& m, int v)
    {
        m.m_settings.m_bSaveAlpha = v != 0;
        m.UpdateButtons();
        m.SyncThreshold();
    }
    // The override byte is set even when save alpha is off and SyncThreshold leaves the threshold
    // alone.
    static void Shrink(CRenderWindowModel& m, int v)
    {
        m.m_settings.m_bShrink = v != 0;
        m.UpdateButtons();
        m.m_settings.SetOverride(kOverrideAlphaThreshold);
        m.SyncThreshold();
    }
    // The amount is kept even while shrinking or save alpha is off, and enters the threshold at
    // the first sync with both on.
    static void ShrinkAmount(CRenderWindowModel& m, int v)
    {
        m.m_settings.m_nShrinkAmount = v;
        m.m_settings.SetOverride(kOverrideAlphaThreshold);
        m.SyncThreshold();
    }
    // The box says remove and the setting says keep, so the value is inverted: a ticked box stores
    // 0.
    static void RemoveBlack(CRenderWindowModel& m, int v)
    {
        m.m_settings.m_nKeepBlack = v ? 0 : 1;
        m.m_settings.SetOverride(kOverrideKeepBlack);
    }
    static void AlphaOver(CRenderWindowModel& m, int v)
    {
        m.m_settings.m_bAlphaOver = v != 0;
        m.m_settings.SetOverride(kOverrideAlphaOver);
    }
    static void Preview(CRenderWindowModel& m, int v) { m.m_settings.m_bPreview = v != 0; }
    static void Log(CRenderWindowModel& m, int v) { m.m_settings.m_bLog = v != 0; }
    static void RestoreLast(CRenderWindowModel& m, int v) { m.m_settings.m_bRestoreLast = v != 0; }
    // The window counts frames from 1 and the settings from 0, so 25 is stored as 24. Play and
    // output frame move together, as they do in ApplyOverrides.
    static void FirstFrame(CRenderWindowModel& m, int v)
    {
        m.m_settings.m_nPlayFirst = m.m_settings.m_nOutputFirst = v - 1;
        m.m_settings.SetOverride(kOverrideFirstFrame);
    }
    static void LastFrame(CRenderWindowModel& m, int v)
    {
        m.m_settings.m_nPlayLast = m.m_settings.m_nOutputLast = v - 1;
        m.m_settings.SetOverride(kOverrideLastFrame);
    }
    // With fields off, the order is neither changed nor marked, so a project read later can still
    // bring its own.
    static void Fields(CRenderWindowModel& m, int nOn, int nUpper)
    {
        m.m_settings.m_nFieldRender = nOn;
        m.m_settings.SetOverride(kOverrideFieldRender);
        if (nOn)
        {
            m.m_settings.m_nUpperFirst = nUpper;
            m.m_settings.SetOverride(kOverrideFieldOrder);
        }
        m.UpdateButtons();
    }
    // Both values are written and marked on every call, so choosing "off" also clears the
    // high-quality flag and keeps a project from turning either back on.
    static void Blur(CRenderWindowModel& m, int nOn, int nHQ)
    {
        m.m_settings.m_nMotionBlur = nOn;
        m.m_settings.m_nHQBlur = nHQ;
        m.m_settings.SetOverride(kOverrideMotionBlur);
        m.m_settings.SetOverride(kOverrideHQBlur);
        m.UpdateButtons();
    }
    static void OutputType(CRenderWindowModel& m, int v)
    {
        // The type of a batch run comes only from the output's extension.
        if (m.m_settings.m_bBatch)
            return;
        // These three calls depend on each other in this order: the first sets the file type, the
        // second reads it to set m_bAlphaPossible, and the third drops save alpha if that is now
        // false.
        m.SetOutputType(v);
        m.UpdateAlphaPossible(std::nullopt);
        m.UpdateButtons();
    }
};

namespace
{
struct SMessage
{
    uint32_t nCode;
    bool bRadio; // a radio button acts only when it is chosen
    void (*pfnHandle)(CRenderWindowModel&, int);
};

using W = SWindowMessages;
// Several codes may share a handler, as the two for the first frame do. Each radio button has its
// own entry, whose lambda supplies the fixed mode. The lambdas capture nothing, which is what lets
// them convert to the plain function pointer.
const SMessage MESSAGES[] = {
    {PaneCode("chal"), false, W::SaveAlpha},
    {PaneCode("chsh"), false, W::Shrink},
    {PaneCode("slds"), false, W::ShrinkAmount},
    {PaneCode("chrb"), false, W::RemoveBlack},
    {PaneCode("chcn"), false, W::AlphaOver},
    {PaneCode("chpv"), false, W::Preview},
    {PaneCode("chlg"), false, W::Log},
    {PaneCode("chsl"), false, W::RestoreLast},
    {PaneCode("spsf"), false, W::FirstFrame},
    {PaneCode("edsf"), false, W::FirstFrame},
    {PaneCode("spef"), false, W::LastFrame},
    {PaneCode("edef"), false, W::LastFrame},
    {PaneCode("rdfo"), true, [](CRenderWindowModel& m, int) { W::Fields(m, 0, 0); }},
    {PaneCode("rdfu"), true, [](CRenderWindowModel& m, int) { W::Fields(m, 1, 1); }},
    {PaneCode("rdfl"), true, [](CRenderWindowModel& m, int) { W::Fields(m, 1, 0); }},
    {PaneCode("rdbo"), true, [](CRenderWindowModel& m, int) { W::Blur(m, 0, 0); }},
    {PaneCode("rdbr"), true, [](CRenderWindowModel& m, int) { W::Blur(m, 1, 0); }},
    {PaneCode("rdbh"), true, [](CRenderWindowModel& m, int) { W::Blur(m, 1, 1); }},
    {PaneCode("lsst"), false, W::OutputType},
};
} // namespace

// The result tells whether the code is known, not whether a setting changed.
bool CRenderWindowModel::HandleMessage(uint32_t nMessage, int nValue)
{
    for (const SMessage& message : MESSAGES)
    {
        if (message.nCode != nMessage)
            continue;
        // A radio button reported with 0 is skipped but still counts as handled. Without this
        // test, "rdfo" being switched off would itself turn field rendering off.
        if (!message.bRadio || nValue)
            message.pfnHandle(*this, nValue);
        return true;
    }
    return false;
}

// Index and file type are set together so that they always name the same table entry: 9 takes
// OUTPUT_TYPES[8], the TIFF type, while 0 or 12 falls back to 1.
void CRenderWindowModel::SetOutputType(int nIndex)
{
    // Any item outside the list stands for the movie.
    if (nIndex < 1 || nIndex > kOutputTypeCount)
        nIndex = 1;
    m_settings.m_nOutputType = nIndex;
    m_settings.m_nFileType = OUTPUT_TYPES[nIndex - 1].nFileType;
}

// For a movie the answer depends on the codec, so it has to come from the caller; without one the
// previous answer stays. For the other types the list decides, which lets PICT through and refuses
// BMP, JPEG and PSD.
void CRenderWindowModel::UpdateAlphaPossible(std::optional<bool> bMovieCodecAlpha)
{
    if (m_settings.m_nFileType == kFileTypeMovie)
    {
        if (bMovieCodecAlpha)
            m_settings.m_bAlphaPossible = *bMovieCodecAlpha;
        return;
    }
    m_settings.m_bAlphaPossible = std::find(std::begin(ALPHA_TYPES), std::end(ALPHA_TYPES),
                                            m_settings.m_nFileType) != std::end(ALPHA_TYPES);
}

// This works in one direction only: when alpha becomes possible again, save alpha stays off until
// it is chosen anew.
void CRenderWindowModel::UpdateButtons()
{
    if (!m_settings.m_bAlphaPossible)
        m_settings.m_bSaveAlpha = false;
}

// Adding a half before cutting rounds to the nearest percent, so a product just under a whole
// number does not lose one. A threshold of 0.8 gives 80.5, cut to 80, and so a shrink of 20.
int CRenderWindowModel::ShrinkAmountOf(float fThreshold)
{
    return 100 - int(std::trunc(100.0f * fThreshold + 0.5f));
}

void CRenderWindowModel::ShowThreshold()
{
    m_settings.m_nShrinkAmount = ShrinkAmountOf(m_settings.m_fAlphaThreshold);
}

// The reverse of ShowThreshold: a shrink of 20 gives 80 / 100 = 0.8, and with shrinking off the
// result is 1.0. While save alpha is off the threshold is left alone, whatever the controls say.
void CRenderWindowModel::SyncThreshold()
{
    if (m_settings.m_bSaveAlpha)
        m_settings.m_fAlphaThreshold =
            float(100 - (m_settings.m_bShrink ? m_settings.m_nShrinkAmount : 0)) / 100.0f;
}

bool CRenderWindowModel::SaveSettings(const std::string& strPath, std::string& strError) const
{
    return WriteRenderSettingsFile(strPath, m_settings, strError);
}

std::string CRenderWindowModel::SettingsPathMessage(const std::string& strPath, const std::string& strWhy,
                                                    const std::string& strWhat)
{
    if (strPath.empty())
        return "The settings name no " + strWhat + ". Choose one before rendering.";
    std::string strText = "The settings' " + strWhat + " cannot be used: " + strWhy + ".";
    strText += "\rChoose the " + strWhat + " again before rendering.";
    return strText;
}

// False means only that the file could not be read or decoded, and then no setting has changed. An
// unusable project or output path still gives true, with a message and its readiness byte off. The
// project is loaded before the file's values are stored, so those values replace what the project
// brought.
bool CRenderWindowModel::LoadSettings(const std::string& strPath, const ProjectLoader& loadProject,
                                      std::string& strError)
{
    SRenderSettingsRecord r;
    if (!ReadRenderSettingsFile(strPath, r, strError))
        return false;
    CRenderSettings& s = m_settings;
    m_bRangeAwaitsProject = false;

    s.m_strProjectPath = r.strProjectPath;
    const std::optional<std::filesystem::path> project = ResolveInputPath(r.strProjectPath);
    // A path that no longer resolves leaves nothing chosen: Render must not run on a project
    // or an output the window no longer shows.
    if (!project)
    {
        // A project moved or renamed since the settings were saved is the usual case: the reason
        // and the path say which, and what to do.
        AfxMessageBox(
            SettingsPathMessage(r.strProjectPath, DescribeBadInputPath(r.strProjectPath), "project").c_str(),
            kMsgBoxOKCancel);
        s.m_strProjectPath.clear();
        s.m_bProjectLoaded = false;
    }
    else if (loadProject && !loadProject(*project))
        s.m_bProjectLoaded = false;

    s.m_strOutputPath = r.strOutputPath;
    // Types 2 to 9 are stills. Index 1 and anything out of range count as a movie, the same
    // reading SetOutputType gives them further down.
    const bool bStills = r.nOutputType >= 2 && r.nOutputType <= uint32_t(kOutputTypeCount);
    const bool bOutput = ResolveOutputPath(r.strOutputPath, bStills).has_value();
    if (!bOutput)
    {
        // The button pressed is not looked at, so the load goes on after either answer.
        AfxMessageBox(
            SettingsPathMessage(r.strOutputPath, DescribeBadOutputPath(r.strOutputPath, bStills), "output")
                .c_str(),
            kMsgBoxOKCancel);
        s.m_strOutputPath.clear();
    }
    s.m_bOutputChosen = bOutput;
    UpdateButtons();

    // The cast brings back a negative frame that was stored as an unsigned value.
    s.m_nPlayFirst = int32_t(r.nPlayFirst);
    s.m_nPlayLast = int32_t(r.nPlayLast);
    s.m_nFieldRender = r.nFieldRender != 0;
    s.m_nUpperFirst = r.nUpperFirst != 0;
    s.m_nMotionBlur = r.nMotionBlur != 0;
    s.m_nHQBlur = r.nHQBlur != 0;
    s.m_bSaveAlpha = r.bSaveAlpha != 0;
    s.m_nKeepBlack = r.nKeepBlack != 0;
    s.m_bShrink = r.bShrink != 0;
    // A NaN or infinity in the file must not reach ShrinkAmountOf, where converting it to int
    // would be undefined.
    s.m_fAlphaThreshold = std::isfinite(r.fAlphaThreshold) ? r.fAlphaThreshold : 1.0f;
    s.m_bAlphaOver = r.bAlphaOver != 0;
    s.m_bPreview = r.bPreview != 0;
    s.m_bLog = r.bLog != 0;
    // Limiting the value while it is still unsigned turns 4000000000 into 10, which SetOutputType
    // treats as outside the list and makes the movie.
    SetOutputType(int(std::min<uint32_t>(r.nOutputType, kOutputTypeCount + 1)));
    s.m_nImageQuality = int(std::clamp<uint32_t>(r.nImageQuality, kMinImageQuality, kMaxImageQuality));
    // A file without compressor settings leaves the kept ones alone.
    if (r.bHasCompressor)
        s.m_arrCompressorSettings = std::move(r.arrCompressor);

    // The file holds only the play range, so the output range is taken from it.
    s.m_nOutputFirst = s.m_nPlayFirst;
    s.m_nOutputLast = s.m_nPlayLast;
    // Every override byte is set, so a project read after this gets the file's values put back by
    // ApplyOverrides, unless some bytes are cleared first.
    for (int e = 0; e < kOverrideCount; ++e)
        s.SetOverride(EOverride(e));
    // The amount is worked out from the loaded threshold. Calling SyncThreshold here instead would
    // overwrite that threshold using the old amount.
    ShowThreshold();
    // Save alpha was taken from the file after the first call, so it has to be tested against
    // m_bAlphaPossible again.
    UpdateButtons();
    // Set only now, when the outcome of the project load is known: without a loaded project, the
    // range from the file still has none to belong to.
    m_bRangeAwaitsProject = !s.m_bProjectLoaded;
    return true;
}
