// The layer transparency dialog (view resource 165): up to three key colours, each with a
// tolerance, or the footage's own alpha channel, and the mask mode, with a live preview of
// the keyed footage frame. Nothing reaches the layer before OK.
#pragma once

#include <memory>

#include "CLayer.h"
#include "GLView.h"
#include "LDialogBox.h"

class LCommander;
class CTransparencyDlg;
class LControl;

// What the dialog edits, without its controls: the keys, their bands and the two options.
struct STransparencySettings
{
    unsigned char m_bKeyOn[3] = {};
    unsigned char m_bOwnAlpha = 0;
    unsigned char m_bMask = 0;
    unsigned char m_KeyR[3] = {}, m_KeyG[3] = {}, m_KeyB[3] = {};
    unsigned char m_Tol[3] = {};
    unsigned char m_HighR[3] = {}, m_HighG[3] = {}, m_HighB[3] = {};
    unsigned char m_LowR[3] = {}, m_LowG[3] = {}, m_LowB[3] = {};

    // The band of key k from its colour and tolerance, by the layer's own rule.
    void UpdateLimits(int k);
    SFootageKeys Keys() const;
};

// The OK of the dialog: the keys and options into the layer, the mask marked for rebuilding,
// and the footage alpha rebuilt from the new settings.
void Lv_ApplyTransparency(CLayer& layer, const STransparencySettings& settings);

// The preview (pane "impr"): the layer's current footage frame keyed with the dialog's
// settings, over a grey and white checkerboard.
class CTransWnd : public GLView
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("trWN");

    explicit CTransWnd(const SPaneSpec& spec, LView* super = LPane::GetDefaultView(),
                       LCommander* superCommander = LCommander::GetDefaultCommander());
    ~CTransWnd() override;

    // Re-keys the copy and draws it.
    void UpdateBitmap();
    // Makes the keyed copy of the frame without drawing.
    void MakeKeyedCopy();
    void DrawGL() override;

    const unsigned char* GetPixels() const { return m_pPixels.get(); }

    CTransparencyDlg* m_pDialog = nullptr;
    CLayer* m_pLayer = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    unsigned char m_bReload = 0;

private:
    std::unique_ptr<unsigned char[]> m_pPixels;
};

class CTransparencyDlg : public LDialogBox, public STransparencySettings
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("TRdg");
    static constexpr ResIDT kResID = 165;

    explicit CTransparencyDlg(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());
    ~CTransparencyDlg() override;

    static void Register();

    // Loads the layer's settings into the dialog and its controls; "nilP" for a missing pane.
    void DoInit();
    void ShowWindows();
    void ListenToMessage(MessageT message, void* ioParam) override;

    CLayer* m_pLayer = nullptr;
    CTransWnd* m_pPreview = nullptr;
    LControl* m_pOwnAlphaBox = nullptr;
    LControl* m_pMaskBox = nullptr;
    LPane* m_pKeysBox = nullptr;
    LPane* m_pNoKeyText = nullptr;
    LControl* m_pKeyBox[3] = {};
    LControl* m_pSwatch[3] = {};
    LControl* m_pSlider[3] = {};
    LPane* m_pSliderText[3] = {};
};

// Runs the dialog on the layer's footage keys; on OK copies them into the layer, rebuilds its
// alpha and returns true. Cancel leaves the layer as it was.
bool Lv_DoLayerTransparency(CLayer& layer, LCommander* super);
