// One layer of the project: the emitters, deflectors, blockers and forces drawn on it, a keyed
// offset path and angle that move all of them together, the remembered selection of each kind
// of object, and the settings of its background footage.
//
// Sources by concern: CLayer.cpp (construction, offset and angle keys, selection),
// CLayer_Copy.cpp (duplication), CLayer_Archive.cpp (stored layout), CLayer_Footage.cpp
// (footage pixels, key colours, timeline, movies, colour samples and the thumbnail).
#pragma once

#include "CLvObArray.h"
#include "CLvObject.h"
#include "CLvPoint.h"
#include "CLvString.h"
#include "CLvStringArray.h"
#include "CParticleScene.h"
#include "MovieReader.h"

#include <cstddef>
#include <memory>
#include <string>

class CKey;
class CLayerData;
class CLvGlobal;

// The layer is also the scene its emitters' simulation steps ask for the push of its forces
// and the bounce off its deflectors.
// The colour keys of a layer's footage: a pixel whose R, G and B all lie in an active key's
// band becomes transparent. The layer and the transparency preview key by the same rules.
struct SFootageKeys
{
    int bOn[3] = {};
    unsigned char rLo[3] = {}, rHi[3] = {}, gLo[3] = {}, gHi[3] = {}, bLo[3] = {}, bHi[3] = {};

    template <class Flag>
    static SFootageKeys Make(const Flag (&on)[3], const unsigned char (&rLow)[3],
                             const unsigned char (&rHigh)[3], const unsigned char (&gLow)[3],
                             const unsigned char (&gHigh)[3], const unsigned char (&bLow)[3],
                             const unsigned char (&bHigh)[3])
    {
        SFootageKeys keys;
        for (int k = 0; k < 3; ++k)
        {
            keys.bOn[k] = on[k] ? 1 : 0;
            keys.rLo[k] = rLow[k];
            keys.rHi[k] = rHigh[k];
            keys.gLo[k] = gLow[k];
            keys.gHi[k] = gHigh[k];
            keys.bLo[k] = bLow[k];
            keys.bHi[k] = bHigh[k];
        }
        return keys;
    }
};
// The band of a key component c with tolerance t: t + 1 values from c - t / 2, clipped to
// 0..255.
void Lv_KeyBand(unsigned char c, int tolerance, unsigned char& low, unsigned char& high);
// Every pixel (R, G, B, A) gets alpha 255, then 0 where the first active key holds it.
void Lv_KeyPixels(unsigned char* rgba, std::size_t count, const SFootageKeys& keys);

class CLayer : public CLvObject, public CParticleScene
{
    LV_DECLARE_SERIAL(CLayer)

public:
    // The layout written; layouts from kOldestSchema on are read.
    static constexpr int kSchema = 20;
    static constexpr int kOldestSchema = 7;

    CLayer();
    // A duplicate of src named "Copy of <name>", with copies of its objects and keys.
    explicit CLayer(CLayer* src);
    ~CLayer() override;
    CLayer(const CLayer&) = delete;
    CLayer& operator=(const CLayer&) = delete;

    void BasicInit();

    // Offset path. AddKey sets or inserts a linear key (a segment start only at frame 0);
    // AddKey2 moves the path at frame by (dx, dy), inserting a key on the straight line
    // between its neighbours when none is there. Both return 1 when a key was created.
    int AddKey(int frame, float x, float y);
    int AddKey2(int frame, float dx, float dy);
    int AddAngleKey(int frame, float angle);
    CKey* GetKey(int frame);
    // With bySegment the last segment-start key at or before the current frame, else key 0;
    // index receives its position.
    CKey* GetKeyBeforeCurrent(int bySegment, int& index);
    void UpdateLinearControls();
    void MakeControlsNonlinear();

    // Current offset and angle at frame, and the previous ones (one frame earlier) that the
    // motion-blurred drawing reads.
    void GotoFrameOffset(int frame);
    void GotoFrameAngle(int frame);

    // Hit test of the offset handle: 1, or 6 with Option, or 0.
    int Select(CLvPoint pt);

    // Selected flags of one kind of object: exclusive makes the object at index the only one
    // selected (-1 clears all); otherwise only that object's flag is set.
    void SelectEmitter(int index, int exclusive);
    void SelectDeflector(int index, int exclusive);
    void SelectForce(int index, int exclusive);
    void SelectBlocker(int index, int exclusive);

    // Every emitter stops its free emitters, leaving their particles alive.
    void KillFreeEmitters();

    void TransferToLayerData(CLayerData* snap);
    void UpdateLayerData(CLayerData* snap);

