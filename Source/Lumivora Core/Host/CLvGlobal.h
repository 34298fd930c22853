// The program's one global state object, m_app: the current and browse libraries, the
// project's own templates and shapes, the selection, playback, output and preference
// settings, the undo arrays, copy buffers and the links to the document and main window.
// Every subsystem reads and writes its members directly.
#pragma once

#include <cstdint>
#include <vector>

#include "CLvDWordArray.h"
#include "CLvObArray.h"
#include "CLvString.h"
#include "CLvStringArray.h"
#include "PathForms.h"

class CGlowmoteDoc;
class CEmParticleType;
class CEmitterType;
class CLvObject;
class CMultiTexture;
class CMainFrame;
class LCommander;

// What the global object needs from classes that live above it: the project document of the
// authoring application, and the insides of library folders and of undo copies of emitters.
// Their units install these hooks at start-up; a program without a document (the renderer)
// leaves the document hooks empty.
struct LvGlobalHooks
{
    CGlowmoteDoc* (*pfnNewDocument)() = nullptr;
    void (*pfnDeleteDocument)(CGlowmoteDoc*) = nullptr;
    // Number of templates an emitter folder holds.
    int (*pfnFolderTemplateCount)(const CLvObject* folder) = nullptr;
    // Deletes an undo copy of an emitter together with the template copies it owns; without
    // the hook the copy is deleted through its virtual destructor alone.
    void (*pfnDeleteUndoEmitter)(CLvObject* emitterCopy) = nullptr;
    // A library was saved: the main window clears its library-modified flag.
    void (*pfnLibrarySaved)() = nullptr;
};

class CLvGlobal
{
public:
    // Builds m_app. Call once the toolkit is up: construction asks for the modifier keys held
    // at launch. Calling it while m_app exists does nothing.
    static void Create();
    // Destroys m_app (releasing everything it owns); nothing happens when it does not exist.
    static void Destroy();
    static bool Exists();

    static LvGlobalHooks sm_hooks;

    CLvGlobal();
    ~CLvGlobal();
    CLvGlobal(const CLvGlobal&) = delete;
    CLvGlobal& operator=(const CLvGlobal&) = delete;

    // Emitter-library files (CLvGlobal_Library.cpp). LoadLibrary reads path (null: the current
    // library file again) in place of the current library, which is kept aside and deleted
    // only once the whole file has been read: 1 then; 0 when the file cannot be opened. A
    // damaged or foreign file raises CLvArchiveException (its cause and the file name say
    // why) and leaves the current library, its name and folder as they were. The caller
    // rebuilds the textures and the library panel after a successful load.
    // SaveLibrary writes a backup, then the library, to path (null: the current library
    // file) through a temporary file that replaces the old one only when it is complete;
    // failures are reported to the user and the library stays modified.
    int LoadLibrary(const char* path);
    void SaveLibrary(const char* path);
    // The current library as its file's bytes, in memory and without a backup, and the
    // library read back from such bytes in place of the current one (name, folder and the
    // library-modified state untouched). Restore keeps the current library and throws as
    // LoadLibrary does when the bytes cannot be read; 0 for no bytes.
    std::vector<uint8_t> SnapshotLibrary() const;
    int RestoreLibrary(const std::vector<uint8_t>& bytes);
    // Reads a library file into the browse library of the library manager (which the caller
    // has emptied), its particle types finding their shapes among the browse shape folders:
    // 1 when read; 0 when the file cannot be opened. A damaged file raises
    // CLvArchiveException and leaves the browse library empty; the read flags are reset
    // however the read ends. The caller builds the browse textures afterwards.
    int LoadBrowseLibrary(const char* path);
    // Rebuilds the quick-load lists and menu model from the shipped and the user's library
    // folders (CQuickLoadMenu); returns the number of entries.
    int BuildQuickLoadLibraryMenu();

