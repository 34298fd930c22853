/*
 * Holds a working copy of one particle type's colour or alpha stops and the operations a gradient
 * strip needs on it. LoadFrom fills the copy, selecting, dragging and deleting change it, Render
 * paints it and StoreInto writes it back. m_bIsAlpha decides which class the elements of m_Points
 * are cast to, so it must not change while stops are held. The command functions turn menu and
 * status commands into an EGradientOp and judge it against the copy buffers shared through
 * m_appEdit. StSuspendEmission stands apart and holds an emitter's no-emission flag up for a
 * scope.
 */
#include "LvGradientStops.h"

#include <algorithm>
#include <cstring>

#include "CAlphaPoint.h"
#include "CColorPoint.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "LvEditBuffers.h"
#include "LvKeyArrays.h"

namespace
{
// The cast is unchecked: the caller has to know that the array holds colour points.
CColorPoint* ColorAt(const CLvObArray& a, int i)
{
    return static_cast<CColorPoint*>(a[i]);
}
CAlphaPoint* AlphaAt(const CLvObArray& a, int i)
{
    return static_cast<CAlphaPoint*>(a[i]);
}
unsigned char Byte(int v)
{
    return static_cast<unsigned char>(std::clamp(v, 0, 255));
}
int Largest(const CColorPoint& c)
{
    return std::max({c.m_byRed, c.m_byGreen, c.m_byBlue});
}
CommandT MenuCommand(int item)
{
    // Item 1 gives 152 * 65536 + 1 + 2 = 9961475.
    return static_cast<CommandT>(kGradientMenuID) * 65536 + item + 2;
}
} // namespace

// ---- Stops --------------------------------------------------------------------------------

CGradientStops::~CGradientStops()
{
    Clear();
}

int CGradientStops::PosToX(float pos, int width)
{
    // Truncates to a whole column: at width 200, position 0.5 gives 100, while 1.0 gives 200, one
    // past the last column.
    return static_cast<int>(static_cast<float>(width) * pos);
}

float CGradientStops::XToPos(int x, int width)
{
    return width > 0 ? static_cast<float>(x) / static_cast<float>(width) : 0.0f;
}

float CGradientStops::PosAt(int i) const
{
    return m_bIsAlpha ? AlphaAt(m_Points, i)->m_fPos : ColorAt(m_Points, i)->m_fPos;
}

void CGradientStops::SetPosAt(int i, float pos)
{
    if (m_bIsAlpha)
        AlphaAt(m_Points, i)->m_fPos = pos;
    else
        ColorAt(m_Points, i)->m_fPos = pos;
    // The position was written through the element, which the array cannot notice, so it is told
    // of the change here.
    m_Points.MarkChanged();
}

void CGradientStops::GetRGB(int i, int& r, int& g, int& b) const
{
    if (m_bIsAlpha)
    {
        r = g = b = AlphaAt(m_Points, i)->m_byAlpha;
        return;
    }
    const CColorPoint* c = ColorAt(m_Points, i);
    r = c->m_byRed;
    g = c->m_byGreen;
    b = c->m_byBlue;
}

int CGradientStops::LevelAt(int i) const
{
    return m_bIsAlpha ? AlphaAt(m_Points, i)->m_byAlpha : Largest(*ColorAt(m_Points, i));
}

void CGradientStops::Clear()
{
    // m_nSel stays as it was and may lie past the end afterwards; the methods that use it check it
    // against Count first.
    Lv_DeleteObjects(m_Points);
}

void CGradientStops::LoadFrom(const CEmParticleType& type)
{
    // The old stops go first, then a new object is made from each of the type's stops, so edits
    // here do not touch the type until StoreInto.
    Clear();
    const CLvObArray& from = m_bIsAlpha ? type.m_arrAlphaPoints : type.m_arrColorPoints;
    for (int i = 0; i < from.GetSize(); ++i)
    {
        if (m_bIsAlpha)
            m_Points.Add(new CAlphaPoint(AlphaAt(from, i)));
        else
            m_Points.Add(new CColorPoint(ColorAt(from, i)));
    }
}

