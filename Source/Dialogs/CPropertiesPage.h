// The emitter page of the emitter properties dialog ("vprp", panel 1 of "tbvw"): emission
// shape and its options, emission points, pre-run frames, tint, the template's drawing order
// and, for an area emitter on the stage, its mask. The graph "grvw" on it edits the emitter's
// keyed properties.
#pragma once

#include <cstdint>

#include "LListener.h"
#include "LView.h"

class CEmitter;
class CEmitterType;
class IEmitterDialogHost;
class LColorSwatch;
class LControl;
class LEditText;
class LPane;

class CPropertiesPage : public LView, public LListener
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("prPG");

    explicit CPropertiesPage(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    ~CPropertiesPage() override;

    static void Register();

    // Looks up and loads the controls (the dialog has set the emitter); "nilP" for a missing one.
    void Init();
    // Values, visibility and enabling of the controls from the emitter.
    void UpdateButtons();
    // Loads a newly selected library emitter without changing it.
    void LoadEmitter();
    void ListenToMessage(MessageT message, void* ioParam) override;

    void OnRadioPoint();
    void OnRadioLine();
    void OnRadioEllipse();
    void OnRadioArea();

    // The 16-bit swatch components of a byte colour, and back.
    static std::uint16_t ToSwatch(int byte) { return static_cast<std::uint16_t>(byte * 255); }
    static int FromSwatch(std::uint16_t component) { return component / 255 > 255 ? 255 : component / 255; }

    CEmitter* m_pEmitter = nullptr;
    IEmitterDialogHost* m_pDialog = nullptr;
    std::int32_t m_nParticleTypeIndex = -1;
    unsigned char m_bInward = 1;
    unsigned char m_bOutward = 1;
    unsigned char m_bPoints = 0;

private:
    LControl* Control(PaneIDT id) const;
    LEditText* Field(PaneIDT id) const;
    CEmitterType* Template() const;
    void ShowPane(PaneIDT id, bool shown) const;
    void SetControl(PaneIDT id, std::int32_t value) const;
    void SetField(PaneIDT id, std::int32_t value) const;
    // The shape radios set to exactly the shape.
    void SetShapeRadios(int shape) const;
    // The inward, outward and points state from the emitter into the page (line, ellipse, area).
    void LoadFlags();
    // Common end of the shape changes: the library follows, the tree's rows follow the shape.
    void ShapeChanged(int oldShape);
    void Kill() const;
    void RunMask();
};
