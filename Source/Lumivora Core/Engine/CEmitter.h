// One emitter: a point, line, ellipse or area that sends out the particles of its template.
// The same class is a stage emitter (held by a layer), a library emitter (held by a library
// folder beside its template), the private emitter of a preview and a free emitter launched
// by a super emitter.
//
// Sources by concern: CEmitter.cpp (construction, keyed properties, copy and key shifts),
// CEmitter_Archive.cpp (stored layout), CEmitter_Bookkeeping.cpp (generator, timers, single
// particles, attached particles), CEmitter_Template.cpp (what depends on the template);
// the simulation: CEmitter_Emission.cpp (birth, pool), CEmitter_Step.cpp (GotoFrame, Update),
// CEmitter_Super.cpp (free emitters), CEmitter_Mask.cpp (emission masks); the drawing:
// CEmitter_Draw.cpp.
#pragma once

#include "CLvDWordArray.h"
#include "CLvObArray.h"
#include "CLvPtrArray.h"
#include "CLvPoint.h"
#include "CLvString.h"
#include "CLvStringArray.h"
#include "CTripleRand.h"
#include "LvGraphColumns.h"

#include <cstdint>

class CDataKey;
class CKey;
class CEmitterType;
class CEmParticleType;
class CLayer;
class CLvGlobal;

// Graph property codes of the emitter's keyed properties.
enum EmitterProperty : int
{
    kEmLife,
    kEmNumber,
    kEmSizeX,
    kEmSizeY,
    kEmVelocity,
    kEmWeight,
    kEmSpin,
    kEmMotionRand,
    kEmBounce,
    kEmZoom,
    kEmVisibility,
    kEmBgBlend,
    kEmTint,
    kEmEmitAngle,
    kEmEmitRange,
    kEmActive,
    kEmAngle,
    kEmWidth,
    kEmHeight,
    kEmPropertyCount
};

// Emission shapes.
enum EmitterShape : int
{
    kShapePoint,
    kShapeLine,
    kShapeEllipse,
    kShapeArea
};

// Every copy-mask bit at once.
constexpr unsigned kEmCopyAll = 0xfffff;

struct SEmitterProperty;

class CEmitter : public CLvObject
{
    LV_DECLARE_SERIAL(CEmitter)

public:
    // The state a super emitter gives each free emitter it launches.
    struct FreeEmitter
    {
        CEmitter* m_pParent = nullptr; // the super emitter, not owned
        float m_fVelY = 0, m_fVelX = 0;
        float m_fLife = 0;
        float m_fLifeLeft = 0; // <= 0: dead, reusable
        float m_fSpin = 0;
        float m_fSizeX = 0, m_fSizeY = 0;
        float m_fBaseSizeX = 0, m_fBaseSizeY = 0;
        float m_fBaseVelX = 0, m_fBaseVelY = 0;
        float m_fBaseWeight = 0, m_fBaseSpin = 0, m_fBaseMotionRand = 0, m_fBaseBounce = 0;
        float m_fZoom = 0;
        float m_fBaseZoom = 0;
        float m_fNumber = 0, m_fBaseNumber = 0;
        float m_fWeight = 0, m_fMotionRand = 0, m_fBounce = 0;
        // The template's over-life values 233-241 at the current age; weight and spin minus 1.
        float m_fOLNumber = 0, m_fOLSizeX = 0, m_fOLSizeY = 0, m_fOLVelocity = 0, m_fOLWeight = 0,
              m_fOLMotionRand = 0, m_fOLBounce = 0, m_fOLSpin = 0, m_fOLZoom = 0;
        float m_fEmitParam = 0;
        float m_fPrevSizeX = 0, m_fPrevSizeY = 0;
        CLvObArray m_arrAddTimes; // super emitter: CAddTime per template of m_arrEmitterTypes
    };

    CEmitter();
    CEmitter(float x, float y);
    // A copy of another emitter in the making, given its templates (or none) by the code that
    // makes it: it takes nothing from the library, whose templates a Quick Load frees under
    // whatever still names them, and leaves the library's selection alone.
    struct SNoTemplate
    {
    };
    static constexpr SNoTemplate kNoTemplate{};
    explicit CEmitter(SNoTemplate);
    CEmitter(SNoTemplate, float x, float y);
    ~CEmitter() override;
    CEmitter(const CEmitter&) = delete;
    CEmitter& operator=(const CEmitter&) = delete;

