// The project-wide settings the project settings dialog edits (its working values), where
// they come from and go back to, and the project-settings text file (.lps) that carries them
// from one project to another. Nothing here knows a widget.
#pragma once

#include <cstdio>
#include <string>

#include "CLvString.h"

class CLvGlobal;
class CLvStringArray;
class CStageModel;

// The stage view's own display values, which live outside the stage model.
struct SStageGuides
{
    int m_bCropGuideA = 0;   // film-format frame "Academy"
    int m_bCropGuideB = 0;   // film-format frame "35 mm"
    int m_bLeftMatte = 0;    // film-format frame "CinemaScope"
    int m_nOverlayShift = 0; // vertical offset of the safe-area and format frames
};

// What the dialog needs of the stage view; the stage view implements it, tests fake it.
class IProjectSettingsStage
{
public:
    virtual ~IProjectSettingsStage() = default;
    virtual CStageModel& GetStageModel() = 0;
    virtual SStageGuides GetGuides() const = 0;
    virtual void SetGuides(const SStageGuides& guides) = 0;
    // The accumulation buffer is too small for high-quality blur.
    virtual bool IsAccumWeak() const = 0;
};

// Ranges of the dialog's controls; values loaded from a file are kept inside them.
constexpr int kMinStageArrows = 1;
constexpr int kMaxStageArrows = 8192;
constexpr int kMinBlurSlider = 1;  // tenths: 10%
constexpr int kMaxBlurSlider = 20; // 200%
constexpr int kMaxBlurSubFrames = 64;
constexpr int kMaxOverlayShift = 500;

class CProjectSettings
{
public:
    int m_nFps = 30;
    int m_nStageWidth = 640;
    int m_nStageHeight = 480;
    int m_nBlurFrames = 4;
    int m_nBlurLength10 = 10;
    int m_nBlurAlpha10 = 10;
    unsigned char m_bBlur = 0;
    unsigned char m_bBlurPreview = 0;
    int m_nFpsHundredths = 0;
    int m_nBgColor[3] = {};
    int m_nOverlayAColor[3] = {};
    int m_nOverlayBColor[3] = {};
    int m_nSafeColor[3] = {};
    int m_nHQBlur = 0;
    float m_fOverlayA = 1.0f;
    float m_fOverlayB = 1.0f;
    int m_bOverlayA = 0;
    int m_bOverlayB = 0;
    int m_bFormatAc = 0;
    int m_bFormat35 = 0;
    int m_bFormatCs = 0;
    int m_nYOffset = 0;
    int m_bFields = 0;
    int m_bUpperFirst = 0;
    int m_bSafeAreas = 0;
    int m_bStageOption = 0;

    // The settings as the stage and the global state hold them.
    void TakeFrom(const CStageModel& model, const SStageGuides& guides, const CLvGlobal& app);
    // Writes them back; the caller has clamped what the controls gave.
    void StoreTo(CStageModel& model, SStageGuides& guides, CLvGlobal& app) const;

    // The film-format and field choices as the file codes them (0..3 and 0..2); other
    // codes choose the first entry.
    int FormatCode() const;
    void SetFormatCode(int code);
    int FieldsCode() const;
    void SetFieldsCode(int code);

    // Keeps values read from a file inside the ranges of the controls that show them.
    void ClampToControls();
};

// A frame rate typed as text ("29.97") into whole frames and hundredths, read the same in
// every locale. False, leaving the values alone, for text that is no number or a rate under 1.
bool LvParseFrameRate(const std::string& text, int& fps, int& hundredths);

// "%d x %d" entries of the stage-size list. False when the text is not of that form.
bool LvParseStageSize(const std::string& entry, int& width, int& height);
// Ascending by width; equal widths by height.
void LvSortStageSizes(CLvStringArray& sizes);

// The project-settings file.
constexpr const char* kLpsTitle = "Lumivora Project Settings";
constexpr int kLpsVersion = 2;
constexpr int kLpsLines = 32;

// Line writers: the text, "%d" or "%1.2f" (a '.' in every locale), each ended by CR LF.
void OutFile(std::FILE* file, const CLvString& text);
void OutFile(std::FILE* file, int value);
void OutFile(std::FILE* file, float value);

// Line readers. A number starts at the first digit, '.' or '-' (earlier characters, line
// ends too, are skipped), runs for at most 20 of those, and the rest of its line is
// dropped. False only when the file ends before the value starts; the value is then left
// alone. Never reads past the end of the file.
bool InFile(std::FILE* file, CLvString& text);
bool InFile(std::FILE* file, int* value);
bool InFile(std::FILE* file, unsigned char* value);
bool InFile(std::FILE* file, float* value);

// Writes all 32 lines.
void LvWriteProjectSettings(std::FILE* file, const CProjectSettings& settings);

struct SLpsReadResult
{
    bool bComplete = false;
    int nLinesRead = 0; // lines whose value was read, the title included
};
// Reads into settings; a value not in the file keeps what settings held.
SLpsReadResult LvReadProjectSettings(std::FILE* file, CProjectSettings& settings);

// The whole file at path, written so that a failed save leaves an old file whole. False
// with the reason in error.
bool LvSaveProjectSettingsFile(const std::string& path, const CProjectSettings& settings, std::string& error);

// The load dialog's object filter: folders, and files ending in ".lps" in any case.
bool lpsFilter(const std::string& path, bool bFolder);