void CGradientStops::StoreInto(CEmParticleType& type) const
{
    CLvObArray& to = m_bIsAlpha ? type.m_arrAlphaPoints : type.m_arrColorPoints;
    // The type's previous stop objects are deleted, so a pointer to one of them must not be kept
    // across this call.
    Lv_DeleteObjects(to);
    for (int i = 0; i < Count(); ++i)
    {
        if (m_bIsAlpha)
            to.Add(new CAlphaPoint(AlphaAt(m_Points, i)));
        else
            to.Add(new CColorPoint(ColorAt(m_Points, i)));
    }
}

// Adds at the end without sorting, so callers must append in ascending position to keep the order
// the other methods rely on.
void CGradientStops::AppendStop(int r, int g, int b, float pos)
{
    if (m_bIsAlpha)
    {
        auto* a = new CAlphaPoint(Byte(std::max({r, g, b})));
        a->m_fPos = pos;
        m_Points.Add(a);
        return;
    }
    auto* c = new CColorPoint(Byte(r), Byte(g), Byte(b));
    c->m_fPos = pos;
    m_Points.Add(c);
}

void CGradientStops::UpdateSelectedColorPoint(int r, int g, int b)
{
    // Does nothing on an alpha strip; the overload with one argument serves that kind, and in turn
    // ignores colour strips.
    if (m_bIsAlpha || m_nSel < 0 || m_nSel >= Count())
        return;
    CColorPoint* c = ColorAt(m_Points, m_nSel);
    c->m_byRed = Byte(r);
    c->m_byGreen = Byte(g);
    c->m_byBlue = Byte(b);
    m_Points.MarkChanged();
}

void CGradientStops::UpdateSelectedColorPoint(int alpha)
{
    if (!m_bIsAlpha || m_nSel < 0 || m_nSel >= Count())
        return;
    AlphaAt(m_Points, m_nSel)->m_byAlpha = Byte(alpha);
    m_Points.MarkChanged();
}

bool CGradientStops::SelectOrAddColorPoint(int x, int width)
{
    for (int i = 0; i < Count(); ++i)
    {
        // At width 200 a stop at 0.5 has px = 100 and takes clicks from x = 96 to 105. Where bands
        // overlap, the lower index wins.
        const int px = PosToX(PosAt(i), width);
        // The first stop's marker is drawn one pixel in, so its band starts one pixel later.
        const bool hit = px == 0 ? (x >= -3 && x <= 6) : (x >= px - 4 && x <= px + 5);
        if (hit)
        {
            m_nSel = i;
            return false;
        }
    }
    // Without a stop there is nothing to copy, so a click on an empty strip adds nothing.
    if (Count() == 0)
        return false;
    const float pos = std::clamp(XToPos(x, width), 0.0f, 1.0f);
    int left = 0;
    // Scanning from the right finds the last stop strictly before pos. With stops at 0, 0.5 and 1,
    // a click at x = 150 of 200 gives pos 0.75 and left 1, so the copy goes in at index 2.
    for (int i = Count() - 1; i >= 0; --i)
    {
        if (PosAt(i) < pos)
        {
            left = i;
            break;
        }
    }
    CLvObject* copy;
    if (m_bIsAlpha)
    {
        auto* a = new CAlphaPoint(AlphaAt(m_Points, left));
        a->m_fPos = pos;
        copy = a;
    }
    else
    {
        auto* c = new CColorPoint(ColorAt(m_Points, left));
        c->m_fPos = pos;
        copy = c;
    }
    // The array takes over the new object, and inserting right after left keeps the selection
    // index known without another search.
    m_Points.InsertAt(left + 1, copy);
    m_nSel = left + 1;
    return true;
}

