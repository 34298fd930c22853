/*
 * Turns a property code, its keys and the gathered selection into the graph's title, owner line,
 * scale factors and clamp limits. The title, scale and clamp start from the code's row in the
 * property table; a code without a row gets a default scale or an empty title. Lv_GraphTitle lets
 * TitleText choose the wording, which may ask SizeLocked, then appends the current value and the
 * unit. Nothing is kept between calls.
 */
#include "CGraphTitles.h"

#include "CBlocker.h"
#include "CDeflector.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CForce.h"
#include "CLayer.h"
#include "LvCurves.h"
#include "LvGraphProperties.h"

#include <algorithm>
#include <cstdio>

namespace
{
bool IsParticleTypeCode(int code)
{
    return code >= 100 && code <= 128;
}
bool IsFreeTypeCode(int code)
{
    return code >= 200 && code <= 241;
}

// Whether the size title of the code takes its aspect-locked form.
bool SizeLocked(int code, const SGraphOwner& o)
{
    // Three groups of size codes: 2 is judged by the emitter's type, the 1xx codes by the particle
    // type and the 2xx codes by the free type. A missing type counts as locked.
    const bool bEmitterSize = code == 2;
    const bool bTypeSize = code == 102 || code == 111 || code == 122;
    const bool bFreeSize = code == 210 || code == 225 || code == 234;
    if (bFreeSize)
        return o.pFreeType == nullptr || o.pFreeType->m_bSizeLocked != 0;
    switch (o.ePlace)
    {
    case EGraphPlace::kMainWindow:
        if (o.pEmitter == nullptr)
            return true;
        if (bEmitterSize)
        {
            const CEmitterType* t = o.pFreeType != nullptr ? o.pFreeType : o.pEmitter->m_pEmitterType;
            return t == nullptr || t->m_bSizeLocked != 0;
        }
        break;
    case EGraphPlace::kDialogEmitterPage:
        if (bEmitterSize)
        {
            const CEmitterType* t = o.pFreeType != nullptr  ? o.pFreeType
                                    : o.pEmitter != nullptr ? o.pEmitter->m_pEmitterType
                                                            : nullptr;
            return t == nullptr || t->m_bSizeLocked != 0;
        }
        // No other size is looked up on this page: 102 returns true here, while in the main window
        // and on the behaviour tab it leaves the switch and is judged by the particle type.
        return true;
    case EGraphPlace::kDialogBehaviourTab:
        if (bEmitterSize)
            return true;
        break;
    }
    if (bTypeSize)
        return o.pParticleType == nullptr || o.pParticleType->m_bSizeLocked != 0;
    return true;
}

const char* TitleText(int code, const SLvGraphColumns& g, const SGraphOwner& o)
{
    // A row with an area title is settled by place and emitter shape, and each place returns, so
    // the size lock further down matters only to rows without one.
    if (g.pszAreaTitle != nullptr)
    {
        const CEmitter* e = o.pEmitter;
        const bool bArea = e != nullptr && e->m_nShape == kShapeArea;
        switch (o.ePlace)
        {
        case EGraphPlace::kMainWindow:
            if (bArea)
                return g.pszAreaTitle;
            if (g.pszAltTitle != nullptr && e != nullptr && e->m_bCircle == 0)
                return g.pszAltTitle;
            return g.pszTitle;
        case EGraphPlace::kDialogEmitterPage:
            return bArea ? g.pszAreaTitle : g.pszTitle;
        case EGraphPlace::kDialogBehaviourTab:
            return g.pszTitle;
        }
    }
    if (g.pszAltTitle != nullptr && !SizeLocked(code, o))
        return g.pszAltTitle;
    return g.pszTitle;
}

std::string Format(const char* format, int a)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a);
    return buffer;
}

} // namespace

float Lv_GraphScale(int code)
{
    const SLvGraphColumns* g = Lv_GetGraphColumns(code);
    return g != nullptr ? g->fScale : 100.0f;
}

float Lv_GraphScale2(int shownCode, int code)
{
    return Lv_GetPTScale(shownCode) / Lv_GetPTScale(code);
}

// The limit is in stored units. A code without a row gets 3000 / 100 = 30, so 42 becomes 30 and -5
// becomes 0. Codes 14, 121 and 222 stop at 360 whatever their axis top.
float Lv_GraphClamp(int code, float value)
{
    const SLvGraphColumns* g = Lv_GetGraphColumns(code);
    const int top = g != nullptr ? g->nAxisTop : 3000;
    float limit = 0;
    if (code == 14 || code == 121 || code == 222)
        limit = 360.0f;
    else if (g != nullptr && g->nMode == kGraphModeSlider)
        limit = Lv_GetPTScale(code) * static_cast<float>(top);
    else
        limit = static_cast<float>(top) / Lv_GraphScale(code);
    const float lower = g != nullptr && g->bSigned ? -limit : 0.0f;
    return std::max(lower, std::min(limit, value));
}

