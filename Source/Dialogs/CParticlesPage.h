// The particles page of the emitter properties dialog ("vpar"): blending, attachment,
// single-particle and shape-animation settings of the selected particle type, its shape's
// frames and reference point, and the behaviour, shape and colour tabs ("vbvw").
#pragma once

#include <cstdint>
#include <functional>

#include "LListener.h"
#include "LView.h"

class CBehaviorTab;
class CChangeShapeTab;
class CColorsTab;
class CEmitter;
class CEmParticleType;
class CShapeWnd;
class IEmitterDialogHost;
class LCommander;
class LControl;
class LMultiPanelView;

class CParticlesPage : public LView, public LListener
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("paPG");
    static constexpr PaneIDT kPaneID = LvFourCC("vpar");

    explicit CParticlesPage(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    ~CParticlesPage() override;

    // Registers the page's classes (the behaviour tab, the reference point dialog and the
    // area mask dialog too) and their layouts.
    static void Register();

    // Called by the dialog's DoInit once the panels exist.
    void Init();
    void UpdateButtons();
    // Which particle types of the preview emitter are active, from the dialog's selection
    // and preview-all flag.
    void UpdatePreviewEmitter();
    // Loads one particle type into the page and its three tabs (the dialog's
    // UpdateParticlePages).
    void LoadParticleType(CEmParticleType* type);
    // Shows a frame of the particle type's shape in "shpw".
    void ShowShapeFrame(std::int32_t frame);

    void ListenToMessage(MessageT message, void* ioParam) override;

    // The particle type the page edits: the one last loaded while it is still one of the
    // emitter's and a particle type is selected; none otherwise (a type the dialog deleted
    // is never touched).
    CEmParticleType* CurrentType() const;
    // The reference point dialog's runner; tests may replace it. True when the point was kept.
    using RefPointRunner = std::function<bool(CEmParticleType& type, LCommander* commander)>;
    static void SetRefPointRunner(RefPointRunner runner);

    IEmitterDialogHost* m_pDialog = nullptr;
    CEmitter* m_pEmitter = nullptr;
    CEmParticleType* m_pPType = nullptr;
    std::int32_t m_nParticleTypeIndex = -1;
    std::int32_t m_nShapeFrame = 0;

    LMultiPanelView* m_pTabsView = nullptr;
    CBehaviorTab* m_pBehaviorTab = nullptr;
    CChangeShapeTab* m_pShapeTab = nullptr;
    CColorsTab* m_pColorsTab = nullptr;
    CShapeWnd* m_pShapeWnd = nullptr;

private:
    LControl* Control(PaneIDT id) const;
    IEmitterDialogHost* Host();
    void KillParticles();
    // Every particle type of the emitter (of all free-emitter types for a super emitter).
    void ForEachType(const std::function<void(CEmParticleType&)>& fn) const;
    void ShowFrameControls(CEmParticleType* type);
    void ShowFrameOf(CEmParticleType* type, std::int32_t frame);
    void RunRefPointDialog(CEmParticleType& type);
};