void CGradientStops::UpdatePosition(int x, int width)
{
    // Refusing index 0 also guarantees that the stop before the selected one exists for prev.
    if (m_nSel <= 0 || m_nSel >= Count())
        return;
    const bool last = m_nSel == Count() - 1;
    const float prev = PosAt(m_nSel - 1);
    const float next = last ? 1.0f : PosAt(m_nSel + 1);
    float pos = XToPos(x, width);
    if (prev + kMinGap > pos)
        pos = prev + kMinGap;
    // Between neighbours at 0.2 and 0.5 a stop is held to 0.25..0.45. The last stop has only the
    // strip's end on its right and may go up to 1.0.
    const float upper = last ? 1.0f : next - kMinGap;
    if (pos > upper)
        pos = upper;
    // Neighbours closer than twice the gap (stops read from files, pasted gradients) leave
    // no room for it: the stop stays between them rather than passing one.
    pos = std::clamp(pos, std::max(prev, 0.0f), std::min(std::max(next, prev), 1.0f));
    SetPosAt(m_nSel, pos);
}

bool CGradientStops::DeleteSelected()
{
    if (m_nSel <= 0 || m_nSel >= Count())
        return false;
    // RemoveAt only takes the pointer out of the array, so the object is deleted separately.
    // m_nSel is unchanged and now names the stop that followed, or lies one past the end if the
    // last was deleted, which ClampSelection corrects.
    delete m_Points[m_nSel];
    m_Points.RemoveAt(m_nSel);
    return true;
}

void CGradientStops::Mirror()
{
    const int n = Count() - 1;
    if (n < 1)
        return;
    // Reflected between the first and the last position, so the stops stay in order even
    // when the first one is not at 0.
    const float first = PosAt(0);
    const float last = PosAt(n);
    // Runs up to the middle. With an odd count the middle stop meets itself: the swap changes
    // nothing and its position is still reflected.
    for (int i = 0; i <= n - i; ++i)
    {
        const int j = n - i;
        if (m_bIsAlpha)
            std::swap(AlphaAt(m_Points, i)->m_byAlpha, AlphaAt(m_Points, j)->m_byAlpha);
        else
        {
            CColorPoint* a = ColorAt(m_Points, i);
            CColorPoint* b = ColorAt(m_Points, j);
            std::swap(a->m_byRed, b->m_byRed);
            std::swap(a->m_byGreen, b->m_byGreen);
            std::swap(a->m_byBlue, b->m_byBlue);
        }
        // The end stops keep their positions and exchange only their values, since reflecting them
        // would just map one end onto the other.
        if (i > 0)
        {
            // Both positions are read before either is written, because each new one comes from
            // the other's old one. With stops at 0, 0.2, 0.7 and 1, the inner pair becomes 0.3 and
            // 0.8.
            const float pi = PosAt(i);
            const float pj = PosAt(j);
            SetPosAt(i, first + last - pj);
            SetPosAt(j, first + last - pi);
        }
    }
    m_Points.MarkChanged();
}

void CGradientStops::ClampSelection()
{
    // An empty strip ends up with selection 0, which names no stop, so users of m_nSel still have
    // to compare it with Count.
    if (m_nSel > Count() - 1)
        m_nSel = std::max(Count() - 1, 0);
    if (m_nSel < 0)
        m_nSel = 0;
}

