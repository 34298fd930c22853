/*
 * Edits a layer's colour keys, own-alpha option and mask through a modal dialog with a live
 * preview. Lv_DoLayerTransparency hands the layer to the dialog, DoInit loads its settings, and
 * ListenToMessage changes them as the controls report. A change that affects the picture makes the
 * preview copy the footage again and key that copy with the dialog's current settings. On OK,
 * Lv_ApplyTransparency writes the settings to the layer and rebuilds its alpha. The bands from
 * UpdateLimits must follow each change of a colour or tolerance, since the preview and the layer
 * both take them as they stand.
 */
#include "CTransparencyDlg.h"

#include <algorithm>
#include <new>
#include <string>

#include <GL/gl.h>
#include <GL/glext.h>

#include "CDialog.h"
#include "LControls.h"
#include "MediaTypes.h"
#include "UReanimator.h"
#include "URegistrar.h"
#include "ULayoutSpecs.h"

namespace
{
constexpr PaneIDT kPanePreview = LvFourCC("impr");
constexpr PaneIDT kPaneOwnAlpha = LvFourCC("chue");
constexpr PaneIDT kPaneMask = LvFourCC("chus");
constexpr PaneIDT kPaneKeysBox = LvFourCC("stbx");
constexpr PaneIDT kPaneNoKey = LvFourCC("stnn");
// The arrays of three run in parallel: index k means the same key in each of them and in the
// settings.
constexpr PaneIDT kPaneKey[3] = {LvFourCC("ch01"), LvFourCC("ch02"), LvFourCC("ch03")};
constexpr PaneIDT kPaneColor[3] = {LvFourCC("col1"), LvFourCC("col2"), LvFourCC("col3")};
constexpr PaneIDT kPaneSlider[3] = {LvFourCC("sld1"), LvFourCC("sld2"), LvFourCC("sld3")};
constexpr PaneIDT kPaneSliderText[3] = {LvFourCC("st01"), LvFourCC("st02"), LvFourCC("st03")};

// A control's message equals its pane ID, so its position in the array is the key's index; -1
// means the message belongs to none of these panes.
int KeyOf(const PaneIDT (&panes)[3], MessageT message)
{
    for (int k = 0; k < 3; ++k)
        if (static_cast<MessageT>(panes[k]) == message)
            return k;
    return -1;
}

// Brings a 16-bit swatch component back to a byte, undoing the factor 255 used in DoInit: 200 is
// shown as 51000 and comes back as 200. Full scale, 65535, divides to 257, hence the cap at 255.
unsigned char FromSwatch(std::uint16_t component)
{
    return static_cast<unsigned char>(std::min(component / 255, 255));
}

SPaneSpec TransparencyLayout()
{
    using U = ULayoutSpecs;
    SPaneSpec d =
        U::Pane(CTransparencyDlg::class_ID, kPaneIDNone, QRect(0, 0, 640, 400), "Layer Transparency");
    d.arrSubPanes.push_back(U::Pane(CTransWnd::class_ID, kPanePreview, QRect(16, 16, 320, 240)));
    d.arrSubPanes.push_back(
        U::CheckBox(kPaneOwnAlpha, QRect(352, 16, 272, 22), "Use the footage's alpha channel"));
    d.arrSubPanes.push_back(
        U::CheckBox(kPaneMask, QRect(352, 42, 272, 22), "Mask: particles only in the holes"));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneKeysBox, QRect(352, 76, 272, 20), "Key colours:"));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneNoKey, QRect(16, 270, 320, 20),
                                    "No key colour: the footage is opaque."));
    for (int k = 0; k < 3; ++k)
    {
        // Each key takes 64 pixels of height, so the rows start at 102, 166 and 230, with the
        // slider 28 below the row's start.
        const int y = 102 + 64 * k;
        d.arrSubPanes.push_back(
            U::CheckBox(kPaneKey[k], QRect(352, y, 80, 22), "Key " + std::to_string(k + 1)));
        SPaneSpec swatch = U::Pane(LvFourCC("cswc"), kPaneColor[k], QRect(436, y, 40, 22), "Key colour");
        d.arrSubPanes.push_back(swatch);
        d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneSliderText[k], QRect(484, y, 140, 22), "0"));
        SPaneSpec slider = U::Pane(LvFourCC("slid"), kPaneSlider[k], QRect(352, y + 28, 272, 22));
        slider.nMin = 0;
        slider.nMax = 255;
        d.arrSubPanes.push_back(slider);
    }
    U::AddOkCancel(d);
    return d;
}
} // namespace

