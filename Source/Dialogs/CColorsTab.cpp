/*
 * Builds and runs the tab that edits a particle type's colour and alpha gradients. Edits meet in
 * the picker, whose hue, saturation and value live in the field and the bar. From there a change
 * goes into the selected stop of the strip being edited, then into the particle type, and with a
 * linked alpha on into the alpha stops. Control messages enter through one listener; changes made
 * inside a StStopListening scope do not come back as user edits. Init has to finish before
 * messages are handled, and stores need a loaded particle type.
 */
#include "CColorsTab.h"

#include <algorithm>
#include <string>

#include <QApplication>

#include "CColorPickerPanes.h"
#include "CColorPoint.h"
#include "CDialog.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CGradientWnd.h"
#include "LvEditBuffers.h"
#include "LvSettings.h"
#include "CMessageDlg.h"
#include "CTreeTable.h"
#include "LControls.h"
#include "LMenu.h"
#include "LvColor.h"
#include "LvEmitterDialogHost.h"
#include "LvGradientStops.h"
#include "UReanimator.h"
#include "URegistrar.h"
#include "ULayoutSpecs.h"

namespace
{
// The same ids name the panes in the layout, find them again in Init and the handlers, and are
// compared with incoming messages in Is.
constexpr PaneIDT kGroupColor = LvFourCC("grp1");
constexpr PaneIDT kGroupAlpha = LvFourCC("grp2");
constexpr PaneIDT kGroupEntries = LvFourCC("grp3");
constexpr PaneIDT kColorGrad = LvFourCC("cgrd");
constexpr PaneIDT kColorRepeats = LvFourCC("sldR");
constexpr PaneIDT kColorRepeatsText = LvFourCC("txRC");
constexpr PaneIDT kDeleteColor = LvFourCC("bnDC");
constexpr PaneIDT kAlphaGrad = LvFourCC("agrd");
constexpr PaneIDT kAlphaRepeats = LvFourCC("slRA");
constexpr PaneIDT kAlphaRepeatsText = LvFourCC("txRA");
constexpr PaneIDT kDeleteAlpha = LvFourCC("bnDA");
constexpr PaneIDT kHueSat = LvFourCC("hswn");
constexpr PaneIDT kValue = LvFourCC("vwnd");
constexpr PaneIDT kSwatch = LvFourCC("rgbw");
constexpr PaneIDT kEditColor = LvFourCC("rdCL");
constexpr PaneIDT kEditAlpha = LvFourCC("rdTR");
constexpr PaneIDT kPicker = LvFourCC("bnpc");
constexpr PaneIDT kFullGradient = LvFourCC("rdcf");
constexpr PaneIDT kNoCycle = LvFourCC("rdcr");
constexpr PaneIDT kKeyColors = LvFourCC("rdcn");
constexpr PaneIDT kColorFromLayer = LvFourCC("rdcg");
constexpr PaneIDT kStopColorsOnly = LvFourCC("chkc");
constexpr PaneIDT kColorEveryFrame = LvFourCC("chuc");
constexpr PaneIDT kPerKeyText = LvFourCC("stcn");
constexpr PaneIDT kPerKeyEdit = LvFourCC("edcn");
constexpr PaneIDT kPerKeyArrows = LvFourCC("spcn");
constexpr PaneIDT kOwnAlpha = LvFourCC("rdtf");
constexpr PaneIDT kLinkAlpha = LvFourCC("rdlt");
constexpr PaneIDT kAlphaFromLayer = LvFourCC("rdgt");
constexpr PaneIDT kAlphaEveryFrame = LvFourCC("chut");
constexpr PaneIDT kArrR = LvFourCC("arr ");
constexpr PaneIDT kArrG = LvFourCC("arg ");
constexpr PaneIDT kArrB = LvFourCC("arb ");
constexpr PaneIDT kArrH = LvFourCC("arh ");
constexpr PaneIDT kArrS = LvFourCC("ars ");
constexpr PaneIDT kArrV = LvFourCC("arv ");
constexpr PaneIDT kEdR = LvFourCC("edr ");
constexpr PaneIDT kEdG = LvFourCC("edg ");
constexpr PaneIDT kEdB = LvFourCC("edb ");
constexpr PaneIDT kEdH = LvFourCC("edh ");
constexpr PaneIDT kEdS = LvFourCC("eds ");
constexpr PaneIDT kEdV = LvFourCC("edv ");

// Index i means the same channel in the arrows and the edits, in the order of m_arrSetRGB and
// m_arrSetHSV. Index 0 of the HSV arrays is the hue, which is why the code that sets ranges tests
// i == 0.
constexpr PaneIDT RGB_ARROWS[3] = {kArrR, kArrG, kArrB};
constexpr PaneIDT HSV_ARROWS[3] = {kArrH, kArrS, kArrV};
constexpr PaneIDT RGB_EDITS[3] = {kEdR, kEdG, kEdB};
constexpr PaneIDT HSV_EDITS[3] = {kEdH, kEdS, kEdV};
constexpr int kMaxPerKeyColor = 9999;

bool Is(MessageT message, PaneIDT id)
{
    return message == static_cast<MessageT>(id);
}

// Gives the channel index, so a message from kEdB returns 2 and leads to RGB_ARROWS[2]. The value
// -1 means that the message belongs to none of the three panes.
int IndexOf(const PaneIDT (&ids)[3], MessageT message)
{
    for (int i = 0; i < 3; ++i)
        if (Is(message, ids[i]))
            return i;
    return -1;
}

void ShowIf(LPane* pane, bool shown)
{
    if (shown)
        pane->Show();
    else
        pane->Hide();
}

// ---- Layout -------------------------------------------------------------------------------

SPaneSpec Text(PaneIDT id, QRect frame, std::string text)
{
    return ULayoutSpecs::Pane(LvFourCC("stxt"), id, frame, std::move(text));
}

SPaneSpec Ranged(ClassIDT classID, PaneIDT id, QRect frame, int min, int max)
{
    SPaneSpec s = ULayoutSpecs::Pane(classID, id, frame);
    s.nMin = min;
    s.nMax = max;
    return s;
}

SPaneSpec NumberField(PaneIDT id, QRect frame)
{
    SPaneSpec s = ULayoutSpecs::Pane(LvFourCC("etxt"), id, frame, "0");
    s.nFlags = kEditInteger;
    s.nMax = 4;
    return s;
}

SPaneSpec GradientGroup(PaneIDT group, int y, const char* title, PaneIDT strip, PaneIDT slider,
                        PaneIDT sliderText, PaneIDT deleteButton)
{
    // The child frames are measured from the group's own corner, so one set of numbers serves the
    // colour group at y 8 and the alpha group at y 92. With a height of 78 the first group ends at
    // 86, 6 pixels above the second.
    SPaneSpec g = ULayoutSpecs::Pane(LvFourCC("view"), group, QRect(8, y, 428, 78));
    g.arrSubPanes.push_back(Text(kPaneIDNone, QRect(0, 0, 240, 16), title));
    g.arrSubPanes.push_back(ULayoutSpecs::Pane(CGradientWnd::class_ID, strip, QRect(0, 18, 330, 28)));
    g.arrSubPanes.push_back(
        ULayoutSpecs::Pane(LvFourCC("push"), deleteButton, QRect(338, 20, 90, 24), "Delete Stop"));
    g.arrSubPanes.push_back(Ranged(LvFourCC("slid"), slider, QRect(0, 52, 200, 22), 0, 10));
    g.arrSubPanes.push_back(Text(sliderText, QRect(208, 54, 120, 18), "Repeats"));
    return g;
}

SPaneSpec EntriesGroup()
{
    SPaneSpec g = ULayoutSpecs::Pane(LvFourCC("view"), kGroupEntries, QRect(276, 186, 160, 86));
    const char* rgbNames[3] = {"R", "G", "B"};
    const char* hsvNames[3] = {"H", "S", "V"};
    for (int i = 0; i < 3; ++i)
    {
        // The rows are 28 apart: the third starts at 56 and its fields, 24 high, end at 80, inside
        // the group's height of 86.
        const int y = 28 * i;
        g.arrSubPanes.push_back(Text(kPaneIDNone, QRect(0, y + 4, 14, 18), rgbNames[i]));
        g.arrSubPanes.push_back(NumberField(RGB_EDITS[i], QRect(14, y, 44, 24)));
        g.arrSubPanes.push_back(Ranged(LvFourCC("larr"), RGB_ARROWS[i], QRect(60, y, 14, 24), 0, 255));
        g.arrSubPanes.push_back(Text(kPaneIDNone, QRect(82, y + 4, 14, 18), hsvNames[i]));
        g.arrSubPanes.push_back(NumberField(HSV_EDITS[i], QRect(96, y, 44, 24)));
        // Hue counts degrees up to 360, while saturation and value run to 255. Init sets the same
        // limits again and OnChangeHSVEditBox clamps to them, so a new range has to be entered in
        // all three places.
        g.arrSubPanes.push_back(
            Ranged(LvFourCC("larr"), HSV_ARROWS[i], QRect(142, y, 14, 24), 0, i == 0 ? 360 : 255));
    }
    return g;
}

SPaneSpec ColorsTabLayout()
{
    using U = ULayoutSpecs;
    SPaneSpec tab = LvMakePaneSpec(CColorsTab::class_ID, LvFourCC("vcol"),
                                   QRect(QPoint(0, 0), LvEmitterDialogLayouts::kTabSize));
    auto& p = tab.arrSubPanes;
    p.push_back(GradientGroup(kGroupColor, 8, "Color over life", kColorGrad, kColorRepeats, kColorRepeatsText,
                              kDeleteColor));
    p.push_back(GradientGroup(kGroupAlpha, 92, "Alpha over life", kAlphaGrad, kAlphaRepeats,
                              kAlphaRepeatsText, kDeleteAlpha));
    p.push_back(Text(kPaneIDNone, QRect(8, 172, 200, 14), "Picker"));
    p.push_back(U::Pane(CHSBitmapWnd::class_ID, kHueSat, QRect(8, 188, 180, 120)));
    p.push_back(U::Pane(CVBitmapWnd::class_ID, kValue, QRect(196, 188, 18, 120)));
    p.push_back(U::Pane(CRGBWnd::class_ID, kSwatch, QRect(222, 188, 46, 46)));
    p.push_back(U::Pane(LvFourCC("push"), kPicker, QRect(222, 240, 46, 24), "..."));
    p.push_back(U::Pane(LvFourCC("rdbt"), kEditColor, QRect(8, 316, 130, 20), "Edit color"));
    p.push_back(U::Pane(LvFourCC("rdbt"), kEditAlpha, QRect(140, 316, 130, 20), "Edit alpha"));
    p.push_back(EntriesGroup());

    const int x = 448;
    p.push_back(Text(kPaneIDNone, QRect(x, 8, 184, 16), "Color"));
    p.push_back(U::Pane(LvFourCC("rdbt"), kFullGradient, QRect(x, 26, 184, 20), "Full gradient"));
    p.push_back(U::Pane(LvFourCC("rdbt"), kNoCycle, QRect(x, 48, 184, 20), "One color per particle"));
    p.push_back(U::CheckBox(kStopColorsOnly, QRect(x + 18, 70, 166, 20), "Stop colors only"));
    p.push_back(U::Pane(LvFourCC("rdbt"), kKeyColors, QRect(x, 92, 184, 20), "Key colors"));
    p.push_back(Text(kPerKeyText, QRect(x + 18, 118, 80, 18), "Particles:"));
    // The field and its arrows both start at 20, so they agree until LoadParticleType brings in
    // the type's own count. The flag set here replaces the kEditInteger that NumberField gives.
    SPaneSpec perKey = NumberField(kPerKeyEdit, QRect(x + 98, 114, 50, 24));
    perKey.nFlags = kEditUnsignedInteger;
    perKey.strText = "20";
    p.push_back(perKey);
    SPaneSpec perKeyArrows =
        Ranged(LvFourCC("larr"), kPerKeyArrows, QRect(x + 150, 114, 14, 24), 1, kMaxPerKeyColor);
    perKeyArrows.nValue = 20;
    p.push_back(perKeyArrows);
    p.push_back(U::Pane(LvFourCC("rdbt"), kColorFromLayer, QRect(x, 144, 184, 20), "Color from layer"));
    p.push_back(U::CheckBox(kColorEveryFrame, QRect(x + 18, 166, 166, 20), "Every frame"));
    p.push_back(Text(kPaneIDNone, QRect(x, 196, 184, 16), "Alpha"));
    p.push_back(U::Pane(LvFourCC("rdbt"), kOwnAlpha, QRect(x, 214, 184, 20), "Own gradient"));
    p.push_back(U::Pane(LvFourCC("rdbt"), kLinkAlpha, QRect(x, 236, 184, 20), "Linked to color"));
    p.push_back(U::Pane(LvFourCC("rdbt"), kAlphaFromLayer, QRect(x, 258, 184, 20), "Alpha from layer"));
    p.push_back(U::CheckBox(kAlphaEveryFrame, QRect(x + 18, 280, 166, 20), "Every frame"));
    return tab;
}

void RegisterGradientMenu()
{
    std::vector<SMenuItem> items;
    for (const SGradientMenuItem& item : GRADIENT_MENU)
    {
        SMenuItem m;
        m.strText = item.pszText;
        // The four-character status text is also the item's command number. An item without one
        // gets cmd_Nothing.
        m.nCommand = item.pszStatus != nullptr ? static_cast<CommandT>(LvFourCCFromString(item.pszStatus))
                                               : cmd_Nothing;
        items.push_back(m);
    }
    LMenu::Register(LMenu(kGradientMenuID, "Gradient", std::move(items)));
}
} // namespace

