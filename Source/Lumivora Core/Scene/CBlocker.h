// A blocker of a layer: a closed polygon, keyed over frames like a deflector's polyline, that
// hides the particles behind it. It is drawn after its layer's particles as a picture of what
// lies behind them at that place (the project's background colour, or the footage of its own
// layer or of the nearest layer below with footage) cut out to the polygon with antialiased
// edges. The picture is an RGBA bitmap of the polygon's bounding rectangle, rebuilt whenever
// the shape, its place or the footage under it may have changed.
//
// Sources by concern: CBlocker.cpp (keys, frame evaluation, bitmap, stored layout),
// CBlocker_Fill.cpp (the polygon's coverage in the bitmap's alpha), CBlocker_Draw.cpp (the
// bitmap and the outline on screen); the points, keys, handles and hit test it shares with
// the deflector are CKeyedPolygon's.
#pragma once

#include "CKeyedPolygon.h"

#include <memory>
#include <vector>

enum BlockerProperty : int
{
    kBlockerActive = 40,
    kBlockerAngle = 41,
};

class CBlocker : public CKeyedPolygon
{
    LV_DECLARE_SERIAL(CBlocker)

public:
    static constexpr int kSchema = 5;
    static constexpr int kOldestSchema = 4;
    // Limits of the bitmap: a polygon spread wider than this (a damaged file, a runaway key)
    // gets no bitmap rather than an allocation of gigabytes.
    static constexpr int kMaxBitmapSide = 16384;
    static constexpr long long kMaxBitmapPixels = 1LL << 26;

    // One polygon edge while the fill runs; the row pass uses the X fields, the column pass
    // the Y fields.
    struct EdgeState
    {
        EdgeState* m_pNext = nullptr;
        int m_nX = 0;
        int m_nY = 0;
        int m_nStartY = 0;
        int m_nStartX = 0;
        int m_nStepX = 0;
        int m_nStepY = 0;
        int m_nDirX = 0;
        int m_nDirY = 0;
        int m_nError = 0;
        int m_nErrorUp = 0;
        int m_nErrorDown = 0;
        int m_nCount = 0;
    };

    // The polygon's bounding rectangle in layer pixels (turned by the layer's angle, not moved
    // by its offset). 32-bit: a 16-bit rectangle wrapped around for polygons far from the
    // origin.
    struct SRect
    {
        int top = 0;
        int left = 0;
        int bottom = 0;
        int right = 0;
    };

    CBlocker();
    CBlocker(float x, float y);
    // Deep copy with the same layers; it has no bitmap until its next UpdateImage.
    explicit CBlocker(CBlocker* src);

    void BasicInit();
    CLvObArray* GetArrayFromIndex(int code);
    float* GetFloatFromIndex(int code);

    // AddKey rebuilds the bitmap whether the key was new or moved.
    int AddKey(int frame, float x, float y);

    // Origin, points, Active and Angle at frame. Returns 1 when the bitmap must be rebuilt:
    // the shape, the origin or the layer's place changed, or the blocker shows another
    // layer's footage (which may change at any frame).
    int GotoFrame(int frame);

    // m_rcBounds and the bitmap size from the points as they stand now.
    void CalcRectSize();
    // Chooses the layer whose footage the bitmap shows: the own layer, or with
    // m_bUseLayerBelow the nearest layer with footage at or below the own layer in layers
    // (the project's, drawn from index 0 up); the own layer again when none below has any,
    // which fills the bitmap with the background colour. Never the layer that happens to be
    // selected: a render has none, and the picture must not change with the selection. The
    // first form takes the stage's layers from the host; without a stage, the own layer.
    void DigForImage();
    void DigForImage(const CLvObArray& layers);
    // Rebuilds the bitmap: background colour or footage, alpha from the polygon.
    void UpdateImage();
    // Whether the bitmap was built from what the blocker, its layer and the layer it takes
    // its fill from hold now: the shape and its place, the layer's offset and angle, the
    // footage's picture and switches, the background colour. A bitmap kept between frames is
    // checked against them before it is drawn, so no path that changes one of them (a jump,
    // a switch, a dialog) needs to know which blockers it concerns.
    bool ImageIsCurrent() const;
    // UpdateImage unless the bitmap is current.
    void RefreshImage();
    // The polygon's coverage in the bitmap's alpha bytes. Returns 1 when done (also for fewer
    // than three points, which cover nothing), 0 when the edge memory is not available.
    int BuildAlphaChannel();
    int FillPolygon(int x0, int y0);

