// The blocker polygon's coverage: an edge-list scan-line fill in integer arithmetic, run
// twice. The row pass fills the spans between edge pairs row by row and gives the end pixels
// of steep edges partial alpha from the edges' error terms; the column pass, with x and y
// exchanged, only gives partial alpha to the end pixels of shallow edges. Both write only the
// alpha byte of the blocker's bitmap.
#include "CBlocker.h"

#include "CEPoint.h"
#include "CLayer.h"
#include "LvGeometry.h"
#include "LvMotionPath.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace
{
// Partial coverage of an edge's end pixel: how far its error term has run towards the next
// step, 0..255.
int EdgeAlpha(const CBlocker::EdgeState& e)
{
    const int scale = std::max(std::abs(e.m_nErrorDown), std::abs(e.m_nErrorUp));
    if (scale == 0)
        return 0;
    return static_cast<int>((static_cast<long long>(std::abs(e.m_nError)) * 255) / scale);
}

// Inserts e into a list before the first element for which before(element) holds.
template <class TBefore>
void InsertBefore(CBlocker::EdgeState*& head, CBlocker::EdgeState* e, TBefore before)
{
    CBlocker::EdgeState** link = &head;
    while (*link != nullptr && !before(**link))
        link = &(*link)->m_pNext;
    e->m_pNext = *link;
    *link = e;
}

// Bubble sort of a list by one field: walks swap neighbours in decreasing order until a
// walk swaps nothing.
void SortList(CBlocker::EdgeState*& head, int CBlocker::EdgeState::*key)
{
    bool swapped = true;
    while (swapped)
    {
        swapped = false;
        CBlocker::EdgeState** link = &head;
        while (*link != nullptr && (*link)->m_pNext != nullptr)
        {
            CBlocker::EdgeState* a = *link;
            CBlocker::EdgeState* b = a->m_pNext;
            if (a->*key > b->*key)
            {
                a->m_pNext = b->m_pNext;
                b->m_pNext = a;
                *link = b;
                swapped = true;
            }
            link = &(*link)->m_pNext;
        }
    }
}

// One row (or column) step of every active edge; an edge whose count runs out leaves the list.
void AdvanceList(CBlocker::EdgeState*& head, int CBlocker::EdgeState::*pos, int CBlocker::EdgeState::*step,
                 int CBlocker::EdgeState::*dir)
{
    CBlocker::EdgeState** link = &head;
    while (*link != nullptr)
    {
        CBlocker::EdgeState* e = *link;
        if (--e->m_nCount == 0)
        {
            *link = e->m_pNext;
            continue;
        }
        e->*pos += e->*step;
        e->m_nError += e->m_nErrorUp;
        if (e->m_nError > 0)
        {
            e->*pos += e->*dir;
            e->m_nError -= e->m_nErrorDown;
        }
        link = &e->m_pNext;
    }
}
// The fields one pass works with: the row pass steps down the rows and tracks each edge's
// column, the column pass steps across the columns and tracks its row.
struct SPass
{
    int CBlocker::EdgeState::*pPos;   // where the edge crosses the current row (column)
    int CBlocker::EdgeState::*pStart; // its first row (column)
    int CBlocker::EdgeState::*pStep;
    int CBlocker::EdgeState::*pDir;
};
constexpr SPass kRowPass = {&CBlocker::EdgeState::m_nX, &CBlocker::EdgeState::m_nStartY,
                            &CBlocker::EdgeState::m_nStepX, &CBlocker::EdgeState::m_nDirX};
constexpr SPass kColumnPass = {&CBlocker::EdgeState::m_nY, &CBlocker::EdgeState::m_nStartX,
                               &CBlocker::EdgeState::m_nStepY, &CBlocker::EdgeState::m_nDirY};

// The edge list of one pass, sorted by first row (column), then by position; an edge goes
// before equal ones. Each vertex is given as (across, along): (column, row) for the row pass,
// (row, column) for the column pass. Edges that run along one row (column) are skipped: the
// other pass covers them.
CBlocker::EdgeState* BuildList(CBlocker::EdgeState* edges, const std::vector<std::pair<int, int>>& vertices,
                               const SPass& pass)
{
    CBlocker::EdgeState* head = nullptr;
    int used = 0;
    auto [prevAcross, prevAlong] = vertices.back();
    for (const auto& [across, along] : vertices)
    {
        int sa = prevAcross, sl = prevAlong, ea = across, el = along;
        prevAcross = across;
        prevAlong = along;
        if (sl == el)
            continue;
        if (sl > el)
        {
            std::swap(sa, ea);
            std::swap(sl, el);
        }
        const int run = el - sl;
        const int drift = ea - sa;
        const int absDrift = std::abs(drift);
        CBlocker::EdgeState* e = &edges[used++];
        // An edge along a column (row) lies on the pixel grid: it takes the direction whose
        // error term (0) says so, which makes it cover the pixels on its inner side whole. As
        // -1 it would give them the coverage of the pixels beyond it: nothing.
        e->*pass.pDir = drift >= 0 ? 1 : -1;
        e->*pass.pPos = sa;
        e->*pass.pStart = sl;
        if (absDrift > run)
        {
            e->*pass.pStep = (absDrift / run) * (e->*pass.pDir);
            e->m_nErrorUp = absDrift % run;
        }
        else
        {
            e->*pass.pStep = 0;
            e->m_nErrorUp = absDrift;
        }
        e->m_nError = drift < 0 ? 1 - run : 0;
        e->m_nErrorDown = run;
        e->m_nCount = run;
        InsertBefore(head, e, [e, &pass](const CBlocker::EdgeState& other) {
            return other.*pass.pStart > e->*pass.pStart ||
                   (other.*pass.pStart == e->*pass.pStart && other.*pass.pPos >= e->*pass.pPos);
        });
    }
    return head;
}

// Moves the edges that start at line from the list to the active list, in order of position.
void MoveStarting(CBlocker::EdgeState*& list, CBlocker::EdgeState*& active, int line, const SPass& pass)
{
    while (list != nullptr && list->*pass.pStart == line)
    {
        CBlocker::EdgeState* e = list;
        list = e->m_pNext;
        InsertBefore(active, e, [e, &pass](const CBlocker::EdgeState& other) {
            return other.*pass.pPos >= e->*pass.pPos;
        });
    }
}
} // namespace

