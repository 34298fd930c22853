// The renderer's shared state: what the command line, the window, the render-settings file
// and the render loop all read and write. One object lives for the whole run; the parser
// fills it, the project reader takes it as the values to keep (through the override bytes),
// and the render loop reads it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Four-character file type codes, built the way every other four-character code is.
constexpr uint32_t OutputTypeCode(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// One output type: its index is its position in OUTPUT_TYPES plus 1 (1 movie .. 9 TIFF).
struct SOutputType
{
    const char* pszExtension; // without the dot, as compared with the typed extension
    uint32_t nFileType;
    bool bAlpha; // the type can carry an alpha channel
};

inline constexpr int kOutputTypeCount = 9;
inline constexpr SOutputType OUTPUT_TYPES[kOutputTypeCount] = {
    {"mov", OutputTypeCode("MooV"), true},  {"bmp", OutputTypeCode("BMPf"), false},
    {"jpg", OutputTypeCode("JPEG"), false}, {"pct", OutputTypeCode("PICT"), false},
    {"png", OutputTypeCode("PNGf"), true},  {"psd", OutputTypeCode("8BPS"), false},
    {"sgi", OutputTypeCode(".SGI"), true},  {"tga", OutputTypeCode("TPIC"), true},
    {"tif", OutputTypeCode("TIFF"), true},
};
inline constexpr uint32_t kFileTypeMovie = OutputTypeCode("MooV");

// Index 1..9 of an extension (case-sensitive, as typed), 0 when it is none of the nine.
int OutputTypeIndexOf(const std::string& strExtension);

// The choices that win over a project read later in the same run, one byte each.
enum EOverride
{
    kOverrideAlphaThreshold,
    kOverrideKeepBlack,
    kOverrideFieldRender,
    kOverrideFieldOrder,
    kOverrideMotionBlur,
    kOverrideHQBlur,
    kOverrideFirstFrame,
    kOverrideLastFrame,
    kOverrideAlphaOver,
    kOverrideCount
};

struct CRenderSettings
{
    // Back to a fresh window's state (the window's "Clear settings" does the same).
    void ResetVars();

    bool HasOverride(EOverride e) const { return m_arrOverride[e]; }
    void SetOverride(EOverride e, bool b = true) { m_arrOverride[e] = b; }
    void ClearOverrides() { m_arrOverride.fill(false); }

    // A project chosen anew brings its own range and threshold; the load clears these three
    // so that only choices made after it win.
    void ClearProjectOverrides();

    // After a project read: every value whose override byte is set goes back to the value
    // remembered from before the read (frames, threshold, alpha-over, blur, fields; keep
    // black is not in a project, so the read never touches it).
    void ApplyOverrides(const CRenderSettings& remembered);

    // Paths. The project and output paths are "none" once a render-run command line was read
    // without them; the compressor paths stay "none" unless given.
    std::string m_strProjectPath;
    std::string m_strOutputPath;
    std::string m_strSettingsPath;
    std::string m_strCompressorLoadPath = "none";
    std::string m_strCompressorSavePath = "none";
    bool m_bCompressorLoad = false;
    bool m_bCompressorSave = false;

    // Frames, 0-based.
    int m_nPlayFirst = 0;
    int m_nPlayLast = 0;
    int m_nOutputFirst = 0;
    int m_nOutputLast = 0;
    // -start and -end as typed (blanks around them cut), so that a range the render adjusts is
    // said in the user's own words; empty when the switch was not on the line.
    std::string m_strStartTyped;
    std::string m_strEndTyped;

    // Output. m_nOutputType is the index 1..9; m_nFileType the four-character type actually
    // written, which an unknown extension leaves as it was; m_strExtension the output's
    // extension as typed (at most 255 characters).
    int m_nOutputType = 1;
    uint32_t m_nFileType = kFileTypeMovie;
    std::string m_strExtension;
    int m_nImageQuality = 4; // 1..5

    // Alpha. The threshold is (100 - shrink) / 100; the shrink byte and amount are the
    // window's view of it and must agree with it, or saving the settings would change it.
    bool m_bSaveAlpha = false;
    bool m_bAlphaPossible = false;
    bool m_bShrink = false;
    int m_nShrinkAmount = 0; // percent
    float m_fAlphaThreshold = 1.0f;
    bool m_bAlphaOver = false; // particles blend over one another in the alpha pass
    int m_nKeepBlack = 1;

    // Fields and motion blur.
    int m_nFieldRender = 0;
    int m_nUpperFirst = 0;
    int m_nMotionBlur = 0;
    int m_nHQBlur = 0;
    int m_nBlurSubFrames = 4;

    // Project facts the render log reports.
    int m_nStageWidth = 0;
    int m_nStageHeight = 0;

    // Read-back offsets and the two options of the line-adjust dialog (preferences).
    int m_nReadOffsetX = 0;
    int m_nReadOffsetY = 0;
    bool m_bLineAdjustA = false;
    bool m_bLineAdjustB = false;

    // The movie compressor's settings in their file form (see CompressorSettings.h); empty
    // while none are kept.
    std::vector<uint8_t> m_arrCompressorSettings;

    // The window's two readiness bytes: Render needs both.
    bool m_bProjectLoaded = false;
    bool m_bOutputChosen = false;

    // The run.
    bool m_bLog = false;
    bool m_bBatch = false;  // unattended: no frame range questions, the type pop-up is ignored
    bool m_bFromLV = false; // started by the authoring application: the window comes to the front
    // -single: the one still is written under the output's own name, without a number, as
    // Lumivora's "Current frame only" writes it.
    bool m_bSingleImage = false;
    bool m_bPreview = true;
    bool m_bRestoreLast = false;
    bool m_bAppendExtension = true;
    bool m_bHardwareGL = true;

    std::array<bool, kOverrideCount> m_arrOverride{};
};
