// The colour tab of the particles page ("vcol"): the colour and alpha gradients of one
// particle type, its colour and alpha modes and a small colour picker.
#pragma once

#include "LListener.h"
#include "LView.h"

class CEmitter;
class CEmParticleType;

class CColorsTab : public LView, public LListener
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("COLt");

    explicit CColorsTab(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    ~CColorsTab() override;

    // Registers the tab's classes and its layout (the particles page's colour panel).
    static void Register();

    // Loads a particle type into the tab, with the dialog's preview emitter whose particles
    // every change kills.
    void LoadParticleType(CEmParticleType* type, CEmitter* previewEmitter);

    void ListenToMessage(MessageT message, void* ioParam) override;

    CEmitter* m_pEmitter = nullptr;
    CEmParticleType* m_pPType = nullptr;
};