void CBlocker::FillVertex(int k, int x0, int y0, int& x, int& y) const
{
    const auto* point = static_cast<const CEPoint*>(m_arrPoints[k]);
    float px = 0;
    float py = 0;
    Lv_RotatePoint(point->m_fX, point->m_fY, TotalAngle(), px, py);
    x = Lv_HandleCoord(px) + x0 - m_rcBounds.left;
    y = Lv_HandleCoord(py) + y0 - m_rcBounds.top;
}

void CBlocker::PutAlpha(int x, int y, int alpha)
{
    if (x < 0 || x >= m_nImageWidth || y < 0 || y > m_nImageHeight || !m_pBitmap)
        return;
    const size_t row = static_cast<size_t>(m_nImageHeight - y);
    m_pBitmap[(row * static_cast<size_t>(m_nImageWidth) + static_cast<size_t>(x)) * 4 + 3] =
        static_cast<unsigned char>(alpha);
}

int CBlocker::FillPolygon(int x0, int y0)
{
    const int count = m_arrPoints.GetSize();
    if (count < 3)
        return 1;
    std::unique_ptr<EdgeState[]> rowEdges(new (std::nothrow) EdgeState[static_cast<size_t>(count)]);
    std::unique_ptr<EdgeState[]> columnEdges(new (std::nothrow) EdgeState[static_cast<size_t>(count)]);
    if (!rowEdges || !columnEdges)
        return 0;

    BuildGET(rowEdges.get(), x0, y0);
    m_pActiveEdges = nullptr;
    if (m_pEdges != nullptr)
    {
        int y = m_pEdges->m_nStartY;
        while (m_pEdges != nullptr || m_pActiveEdges != nullptr)
        {
            MoveXSortedToAET(y);
            ScanOutAET(y);
            ++y;
            AdvanceAET();
            XSortAET();
        }
    }

    BuildGET2(columnEdges.get(), x0, y0);
    if (m_pEdges != nullptr)
    {
        m_pActiveEdges = nullptr;
        int x = m_pEdges->m_nStartX;
        while (m_pEdges != nullptr || m_pActiveEdges != nullptr)
        {
            MoveYSortedToAET(x);
            ScanOutAET2(x);
            ++x;
            AdvanceAET2();
            YSortAET();
        }
    }
    m_pEdges = nullptr;
    m_pActiveEdges = nullptr;
    return 1;
}