std::string Lv_GraphTitle(int code, CLvObArray* keys, const SGraphOwner& owner, int currentFrame,
                          int shownCode)
{
    const SLvGraphColumns* g = Lv_GetGraphColumns(code);
    if (keys == nullptr || g == nullptr)
        return {};
    std::string title = TitleText(code, *g, owner);
    switch (g->cShows)
    {
    // The shown code's scale is used even for a reference, so both readings are in the units of
    // the axis: a stored 1.5 at scale 100 reads 150. The slider form below divides by the code's
    // own scale instead.
    case kGraphShowsStored:
        title += Format(" = %d",
                        static_cast<int>(Lv_GetValue(keys, currentFrame, code) * Lv_GraphScale(shownCode)));
        break;
    case kGraphShowsSlider:
        title +=
            Format(" = %d", static_cast<int>(Lv_GetValue(keys, currentFrame, code) / Lv_GetPTScale(code)));
        break;
    case kGraphShowsPosition: {
        int x = 0;
        int y = 0;
        if (Lv_GraphPositionPair(owner, x, y))
        {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, " = %d,%d", x, y);
            title += buffer;
        }
        break;
    }
    default:
        break;
    }
    return title + g->pszUnit;
}

// The first match wins: layer row, emitter, deflector, blocker, force. With an emitter the code's
// range decides who is named, and a type code with no type selected gives the blank, not the
// emitter's name.
std::string Lv_GraphOwnerName(int code, const SGraphOwner& o)
{
    if (o.bLayerRow)
        return " ";
    if (o.pEmitter != nullptr)
    {
        if (IsParticleTypeCode(code))
            return o.pParticleType != nullptr ? "particle type:  " + std::string(o.pParticleType->m_strName)
                                              : " ";
        if (IsFreeTypeCode(code))
            return o.pFreeType != nullptr ? "free emitter type:  " + std::string(o.pFreeType->m_strName)
                                          : " ";
        const CLvString& name = o.bLibraryTemplate && o.pEmitter->m_pEmitterType != nullptr
                                    ? o.pEmitter->m_pEmitterType->m_strName
                                    : o.pEmitter->m_strName;
        return (o.pEmitter->m_bSuperEmitter != 0 ? "super emitter:  " : "emitter:  ") + std::string(name);
    }
    if (o.pDeflector != nullptr)
        return "deflector:  " + std::string(o.pDeflector->m_strName);
    if (o.pBlocker != nullptr)
        return "blocker:  " + std::string(o.pBlocker->m_strName);
    if (o.pForce != nullptr)
        return "force:  " + std::string(o.pForce->m_strName);
    return " ";
}

std::string Lv_CutUtf8(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // Example: a two-byte character at bytes 1 and 2 and maxBytes 2. text[2] is a continuation
    // byte, so end drops to 1 and one byte is kept. text[end] is in range because the text is
    // longer than maxBytes.
    size_t end = maxBytes;
    // Back off continuation bytes (10xxxxxx) so the cut falls before a lead byte.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// The position pair of a path title: the layer's offset on its offset row, else the selected
// object's position on the stage.
bool Lv_GraphPositionPair(const SGraphOwner& o, int& x, int& y)
{
    if (o.pLayer == nullptr)
        return false;
    if (o.bOffsetRow)
    {
        x = static_cast<int>(o.pLayer->m_fOffsetX);
        y = static_cast<int>(o.pLayer->m_fOffsetY);
        return true;
    }
    float fx = 0;
    float fy = 0;
    if (o.pEmitter != nullptr)
        fx = o.pEmitter->m_fX, fy = o.pEmitter->m_fY;
    else if (o.pDeflector != nullptr)
        fx = o.pDeflector->m_fX, fy = o.pDeflector->m_fY;
    else if (o.pBlocker != nullptr)
        fx = o.pBlocker->m_fX, fy = o.pBlocker->m_fY;
    else if (o.pForce != nullptr)
        fx = o.pForce->m_fX, fy = o.pForce->m_fY;
    else
        return false;
    // The fraction goes before the origin is added: -10.7 with an origin of 400 gives 390.
    x = static_cast<int>(fx) + o.nOriginX;
    y = static_cast<int>(fy) + o.nOriginY;
    return true;
}
