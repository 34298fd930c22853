/*
 * Builds the tab that edits how a particle type picks its angle, and keeps controls, mirror
 * members and the type in step. BehaviorTabLayout describes the panes; Init finds them, fills them
 * from m_pPType and hooks the tab up as a listener once. From then on user changes arrive in
 * ListenToMessage, which writes the type, echoes numbers between field and arrows, and for mode,
 * range and offset changes kills the live particles. UpdateButtons turns the mode flags into radio
 * states and visible controls. Because a programmatic SetValue can also be heard, code that only
 * displays a value mutes the tab or the control first.
 */
#include "CBehaviorTab.h"

#include <algorithm>
#include <initializer_list>

#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CGraphView.h"
#include "CParticlesPage.h"
#include "CTreeTable.h"
#include "LControls.h"
#include "LvEmitterDialogHost.h"
#include "LvPaneShown.h"
#include "UReanimator.h"
#include "URegistrar.h"

namespace
{
constexpr PaneIDT kPaneSpecified = LvFourCC("rdsp");
constexpr PaneIDT kPaneAlign = LvFourCC("rdal");
constexpr PaneIDT kPaneRandom = LvFourCC("rdrn");
constexpr PaneIDT kPaneSpecArrows = LvFourCC("arsp");
constexpr PaneIDT kPaneSpecField = LvFourCC("edsp");
constexpr PaneIDT kPaneAlignArrows = LvFourCC("aral");
constexpr PaneIDT kPaneAlignField = LvFourCC("edal");
constexpr PaneIDT kPaneKeepAligned = LvFourCC("chka");
constexpr PaneIDT kPaneRangeArrows = LvFourCC("arrr");
constexpr PaneIDT kPaneRangeField = LvFourCC("edrr");
constexpr PaneIDT kPaneRangeLabel = LvFourCC("txrr");
constexpr PaneIDT kPaneOffsetArrows = LvFourCC("arro");
constexpr PaneIDT kPaneOffsetField = LvFourCC("edro");
constexpr PaneIDT kPaneOffsetLabel = LvFourCC("txro");
constexpr PaneIDT kPaneEmitterDirection = LvFourCC("chue");
constexpr PaneIDT kPaneGraph = LvFourCC("grv2");
constexpr PaneIDT kPaneTree = LvFourCC("CAST");

// A control's pane ID doubles as its message, so a new control needs an entry in this list and a
// case in ListenToMessage. Labels and the graph are left out because they send nothing the tab
// handles.
constexpr PaneIDT LISTENED[] = {kPaneSpecified,       kPaneAlign,       kPaneRandom,       kPaneSpecArrows,
                                kPaneSpecField,       kPaneAlignArrows, kPaneAlignField,   kPaneKeepAligned,
                                kPaneRangeArrows,     kPaneRangeField,  kPaneOffsetArrows, kPaneOffsetField,
                                kPaneEmitterDirection};

// Angles in whole degrees: a direction is 0..359, a range 1..360 wide.
constexpr int kMaxAngle = 359;
constexpr int kMinRange = 1;
constexpr int kMaxRange = 360;

// Builds a pane spec from a four-letter class name. Inside the class's own methods the name
// Control means the member lookup instead, so this one serves only the free layout functions.
SPaneSpec Control(const char* cls, PaneIDT id, QRect frame, std::string text = {})
{
    return LvMakePaneSpec(LvFourCCFromString(cls), id, frame, std::move(text));
}

SPaneSpec Arrows(PaneIDT id, QRect frame, int min, int max)
{
    SPaneSpec s = Control("larr", id, frame);
    s.nMin = min;
    s.nMax = max;
    // Starts the arrows at their lower limit, which for the range pair is 1 and not 0, so the
    // first value is already legal.
    s.nValue = min;
    return s;
}

SPaneSpec Field(PaneIDT id, QRect frame)
{
    SPaneSpec s = Control("etxt", id, frame, "0");
    s.nFlags = kEditInteger;
    s.nMax = 4;
    return s;
}

// Rows sit 26 pixels apart (y 6, 32, 58) and the graph takes y 86 to 380. A field at x 160 with
// width 48 ends at 208, leaving 2 pixels before its arrows at 210.
SPaneSpec BehaviorTabLayout()
{
    SPaneSpec tab = LvMakePaneSpec(CBehaviorTab::class_ID, CBehaviorTab::kPaneID,
                                   QRect(QPoint(0, 0), LvEmitterDialogLayouts::kTabSize));
    auto add = [&tab](SPaneSpec s) { tab.arrSubPanes.push_back(std::move(s)); };
    add(Control("rdbt", kPaneSpecified, QRect(8, 6, 150, 22), "Specified angle"));
    add(Field(kPaneSpecField, QRect(160, 6, 48, 22)));
    add(Arrows(kPaneSpecArrows, QRect(210, 6, 16, 22), 0, kMaxAngle));
    add(Control("rdbt", kPaneAlign, QRect(8, 32, 150, 22), "Align to motion"));
    add(Field(kPaneAlignField, QRect(160, 32, 48, 22)));
    add(Arrows(kPaneAlignArrows, QRect(210, 32, 16, 22), 0, kMaxAngle));
    add(Control("cbox", kPaneKeepAligned, QRect(236, 32, 130, 22), "Keep aligned"));
    add(Control("rdbt", kPaneRandom, QRect(8, 58, 150, 22), "Random angle"));
    add(Control("stxt", kPaneRangeLabel, QRect(160, 60, 50, 20), "Range"));
    add(Field(kPaneRangeField, QRect(210, 58, 48, 22)));
    add(Arrows(kPaneRangeArrows, QRect(260, 58, 16, 22), kMinRange, kMaxRange));
    add(Control("stxt", kPaneOffsetLabel, QRect(290, 60, 50, 20), "Offset"));
    add(Field(kPaneOffsetField, QRect(340, 58, 48, 22)));
    add(Arrows(kPaneOffsetArrows, QRect(390, 58, 16, 22), 0, kMaxAngle));
    add(Control("cbox", kPaneEmitterDirection, QRect(420, 6, 216, 22), "Use emitter direction"));
    SPaneSpec graph = LvMakePaneSpec(CGraphView::class_ID, kPaneGraph, QRect(0, 86, 640, 294));
    graph.nFlags = CGraphView::kFlagInDialog | CGraphView::kFlagBehaviourTab;
    add(graph);
    return tab;
}

// A missing parameter counts as off. The radio handlers use this to ignore the message of a radio
// that is being switched off.
bool IsOn(void* ioParam)
{
    return ioParam != nullptr && *static_cast<std::int32_t*>(ioParam) != 0;
}
} // namespace