void CGradientStops::Render(unsigned char* pixels, int width, int height) const
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    const size_t row = static_cast<size_t>(width) * 4;
    // Clears the first byte of each pixel, which put does not write, and leaves the columns before
    // the first stop black.
    std::memset(pixels, 0, row * static_cast<size_t>(height));
    // Writes into the top row only; the other rows are copied from it at the end.
    const auto put = [pixels](int x, int r, int g, int b) {
        unsigned char* p = pixels + static_cast<size_t>(x) * 4;
        p[1] = Byte(r);
        p[2] = Byte(g);
        p[3] = Byte(b);
    };
    if (Count() == 1)
    {
        int r, g, b;
        GetRGB(0, r, g, b);
        for (int x = 0; x < width; ++x)
            put(x, r, g, b);
    }
    else if (Count() > 1)
    {
        for (int i = 0; i + 1 < Count(); ++i)
        {
            const int x0 = PosToX(PosAt(i), width);
            const int dx = PosToX(PosAt(i + 1), width) - x0;
            // Stops that fall on the same column have nothing to blend, and dx = 0 would be a
            // division by zero below.
            if (dx < 1)
                continue;
            int r0, g0, b0, r1, g1, b1;
            GetRGB(i, r0, g0, b0);
            GetRGB(i + 1, r1, g1, b1);
            const float fdx = static_cast<float>(dx);
            // The change per column may be negative. A red going from 0 to 255 over 100 columns
            // steps by 2.55 and is 127 at j = 50.
            const float dR = static_cast<float>(r1 - r0) / fdx;
            const float dG = static_cast<float>(g1 - g0) / fdx;
            const float dB = static_cast<float>(b1 - b0) / fdx;
            // Starts at -x0 when a stop lies left of the strip, so that no column below 0 is
            // written. The column at x0 + dx is left to the next pair, or to the fill after the
            // loop.
            for (int j = std::max(0, -x0); j < dx && x0 + j < width; ++j)
            {
                const float fj = static_cast<float>(j);
                put(x0 + j, r0 + static_cast<int>(dR * fj), g0 + static_cast<int>(dG * fj),
                    b0 + static_cast<int>(dB * fj));
            }
        }
        // Past its last stop a particle keeps the last stop's colour, so the strip shows that
        // colour there rather than black that nothing on the stage ever takes.
        int r, g, b;
        GetRGB(Count() - 1, r, g, b);
        for (int x = std::max(0, PosToX(PosAt(Count() - 1), width)); x < width; ++x)
            put(x, r, g, b);
    }
    // Every column is one colour over the whole height.
    for (int y = 1; y < height; ++y)
        std::memcpy(pixels + row * static_cast<size_t>(y), pixels, row);
}

void Lv_LinkedAlphaFromColors(const CLvObArray& colors, CLvObArray& alphas)
{
    // The target is emptied before the colours are read, so the two arrays must not be the same
    // one.
    Lv_DeleteObjects(alphas);
    for (int i = 0; i < colors.GetSize(); ++i)
    {
        const CColorPoint* c = ColorAt(colors, i);
        auto* a = new CAlphaPoint(static_cast<unsigned char>(Largest(*c)));
        a->m_fPos = c->m_fPos;
        alphas.Add(a);
    }
}

// ---- Commands -----------------------------------------------------------------------------

const SGradientMenuItem GRADIENT_MENU[9] = {
    {1, "Copy Color", "copc", EGradientOp::CopyColor},
    {2, "Paste Color", "pstc", EGradientOp::PasteColor},
    {3, "-", nullptr, EGradientOp::None},
    {4, "Copy Gradient", "copg", EGradientOp::CopyGradient},
    {5, "Paste Gradient", "pstg", EGradientOp::PasteGradient},
    {6, "-", nullptr, EGradientOp::None},
    {7, "Mirror Gradient", "mirg", EGradientOp::Mirror},
    {8, "-", nullptr, EGradientOp::None},
    {9, "Reset Gradient", "rese", EGradientOp::Reset},
};

bool Lv_IsGradientMenuCommand(CommandT command)
{
    return command > 0 && command / 65536 == kGradientMenuID;
}

EGradientOp Lv_GradientOpOfCommand(CommandT command)
{
    if (!Lv_IsGradientMenuCommand(command))
        return EGradientOp::None;
    // A separator's number finds its row too, but that row's operation is None, so the result is
    // the same as for no match.
    for (const SGradientMenuItem& item : GRADIENT_MENU)
        if (MenuCommand(item.nItem) == command)
            return item.op;
    return EGradientOp::None;
}

EGradientOp Lv_GradientOpOfStatus(CommandT statusCommand)
{
    // Separators have no status string and are skipped before the conversion to a code.
    for (const SGradientMenuItem& item : GRADIENT_MENU)
        if (item.pszStatus != nullptr &&
            static_cast<CommandT>(LvFourCCFromString(item.pszStatus)) == statusCommand)
            return item.op;
    return EGradientOp::None;
}

