/*
 * Keeps a force's keyed state: it resets, copies, edits, shifts, evaluates and stores the keys,
 * and works out the push at a point. One table ties each graph code to its key array and its
 * current value, and the methods that treat all properties alike walk that table. GotoFrame turns
 * keys into current values; ComputeVelocity reads only those values, so the wanted frame has to be
 * set first. Storing uses a separate list, because the record has its own order.
 */
#include "CForce.h"

#include "CDataKey.h"
#include "CKey.h"
#include "CLvArchive.h"
#include "LvGlobalRef.h"
#include "LvCurves.h"
#include "LvGeometry.h"
#include "LvKeyArrays.h"
#include "LvOwnedObjects.h"
#include "LvKeyLayouts.h"
#include "LvKeyShift.h"
#include "LvKeyValues.h"
#include "LvMotionPath.h"

#include <cmath>
#include <iterator>

LV_IMPLEMENT_SERIAL(CForce, CLvObject, CForce::kSchema)

namespace
{
// The rows must stay in the order of the graph codes without gaps, because GetProperty finds a row
// by position. Active must also stay first: GotoFrame stops at it when the force is not yet on.
const SForceProperty FORCE_PROPERTIES[] = {
    {kForceActive, "Active", &CForce::m_arrActive, &CForce::m_fActive, 1.0f, true, Lv_GraphOnOff()},
    {kForceRadius, "Radius", &CForce::m_arrRadius, &CForce::m_fRadius, 50.0f, false,
     Lv_GraphPixels("Radius", 50.0f)},
    {kForceWidth, "Width", &CForce::m_arrWidth, &CForce::m_fWidth, 50.0f, false,
     Lv_GraphPixels("Width", 50.0f)},
    {kForceHeight, "Height", &CForce::m_arrHeight, &CForce::m_fHeight, 50.0f, false,
     Lv_GraphPixels("Height", 50.0f)},
    {kForceStrength, "Strength", &CForce::m_arrStrength, &CForce::m_fStrength, 1.0f, false,
     Lv_GraphPlain("Strength", 1.0f, true)},
    {kForceDirection, "Direction", &CForce::m_arrDirection, &CForce::m_fDirection, 0.0f, false,
     Lv_GraphDegrees("Direction", " degrees", 0.0f, true)},
    {kForceAngle, "Angle", &CForce::m_arrAngle, &CForce::m_fAngle, 0.0f, false,
     Lv_GraphDegrees("Angle", " degrees", 0.0f, true)},
};

// The stored order of the key arrays, after the name, the visible flag and the path.
constexpr CLvObArray CForce::*FORCE_STORED_ARRAYS[] = {
    &CForce::m_arrActive, &CForce::m_arrRadius, &CForce::m_arrStrength,  &CForce::m_arrWidth,
    &CForce::m_arrHeight, &CForce::m_arrAngle,  &CForce::m_arrDirection,
};

// Pushes are in stage pixels per second for a strength of 1.
constexpr float kPushPerStrength = 8.0f;
// Radians per degree as the push has always turned its direction.
constexpr double kPushDegToRad = 0.017453;

// The cast is unchecked: the array must hold CDataKey objects and i must lie within its size.
CDataKey* DataKeyAt(const CLvObArray& keys, int i)
{
    return static_cast<CDataKey*>(keys[i]);
}
} // namespace

CForce::CForce()
{
    BasicInit();
}

CForce::CForce(float x, float y) : CForce()
{
    m_fX = x;
    m_fY = y;
}

CForce::CForce(CForce* src)
    : m_pApp(src->m_pApp), m_fX(src->m_fX), m_fY(src->m_fY), m_fStrength(src->m_fStrength),
      m_fRadius(src->m_fRadius), m_fWidth(src->m_fWidth), m_fHeight(src->m_fHeight),
      m_fActive(src->m_fActive), m_fAngle(src->m_fAngle), m_fDirection(src->m_fDirection),
      m_bSelected(src->m_bSelected), m_bVisible(src->m_bVisible), m_nSelKey(src->m_nSelKey),
      m_pLayer(src->m_pLayer), m_strName(src->m_strName)
{
    // Each path key is cloned because both forces delete their own keys in their destructors;
    // sharing a pointer would free it twice.
    for (int i = 0; i < src->m_arrPath.GetSize(); ++i)
        m_arrPath.Add(new CKey(Lv_PathKey(src->m_arrPath, i)));
    SetDataKeysEqual(src);
}