// ---- Creation -----------------------------------------------------------------------------

CColorsTab::CColorsTab(const SPaneSpec& spec, LView* super) : LView(spec, super) {}

CColorsTab::~CColorsTab() = default;

void CColorsTab::Register()
{
    // The layout refers to these classes by their ids, so they have to be registered before a tab
    // is created from it. The layout itself is handed over as a function.
    URegistrar::RegisterClass<CColorsTab>(class_ID);
    URegistrar::RegisterClass<CGradientWnd>(CGradientWnd::class_ID);
    URegistrar::RegisterClass<CHSBitmapWnd>(CHSBitmapWnd::class_ID);
    URegistrar::RegisterClass<CVBitmapWnd>(CVBitmapWnd::class_ID);
    URegistrar::RegisterClass<CRGBWnd>(CRGBWnd::class_ID);
    UReanimator::RegisterLayout(LvEmitterDialogLayouts::kColorsTabID, ColorsTabLayout);
    RegisterGradientMenu();
}

void CColorsTab::FinishCreateSelf()
{
    Init();
}

LControl* CColorsTab::Control(PaneIDT id) const
{
    // The cast is what lets const methods such as EditsColor look up a control.
    return const_cast<CColorsTab*>(this)->FindRequiredPane<LControl>(id);
}