void CBlocker::BuildGET(EdgeState* edges, int x0, int y0)
{
    std::vector<std::pair<int, int>> vertices;
    for (int k = 0; k < m_arrPoints.GetSize(); ++k)
    {
        int x = 0, y = 0;
        FillVertex(k, x0, y0, x, y);
        vertices.emplace_back(x, y);
    }
    m_pEdges = BuildList(edges, vertices, kRowPass);
}

void CBlocker::MoveXSortedToAET(int row)
{
    MoveStarting(m_pEdges, m_pActiveEdges, row, kRowPass);
}

void CBlocker::ScanOutAET(int row)
{
    // Scan line row runs along the top of the pixel row that fill row row + 1 holds, as the
    // column pass has it. An edge's m_nX is the first column right of where it crosses, so the
    // pixel it crosses is the one before: the left edge's coverage goes there, the right
    // edge's on its last span pixel, and every pixel between is inside. Where one span ends
    // in the pixel the next begins in, the two parts of that pixel add up.
    int lastColumn = -1;
    int lastAlpha = 0;
    for (EdgeState* left = m_pActiveEdges; left != nullptr && left->m_pNext != nullptr;
         left = left->m_pNext->m_pNext)
    {
        const EdgeState* right = left->m_pNext;
        if (right->m_nX <= left->m_nX)
            continue;
        int alphaLeft = EdgeAlpha(*left);
        if (left->m_nDirX == -1)
            alphaLeft = 255 - alphaLeft;
        int alphaRight = EdgeAlpha(*right);
        if (right->m_nDirX == 1)
            alphaRight = 255 - alphaRight;
        if (left->m_nStepX == 0)
        {
            const int c = left->m_nX - 1;
            PutAlpha(c, row + 1, c == lastColumn ? std::min(255, lastAlpha + alphaLeft) : alphaLeft);
        }
        for (int c = left->m_nX; c < right->m_nX; ++c)
        {
            const int alpha = c == right->m_nX - 1 && right->m_nStepX == 0 ? alphaRight : 255;
            PutAlpha(c, row + 1, alpha);
            lastColumn = c;
            lastAlpha = alpha;
        }
    }
}

void CBlocker::AdvanceAET()
{
    AdvanceList(m_pActiveEdges, kRowPass.pPos, kRowPass.pStep, kRowPass.pDir);
}

void CBlocker::XSortAET()
{
    SortList(m_pActiveEdges, &EdgeState::m_nX);
}

void CBlocker::BuildGET2(EdgeState* edges, int x0, int y0)
{
    std::vector<std::pair<int, int>> vertices;
    for (int k = 0; k < m_arrPoints.GetSize(); ++k)
    {
        int x = 0, y = 0;
        FillVertex(k, x0, y0, x, y);
        vertices.emplace_back(y, x);
    }
    m_pEdges = BuildList(edges, vertices, kColumnPass);
}

void CBlocker::MoveYSortedToAET(int column)
{
    MoveStarting(m_pEdges, m_pActiveEdges, column, kColumnPass);
}

void CBlocker::ScanOutAET2(int column)
{
    for (EdgeState* upper = m_pActiveEdges; upper != nullptr && upper->m_pNext != nullptr;
         upper = upper->m_pNext->m_pNext)
    {
        const EdgeState* lower = upper->m_pNext;
        int alphaUpper = EdgeAlpha(*upper);
        if (upper->m_nDirY == -1)
            alphaUpper = 255 - alphaUpper;
        int alphaLower = EdgeAlpha(*lower);
        if (lower->m_nDirY == 1)
            alphaLower = 255 - alphaLower;
        if (upper->m_nStepY == 0)
            PutAlpha(column, std::max(upper->m_nY, 0), alphaUpper);
        if (lower->m_nStepY == 0 && column >= 1)
            PutAlpha(column, std::min(lower->m_nY, m_nImageHeight), alphaLower);
    }
}

void CBlocker::AdvanceAET2()
{
    AdvanceList(m_pActiveEdges, kColumnPass.pPos, kColumnPass.pStep, kColumnPass.pDir);
}

void CBlocker::YSortAET()
{
    SortList(m_pActiveEdges, &EdgeState::m_nY);
}
