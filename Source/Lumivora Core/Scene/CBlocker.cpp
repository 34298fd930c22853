/*
 * Animates a polygon and builds the picture that covers it: a four-byte-per-pixel bitmap the size
 * of the rotated outline, filled with the background colour, overlaid with a layer's footage and
 * given its alpha last. GotoFrame moves the shape, DigForImage chooses the layer that supplies the
 * pixels, and RefreshImage calls UpdateImage when the recorded inputs no longer match the current
 * ones. The image layer has to be chosen before a build, since UpdateImage makes no bitmap without
 * one.
 */
#include "CBlocker.h"

#include "CEPoint.h"
#include "CHostServices.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLvArchive.h"
#include "CLvGlobal.h"
#include "LvFrameMath.h"
#include "LvGeometry.h"
#include "LvKeyLayouts.h"
#include "LvMotionPath.h"
#include "LvPixelDrawing.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

LV_IMPLEMENT_SERIAL(CBlocker, CLvObject, CBlocker::kSchema)

namespace
{
// The rectangle starts inside out so that the first point sets all four sides.
constexpr int kBoundsStart = 10000;

// The cast is unchecked, so the array may hold nothing but CEPoint objects.
CEPoint* PointAt(const CLvObArray& points, int i)
{
    return static_cast<CEPoint*>(points[i]);
}

int LowByte(int v)
{
    return v & 0xff;
}
} // namespace

CBlocker::CBlocker()
{
    BasicInit();
}

CBlocker::CBlocker(float x, float y) : CBlocker()
{
    m_fX = x;
    m_fY = y;
}

// The copy refers to the same layers as its source, but the bitmap is not taken over; it has to be
// built for the copy.
CBlocker::CBlocker(CBlocker* src)
    : CKeyedPolygon(src), m_nRed(src->m_nRed), m_nGreen(src->m_nGreen), m_nBlue(src->m_nBlue),
      m_nReserved(src->m_nReserved), m_bUseLayerBelow(src->m_bUseLayerBelow),
      m_pImageLayer(src->m_pImageLayer)
{
    m_pLayer = src->m_pLayer;
}

void CBlocker::BasicInit()
{
    CKeyedPolygon::BasicInit();
    m_nRed = 255;
    m_nGreen = 0;
    m_nBlue = 255;
    m_nReserved = 0;
    m_bImageDirty = 0;
    m_bUseLayerBelow = 0;
    m_pImageLayer = nullptr;
    m_pBitmap.reset();
}

// Codes are rebased so that kBlockerActive becomes index 0; GetFloatFromIndex does the same.
CLvObArray* CBlocker::GetArrayFromIndex(int code)
{
    return KeysAt(code - kBlockerActive);
}

float* CBlocker::GetFloatFromIndex(int code)
{
    return ValueAt(code - kBlockerActive);
}

// Rebuilds the image at once, without asking ImageIsCurrent, and passes on the base class's
// result.
int CBlocker::AddKey(int frame, float x, float y)
{
    const int created = CKeyedPolygon::AddKey(frame, x, y);
    UpdateImage();
    return created;
}