    // bindLibrary: the emitter starts with the library's selected template.
    void BasicInit(bool bindLibrary = true);

    // The descriptor of property id 0..18, null for any other id.
    static const SEmitterProperty* GetProperty(int id);
    CLvObArray* GetArrayFromIndex(int id);
    // Also maps the free-emitter over-life ids 233-241 to m_fe.
    float* GetFloatFromIndex(int id);
    static unsigned GetMaskFromIndex(int id);

    // Sets property id at frame, creating the key when needed; 1 when a key was created.
    int AddDataKey(int frame, int id, float value);
    static CDataKey* GetDataKey(CLvObArray* keys, int frame);
    void UpdateActivateFrame(int frame);
    static void ClearArray(CLvObArray* a);
    void DeleteDataKeys();

    void RebuildAddTimeArray();
    void RebuildSingleArray();
    void RebuildFEAddTimeArray();

    void SetDataKeysEqual(CEmitter* src, unsigned mask);
    void SetPropsEqual(CEmitter* src);
    void AdjustFirstFrame(int n);
    void AdjustToFrame0();
    void CopySizeData(int toY, int particleType, int emitterType);
    void AdjustPreviewShape(float scale);

    // The emitter's own generator (super emitters and their free emitters draw from it).
    void SeedRand(uint32_t a, uint32_t b, uint32_t c);
    uint32_t GetRand(uint32_t n);

    CLayer* FindLayerBelowWithBG() { return m_pLayer; }
    void UpdateTimeSinceLastAdd(int i, float dt);
    void ResetTimeSinceLastAdd(int i);
    float GetTimeSinceLastAdd(int i) const;
    void UpdateFETimeSinceLastAdd(int i, float dt);
    void ResetFETimeSinceLastAdd(int i);
    float GetFETimeSinceLastAdd(int i) const;
    int SingleAdded(const CEmParticleType* type) const;
    int SinglesOfThisType(const CEmParticleType* type) const;
    void SetSingleFlag(const CEmParticleType* type, int flag);
    float CalcSingleLife() const;
    void PositionAttachedParticles(float oldX, float oldY, int detach);

    // Motion path and stage handles (CEmitter_Handles.cpp). AddKey returns 1 when a key was
    // created; Select returns a hit code (LvMotionPath.h) for a point in layer coordinates.
    int AddKey(int frame, float x, float y);
    CKey* GetKey(int frame);
    void UpdateLinearControls();
    void MakeControlsNonlinear();
    // Moves a line emitter's origin to the centre of its emission points.
    void UpdateCenter();
    void ShowGL(int selected, int ox, int oy, float zoom);
    int Select(CLvPoint pt);

    // Loads the current mask image. The emission-mask code installs it; until then a mask
    // that is switched on is simply not loaded.
    static void (*sm_pfnUpdateMaskImage)(CEmitter& emitter);

