// One layer of the project: the emitters, deflectors, blockers and forces drawn on it, a keyed
// offset path and angle that move all of them together, the remembered selection of each kind
// of object, and the settings of its background footage.
//
// Sources by concern: CLayer.cpp (construction, offset and angle keys, selection),
// CLayer_Copy.cpp (duplication), CLayer_Archive.cpp (stored layout).
#pragma once

#include "CLvObArray.h"
#include "CLvObject.h"
#include "CLvPoint.h"
#include "CLvString.h"
#include "CLvStringArray.h"

class CKey;
class CLayerData;
class CLvGlobal;

class CLayer : public CLvObject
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
    void SelectDeflector(int index, int exclusive);
    void SelectForce(int index, int exclusive);

    void TransferToLayerData(CLayerData* snap);
    void UpdateLayerData(CLayerData* snap);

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

private:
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