// ---- Settings -----------------------------------------------------------------------------

void STransparencySettings::UpdateLimits(int k)
{
    Lv_KeyBand(m_KeyR[k], m_Tol[k], m_LowR[k], m_HighR[k]);
    Lv_KeyBand(m_KeyG[k], m_Tol[k], m_LowG[k], m_HighG[k]);
    Lv_KeyBand(m_KeyB[k], m_Tol[k], m_LowB[k], m_HighB[k]);
}

SFootageKeys STransparencySettings::Keys() const
{
    return SFootageKeys::Make(m_bKeyOn, m_LowR, m_HighR, m_LowG, m_HighG, m_LowB, m_HighB);
}

void Lv_ApplyTransparency(CLayer& layer, const STransparencySettings& s)
{
    // Kept before the assignments below overwrite it, because a switch of the alpha source needs
    // extra work.
    const int ownAlphaBefore = layer.m_bUseBgAlpha;
    for (int k = 0; k < 3; ++k)
    {
        layer.m_bKeyOn[k] = s.m_bKeyOn[k];
        layer.m_nKeyR[k] = s.m_KeyR[k];
        layer.m_nKeyG[k] = s.m_KeyG[k];
        layer.m_nKeyB[k] = s.m_KeyB[k];
        layer.m_nKeyTol[k] = s.m_Tol[k];
        layer.m_nKeyRHi[k] = s.m_HighR[k];
        layer.m_nKeyGHi[k] = s.m_HighG[k];
        layer.m_nKeyBHi[k] = s.m_HighB[k];
        layer.m_nKeyRLo[k] = s.m_LowR[k];
        layer.m_nKeyGLo[k] = s.m_LowG[k];
        layer.m_nKeyBLo[k] = s.m_LowB[k];
    }
    layer.m_bUseBgAlpha = s.m_bOwnAlpha;
    layer.m_bStencil = s.m_bMask;
    if (s.m_bMask)
        layer.m_bStencilDirty = 1;
    if (ownAlphaBefore != layer.m_bUseBgAlpha)
    {
        if (layer.m_bUseBgAlpha)
        {
            // The keyed alpha is replaced by the footage's own, read again from its image.
            layer.UpdateBitmap();
        }
        else
        {
            // The footage's own alpha has just been given up. One rebuild runs with keying off,
            // then the layer's keying flag is put back so that the final rebuild below sees it
            // unchanged.
            const int keying = layer.m_bKeying;
            layer.m_bKeying = 0;
            layer.RebuildBgAlpha();
            layer.m_bKeying = keying;
        }
    }
    // Runs in every case, so a change of key colour or tolerance alone also reaches the layer's
    // alpha.
    layer.RebuildBgAlpha();
}

// ---- Preview ------------------------------------------------------------------------------

CTransWnd::CTransWnd(const SPaneSpec& spec, LView* super, LCommander* superCommander)
    : GLView(spec, super, superCommander)
{
}

CTransWnd::~CTransWnd() = default;

