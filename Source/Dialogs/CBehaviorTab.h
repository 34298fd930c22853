// The behaviour tab of the particles page ("vbeh"): how a new particle's angle is chosen
// (a specified angle, aligned to its motion, or random within a range), whether the type
// uses the emitter's emission direction, and the graph "grv2" of the type's keyed
// properties.
#pragma once

#include "LListener.h"
#include "LView.h"

class CEmitter;
class CEmParticleType;
class CGraphView;
class CParticlesPage;
class LControl;

class CBehaviorTab : public LView, public LListener
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("BEHt");
    static constexpr PaneIDT kPaneID = LvFourCC("vbeh");

    explicit CBehaviorTab(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    ~CBehaviorTab() override;

    static void Register();

    // Looks up the controls, marks the graph as the tab's and loads the type when it has one.
    void Init();
    void UpdateButtons();
    void ListenToMessage(MessageT message, void* ioParam) override;

    void SetParticleType(CEmParticleType* type) { m_pPType = type; }
    CEmParticleType* GetParticleType() const { return m_pPType; }
    // The dialog's loading of a type (its step 3): values with the tab not listening, then the
    // orientation radio the tab's handler stores back, then "chue" quietly.
    void LoadParticleType(CEmParticleType* type);

    CEmParticleType* m_pPType = nullptr;
    CEmitter* m_pEmitter = nullptr;
    CParticlesPage* m_pPage = nullptr;
    CGraphView* m_pGraph = nullptr;
    unsigned char m_bRandom = 0;
    unsigned char m_bAlign = 0;
    unsigned char m_bSpecified = 1;
    unsigned char m_bKeepAligned = 0;
    int m_nSpecifiedAngle = 0;
    int m_nAlignAngle = 0;

protected:
    void FinishCreateSelf() override;

private:
    LControl* Control(PaneIDT id) const;
    void KillParticles();
    void RebuildHierarchy();
    // Writes a number into a field without hearing it back.
    void ShowInField(PaneIDT field, int value);
    bool m_bInited = false;
};
