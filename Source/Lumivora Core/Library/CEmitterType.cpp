/*
 * Builds, copies, evaluates and frees an emitter template: a list of owned particle types, a
 * thumbnail buffer, and the keyed curves in m_free that drive it as a super emitter. One table,
 * FREE_PROPERTIES, pairs each property code with its key array and its current value, and the
 * lookup, copy, first-key, evaluation and delete methods all work through it. A
 * default-constructed template has neither first keys nor a thumbnail; InitFreeEmitter and
 * SetDefaultThumbnail supply those in separate calls. GotoFrame then works on the float members of
 * m_free, which are shared by everything that reads this template.
 */
#include "CEmitterType.h"

#include "CEmParticleType.h"
#include "LvGlobalRef.h"
#include "LvLibraryStore.h"
#include "LvRandom.h"

#include <cstring>

LV_IMPLEMENT_SERIAL(CEmitterType, CLvObject, CEmitterType::kLayout)

namespace
{
using FD = CEmitterType::Free_Data;

// For properties keyed over frames. In the returned row the first flag marks over-life keys, so it
// is false here, and the second says that the property gets a first key, whose value is the number
// after it.
constexpr LvKeyedProperty<FD> Frames(int code, const char* name, CLvObArray FD::*keys, float FD::*value,
                                     float scale, float first, SLvGraphColumns graph)
{
    return {code, name, keys, value, false, scale, true, first, graph};
}
// The emitter-level properties of a free emitter start without keys: the code that makes a
// super emitter copies them from the emitter's own curves.
constexpr LvKeyedProperty<FD> Emitter(int code, const char* name, CLvObArray FD::*keys, float FD::*value,
                                      SLvGraphColumns graph)
{
    // The second flag is false, so the 0.0f after it is only a filler and not a starting value.
    return {code, name, keys, value, false, 1.0f, false, 0.0f, graph};
}
// Over a free emitter's life; each free emitter evaluates these itself.
constexpr LvKeyedProperty<FD> Life(int code, const char* name, CLvObArray FD::*keys, float FD::*value,
                                   float first, SLvGraphColumns graph)
{
    return {code, name, keys, value, true, 1.0f, true, first, graph};
}
} // namespace

// The engine clamps a free emitter's emission angle at 0, so the graph keeps it unsigned too:
// a key dragged below 0 would otherwise be drawn where it never renders.
constexpr bool kFreeEmitAngleSigned = false;