LEditText* CColorsTab::Edit(PaneIDT id) const
{
    return const_cast<CColorsTab*>(this)->FindRequiredPane<LEditText>(id);
}

void CColorsTab::Init()
{
    m_pGroup[0] = FindRequiredPane<LView>(kGroupColor);
    m_pGroup[1] = FindRequiredPane<LView>(kGroupAlpha);
    m_pGroup[2] = FindRequiredPane<LView>(kGroupEntries);
    m_pColorGrad = m_pGroup[0]->FindRequiredPane<CGradientWnd>(kColorGrad);
    // The result is dropped here and in the other bare lookups below. They ask at creation for
    // panes that the handlers later fetch by id.
    m_pGroup[0]->FindRequiredPane<LControl>(kColorRepeats);
    m_pGroup[0]->FindRequiredPane(kColorRepeatsText);
    m_pGroup[0]->FindRequiredPane<LControl>(kDeleteColor);
    m_pAlphaGrad = m_pGroup[1]->FindRequiredPane<CGradientWnd>(kAlphaGrad);
    m_pGroup[1]->FindRequiredPane<LControl>(kAlphaRepeats);
    m_pGroup[1]->FindRequiredPane(kAlphaRepeatsText);
    m_pGroup[1]->FindRequiredPane<LControl>(kDeleteAlpha);
    m_pHSWnd = FindRequiredPane<CHSBitmapWnd>(kHueSat);
    m_pVWnd = FindRequiredPane<CVBitmapWnd>(kValue);
    m_pRGBWnd = FindRequiredPane<CRGBWnd>(kSwatch);
    for (PaneIDT id : {kEditColor, kEditAlpha, kPicker, kFullGradient, kNoCycle, kKeyColors, kColorFromLayer,
                       kStopColorsOnly, kColorEveryFrame, kPerKeyArrows, kOwnAlpha, kLinkAlpha,
                       kAlphaFromLayer, kAlphaEveryFrame})
        Control(id);
    FindRequiredPane(kPerKeyText);
    Edit(kPerKeyEdit);
    for (int i = 0; i < 3; ++i)
    {
        m_pGroup[2]->FindRequiredPane<LControl>(RGB_ARROWS[i]);
        m_pGroup[2]->FindRequiredPane<LControl>(HSV_ARROWS[i]);
        m_pGroup[2]->FindRequiredPane<LEditText>(RGB_EDITS[i]);
        m_pGroup[2]->FindRequiredPane<LEditText>(HSV_EDITS[i]);
    }

    // The picker panes report through m_pOwner and refuse a press while it is null. Both strips
    // are of one class, and m_bIsAlpha is what sets the second apart.
    m_pColorGrad->m_pOwner = this;
    m_pAlphaGrad->m_pOwner = this;
    m_pAlphaGrad->m_bIsAlpha = true;
    m_pHSWnd->m_pOwner = this;
    m_pVWnd->m_pOwner = this;
    {
        // Linking the controls and setting their ranges must not reach ListenToMessage as edits.
        // The inner block ends the quiet scope.
        StStopListening quiet(this);
        UReanimator::LinkListenerToControls(this, this);
        for (PaneIDT id : {kColorRepeats, kAlphaRepeats})
        {
            Control(id)->SetMinValue(0);
            Control(id)->SetMaxValue(10);
        }
        for (int i = 0; i < 3; ++i)
        {
            Control(RGB_ARROWS[i])->SetMinValue(0);
            Control(RGB_ARROWS[i])->SetMaxValue(255);
            Control(HSV_ARROWS[i])->SetMinValue(0);
            Control(HSV_ARROWS[i])->SetMaxValue(i == 0 ? 360 : 255);
        }
    }
    // The flag has to be set before OnRadioColor, because SelectNewColor returns at once while it
    // is false.
    m_bInited = true;
    OnRadioColor();
}

// ---- Loading ------------------------------------------------------------------------------

void CColorsTab::LoadParticleType(CEmParticleType* type, CEmitter* previewEmitter)
{
    // Both pointers are kept even before Init has run. The rest has to wait, since the strips are
    // not looked up until then.
    m_pPType = type;
    m_pEmitter = previewEmitter;
    if (!m_bInited)
        return;
    // The strips load before EnableButtons, which reads their selection to decide on the delete
    // buttons. A null type is passed to the strips too, and then the remaining controls are left
    // as they were.
    m_pColorGrad->LoadParticleType(type);
    m_pAlphaGrad->LoadParticleType(type);
    EnableButtons();
    if (type == nullptr)
        return;
    // The picker shows stop 0 of the colour gradient; loading changes no stop.
    {
        // Only the picker is filled here. With listening on, the changes could run the edit
        // handlers and store into a stop while the type is still loading.
        StStopListening quiet(this);
        SetEditRadios(true);
        if (m_pColorGrad->Count() > 0)
        {
            int r, g, b;
            m_pColorGrad->GetRGB(0, r, g, b);
            SetPickerRGB(r, g, b);
        }
    }
    UpdateEditBoxes();
    UpdateRGBWindow(true);
    m_pHSWnd->Redraw();
    m_pVWnd->Redraw();
    // Set as the user would set them: the handlers store the values back.
    Control(kColorEveryFrame)->SetValue(type->m_bUpdateColor ? 1 : 0);
    Control(kAlphaEveryFrame)->SetValue(type->m_bUpdateAlpha ? 1 : 0);
    // With a linked alpha the handler of the colour repeats copies the count into m_nAlphaRepeats,
    // so the next line reads the count already copied.
    Control(kColorRepeats)->SetValue(type->m_nColorRepeats);
    Control(kAlphaRepeats)->SetValue(type->m_nAlphaRepeats);
    Control(kStopColorsOnly)->SetValue(type->m_bRandomStopOnly ? 1 : 0);
    Control(kPerKeyArrows)->SetValue(type->m_nPerKeyColor);
    Edit(kPerKeyEdit)->SetValue(type->m_nPerKeyColor);
}