CBehaviorTab::CBehaviorTab(const SPaneSpec& spec, LView* super) : LView(spec, super) {}

CBehaviorTab::~CBehaviorTab() = default;

// The layout's root pane is made by class_ID, so the class and the layout are registered together,
// before a tab is built from the layout.
void CBehaviorTab::Register()
{
    URegistrar::RegisterClass<CBehaviorTab>(class_ID);
    UReanimator::RegisterLayout(LvEmitterDialogLayouts::kBehaviorTabID, BehaviorTabLayout);
}

void CBehaviorTab::FinishCreateSelf()
{
    // Init looks up sub-panes, so it runs only after the base class has finished its own part.
    LView::FinishCreateSelf();
    Init();
}

LControl* CBehaviorTab::Control(PaneIDT id) const
{
    return const_cast<CBehaviorTab*>(this)->FindRequiredPane<LControl>(id);
}

void CBehaviorTab::Init()
{
    for (PaneIDT id : LISTENED)
        Control(id);
    FindRequiredPane(kPaneRangeLabel);
    FindRequiredPane(kPaneOffsetLabel);
    m_pGraph = FindRequiredPane<CGraphView>(kPaneGraph);
    m_pGraph->m_bOnBehaviorTab = true;
    // Without a type the members keep their defaults: both angles 0 and the specified mode on.
    if (m_pPType != nullptr)
    {
        m_nSpecifiedAngle = m_pPType->m_nAngle;
        m_nAlignAngle = m_pPType->m_nAlignOffset;
        m_bAlign = m_pPType->m_bAngleAlign ? 1 : 0;
        m_bRandom = m_pPType->m_bAngleRandom ? 1 : 0;
        m_bKeepAligned = m_pPType->m_bKeepAligned ? 1 : 0;
        // Matters when Init runs again and the tab already listens: a heard SetValue would write
        // back into the type while it is still being read.
        StStopListening quiet(this);
        Control(kPaneOffsetArrows)->SetValue(m_pPType->m_nAngleBase);
        ShowInField(kPaneOffsetField, m_pPType->m_nAngleBase);
        Control(kPaneRangeArrows)->SetValue(m_pPType->m_nAngleRange);
        ShowInField(kPaneRangeField, m_pPType->m_nAngleRange);
        Control(kPaneEmitterDirection)->SetValue(m_pPType->m_bUseEmitterEmission ? 1 : 0);
    }
    {
        // Limits go in before the value, so the angle is set against 0..359 and not against an
        // older range.
        StStopListening quiet(this);
        Control(kPaneSpecArrows)->SetMinValue(0);
        Control(kPaneSpecArrows)->SetMaxValue(kMaxAngle);
        Control(kPaneSpecArrows)->SetValue(m_nSpecifiedAngle);
        Control(kPaneAlignArrows)->SetMinValue(0);
        Control(kPaneAlignArrows)->SetMaxValue(kMaxAngle);
        Control(kPaneAlignArrows)->SetValue(m_nAlignAngle);
    }
    // The type stores no flag for the specified mode; it is what remains when neither random nor
    // align is set.
    m_bSpecified = !m_bRandom && !m_bAlign ? 1 : 0;
    // Init is public and may be called again; the flag keeps the tab from being added twice as a
    // listener of the same control.
    if (!m_bInited)
    {
        for (PaneIDT id : LISTENED)
            Control(id)->AddListener(this);
        m_bInited = true;
    }
    UpdateButtons();
    ShowInField(kPaneAlignField, m_nAlignAngle);
    ShowInField(kPaneSpecField, m_nSpecifiedAngle);
}