// Rows stand in code order without gaps, 200 at position 0 to 241 at position 41. The explicit
// size of 42 rejects an extra row at compile time, but a removed row would merely leave an empty
// one at the end, so the size has to be changed together with the rows. Codes 208-222 are the 15
// rows that start without keys.
const LvKeyedProperty<FD> CEmitterType::FREE_PROPERTIES[42] = {
    Frames(200, "Life", &FD::m_arrLife, &FD::m_fLife, 4.0f, 1.0f, Lv_GraphPlain("f-Life", 1.0f)),
    Frames(201, "Number", &FD::m_arrNumber, &FD::m_fNumber, 30.0f, 0.3f, Lv_GraphPlain("f-Number", 1.0f)),
    Frames(202, "Velocity", &FD::m_arrVelocity, &FD::m_fVelocity, 200.0f, 0.5f,
           Lv_GraphPlain("f-Velocity", 1.0f)),
    Frames(203, "Weight", &FD::m_arrWeight, &FD::m_fWeight, 1.0f, 0.0f,
           Lv_GraphPlain("f-Weight", 0.0f, true)),
    Frames(204, "Spin", &FD::m_arrSpin, &FD::m_fSpin, 200.0f, 0.0f, Lv_GraphPlain("f-Spin", 0.0f, true)),
    Frames(205, "Motion Randomness", &FD::m_arrMotionRand, &FD::m_fMotionRand, 50.0f, 0.0f,
           Lv_GraphPlain("f-Motion Randomness", 0.0f)),
    Frames(206, "Bounce", &FD::m_arrBounce, &FD::m_fBounce, 100.0f, 1.0f, Lv_GraphPlain("f-Bounce", 1.0f)),
    Frames(207, "Zoom", &FD::m_arrZoom, &FD::m_fZoom, 1.0f, 1.0f, Lv_GraphPlain("f-Zoom", 1.0f)),
    Emitter(208, "emitter Life", &FD::m_arrEmLife, &FD::m_fEmLife, Lv_GraphPercent("Life", 1.0f)),
    Emitter(209, "emitter Number", &FD::m_arrEmNumber, &FD::m_fEmNumber, Lv_GraphPercent("Number", 1.0f)),
    Emitter(210, "emitter Size (X)", &FD::m_arrEmSizeX, &FD::m_fEmSizeX,
            Lv_GraphPercent("Size", 1.0f, 3000, "Size X")),
    Emitter(211, "emitter Size Y", &FD::m_arrEmSizeY, &FD::m_fEmSizeY, Lv_GraphPercent("Size Y", 1.0f)),
    Emitter(212, "emitter Velocity", &FD::m_arrEmVelocity, &FD::m_fEmVelocity,
            Lv_GraphPercent("Velocity", 1.0f)),
    Emitter(213, "emitter Weight", &FD::m_arrEmWeight, &FD::m_fEmWeight, Lv_GraphPercent("Weight", 1.0f)),
    Emitter(214, "emitter Spin", &FD::m_arrEmSpin, &FD::m_fEmSpin, Lv_GraphPercent("Spin", 1.0f)),
    Emitter(215, "emitter Motion Randomness", &FD::m_arrEmMotionRand, &FD::m_fEmMotionRand,
            Lv_GraphPercent("Motion Randomness", 1.0f)),
    Emitter(216, "emitter Bounce", &FD::m_arrEmBounce, &FD::m_fEmBounce, Lv_GraphPercent("Bounce", 1.0f)),
    Emitter(217, "emitter Zoom", &FD::m_arrEmZoom, &FD::m_fEmZoom, Lv_GraphPercent("Zoom", 1.0f)),
    Emitter(218, "emitter Visibility", &FD::m_arrEmVisibility, &FD::m_fEmVisibility,
            Lv_GraphPercent("Visibility", 1.0f, 100)),
    Emitter(219, "emitter Background Color Blend", &FD::m_arrEmBgBlend, &FD::m_fEmBgBlend,
            Lv_GraphPercent("Background Color Blend", 1.0f, 100)),
    Emitter(220, "emitter Tint Strength", &FD::m_arrEmTint, &FD::m_fEmTint,
            Lv_GraphPercent("Tint Strength", 1.0f, 100)),
    Emitter(221, "emitter Emission Angle", &FD::m_arrEmEmitAngle, &FD::m_fEmEmitAngle,
            Lv_GraphDegrees("Emission Angle", " degrees", 0.0f, kFreeEmitAngleSigned)),
    Emitter(222, "emitter Emission Range", &FD::m_arrEmEmitRange, &FD::m_fEmEmitRange,
            Lv_GraphDegrees("Emission Range", " degrees", 360.0f, false, 360)),
    Frames(223, "Life Variation", &FD::m_arrLifeVar, &FD::m_fLifeVar, 2.0f, 0.0f,
           Lv_GraphPlain("f-Life Variation", 1.0f)),
    Frames(224, "Number Variation", &FD::m_arrNumberVar, &FD::m_fNumberVar, 10.0f, 0.0f,
           Lv_GraphPlain("f-Number Variation", 1.0f)),
    Frames(225, "Size (X) Variation", &FD::m_arrSizeXVar, &FD::m_fSizeXVar, 2.0f, 0.0f,
           Lv_GraphPlain("Size Variation  F", 1.0f, false, "Size X Variation  F")),
    Frames(226, "Size Y Variation", &FD::m_arrSizeYVar, &FD::m_fSizeYVar, 2.0f, 0.0f,
           Lv_GraphPlain("Size Y Variation  F", 1.0f)),
    Frames(227, "Velocity Variation", &FD::m_arrVelocityVar, &FD::m_fVelocityVar, 200.0f, 0.0f,
           Lv_GraphPlain("f-Velocity Variation", 1.0f)),
    Frames(228, "Weight Variation", &FD::m_arrWeightVar, &FD::m_fWeightVar, 1.0f, 0.0f,
           Lv_GraphPlain("f-Weight Variation", 1.0f)),
    Frames(229, "Spin Variation", &FD::m_arrSpinVar, &FD::m_fSpinVar, 400.0f, 0.0f,
           Lv_GraphPlain("f-Spin Variation", 1.0f)),
    Frames(230, "Motion Randomness Variation", &FD::m_arrMotionRandVar, &FD::m_fMotionRandVar, 50.0f, 0.0f,
           Lv_GraphPlain("f-Motion Randomness Variation", 1.0f)),
    Frames(231, "Bounce Variation", &FD::m_arrBounceVar, &FD::m_fBounceVar, 100.0f, 0.0f,
           Lv_GraphPlain("f-Bounce Variation", 1.0f)),
    Frames(232, "Zoom Variation", &FD::m_arrZoomVar, &FD::m_fZoomVar, 1.0f, 0.0f,
           Lv_GraphPlain("f-Zoom Variation", 1.0f)),
    Life(233, "Number Over Life", &FD::m_arrOLNumber, &FD::m_fOLNumber, 1.0f,
         Lv_GraphLife("f-Number Over Life", 1.0f)),
    Life(234, "Size (X) Over Life", &FD::m_arrOLSizeX, &FD::m_fOLSizeX, 1.0f,
         Lv_GraphLife("Size Over Life  F", 1.0f, "Size X Over Life  F")),
    Life(235, "Size Y Over Life", &FD::m_arrOLSizeY, &FD::m_fOLSizeY, 1.0f,
         Lv_GraphLife("Size Y Over Life  F", 1.0f)),
    Life(236, "Velocity Over Life", &FD::m_arrOLVelocity, &FD::m_fOLVelocity, 1.0f,
         Lv_GraphLife("f-Velocity Over Life", 1.0f)),
    Life(237, "Weight Over Life", &FD::m_arrOLWeight, &FD::m_fOLWeight, 2.0f,
         Lv_GraphLife("f-Weight Over Life", 2.0f)),
    Life(238, "Spin Over Life", &FD::m_arrOLSpin, &FD::m_fOLSpin, 2.0f,
         Lv_GraphLife("f-Spin Over Life", 2.0f)),
    Life(239, "Motion Randomness Over Life", &FD::m_arrOLMotionRand, &FD::m_fOLMotionRand, 1.0f,
         Lv_GraphLife("f-Motion Randomness Over Life", 1.0f)),
    Life(240, "Bounce Over Life", &FD::m_arrOLBounce, &FD::m_fOLBounce, 1.0f,
         Lv_GraphLife("f-Bounce Over Life", 1.0f)),
    Life(241, "Zoom Over Life", &FD::m_arrOLZoom, &FD::m_fOLZoom, 1.0f,
         Lv_GraphLife("f-Zoom Over Life", 1.0f)),
};