void CColorsTab::EnableButtons()
{
    // Works out the radios, ticks and visible panes from the type's flags, not from the controls,
    // so a caller has to write the flags first. It also writes back: the two colour options that
    // do not fit the current mode are cleared in the type.
    if (!m_bInited || m_pPType == nullptr)
        return;
    // A radio set with listening on would run its handler, and the mode handlers call this method
    // again.
    StStopListening quiet(this);
    CEmParticleType& t = *m_pPType;
    const bool linked = t.m_bLinkAlpha != 0;
    // The link outranks the layer: with both flags set, the linked radio is on and the alpha
    // counts as not taken from the layer.
    const bool alphaFromLayer = !linked && t.m_bAlphaFromLayer != 0;
    // Stop 0 cannot be deleted, so selecting it hides the button. A linked alpha takes its stops
    // from the colours and offers no delete at all.
    ShowIf(Control(kDeleteColor), m_pColorGrad->m_nSel != 0);
    ShowIf(Control(kDeleteAlpha), m_pAlphaGrad->m_nSel != 0 && !linked);
    const bool ownAlpha = !linked && !alphaFromLayer;
    // The two edit radios disappear together with the own gradient, but they keep their values,
    // and EditsColor and EditsAlpha go on reading them.
    for (PaneIDT id : {kAlphaRepeats, kAlphaRepeatsText, kEditColor, kEditAlpha})
        ShowIf(FindRequiredPane(id), ownAlpha);
    m_pAlphaGrad->Show();

    // Colour mode, by precedence: no cycle, colour from layer, key colours, full gradient.
    const int mode = t.m_bRandomColor ? 1 : t.m_bColorFromLayer ? 3 : t.m_bKeyColors ? 2 : 0;
    Control(kFullGradient)->SetValue(mode == 0);
    Control(kNoCycle)->SetValue(mode == 1);
    Control(kKeyColors)->SetValue(mode == 2);
    Control(kColorFromLayer)->SetValue(mode == 3);
    ShowIf(Control(kColorRepeats), mode == 0);
    ShowIf(FindRequiredPane(kColorRepeatsText), mode == 0);
    ShowIf(Control(kStopColorsOnly), mode == 1);
    ShowIf(FindRequiredPane(kPerKeyText), mode == 2);
    ShowIf(Edit(kPerKeyEdit), mode == 2);
    ShowIf(Control(kPerKeyArrows), mode == 2);
    ShowIf(Control(kColorEveryFrame), mode == 3);
    // An option whose box is hidden must not stay active in the type. A type with both
    // m_bRandomColor and m_bColorFromLayer set counts as mode 1: it keeps m_bRandomStopOnly here,
    // and the next block clears its m_bUpdateColor.
    if (mode != 1)
    {
        Control(kStopColorsOnly)->SetValue(0);
        t.m_bRandomStopOnly = 0;
    }
    if (mode != 3)
    {
        Control(kColorEveryFrame)->SetValue(0);
        t.m_bUpdateColor = 0;
    }

    Control(kLinkAlpha)->SetValue(linked);
    Control(kAlphaFromLayer)->SetValue(alphaFromLayer);
    Control(kOwnAlpha)->SetValue(ownAlpha);
    // Hiding this box leaves m_bUpdateAlpha as it is, unlike the two colour options above.
    ShowIf(Control(kAlphaEveryFrame), alphaFromLayer);
}

// ---- Picker -------------------------------------------------------------------------------

bool CColorsTab::EditsColor() const
{
    // The radio itself holds the state, so SetEditRadios decides which strip the picker's next
    // store goes to.
    return Control(kEditColor)->GetValue() != 0;
}

bool CColorsTab::EditsAlpha() const
{
    return Control(kEditAlpha)->GetValue() != 0;
}

void CColorsTab::SetEditRadios(bool color)
{
    // Quiet, since a message from either radio would run OnRadioColor or OnRadioAlpha, and both
    // call this method again.
    StStopListening quiet(this);
    Control(kEditColor)->SetValue(color ? 1 : 0);
    Control(kEditAlpha)->SetValue(color ? 0 : 1);
}

void CColorsTab::SetPickerRGB(int r, int g, int b)
{
    // The field's hue goes in, so that a grey keeps the hue the field shows.
    int h = m_pHSWnd->m_nHue, s = 0, v = 0;
    RGBtoIntHSV(r, g, b, h, s, v);
    // The HSV numbers are remembered next to the RGB they came from. PickerRGB hands that exact
    // RGB back as long as the picker stays at these three numbers.
    m_pHSWnd->m_nHue = m_arrSetHSV[0] = h;
    m_pHSWnd->m_nSat = m_arrSetHSV[1] = s;
    m_pVWnd->m_nValue = m_arrSetHSV[2] = v;
    m_arrSetRGB[0] = r;
    m_arrSetRGB[1] = g;
    m_arrSetRGB[2] = b;
}

void CColorsTab::PickerRGB(int& r, int& g, int& b) const
{
    // Whole HSV numbers cannot tell all RGB colours apart, so converting back could shift a
    // channel by a little. An untouched picker therefore returns the colour that was set, and a
    // step in hue, saturation or value switches to the conversion below.
    if (m_pHSWnd->m_nHue == m_arrSetHSV[0] && m_pHSWnd->m_nSat == m_arrSetHSV[1] &&
        m_pVWnd->m_nValue == m_arrSetHSV[2])
    {
        r = m_arrSetRGB[0];
        g = m_arrSetRGB[1];
        b = m_arrSetRGB[2];
        return;
    }
    // The hue goes in as degrees, the other two as fractions of 1: a saturation of 128 becomes
    // about 0.502.
    HSVtoRGB(m_pHSWnd->m_nHue, static_cast<float>(m_pHSWnd->m_nSat) / 255.0f,
             static_cast<float>(m_pVWnd->m_nValue) / 255.0f, r, g, b);
}

void CColorsTab::UpdateRGBWindow(bool redraw)
{
    int r, g, b;
    PickerRGB(r, g, b);
    // The factor is 255: 200 becomes 51000 and 255 becomes 65025, which still fits 16 bits.
    // OnPickColor divides by the same 255, so a colour the dialog leaves alone comes back exactly.
    m_pRGBWnd->m_Color = {static_cast<std::uint16_t>(r * 255), static_cast<std::uint16_t>(g * 255),
                          static_cast<std::uint16_t>(b * 255)};
    if (redraw)
        m_pRGBWnd->Draw();
}

void CColorsTab::UpdateEditBoxes()
{
    int rgb[3];
    PickerRGB(rgb[0], rgb[1], rgb[2]);
    const int hsv[3] = {m_pHSWnd->m_nHue, m_pHSWnd->m_nSat, m_pVWnd->m_nValue};
    // Follow calls this for each mouse move. If the arrows were heard, OnChangeRGBEditBox would
    // store into the selected stop during the drag instead of leaving that to the release.
    StStopListening quiet(this);
    for (int i = 0; i < 3; ++i)
    {
        Control(RGB_ARROWS[i])->SetValue(rgb[i]);
        Edit(RGB_EDITS[i])->SetValue(rgb[i]);
        Control(HSV_ARROWS[i])->SetValue(hsv[i]);
        Edit(HSV_EDITS[i])->SetValue(hsv[i]);
    }
}

