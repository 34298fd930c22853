// The global state's settings and switches: the current frame and playback, blur, field,
// frame-rate and output settings, the preferences and their defaults for a new project,
// remembered folders, window layouts and positions, colours and overlays, and the lists the
// preferences keep. Part of m_app, reached through m_appSettings.
#pragma once

#include "CLvDWordArray.h"
#include "CLvString.h"
#include "CLvStringArray.h"

class CLvSettings
{
public:
    CLvSettings(const CLvSettings&) = delete;
    CLvSettings& operator=(const CLvSettings&) = delete;

    unsigned char m_bAdditivePremult = 0;
    unsigned char m_bPathKeysCurved = 0;
    unsigned char m_bDataKeysCurved = 0;
    unsigned char m_bCnia = 0;      // alpha pass mode
    unsigned char m_bHalfFrame = 0; // keyed values are read half a frame later
    unsigned char m_bAltBackground = 0;
    int m_nFields = 0;
    unsigned char m_bPlaying = 0;
    unsigned char m_bPreviewDirty = 0;
    unsigned char m_bAddDeflector = 0;
    unsigned char m_bAddBlocker = 0;
    unsigned char m_bAddForce = 0;
    unsigned char m_bOutputAdjustW = 0;
    unsigned char m_bOutputAdjustH = 0;
    unsigned char m_bNoDeleteConfirm = 0;
    unsigned char m_bQuitAtStartup = 0;
    float m_fBlurStep = 0;
    float m_fBlurAlpha = 0;
    float m_fBlurLength = 0;
    float m_fAlphaThreshold = 1.0f;
    int m_nCurrentFrame = 0;
    int m_nFps = 30;
    int m_nFpsHundredths = 0;
    int m_nOutputStart = 0;
    int m_nOutputEnd = 119;
    int m_nMaxRecent = 8;
    int m_nDefaultFps = 30;
    int m_nOutputType = 0;
    int m_nPlayStart = 0;
    int m_nPlayEnd = 119;
    unsigned char m_bLoop = 1;
    int m_nLibThumbSize = 20;
    unsigned char m_bCompressTiff = 0;
    int m_nResimQuality = 16;
    int m_nMaxBackups = 4;
    unsigned char m_bPrefChsa = 0;
    CLvString m_strFolder1; // last project opened or saved
    CLvString m_strFolder2;
    CLvString m_strFolder3; // shape image export
    CLvString m_strFolder4; // keyframe import
    CLvString m_strFolder5; // keyframe export
    CLvString m_strFolder6; // render output
    CLvString m_strFolder7;
    // Per window layout, sizes in 1/1000.
    CLvDWordArray m_arrLayoutLeftWidth;
    CLvDWordArray m_arrLayoutMiddleWidth;
    CLvDWordArray m_arrLayoutLeftTopHeight;
    CLvDWordArray m_arrLayoutMiddleTopHeight;
    CLvDWordArray m_arrLayoutRightTopHeight;
    CLvStringArray m_arrLayoutNames;
    CLvString m_strAppFolder;
    int m_nBgRed = 0;
    int m_nBgGreen = 0;
    int m_nBgBlue = 0;
    int m_nDefBgRed = 0;
    int m_nDefBgGreen = 0;
    int m_nDefBgBlue = 0;
    int m_nPreviewBgRed = 0;
    int m_nPreviewBgGreen = 0;
    int m_nPreviewBgBlue = 0;
    int m_bPreviewBgCustom = 0;
    int m_nPreviewImage = -1;
    int m_nOverlayARed = 0;
    int m_nOverlayAGreen = 0;
    int m_nOverlayABlue = 0;
    int m_nOverlayBRed = 0;
    int m_nOverlayBGreen = 0;
    int m_nOverlayBBlue = 0;
    int m_nSafeRed = 0;
    int m_nSafeGreen = 0;
    int m_nSafeBlue = 0;
    int m_nOutputAdjustX = 0;
    int m_nOutputAdjustY = 0;
    unsigned char m_bOutputAlpha = 0;
    unsigned char m_bSingleImage = 0;
    // Preferences and the defaults of a new project.
    int m_nDefStageWidth = 640;
    int m_nDefStageHeight = 480;
    int m_nDefLength = 120;
    unsigned char m_bBackToSelect = 0;
    unsigned char m_bAddOnce = 1;
    int m_bAutoUpdate = 1;
    int m_nUpdateOption = 0;
    int m_nUpdateDays = 5;
    double m_tLastCheck = 0; // seconds of the platform's absolute time
    int m_nDefOverlayRed = 0;
    int m_nDefOverlayGreen = 0;
    int m_nDefOverlayBlue = 0;
    int m_nDefSafeRed = 160;
    int m_nDefSafeGreen = 0;
    int m_nDefSafeBlue = 0;
    int m_nDefFpsHundredths = 0;
    unsigned char m_bImportOption = 0;
    int m_nImportMode = 2;
    int m_nExportMode = 2;
    unsigned char m_bPrefExtra = 0; // kept in the preferences file only
    int m_nPrefExtra = 5;           // kept in the preferences file only
    unsigned char m_bDefFields = 0;
    unsigned char m_bDefUpperFirst = 0;
    unsigned char m_bPrefChse = 0;
    unsigned char m_bWinPosValid = 0;
    int m_nWinPos[9] = {};
    CLvStringArray m_arrStageSizes;
    CLvStringArray m_arrLibraryFolders;
    CLvStringArray m_arrPreviewImages;
    CLvStringArray m_arrRecentFiles;
    unsigned char m_bSoftwareGL = 0;
    unsigned char m_bShiftAtLaunch = 0;
    unsigned char m_bHQBlurFullSize = 1;
    unsigned char m_bRightColumnActive = 1;
    unsigned char m_bPrefsDeleted = 0;
    unsigned char m_bAppendExtension = 1;
    int m_nReplaceMask = 0;

protected:
    // Only the one global state object holds this part.
    CLvSettings() = default;
    ~CLvSettings() = default;
};

// The settings part of m_app; usable once CLvGlobal::Create has run.
extern CLvSettings& m_appSettings;