    // Draws the bitmap with its top-left corner placed relative to the drawing origin
    // (ox, oy); xLimit and yLimit are the view's left and bottom edges in the same frame
    // (the part beyond them is skipped, so the raster position stays inside the view).
    // alphaOnly draws it black, for the alpha view and alpha output.
    void DrawGL(int ox, int oy, float zoom, int yLimit, int xLimit, int alphaOnly);
    void ShowGL(int currentLayer, int ox, int oy, float zoom);

    // Bytes of one bitmap row, and the whole bitmap (null until UpdateImage made one).
    int BitmapRowBytes() const { return m_nImageWidth * 4; }
    const unsigned char* Bitmap() const { return m_pBitmap.get(); }

    int m_nRed = 255, m_nGreen = 0, m_nBlue = 255; // stored with the blocker; not drawn
    int m_nImageWidth = 0, m_nImageHeight = 0;
    int m_nReserved = 0;
    int m_bImageDirty = 0;
    int m_bUseLayerBelow = 0;
    SRect m_rcBounds;
    CLayer* m_pImageLayer = nullptr; // not owned, not stored
    // m_nImageWidth x (m_nImageHeight + 1) pixels of R, G, B, A, bottom row first: row r
    // holds local y = m_nImageHeight - r (local y 0 is the rectangle's top). The last row in
    // memory (local y 0) is filled but never drawn.
    std::unique_ptr<unsigned char[]> m_pBitmap;
    EdgeState* m_pEdges = nullptr;
    EdgeState* m_pActiveEdges = nullptr;

private:
    // What a bitmap is built from, beyond the polygon fill's own constants.
    struct SImageInputs
    {
        float fX = 0, fY = 0, fAngle = 0;
        float fLayerX = 0, fLayerY = 0, fLayerAngle = 0;
        std::vector<float> arrPoints; // x, y of each point
        const CLayer* pImageLayer = nullptr;
        const unsigned char* pFootage = nullptr; // null: the background colour alone
        unsigned nFootageVersion = 0;
        int nFootageWidth = 0, nFootageHeight = 0;
        int nBgRed = 0, nBgGreen = 0, nBgBlue = 0;
        bool operator==(const SImageInputs&) const = default;
    };
    SImageInputs CurrentInputs() const;
    // What the bitmap (or its absence) was last built from; unset until UpdateImage ran.
    SImageInputs m_built;
    bool m_bBuilt = false;

    // Where the layer's offset and angle put the blocker relative to its layer coordinates,
    // rounded to whole pixels.
    void StageDisplacement(int& ddx, int& ddy) const;
    // The points turned by the blocker's and the layer's angle.
    float TotalAngle() const;
    void CopyFootage(int ddx, int ddy);

    // The polygon fill's two passes.
    void BuildGET(EdgeState* edges, int x0, int y0);
    void MoveXSortedToAET(int row);
    void ScanOutAET(int row);
    void AdvanceAET();
    void XSortAET();
    void BuildGET2(EdgeState* edges, int x0, int y0);
    void MoveYSortedToAET(int column);
    void ScanOutAET2(int column);
    void AdvanceAET2();
    void YSortAET();
    // Vertex k in bitmap-local columns and rows for the integer origin (x0, y0).
    void FillVertex(int k, int x0, int y0, int& x, int& y) const;
    // The alpha byte of fill row y (bitmap row m_nImageHeight - y), column x; outside the
    // bitmap nothing is written.
    void PutAlpha(int x, int y, int alpha);
};
