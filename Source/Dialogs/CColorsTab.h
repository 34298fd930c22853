// The colour tab of the particles page ("vcol"): the colour and alpha gradients of one
// particle type, its colour and alpha modes and a small colour picker.
#pragma once

#include "CMouseTracker.h"
#include "LListener.h"
#include "LView.h"

class CEmitter;
class CEmParticleType;
class CGradientWnd;
class CHSBitmapWnd;
class CRGBWnd;
class CVBitmapWnd;
class LControl;
class LEditText;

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

    // Finds the panes, wires them and starts the picker on the colour gradient; "nilP" for a
    // missing pane.
    void Init();
    // Visibility and radio states from the particle type's modes.
    void EnableButtons();

    // The picker and its entries.
    void OnChangeRGBEditBox();
    void OnChangeHSVEditBox();
    void UpdateRGBWindow(bool redraw);
    void UpdateEditBoxes();
    void SelectNewColor();
    void SelectNewAlpha();
    void OnRadioColor();
    void OnRadioAlpha();
    // The two edit radios set without a handler running.
    void SetEditRadios(bool color);
    bool EditsColor() const;
    bool EditsAlpha() const;
    // The picker's colour from its hue, saturation and value.
    void PickerRGB(int& r, int& g, int& b) const;
    // The picker set to an RGB colour: its hue, saturation and value, and the colour itself.
    void SetPickerRGB(int r, int g, int b);

    // The stops into the particle type.
    void UpdateParticleTypeColors();
    void UpdateParticleTypeAlpha();
    void UpdateAlpha();
    void DoUpdateAlpha();
    void DoUpdate();
    void SelectAndUpdateColors();
    void SelectAndUpdateAlphas();

    // Colour and alpha modes.
    void OnRadioFullGradient();
    void OnRadioNoCycle();
    void OnRadioKeyColors();
    void OnRadioGetColorFromLayer();
    void OnRadioAlphaGradient();
    void OnRadioLinkAlpha();
    void OnRadioGetAlphaFromLayer();
    // Rebuilds the dialog's hierarchy tree, whose rows follow the layer flags.
    void UpdateTree();

    // The picker button: the system colour picker from the swatch's colour.
    void OnPickColor();

    // Stop deletion and the strips' contextual commands; the commands act on the alpha
    // gradient when m_bAlphaTarget is set.
    void OnDeleteColor();
    void OnDeleteAlpha();
    void OnCopyColor();
    void OnPasteColor();
    void OnCopyGradient();
    void OnPasteGradient();
    void OnMirror();
    void OnResetGradient();

    CEmitter* m_pEmitter = nullptr;
    CEmParticleType* m_pPType = nullptr;
    bool m_bAlphaTarget = false;
    bool m_bInRGBChange = false;
    bool m_bInHSVChange = false;

    CGradientWnd* m_pColorGrad = nullptr;
    CGradientWnd* m_pAlphaGrad = nullptr;
    CHSBitmapWnd* m_pHSWnd = nullptr;
    CVBitmapWnd* m_pVWnd = nullptr;
    CRGBWnd* m_pRGBWnd = nullptr;

protected:
    void FinishCreateSelf() override;

private:
    LControl* Control(PaneIDT id) const;
    LEditText* Edit(PaneIDT id) const;
    // The colour mode flags (at most one set) or the alpha's own gradient or layer source.
    void SetColorMode(int noCycle, int fromLayer, int keyColors);
    void SetAlphaMode(int fromLayer);
    void KillPreviewParticles();
    // Whether a stop change may go ahead after the user was asked text.
    bool Confirm(const char* text) const;
    void ReloadStrip(CGradientWnd* strip);
    void ReloadLinkedAlpha();
    // After a command replaced a strip's stops: the picker on that strip, the stops into the
    // particle type (a linked alpha rebuilt), the strip reloaded.
    void FinishStopsChange(bool alpha);

    // Whole-number hue, saturation and value cannot hold every RGB colour (255,210,60 comes back
    // as 255,209,59): the colour the picker was last set to in RGB, and the HSV it gave, so that
    // the picker shows that colour itself until the HSV is changed.
    int m_arrSetRGB[3] = {-1, -1, -1};
    int m_arrSetHSV[3] = {-1, -1, -1};

    LView* m_pGroup[3] = {};
    CWinMouseTrackerAtt m_Tracker;
    bool m_bInited = false;
};
