/*
 * Provides two import dialogs: one picks the texture size, crop, frame kind and transparency for a
 * picture, the other picks how many frames of a movie or image sequence to skip. In the size
 * dialog, DoInit needs the source picture and its alpha flag set beforehand; it finds the panes
 * and links itself with the preview. From then on each control message goes through
 * ListenToMessage, which changes the dialog's or the preview's fields, brings dependent controls
 * into line and usually reloads the preview. Settings gathers the state of both into one record.
 * The frames dialog turns a slider value into a step and shows the resulting count and memory
 * size.
 */
#include "CShapeSizeDlg.h"

#include <algorithm>
#include <string>

#include "CImagePreviewView.h"
#include "LvTextureNames.h"
#include "LControls.h"
#include "LException.h"
#include "UReanimator.h"
#include "URegistrar.h"
#include "ULayoutSpecs.h"

namespace
{
constexpr PaneIDT kPaneWidth = LvFourCC("LSTw");
constexpr PaneIDT kPaneHeight = LvFourCC("LSTh");
constexpr PaneIDT kPaneResize = LvFourCC("RDrs");
constexpr PaneIDT kPaneCrop = LvFourCC("RDcr");
constexpr PaneIDT kPaneColor = LvFourCC("RDfc");
constexpr PaneIDT kPaneAlphaOnly = LvFourCC("RDgs");
constexpr PaneIDT kPaneUseAlpha = LvFourCC("RDte");
constexpr PaneIDT kPaneColorKey = LvFourCC("RDtc");
constexpr PaneIDT kPaneLumKey = LvFourCC("RDdc");
constexpr PaneIDT kPaneTolSlider = LvFourCC("SLtc");
constexpr PaneIDT kPaneTolText = LvFourCC("TXcl");
constexpr PaneIDT kPaneLumSlider = LvFourCC("SLdc");
constexpr PaneIDT kPaneLumText = LvFourCC("TXdc");
constexpr PaneIDT kPaneSwatch = LvFourCC("CLRs");
constexpr PaneIDT kPaneSizeText = LvFourCC("TXsz");
constexpr PaneIDT kPanePreview = LvFourCC("wnsh");

constexpr PaneIDT kPaneStepSlider = LvFourCC("spSF");
constexpr PaneIDT kPaneStepField = LvFourCC("edSF");
constexpr PaneIDT kPaneCountText = LvFourCC("Tmsz");
constexpr PaneIDT kPaneFramesText = LvFourCC("Tssz");

// Controls in these dialogs send their own pane ID as the message, so an ID can be compared
// directly after the cast.
bool Is(MessageT message, PaneIDT pane)
{
    return message == static_cast<MessageT>(pane);
}

std::vector<std::string> SizeItems(const std::vector<int>& sizes)
{
    std::vector<std::string> items;
    for (int s : sizes)
        items.push_back(std::to_string(s));
    return items;
}

// The sizes double from 16 upwards: 16, 32, 64 and so on. Popup items count from 1, so item i
// stands for 16 << (i - 1).
std::vector<int> AllSizes()
{
    std::vector<int> sizes;
    for (int i = 0; i < kLvShapeSizeItems; ++i)
        sizes.push_back(16 << i);
    return sizes;
}

SPaneSpec SizeDialogLayout()
{
    using U = ULayoutSpecs;
    const ClassIDT text = LvFourCC("stxt");
    SPaneSpec d = U::Pane(CShapeSizeDlg::class_ID, kPaneIDNone, QRect(0, 0, 620, 372), "New Shape Size");
    d.arrSubPanes.push_back(U::Pane(CImagePreviewView::class_ID, kPanePreview, QRect(16, 16, 256, 256)));
    d.arrSubPanes.push_back(U::Pane(text, kPaneSizeText, QRect(16, 280, 300, 20), "Original Image is 0 x 0"));

    const int x = 296;
    d.arrSubPanes.push_back(U::Pane(text, kPaneIDNone, QRect(x, 16, 60, 24), "Width:"));
    // Both popups start with the full list of sizes. SetPopups replaces it with a shorter one once
    // a crop limits the picture.
    d.arrSubPanes.push_back(U::Popup(kPaneWidth, QRect(x + 60, 14, 90, 26), SizeItems(AllSizes())));
    d.arrSubPanes.push_back(U::Pane(text, kPaneIDNone, QRect(x + 164, 16, 60, 24), "Height:"));
    d.arrSubPanes.push_back(U::Popup(kPaneHeight, QRect(x + 224, 14, 90, 26), SizeItems(AllSizes())));

    d.arrSubPanes.push_back(
        U::Pane(LvFourCC("rdbt"), kPaneResize, QRect(x, 50, 150, 22), "Resize whole image"));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("rdbt"), kPaneCrop, QRect(x + 164, 50, 150, 22), "Crop"));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("rdbt"), kPaneColor, QRect(x, 80, 150, 22), "Colour frames"));
    d.arrSubPanes.push_back(
        U::Pane(LvFourCC("rdbt"), kPaneAlphaOnly, QRect(x + 164, 80, 150, 22), "Alpha only"));

    d.arrSubPanes.push_back(
        U::CheckBox(kPaneUseAlpha, QRect(x, 118, 300, 22), "Use the image's alpha channel"));
    d.arrSubPanes.push_back(U::CheckBox(kPaneColorKey, QRect(x, 148, 150, 22), "Colour key"));
    d.arrSubPanes.push_back(
        U::Pane(MyLGAColorSwatchControl::class_ID, kPaneSwatch, QRect(x + 164, 148, 40, 22), "Key colour"));
    SPaneSpec tol = U::Pane(LvFourCC("slid"), kPaneTolSlider, QRect(x, 176, 240, 22));
    tol.nMin = 0;
    tol.nMax = 255;
    d.arrSubPanes.push_back(tol);
    d.arrSubPanes.push_back(U::Pane(text, kPaneTolText, QRect(x + 250, 176, 60, 22), "0"));

    d.arrSubPanes.push_back(U::CheckBox(kPaneLumKey, QRect(x, 214, 300, 22), "Luminance key"));
    SPaneSpec lum = U::Pane(LvFourCC("slid"), kPaneLumSlider, QRect(x, 242, 240, 22));
    // The slider goes down to 0, but ListenToMessage raises the threshold to at least 1, which is
    // also the number the label starts with.
    lum.nMin = 0;
    lum.nMax = 255;
    d.arrSubPanes.push_back(lum);
    d.arrSubPanes.push_back(U::Pane(text, kPaneLumText, QRect(x + 250, 242, 60, 22), "1"));
    U::AddOkCancel(d);
    return d;
}

