/*
 * Builds the particle type page of the emitter dialog and edits a particle type in place. Init
 * must run first: it creates the tab panels, finds the panes and starts listening.
 * LoadParticleType then fills the tabs and controls from a type, and from there ListenToMessage
 * writes each change straight into that type, with no OK step. CurrentType stands before those
 * edits and checks that the stored pointer still belongs to m_pEmitter. UpdatePreviewEmitter sets
 * which types of the emitter are enabled, following the host's selection.
 */
#include "CParticlesPage.h"

#include <algorithm>
#include <cmath>

#include "CAreaMaskDlg.h"
#include "CBehaviorTab.h"
#include "CChangeShapeTab.h"
#include "CColorsTab.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CMultiTexture.h"
#include "CRefPointDlg.h"
#include "CShapeWnd.h"
#include "CTexture.h"
#include "LControls.h"
#include "LMultiPanelView.h"
#include "LvEmitterDialogHost.h"
#include "LvGlobalRef.h"
#include "LvLibraryStore.h"
#include "LvPaneShown.h"
#include "UReanimator.h"
#include "URegistrar.h"

namespace
{
constexpr PaneIDT kPaneAdditive = LvFourCC("chIN");
constexpr PaneIDT kPaneCompanion = LvFourCC("chPC");
constexpr PaneIDT kPaneSingle = LvFourCC("chsn");
constexpr PaneIDT kPaneAttached = LvFourCC("chat");
constexpr PaneIDT kPaneAttachFactor = LvFourCC("slat");
constexpr PaneIDT kPaneAttachAll = LvFourCC("chaa");
constexpr PaneIDT kPaneFrameStep = LvFourCC("slfs");
constexpr PaneIDT kPaneRandomStart = LvFourCC("chrs");
constexpr PaneIDT kPaneFlipX = LvFourCC("chfx");
constexpr PaneIDT kPaneFlipY = LvFourCC("chfy");
constexpr PaneIDT kPanePrevFrame = LvFourCC("bnlt");
constexpr PaneIDT kPaneNextFrame = LvFourCC("bnrt");
constexpr PaneIDT kPaneFrameLabel = LvFourCC("txof");
constexpr PaneIDT kPaneStepLabel = LvFourCC("txfs");
constexpr PaneIDT kPaneRefPoint = LvFourCC("bnrp");
constexpr PaneIDT kPaneShape = LvFourCC("shpw");
constexpr PaneIDT kPaneAlphaOnly = LvFourCC("shGR");
constexpr PaneIDT kPaneColour = LvFourCC("shFC");
constexpr PaneIDT kPaneTabs = LvFourCC("vtab");
constexpr PaneIDT kPaneTabViews = LvFourCC("vbvw");
constexpr PaneIDT kPaneBehaviour = LvFourCC("vbeh");
constexpr PaneIDT kPaneShapeTab = LvFourCC("vshp");
constexpr PaneIDT kPaneColourTab = LvFourCC("vcol");

// The controls the page listens to.
constexpr PaneIDT LISTENED[] = {kPaneAttachAll,    kPaneRefPoint, kPanePrevFrame, kPaneNextFrame,
                                kPaneRandomStart,  kPaneFlipY,    kPaneFlipX,     kPaneFrameStep,
                                kPaneAttachFactor, kPaneSingle,   kPaneCompanion, kPaneAdditive,
                                kPaneAttached,     kPaneTabs};

// The slider shows speed: 1 holds the first frame, 20 advances every simulation frame.
constexpr int kFrameStepSlowest = 1;
constexpr int kFrameStepFastest = 20;

// Slider 1 gives -1, which holds the frame; above that the step falls as the slider rises: 2 gives
// 18, 19 gives 1 and 20 gives 0.
int FrameStepFromSlider(int slider)
{
    return slider <= kFrameStepSlowest ? -1 : kFrameStepFastest - slider;
}

// The way back: 18 shows as 2 and 0 as 20. Steps the slider cannot show are clamped, so 25 shows
// as 1, the same place as a held frame; the type itself keeps its 25 until the slider is moved.
int SliderFromFrameStep(int step)
{
    return step == -1 ? kFrameStepSlowest
                      : std::clamp(kFrameStepFastest - step, kFrameStepSlowest, kFrameStepFastest);
}

SPaneSpec Control(const char* cls, PaneIDT id, QRect frame, std::string text = {})
{
    return LvMakePaneSpec(LvFourCCFromString(cls), id, frame, std::move(text));
}

SPaneSpec ParticlesPageLayout()
{
    SPaneSpec page = LvMakePaneSpec(CParticlesPage::class_ID, CParticlesPage::kPaneID,
                                    QRect(QPoint(0, 0), LvEmitterDialogLayouts::kPageSize));
    auto add = [&page](SPaneSpec s) { page.arrSubPanes.push_back(std::move(s)); };
    add(Control("cbox", kPaneAdditive, QRect(10, 4, 150, 20), "Additive"));
    add(Control("cbox", kPaneCompanion, QRect(160, 4, 200, 20), "Blend normally first"));
    add(Control("cbox", kPaneSingle, QRect(360, 4, 130, 20), "Single particle"));
    add(Control("cbox", kPaneAttached, QRect(10, 26, 150, 20), "Attach to emitter"));
    SPaneSpec attach = Control("slid", kPaneAttachFactor, QRect(160, 26, 130, 20));
    // The slider counts in tenths: 1 to 10 stands for an attach amount of 0.1 to 1.0, and the
    // handlers divide by 10.
    attach.nMin = 1;
    attach.nMax = 10;
    attach.nValue = 10;
    add(attach);
    add(Control("cbox", kPaneAttachAll, QRect(300, 26, 190, 20), "Apply to all particle types"));
    add(Control("cbox", kPaneFlipX, QRect(10, 48, 80, 20), "Flip X"));
    add(Control("cbox", kPaneFlipY, QRect(90, 48, 80, 20), "Flip Y"));
    add(Control("cbox", kPaneRandomStart, QRect(170, 48, 180, 20), "Random start frame"));
    add(Control("stxt", kPaneFrameLabel, QRect(10, 72, 110, 20), "Frame speed:"));
    SPaneSpec step = Control("slid", kPaneFrameStep, QRect(120, 72, 200, 20));
    step.nMin = kFrameStepSlowest;
    step.nMax = kFrameStepFastest;
    step.nValue = kFrameStepSlowest;
    add(step);
    add(Control("stxt", kPaneStepLabel, QRect(326, 72, 160, 20), "(slow ... fast)"));
    add(LvMakePaneSpec(CShapeWnd::class_ID, kPaneShape, QRect(500, 4, 64, 64)));
    // This label and the next take the same place; ShowFrameOf shows at most one of them.
    add(Control("stxt", kPaneAlphaOnly, QRect(500, 70, 64, 18), "Alpha"));
    add(Control("stxt", kPaneColour, QRect(500, 70, 64, 18), "Colour"));
    add(Control("push", kPanePrevFrame, QRect(570, 4, 36, 24), "<"));
    add(Control("push", kPaneNextFrame, QRect(610, 4, 36, 24), ">"));
    add(Control("push", kPaneRefPoint, QRect(570, 34, 80, 24), "Ref. Point"));
    SPaneSpec tabs = Control("tabs", kPaneTabs, QRect(10, 94, 640, 24));
    tabs.arrItems = {"Behaviour", "Shape", "Colour"};
    tabs.nValue = 1;
    add(tabs);
    SPaneSpec views =
        Control("mpvw", kPaneTabViews, QRect(QPoint(10, 118), LvEmitterDialogLayouts::kTabSize));
    // The order must match the tab titles above, because the tab number is handed to SwitchToPanel
    // unchanged.
    views.arrValues = {LvEmitterDialogLayouts::kBehaviorTabID, LvEmitterDialogLayouts::kShapeTabID,
                       LvEmitterDialogLayouts::kColorsTabID};
    add(views);
    return page;
}

// A missing type or shape counts as 0 frames, so callers need no null check of their own.
int ShapeFrameCount(const CEmParticleType* type)
{
    return type != nullptr && type->m_pShape != nullptr ? type->m_pShape->GetFrameCount() : 0;
}

// The runner lives inside the function, so it is set up at first use with the real dialog as its
// default, and every page shares it.
CParticlesPage::RefPointRunner& RefPointRunnerSlot()
{
    static CParticlesPage::RefPointRunner runner = [](CEmParticleType& type, LCommander* commander) {
        return Lv_RunRefPointDialog(type, commander);
    };
    return runner;
}
} // namespace