    float m_fX = 0, m_fY = 0;
    float m_fPrevX = 0, m_fPrevY = 0;
    float m_fRateVariation = 0;
    float m_fActive = 1.0f;
    float m_fAngle = 0;
    float m_fAngleStep = 0, m_fWidthStep = 0, m_fHeightStep = 0;
    CLvPtrArray m_arrParticles; // CParticle, owned
    CLvGlobal* m_pApp = nullptr;
    int m_bNoEmission = 0;
    int m_bInProject = 0;
    int m_bDrawAscending = 1;
    int m_bSelected = 0;
    int m_bBrowse = 0;
    int m_bPreview = 0;
    int m_bSuperEmitter = 0;
    int m_bFreeEmitter = 0;
    FreeEmitter m_fe;
    int m_nFERateRedraw = 0;
    float m_fFERateVariation = 0;
    float m_fRandom = 0;
    int m_bSkipDeflect = 0;
    int m_nFreeEmitterCount = 0;
    int m_nFESegment = 0;
    int m_nPoolCursor = 0;
    int m_nSelPoint = -1;
    int m_nRateRedraw = 0;
    int m_nPointCursor = 0;
    int m_nRowCursor = 0;
    int m_nActivateFrame = 0; // -1 once the pre-run has run
    int m_nSelKey = -1;
    CLvObArray m_arrSingles;                // CSingle, owned
    CLvObArray m_arrAddTimes;               // CAddTime, owned
    CEmitterType* m_pEmitterType = nullptr; // not owned
    CLvObArray m_arrEmitterTypes;           // super emitter: CEmitterType, not owned
    CLvObArray m_arrFreeEmitters;           // super emitter: CEmitter, owned
    CLayer* m_pLayer = nullptr;             // not owned, not stored
    // Current values of the keyed properties (Active and Angle are above).
    float m_fVelocity = 1.0f;
    float m_fSizeX = 1.0f;
    float m_fSizeY = 1.0f;
    float m_fLife = 1.0f;
    float m_fNumber = 1.0f;
    float m_fZoom = 1.0f;
    float m_fWeight = 1.0f;
    float m_fSpin = 1.0f;
    float m_fMotionRand = 1.0f;
    float m_fBounce = 1.0f;
    float m_fVisibility = 0.5f;
    float m_fEmitAngle = 0;
    float m_fEmitRange = 360.0f;
    float m_fWidth = 10.0f;
    float m_fHeight = 10.0f;
    float m_fTint = 0;
    float m_fBgBlend = 1.0f;
    int m_nReserved1 = 0;
    int m_nReserved2 = 1000;
    int m_nPreRun = 0;
    int m_nTypeIndex = 0; // the archive's index of the template among the project's templates
    int m_nShape = kShapePoint;
    uint32_t m_nSeed = 0;
    int m_nTintR = 128, m_nTintG = 128, m_nTintB = 128;
    int m_nTintH = 0, m_nTintS = 0;
    int m_nPointsX = 0;
    int m_nPointsY = 0;
    uint32_t m_nRandA = 3, m_nRandB = 1, m_nRandC = 0;
    int m_bCircle = 0;
    int m_bEmitIn = 1, m_bEmitOut = 1;
    int m_bPreRunDone = 0;
    int m_bTreeChanged = 0;
    int m_nReserved3 = 1;
    int m_bVisible = 1;
    CLvString m_strName;
    int m_bMask = 0;
    int m_bMaskLoad = 1;
    CLvString m_strMaskFolder;
    CLvStringArray m_arrMaskFiles;
    int m_nMaskCount = 0;
    int m_nMaskIndex = 0;
    uint8_t* m_pMaskData = nullptr; // one byte a pixel, owned (new[])
    int m_nMaskWidth = 0, m_nMaskHeight = 0;
    int m_nMaskHold = 2;
    int m_nMaskHoldCount = 0;
    int m_bMaskInvert = 0;
    int m_nMaskOffset = 0;
    int m_bMaskRandom = 0;
    CLvDWordArray m_arrMaskOrder;
    CLvObArray m_arrKeys;   // motion path: CKey, owned
    CLvObArray m_arrPoints; // emission points of a line: CEPoint, owned
    // Key arrays of the keyed properties (CDataKey, owned), in property order.
    CLvObArray m_arrLife;
    CLvObArray m_arrNumber;
    CLvObArray m_arrSizeX;
    CLvObArray m_arrSizeY;
    CLvObArray m_arrVelocity;
    CLvObArray m_arrWeight;
    CLvObArray m_arrSpin;
    CLvObArray m_arrMotionRand;
    CLvObArray m_arrBounce;
    CLvObArray m_arrZoom;
    CLvObArray m_arrVisibility;
    CLvObArray m_arrBgBlend;
    CLvObArray m_arrTint;
    CLvObArray m_arrEmitAngle;
    CLvObArray m_arrEmitRange;
    CLvObArray m_arrActive;
    CLvObArray m_arrAngle;
    CLvObArray m_arrWidth;
    CLvObArray m_arrHeight;

    // ---- Drawing (CEmitter_Draw.cpp) -------------------------------------------------------
    // The live particles as textured quads into the current GL context, whose projection the
    // caller has set. (x0, y0) moves the whole drawing; w and h are the half sizes of the view
    // for culling, a negative one switching culling off.
    void Draw(int x0, int y0, int w, int h);
    // t in 0..1: once at that point between the previous and the current state; t < 0: every
    // motion-blur sub-frame.
    void DrawMB(int x0, int y0, int w, int h, float t);
    // The alpha matte as grey levels over a black buffer the caller cleared; shrink
    // multiplies every particle's size.
    void DrawAlpha(int x0, int y0, int w, int h, float shrink);
    void DrawAlphaMB(int x0, int y0, int w, int h, float shrink, float t);