void CColorsTab::OnChangeRGBEditBox()
{
    // The arrows are the input of this handler and the number boxes are output, so a caller has to
    // put new values into the arrows first. A value placed only in a box would be overwritten
    // below.
    if (m_bInRGBChange || m_bInHSVChange || !m_bInited)
        return;
    // Either flag blocks both handlers, so a change made in here cannot start a second pass
    // through the HSV handler.
    m_bInRGBChange = true;
    int rgb[3];
    for (int i = 0; i < 3; ++i)
        rgb[i] = std::clamp(Control(RGB_ARROWS[i])->GetValue(), 0, 255);
    SetPickerRGB(rgb[0], rgb[1], rgb[2]);
    // Nothing is drawn yet; the swatch is refreshed with the other panes at the end.
    UpdateRGBWindow(false);
    {
        StStopListening quiet(this);
        for (int i = 0; i < 3; ++i)
        {
            Edit(RGB_EDITS[i])->SetValue(rgb[i]);
            Control(HSV_ARROWS[i])->SetValue(m_arrSetHSV[i]);
            Edit(HSV_EDITS[i])->SetValue(m_arrSetHSV[i]);
        }
    }
    if (m_pPType != nullptr)
    {
        if (EditsColor())
        {
            // The strip's stop changes first, because the bitmap and the stops stored into the
            // type are both made from it.
            m_pColorGrad->UpdateSelectedColorPoint(rgb[0], rgb[1], rgb[2]);
            m_pColorGrad->BuildGradientBitmap();
            UpdateParticleTypeColors();
        }
        if (EditsAlpha() || m_pPType->m_bLinkAlpha)
        {
            // A linked alpha comes here as well as through the colour branch above. The level is
            // the picker's value, which is the largest channel: 200, 100, 50 gives 200.
            m_pAlphaGrad->UpdateSelectedColorPoint(m_arrSetHSV[2]);
            m_pAlphaGrad->BuildGradientBitmap();
            UpdateParticleTypeAlpha();
        }
    }
    m_bInRGBChange = false;
    Refresh();
    m_pColorGrad->Refresh();
    m_pAlphaGrad->Refresh();
    m_pHSWnd->Refresh();
    m_pVWnd->Refresh();
    m_pRGBWnd->Refresh();
}

void CColorsTab::OnChangeHSVEditBox()
{
    if (m_bInRGBChange || m_bInHSVChange || !m_bInited)
        return;
    m_bInHSVChange = true;
    const int h = std::clamp(Control(kArrH)->GetValue(), 0, 360);
    const int s = std::clamp(Control(kArrS)->GetValue(), 0, 255);
    const int v = std::clamp(Control(kArrV)->GetValue(), 0, 255);
    // The numbers go straight into the panes without SetPickerRGB, so they stay as entered and are
    // not worked out again from RGB. With saturation 0, a hue moved from 0 to 120 leaves the RGB
    // grey unchanged, yet the field keeps 120.
    m_pHSWnd->m_nHue = h;
    m_pHSWnd->m_nSat = s;
    m_pVWnd->m_nValue = v;
    int rgb[3];
    PickerRGB(rgb[0], rgb[1], rgb[2]);
    {
        StStopListening quiet(this);
        const int hsv[3] = {h, s, v};
        for (int i = 0; i < 3; ++i)
        {
            // The HSV arrows are left out, because the numbers were read from them.
            Control(RGB_ARROWS[i])->SetValue(rgb[i]);
            Edit(RGB_EDITS[i])->SetValue(rgb[i]);
            Edit(HSV_EDITS[i])->SetValue(hsv[i]);
        }
    }
    UpdateRGBWindow(true);
    m_pVWnd->Redraw();
    m_pHSWnd->Redraw();
    if (m_pPType != nullptr)
    {
        if (EditsColor())
        {
            m_pColorGrad->UpdateSelectedColorPoint(rgb[0], rgb[1], rgb[2]);
            m_pColorGrad->BuildGradientBitmap();
            m_pColorGrad->Redraw();
            // The colours have to be in the type before DoUpdateAlpha, which derives the linked
            // alpha from the type's stops and not from the strip.
            UpdateParticleTypeColors();
            if (m_pPType->m_bLinkAlpha)
                DoUpdateAlpha();
        }
        else
        {
            // An alpha stop holds one level, so hue and saturation have no effect on it.
            m_pAlphaGrad->UpdateSelectedColorPoint(v);
            m_pAlphaGrad->BuildGradientBitmap();
            m_pAlphaGrad->Redraw();
            UpdateParticleTypeAlpha();
        }
    }
    m_bInHSVChange = false;
}

void CColorsTab::SelectNewColor()
{
    // An empty strip, or a selection outside it, leaves the picker as it is.
    if (!m_bInited || m_pColorGrad->m_nSel < 0 || m_pColorGrad->m_nSel >= m_pColorGrad->Count())
        return;
    int rgb[3];
    m_pColorGrad->GetRGB(m_pColorGrad->m_nSel, rgb[0], rgb[1], rgb[2]);
    bool changed = false;
    {
        // The three arrows are set quietly and followed by one call. Heard one at a time, the
        // first would store the new red with the old green and blue into the stop.
        StStopListening quiet(this);
        for (int i = 0; i < 3; ++i)
        {
            changed = changed || Control(RGB_ARROWS[i])->GetValue() != rgb[i];
            Control(RGB_ARROWS[i])->SetValue(rgb[i]);
        }
    }
    // When the arrows already show the stop's colour nothing is stored, and the preview particles
    // are not killed for a mere selection.
    if (changed)
        OnChangeRGBEditBox();
}

void CColorsTab::SelectNewAlpha()
{
    if (!m_bInited || m_pAlphaGrad->m_nSel < 0 || m_pAlphaGrad->m_nSel >= m_pAlphaGrad->Count())
        return;
    // The level goes into all three arrows and makes a grey whose value is that level. A level of
    // 90 gives 90, 90, 90, and OnChangeRGBEditBox stores 90 again.
    const int alpha = m_pAlphaGrad->LevelAt(m_pAlphaGrad->m_nSel);
    bool changed = false;
    {
        StStopListening quiet(this);
        for (PaneIDT id : RGB_ARROWS)
        {
            changed = changed || Control(id)->GetValue() != alpha;
            Control(id)->SetValue(alpha);
        }
    }
    if (changed)
        OnChangeRGBEditBox();
}

void CColorsTab::OnRadioColor()
{
    // The radios switch first, because SelectNewColor can lead to a store and OnChangeRGBEditBox
    // asks them which strip to write. In the other order the colour would land in the alpha stop.
    SetEditRadios(true);
    SelectNewColor();
}