CParticlesPage::CParticlesPage(const SPaneSpec& spec, LView* super) : LView(spec, super) {}

CParticlesPage::~CParticlesPage() = default;

void CParticlesPage::Register()
{
    URegistrar::RegisterClass<CParticlesPage>(class_ID);
    UReanimator::RegisterLayout(LvEmitterDialogLayouts::kParticlesPageID, ParticlesPageLayout);
    CBehaviorTab::Register();
    CRefPointDlg::Register();
    CAreaMaskDlg::Register();
}

void CParticlesPage::SetRefPointRunner(RefPointRunner runner)
{
    // An empty runner puts the default back, so the slot always holds something that can be
    // called.
    RefPointRunnerSlot() = runner ? std::move(runner) : [](CEmParticleType& type, LCommander* commander) {
        return Lv_RunRefPointDialog(type, commander);
    };
}

// The search is not const, hence the cast. The control returned can be changed even though this
// method is const.
LControl* CParticlesPage::Control(PaneIDT id) const
{
    return const_cast<CParticlesPage*>(this)->FindRequiredPane<LControl>(id);
}

IEmitterDialogHost* CParticlesPage::Host()
{
    // Looked up on first need and then kept. A failed search is not remembered, so the next call
    // tries again.
    if (m_pDialog == nullptr)
        m_pDialog = Lv_FindEmitterDialogHost(this);
    return m_pDialog;
}