// Returns 1 when the layer has moved or the blocker's state, points or position differ from
// before. With m_bUseLayerBelow set it reports a change every time, since the pixels may come from
// another layer that is not compared here.
int CBlocker::GotoFrame(int frame)
{
    int changed = m_bUseLayerBelow;
    if (m_pLayer != nullptr &&
        (m_pLayer->m_fOffsetX != m_pLayer->m_fPrevOffsetX ||
         m_pLayer->m_fOffsetY != m_pLayer->m_fPrevOffsetY || m_pLayer->m_fAngle != m_pLayer->m_fPrevAngle))
        changed = 1;
    int shapeChanged = GotoActiveAndAngle(frame) ? 1 : 0;

    for (int i = 0; i < m_arrPoints.GetSize(); ++i)
    {
        CEPoint* point = PointAt(m_arrPoints, i);
        const float oldX = point->m_fX;
        const float oldY = point->m_fY;
        point->GotoFrame(frame);
        if (point->m_fX != oldX || point->m_fY != oldY)
            shapeChanged = 1;
    }

    const float oldX = m_fX;
    const float oldY = m_fY;
    const int keys = m_arrPath.GetSize();
    if (keys > 0)
    {
        // The last key's position is the starting value, and it stands when the frame lies beyond
        // the path or the path has a single key.
        const CKey* last = Lv_PathKey(m_arrPath, keys - 1);
        m_fX = last->m_fX;
        m_fY = last->m_fY;
        const float tf =
            static_cast<float>(frame) + (m_pApp != nullptr && m_pApp->m_bHalfFrame ? 0.5f : 0.0f);
        if (tf <= static_cast<float>(last->m_nFrame))
        {
            for (int i = 1; i < keys; ++i)
            {
                CKey* key = Lv_PathKey(m_arrPath, i);
                // Skips to the first key at or after the frame; the segment that ends there is the
                // one to interpolate.
                if (key->m_nFrame < frame)
                    continue;
                CKey* prev = Lv_PathKey(m_arrPath, i - 1);
                const int64_t span = Lv_FrameSpan(prev->m_nFrame, key->m_nFrame);
                // For a segment starting at frame 10 with a span of 10, frame 12 with the half
                // frame gives (12.5 - 10) / 10 = 0.25. Two keys on one frame would divide by zero,
                // so t is 0 there.
                const float t =
                    span == 0 ? 0.0f : (tf - static_cast<float>(prev->m_nFrame)) / static_cast<float>(span);
                key->GetValues(prev, t, &m_fX, &m_fY);
                break;
            }
        }
    }
    return changed || shapeChanged || m_fX != oldX || m_fY != oldY ? 1 : 0;
}

float CBlocker::TotalAngle() const
{
    return m_fAngle + (m_pLayer != nullptr ? m_pLayer->m_fAngle : 0.0f);
}

