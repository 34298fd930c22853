// An emitter template: what an emitter emits. Its particle types, the properties a super
// emitter gives the free emitters it launches of it (codes 200-241), a 48 x 48 thumbnail,
// switches for emission timing and draw order, and a generator of its own.
#pragma once

#include "CLvObArray.h"
#include "CLvObject.h"
#include "CLvString.h"
#include "CTripleRand.h"
#include "LvKeyedProperty.h"

#include <cstdint>

class CEmParticleType;

class CEmitterType : public CLvObject, public CTripleRand
{
    LV_DECLARE_SERIAL(CEmitterType)

public:
    static constexpr int kLayout = 5;
    static constexpr int kFirstCode = 200;
    static constexpr int kLastFrameCode = 232; // 200-232 keyed over frames
    static constexpr int kLastCode = 241;      // 233-241 keyed over a free emitter's life
    static constexpr int kThumbnailBytes = 48 * 48 * 4;

    // What the free emitters of this template are like.
    struct Free_Data
    {
        Free_Data() = default;
        Free_Data(const Free_Data&) = delete;
        Free_Data& operator=(const Free_Data&) = delete;

        int m_bInitialized = 0;
        float m_fVelocity = 0;
        float m_fLife = 0;
        float m_fNumber = 0;
        float m_fWeight = 0;
        float m_fMotionRand = 0;
        float m_fBounce = 0;
        float m_fSpin = 0;
        float m_fZoom = 0;
        float m_fSizeXVar = 0;
        float m_fSizeYVar = 0;
        float m_fVelocityVar = 0;
        float m_fLifeVar = 0;
        float m_fNumberVar = 0;
        float m_fWeightVar = 0;
        float m_fMotionRandVar = 0;
        float m_fBounceVar = 0;
        float m_fSpinVar = 0;
        float m_fZoomVar = 0;
        float m_fOLNumber = 0;
        float m_fOLSizeX = 0;
        float m_fOLSizeY = 0;
        float m_fOLVelocity = 0;
        float m_fOLWeight = 0;
        float m_fOLMotionRand = 0;
        float m_fOLBounce = 0;
        float m_fOLSpin = 0;
        float m_fOLZoom = 0;
        float m_fEmSizeX = 0;
        float m_fEmSizeY = 0;
        float m_fEmVelocity = 0;
        float m_fEmLife = 0;
        float m_fEmNumber = 0;
        float m_fEmWeight = 0;
        float m_fEmMotionRand = 0;
        float m_fEmBounce = 0;
        float m_fEmSpin = 0;
        float m_fEmZoom = 0;
        float m_fEmVisibility = 0;
        float m_fEmBgBlend = 0;
        float m_fEmEmitAngle = 0;
        float m_fEmEmitRange = 0;
        float m_fEmTint = 0;
        int m_bShown = 0;
        // Key arrays in the member order of codes 200-207, 223-241, 208-222.
        CLvObArray m_arrLife;
        CLvObArray m_arrNumber;
        CLvObArray m_arrVelocity;
        CLvObArray m_arrWeight;
        CLvObArray m_arrSpin;
        CLvObArray m_arrMotionRand;
        CLvObArray m_arrBounce;
        CLvObArray m_arrZoom;
        CLvObArray m_arrLifeVar;
        CLvObArray m_arrNumberVar;
        CLvObArray m_arrSizeXVar;
        CLvObArray m_arrSizeYVar;
        CLvObArray m_arrVelocityVar;
        CLvObArray m_arrWeightVar;
        CLvObArray m_arrSpinVar;
        CLvObArray m_arrMotionRandVar;
        CLvObArray m_arrBounceVar;
        CLvObArray m_arrZoomVar;
        CLvObArray m_arrOLNumber;
        CLvObArray m_arrOLSizeX;
        CLvObArray m_arrOLSizeY;
        CLvObArray m_arrOLVelocity;
        CLvObArray m_arrOLWeight;
        CLvObArray m_arrOLSpin;
        CLvObArray m_arrOLMotionRand;
        CLvObArray m_arrOLBounce;
        CLvObArray m_arrOLZoom;
        CLvObArray m_arrEmLife;
        CLvObArray m_arrEmNumber;
        CLvObArray m_arrEmSizeX;
        CLvObArray m_arrEmSizeY;
        CLvObArray m_arrEmVelocity;
        CLvObArray m_arrEmWeight;
        CLvObArray m_arrEmSpin;
        CLvObArray m_arrEmMotionRand;
        CLvObArray m_arrEmBounce;
        CLvObArray m_arrEmZoom;
        CLvObArray m_arrEmVisibility;
        CLvObArray m_arrEmBgBlend;
        CLvObArray m_arrEmTint;
        CLvObArray m_arrEmEmitAngle;
        CLvObArray m_arrEmEmitRange;
    };

    // The 42 free-emitter properties in code order.
    static const LvKeyedProperty<Free_Data> FREE_PROPERTIES[42];

    // Defaults, empty free-emitter arrays, no thumbnail; the generator seeded from Lv_random.
    CEmitterType();
    // Deep copy of name, switches, particle types (each with a private copy of its shape when
    // bCopyShapes), free-emitter keys and thumbnail (src's, else the default icon). The
    // identifier, the free emitter's current values and initialised flag are not copied; the
    // generator words are src's until the copy's user seeds it.
    CEmitterType(CEmitterType* src, int bCopyShapes);
    ~CEmitterType() override;
    CEmitterType(const CEmitterType&) = delete;
    CEmitterType& operator=(const CEmitterType&) = delete;

    CEmParticleType* GetParticleType(int i) const;
    CLvObArray* GetArrayFromIndex(int id);
    float* GetFloatFromIndex(int id);
    static void ClearArray(CLvObArray* a);
    void DeleteDataKeys();
    // bToY: Size Y becomes a copy of Size X, else the reverse; pairs 210/211 (bBase),
    // 225/226 (bVariation), 234/235 (bOverLife).
    void CopySizeData(int bToY, int bBase, int bVariation, int bOverLife);
    // Current values of codes 200-232 at a frame, times each property's scale.
    void GotoFrame(int frame);
    // First keys of the free-emitter properties; called on a template whose arrays are empty.
    void InitFreeEmitter();

    CLvString m_strName = "New Emitter Type";
    int m_bExpanded = 0; // not stored
    // The undo buffer's name for this template, carried by its undo copies and by the
    // templates put back from them: the project's list order is kept by it. Not stored and
    // not copied (a pasted template is another one).
    uint32_t m_nUndoTag = 0;
    int m_bOwnDrawOrder = 0;
    int m_bResetAddTime = 0;
    int m_bDrawReversed = 0;
    int m_bSizeLocked = 1;
    CLvObArray m_arrParticleTypes; // CEmParticleType, owned
    uint32_t m_nID = 0;
    unsigned char* m_pThumbnail = nullptr; // kThumbnailBytes, owned; null when none
    Free_Data m_free;

private:
    void Store(CLvArchive& ar);
    void Load(CLvArchive& ar);
    void LoadCombined(CLvArchive& ar);
    // Checks the stored layout against kFirstLayout..nLastLayout and reads what both readers
    // share (identifier, name, switches, particle types); returns the layout.
    int LoadFirstItems(CLvArchive& ar, int nLastLayout);
    // A fresh thumbnail holding the default icon (zeros when there is none).
    void SetDefaultThumbnail();
};