void CColorsTab::OnRadioAlpha()
{
    // Switched before the selection for the same reason: the grey made from the alpha level must
    // not be written into the colour stop.
    SetEditRadios(false);
    SelectNewAlpha();
}

void CColorsTab::OnPickColor()
{
    // The dialog works on a copy, so cancelling leaves the swatch, the picker and the stop
    // untouched.
    RGBColor color = m_pRGBWnd->m_Color;
    if (!LColorSwatch::RunColorPicker(color, GetDescriptor()))
        return;
    {
        // 65535 / 255 is 257: the arrows bring it back to 255.
        StStopListening quiet(this);
        Control(kArrR)->SetValue(color.red / 255);
        Control(kArrG)->SetValue(color.green / 255);
        Control(kArrB)->SetValue(color.blue / 255);
    }
    OnChangeRGBEditBox();
}

// ---- Stops into the particle type -----------------------------------------------------------

void CColorsTab::KillPreviewParticles()
{
    if (m_pEmitter != nullptr)
        m_pEmitter->KillAllParticles();
}

void CColorsTab::UpdateParticleTypeColors()
{
    if (m_pPType == nullptr)
        return;
    // The preview is emptied before the type's stops are replaced, so that its particles do not
    // live across the change.
    KillPreviewParticles();
    m_pColorGrad->StoreInto(*m_pPType);
}

void CColorsTab::UpdateParticleTypeAlpha()
{
    if (m_pPType == nullptr)
        return;
    KillPreviewParticles();
    m_pAlphaGrad->StoreInto(*m_pPType);
}

void CColorsTab::UpdateAlpha()
{
    if (m_pPType == nullptr || !m_pPType->m_bLinkAlpha)
        return;
    // This changes the type alone. The alpha strip goes on showing its former stops until
    // ReloadLinkedAlpha reads them in, and the repeats follow the colour's so that both gradients
    // cycle together.
    Lv_LinkedAlphaFromColors(m_pPType->m_arrColorPoints, m_pPType->m_arrAlphaPoints);
    m_pPType->m_nAlphaRepeats = m_pPType->m_nColorRepeats;
}

void CColorsTab::ReloadStrip(CGradientWnd* strip)
{
    // The order matters: the stops are read in again first, then the selection is brought into
    // their range, and the bitmap is built from them before the redraw.
    strip->InitColorPoints();
    strip->ClampSelection();
    strip->BuildGradientBitmap();
    strip->Redraw();
}

void CColorsTab::ReloadLinkedAlpha()
{
    if (m_pPType == nullptr || !m_pPType->m_bLinkAlpha)
        return;
    // The alpha selection follows the colour selection while linked. ReloadStrip clamps it
    // afterwards, in case it lies outside the alpha strip's stops.
    m_pAlphaGrad->m_nSel = m_pColorGrad->m_nSel;
    ReloadStrip(m_pAlphaGrad);
}

void CColorsTab::DoUpdateAlpha()
{
    // The type's alpha stops have to be derived before the strip reloads them. Both calls do
    // nothing for an alpha that is not linked.
    UpdateAlpha();
    ReloadLinkedAlpha();
}

void CColorsTab::DoUpdate()
{
    if (m_pPType == nullptr)
        return;
    int r, g, b;
    PickerRGB(r, g, b);
    // With the alpha being edited, the field takes no press and only the bar's value is stored.
    // The colour strip stays as it is.
    if (!EditsColor())
    {
        m_pAlphaGrad->UpdateSelectedColorPoint(m_pVWnd->m_nValue);
        m_pAlphaGrad->BuildGradientBitmap();
        m_pAlphaGrad->Redraw();
        UpdateParticleTypeAlpha();
        return;
    }
    // The linked alpha is not handled here, so a caller that changes a colour has to call
    // DoUpdateAlpha afterwards, as the release of the mouse does.
    m_pColorGrad->UpdateSelectedColorPoint(r, g, b);
    m_pColorGrad->BuildGradientBitmap();
    m_pColorGrad->Redraw();
    UpdateParticleTypeColors();
}

void CColorsTab::SelectAndUpdateColors()
{
    // A deletion can leave the selection past the last stop, and SelectNewColor ignores such an
    // index, so the clamp has to come first.
    m_pColorGrad->ClampSelection();
    SelectNewColor();
    if (m_pEmitter != nullptr)
        m_pEmitter->CheckColorPoints();
    UpdateParticleTypeColors();
    if (m_pEmitter != nullptr)
        m_pEmitter->CheckAlphaPoints();
    // The colours were stored just above, so a linked alpha is now derived from the new stops. The
    // strip reload after it shows the result.
    UpdateAlpha();
    ReloadLinkedAlpha();
    // Comes after the clamp, because the delete button depends on whether the selection is now
    // stop 0.
    EnableButtons();
}

void CColorsTab::SelectAndUpdateAlphas()
{
    m_pAlphaGrad->ClampSelection();
    SelectNewAlpha();
    if (m_pEmitter != nullptr)
        m_pEmitter->CheckAlphaPoints();
    // There is no link step as there is for the colours: an alpha change does not flow back into
    // the colour stops.
    UpdateParticleTypeAlpha();
    EnableButtons();
}

// ---- Modes --------------------------------------------------------------------------------

void CColorsTab::SetColorMode(int noCycle, int fromLayer, int keyColors)
{
    if (m_pPType == nullptr)
        return;
    // Kept for the comparison at the end, so that the tree is rebuilt only when the layer flag
    // really changes, not at each click on a radio.
    const int before = m_pPType->m_bColorFromLayer;
    // All three flags are written, so the former mode is switched off with the same call.
    // EnableButtons ranks the flags, and a leftover m_bRandomColor would win over a new choice of
    // key colours.
    m_pPType->m_bRandomColor = noCycle;
    m_pPType->m_bColorFromLayer = fromLayer;
    m_pPType->m_bKeyColors = keyColors;
    if (keyColors)
    {
        // The count goes from the type into the controls here; the quiet scope keeps them from
        // storing it back.
        StStopListening quiet(this);
        Edit(kPerKeyEdit)->SetValue(m_pPType->m_nPerKeyColor);
        Control(kPerKeyArrows)->SetValue(m_pPType->m_nPerKeyColor);
    }
    EnableButtons();
    KillPreviewParticles();
    if (before != m_pPType->m_bColorFromLayer)
        UpdateTree();
}

void CColorsTab::SetAlphaMode(int fromLayer)
{
    if (m_pPType == nullptr)
        return;
    const int before = m_pPType->m_bAlphaFromLayer;
    // Both choices that come through here end the link. The alpha stops are not touched, so an own
    // gradient starts from those the link derived last.
    m_pPType->m_bLinkAlpha = 0;
    m_pPType->m_bAlphaFromLayer = fromLayer;
    EnableButtons();
    if (before != m_pPType->m_bAlphaFromLayer)
        UpdateTree();
}

void CColorsTab::OnRadioFullGradient()
{
    SetColorMode(0, 0, 0);
}

