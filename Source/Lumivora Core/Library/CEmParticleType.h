// One kind of particle an emitter template emits: 29 keyed properties (codes 100-128, of
// which 122-128 over a particle's life), colour and alpha gradients, a shape owned elsewhere,
// and the options for colour, angle, shape animation and drawing.
#pragma once

#include "CLvBlockPool.h"
#include "CLvObArray.h"
#include "CLvObject.h"
#include "CLvString.h"
#include "LvFlatCurve.h"
#include "LvKeyedProperty.h"

class CMultiTexture;

class CEmParticleType : public CLvObject
{
    LV_DECLARE_SERIAL(CEmParticleType)
    // A library holds thousands: a heap block each left loading one searching and merging freed
    // chunks of the library it replaced.
    LV_DECLARE_POOLED()

public:
    static constexpr int kFirstCode = 100;
    static constexpr int kLastFrameCode = 121; // 100-121 keyed over frames
    static constexpr int kLastCode = 128;      // 122-128 keyed over life
    // The layout written into archives; the older library format writes kOldFormatLayout.
    static constexpr int kLayout = 30;
    static constexpr int kOldFormatLayout = 20;

    // The 29 keyed properties in code order.
    static const LvKeyedProperty<CEmParticleType> PROPERTIES[29];

    // Defaults, and the first keys of every property; empty gradients and no shape.
    CEmParticleType();
    // A copy of every value, option, gradient stop and key. With bCopyShape the copy gets a
    // shape of its own (a deep copy nobody owns until AdjustLocalTextures takes or replaces
    // it), else it shares src's shape.
    CEmParticleType(CEmParticleType* src, int bCopyShape);
    ~CEmParticleType() override;
    CEmParticleType(const CEmParticleType&) = delete;
    CEmParticleType& operator=(const CEmParticleType&) = delete;

    CLvObArray* GetArrayFromIndex(int id);
    float* GetFloatFromIndex(int id);
    static void ClearArray(CLvObArray* a);
    void DeleteDataKeys();         // codes 100-121
    void DeleteDataOverLifeKeys(); // codes 122-128
    // bToY: Size Y becomes a copy of Size X, else the reverse; pairs 102/103 (bBase),
    // 111/112 (bVariation), 122/123 (bOverLife).
    void CopySizeData(int bToY, int bBase, int bVariation, int bOverLife);
    void SetDataKeysEqual(CEmParticleType* src);
    void GotoFrame(int frame);
    // Last frame at which a frame-keyed property changes, -1 when none does.
    int GetLastAnimFrame();
    // Delays every curve by n frames, holding its first value meanwhile.
    void AdjustFirstFrame(int n);
    // Moves every key n frames earlier; keys pushed below frame 0 land on it and only the
    // last of those stays.
    void AdjustToFrame0(int n);

