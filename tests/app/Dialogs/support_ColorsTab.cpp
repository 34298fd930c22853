/*
 * Builds a window with the colors tab for tests and turns gradients into plain integer lists. The
 * window is made first, then the host inside it, then the tab inside the host. The three stop
 * readers share one form, three channel values and a position in thousandths, so what a strip
 * shows can be compared directly with what a particle type stores.
 */
#include "support_ColorsTab.h"

#include <cmath>

#include "CAlphaPoint.h"
#include "CColorPoint.h"
#include "CColorsTab.h"
#include "CEmParticleType.h"
#include "CGradientWnd.h"
#include "CPreviewView.h"
#include "CTreeTable.h"
#include "LWindow.h"
#include "LvEmitterDialogClasses.h"
#include "UReanimator.h"

CColorsTabTestHost::CColorsTabTestHost(LView* super, bool withPreviewAndTree)
    : LView(LvMakePaneSpec(LvFourCC("view"), LvFourCC("host"), QRect(0, 0, 1000, 400)), super)
{
    if (!withPreviewAndTree)
        return;
    m_pPreview = new CPreviewView(LvMakePaneSpec(CPreviewView::class_ID, LvFourCC("rit1"),
                                                 QRect(650, 0, 200, 160), "AGL_RGBA AGL_DOUBLEBUFFER"),
                                  this);
    m_pTree = new CTreeTable(
        LvMakePaneSpec(CTreeTable::class_ID, LvFourCC("CAST"), QRect(650, 170, 340, 220)), this);
    m_pTree->SetDialogMode(true);
}

SColorsTabWindow LvMakeColorsTabWindow(bool withPreviewAndTree)
{
    // The classes are registered before CreateView builds the tab from its layout.
    Lv_RegisterEmitterDialogClasses();
    SColorsTabWindow w;
    // The narrow window ends at 640, left of the preview and tree, which start at 650.
    const int width = withPreviewAndTree ? 1000 : 640;
    w.pWindow =
        std::make_unique<LWindow>(LvMakePaneSpec(LvFourCC("wind"), 1, QRect(0, 0, width, 400), "Colors"));
    w.pHost = new CColorsTabTestHost(w.pWindow.get(), withPreviewAndTree);
    w.pTab =
        UReanimator::CreateView<CColorsTab>(LvEmitterDialogLayouts::kColorsTabID, w.pWindow.get(), w.pHost);
    w.pHost->m_pTab = w.pTab;
    return w;
}

namespace
{
// Rounds rather than cuts off, so 0.3336 becomes 334, not 333, and positions compare as whole
// numbers.
int Milli(float pos)
{
    return static_cast<int>(std::lround(pos * 1000.0f));
}
} // namespace

std::vector<std::vector<int>> LvTypeColorStops(const CEmParticleType& type)
{
    std::vector<std::vector<int>> out;
    for (int i = 0; i < type.m_arrColorPoints.GetSize(); ++i)
    {
        const auto* c = static_cast<const CColorPoint*>(type.m_arrColorPoints[i]);
        out.push_back({c->m_byRed, c->m_byGreen, c->m_byBlue, Milli(c->m_fPos)});
    }
    return out;
}

// Alpha is repeated in all three channels, so alpha 128 at 0.5 gives 128, 128, 128, 500, the form
// of a grey color stop.
std::vector<std::vector<int>> LvTypeAlphaStops(const CEmParticleType& type)
{
    std::vector<std::vector<int>> out;
    for (int i = 0; i < type.m_arrAlphaPoints.GetSize(); ++i)
    {
        const auto* a = static_cast<const CAlphaPoint*>(type.m_arrAlphaPoints[i]);
        out.push_back({a->m_byAlpha, a->m_byAlpha, a->m_byAlpha, Milli(a->m_fPos)});
    }
    return out;
}

std::vector<std::vector<int>> LvStripStops(const CGradientWnd& strip)
{
    std::vector<std::vector<int>> out;
    for (int i = 0; i < strip.Count(); ++i)
    {
        int r, g, b;
        strip.GetRGB(i, r, g, b);
        out.push_back({r, g, b, Milli(strip.PosAt(i))});
    }
    return out;
}
