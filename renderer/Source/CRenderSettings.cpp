/*
 * Finds the output type for an extension and keeps the shared settings consistent across a reset
 * and a project read. Around a project read the override bytes decide the outcome: a set byte lets
 * ApplyOverrides put back the earlier value, a cleared one leaves the project's value in place.
 */
#include "CRenderSettings.h"

// Only ASCII letters are lowered, so the result does not depend on the locale. "TIF" becomes
// "tif", matches at position 8 and gives 9, while "tiff" matches nothing and gives 0.
int OutputTypeIndexOf(const std::string& strExtension)
{
    // "frames.TIF" is a still sequence, not a movie under a still's name.
    std::string lower = strExtension;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    for (int i = 0; i < kOutputTypeCount; ++i)
        if (lower == OUTPUT_TYPES[i].pszExtension)
            return i + 1;
    return 0;
}

void CRenderSettings::ResetVars()
{
    // Paths, preferences and the project's own facts survive a reset; every choice goes.
    const CRenderSettings fresh;
    // The values below come from a default-built object, so the member initialisers stay the one
    // place that defines them. A field not named in this list keeps its current value.
    m_strProjectPath.clear();
    m_strOutputPath.clear();
    m_bCompressorLoad = fresh.m_bCompressorLoad;
    m_bCompressorSave = fresh.m_bCompressorSave;
    m_nPlayFirst = fresh.m_nPlayFirst;
    m_nPlayLast = fresh.m_nPlayLast;
    m_nOutputFirst = fresh.m_nOutputFirst;
    m_nOutputLast = fresh.m_nOutputLast;
    m_strStartTyped.clear();
    m_strEndTyped.clear();
    m_nOutputType = fresh.m_nOutputType;
    m_nImageQuality = fresh.m_nImageQuality;
    m_bSaveAlpha = fresh.m_bSaveAlpha;
    m_bAlphaPossible = fresh.m_bAlphaPossible;
    m_bShrink = fresh.m_bShrink;
    m_fAlphaThreshold = fresh.m_fAlphaThreshold;
    m_nKeepBlack = fresh.m_nKeepBlack;
    m_nFieldRender = fresh.m_nFieldRender;
    m_nUpperFirst = fresh.m_nUpperFirst;
    m_bLog = fresh.m_bLog;
    m_bPreview = fresh.m_bPreview;
    m_bBatch = fresh.m_bBatch;
    m_bRestoreLast = fresh.m_bRestoreLast;
    m_bProjectLoaded = fresh.m_bProjectLoaded;
    m_bOutputChosen = fresh.m_bOutputChosen;
    m_arrCompressorSettings.clear();
    ClearOverrides();
}

void CRenderSettings::ClearProjectOverrides()
{
    SetOverride(kOverrideFirstFrame, false);
    SetOverride(kOverrideLastFrame, false);
    SetOverride(kOverrideAlphaThreshold, false);
}

// The bytes tested are this object's own, not those of the remembered copy, so the project read in
// between must leave them alone.
void CRenderSettings::ApplyOverrides(const CRenderSettings& remembered)
{
    // Play and output frame both take the remembered output frame: with 10 remembered, both start
    // at 10 whatever the project brought. The last frame has its own byte and may still be the
    // project's.
    if (HasOverride(kOverrideFirstFrame))
        m_nPlayFirst = m_nOutputFirst = remembered.m_nOutputFirst;
    if (HasOverride(kOverrideLastFrame))
        m_nPlayLast = m_nOutputLast = remembered.m_nOutputLast;
    if (HasOverride(kOverrideAlphaThreshold))
        m_fAlphaThreshold = remembered.m_fAlphaThreshold;
    if (HasOverride(kOverrideAlphaOver))
        m_bAlphaOver = remembered.m_bAlphaOver;
    if (HasOverride(kOverrideHQBlur))
        m_nHQBlur = remembered.m_nHQBlur;
    if (HasOverride(kOverrideMotionBlur))
        m_nMotionBlur = remembered.m_nMotionBlur;
    if (HasOverride(kOverrideFieldRender))
        m_nFieldRender = remembered.m_nFieldRender;
    if (HasOverride(kOverrideFieldOrder))
        m_nUpperFirst = remembered.m_nUpperFirst;
}