    // Current values of codes 100-121.
    float m_fSizeX = 8;
    float m_fSizeY = 8;
    float m_fVelocity = 12;
    float m_fLife = 1.0f;
    float m_fNumber = 15;
    float m_fWeight = 0;
    float m_fMotionRand = 0;
    float m_fBounce = 0.25f;
    float m_fSpin = 0;
    float m_fSizeXVar = 0;
    float m_fSizeYVar = 0;
    float m_fVelocityVar = 0;
    float m_fLifeVar = 0;
    float m_fNumberVar = 0;
    float m_fWeightVar = 0;
    float m_fMotionRandVar = 0;
    float m_fBounceVar = 0;
    float m_fSpinVar = 0;
    float m_fVisibility = 1.0f;
    float m_fBgBlend = 1.0f;
    float m_fEmitAngle = 0;
    float m_fEmitRange = 360;
    int m_nColorRepeats = 0;
    int m_nAlphaRepeats = 0;
    int m_bLinkAlpha = 1;
    CLvString m_strName = "New Particle Type";
    CLvObArray m_arrColorPoints;       // CColorPoint, owned
    CLvObArray m_arrAlphaPoints;       // CAlphaPoint, owned
    CMultiTexture* m_pShape = nullptr; // not owned
    int m_bAngleRandom = 0;
    int m_bAngleAlign = 0;
    int m_bKeepAligned = 0;
    int m_nAngle = 0;
    int m_nAlignOffset = 0;
    int m_bAttached = 0;
    float m_fAttachAmount = 1.0f;
    int m_nFrameHold = 0; // -1: the frame never changes
    int m_bFlipX = 0;
    int m_bFlipY = 0;
    int m_bRandomStartFrame = 0;
    int m_bRandomColor = 0;
    int m_nAngleRange = 360; // 1..360
    int m_nAngleBase = 0;    // 0..359
    int m_bColorFromLayer = 0;
    int m_bUpdateColor = 0;
    int m_bUseEmitterEmission = 1;
    int m_bRandomStopOnly = 0;
    int m_bAlphaFromLayer = 0;
    int m_bUpdateAlpha = 0;
    int m_bKeyColors = 0;
    int m_nPerKeyColor = 20;  // at least 1
    int m_nKeyColorIndex = 0; // run-time
    int m_nKeyColorCount = 0; // run-time
    int m_bExpanded = 0;
    int m_bEnabled = 1; // run-time
    int m_bIntense = 0;
    int m_bSingle = 0;
    int m_bDarkPass = 0;
    int m_bSizeLocked = 1;
    int m_bShown = 1; // not stored
    float m_fRefX = 0;
    float m_fRefY = 0;
    // Key arrays, in the member order 100-117, 122-128, 118, 120, 121, 119.
    CLvObArray m_arrLife;
    CLvObArray m_arrNumber;
    CLvObArray m_arrSizeX;
    CLvObArray m_arrSizeY;
    CLvObArray m_arrVelocity;
    CLvObArray m_arrWeight;
    CLvObArray m_arrSpin;
    CLvObArray m_arrMotionRand;
    CLvObArray m_arrBounce;
    CLvObArray m_arrLifeVar;
    CLvObArray m_arrNumberVar;
    CLvObArray m_arrSizeXVar;
    CLvObArray m_arrSizeYVar;
    CLvObArray m_arrVelocityVar;
    CLvObArray m_arrWeightVar;
    CLvObArray m_arrSpinVar;
    CLvObArray m_arrMotionRandVar;
    CLvObArray m_arrBounceVar;
    CLvObArray m_arrOLSizeX;
    CLvObArray m_arrOLSizeY;
    CLvObArray m_arrOLVelocity;
    CLvObArray m_arrOLWeight;
    CLvObArray m_arrOLSpin;
    CLvObArray m_arrOLMotionRand;
    CLvObArray m_arrOLBounce;
    CLvObArray m_arrVisibility;
    CLvObArray m_arrEmitAngle;
    CLvObArray m_arrEmitRange;
    CLvObArray m_arrBgBlend;

    // The over-life curves as the simulation reads them, m_arrOLSizeX to m_arrOLBounce in turn.
    LvFlatCurve m_olCurves[7];

private:
    struct SForReading
    {
    };
    // Defaults without keys: only for an object the archive reads into.
    explicit CEmParticleType(SForReading);

    void Store(CLvArchive& ar);
    void Load(CLvArchive& ar);
    void LoadCombined(CLvArchive& ar);
    void StoreShapeRef(CLvArchive& ar);
    void LoadShapeRef(CLvArchive& ar);
    // Brings values a damaged or foreign file may hold into the ranges later code divides by
    // or draws random numbers from.
    void ClampLoadedOptions();
    void RecomputeLinearTangents();
};

// While it lives, particle types are stored in the older library layout (items up to the
// reference point, announced as layout 20 so every reader reads exactly those). The class's
// layout is written once per archive, with its first object, so one archive is either all
// old or all current layout: the template's storing installs it around its particle types
// whenever m_bOldFormat of m_app is set.
class StOldFormatParticleTypes
{
public:
    explicit StOldFormatParticleTypes(bool bActive);
    ~StOldFormatParticleTypes();
    StOldFormatParticleTypes(const StOldFormatParticleTypes&) = delete;
    StOldFormatParticleTypes& operator=(const StOldFormatParticleTypes&) = delete;

private:
    uint32_t m_nSavedSchema;
};
