/*
 * Resizes a project in place by one factor. Lv_ScaleProject clamps the factor against the old
 * stage sides, writes the new sides, then walks the layers and hands their key and point arrays to
 * three helpers. Each helper casts the elements to one fixed class without a check, so the caller
 * must pair array and helper correctly. Undo is cleared and the host notified only after the data
 * has its new values.
 */
#include "LvProjectScaling.h"

#include "CBlocker.h"
#include "CDataKey.h"
#include "CDeflector.h"
#include "CEPoint.h"
#include "CEmitter.h"
#include "CForce.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLvGlobal.h"
#include "CPointKey.h"
#include "CStageModel.h"
#include "CUndoBuffer.h"

#include <algorithm>

namespace
{
void Scale(float& v, double s)
{
    v = static_cast<float>(v * s);
}

// Adding 0.5 before the truncating cast rounds a positive side to the nearest pixel: 101 * 0.5 +
// 0.5 is 51.
int ScaledSide(int side, double s)
{
    return static_cast<int>(side * s + 0.5);
}
} // namespace

void Lv_ScalePositionData(CLvObArray* keys, double s)
{
    for (int i = 0; i < keys->GetSize(); ++i)
    {
        auto* k = static_cast<CKey*>((*keys)[i]);
        for (float* v : {&k->m_fX, &k->m_fY, &k->m_fInX, &k->m_fInY, &k->m_fOutX, &k->m_fOutY})
            Scale(*v, s);
    }
}

void Lv_ScaleData(CLvObArray* keys, double s)
{
    for (int i = 0; i < keys->GetSize(); ++i)
    {
        auto* k = static_cast<CDataKey*>((*keys)[i]);
        for (float* v : {&k->m_fValue, &k->m_fInX, &k->m_fInY, &k->m_fOutX, &k->m_fOutY})
            Scale(*v, s);
    }
}

void Lv_ScalePoints(CLvObArray* points, double s)
{
    for (int i = 0; i < points->GetSize(); ++i)
    {
        auto* p = static_cast<CEPoint*>((*points)[i]);
        Scale(p->m_fX, s);
        Scale(p->m_fY, s);
        // A point carries its own position keys besides its current position; both take the factor
        // so that they stay in agreement.
        for (int k = 0; k < p->m_arrKeys.GetSize(); ++k)
        {
            auto* key = static_cast<CPointKey*>(p->m_arrKeys[k]);
            Scale(key->m_fX, s);
            Scale(key->m_fY, s);
        }
    }
}

double Lv_ClampScaleFactor(double s, int width, int height)
{
    // The 1 keeps both divisors below above zero, even for a stage side of 0.
    const int longest = std::max({width, height, 1});
    const int shortest = std::max(std::min(width, height), 1);
    // The largest factor whose rounded side stays at the limit, the smallest one whose rounded
    // side reaches the minimum.
    const double most = (CStageModel::kMaxStageSide + 0.49) / longest;
    // The 0.5 matches the rounding in ScaledSide. If the minimum side were 10, a shortest side of
    // 100 would give 0.095, and 100 * 0.095 + 0.5 is just 10.
    const double least = std::max(kMinScaleFactor, (CStageModel::kMinStageSide - 0.5) / shortest);
    if (!(s >= least)) // also a NaN
        s = least;
    // On a very elongated stage most can fall below least. The lower bound then wins, and the long
    // side may pass its limit, so Lv_ScaleProject clamps each side again.
    return std::min(s, std::max(most, least));
}

void Lv_ScaleProject(CStageModel& stage, CLvGlobal& app, IUndoHost& host, double s)
{
    // Has to come before the sides are overwritten, because the limits are worked out from the
    // unscaled stage.
    s = Lv_ClampScaleFactor(s, stage.m_nStageWidth, stage.m_nStageHeight);
    stage.m_nStageWidth = std::clamp(ScaledSide(stage.m_nStageWidth, s), CStageModel::kMinStageSide,
                                     CStageModel::kMaxStageSide);
    stage.m_nStageHeight = std::clamp(ScaledSide(stage.m_nStageHeight, s), CStageModel::kMinStageSide,
                                      CStageModel::kMaxStageSide);
    for (int l = 0; l < stage.m_layers.GetSize(); ++l)
    {
        auto* layer = static_cast<CLayer*>(stage.m_layers[l]);
        Lv_ScalePositionData(&layer->m_arrOffsetKeys, s);
        for (int i = 0; i < layer->m_arrEmitters.GetSize(); ++i)
        {
            auto* e = static_cast<CEmitter*>(layer->m_arrEmitters[i]);
            Lv_ScaleData(&e->m_arrZoom, s);
            Lv_ScaleData(&e->m_arrWidth, s);
            Lv_ScaleData(&e->m_arrHeight, s);
            Lv_ScalePositionData(&e->m_arrKeys, s);
            Lv_ScalePoints(&e->m_arrPoints, s);
            // Super emitters and the shapes not named below keep their Number. With s = 2, a
            // line's or ellipse's Number is halved and an area's becomes a quarter. The clamped s
            // is at least 0.001, so neither division meets a zero.
            if (e->m_bSuperEmitter)
                continue;
            // The emitted count keeps its density; the engine's pool cap bounds what a
            // large quotient can cost.
            if (e->m_nShape == kShapeLine || e->m_nShape == kShapeEllipse)
                Lv_ScaleData(&e->m_arrNumber, 1.0 / s);
            else if (e->m_nShape == kShapeArea)
                Lv_ScaleData(&e->m_arrNumber, 1.0 / (s * s));
        }
        for (int i = 0; i < layer->m_arrDeflectors.GetSize(); ++i)
        {
            auto* d = static_cast<CDeflector*>(layer->m_arrDeflectors[i]);
            Lv_ScalePositionData(&d->m_arrPath, s);
            Lv_ScalePoints(&d->m_arrPoints, s);
        }
        for (int i = 0; i < layer->m_arrBlockers.GetSize(); ++i)
        {
            auto* b = static_cast<CBlocker*>(layer->m_arrBlockers[i]);
            Lv_ScalePositionData(&b->m_arrPath, s);
            Lv_ScalePoints(&b->m_arrPoints, s);
            // The blocker is put on the current frame and its image rebuilt only after its path
            // and points are scaled, so both steps work from the new geometry.
            b->GotoFrame(app.m_nCurrentFrame);
            b->UpdateImage();
        }
        for (int i = 0; i < layer->m_arrForces.GetSize(); ++i)
        {
            auto* f = static_cast<CForce*>(layer->m_arrForces[i]);
            Lv_ScalePositionData(&f->m_arrPath, s);
            Lv_ScaleData(&f->m_arrWidth, s);
            Lv_ScaleData(&f->m_arrHeight, s);
        }
    }
    app.ClearUndoArrays();
    host.SetModified();
    host.UpdateToolbarButtons();
    host.RedrawStage();
}