SPaneSpec FramesDialogLayout()
{
    using U = ULayoutSpecs;
    const ClassIDT text = LvFourCC("stxt");
    SPaneSpec d = U::Pane(CShapeFramesDlg::class_ID, kPaneIDNone, QRect(0, 0, 440, 200), "Movie frames");
    d.arrSubPanes.push_back(U::Pane(text, kPaneCountText, QRect(16, 16, 408, 22), "Movie contains 0 frames"));
    d.arrSubPanes.push_back(
        U::Pane(text, kPaneIDNone, QRect(16, 50, 200, 22), "Skip frames between kept ones:"));
    SPaneSpec slider = U::Pane(LvFourCC("slid"), kPaneStepSlider, QRect(16, 78, 340, 22));
    // The slider counts skipped frames, not the step: 0 keeps every frame. Init sets the same
    // range again.
    slider.nMin = 0;
    slider.nMax = 100;
    d.arrSubPanes.push_back(slider);
    d.arrSubPanes.push_back(U::Pane(LvFourCC("etxt"), kPaneStepField, QRect(366, 76, 58, 24), "0"));
    d.arrSubPanes.push_back(
        U::Pane(text, kPaneFramesText, QRect(16, 112, 408, 22), "Shape contains 0 frames"));
    U::AddOkCancel(d);
    return d;
}