CEmitterType::CEmitterType()
{
    m_free.m_bShown = 1;
    // Only the first of the three seed values varies between templates, and it costs one Lv_random
    // draw.
    SeedRand(static_cast<uint32_t>(Lv_random(13477)), 0, 0);
}

// src must not be null, since the initialiser list already reads through it. Copying the
// CTripleRand base takes over the random state as well, so the copy starts from the source's
// current state instead of a fresh seed. bCopyShapes is handed to each particle type's copy and
// decides whether that one shares its shape or gets its own.
CEmitterType::CEmitterType(CEmitterType* src, int bCopyShapes)
    : CTripleRand(*src), m_strName(src->m_strName), m_bOwnDrawOrder(src->m_bOwnDrawOrder),
      m_bResetAddTime(src->m_bResetAddTime), m_bDrawReversed(src->m_bDrawReversed),
      m_bSizeLocked(src->m_bSizeLocked)
{
    m_free.m_bShown = src->m_free.m_bShown;
    for (int i = 0; i < src->m_arrParticleTypes.GetSize(); ++i)
    {
        // Empty slots are dropped, so later particle types move up: from A, null, B the copy holds
        // A at 0 and B at 1.
        if (CEmParticleType* pt = src->GetParticleType(i))
            m_arrParticleTypes.Add(new CEmParticleType(pt, bCopyShapes));
    }
    Lv_CopyPropertyKeys(m_free, src->m_free, FREE_PROPERTIES);
    // The trailing parentheses zero the buffer, which is what remains when there is neither a
    // source thumbnail nor a default icon. The icon is looked up only after Lv_GlobalExists
    // confirms the global state, so a template can also be copied without it.
    m_pThumbnail = new unsigned char[kThumbnailBytes]();
    if (src->m_pThumbnail != nullptr)
        std::memcpy(m_pThumbnail, src->m_pThumbnail, kThumbnailBytes);
    else if (Lv_GlobalExists() && m_appLibrary.m_pDefaultIcon != nullptr)
        std::memcpy(m_pThumbnail, m_appLibrary.m_pDefaultIcon, kThumbnailBytes);
}