void CParticlesPage::Init()
{
    m_pTabsView = FindRequiredPane<LMultiPanelView>(kPaneTabViews);
    // The three tabs live inside the panels, so they can only be found once the panels exist.
    m_pTabsView->CreateAllPanels();
    m_pBehaviorTab = FindRequiredPane<CBehaviorTab>(kPaneBehaviour);
    m_pShapeTab = FindRequiredPane<CChangeShapeTab>(kPaneShapeTab);
    m_pColorsTab = FindRequiredPane<CColorsTab>(kPaneColourTab);
    m_pTabsView->SwitchToPanel(1);
    for (PaneIDT id : LISTENED)
    {
        LControl* control = FindRequiredPane<LControl>(id);
        // The check keeps a second Init from adding the page twice, which would run each handler
        // twice for one message.
        if (!control->HasListener(this))
            control->AddListener(this);
    }
    FindRequiredPane(kPaneFrameLabel);
    FindRequiredPane(kPaneStepLabel);
    FindRequiredPane(kPaneAlphaOnly);
    FindRequiredPane(kPaneColour);
    m_pShapeWnd = FindRequiredPane<CShapeWnd>(kPaneShape);
    Control(kPaneAttachFactor)->SetMinValue(1);
    Control(kPaneAttachFactor)->SetMaxValue(10);
    Control(kPaneFrameStep)->SetMinValue(kFrameStepSlowest);
    Control(kPaneFrameStep)->SetMaxValue(kFrameStepFastest);
    m_pBehaviorTab->m_pPage = this;
    Host();
    UpdateButtons();
}

// Visits the types of every emitter type in a super emitter, or those of the single emitter type
// otherwise. Empty entries are skipped, and without an emitter fn is not called.
void CParticlesPage::ForEachType(const std::function<void(CEmParticleType&)>& fn) const
{
    if (m_pEmitter == nullptr)
        return;
    auto each = [&fn](CEmitterType* t) {
        for (int i = 0; t != nullptr && i < t->m_arrParticleTypes.GetSize(); ++i)
            if (auto* p = static_cast<CEmParticleType*>(t->m_arrParticleTypes[i]))
                fn(*p);
    };
    if (m_pEmitter->m_bSuperEmitter)
        for (int i = 0; i < m_pEmitter->m_arrEmitterTypes.GetSize(); ++i)
            each(static_cast<CEmitterType*>(m_pEmitter->m_arrEmitterTypes[i]));
    else
        each(m_pEmitter->m_pEmitterType);
}

// Returns the loaded type only while the emitter still holds it. The pointer is compared by
// address and not read, so a type that has since been deleted gives null here instead of being
// used.
CEmParticleType* CParticlesPage::CurrentType() const
{
    if (m_pPType == nullptr || m_nParticleTypeIndex < 0 || m_pEmitter == nullptr)
        return nullptr;
    bool found = false;
    ForEachType([&](CEmParticleType& p) { found = found || &p == m_pPType; });
    return found ? m_pPType : nullptr;
}

