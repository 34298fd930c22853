// The particles page of the emitter properties dialog ("vpar"): blending, attachment,
// single-particle and shape-animation settings of the selected particle type, its shape's
// frames and reference point, and the behaviour, shape and colour tabs ("vbvw").
#pragma once

#include <cstdint>

#include "LListener.h"
#include "LView.h"

class CEmitter;
class CEmParticleType;
class IEmitterDialogHost;

class CParticlesPage : public LView, public LListener
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("paPG");

    explicit CParticlesPage(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    ~CParticlesPage() override;

    // Registers the page's classes (the behaviour tab too) and their layouts.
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

    IEmitterDialogHost* m_pDialog = nullptr;
    CEmitter* m_pEmitter = nullptr;
    CEmParticleType* m_pPType = nullptr;
    std::int32_t m_nParticleTypeIndex = -1;
    std::int32_t m_nShapeFrame = 0;
};
