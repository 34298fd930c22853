#pragma once
// The colour tab inside a small stand-in for the emitter properties dialog: a view that is the
// tab's dialog host, optionally with a real preview ("rit1") and hierarchy tree ("CAST").

#include <memory>
#include <vector>

#include "LView.h"
#include "LvEmitterDialogHost.h"

class CColorsTab;
class CEmitter;
class CEmParticleType;
class CGradientWnd;
class LWindow;

class CColorsTabTestHost : public LView, public IEmitterDialogHost
{
public:
    CColorsTabTestHost(LView* super, bool withPreviewAndTree);

    bool EditsLibraryEmitter() const override { return true; }
    CEmitter* EditedEmitter() const override { return m_pEmitter; }
    CPreviewView* DialogPreview() const override { return m_pPreview; }
    CTreeTable* HierarchyTable() const override { return m_pTree; }
    LCommander* DialogCommander() override { return nullptr; }
    bool PreviewAll() const override { return false; }
    int SelectedParticleTypeIndex() const override { return 0; }
    int SelectedFreeEmitterIndex() const override { return -1; }
    void ShowParticleTypeShape() override {}
    void UpdateParticlesPreview() override {}

    CColorsTab* m_pTab = nullptr;
    CPreviewView* m_pPreview = nullptr;
    CTreeTable* m_pTree = nullptr;
    CEmitter* m_pEmitter = nullptr;
};

struct SColorsTabWindow
{
    std::unique_ptr<LWindow> pWindow;
    CColorsTabTestHost* pHost = nullptr;
    CColorsTab* pTab = nullptr;
};

// A window holding the host and the tab built from its layout (the classes registered first).
SColorsTabWindow LvMakeColorsTabWindow(bool withPreviewAndTree);

// The stops of a particle type and of a strip as (R, G, B, position x 1000) rows; alpha stops
// as (alpha, alpha, alpha, position).
std::vector<std::vector<int>> LvTypeColorStops(const CEmParticleType& type);
std::vector<std::vector<int>> LvTypeAlphaStops(const CEmParticleType& type);
std::vector<std::vector<int>> LvStripStops(const CGradientWnd& strip);