CForce::~CForce()
{
    Lv_DeleteKeys<CKey>(m_arrPath);
    DeleteDataKeys();
}

void CForce::BasicInit()
{
    m_pApp = &m_app;
    m_fX = m_fY = 0;
    // Current values and first keys come from the same table column, so a fresh force already
    // agrees with its keys before any GotoFrame.
    for (const auto& p : FORCE_PROPERTIES)
        this->*p.pValue = p.fFirstKey;
    m_bSelected = 0;
    m_bVisible = 0;
    m_nSelKey = -1;
    m_pLayer = nullptr;
    m_strName = "Force";
    // Old keys are released before the new ones are added, so a reset of a force already in use
    // neither leaks keys nor keeps any. The path and every property end with exactly one key.
    Lv_DeleteKeys<CKey>(m_arrPath);
    m_arrPath.Add(new CKey);
    DeleteDataKeys();
    for (const auto& p : FORCE_PROPERTIES)
        (this->*p.pKeys).Add(new CDataKey(p.fFirstKey));
}

void CForce::DeleteDataKeys()
{
    for (const auto& p : FORCE_PROPERTIES)
        Lv_DeleteKeys<CDataKey>(this->*p.pKeys);
}

const SForceProperty* CForce::GetProperty(int code)
{
    // The code becomes a row number: 64 gives 64 - 60 = 4, the Strength row. Codes below 60 give a
    // negative number and codes above 66 run past the table; both return null.
    const int i = code - kForceActive;
    if (i < 0 || i >= static_cast<int>(std::size(FORCE_PROPERTIES)))
        return nullptr;
    return &FORCE_PROPERTIES[i];
}

CLvObArray* CForce::GetArrayFromIndex(int code)
{
    const SForceProperty* p = GetProperty(code);
    return p == nullptr ? nullptr : &(this->*p->pKeys);
}

float* CForce::GetFloatFromIndex(int code)
{
    const SForceProperty* p = GetProperty(code);
    return p == nullptr ? nullptr : &(this->*p->pValue);
}

// Linear search for a key exactly on frame; a null array or a frame between keys gives null.
CDataKey* CForce::GetDataKey(CLvObArray* keys, int frame)
{
    for (int i = 0; keys != nullptr && i < keys->GetSize(); ++i)
    {
        if (DataKeyAt(*keys, i)->m_nFrame == frame)
            return DataKeyAt(*keys, i);
    }
    return nullptr;
}

int CForce::AddDataKey(int frame, int code, float value)
{
    CLvObArray* keys = GetArrayFromIndex(code);
    return keys == nullptr ? 0 : Lv_SetDataKey(*keys, frame, value);
}

void CForce::SetDataKeysEqual(CForce* src)
{
    for (const auto& p : FORCE_PROPERTIES)
        Lv_CopyDataArray(&(src->*p.pKeys), &(this->*p.pKeys));
}

void CForce::AdjustFirstFrame(int n)
{
    if (n == 0)
        return;
    for (const auto& p : FORCE_PROPERTIES)
        Lv_ShiftKeysLater(this->*p.pKeys, n);
}

void CForce::AdjustToFrame0()
{
    if (m_arrActive.GetSize() == 0)
        return;
    // The first Active key marks where the force begins. If it lies on frame 12, the properties
    // and the motion path are all shifted by the same 12, which keeps their timing relative to
    // each other.
    const int first = DataKeyAt(m_arrActive, 0)->m_nFrame;
    if (first == 0)
        return;
    for (const auto& p : FORCE_PROPERTIES)
        Lv_ShiftKeysBack<CDataKey>(this->*p.pKeys, first);
    Lv_ShiftKeysBack<CKey>(m_arrPath, first);
}

int CForce::AddKey(int frame, float x, float y)
{
    return Lv_PathAddKey(m_arrPath, frame, x, y);
}

CKey* CForce::GetKey(int frame)
{
    return Lv_PathGetKey(m_arrPath, m_nSelKey, frame);
}

void CForce::UpdateLinearControls()
{
    Lv_PathUpdateLinearControls(m_arrPath);
}

void CForce::MakeControlsNonlinear()
{
    Lv_PathMakeControlsNonlinear(m_arrPath);
}