// Starts from unkeyed footage where it can: the layer's image is used if its size is positive and
// its buffer holds width * height * 4 bytes, otherwise the layer's background pixels. A fresh copy
// on each call keeps the alpha of earlier settings from piling up in the preview.
void CTransWnd::MakeKeyedCopy()
{
    if (m_pLayer == nullptr)
        return;
    const lvmedia::RgbaImage* image = m_pLayer->m_pGWorld.get();
    const bool fromImage = image != nullptr && image->m_nWidth > 0 && image->m_nHeight > 0 &&
                           image->m_arrPixels.size() >= static_cast<size_t>(image->m_nWidth) *
                                                            static_cast<size_t>(image->m_nHeight) * 4;
    const int width = fromImage ? image->m_nWidth : m_pLayer->m_nBgWidth;
    const int height = fromImage ? image->m_nHeight : m_pLayer->m_nBgHeight;
    // With no source at all the old copy is dropped, and DrawGL then shows just the checkerboard.
    if (!fromImage && !m_pLayer->m_pBgPixels)
    {
        m_pPixels.reset();
        m_nWidth = m_nHeight = 0;
        return;
    }
    const size_t count = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
    // The buffer is reused while the frame size stays the same. If the allocation fails, the size
    // is stored as 0 along with the null buffer, so the next call tries again and DrawGL has
    // nothing to read.
    if (width != m_nWidth || height != m_nHeight || !m_pPixels)
    {
        m_pPixels.reset(count > 0 ? new (std::nothrow) unsigned char[count * 4]() : nullptr);
        m_nWidth = m_pPixels ? width : 0;
        m_nHeight = m_pPixels ? height : 0;
    }
    if (!m_pPixels)
        return;
    // The frame is read into the preview's own copy: the layer is not touched before OK.
    m_bReload = 0;
    if (fromImage)
        CLayer::CopyFootageRows(*image, m_pLayer->m_nBgFields, m_pPixels.get());
    else
        std::copy_n(m_pLayer->m_pBgPixels.get(), count * 4, m_pPixels.get());
    // With own alpha chosen the copied alpha stays as it is. Without a dialog the copy is keyed
    // with default-constructed keys.
    const bool ownAlpha = m_pDialog != nullptr && m_pDialog->m_bOwnAlpha != 0;
    if (!ownAlpha)
        Lv_KeyPixels(m_pPixels.get(), count, m_pDialog != nullptr ? m_pDialog->Keys() : SFootageKeys{});
}

void CTransWnd::UpdateBitmap()
{
    MakeKeyedCopy();
    DrawNow();
}

void CTransWnd::DrawGL()
{
    const QSize pane = GetFrameSize();
    // The board is a grey clear with white points 10 pixels wide, centred at 10c + 5 and 10r + 5,
    // on cells where c + r is even. The extra columns and rows cover a pane size that is not a
    // multiple of 10.
    glClearColor(0.8f, 0.8f, 0.8f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glPointSize(10.0f);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_POINTS);
    for (int c = 0; c <= pane.width() / 10 + 2; ++c)
        for (int r = 0; r <= pane.height() / 10 + 2; ++r)
            if ((c + r) % 2 == 0)
                glVertex2f(static_cast<float>(10 * c + 5), static_cast<float>(10 * r + 5));
    glEnd();
    glPointSize(1.0f);
    if (!m_pPixels || m_nWidth <= 0 || m_nHeight <= 0)
    {
        glFlush();
        return;
    }
    // Pixels with alpha 0 let the board show through, which is how keyed areas become visible.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The smaller ratio fits the whole frame without distortion: a 640 by 240 frame in a 320 by
    // 240 pane gives min(0.5, 1) = 0.5 and is drawn 320 by 120.
    const float zoom = std::min(static_cast<float>(pane.width()) / static_cast<float>(m_nWidth),
                                static_cast<float>(pane.height()) / static_cast<float>(m_nHeight));
    // The bottom-left corner in window coordinates, whatever the projection.
    glWindowPos2i(0, 0);
    glPixelZoom(zoom, zoom);
    glDrawPixels(m_nWidth, m_nHeight, GL_RGBA, GL_UNSIGNED_BYTE, m_pPixels.get());
    // Zoom, unpack settings and blending are GL context state, so they are put back to their
    // defaults for whatever draws next.
    glPixelZoom(1.0f, 1.0f);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glDisable(GL_BLEND);
    glFlush();
}

// ---- Dialog -------------------------------------------------------------------------------

CTransparencyDlg::CTransparencyDlg(const SPaneSpec& spec, LCommander* super) : LDialogBox(spec, super) {}

CTransparencyDlg::~CTransparencyDlg()
{
    // The preview reads the settings through this pointer, so it must not keep it once the dialog
    // goes. The preview is null here if DoInit never ran.
    if (m_pPreview != nullptr)
        m_pPreview->m_pDialog = nullptr;
}

void CTransparencyDlg::Register()
{
    URegistrar::RegisterClass<CTransparencyDlg>(class_ID);
    URegistrar::RegisterClass<CTransWnd>(CTransWnd::class_ID);
    UReanimator::RegisterLayout(kResID, TransparencyLayout);
}