void CColorsTab::OnRadioNoCycle()
{
    SetColorMode(1, 0, 0);
}

void CColorsTab::OnRadioKeyColors()
{
    SetColorMode(0, 0, 1);
}

void CColorsTab::OnRadioGetColorFromLayer()
{
    SetColorMode(0, 1, 0);
}

void CColorsTab::OnRadioAlphaGradient()
{
    SetAlphaMode(0);
}

void CColorsTab::OnRadioGetAlphaFromLayer()
{
    SetAlphaMode(1);
}

void CColorsTab::OnRadioLinkAlpha()
{
    if (m_pPType == nullptr)
        return;
    const int before = m_pPType->m_bAlphaFromLayer;
    KillPreviewParticles();
    // The flag has to be set before the next two calls, which return at once for an alpha that is
    // not linked.
    m_pPType->m_bLinkAlpha = 1;
    UpdateAlpha();
    ReloadLinkedAlpha();
    // EnableButtons is about to hide the edit radios. The picker goes back to the colour first, or
    // it would stay on the alpha with no visible control to change it.
    SetEditRadios(true);
    SelectNewColor();
    m_pPType->m_bAlphaFromLayer = 0;
    EnableButtons();
    if (before != m_pPType->m_bAlphaFromLayer)
        UpdateTree();
}

void CColorsTab::UpdateTree()
{
    // Searches from the nearest enclosing view outwards and stops at the first tree it finds. A
    // pane with that id but another type is passed over, and without a tree nothing happens.
    for (LView* view = GetSuperView(); view != nullptr; view = view->GetSuperView())
    {
        if (auto* tree = dynamic_cast<CTreeTable*>(view->FindPaneByID(LvFourCC("CAST"))))
        {
            tree->RebuildTree();
            return;
        }
    }
}

// ---- Messages -----------------------------------------------------------------------------

void CColorsTab::ListenToMessage(MessageT message, void* ioParam)
{
    (void)ioParam;
    // Messages sent while Init is still finding panes are dropped. The handlers called before the
    // test for a null type check the type themselves where they need one; the branches after it
    // write straight into the type.
    if (!m_bInited)
        return;
    if (IndexOf(RGB_ARROWS, message) >= 0)
        OnChangeRGBEditBox();
    else if (IndexOf(HSV_ARROWS, message) >= 0)
        OnChangeHSVEditBox();
    else if (const int i = IndexOf(RGB_EDITS, message); i >= 0)
    {
        // The typed number passes through the arrow, because the handler reads the arrows and not
        // the boxes. A typed 300 is held to 255 there, and the box is set to 255 in turn.
        Control(RGB_ARROWS[i])->SetValue(Edit(RGB_EDITS[i])->GetValue());
        OnChangeRGBEditBox();
        TypeEditValue(Edit(RGB_EDITS[i]));
    }
    else if (const int j = IndexOf(HSV_EDITS, message); j >= 0)
    {
        // The same path as for RGB, but through the HSV handler, so that a typed hue is kept even
        // when it leaves the RGB colour unchanged.
        Control(HSV_ARROWS[j])->SetValue(Edit(HSV_EDITS[j])->GetValue());
        OnChangeHSVEditBox();
        TypeEditValue(Edit(HSV_EDITS[j]));
    }
    else if (Is(message, kEditColor))
        OnRadioColor();
    else if (Is(message, kEditAlpha))
        OnRadioAlpha();
    else if (Is(message, kFullGradient))
        OnRadioFullGradient();
    else if (Is(message, kNoCycle))
        OnRadioNoCycle();
    else if (Is(message, kKeyColors))
        OnRadioKeyColors();
    else if (Is(message, kColorFromLayer))
        OnRadioGetColorFromLayer();
    else if (Is(message, kOwnAlpha))
        OnRadioAlphaGradient();
    else if (Is(message, kLinkAlpha))
        OnRadioLinkAlpha();
    else if (Is(message, kAlphaFromLayer))
        OnRadioGetAlphaFromLayer();
    else if (Is(message, kPicker))
        OnPickColor();
    else if (Is(message, kDeleteColor))
        OnDeleteColor();
    else if (Is(message, kDeleteAlpha))
        OnDeleteAlpha();
    else if (m_pPType == nullptr)
        return;
    else if (Is(message, kStopColorsOnly))
        m_pPType->m_bRandomStopOnly = Control(kStopColorsOnly)->GetValue() != 0;
    else if (Is(message, kColorEveryFrame))
        m_pPType->m_bUpdateColor = Control(kColorEveryFrame)->GetValue() != 0;
    else if (Is(message, kAlphaEveryFrame))
        m_pPType->m_bUpdateAlpha = Control(kAlphaEveryFrame)->GetValue() != 0;
    else if (Is(message, kColorRepeats))
    {
        // The alpha repeats follow at once while linked; otherwise they would lag behind until the
        // next UpdateAlpha.
        m_pPType->m_nColorRepeats = Control(kColorRepeats)->GetValue();
        if (m_pPType->m_bLinkAlpha)
            m_pPType->m_nAlphaRepeats = m_pPType->m_nColorRepeats;
    }
    else if (Is(message, kAlphaRepeats))
        m_pPType->m_nAlphaRepeats = Control(kAlphaRepeats)->GetValue();
    else if (Is(message, kPerKeyEdit))
    {
        const int n = Edit(kPerKeyEdit)->GetValue();
        // At least one particle is kept for each key colour: a cleared field that reads as 0 is
        // stored as 1, and the arrows then show 1.
        m_pPType->m_nPerKeyColor = n > 0 ? n : 1;
        TypeEditValue(Edit(kPerKeyEdit));
        StStopListening quiet(this);
        Control(kPerKeyArrows)->SetValue(m_pPType->m_nPerKeyColor);
    }
    else if (Is(message, kPerKeyArrows))
    {
        const int n = Control(kPerKeyArrows)->GetValue();
        m_pPType->m_nPerKeyColor = n > 0 ? n : 1;
        // Quiet, so that the field does not send the same number round again through its own
        // branch.
        StStopListening quiet(this);
        Edit(kPerKeyEdit)->SetValue(m_pPType->m_nPerKeyColor);
        Edit(kPerKeyEdit)->Draw();
    }
}

// ---- Stop commands ------------------------------------------------------------------------

bool CColorsTab::Confirm(const char* text) const
{
    // With the setting on, the answer is yes and no box appears. Otherwise only OK counts as
    // consent, so closing the box in another way cancels the command.
    return m_appSettings.m_bNoDeleteConfirm != 0 || AfxMessageBox(text, 1) == kDialogOK;
}