void CForce::GotoFrame(int frame)
{
    // The position is set before Active is looked at, so the force follows its path even at frames
    // where it is off.
    Lv_PathPosition(m_arrPath, frame, m_fX, m_fY);
    for (const auto& p : FORCE_PROPERTIES)
    {
        const CLvObArray& keys = this->*p.pKeys;
        float& value = this->*p.pValue;
        // Only a damaged file leaves a property without keys; its value then stays.
        if (keys.GetSize() == 0)
            continue;
        // Active takes the stepped route and never reaches the curve code below. Since its row
        // comes first, the return leaves all six other values untouched.
        if (p.bSteps)
        {
            // Off before it was added: the other values stay as last evaluated.
            if (!Lv_SteppedValue(keys, frame, value))
                return;
            continue;
        }
        // Starts from the last key's value, which stands when frame lies past every key. With keys
        // at 0, 10 and 20, frame 25 keeps the value of key 20, frame 10 takes its key's value
        // directly, and frame 15 stops at key 20 and asks the curve. This relies on keys in
        // ascending frame order.
        value = DataKeyAt(keys, keys.GetSize() - 1)->m_fValue;
        for (int i = 1; i < keys.GetSize(); ++i)
        {
            const CDataKey* key = DataKeyAt(keys, i);
            if (frame == key->m_nFrame)
            {
                value = key->m_fValue;
                break;
            }
            if (frame < key->m_nFrame)
            {
                value = Lv_GetValue(const_cast<CLvObArray*>(&keys), frame, p.nCode);
                break;
            }
        }
    }
}

int CForce::ComputeVelocity(float x, float y, float& vx, float& vy) const
{
    vx = vy = 0;
    if (m_fActive == 0)
        return 0;
    // The push turns with the rectangle, as its direction is added to the angle. The sign is
    // negated: angle 0, direction 90 and strength 1 give about (0, -8).
    const double a = (m_fAngle + m_fDirection) * -kPushDegToRad;
    float rx = 0;
    float ry = 0;
    // Turns the point back by the force's angle about its centre, so a turned rectangle can be
    // tested with plain upright bounds.
    Lv_RotatePoint(x - m_fX, y - m_fY, -m_fAngle, rx, ry);
    const float qx = m_fX + rx;
    const float qy = m_fY + ry;
    // Width and height are full sizes centred on the force: with the centre at x = 100 and a width
    // of 50, x from 75 to 125 is inside.
    const bool inside = m_fX - 0.5f * m_fWidth <= qx && qx <= m_fX + 0.5f * m_fWidth &&
                        m_fY - 0.5f * m_fHeight <= qy && qy <= m_fY + 0.5f * m_fHeight;
    if (!inside)
        return 0;
    const float s = kPushPerStrength * m_fStrength;
    vx = static_cast<float>(std::cos(a) * s);
    vy = static_cast<float>(std::sin(a) * s);
    return 1;
}

void CForce::Serialize(CLvArchive& ar)
{
    if (ar.IsStoring())
    {
        // The flag is written as a fixed 32-bit integer, and loading reads it back through the
        // same type. Any change to the order here must be matched in the loading half.
        ar << m_strName << static_cast<int32_t>(m_bVisible);
        m_arrPath.Serialize(ar);
        for (auto keys : FORCE_STORED_ARRAYS)
            (this->*keys).Serialize(ar);
        return;
    }
    const int schema = Lv_KeyLayout(ar, kSchema);
    // The old keys go before the layout is checked, so a record with an unknown layout leaves the
    // force without keys.
    Lv_DeleteKeys<CKey>(m_arrPath);
    DeleteDataKeys();
    if (schema != 1 && schema != 2)
        ar.ThrowException(CLvArchiveException::kBadSchema);
    int32_t visible = 0;
    ar >> m_strName >> visible;
    m_bVisible = visible;
    Lv_ReadOwnedObjects(ar, m_arrPath, &CKey::classCKey);
    for (auto keys : FORCE_STORED_ARRAYS)
    {
        Lv_ReadOwnedObjects(ar, this->*keys, &CDataKey::classCDataKey);
    }
    // The first layout pushed twice as hard for the same stored strength.
    if (schema == 1)
    {
        // Halving the keys once on loading keeps the old push: a stored 2 becomes 1, or 8 pixels
        // per second. Only the keys change; the current strength follows at the next GotoFrame.
        for (int i = 0; i < m_arrStrength.GetSize(); ++i)
            DataKeyAt(m_arrStrength, i)->m_fValue *= 0.5f;
    }
}