// The opener must set m_pLayer first. All panes are found before the layer is checked, and the
// settings are loaded before the controls are set, because the handlers that run then use both.
void CTransparencyDlg::DoInit()
{
    m_pPreview = FindRequiredPane<CTransWnd>(kPanePreview);
    m_pOwnAlphaBox = FindRequiredPane<LControl>(kPaneOwnAlpha);
    m_pMaskBox = FindRequiredPane<LControl>(kPaneMask);
    m_pKeysBox = FindRequiredPane(kPaneKeysBox);
    m_pNoKeyText = FindRequiredPane(kPaneNoKey);
    for (int k = 0; k < 3; ++k)
    {
        m_pKeyBox[k] = FindRequiredPane<LControl>(kPaneKey[k]);
        m_pSwatch[k] = FindRequiredPane<LColorSwatch>(kPaneColor[k]);
        m_pSlider[k] = FindRequiredPane<LControl>(kPaneSlider[k]);
        m_pSliderText[k] = FindRequiredPane(kPaneSliderText[k]);
    }
    if (m_pLayer == nullptr)
        throw LException(err_NilPointer, "layer of the transparency dialog");
    m_pPreview->m_pDialog = this;
    m_pPreview->m_pLayer = m_pLayer;
    if (!m_pLayer->m_bBgHasAlpha)
        m_pOwnAlphaBox->Disable();
    for (int k = 0; k < 3; ++k)
    {
        m_KeyR[k] = m_pLayer->m_nKeyR[k];
        m_KeyG[k] = m_pLayer->m_nKeyG[k];
        m_KeyB[k] = m_pLayer->m_nKeyB[k];
        m_Tol[k] = m_pLayer->m_nKeyTol[k];
        m_bKeyOn[k] = m_pLayer->m_bKeyOn[k] ? 1 : 0;
        // The bands are computed here rather than read from the layer, so they agree with the
        // loaded colour and tolerance.
        UpdateLimits(k);
    }
    m_bOwnAlpha = m_pLayer->m_bUseBgAlpha ? 1 : 0;
    m_bMask = m_pLayer->m_bStencil ? 1 : 0;
    // Each control is set as the user would set it, so its handler runs on a change.
    m_pOwnAlphaBox->SetValue(m_bOwnAlpha);
    m_pMaskBox->SetValue(m_bMask);
    for (int k = 0; k < 3; ++k)
    {
        m_pSlider[k]->SetValue(m_Tol[k]);
        // Set directly as well, since a slider whose value does not change would not run the
        // handler that writes the text.
        m_pSliderText[k]->SetDescriptor(std::to_string(m_Tol[k]));
    }
    for (int k = 0; k < 3; ++k)
        m_pKeyBox[k]->SetValue(m_bKeyOn[k]);
    // A byte times 255 is at most 65025, so it fits the swatch's 16 bits; FromSwatch reverses it
    // exactly.
    for (int k = 0; k < 3; ++k)
        static_cast<LColorSwatch*>(m_pSwatch[k])
            ->SetSwatchColor({static_cast<std::uint16_t>(m_KeyR[k] * 255),
                              static_cast<std::uint16_t>(m_KeyG[k] * 255),
                              static_cast<std::uint16_t>(m_KeyB[k] * 255)});
    m_pPreview->UpdateBitmap();
    ShowWindows();
}

// The key controls apply only while the footage's own alpha is off, and a key's slider, swatch and
// number only while that key is on. With own alpha on, the text about a missing key is hidden too,
// since it appears only when keys could be used and none is on.
void CTransparencyDlg::ShowWindows()
{
    if (m_pKeysBox == nullptr)
        return;
    const auto show = [](LPane* pane, bool shown) {
        if (shown)
            pane->Show();
        else
            pane->Hide();
    };
    const bool keys = m_bOwnAlpha == 0;
    show(m_pKeysBox, keys);
    bool anyOn = false;
    for (int k = 0; k < 3; ++k)
    {
        show(m_pKeyBox[k], keys);
        const bool on = keys && m_bKeyOn[k] != 0;
        anyOn = anyOn || on;
        show(m_pSlider[k], on);
        show(m_pSwatch[k], on);
        show(m_pSliderText[k], on);
    }
    show(m_pNoKeyText, keys && !anyOn);
}