void CParticlesPage::KillParticles()
{
    if (m_pEmitter != nullptr)
        m_pEmitter->KillAllParticles();
}

// Shows only the controls that apply: the blend box for an additive type, the factor for an
// attached one. Without a current type the panes stay as they are.
void CParticlesPage::UpdateButtons()
{
    CEmParticleType* type = CurrentType();
    if (type == nullptr || m_pTabsView == nullptr)
        return;
    Lv_ShowPaneIf(Control(kPaneCompanion), type->m_bIntense != 0);
    Lv_ShowPaneIf(Control(kPaneAttachFactor), type->m_bAttached != 0);
    ShowFrameControls(type);
}

void CParticlesPage::ShowFrameControls(CEmParticleType* type)
{
    // With a single frame there is nothing to step through, speed up or start at random.
    const bool frames = ShapeFrameCount(type) > 1;
    for (PaneIDT id :
         {kPaneFrameStep, kPaneFrameLabel, kPaneStepLabel, kPaneNextFrame, kPanePrevFrame, kPaneRandomStart})
        Lv_ShowPaneIf(FindPaneByID(id), frames);
}

void CParticlesPage::UpdatePreviewEmitter()
{
    if (m_pEmitter == nullptr)
        return;
    IEmitterDialogHost* host = Host();
    // The host knows what is selected, so the flags cannot be worked out without it. A page with
    // an emitter must therefore sit in a dialog that offers a host before a type is loaded.
    if (host == nullptr)
        throw LException(err_NilPointer, "emitter dialog of the particles page");
    m_pEmitter->KillAllParticles();
    m_pEmitter->KillFreeEmitters(1);
    const bool all = host->PreviewAll();
    const int selType = m_nParticleTypeIndex;
    if (m_pEmitter->m_bSuperEmitter)
    {
        const int selFree = host->SelectedFreeEmitterIndex();
        for (int f = 0; f < m_pEmitter->m_arrEmitterTypes.GetSize(); ++f)
        {
            auto* ft = static_cast<CEmitterType*>(m_pEmitter->m_arrEmitterTypes[f]);
            for (int p = 0; ft != nullptr && p < ft->m_arrParticleTypes.GetSize(); ++p)
            {
                // An index of -1 does not restrict. Free emitter 1 with type -1 turns on all types
                // of the second emitter; free emitter 1 with type 0 only its first; free emitter
                // -1 with type 2 the third type of every emitter. PreviewAll overrides both.
                const bool on = all || ((selFree == -1 || selFree == f) && (selType == -1 || selType == p));
                static_cast<CEmParticleType*>(ft->m_arrParticleTypes[p])->m_bEnabled = on ? 1 : 0;
            }
        }
    }
    else if (CEmitterType* t = m_pEmitter->m_pEmitterType)
    {
        for (int p = 0; p < t->m_arrParticleTypes.GetSize(); ++p)
        {
            const bool on = all || selType == -1 || selType == p;
            static_cast<CEmParticleType*>(t->m_arrParticleTypes[p])->m_bEnabled = on ? 1 : 0;
        }
    }
    // The arrays are rebuilt after all flags are set, so that they are not made from a
    // half-changed emitter.
    m_pEmitter->RebuildSingleArray();
    m_pEmitter->RebuildAddTimeArray();
    if (m_pEmitter->m_bSuperEmitter)
        m_pEmitter->RebuildFEAddTimeArray();
}