    bool HasForces() const override;
    bool HasDeflectors() const override;
    // Sum of the pushes of every force at the point.
    void ComputeVelocity(float x, float y, float& fx, float& fy) override;
    // Every deflector of the layer, in order, on the object that moved from (px, py).
    void DeflectParticle(CParticle& particle, float px, float py) override;
    void DeflectEmitter(CEmitter& emitter, float px, float py) override;

    // The layers panel's row colour: -1 none, else 0-7. Kept in the second spare field, which
    // the layout stores and the copy carries.
    int GetColorIndex() const;
    void SetColorIndex(int index);

    CLvGlobal* m_pApp = nullptr;
    CLvString m_strName;
    CLvObArray m_arrEmitters;   // CEmitter, owned
    CLvObArray m_arrDeflectors; // CDeflector, owned
    CLvObArray m_arrBlockers;   // CBlocker, owned
    CLvObArray m_arrForces;     // CForce, owned
    CLvObArray m_arrOffsetKeys; // CKey, owned; never empty; the joined flag starts a segment
    CLvObArray m_arrAngleKeys;  // CDataKey, owned, degrees; never empty
    // Footage: the folder text and file names, and its switches.
    CLvString m_strBgFolder;
    CLvStringArray m_arrBgFiles;
    int m_bBgLoaded = 0;
    int m_bKeying = 0;
    int m_bEditable = 1;
    int m_bShowObjects = 1;
    int m_bShowBg = 0;
    int m_bBgHasAlpha = 0;
    int m_bKeyOn[3] = {};
    int m_bUseBgAlpha = 0;
    int m_bBgNeedsLoad = 0;
    int m_bStencil = 0;
    int m_bStencilDirty = 0;
    int m_bBgHold = 1;
    int m_bUsesBgColor = 0;
    int m_nSpare1 = 0;
    unsigned char m_nKeyR[3] = {}, m_nKeyG[3] = {}, m_nKeyB[3] = {}, m_nKeyTol[3] = {};
    unsigned char m_nKeyRHi[3] = {}, m_nKeyGHi[3] = {}, m_nKeyBHi[3] = {};
    unsigned char m_nKeyRLo[3] = {}, m_nKeyGLo[3] = {}, m_nKeyBLo[3] = {};
    int m_nSelEmitter = -1;
    int m_nSelDeflector = -1;
    int m_nSelBlocker = -1;
    int m_nSelForce = -1;
    int m_nBgFileCount = 0;
    int m_nBgImage = -1;
    int m_nBgWidth = 0, m_nBgHeight = 0;
    int m_nBgStart = 0;
    int m_nOffsetFrame = -1;
    int m_nAngleFrame = -1;
    int m_nBgIn = -1, m_nBgOut = 0;
    int m_nBgHoldFrames = 0;
    int m_nBgCenterX = -10000, m_nBgCenterY = -10000;
    int m_nSpare2 = -1; // the colour index
    int m_nBgFields = 0;
    float m_fOffsetX = 0, m_fOffsetY = 0;
    float m_fPrevOffsetX = 0, m_fPrevOffsetY = 0;
    float m_fOffsetCorrX = 0, m_fOffsetCorrY = 0;
    float m_fAngle = 0;
    float m_fPrevAngle = 0;
    // Counts the changes of m_pBgPixels' colours (a load, a new frame, the field order), so
    // that what is built from them (blocker fills) can tell it is out of date; not stored.
    unsigned m_nFootageVersion = 0;
    // The field order m_pBgPixels was made with.
    int m_nPixelsFields = 0;

    // ---- Footage (CLayer_Footage.cpp) ----
    // Frees the pixels and the footage image and forgets the sample centre; the thumbnail and
    // the movie stay.
    void UnloadBitmap();
    // A new black footage image of the footage size (a movie's own size) and zeroed pixels;
    // null when the size is not a picture this program holds.
    lvmedia::RgbaImage* MakeGWorld();
    // The footage image into m_pBgPixels: bottom row first, one field line-doubled when
    // m_nBgFields asks for it.
    void UpdateBitmap();
    // Whether the footage's pixels are loaded and shown: what a blocker's fill copies.
    bool ShowsFootagePixels() const { return m_bBgLoaded && m_bShowBg && m_pBgPixels; }
    // m_nBgWidth, m_nBgHeight from the movie or the first file; 0 x 0 when it cannot be read.
    void UpdateBgSizes();
    void UpdateTransLimits();
    void RebuildBgAlpha();
    SFootageKeys GetFootageKeys() const;
    // The footage image's rows into dst (width x height x 4 bytes), bottom row first, one
    // field line-doubled when fields is 1 or 2: what UpdateBitmap puts in m_pBgPixels.
    static void CopyFootageRows(const lvmedia::RgbaImage& src, int fields, unsigned char* dst);
    // The footage image for the current frame into m_nBgImage; nonzero when it changed.
    int UpdateBgImageNumber();
    unsigned IsBGVisible();
    // Footage frames used: the in..out range, at most what the footage has.
    int GetFrameCount();
    void CountMovieFrames();
    void UpdateMovieFrameTime();
    float GetMovieFramerate();
    // Movie frame n into the footage image: 0 without a movie or past its last frame (the
    // image stays as it was), 1 when loaded.
    int LoadMovieFrame(int n);
    // Footage colour at (x, y) from the footage centre, red + 256 green + 65536 blue; alpha
    // its keyed alpha (255 unless keying). The project's background colour without footage.
    uint32_t GetColorAtPoint(float x, float y, unsigned char* alpha) override;
    void MakeSmallGWorld(int w, int h);
    void CreateThumbnail(int w, int h, int stageW, int stageH);
    void CheckUsesGetColorParticles();