// Bounds the rotated outline around the blocker's own position; the layer's offset is left to
// StageDisplacement. Without points the starting values survive and the width comes out as -9999 -
// 10000 = -19999, which UpdateImage takes as nothing to build.
void CBlocker::CalcRectSize()
{
    int left = kBoundsStart;
    int top = kBoundsStart;
    int right = -kBoundsStart;
    int bottom = -kBoundsStart;
    const float angle = TotalAngle();
    for (int i = 0; i < m_arrPoints.GetSize(); ++i)
    {
        const CEPoint* point = PointAt(m_arrPoints, i);
        float px = 0;
        float py = 0;
        Lv_RotatePoint(point->m_fX, point->m_fY, angle, px, py);
        const int x = Lv_HandleCoord(m_fX + px);
        const int y = Lv_HandleCoord(m_fY + py);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    // The right side becomes exclusive but the bottom does not: points from 3 to 7 both ways give
    // a width of 5 and a height of 4. UpdateImage makes up for this with one extra row.
    right += 1;
    m_rcBounds = {top, left, bottom, right};
    m_nImageWidth = right - left;
    m_nImageHeight = bottom - top;
}

void CBlocker::DigForImage()
{
    if (const CLvObArray* layers = Lv_GetHostServices().GetStageLayers())
        DigForImage(*layers);
    else
        m_pImageLayer = m_pLayer;
}

// The blocker's own layer is the fallback and also the first one tried; from there the search goes
// down towards index 0 and stops at the first layer with a footage file.
void CBlocker::DigForImage(const CLvObArray& layers)
{
    m_pImageLayer = m_pLayer;
    if (!m_bUseLayerBelow)
        return;
    int own = -1;
    for (int i = 0; i < layers.GetSize() && own < 0; ++i)
        if (layers[i] == m_pLayer)
            own = i;
    // When the own layer is not in the list, own is still -1 and the loop does not run, so the
    // fallback stands.
    for (int i = own; i >= 0; --i)
    {
        auto* layer = static_cast<CLayer*>(layers[i]);
        if (layer != nullptr && layer->m_nBgFileCount > 0)
        {
            m_pImageLayer = layer;
            return;
        }
    }
}

// Gives the whole-pixel shift from the blocker's own coordinates to its place on the stage, after
// the layer's offset and then its rotation. On an unrotated layer an offset of -8.7 becomes
// floor(-8.2), which is -9. Without a layer the shift is zero.
void CBlocker::StageDisplacement(int& ddx, int& ddy) const
{
    float sx = m_fX;
    float sy = m_fY;
    if (m_pLayer != nullptr)
        Lv_RotatePoint(m_fX + m_pLayer->m_fOffsetX, m_fY + m_pLayer->m_fOffsetY, m_pLayer->m_fAngle, sx, sy);
    // Rounded to the nearest pixel either way: truncating -8.5 to -8 would put a blocker on a
    // layer moved up or left one pixel short of the outline drawn for it.
    ddx = Lv_HandleCoord(std::floor(sx - m_fX + 0.5f));
    ddy = Lv_HandleCoord(std::floor(sy - m_fY + 0.5f));
}

// Collects what the bitmap is built from, for comparison with m_built. Anything further that
// UpdateImage comes to read must be added here too, or a change in it would leave the old bitmap
// in use.
CBlocker::SImageInputs CBlocker::CurrentInputs() const
{
    SImageInputs in;
    in.fX = m_fX;
    in.fY = m_fY;
    in.fAngle = m_fAngle;
    if (m_pLayer != nullptr)
    {
        in.fLayerX = m_pLayer->m_fOffsetX;
        in.fLayerY = m_pLayer->m_fOffsetY;
        in.fLayerAngle = m_pLayer->m_fAngle;
    }
    in.arrPoints.reserve(static_cast<size_t>(m_arrPoints.GetSize()) * 2);
    for (int i = 0; i < m_arrPoints.GetSize(); ++i)
    {
        const CEPoint* point = PointAt(m_arrPoints, i);
        in.arrPoints.push_back(point->m_fX);
        in.arrPoints.push_back(point->m_fY);
    }
    in.pImageLayer = m_pImageLayer;
    if (const CLayer* source = m_pImageLayer; source != nullptr && source->ShowsFootagePixels())
    {
        in.pFootage = source->m_pBgPixels.get();
        // The version is compared along with the pointer, because the pointer stays the same when
        // pixels are rewritten in place.
        in.nFootageVersion = source->m_nFootageVersion;
        in.nFootageWidth = source->m_nBgWidth;
        in.nFootageHeight = source->m_nBgHeight;
    }
    if (m_pApp != nullptr)
    {
        // Masked as in UpdateImage, so values that differ only above the low byte do not cause a
        // rebuild.
        in.nBgRed = LowByte(m_pApp->m_nBgRed);
        in.nBgGreen = LowByte(m_pApp->m_nBgGreen);
        in.nBgBlue = LowByte(m_pApp->m_nBgBlue);
    }
    return in;
}

bool CBlocker::ImageIsCurrent() const
{
    return m_bBuilt && CurrentInputs() == m_built;
}

void CBlocker::RefreshImage()
{
    if (!ImageIsCurrent())
        UpdateImage();
}

void CBlocker::UpdateImage()
{
    // Recorded first: a blocker that can have no bitmap (no points, no layer) is not tried
    // again at every drawing until something it depends on changes.
    m_built = CurrentInputs();
    m_bBuilt = true;
    // Has to come before the size test and the footage copy, which both rely on the bounds set
    // here.
    CalcRectSize();
    if (m_pLayer == nullptr || m_pImageLayer == nullptr || m_nImageWidth <= 0 || m_nImageHeight <= 0)
        return;

    m_pBitmap.reset();
    // The extra row is for CopyFootage, whose loop includes r equal to the height. The 64-bit
    // types keep the product from overflowing before the limits are tested.
    const long long rows = static_cast<long long>(m_nImageHeight) + 1;
    const long long pixels = static_cast<long long>(m_nImageWidth) * rows;
    // An oversized picture and a failed allocation both leave the pointer null and end in the
    // message below.
    if (m_nImageWidth <= kMaxBitmapSide && rows <= kMaxBitmapSide && pixels <= kMaxBitmapPixels)
        m_pBitmap.reset(new (std::nothrow) unsigned char[static_cast<size_t>(pixels) * 4]());
    if (!m_pBitmap)
    {
        AfxMessageBox("error creating blocker bitmap", kMsgBoxOKOnly);
        return;
    }

    const unsigned char red = static_cast<unsigned char>(LowByte(m_pApp->m_nBgRed));
    const unsigned char green = static_cast<unsigned char>(LowByte(m_pApp->m_nBgGreen));
    const unsigned char blue = static_cast<unsigned char>(LowByte(m_pApp->m_nBgBlue));
    // Leaves out the extra row: a 5 by 4 picture has 25 pixels, of which 20 get the background
    // colour and the last 5 stay zero unless footage covers them.
    const long long drawn = static_cast<long long>(m_nImageWidth) * m_nImageHeight;
    for (long long i = 0; i < drawn; ++i)
    {
        unsigned char* pixel = m_pBitmap.get() + i * 4;
        pixel[0] = red;
        pixel[1] = green;
        pixel[2] = blue;
    }

    int ddx = 0;
    int ddy = 0;
    StageDisplacement(ddx, ddy);
    CopyFootage(ddx, ddy);

    // The footage copy brings its own fourth byte along, so alpha is cleared after it and before
    // BuildAlphaChannel.
    for (long long i = 0; i < drawn; ++i)
        m_pBitmap[i * 4 + 3] = 0;
    BuildAlphaChannel();
}

// Overwrites the background only where footage lies under the rectangle; pixels outside the
// footage keep what they had.
void CBlocker::CopyFootage(int ddx, int ddy)
{
    const CLayer* source = m_pImageLayer;
    if (!source->ShowsFootagePixels())
        return;
    const int fw = source->m_nBgWidth;
    const int fh = source->m_nBgHeight;
    const unsigned char* footage = source->m_pBgPixels.get();
    // The footage lies on the grid the layer draws it on, centred on the stage origin, and is
    // stored bottom row first, as the bitmap is: the bitmap's row r is drawn over the stage's
    // unit row whose bottom edge is the rectangle's bottom less r.
    const long long footageLeft = Lv_PictureLeft(0, fw);
    const long long footageBottom = Lv_PictureBottom(0, fh);
    for (int r = 0; r <= m_nImageHeight; ++r)
    {
        // With a footage bottom of 50, a rectangle bottom of 20 and ddy 5, r = 0 reads row 25 and
        // r = 1 reads row 26: both pictures run upwards.
        const long long row = footageBottom - (static_cast<long long>(m_rcBounds.bottom) - r + ddy);
        if (row < 0 || row >= fh)
            continue;
        for (int j = 0; j < m_nImageWidth; ++j)
        {
            // With a rectangle left of -10, ddx 5 and a footage left of -50, j = 0 reads column
            // 45.
            const long long column = static_cast<long long>(m_rcBounds.left) + j + ddx - footageLeft;
            if (column < 0 || column >= fw)
                continue;
            std::memcpy(m_pBitmap.get() + (static_cast<size_t>(r) * m_nImageWidth + j) * 4,
                        footage + (static_cast<size_t>(row) * fw + static_cast<size_t>(column)) * 4, 4);
        }
    }
}

int CBlocker::BuildAlphaChannel()
{
    return FillPolygon(Lv_HandleCoord(m_fX), Lv_HandleCoord(m_fY));
}

// Reading must follow the order of writing: name, reserved value, layer flag, three colours, then
// the shape. A change to that order needs a new layout number and a branch for the older ones.
void CBlocker::Serialize(CLvArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_strName << static_cast<int32_t>(m_nReserved) << static_cast<int32_t>(m_bUseLayerBelow)
           << static_cast<int32_t>(m_nRed) << static_cast<int32_t>(m_nGreen) << static_cast<int32_t>(m_nBlue);
        SerializeShape(ar);
        return;
    }
    const int schema = Lv_KeyLayout(ar, kSchema);
    DeleteDataKeys();
    if (schema < kOldestSchema || schema > kSchema)
        ar.ThrowException(CLvArchiveException::kBadSchema);
    int32_t reserved = 0;
    int32_t useLayerBelow = 0;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    ar >> m_strName >> reserved;
    // Layouts before 5 hold no flag; reading one would consume the red value and shift everything
    // after it. The flag then stays 0.
    if (schema >= 5)
        ar >> useLayerBelow;
    ar >> red >> green >> blue;
    m_nReserved = reserved;
    m_bUseLayerBelow = useLayerBelow != 0 ? 1 : 0;
    m_nRed = red;
    m_nGreen = green;
    m_nBlue = blue;
    SerializeShape(ar);
}