// Before Init only the pointer is stored. m_pEmitter must be set beforehand, as the colour tab and
// the preview use it. A null type still reaches the tabs, but the page's own controls then keep
// their last values.
void CParticlesPage::LoadParticleType(CEmParticleType* type)
{
    m_pPType = type;
    if (m_pTabsView == nullptr)
        return;
    // 1. The tabs get the type.
    m_pBehaviorTab->SetParticleType(type);
    m_pShapeTab->SetParticleType(type);
    m_pColorsTab->LoadParticleType(type, m_pEmitter);
    if (type == nullptr)
        return;
    // 2. The page's controls, without their handlers: loading changes nothing of the type.
    {
        StStopListening quiet(this);
        Control(kPaneAdditive)->SetValue(type->m_bIntense ? 1 : 0);
        Control(kPaneCompanion)->SetValue(type->m_bDarkPass ? 1 : 0);
        Control(kPaneSingle)->SetValue(type->m_bSingle ? 1 : 0);
        Control(kPaneAttached)->SetValue(type->m_bAttached ? 1 : 0);
        // The cast drops whatever is finer than a tenth: 0.55 shows as 5. The type keeps 0.55
        // until the slider or an attach box is used.
        Control(kPaneAttachFactor)->SetValue(static_cast<std::int32_t>(type->m_fAttachAmount * 10.0f));
        Control(kPaneFrameStep)->SetValue(SliderFromFrameStep(type->m_nFrameHold));
        Control(kPaneFlipX)->SetValue(type->m_bFlipX ? 1 : 0);
        Control(kPaneFlipY)->SetValue(type->m_bFlipY ? 1 : 0);
        Control(kPaneRandomStart)->SetValue(type->m_bRandomStartFrame ? 1 : 0);
    }
    // 3. The behaviour tab.
    m_pBehaviorTab->LoadParticleType(type);
    // 5. The shape preview from frame 0.
    ShowFrameOf(type, 0);
    // 6. The shape tab starts at the root of the library's shapes.
    if (Lv_GlobalExists())
    {
        // Reset before the shape tab is told to select, and only when the globals exist.
        m_appLibrary.m_nSelTextureGroup = 0;
        m_appLibrary.m_nSelTexture = -1;
    }
    m_pShapeTab->SelectRoot();
    m_pShapeTab->OnChangeSelection();
    // This kills the running particles, so loading a type also restarts the preview.
    UpdatePreviewEmitter();
    UpdateButtons();
}

// Goes through CurrentType, so a type the emitter no longer holds shows an empty preview.
// LoadParticleType passes its type directly and does without that check.
void CParticlesPage::ShowShapeFrame(std::int32_t frame)
{
    ShowFrameOf(CurrentType(), frame);
}

// The picture follows the frame asked for, while the labels and the reference point button follow
// frame 0. The frame number is stored without a range check; the previous and next buttons keep it
// between 0 and the last frame.
void CParticlesPage::ShowFrameOf(CEmParticleType* type, std::int32_t frame)
{
    m_nShapeFrame = frame;
    if (m_pShapeWnd == nullptr)
        return;
    CMultiTexture* shape = type != nullptr ? type->m_pShape : nullptr;
    auto hasPixels = [](const CTexture* t) {
        return t != nullptr && t->m_pPixels != nullptr && t->GetImageBytes() > 0;
    };
    CTexture* shown = shape != nullptr ? shape->GetFrame(frame) : nullptr;
    CTexture* first = shape != nullptr ? shape->GetFrame(0) : nullptr;
    const bool pixels = hasPixels(first);
    // A frame without pixels is passed as null, so the window never receives a texture it has
    // nothing to draw from.
    m_pShapeWnd->UpdateTexture(hasPixels(shown) ? shown : nullptr);
    m_pShapeWnd->Refresh();
    // first is read only when pixels is true, which already proves that it is not null.
    Lv_ShowPaneIf(FindPaneByID(kPaneAlphaOnly), pixels && !first->m_bColor);
    Lv_ShowPaneIf(FindPaneByID(kPaneColour), pixels && first->m_bColor);
    // A type without a shape, or a frame without pixels, has no point to place.
    Lv_ShowPaneIf(FindPaneByID(kPaneRefPoint), pixels);
    ShowFrameControls(type);
}

void CParticlesPage::RunRefPointDialog(CEmParticleType& type)
{
    IEmitterDialogHost* host = Host();
    LCommander* commander = host != nullptr ? host->DialogCommander() : nullptr;
    // Without a host, or with one that gives no commander, the page's own window takes that part.
    if (commander == nullptr)
        commander = GetWindow();
    RefPointRunnerSlot()(type, commander);
}