std::int32_t ValueOf(void* ioParam)
{
    // A message without a parameter counts as 0, which the handlers treat as off or clamp into
    // range. Otherwise the parameter must point to a 32-bit integer, so this is not for the
    // swatch, which sends a colour.
    return ioParam != nullptr ? *static_cast<const std::int32_t*>(ioParam) : 0;
}
} // namespace

// Must run before either dialog is built. The preview class is registered along with the dialogs
// because the size layout contains a pane of that class. Later calls return at once.
void Lv_RegisterShapeImportClasses()
{
    static bool bDone = false;
    if (bDone)
        return;
    bDone = true;
    URegistrar::RegisterClass<CShapeSizeDlg>(CShapeSizeDlg::class_ID);
    URegistrar::RegisterClass<CShapeFramesDlg>(CShapeFramesDlg::class_ID);
    URegistrar::RegisterClass<CImagePreviewView>(CImagePreviewView::class_ID);
    UReanimator::RegisterLayout(CShapeSizeDlg::kResID, SizeDialogLayout);
    UReanimator::RegisterLayout(CShapeFramesDlg::kResID, FramesDialogLayout);
}

// ---- Size dialog ---------------------------------------------------------------------------

CShapeSizeDlg::CShapeSizeDlg(const SPaneSpec& spec, LCommander* super) : LDialogBox(spec, super) {}

CShapeSizeDlg::~CShapeSizeDlg()
{
    // The preview and the swatch hold pointers back to this dialog. They are cleared here so that
    // neither can call into a dialog that is already gone. Both checks also cover a dialog
    // destroyed before DoInit found its panes.
    if (m_pPreview != nullptr)
        m_pPreview->m_pDialog = nullptr;
    if (auto* swatch = dynamic_cast<MyLGAColorSwatchControl*>(m_pSwatch))
        swatch->SetOwnerDlg(nullptr);
}

void CShapeSizeDlg::DoInit()
{
    m_pPreview = FindRequiredPane<CImagePreviewView>(kPanePreview);
    m_pWidthPopup = FindRequiredPane<LPopupButton>(kPaneWidth);
    m_pHeightPopup = FindRequiredPane<LPopupButton>(kPaneHeight);
    m_pResize = FindRequiredPane<LControl>(kPaneResize);
    m_pCrop = FindRequiredPane<LControl>(kPaneCrop);
    m_pColorFrames = FindRequiredPane<LControl>(kPaneColor);
    m_pAlphaFrames = FindRequiredPane<LControl>(kPaneAlphaOnly);
    m_pUseAlpha = FindRequiredPane<LControl>(kPaneUseAlpha);
    m_pColorKey = FindRequiredPane<LControl>(kPaneColorKey);
    m_pLumKey = FindRequiredPane<LControl>(kPaneLumKey);
    m_pTolSlider = FindRequiredPane<LControl>(kPaneTolSlider);
    m_pTolText = FindRequiredPane(kPaneTolText);
    m_pLumSlider = FindRequiredPane<LControl>(kPaneLumSlider);
    m_pLumText = FindRequiredPane(kPaneLumText);
    m_pSwatch = FindRequiredPane<MyLGAColorSwatchControl>(kPaneSwatch);
    m_pSizeText = FindRequiredPane(kPaneSizeText);
    // Checked before the dialog is linked to the preview and before the picture's size is read
    // below.
    if (m_pSource == nullptr)
        throw LException(err_NilPointer, "picture of the shape size dialog");
    static_cast<MyLGAColorSwatchControl*>(m_pSwatch)->SetOwnerDlg(this);
    m_pPreview->m_pDialog = this;
    m_pPreview->m_pSource = m_pSource;

    // The values set from here on are starting values, not choices by the user. Without this, each
    // could run ListenToMessage and reload the preview before the setup is complete.
    StStopListening quiet(this);
    m_pTolSlider->SetValue(m_pPreview->m_nTolerance);
    m_pTolText->SetDescriptor(std::to_string(m_pPreview->m_nTolerance));
    m_pLumSlider->SetValue(m_pPreview->m_keying.nThreshold);
    m_pLumText->SetDescriptor(std::to_string(m_pPreview->m_keying.nThreshold));
    SetRadioPair(m_pResize, m_pCrop);
    m_nSourceWidth = m_pSource->m_nWidth;
    m_nSourceHeight = m_pSource->m_nHeight;
    SetSizeText();
    const int maxTexture = m_appTextures.m_nMaxTextureSize;
    m_pWidthPopup->SetValue(Lv_ShapeSizeItemFor(m_nSourceWidth, maxTexture));
    m_pHeightPopup->SetValue(Lv_ShapeSizeItemFor(m_nSourceHeight, maxTexture));
    // The sizes are read back from the popups, so the fields hold what the popups really accepted.
    m_nTextureWidth = Lv_ShapeSizeOfItem(m_pWidthPopup->GetValue());
    m_nTextureHeight = Lv_ShapeSizeOfItem(m_pHeightPopup->GetValue());
    // The dialog starts with alpha-only frames, which also leaves the luminance controls disabled
    // in UpdateTransparencyControls. The image's alpha is used from the start if it has one.
    SetRadioPair(m_pAlphaFrames, m_pColorFrames);
    m_bColor = 0;
    m_bUseImageAlpha = m_bHasAlpha;
    UpdateTransparencyControls();
    // Comes last, when the sizes, the frame kind and the transparency flags are all set.
    ReloadImage();
}

