// A force of a layer: a rectangle, moving along a motion path, that pushes every particle and
// free emitter of the layer inside it in one direction. Its position and seven properties
// (graph codes 60-66) are keyed over frames.
#pragma once

#include "CLvObArray.h"
#include "CLvObject.h"
#include "CLvPoint.h"
#include "CLvString.h"
#include "LvGraphColumns.h"

class CKey;
class CDataKey;
class CLayer;
class CLvGlobal;

// Graph codes of the force's keyed properties.
enum ForceProperty : int
{
    kForceActive = 60,
    kForceRadius,
    kForceWidth,
    kForceHeight,
    kForceStrength,
    kForceDirection,
    kForceAngle,
};

struct SForceProperty;

class CForce : public CLvObject
{
    LV_DECLARE_SERIAL(CForce)

public:
    static constexpr int kSchema = 2;

    CForce();
    CForce(float x, float y);
    // Deep copy: the copy owns its keys.
    explicit CForce(CForce* src);
    ~CForce() override;
    CForce(const CForce&) = delete;
    CForce& operator=(const CForce&) = delete;

    void BasicInit();
    void DeleteDataKeys();

    // The descriptor of code 60..66, null for any other code.
    static const SForceProperty* GetProperty(int code);
    CLvObArray* GetArrayFromIndex(int code);
    float* GetFloatFromIndex(int code);
    static CDataKey* GetDataKey(CLvObArray* keys, int frame);
    // 1 when a key was created, 0 when an existing key got the value or the code is unknown.
    int AddDataKey(int frame, int code, float value);
    void SetDataKeysEqual(CForce* src);
    void AdjustFirstFrame(int n);
    void AdjustToFrame0();

    // Motion path.
    int AddKey(int frame, float x, float y);
    CKey* GetKey(int frame);
    void UpdateLinearControls();
    void MakeControlsNonlinear();

    void GotoFrame(int frame);
    // The push at a point: 1 and (vx, vy) when the point lies inside the rectangle (bounds
    // included), else 0 and (0, 0).
    int ComputeVelocity(float x, float y, float& vx, float& vy) const;

    // The rectangle and the direction arrow (a visible force).
    void DrawGL(int ox, int oy);
    // Stage handles; currentLayer nonzero lets a selected force show highlighted.
    void ShowGL(int currentLayer, int ox, int oy, float zoom);
    int Select(CLvPoint pt);

    CLvGlobal* m_pApp = nullptr;
    float m_fX = 0, m_fY = 0;
    float m_fStrength = 1.0f;
    float m_fRadius = 50.0f;
    float m_fWidth = 50.0f;
    float m_fHeight = 50.0f;
    float m_fActive = 1.0f;
    float m_fAngle = 0;
    float m_fDirection = 0;
    int m_bSelected = 0;
    int m_bVisible = 0;
    int m_nSelKey = -1;
    CLayer* m_pLayer = nullptr; // not owned, not stored
    CLvString m_strName;
    CLvObArray m_arrPath;     // CKey, owned
    CLvObArray m_arrStrength; // CDataKey, owned (as are the six below)
    CLvObArray m_arrRadius;
    CLvObArray m_arrActive;
    CLvObArray m_arrWidth;
    CLvObArray m_arrHeight;
    CLvObArray m_arrAngle;
    CLvObArray m_arrDirection;

private:
    void DrawShape() const;
};

struct SForceProperty
{
    int nCode;
    const char* pszName;
    CLvObArray CForce::*pKeys;
    float CForce::*pValue;
    float fFirstKey;
    // Active switches at its keys; the others follow the key curve.
    bool bSteps;
    SLvGraphColumns graph;
};