void CParticlesPage::ListenToMessage(MessageT message, void* ioParam)
{
    if (m_pTabsView == nullptr)
        return;
    // The tree switches the tabs while the page may be hidden behind the emitter page.
    if (message == static_cast<MessageT>(kPaneTabs))
    {
        m_pTabsView->SwitchToPanel(Control(kPaneTabs)->GetValue());
        return;
    }
    // A hidden page ignores its controls, so a value set while another page is in front changes no
    // type.
    if (!IsVisible())
        return;
    CEmParticleType* type = CurrentType();
    if (type == nullptr)
        return;
    // Values are read from the controls themselves; ioParam is not used on this page.
    auto value = [this](PaneIDT id) { return Control(id)->GetValue(); };
    switch (static_cast<PaneIDT>(message))
    {
    case kPaneAdditive:
        type->m_bIntense = value(kPaneAdditive) > 0 ? 1 : 0;
        if (!type->m_bIntense)
        {
            // The normal first pass goes only with additive blending, so the flag and its box are
            // cleared together. Listening is stopped so that clearing the box does not run its own
            // case.
            type->m_bDarkPass = 0;
            StStopListening quiet(this);
            Control(kPaneCompanion)->SetValue(0);
        }
        if (type->m_bSingle)
            KillParticles();
        break;
    case kPaneCompanion:
        type->m_bDarkPass = value(kPaneCompanion) > 0 ? 1 : 0;
        break;
    case kPaneSingle:
        type->m_bSingle = value(kPaneSingle) > 0 ? 1 : 0;
        KillParticles();
        if (m_pEmitter != nullptr)
        {
            m_pEmitter->SetSingleFlag(type, 0);
            m_pEmitter->RebuildSingleArray();
        }
        break;
    case kPaneAttached: {
        type->m_bAttached = value(kPaneAttached) > 0 ? 1 : 0;
        const float factor = static_cast<float>(value(kPaneAttachFactor)) / 10.0f;
        // Turning the box off leaves the stored amount alone; turning it on takes whatever the
        // slider shows.
        if (type->m_bAttached)
            type->m_fAttachAmount = factor;
        // With the box for all types ticked, each type takes the same on or off state, and the
        // amount only when attached.
        if (value(kPaneAttachAll) > 0)
            ForEachType([&](CEmParticleType& p) {
                p.m_bAttached = type->m_bAttached;
                if (p.m_bAttached)
                    p.m_fAttachAmount = factor;
            });
        KillParticles();
        break;
    }
    case kPaneAttachFactor: {
        const float factor = static_cast<float>(value(kPaneAttachFactor)) / 10.0f;
        type->m_fAttachAmount = factor;
        // Only the amount is copied here; whether each of the other types is attached stays as it
        // was.
        if (value(kPaneAttachAll) > 0)
            ForEachType([&](CEmParticleType& p) { p.m_fAttachAmount = factor; });
        break;
    }
    case kPaneAttachAll:
        // Ticking copies the current type's state to all types at once, and later changes follow
        // through the two cases above. Clearing the box changes no type, so the earlier values do
        // not come back.
        if (value(kPaneAttachAll) > 0)
            ForEachType([&](CEmParticleType& p) {
                p.m_bAttached = type->m_bAttached;
                if (p.m_bAttached)
                    p.m_fAttachAmount = type->m_fAttachAmount;
            });
        break;
    case kPaneFrameStep:
        type->m_nFrameHold = FrameStepFromSlider(value(kPaneFrameStep));
        break;
    case kPaneRandomStart:
        type->m_bRandomStartFrame = value(kPaneRandomStart) > 0 ? 1 : 0;
        KillParticles();
        break;
    case kPaneFlipX:
        type->m_bFlipX = value(kPaneFlipX) > 0 ? 1 : 0;
        KillParticles();
        break;
    case kPaneFlipY:
        type->m_bFlipY = value(kPaneFlipY) > 0 ? 1 : 0;
        KillParticles();
        break;
    case kPanePrevFrame:
        // The check stops at frame 0, so a negative frame is never asked for.
        if (m_nShapeFrame > 0)
            ShowShapeFrame(m_nShapeFrame - 1);
        break;
    case kPaneNextFrame:
        // With 4 frames the last is 3, and the button does nothing there. Without a shape the test
        // is 0 < -1, which also fails.
        if (m_nShapeFrame < ShapeFrameCount(type) - 1)
            ShowShapeFrame(m_nShapeFrame + 1);
        break;
    case kPaneRefPoint:
        RunRefPointDialog(*type);
        break;
    default:
        return;
    }
    // The case may have changed the additive or attached flag, which decide the controls shown, so
    // their visibility is brought up to date.
    UpdateButtons();
}