void CShapeSizeDlg::SetSizeText()
{
    if (m_pSizeText == nullptr)
        return;
    // Once a crop is made, its size replaces that of the source in the text.
    if (m_bCropped)
        m_pSizeText->SetDescriptor("Cropped Image is " + std::to_string(m_nCropWidth) + " x " +
                                   std::to_string(m_nCropHeight));
    else
        m_pSizeText->SetDescriptor("Original Image is " + std::to_string(m_nSourceWidth) + " x " +
                                   std::to_string(m_nSourceHeight));
}

// The two buttons are set as a pair, exactly one of them on. Listening is stopped because
// ListenToMessage calls this while handling a radio button, and the new values would otherwise
// come back to it as further messages.
void CShapeSizeDlg::SetRadioPair(LControl* on, LControl* off)
{
    StStopListening quiet(this);
    on->SetValue(1);
    off->SetValue(0);
}

SShapeImportSettings CShapeSizeDlg::Settings() const
{
    SShapeImportSettings s;
    s.nWidth = m_nTextureWidth;
    s.nHeight = m_nTextureHeight;
    // The preview's keying is copied first for what only the preview holds, such as the threshold.
    // The dialog's own flags are then written over it; in the reverse order the copy would undo
    // them.
    if (m_pPreview != nullptr)
        s.keying = m_pPreview->m_keying;
    s.keying.bColor = m_bColor;
    s.keying.bUseImageAlpha = m_bUseImageAlpha;
    s.keying.bColorKey = m_bColorKey;
    // The luminance key counts for colour frames only and is reported as off for alpha-only ones.
    s.keying.bLumKey = m_bColor ? m_bLumKey : 0;
    s.bCropped = m_bCropped;
    s.crop = {m_nCropX, m_nCropY, m_nCropWidth, m_nCropHeight};
    return s;
}

void CShapeSizeDlg::CopyCropFromPreview()
{
    // Without a finished crop the preview's rectangle is not taken over, so the dialog's crop
    // fields stay as they are.
    if (m_pPreview == nullptr || !m_bCropped)
        return;
    m_nCropX = m_pPreview->m_nCropX;
    m_nCropY = m_pPreview->m_nCropY;
    m_nCropWidth = m_pPreview->m_nCropWidth;
    m_nCropHeight = m_pPreview->m_nCropHeight;
}