// The cast holds only for panes created as "etxt"; pass a field's ID, not that of its arrows.
void CBehaviorTab::ShowInField(PaneIDT field, int value)
{
    StStopListening quiet(this);
    static_cast<LEditText*>(Control(field))->SetValue(value);
}

// Shows the mode held in m_bSpecified, m_bAlign and m_bRandom. With m_bAlign alone set, the align
// field, arrows and keep-aligned box appear while the specified and random controls are hidden.
void CBehaviorTab::UpdateButtons()
{
    // The radios and the mode's controls are set quietly: their handlers store the mode.
    const PaneIDT quietIDs[] = {kPaneSpecified,   kPaneRandom,     kPaneAlign,        kPaneKeepAligned,
                                kPaneRangeArrows, kPaneRangeField, kPaneOffsetArrows, kPaneOffsetField};
    // Mutes the controls themselves, so no listener hears them. The loop at the end runs over the
    // same list to undo it, so nothing in between may return early.
    for (PaneIDT id : quietIDs)
        Control(id)->StopBroadcasting();
    Control(kPaneSpecified)->SetValue(m_bSpecified);
    Control(kPaneRandom)->SetValue(m_bRandom);
    Control(kPaneAlign)->SetValue(m_bAlign);
    Control(kPaneKeepAligned)->SetValue(m_bKeepAligned);
    for (PaneIDT id : {kPaneSpecField, kPaneSpecArrows})
        Lv_ShowPaneIf(Control(id), m_bSpecified != 0);
    for (PaneIDT id : {kPaneAlignField, kPaneAlignArrows, kPaneKeepAligned})
        Lv_ShowPaneIf(Control(id), m_bAlign != 0);
    for (PaneIDT id : {kPaneRangeField, kPaneOffsetField, kPaneRangeArrows, kPaneOffsetArrows})
        Lv_ShowPaneIf(Control(id), m_bRandom != 0);
    Lv_ShowPaneIf(FindRequiredPane(kPaneRangeLabel), m_bRandom != 0);
    Lv_ShowPaneIf(FindRequiredPane(kPaneOffsetLabel), m_bRandom != 0);
    for (PaneIDT id : quietIDs)
        Control(id)->StartBroadcasting();
}