void CTransparencyDlg::ListenToMessage(MessageT message, void* ioParam)
{
    // Until DoInit has found the preview, messages go straight to the base class, as the other
    // pane pointers may still be null.
    if (m_pPreview == nullptr)
    {
        LDialogBox::ListenToMessage(message, ioParam);
        return;
    }
    // A swatch passes an RGBColor, so its parameter must not be read as a 32-bit value. For other
    // messages a non-null parameter is read as one, and a null one counts as 0.
    const bool colorMessage = KeyOf(kPaneColor, message) >= 0;
    const std::int32_t value =
        ioParam != nullptr && !colorMessage ? *static_cast<const std::int32_t*>(ioParam) : 0;
    if (const int k = KeyOf(kPaneKey, message); k >= 0)
    {
        m_bKeyOn[k] = value > 0 ? 1 : 0;
        ShowWindows();
        m_pPreview->UpdateBitmap();
    }
    else if (message == static_cast<MessageT>(kPaneOwnAlpha))
    {
        {
            // The key boxes are set without their handlers, which would otherwise redraw the
            // preview for each box while the settings are half changed.
            StStopListening quiet(this);
            // Turning own alpha on switches all keys off; turning it off switches key 1 on alone,
            // so the footage has a key again at once.
            const unsigned char first = value > 0 ? 0 : 1;
            m_bKeyOn[0] = first;
            m_bKeyOn[1] = m_bKeyOn[2] = 0;
            for (int k = 0; k < 3; ++k)
                m_pKeyBox[k]->SetValue(m_bKeyOn[k]);
        }
        if (value > 0)
            m_pPreview->m_bReload = 1;
        // Must be set before the preview is updated, since MakeKeyedCopy reads it to decide
        // whether to key.
        m_bOwnAlpha = value > 0 ? 1 : 0;
        m_pPreview->UpdateBitmap();
        ShowWindows();
        m_pPreview->UpdateBitmap();
    }
    else if (message == static_cast<MessageT>(kPaneMask))
    {
        // The preview does not show the mask, so no redraw is needed.
        m_bMask = value > 0 ? 1 : 0;
    }
    else if (const int c = KeyOf(kPaneColor, message); c >= 0 && ioParam != nullptr)
    {
        const auto& color = *static_cast<const RGBColor*>(ioParam);
        m_KeyR[c] = FromSwatch(color.red);
        m_KeyG[c] = FromSwatch(color.green);
        m_KeyB[c] = FromSwatch(color.blue);
        UpdateLimits(c);
        m_pPreview->UpdateBitmap();
    }
    else if (const int s = KeyOf(kPaneSlider, message); s >= 0)
    {
        // Clamped before the cast to a byte, which would otherwise wrap: 300 becomes 255, not 44.
        m_Tol[s] = static_cast<unsigned char>(std::clamp(value, 0, 255));
        m_pSliderText[s]->SetDescriptor(std::to_string(m_Tol[s]));
        UpdateLimits(s);
        m_pPreview->UpdateBitmap();
    }
    // Handled messages also go on to the base class, along with those that no branch above takes.
    LDialogBox::ListenToMessage(message, ioParam);
}

// Returns false both for a layer without footage, where no dialog opens, and for a dialog not
// closed with OK.
bool Lv_DoLayerTransparency(CLayer& layer, LCommander* super)
{
    if (layer.m_nBgFileCount < 1)
        return false;
    class CRun : public CDialog
    {
    public:
        explicit CRun(CLayer& layer) : m_layer(layer) {}
        void InitDialog() override
        {
            auto* dlg = dynamic_cast<CTransparencyDlg*>(m_pDialog);
            if (dlg == nullptr)
                throw LException(err_NilPointer, "transparency dialog");
            // The layer has to be in place before DoInit, which throws without one.
            dlg->m_pLayer = &m_layer;
            dlg->DoInit();
        }
        void OnOK() override
        {
            // The dialog derives from STransparencySettings, so it is passed directly as the
            // settings to apply.
            if (auto* dlg = dynamic_cast<CTransparencyDlg*>(m_pDialog))
                Lv_ApplyTransparency(m_layer, *dlg);
        }

    private:
        CLayer& m_layer;
    };
    CRun run(layer);
    return run.DoModal(super, CTransparencyDlg::kResID) == kDialogOK;
}