CEmitterType::~CEmitterType()
{
    // The particle types are owned here and go with the template; the shapes they point to are not
    // theirs and stay.
    Lv_DeleteObjects(m_arrParticleTypes);
    delete[] m_pThumbnail;
    m_pThumbnail = nullptr;
    DeleteDataKeys();
}

// Gives null for an index outside the list, so callers can pass one unchecked but have to test the
// result.
CEmParticleType* CEmitterType::GetParticleType(int i) const
{
    if (i < 0 || i >= m_arrParticleTypes.GetSize())
        return nullptr;
    return static_cast<CEmParticleType*>(m_arrParticleTypes[i]);
}

// Despite the name, id is a property code and not a position: 210 gives m_arrEmSizeX, while a code
// missing from the table gives null. The pointer leads into m_free, so changes through it alter
// this template and it must not outlive it.
CLvObArray* CEmitterType::GetArrayFromIndex(int id)
{
    const auto* p = Lv_FindProperty(FREE_PROPERTIES, id);
    return p ? &(m_free.*p->pKeys) : nullptr;
}

float* CEmitterType::GetFloatFromIndex(int id)
{
    const auto* p = Lv_FindProperty(FREE_PROPERTIES, id);
    return p ? &(m_free.*p->pValue) : nullptr;
}

void CEmitterType::ClearArray(CLvObArray* a)
{
    // Accepting null lets the result of GetArrayFromIndex be passed straight in, even for an
    // unknown code.
    if (a != nullptr)
        Lv_DeleteObjects(*a);
}

void CEmitterType::DeleteDataKeys()
{
    // The predicate accepts every row, so frame, emitter-level and over-life keys all go in one
    // call. Keys held by the particle types are not touched.
    Lv_DeletePropertyKeys(m_free, FREE_PROPERTIES, [](const auto&) { return true; });
}

// The pairs are 210/211 (bBase), 225/226 (bVariation) and 234/235 (bOverLife). The base pair is
// the emitter-level one because the table has no other plain size property. The last argument is
// true just for the pair keyed over life.
void CEmitterType::CopySizeData(int bToY, int bBase, int bVariation, int bOverLife)
{
    if (bBase)
        Lv_CopySizePair(m_free.m_arrEmSizeX, m_free.m_arrEmSizeY, bToY, false);
    if (bVariation)
        Lv_CopySizePair(m_free.m_arrSizeXVar, m_free.m_arrSizeYVar, bToY, false);
    if (bOverLife)
        Lv_CopySizePair(m_free.m_arrOLSizeX, m_free.m_arrOLSizeY, bToY, true);
}

// Hands the whole table to the evaluation. The results belong to the template and not to a single
// emitter, so a call for another frame replaces what earlier readers saw.
void CEmitterType::GotoFrame(int frame)
{
    Lv_EvaluateProperties(m_free, FREE_PROPERTIES, frame);
}

// Gives first keys to the 27 frame and over-life properties; the 15 emitter-level ones stay as
// they are until the emitter's own curves are copied in. m_bInitialized is set but not tested
// here, so the caller decides whether this has already been done.
void CEmitterType::InitFreeEmitter()
{
    Lv_AddFirstKeys(m_free, FREE_PROPERTIES);
    m_free.m_bInitialized = 1;
}

void CEmitterType::SetDefaultThumbnail()
{
    // Deleting first covers both a template that has a picture and one whose pointer is still
    // null. Unlike the copy constructor, this reads m_appLibrary without asking Lv_GlobalExists,
    // so the global state has to exist by now.
    delete[] m_pThumbnail;
    m_pThumbnail = new unsigned char[kThumbnailBytes]();
    if (m_appLibrary.m_pDefaultIcon != nullptr)
        std::memcpy(m_pThumbnail, m_appLibrary.m_pDefaultIcon, kThumbnailBytes);
}
