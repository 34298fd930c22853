// What deflectors and blockers have in common: points (CEPoint, each able to move on its own
// keys) placed relative to an origin that moves along a motion path and turns by a keyed
// Angle, switched on and off by a keyed Active. The class has no record of its own: to the
// archive and to IsKindOf its subclasses still derive straight from CLvObject, and each one
// stores the shared parts itself, in its own layout.
#pragma once

#include "CLvObArray.h"
#include "CLvObject.h"
#include "CLvPoint.h"
#include "CLvString.h"

class CKey;
class CLayer;
class CLvGlobal;
struct LvRGB;

class CKeyedPolygon : public CLvObject
{
public:
    CKeyedPolygon(const CKeyedPolygon&) = delete;
    CKeyedPolygon& operator=(const CKeyedPolygon&) = delete;
    ~CKeyedPolygon() override;

    // Motion path and points.
    int AddKey(int frame, float x, float y);
    CKey* GetKey(int frame);
    void UpdateLinearControls();
    void MakeControlsNonlinear();
    void UpdateCenter();

    // The Active and Angle keys.
    void DeleteDataKeys();
    void SetDataKeysEqual(CKeyedPolygon* src);
    void AdjustFirstFrame(int n);
    void AdjustToFrame0();

    // Hit test of the points, the origin and the path, in that order.
    int Select(CLvPoint pt);

    CLvGlobal* m_pApp = nullptr;
    float m_fX = 0, m_fY = 0;
    float m_fActive = 1.0f;
    float m_fAngle = 0;
    int m_nSelPoint = -1;
    int m_nSelKey = -1;
    int m_bSelected = 0;
    CLvObArray m_arrPoints; // CEPoint, owned; relative to the origin
    CLvObArray m_arrPath;   // CKey, owned
    CLvObArray m_arrActive; // CDataKey, owned
    CLvObArray m_arrAngle;  // CDataKey, owned
    CLvString m_strName;
    CLayer* m_pLayer = nullptr; // not owned, not stored

protected:
    CKeyedPolygon() = default;
    // Deep copy of the shared parts except the layer, which stays null.
    explicit CKeyedPolygon(CKeyedPolygon* src);

    // The fresh state: on, unturned, nothing selected, in no layer, one key each for Active
    // (1) and Angle (0).
    void BasicInit();
    // The array and the value of Active (index 0) and Angle (index 1); null for other indexes.
    CLvObArray* KeysAt(int index);
    float* ValueAt(int index);

    // Active and Angle at frame: Active switches at its keys, Angle runs in straight lines
    // between them (never along the key curves). Before the first Active key the polygon is
    // off and Angle keeps its last value. Returns whether Angle changed.
    bool GotoActiveAndAngle(int frame);

    // Point i turned by Angle and placed at the origin.
    void StagePoint(int i, float& x, float& y) const;
    // Markers of the origin and of every point; the point Select picked stands out in
    // pickedColour while highlight is on. For Lv_ShowHandles' passes.
    void DrawPointHandles(bool shadow, bool highlight, LvRGB colour, LvRGB pickedColour) const;

    // The path, the points, Active and Angle, in that stored order. Loading replaces the path
    // and the points; the caller has already let go of the Active and Angle keys.
    void SerializeShape(CLvArchive& ar);
};