// Fills the controls from another type and then lets the mode radio run its normal handler. As
// with a click, that handler also kills the live particles if the emitter is known.
void CBehaviorTab::LoadParticleType(CEmParticleType* type)
{
    // Set first, because the handler triggered below writes through m_pPType. With null, the
    // controls keep their old contents and ListenToMessage drops their messages.
    m_pPType = type;
    if (type == nullptr)
        return;
    {
        StStopListening quiet(this);
        Control(kPaneSpecArrows)->SetValue(type->m_nAngle);
        static_cast<LEditText*>(Control(kPaneSpecField))->SetValue(type->m_nAngle);
        Control(kPaneAlignArrows)->SetValue(type->m_nAlignOffset);
        static_cast<LEditText*>(Control(kPaneAlignField))->SetValue(type->m_nAlignOffset);
        Control(kPaneRangeArrows)->SetValue(type->m_nAngleRange);
        static_cast<LEditText*>(Control(kPaneRangeField))->SetValue(type->m_nAngleRange);
        Control(kPaneOffsetArrows)->SetValue(type->m_nAngleBase);
        static_cast<LEditText*>(Control(kPaneOffsetField))->SetValue(type->m_nAngleBase);
        // With the three radios off, the SetValue(1) that follows is a real change from 0 and so
        // reaches the handler, even when the new type has the same mode as the last.
        Control(kPaneSpecified)->SetValue(0);
        Control(kPaneAlign)->SetValue(0);
        Control(kPaneRandom)->SetValue(0);
    }
    // The arrows were set quietly, so their handlers did not update these mirrors.
    m_nSpecifiedAngle = type->m_nAngle;
    m_nAlignAngle = type->m_nAlignOffset;
    // The radio's own handler stores the mode back, as a click would; the specified and
    // random modes clear keep-aligned on the way.
    if (type->m_bAngleAlign)
        Control(kPaneAlign)->SetValue(1);
    else if (type->m_bAngleRandom)
        Control(kPaneRandom)->SetValue(1);
    else
        Control(kPaneSpecified)->SetValue(1);
    // Read after the radio's handler has run: in the specified and random modes it is 0 by now, in
    // align mode it is still the type's saved choice.
    m_bKeepAligned = type->m_bKeepAligned ? 1 : 0;
    Control(kPaneKeepAligned)->SetValue(m_bKeepAligned);
    // Quiet because this box's handler rebuilds the hierarchy tree, which merely loading a type
    // should not do.
    StStopListening quiet(this);
    Control(kPaneEmitterDirection)->SetValue(type->m_bUseEmitterEmission ? 1 : 0);
}

// Removes particles whose angle was chosen under the old settings, so that those on screen follow
// the new ones. Does nothing until an emitter is known.
void CBehaviorTab::KillParticles()
{
    if (m_pEmitter != nullptr)
        m_pEmitter->KillAllParticles();
}

// Asks the dialog host for the tree first and otherwise searches upward from the parent view.
// Finding none throws, after the caller has already changed the type.
void CBehaviorTab::RebuildHierarchy()
{
    CTreeTable* tree = nullptr;
    if (IEmitterDialogHost* host = Lv_FindEmitterDialogHost(this))
        tree = host->HierarchyTable();
    // Skipped when the host supplied a tree. A pane with this ID but another class gives null from
    // the cast, and the search moves on to the next parent.
    for (LView* v = GetSuperView(); tree == nullptr && v != nullptr; v = v->GetSuperView())
        tree = dynamic_cast<CTreeTable*>(v->FindPaneByID(kPaneTree));
    if (tree == nullptr)
        throw LException(err_NilPointer, "pane 'CAST'");
    tree->RebuildTree();
}