    // Deletes the current library: shape folders first, then emitter folders.
    void DeleteGlobalData();
    // Deletes the browse library of the library manager in the same order.
    void DeleteBrowseData();
    // Deletes every undo record and resets the undo positions to -1.
    void ClearUndoArrays();
    // Selects template 0 of the first folder that holds any; otherwise changes nothing.
    void SelectFirstEmitter();

    // Shapes and their GL textures (CLvGlobal_Shapes.cpp, CLvGlobal_Textures.cpp). The texture
    // calls use the GL context current when they are called.
    // Rebuilds the names of the current library's (bBrowse 0) or browse library's frames.
    void BuildParticleTextures(int bBrowse);
    // Deletes those names; nKeep 0 also empties the arrays.
    void DestroyParticleTextures(int nKeep, int bBrowse);
    // Rebuilds the three name arrays of the project's shapes.
    void BuildLocalTextures();
    void DestroyLocalTextures();
    // Index of shape's first frame in the flat frame order of the project, the browse library
    // or the current library; 0 when the shape is not in that list.
    int TexturePointerToIndex(CMultiTexture* shape, int bProject, int bBrowse);
    // First shape of the first current-library folder holding any, skipping folder
    // nSkipFolder (-1 skips none); null when there is none.
    CMultiTexture* FindFirstTexture(int nSkipFolder);
    // A current-library shape equal to shape: sets its folder and index and returns 1.
    int GlobalTextureExists(CMultiTexture* shape, int& nFolder, int& nIndex);
    // The first project shape equal to shape, or null.
    CMultiTexture* LocalTextureExists(CMultiTexture* shape);
    // Points the particle types at equal project shapes, adding copies where there is none.
    void AdjustLocalTextures(CEmitterType* t);
    void AdjustLocalTextures(CEmParticleType* p);
    // Deletes a project template with the project shapes no other project template uses.
    void RemoveLocalEmitterType(CEmitterType* t);

    // Current library (owned) and the GL texture names of its shape frames.
    CLvObArray m_arrEmitterGroups;  // CEmitterGroup
    CLvObArray m_arrTextureGroups;  // CTextureGroup
    CLvDWordArray m_arrLibTexColor; // RGBA8 colour frame or ALPHA8 alpha frame
    CLvDWordArray m_arrLibTexLum;   // LUMINANCE8
    CLvDWordArray m_arrBrowseTexColor;
    CLvDWordArray m_arrBrowseTexLum;
    // The project's own templates and shapes (owned; stored in the project file).
    CLvObArray m_arrProjEmitterTypes; // CEmitterType
    CLvObArray m_arrProjShapes;       // CMultiTexture
    CLvDWordArray m_arrProjTexColor;
    CLvDWordArray m_arrProjTexLum;
    CLvDWordArray m_arrProjTexAlpha; // ALPHA8 of a colour frame, 2x2 black LUMINANCE8 otherwise
    // Browse library of the library manager (owned).
    CLvObArray m_arrBrowseEmitterGroups; // CEmitterGroup
    CLvObArray m_arrBrowseTextureGroups; // CTextureGroup