SGradientCommandState SGradientCommandState::Current(bool alphaPane, bool linked)
{
    SGradientCommandState s;
    s.bAlphaPane = alphaPane;
    s.bLinked = linked;
    // One flag serves both copy buffers, so the latest copy, whether of a stop or of a whole
    // gradient, decides it.
    s.bCopyIsAlpha = m_appEdit.m_bCopyIsAlpha != 0;
    // The cast gives null for an empty buffer as well as for an object of another class, so only a
    // real colour point counts as a copy.
    s.bHasColorCopy = dynamic_cast<const CColorPoint*>(m_appEdit.m_pColorCopy) != nullptr;
    s.bHasGradientCopy = m_appEdit.m_arrGradientCopy.GetSize() > 0;
    return s;
}

bool Lv_GradientOpEnabled(EGradientOp op, const SGradientCommandState& s)
{
    // A linked alpha follows the colour stops: nothing edits it on its own.
    if (s.bAlphaPane && s.bLinked)
        return false;
    // Both kinds are stored as CColorPoint, so only this flag keeps a colour copy off an alpha
    // strip and the reverse.
    const bool sameKind = s.bCopyIsAlpha == s.bAlphaPane;
    switch (op)
    {
    case EGradientOp::CopyColor:
    case EGradientOp::CopyGradient:
    case EGradientOp::Mirror:
    case EGradientOp::Reset:
        return true;
    case EGradientOp::PasteColor:
        return sameKind && s.bHasColorCopy;
    case EGradientOp::PasteGradient:
        return sameKind && s.bHasGradientCopy;
    case EGradientOp::None:
        break;
    }
    return false;
}

void Lv_CopyGradientColor(const CGradientStops& stops)
{
    // With no valid selection the earlier copy is kept.
    if (stops.m_nSel < 0 || stops.m_nSel >= stops.Count())
        return;
    // The buffer owns its object, so the old one is freed here, and a pointer obtained earlier
    // from Lv_GradientColorCopy is no longer valid.
    delete m_appEdit.m_pColorCopy;
    m_appEdit.m_pColorCopy = nullptr;
    m_appEdit.m_bCopyIsAlpha = stops.m_bIsAlpha ? 1 : 0;
    int r, g, b;
    stops.GetRGB(stops.m_nSel, r, g, b);
    auto* copy = new CColorPoint(Byte(r), Byte(g), Byte(b));
    // Only a colour stop's position is carried over; the copy of an alpha stop keeps the one its
    // constructor set.
    if (!stops.m_bIsAlpha)
        copy->m_fPos = stops.PosAt(stops.m_nSel);
    m_appEdit.m_pColorCopy = copy;
}

void Lv_CopyGradient(const CGradientStops& stops)
{
    // Copying an empty strip leaves this buffer empty, which disables Paste Gradient.
    Lv_DeleteObjects(m_appEdit.m_arrGradientCopy);
    m_appEdit.m_bCopyIsAlpha = stops.m_bIsAlpha ? 1 : 0;
    for (int i = 0; i < stops.Count(); ++i)
    {
        int r, g, b;
        stops.GetRGB(i, r, g, b);
        auto* c = new CColorPoint(Byte(r), Byte(g), Byte(b));
        c->m_fPos = stops.PosAt(i);
        m_appEdit.m_arrGradientCopy.Add(c);
    }
}

const CColorPoint* Lv_GradientColorCopy()
{
    return dynamic_cast<const CColorPoint*>(m_appEdit.m_pColorCopy);
}

// ---- Emission guard -----------------------------------------------------------------------

StSuspendEmission::StSuspendEmission(CEmitter* emitter) : m_pEmitter(emitter)
{
    if (m_pEmitter == nullptr)
        return;
    // Keeping the old value makes guards nest: an inner one puts back 1 and the outer one the
    // original flag.
    m_nOld = m_pEmitter->m_bNoEmission;
    m_pEmitter->m_bNoEmission = 1;
    m_pEmitter->KillAllParticles();
    m_pEmitter->KillFreeEmitters(1);
}

StSuspendEmission::~StSuspendEmission()
{
    // The emitter is used again here, so it must outlive the guard.
    if (m_pEmitter != nullptr)
        m_pEmitter->m_bNoEmission = m_nOld;
}