    // ---- Simulation: emission, stepping, super emitters and masks -------------------------
    // (CEmitter_Emission.cpp, CEmitter_Step.cpp, CEmitter_Super.cpp, CEmitter_Mask.cpp)

    // Emits for dt seconds, the whole step even when field rendering halves the motion.
    void AddParticles(float dt);
    // Deletes every dead record; live records keep their order.
    void RemoveDeadParticles();
    // Every particle dead, single particles due again, cursors and pre-run re-armed.
    void KillAllParticles();
    // After a type's colour or alpha stops were edited.
    void CheckColorPoints();
    void CheckAlphaPoints();
    // The last frame at which anything of the emitter is keyed, -1 if nothing is.
    int GetLastAnimFrame();
    // The keyed state at a frame: position, emission points, the 19 values, the particle
    // types' (or templates') values, the mask image and, at the activation frame, the pre-run.
    // usePath 0 leaves the position alone; scale multiplies points and size steps.
    void GotoFrame(int frame, int usePath, float scale);
    // Advances free emitters and particles by frames frames, then emits. With field rendering
    // on, motion takes half the step unless noHalfStep is set.
    void Update(int frames, int noHalfStep);
    // A free emitter's over-life values (template codes 233-241) at its age.
    void UpdatePropsOverLife();
    // Deletes every free emitter and every particle.
    void Purge();
    // A super emitter's free emitters all dead; with kill their particles too.
    void KillFreeEmitters(int kill);
    void UpdateEmitterTypeArray(CEmitter* other);
    // The starting state of a super emitter: plain keys and a seed from the clock.
    void InitSuperEmitter();
    // The emitter's keys 0-14 become the template's free-emitter keys 208-222.
    void CopyArraysToEmitterType(CEmitterType* type);
    // A super emitter launches free emitters for dt seconds.
    void AddFreeEmitters(float dt);
    // Loads mask image m_nMaskIndex, asking the user to find a missing file.
    void UpdateMaskImage();
    void ClearMaskData();
    // Draws the random image order from the global generator (the mask dialog).
    void BuildMaskRandomArray();
    // Brings the mask settings of a loaded emitter into range and draws its random image
    // order again from the emitter's seed.
    void RepairMaskAfterLoad();
    // 1 when no particle may be born at the stage point (x, y).
    int MaskedAtPoint(float x, float y) const;
    // The current mask image for a frame (part of GotoFrame).
    void StepMask(int frame);

    int m_bLimitWarned = 0; // a simulation limit stopped this emitter and the host was told
    // ---- End of simulation ---------------------------------------------------------------

private:
    struct SForReading
    {
    };
    // The state BasicInit gives, without the first keys: only for an emitter the archive reads
    // into, whose keys the stored arrays replace.
    explicit CEmitter(SForReading);
    void InitState(bool bindLibrary = true);

    void BindLibraryTemplate();
    int SizeLocked() const;
    CTripleRand Generator() const { return CTripleRand{m_nRandA, m_nRandB, m_nRandC}; }
    template <class TTypeFn, class TArrayFn>
    void ShiftTemplates(TTypeFn shiftType, TArrayFn shiftArray);
    void ShiftParticleTypesLater(int n);
    void ShiftParticleTypesBack(int f);
    void LoadMaskIfOn();
    // The archive's template index among the project's templates, before storing.
    void UpdateTypeIndex();
    // Reads a super emitter's list of templates (not owned); anything else in it is refused
    // with cause 6.
    void LoadTemplateList(CLvArchive& ar);
};

// One keyed property of the emitter: everything evaluation, archive, copy masks and the graph
// editor need to know about it.
struct SEmitterProperty
{
    int nId;
    const char* pszTitle;
    CLvObArray CEmitter::*pKeys;
    float CEmitter::*pValue;
    float fInitial;
    unsigned nMask;
    SLvGraphColumns graph;
};

// The seed of a super emitter that is placed, pasted, replaced, made or previewed, in
// 0 .. bound - 1. It comes from a generator of its own: the global generator is reseeded by
// every re-simulation, so seeds drawn from it between two re-simulations repeat, and drawing
// here leaves the global sequence where it was.
uint32_t Lv_NewSuperEmitterSeed(unsigned short bound);

// The table, indexed by property id.
extern const SEmitterProperty EMITTER_PROPERTIES[kEmPropertyCount];