void CBehaviorTab::ListenToMessage(MessageT message, void* ioParam)
{
    const auto id = static_cast<PaneIDT>(message);
    // The emitter is fetched from the page on the first mode or keep-aligned message and then
    // kept. This comes before the type check, so it happens even with no type loaded.
    if (m_pEmitter == nullptr && m_pPage != nullptr &&
        (id == kPaneSpecified || id == kPaneAlign || id == kPaneRandom || id == kPaneKeepAligned))
        m_pEmitter = m_pPage->m_pEmitter;
    CEmParticleType* type = m_pPType;
    if (type == nullptr)
        return;
    auto value = [this](PaneIDT pane) { return Control(pane)->GetValue(); };
    switch (id)
    {
    case kPaneSpecified:
        if (!IsOn(ioParam))
            return;
        m_bSpecified = 1;
        // Keep-aligned has no meaning outside align mode, so this case and the random one clear it
        // in the mirror and the type. The align case leaves it alone.
        m_bRandom = m_bAlign = m_bKeepAligned = 0;
        UpdateButtons();
        type->m_bAngleAlign = type->m_bAngleRandom = type->m_bKeepAligned = 0;
        KillParticles();
        break;
    case kPaneAlign:
        if (!IsOn(ioParam))
            return;
        m_bAlign = 1;
        m_bRandom = m_bSpecified = 0;
        UpdateButtons();
        type->m_bAngleAlign = 1;
        type->m_bAngleRandom = 0;
        KillParticles();
        break;
    case kPaneRandom:
        if (!IsOn(ioParam))
            return;
        m_bRandom = 1;
        m_bAlign = m_bSpecified = m_bKeepAligned = 0;
        UpdateButtons();
        type->m_bAngleRandom = 1;
        type->m_bAngleAlign = type->m_bKeepAligned = 0;
        KillParticles();
        break;
    case kPaneKeepAligned:
        m_bKeepAligned = value(kPaneKeepAligned) != 0 ? 1 : 0;
        type->m_bKeepAligned = m_bKeepAligned;
        break;
    case kPaneAlignArrows:
        m_nAlignAngle = value(kPaneAlignArrows);
        type->m_nAlignOffset = m_nAlignAngle;
        ShowInField(kPaneAlignField, m_nAlignAngle);
        break;
    case kPaneAlignField:
        // Not quiet on purpose: the arrows' own message comes back to this method and stores the
        // angle. Typing 45 sets the arrows to 45, and their case writes 45 to m_nAlignOffset.
        Control(kPaneAlignArrows)->SetValue(value(kPaneAlignField));
        TypeEditValue(static_cast<LEditText*>(Control(kPaneAlignField)));
        break;
    case kPaneSpecArrows:
        m_nSpecifiedAngle = value(kPaneSpecArrows);
        type->m_nAngle = m_nSpecifiedAngle;
        ShowInField(kPaneSpecField, m_nSpecifiedAngle);
        break;
    case kPaneSpecField:
        // Works as the align field does: the arrows' case is what stores m_nAngle.
        Control(kPaneSpecArrows)->SetValue(value(kPaneSpecField));
        TypeEditValue(static_cast<LEditText*>(Control(kPaneSpecField)));
        break;
    case kPaneRangeArrows:
        type->m_nAngleRange = std::clamp(value(kPaneRangeArrows), kMinRange, kMaxRange);
        ShowInField(kPaneRangeField, type->m_nAngleRange);
        KillParticles();
        break;
    // Unlike the two angle fields above, this stores the value itself and mutes the arrows, so the
    // particles are killed once and not twice. Typing 0 stores 1, and 500 stores 360. The braces
    // give the muting object a scope that later case labels do not jump into.
    case kPaneRangeField: {
        type->m_nAngleRange = std::clamp(value(kPaneRangeField), kMinRange, kMaxRange);
        StStopListening quiet(this);
        Control(kPaneRangeArrows)->SetValue(type->m_nAngleRange);
        TypeEditValue(static_cast<LEditText*>(Control(kPaneRangeField)));
        KillParticles();
        break;
    }
    case kPaneOffsetArrows:
        type->m_nAngleBase = std::clamp(value(kPaneOffsetArrows), 0, kMaxAngle);
        ShowInField(kPaneOffsetField, type->m_nAngleBase);
        KillParticles();
        break;
    case kPaneOffsetField: {
        // Out-of-range input is cut, not wrapped round the circle: 400 becomes 359, not 40.
        type->m_nAngleBase = std::clamp(value(kPaneOffsetField), 0, kMaxAngle);
        StStopListening quiet(this);
        Control(kPaneOffsetArrows)->SetValue(type->m_nAngleBase);
        TypeEditValue(static_cast<LEditText*>(Control(kPaneOffsetField)));
        KillParticles();
        break;
    }
    case kPaneEmitterDirection:
        // Stored before the rebuild, which can throw if no tree is found.
        type->m_bUseEmitterEmission = value(kPaneEmitterDirection) > 0 ? 1 : 0;
        RebuildHierarchy();
        break;
    default:
        break;
    }
}