void CColorsTab::OnDeleteColor()
{
    // The first stop has no delete button, and a message from elsewhere must not empty the
    // gradient either.
    if (m_pPType == nullptr || m_pColorGrad->m_nSel <= 0 || m_pColorGrad->m_nSel >= m_pColorGrad->Count())
        return;
    if (!Confirm("Delete this Color?"))
        return;
    // Asked for after the question, and held to the end of the method, so that emission stays
    // suspended while the strip, the type and the linked alpha are brought back into step.
    StSuspendEmission suspend(m_pEmitter);
    m_pColorGrad->DeleteSelected();
    // The picker must be on the colour before SelectAndUpdateColors, whose selection step can
    // store the new stop's colour into whichever strip the radios name.
    SetEditRadios(true);
    SelectAndUpdateColors();
    // The strip is read back from the type only after the store above; done earlier, the reload
    // would bring the deleted stop back.
    ReloadStrip(m_pColorGrad);
    ReloadLinkedAlpha();
}

void CColorsTab::OnDeleteAlpha()
{
    // A linked alpha is refused because its stops are derived from the colours and would return
    // with the next update. The tests on the selection keep stop 0, so the gradient is never
    // emptied.
    if (m_pPType == nullptr || m_pPType->m_bLinkAlpha || m_pAlphaGrad->m_nSel <= 0 ||
        m_pAlphaGrad->m_nSel >= m_pAlphaGrad->Count())
        return;
    if (!Confirm("Delete this Color?"))
        return;
    StSuspendEmission suspend(m_pEmitter);
    m_pAlphaGrad->DeleteSelected();
    SetEditRadios(false);
    SelectAndUpdateAlphas();
    ReloadStrip(m_pAlphaGrad);
}

namespace
{
bool TargetEnabled(const CColorsTab& tab, EGradientOp op)
{
    // The link is passed on as part of the command state, so that it can decide what is allowed on
    // the alpha strip. Without a type no command is enabled.
    const bool linked = tab.m_pPType != nullptr && tab.m_pPType->m_bLinkAlpha != 0;
    return tab.m_pPType != nullptr &&
           Lv_GradientOpEnabled(op, SGradientCommandState::Current(tab.m_bAlphaTarget, linked));
}
} // namespace

void CColorsTab::OnCopyColor()
{
    if (!TargetEnabled(*this, EGradientOp::CopyColor))
        return;
    // m_bAlphaTarget picks the strip for these commands, independently of the radio that says what
    // the picker edits.
    Lv_CopyGradientColor(m_bAlphaTarget ? *m_pAlphaGrad : *m_pColorGrad);
}

void CColorsTab::OnCopyGradient()
{
    if (!TargetEnabled(*this, EGradientOp::CopyGradient))
        return;
    Lv_CopyGradient(m_bAlphaTarget ? *m_pAlphaGrad : *m_pColorGrad);
}

void CColorsTab::OnPasteColor()
{
    if (!TargetEnabled(*this, EGradientOp::PasteColor))
        return;
    const CColorPoint* copy = Lv_GradientColorCopy();
    // A colour pasted on the alpha becomes its largest channel, in line with the picker's value:
    // 40, 180, 90 gives 180.
    const int level = std::max({copy->m_byRed, copy->m_byGreen, copy->m_byBlue});
    if (m_bAlphaTarget)
    {
        // The stop is changed before the radio handler runs, because that handler loads the picker
        // from the selected stop and would otherwise show the old level.
        m_pAlphaGrad->UpdateSelectedColorPoint(level);
        OnRadioAlpha();
        // Stored explicitly, since the radio handler stores nothing when the arrows happen to show
        // this level already. The reload then reads the stops back from the type.
        UpdateParticleTypeAlpha();
        ReloadStrip(m_pAlphaGrad);
        return;
    }
    m_pColorGrad->UpdateSelectedColorPoint(copy->m_byRed, copy->m_byGreen, copy->m_byBlue);
    OnRadioColor();
    // The order runs from the colour stops in the type to the linked alpha made from them, and the
    // colour strip is reloaded last.
    UpdateParticleTypeColors();
    DoUpdateAlpha();
    ReloadStrip(m_pColorGrad);
}

void CColorsTab::FinishStopsChange(bool alpha)
{
    // Callers have already changed the stops in the strip and set a selection. From here the
    // picker moves to that strip, the type receives the stops, and the strip is read back and
    // redrawn.
    if (alpha)
    {
        OnRadioAlpha();
        SelectAndUpdateAlphas();
        ReloadStrip(m_pAlphaGrad);
        return;
    }
    OnRadioColor();
    SelectAndUpdateColors();
    ReloadStrip(m_pColorGrad);
}

void CColorsTab::OnPasteGradient()
{
    if (!TargetEnabled(*this, EGradientOp::PasteGradient))
        return;
    StSuspendEmission suspend(m_pEmitter);
    CGradientWnd* target = m_bAlphaTarget ? m_pAlphaGrad : m_pColorGrad;
    // The old stops go completely; the pasted ones are added in the order and at the positions
    // they were copied with.
    target->Clear();
    for (int i = 0; i < m_appEdit.m_arrGradientCopy.GetSize(); ++i)
    {
        const auto* c = static_cast<const CColorPoint*>(m_appEdit.m_arrGradientCopy[i]);
        target->AppendStop(c->m_byRed, c->m_byGreen, c->m_byBlue, c->m_fPos);
    }
    // The former index may lie past the end of the pasted gradient, so the selection restarts at
    // the first stop.
    target->m_nSel = 0;
    if (m_bAlphaTarget)
    {
        FinishStopsChange(true);
        return;
    }
    FinishStopsChange(false);
}

void CColorsTab::OnMirror()
{
    if (!TargetEnabled(*this, EGradientOp::Mirror))
        return;
    if (m_bAlphaTarget)
    {
        // Mirror changes the strip alone. FinishStopsChange carries the new order into the type.
        m_pAlphaGrad->Mirror();
        FinishStopsChange(true);
        return;
    }
    m_pColorGrad->Mirror();
    FinishStopsChange(false);
}

void CColorsTab::OnResetGradient()
{
    if (!TargetEnabled(*this, EGradientOp::Reset))
        return;
    // Asked before emission is suspended and before a stop is removed, so a refusal leaves
    // everything as it was and is answered with a beep.
    if (!Confirm("Delete all points?"))
    {
        QApplication::beep();
        return;
    }
    StSuspendEmission suspend(m_pEmitter);
    if (m_bAlphaTarget)
    {
        m_pAlphaGrad->Clear();
        // The alpha starts again from a single stop at position 0 with the full level of 255.
        m_pAlphaGrad->AppendStop(255, 255, 255, 0.0f);
        m_pAlphaGrad->m_nSel = 0;
        FinishStopsChange(true);
        return;
    }
    int r = 0, g = 0, b = 0;
    float pos = 0.0f;
    // The first stop is read before Clear removes it, so the colour gradient is reduced to that
    // stop and not to a fixed colour. An empty strip gives black at position 0.
    if (m_pColorGrad->Count() > 0)
    {
        m_pColorGrad->GetRGB(0, r, g, b);
        pos = m_pColorGrad->PosAt(0);
    }
    m_pColorGrad->Clear();
    m_pColorGrad->AppendStop(r, g, b, pos);
    m_pColorGrad->m_nSel = 0;
    // With a linked alpha this also derives the alpha again, now from the one colour stop that is
    // left.
    FinishStopsChange(false);
}