void CShapeSizeDlg::ReloadImage()
{
    if (m_pPreview == nullptr)
        return;
    // The preview keeps its own copies of the crop flags, and they must be current before it
    // reloads.
    m_pPreview->m_bCropMode = static_cast<unsigned char>(m_bCropMode);
    m_pPreview->m_bCropped = static_cast<unsigned char>(m_bCropped);
    m_pPreview->ReloadImage();
}

// Rebuilds both size lists for a picture of at most maxWidth x maxHeight and updates the chosen
// sizes to match. While the flag is up, ListenToMessage ignores the popups, so half-built lists
// cannot change the sizes; the values returned by the lambda are used instead.
void CShapeSizeDlg::SetPopups(int maxWidth, int maxHeight)
{
    m_bRebuildingPopups = true;
    const auto rebuild = [](LPopupButton* popup, int limit, int current) {
        const std::vector<int> sizes = Lv_ShapeSizeChoices(limit, m_appTextures.m_nMaxTextureSize);
        popup->DeleteAllMenuItems();
        for (int s : sizes)
            popup->AppendMenuItem(std::to_string(s));
        popup->SetMaxValue(static_cast<std::int32_t>(sizes.size()));
        const auto it = std::find(sizes.begin(), sizes.end(), current);
        // A size still on the list stays chosen, otherwise the largest one left is taken. With 16,
        // 32 and 64 on offer, a current 32 selects item 2, and a current 128 selects item 3, which
        // is 64.
        popup->SetValue(it != sizes.end() ? static_cast<std::int32_t>(it - sizes.begin()) + 1
                                          : static_cast<std::int32_t>(sizes.size()));
        // Items count from 1 and the vector from 0. The list must hold at least one size for this
        // to be valid.
        return sizes[popup->GetValue() - 1];
    };
    m_nTextureWidth = rebuild(m_pWidthPopup, maxWidth, m_nTextureWidth);
    m_nTextureHeight = rebuild(m_pHeightPopup, maxHeight, m_nTextureHeight);
    m_bRebuildingPopups = false;
}

// Takes over a crop made in the preview: the mode goes back to resizing, the Crop button is
// disabled, and the size lists and the text follow the cropped area. It does not reload the
// preview itself.
void CShapeSizeDlg::DisableCrop()
{
    {
        // The inner block ends the silence as soon as the radio buttons are set. Listening stopped
        // here keeps the Resize button's message from starting a reload in the middle of the
        // change.
        StStopListening quiet(this);
        m_pResize->SetValue(1);
        m_pCrop->SetValue(0);
        m_pCrop->Disable();
    }
    m_bCropMode = 0;
    // Must be set before CopyCropFromPreview, which does nothing while the flag is 0. The popups
    // and the text below then use the copied size.
    m_bCropped = 1;
    CopyCropFromPreview();
    SetPopups(m_nCropWidth, m_nCropHeight);
    SetSizeText();
}

void CShapeSizeDlg::SetPreviewPlainDrawing(bool bPlain)
{
    if (m_pPreview == nullptr)
        return;
    m_pPreview->m_bOpaque = bPlain ? 1 : 0;
    // The flag is stored in any case, but drawing at once needs a visible pane with a GL widget.
    if (m_pPreview->GetGLWidget() != nullptr && m_pPreview->IsVisible())
        m_pPreview->DrawNow();
}

// Brings the check boxes and the enabled states in line with the flags. It is called after every
// change to the flags, as choosing one kind of transparency also clears others whose boxes must
// then be unticked.
void CShapeSizeDlg::UpdateTransparencyControls()
{
    // The panes are cast to their common base because a braced list in a loop needs one element
    // type.
    for (LPane* pane : {static_cast<LPane*>(m_pTolSlider), m_pTolText, static_cast<LPane*>(m_pColorKey),
                        static_cast<LPane*>(m_pUseAlpha)})
        pane->Show();
    {
        StStopListening quiet(this);
        m_pUseAlpha->SetValue(m_bUseImageAlpha);
        m_pColorKey->SetValue(m_bColorKey);
        m_pLumKey->SetValue(m_bLumKey);
    }
    // A picture without an alpha channel cannot offer it as a source of transparency.
    if (m_bHasAlpha)
        m_pUseAlpha->Enable();
    else
        m_pUseAlpha->Disable();
    // The luminance key, its slider and its number belong to colour frames and are disabled for
    // alpha-only ones.
    for (LPane* pane : {static_cast<LPane*>(m_pLumKey), static_cast<LPane*>(m_pLumSlider), m_pLumText})
        if (m_bColor)
            pane->Enable();
        else
            pane->Disable();
}