    // What the stage and the renderer do with a layer's footage.
    // The path of footage file index; false when the folder or name cannot be used.
    bool GetBgFilePath(int index, std::string& path) const;
    // Loads the current still or sequence image; on failure the footage is removed.
    int LoadBgImage();
    // Loads the movie frame of the current project frame.
    int LoadBgMovieFrame();
    // Brings the footage to the current frame (loading a new sequence image or movie frame
    // when needed) and rebuilds the images of the active blockers when it changed. Returns 1
    // when the pixels changed.
    int UpdateBgForFrame();
    // Draws the footage centred on (centerX, centerY) of the stage frame; xLimit and yLimit
    // are the view's left and bottom edges (see Lv_DrawPixelsClipped).
    void DrawBgGL(int centerX, int centerY, float zoom, int xLimit, int yLimit);
    // The frame composer's footage and blocker steps. ShowBgImage brings the footage to the
    // current frame (sub-frame 0 only) and draws it; MoveBlockers takes the blockers to frame
    // and rebuilds the images of those that changed or were marked dirty; DrawBlockers draws
    // the active ones while the layer shows its objects (alphaOnly: black, for the matte).
    void ShowBgImage(int subFrame, int centerX, int centerY, float zoom, int xLimit, int yLimit);
    void MoveBlockers(int frame);
    void DrawBlockers(int centerX, int centerY, float zoom, int xLimit, int yLimit, int alphaOnly);
    // Whether the layer's keyed footage masks its particles at frame: the mask switch and
    // keying on, a picture loaded and the footage started.
    bool MasksParticles(int frame) const;
    // Clears the stencil buffer and sets it to 1 wherever the footage, placed where DrawBgGL
    // draws it, is fully transparent; draws no colour. Leaves the stencil test on, passing
    // where the stencil is 1.
    void DrawStencil(int centerX, int centerY, float zoom, int xLimit, int yLimit);
    // Forgets the footage: pixels, thumbnail, movie, names and folder.
    void RemoveFootage();
    // After loading: finds the footage files (asking the user where they went when there is
    // one, in a chooser opened beside the project read) and opens a movie; the footage is
    // dropped when it cannot be found.
    void RelocateFootage(const std::string& strProjectPath = {});
    // After duplication: opens the copy's own movie or loads its own image.
    void ReloadFootage();

    std::unique_ptr<lvmedia::MovieReader> m_hMovie;
    // Why the footage last could not be read: its file and the system's reason, for the
    // message that says so ("" when nothing failed or the file could not be named).
    std::string m_strBgFailure;
    // "Error loading image file (000)." and, on a line of its own, m_strBgFailure when known.
    std::string FootageFailureText() const;
    int m_nMovieFrames = 0;
    int m_nMovieTime = -1;                              // movie frame in the footage image, -1 none
    int m_nMovieFrameTime = 0;                          // duration of one movie frame in 1/1000 s
    std::unique_ptr<lvmedia::RgbaImage> m_pGWorld;      // footage frame, rows top first
    std::unique_ptr<lvmedia::RgbaImage> m_pThumbGWorld; // layers-panel thumbnail, rows top first
    // width x height x 4 bytes R, G, B, A, bottom row first; null until loaded.
    std::unique_ptr<unsigned char[]> m_pBgPixels;

private:
    bool OpenBgMovie(const std::string& path);
    void DropMissingFootage(const std::string& name);

    struct SOffset
    {
        float x, y;
    };
    // Index of the start key of the segment that holds frame.
    int SegmentStartAt(int frame) const;
    // The jump of the segments before the one starting at key start.
    SOffset Correction(int start) const;
    SOffset PathPositionAt(int frame) const;
    SOffset OffsetAt(int frame) const;
    // Deletes the objects of the four lists and both key arrays.
    void DeleteContents();
};
