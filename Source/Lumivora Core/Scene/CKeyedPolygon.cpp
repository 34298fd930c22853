/*
 * Holds the keyed state shared by polygon-shaped scene objects: it copies, resets, shifts,
 * evaluates and stores their points, motion path and Active and Angle keys. A subclass calls
 * BasicInit for a fresh start, GotoActiveAndAngle when the frame changes, and SerializeShape from
 * within its own record. The arrays own their objects, so copies clone every element and the
 * destructor deletes them.
 */
#include "CKeyedPolygon.h"

#include "CDataKey.h"
#include "CEPoint.h"
#include "CKey.h"
#include "CLvArchive.h"
#include "LvCurves.h"
#include "LvGlobalRef.h"
#include "LvKeyArrays.h"
#include "LvKeyShift.h"
#include "LvKeyValues.h"
#include "LvMotionPath.h"
#include "LvOwnedObjects.h"

// The selected flag and the layer are left out of the list, so the copy takes their defaults:
// unselected and in no layer.
CKeyedPolygon::CKeyedPolygon(CKeyedPolygon* src)
    : m_pApp(src->m_pApp), m_fX(src->m_fX), m_fY(src->m_fY), m_fActive(src->m_fActive),
      m_fAngle(src->m_fAngle), m_nSelPoint(src->m_nSelPoint), m_nSelKey(src->m_nSelKey),
      m_strName(src->m_strName)
{
    for (int i = 0; i < src->m_arrPoints.GetSize(); ++i)
        m_arrPoints.Add(new CEPoint(static_cast<CEPoint*>(src->m_arrPoints[i])));
    for (int i = 0; i < src->m_arrPath.GetSize(); ++i)
        m_arrPath.Add(new CKey(Lv_PathKey(src->m_arrPath, i)));
    SetDataKeysEqual(src);
}

CKeyedPolygon::~CKeyedPolygon()
{
    Lv_DeleteObjects(m_arrPoints);
    Lv_DeleteKeys<CKey>(m_arrPath);
    DeleteDataKeys();
}

// Resets only the switch, angle, selection and layer. Position, points, path and name stay as they
// are and are left to the subclass.
void CKeyedPolygon::BasicInit()
{
    m_pApp = &m_app;
    m_fActive = 1.0f;
    m_fAngle = 0;
    m_nSelPoint = -1;
    m_nSelKey = -1;
    m_bSelected = 0;
    m_pLayer = nullptr;
    DeleteDataKeys();
    m_arrActive.Add(new CDataKey(1.0f));
    m_arrAngle.Add(new CDataKey(0.0f));
}

void CKeyedPolygon::DeleteDataKeys()
{
    Lv_DeleteKeys<CDataKey>(m_arrActive);
    Lv_DeleteKeys<CDataKey>(m_arrAngle);
}

CLvObArray* CKeyedPolygon::KeysAt(int index)
{
    switch (index)
    {
    case 0:
        return &m_arrActive;
    case 1:
        return &m_arrAngle;
    default:
        return nullptr;
    }
}

float* CKeyedPolygon::ValueAt(int index)
{
    switch (index)
    {
    case 0:
        return &m_fActive;
    case 1:
        return &m_fAngle;
    default:
        return nullptr;
    }
}

void CKeyedPolygon::SetDataKeysEqual(CKeyedPolygon* src)
{
    Lv_CopyDataArray(&src->m_arrActive, &m_arrActive);
    Lv_CopyDataArray(&src->m_arrAngle, &m_arrAngle);
}

void CKeyedPolygon::AdjustFirstFrame(int n)
{
    if (n == 0)
        return;
    Lv_ShiftKeysLater(m_arrActive, n);
    Lv_ShiftKeysLater(m_arrAngle, n);
}

void CKeyedPolygon::AdjustToFrame0()
{
    // Without Active keys there is no starting frame to measure from, so nothing is shifted.
    if (m_arrActive.GetSize() == 0)
        return;
    const int first = static_cast<CDataKey*>(m_arrActive[0])->m_nFrame;
    if (first == 0)
        return;
    // All three arrays move by the same amount, so the turning and the path stay in step with the
    // switch.
    Lv_ShiftKeysBack<CDataKey>(m_arrActive, first);
    Lv_ShiftKeysBack<CDataKey>(m_arrAngle, first);
    Lv_ShiftKeysBack<CKey>(m_arrPath, first);
}

int CKeyedPolygon::AddKey(int frame, float x, float y)
{
    return Lv_PathAddKey(m_arrPath, frame, x, y);
}

CKey* CKeyedPolygon::GetKey(int frame)
{
    return Lv_PathGetKey(m_arrPath, -1, frame);
}

void CKeyedPolygon::UpdateLinearControls()
{
    Lv_PathUpdateLinearControls(m_arrPath);
}

void CKeyedPolygon::MakeControlsNonlinear()
{
    Lv_PathMakeControlsNonlinear(m_arrPath);
}

void CKeyedPolygon::UpdateCenter()
{
    // The points are stored relative to the origin, so the points, the path and the origin are
    // handed over together.
    Lv_RecenterPoints(m_arrPoints, m_arrPath, m_fX, m_fY);
}

bool CKeyedPolygon::GotoActiveAndAngle(int frame)
{
    // Before the first Active key this returns early with the angle untouched. An empty Active
    // array does not stop the angle from being evaluated.
    if (m_arrActive.GetSize() > 0 && !Lv_SteppedValue(m_arrActive, frame, m_fActive))
        return false;
    if (m_arrAngle.GetSize() == 0)
        return false;
    const float angle = Lv_LinearValue(m_arrAngle, frame);
    // Compared before the value is overwritten. With Angle keys 0 at frame 0 and 90 at frame 10,
    // going from frame 0 to 5 gives 45 and returns true; asking for frame 5 again returns false.
    const bool changed = angle != m_fAngle;
    m_fAngle = angle;
    return changed;
}

void CKeyedPolygon::SerializeShape(CLvArchive& ar)
{
    if (ar.IsStoring())
    {
        m_arrPath.Serialize(ar);
        m_arrPoints.Serialize(ar);
        m_arrActive.Serialize(ar);
        m_arrAngle.Serialize(ar);
        return;
    }
    // Path and points are released here just before they are read, but Active and Angle are not:
    // the caller must run DeleteDataKeys first. The reads must keep the order of the writes above,
    // as the fields carry no labels here.
    Lv_DeleteKeys<CKey>(m_arrPath);
    Lv_ReadOwnedObjects(ar, m_arrPath, &CKey::classCKey);
    Lv_DeleteObjects(m_arrPoints);
    Lv_ReadOwnedObjects(ar, m_arrPoints, &CEPoint::classCEPoint);
    Lv_ReadOwnedObjects(ar, m_arrActive, &CDataKey::classCDataKey);
    Lv_ReadOwnedObjects(ar, m_arrAngle, &CDataKey::classCDataKey);
}