void CShapeSizeDlg::ListenToMessage(MessageT message, void* ioParam)
{
    // Before DoInit the controls are not known yet, so messages go straight to the base class.
    if (m_pPreview == nullptr)
    {
        LDialogBox::ListenToMessage(message, ioParam);
        return;
    }
    // Used when the size, the crop mode or the frame kind changes. Changes to the keying call
    // ReloadImage alone and leave m_bReload untouched.
    const auto reloadSource = [this] {
        m_pPreview->m_bReload = 1;
        ReloadImage();
    };
    if (Is(message, kPaneWidth) || Is(message, kPaneHeight))
    {
        // SetPopups is changing the lists and stores the sizes itself.
        if (m_bRebuildingPopups)
            return;
        // Items are 16 x 2^(i - 1) also after a crop rebuilt the list: it keeps the small end.
        const int item = std::clamp(ValueOf(ioParam), 1, kLvShapeSizeItems);
        (Is(message, kPaneWidth) ? m_nTextureWidth : m_nTextureHeight) = Lv_ShapeSizeOfItem(item);
        reloadSource();
    }
    else if (Is(message, kPaneCrop) || Is(message, kPaneResize))
    {
        // The button being switched off also reports, with 0. Only the one switched on is handled,
        // so a change of mode reloads the preview once.
        if (ValueOf(ioParam) == 0)
            return;
        m_bCropMode = Is(message, kPaneCrop) ? 1 : 0;
        SetRadioPair(m_bCropMode ? m_pCrop : m_pResize, m_bCropMode ? m_pResize : m_pCrop);
        reloadSource();
    }
    else if (Is(message, kPaneColor) || Is(message, kPaneAlphaOnly))
    {
        if (ValueOf(ioParam) == 0)
            return;
        m_bColor = Is(message, kPaneColor) ? 1 : 0;
        SetRadioPair(m_bColor ? m_pColorFrames : m_pAlphaFrames, m_bColor ? m_pAlphaFrames : m_pColorFrames);
        // Clearing the flag, not just disabling the box, means that a return to colour frames
        // starts with the luminance key off.
        if (!m_bColor)
            m_bLumKey = 0;
        UpdateTransparencyControls();
        reloadSource();
    }
    else if (Is(message, kPaneUseAlpha) || Is(message, kPaneColorKey) || Is(message, kPaneLumKey))
    {
        const std::int32_t on = ValueOf(ioParam) ? 1 : 0;
        // At most one of the three is on. The others are cleared before the chosen one is set, or
        // it would be cleared with them: ticking the luminance key while the colour key is on
        // gives 0, 0, 0 and then 1 for the luminance key. Unticking a box leaves the other two
        // flags alone.
        if (on)
            m_bUseImageAlpha = m_bColorKey = m_bLumKey = 0;
        (Is(message, kPaneUseAlpha)   ? m_bUseImageAlpha
         : Is(message, kPaneColorKey) ? m_bColorKey
                                      : m_bLumKey) = on;
        UpdateTransparencyControls();
        ReloadImage();
    }
    else if (Is(message, kPaneTolSlider))
    {
        m_pPreview->m_nTolerance = std::clamp(ValueOf(ioParam), 0, 255);
        m_pTolText->SetDescriptor(std::to_string(m_pPreview->m_nTolerance));
        // The limits depend on the tolerance and must be updated even while the colour key is off,
        // so that they are right when it is turned on. The picture is reloaded only if the key is
        // in use.
        m_pPreview->UpdateLimits();
        if (m_bColorKey)
            ReloadImage();
    }
    else if (Is(message, kPaneLumSlider))
    {
        // The lowest threshold is 1, even with the slider at 0. As with the tolerance, the value
        // is kept for later if the key is off.
        m_pPreview->m_keying.nThreshold = std::clamp(ValueOf(ioParam), 1, 255);
        m_pLumText->SetDescriptor(std::to_string(m_pPreview->m_keying.nThreshold));
        if (m_bLumKey)
            ReloadImage();
    }
    else if (Is(message, kPaneSwatch) && ioParam != nullptr)
    {
        // The swatch's 16-bit components carry the key byte in their high byte.
        const auto& color = *static_cast<const RGBColor*>(ioParam);
        // Shifting right by 8 keeps the high byte: 0xFF00 becomes 255 and 0x8000 becomes 128.
        // UpdateLimits must follow, since the limits are built around this colour.
        m_pPreview->m_nKeyColor[0] = static_cast<unsigned char>(color.red >> 8);
        m_pPreview->m_nKeyColor[1] = static_cast<unsigned char>(color.green >> 8);
        m_pPreview->m_nKeyColor[2] = static_cast<unsigned char>(color.blue >> 8);
        m_pPreview->UpdateLimits();
        ReloadImage();
    }
    else
        LDialogBox::ListenToMessage(message, ioParam);
}