    unsigned char m_bLibraryIO = 0;    // a library file is being read or written
    unsigned char m_bBrowseIO = 0;     // the library manager reads a browse library
    unsigned char m_bFilesChanged = 0; // footage was relocated or dropped while loading
    unsigned char m_bAdditivePremult = 0;
    unsigned char m_bPathKeysCurved = 0;
    unsigned char m_bDataKeysCurved = 0;
    unsigned char m_bLibraryLoaded = 1;
    unsigned char m_bCombinedRead = 0; // a combined library is being read
    unsigned char m_bCnia = 0;         // alpha pass mode
    unsigned char m_bHalfFrame = 0;    // keyed values are read half a frame later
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
    unsigned char m_bLibraryEmitterDialog = 0;
    unsigned char m_bLibraryShapesChanged = 0;
    unsigned char m_bQuitAtStartup = 0;
    float m_fBlurStep = 0;
    float m_fBlurAlpha = 0;
    float m_fBlurLength = 0;
    float m_fAlphaThreshold = 1.0f;
    int m_nCurrentFrame = 0;
    int m_nSelGroup = 0;
    int m_nSelEmitter = 0;
    int m_nSelSubItem = -1;
    int m_nNextTemplateId = 0;
    int m_nSelTextureGroup = 0;
    int m_nSelTexture = 0;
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
    CLvString m_strLibraryName;
    CLvString m_strLibraryFolder;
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
    int m_nMaxTextureSize = -1; // known once the stage has a GL context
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
    // Undo buffer: owned copies of edited objects and one entry per record in the word
    // arrays and the name list.
    CLvObArray m_arrUndoEmitters;   // CEmitter
    CLvObArray m_arrUndoDeflectors; // CDeflector
    CLvObArray m_arrUndoBlockers;   // CBlocker
    CLvObArray m_arrUndoForces;     // CForce
    CLvObArray m_arrUndoLayers;     // CLayerData
    CLvDWordArray m_arrUndoAction;
    CLvDWordArray m_arrUndoObject;
    CLvDWordArray m_arrUndoLayer;
    CLvDWordArray m_arrUndoStepStart;
    int m_nUndoPos = -1;
    int m_nUndoEmitterPos = -1;
    int m_nUndoDeflectorPos = -1;
    int m_nUndoBlockerPos = -1;
    int m_nUndoForcePos = -1;
    int m_nUndoLayerPos = -1;
    int m_nUndoSteps = 0;
    int m_nUndoDepth = 20;
    CLvStringArray m_arrUndoNames;
    // Graph editor: the selected row's property code and keys, and the reference curves.
    int m_nGraphProperty = -1;
    int m_nRefCodeA = -1;
    int m_nRefCodeB = -1;
    int m_nRefCodeLifeA = -1;
    int m_nRefCodeLifeB = -1;
    CLvObArray* m_pGraphKeys = nullptr; // not owned
    CLvObArray m_arrRefCurveA;          // reference curves own their keys
    CLvObArray m_arrRefCurveB;
    CLvObArray m_arrRefCurveLifeA;
    CLvObArray m_arrRefCurveLifeB;
    // Copy buffers of the colour widgets (owned).
    CLvObArray m_arrGradientCopy;
    CLvObject* m_pColorCopy = nullptr;
    unsigned char m_bCopyIsAlpha = 0;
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
    unsigned char m_bOldFormat = 0;
    // The project.
    CGlowmoteDoc* m_pDoc = nullptr;     // owned
    // The main window (not owned). There is one for the run, whichever global state is current:
    // every global state refers to the one pointer, which is also the program's own pointer to
    // the window, so the two can never disagree.
    static CMainFrame* sm_pMainFrame;
    CMainFrame*& m_pMainFrame = sm_pMainFrame;
    unsigned char m_bProjectHasFile = 0;
    FSSpec m_fsProject;
    CLvString m_strProjectName;
    unsigned char m_bWinPosValid = 0;
    int m_nWinPos[9] = {};
    CLvStringArray m_arrStageSizes;
    CLvStringArray m_arrLibraryFolders;
    CLvStringArray m_arrPreviewImages;
    CLvStringArray m_arrQuickLoadNames;
    CLvDWordArray m_arrQuickLoadMenus;
    CLvDWordArray m_arrQuickLoadItems;
    CLvStringArray m_arrRecentFiles;
    unsigned char m_bSoftwareGL = 0;
    unsigned char m_bShiftAtLaunch = 0;
    unsigned char m_bHQBlurFullSize = 1;
    unsigned char m_bRightColumnActive = 1;
    unsigned char m_bPrefsDeleted = 0;
    unsigned char m_bAppendExtension = 1;
    unsigned char* m_pDefaultIcon = nullptr; // owned copy of EMITTER_ICON
    int m_nReplaceMask = 0;
    LCommander* m_pApplication = nullptr;
};

// The one instance. It exists between CLvGlobal::Create() and CLvGlobal::Destroy().
extern CLvGlobal& m_app;