// ---- Frames dialog -------------------------------------------------------------------------

CShapeFramesDlg::CShapeFramesDlg(const SPaneSpec& spec, LCommander* super) : LDialogBox(spec, super) {}

void CShapeFramesDlg::FinishCreateSelf()
{
    LDialogBox::FinishCreateSelf();
    // The field only displays the number; the slider is the way to change it.
    if (LPane* field = FindPaneByID(kPaneStepField))
        field->Disable();
}

void CShapeFramesDlg::ShowSize(int frames)
{
    FindRequiredPane(kPaneFramesText)
        ->SetDescriptor("Shape contains " + std::to_string(frames) + " frames  ( " +
                        std::to_string(static_cast<long long>(frames) * m_nBytesPerFrame / 1024) + " KB )");
}

// The frame count, the bytes per frame and the movie flag must be set before this call. An image
// sequence gets its own wording and window title.
void CShapeFramesDlg::Init()
{
    if (m_bMovie)
        FindRequiredPane(kPaneCountText)
            ->SetDescriptor("Movie contains " + std::to_string(m_nCount) + " frames");
    else
    {
        FindRequiredPane(kPaneCountText)
            ->SetDescriptor("Sequence contains " + std::to_string(m_nCount) + " images");
        SetDescriptor("Image Sequence frames");
    }
    auto* slider = FindRequiredPane<LControl>(kPaneStepSlider);
    // Keeps the slider's starting values from arriving in ListenToMessage as a choice.
    StStopListening quiet(this);
    slider->SetMinValue(0);
    slider->SetMaxValue(100);
    slider->SetValue(0);
    FindRequiredPane(kPaneStepField)->SetDescriptor("0");
    // A step of 1 keeps every frame, so the full count can be shown without working out a reduced
    // one.
    m_nStep = 1;
    ShowSize(m_nCount);
}

void CShapeFramesDlg::ListenToMessage(MessageT message, void* ioParam)
{
    if (Is(message, kPaneStepSlider))
    {
        const int v = std::clamp(ValueOf(ioParam), 0, 100);
        FindRequiredPane(kPaneStepField)->SetDescriptor(std::to_string(v));
        // The step is one more than the number of skipped frames: skipping 2 means taking every
        // third frame, so the step is 3. It is therefore never 0, from 1 up to 101.
        m_nStep = v + 1;
        ShowSize(Lv_ShapeFrameCount(m_nCount, m_nStep));
        return;
    }
    LDialogBox::ListenToMessage(message, ioParam);
}
