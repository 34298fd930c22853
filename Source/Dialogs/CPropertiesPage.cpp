/*
 * Edits an emitter directly through a page of controls: a control's message changes the emitter or
 * its template at once, with nothing held back for a later confirmation. Init, which needs
 * m_pEmitter set, attaches the page to its controls and loads them. From then on ListenToMessage
 * stores a change, in many cases kills the live particles, and ends in UpdateButtons, which brings
 * the controls back in line. The flags m_bInward, m_bOutward and m_bPoints carry the checkbox
 * state between these steps, so they must be current before UpdateButtons runs. Controls are
 * mostly set under StStopListening, so that the page does not take its own writes for user input.
 */
#include "CPropertiesPage.h"

#include "CAreaMaskDlg.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CGraphView.h"
#include "CTreeTable.h"
#include "LControls.h"
#include "LException.h"
#include "LvEmitterDialogHost.h"
#include "LvGlobalRef.h"
#include "LvSettings.h"
#include "ULayoutSpecs.h"
#include "UReanimator.h"
#include "URegistrar.h"

namespace
{
constexpr PaneIDT kRadioPoint = LvFourCC("rdpt");
constexpr PaneIDT kRadioLine = LvFourCC("rdln");
constexpr PaneIDT kRadioEllipse = LvFourCC("rdel");
constexpr PaneIDT kRadioArea = LvFourCC("rdar");
constexpr PaneIDT kInward = LvFourCC("chin");
constexpr PaneIDT kOutward = LvFourCC("chot");
constexpr PaneIDT kPoints = LvFourCC("chpt");
constexpr PaneIDT kEditX = LvFourCC("edpx");
constexpr PaneIDT kArrowsX = LvFourCC("arpx");
constexpr PaneIDT kEditY = LvFourCC("edpy");
constexpr PaneIDT kArrowsY = LvFourCC("arpy");
constexpr PaneIDT kTextBy = LvFourCC("txby");
constexpr PaneIDT kTextEveryWay = LvFourCC("txeo");
constexpr PaneIDT kEditPreRun = LvFourCC("edpl");
constexpr PaneIDT kArrowsPreRun = LvFourCC("arpl");
constexpr PaneIDT kTint = LvFourCC("tint");
constexpr PaneIDT kOrdered = LvFourCC("chio");
constexpr PaneIDT kOrderFirst = LvFourCC("raib");
constexpr PaneIDT kOrderLast = LvFourCC("raif");
constexpr PaneIDT kReset = LvFourCC("chON");
constexpr PaneIDT kMask = LvFourCC("chme");
constexpr PaneIDT kMaskOptions = LvFourCC("btop");

// The index in this array is the shape number: SetShapeRadios compares the two, and the layout
// pairs the same index with a caption. Reordering the entries would make a radio show the wrong
// shape.
constexpr PaneIDT kShapeRadios[] = {kRadioPoint, kRadioLine, kRadioEllipse, kRadioArea};
// Init looks up each of these through Control, so an id listed here without a matching control in
// the layout makes Init throw. ListenToMessage compares the incoming message with the same ids, so
// a new control needs an entry here and a branch there.
constexpr PaneIDT kListened[] = {kRadioPoint, kRadioLine,  kRadioEllipse, kRadioArea, kInward,
                                 kOutward,    kPoints,     kEditX,        kArrowsX,   kEditY,
                                 kArrowsY,    kEditPreRun, kArrowsPreRun, kTint,      kOrdered,
                                 kOrderFirst, kOrderLast,  kReset,        kMask,      kMaskOptions};

SPaneSpec Arrows(PaneIDT id, QRect frame, int min, int max)
{
    SPaneSpec s = ULayoutSpecs::Pane(LvFourCC("larr"), id, frame);
    s.nMin = min;
    s.nMax = max;
    s.nValue = min;
    return s;
}

SPaneSpec Number(PaneIDT id, QRect frame)
{
    SPaneSpec s = ULayoutSpecs::Pane(LvFourCC("etxt"), id, frame);
    s.nFlags = kEditUnsignedInteger;
    s.nMax = 4;
    return s;
}

SPaneSpec EmitterPageLayout()
{
    using U = ULayoutSpecs;
    const QSize size = LvEmitterDialogLayouts::kPageSize;
    SPaneSpec page = LvMakePaneSpec(CPropertiesPage::class_ID, LvFourCC("vprp"), QRect(QPoint(0, 0), size));
    SPaneSpec graph = U::Pane(CGraphView::class_ID, LvFourCC("grvw"), QRect(4, 4, size.width() - 8, 300));
    graph.nFlags = CGraphView::kFlagInDialog;
    page.arrSubPanes.push_back(graph);
    int y = 316;
    page.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(8, y + 2, 90, 20), "Shape:"));
    const char* shapes[] = {"Point", "Line", "Ellipse", "Area"};
    // Each radio starts 90 to the right of the last and is 86 wide, so the left edges are 100,
    // 190, 280 and 370 with a gap of 4 between neighbours.
    for (int i = 0; i < 4; ++i)
        page.arrSubPanes.push_back(
            U::Pane(LvFourCC("rdbt"), kShapeRadios[i], QRect(100 + 90 * i, y, 86, 22), shapes[i]));
    y += 30;
    page.arrSubPanes.push_back(U::CheckBox(kInward, QRect(100, y, 120, 22), "Emit inward"));
    page.arrSubPanes.push_back(U::CheckBox(kOutward, QRect(224, y, 130, 22), "Emit outward"));
    // Placed over the inward and outward boxes on purpose. UpdateButtons shows this text for a
    // point and the boxes for a line or an ellipse, so after a refresh the two never appear
    // together; an area leaves the row empty.
    page.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kTextEveryWay, QRect(100, y + 2, 400, 20),
                                       "A point emits in every direction."));
    y += 30;
    page.arrSubPanes.push_back(U::CheckBox(kPoints, QRect(100, y, 130, 22), "Emission points"));
    page.arrSubPanes.push_back(Number(kEditX, QRect(236, y, 50, 22)));
    page.arrSubPanes.push_back(Arrows(kArrowsX, QRect(288, y, 16, 22), 1, 1000));
    page.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kTextBy, QRect(310, y + 2, 20, 20), "by"));
    page.arrSubPanes.push_back(Number(kEditY, QRect(334, y, 50, 22)));
    page.arrSubPanes.push_back(Arrows(kArrowsY, QRect(386, y, 16, 22), 1, 1000));
    y += 30;
    page.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(8, y + 2, 90, 20), "Pre-run:"));
    page.arrSubPanes.push_back(Number(kEditPreRun, QRect(100, y, 60, 22)));
    page.arrSubPanes.push_back(Arrows(kArrowsPreRun, QRect(162, y, 16, 22), 0, 1000));
    page.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(184, y + 2, 60, 20), "frames"));
    page.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(300, y + 2, 40, 20), "Tint:"));
    page.arrSubPanes.push_back(U::Pane(LvFourCC("cswc"), kTint, QRect(344, y, 44, 22), "Tint colour"));
    y += 30;
    page.arrSubPanes.push_back(U::CheckBox(kOrdered, QRect(100, y, 140, 22), "Ordered drawing"));
    page.arrSubPanes.push_back(
        U::Pane(LvFourCC("rdbt"), kOrderFirst, QRect(244, y, 120, 22), "Oldest on top"));
    page.arrSubPanes.push_back(
        U::Pane(LvFourCC("rdbt"), kOrderLast, QRect(368, y, 130, 22), "Newest on top"));
    y += 30;
    page.arrSubPanes.push_back(U::CheckBox(kReset, QRect(100, y, 160, 22), "Reset emission"));
    page.arrSubPanes.push_back(U::CheckBox(kMask, QRect(264, y, 70, 22), "Mask"));
    page.arrSubPanes.push_back(
        U::Pane(LvFourCC("push"), kMaskOptions, QRect(338, y - 2, 130, 26), "Mask Image..."));
    return page;
}
} // namespace

CPropertiesPage::CPropertiesPage(const SPaneSpec& spec, LView* super) : LView(spec, super) {}

CPropertiesPage::~CPropertiesPage() = default;

void CPropertiesPage::Register()
{
    URegistrar::RegisterClass<CPropertiesPage>(class_ID);
    UReanimator::RegisterLayout(LvEmitterDialogLayouts::kEmitterPageID, EmitterPageLayout);
}

// Fails for a pane of the wrong kind as well as for a missing one, since the cast gives null in
// both cases. Callers can therefore use the result unchecked. The const_cast lets the const
// helpers use a lookup that is not const.
LControl* CPropertiesPage::Control(PaneIDT id) const
{
    auto* c = dynamic_cast<LControl*>(const_cast<CPropertiesPage*>(this)->FindPaneByID(id));
    if (c == nullptr)
        throw LException(err_NilPointer, "emitter page control");
    return c;
}

LEditText* CPropertiesPage::Field(PaneIDT id) const
{
    auto* f = dynamic_cast<LEditText*>(Control(id));
    if (f == nullptr)
        throw LException(err_NilPointer, "emitter page field");
    return f;
}

// Null without an emitter and also for an emitter that has no template, so callers test the result
// before they touch the ordering or reset flags.
CEmitterType* CPropertiesPage::Template() const
{
    return m_pEmitter != nullptr ? m_pEmitter->m_pEmitterType : nullptr;
}

void CPropertiesPage::ShowPane(PaneIDT id, bool shown) const
{
    LPane* pane = const_cast<CPropertiesPage*>(this)->FindPaneByID(id);
    if (pane == nullptr)
        throw LException(err_NilPointer, "emitter page pane");
    if (shown)
        pane->Show();
    else
        pane->Hide();
}

void CPropertiesPage::SetControl(PaneIDT id, std::int32_t value) const
{
    Control(id)->SetValue(value);
}

void CPropertiesPage::SetField(PaneIDT id, std::int32_t value) const
{
    Field(id)->SetValue(value);
}

void CPropertiesPage::SetShapeRadios(int shape) const
{
    for (int i = 0; i < 4; ++i)
        SetControl(kShapeRadios[i], i == shape ? 1 : 0);
}

// There is no separate stored flag for emission points: an X count of 0 means they are off. A
// count of 5 therefore loads as m_bPoints = 1, and a count of 0 as m_bPoints = 0.
void CPropertiesPage::LoadFlags()
{
    m_bInward = m_pEmitter->m_bEmitIn != 0 ? 1 : 0;
    m_bOutward = m_pEmitter->m_bEmitOut != 0 ? 1 : 0;
    m_bPoints = m_pEmitter->m_nPointsX > 0 ? 1 : 0;
}

void CPropertiesPage::Init()
{
    if (m_pEmitter == nullptr)
        throw LException(err_NilPointer, "emitter of the emitter page");
    for (PaneIDT id : kListened)
        Control(id)->AddListener(this);
    // These two captions are not in kListened, so showing them here also proves that they exist:
    // ShowPane throws otherwise. LoadEmitter then sets their real visibility through
    // UpdateButtons.
    ShowPane(kTextBy, true);
    ShowPane(kTextEveryWay, true);
    LoadEmitter();
}

void CPropertiesPage::LoadEmitter()
{
    if (m_pEmitter == nullptr)
        return;
    {
        // Listening stops while the values go in. Otherwise a changed arrow value could come back
        // through ListenToMessage, which would write to the emitter and kill its particles in the
        // middle of loading.
        StStopListening quiet(this);
        auto* swatch = dynamic_cast<LColorSwatch*>(Control(kTint));
        if (swatch != nullptr)
            swatch->SetSwatchColor({ToSwatch(m_pEmitter->m_nTintR), ToSwatch(m_pEmitter->m_nTintG),
                                    ToSwatch(m_pEmitter->m_nTintB)});
        SetControl(kArrowsPreRun, m_pEmitter->m_nPreRun);
        SetField(kEditPreRun, m_pEmitter->m_nPreRun);
        // The X and Y fields are filled from what the arrows report, not from the emitter, so
        // arrows and field agree. The arrows are laid out for 1 to 1000, while the emitter may
        // hold 0 for points that are off.
        SetControl(kArrowsX, m_pEmitter->m_nPointsX);
        SetField(kEditX, Control(kArrowsX)->GetValue());
        SetControl(kArrowsY, m_pEmitter->m_nPointsY);
        SetField(kEditY, Control(kArrowsY)->GetValue());
        // A point has no direction or emission points to show, so only m_bPoints is cleared and
        // the two direction flags keep their previous values; UpdateButtons hides their boxes
        // anyway.
        if (m_pEmitter->m_nShape != kShapePoint)
            LoadFlags();
        else
            m_bPoints = 0;
    }
    UpdateButtons();
}

void CPropertiesPage::UpdateButtons()
{
    if (m_pEmitter == nullptr)
        return;
    StStopListening quiet(this);
    CEmitter& e = *m_pEmitter;
    SetControl(kInward, m_bInward);
    SetControl(kOutward, m_bOutward);
    SetControl(kPoints, m_bPoints);
    // A stage emitter keeps the shape it was placed with.
    for (PaneIDT id : kShapeRadios)
    {
        if (e.m_bInProject)
            Control(id)->Disable();
        else
            Control(id)->Enable();
    }
    // Drawing order and reset belong to the template, so emitters that point to the same template
    // share them. Without a template the boxes are cleared and the two order radios hidden.
    CEmitterType* type = Template();
    const bool ordered = type != nullptr && type->m_bOwnDrawOrder != 0;
    SetControl(kOrdered, ordered ? 1 : 0);
    ShowPane(kOrderFirst, ordered);
    ShowPane(kOrderLast, ordered);
    SetControl(kOrderFirst, type != nullptr && type->m_bDrawReversed == 0 ? 1 : 0);
    SetControl(kOrderLast, type != nullptr && type->m_bDrawReversed == 1 ? 1 : 0);
    SetControl(kReset, type != nullptr && type->m_bResetAddTime != 0 ? 1 : 0);

    const int shape = e.m_nShape;
    SetShapeRadios(shape);
    const bool point = shape == kShapePoint;
    const bool area = shape == kShapeArea;
    ShowPane(kTextEveryWay, point);
    for (PaneIDT id : {kPoints, kEditX, kArrowsX, kEditY, kArrowsY, kTextBy})
        ShowPane(id, !point);
    ShowPane(kInward, !point && !area);
    ShowPane(kOutward, !point && !area);
    // Narrows what the loop above has shown. With points off, the counts disappear; with points
    // on, a line shows only X, as in "5", while an area shows "5 by 3". The test of m_bPoints
    // relies on the flag being 0 for a point.
    if (!m_bPoints)
    {
        for (PaneIDT id : {kArrowsX, kEditX, kArrowsY, kEditY, kTextBy})
            ShowPane(id, false);
    }
    else if (!point)
    {
        ShowPane(kArrowsX, true);
        ShowPane(kEditX, true);
        for (PaneIDT id : {kArrowsY, kEditY, kTextBy})
            ShowPane(id, area);
    }
    // Only an area masks; any other shape drops the mask.
    if (!area && (e.m_bMask != 0 || e.m_arrMaskFiles.GetSize() > 0))
        e.ClearMaskData();
    ShowPane(kMask, area && e.m_bInProject != 0);
    ShowPane(kMaskOptions, e.m_bMask != 0);
    SetControl(kMask, e.m_bMask != 0 ? 1 : 0);
}

void CPropertiesPage::Kill() const
{
    if (m_pEmitter != nullptr)
        m_pEmitter->KillAllParticles();
}

void CPropertiesPage::ListenToMessage(MessageT message, void* ioParam)
{
    (void)ioParam;
    // Messages that arrive while the page's widget is hidden are dropped, so a control on a hidden
    // page cannot change the emitter.
    if (m_pEmitter == nullptr || GetWidget()->isHidden())
        return;
    CEmitter& e = *m_pEmitter;
    CEmitterType* type = Template();
    auto is = [message](PaneIDT id) { return message == static_cast<MessageT>(id); };
    if (is(kRadioPoint))
        OnRadioPoint();
    else if (is(kRadioLine))
        OnRadioLine();
    else if (is(kRadioEllipse))
        OnRadioEllipse();
    else if (is(kRadioArea))
        OnRadioArea();
    else if (is(kInward) || is(kOutward))
    {
        // The reference makes the assignment below land in the page's own flag. With inward on and
        // outward off, unchecking inward gives 0 and 0, so inward goes back to 1 and UpdateButtons
        // checks the box again.
        unsigned char& mine = is(kInward) ? m_bInward : m_bOutward;
        const unsigned char other = is(kInward) ? m_bOutward : m_bInward;
        mine = Control(is(kInward) ? kInward : kOutward)->GetValue() > 0 ? 1 : 0;
        // One of the two directions stays on.
        if (mine == 0 && other == 0)
            mine = 1;
        e.m_bEmitIn = m_bInward;
        e.m_bEmitOut = m_bOutward;
        Kill();
    }
    else if (is(kPoints))
    {
        m_bPoints = Control(kPoints)->GetValue() > 0 ? 1 : 0;
        if (m_bPoints)
        {
            // Switching points off stores 0 in the emitter but leaves the arrows alone, so
            // switching them on again brings back the earlier count: 5, off, on gives 5. The floor
            // of 1 matters because an X count of 0 would read as off at the next load. Y is taken
            // only for an area, the one shape that uses it.
            if (e.m_nShape == kShapeArea)
                e.m_nPointsY = std::max(1, Control(kArrowsY)->GetValue());
            e.m_nPointsX = std::max(1, Control(kArrowsX)->GetValue());
            StStopListening quiet(this);
            SetField(kEditX, e.m_nPointsX);
            SetField(kEditY, e.m_nPointsY);
        }
        else
            e.m_nPointsX = 0;
        Kill();
    }
    else if (is(kArrowsX) || is(kArrowsY))
    {
        const bool x = is(kArrowsX);
        (x ? e.m_nPointsX : e.m_nPointsY) = Control(x ? kArrowsX : kArrowsY)->GetValue();
        StStopListening quiet(this);
        SetField(x ? kEditX : kEditY, x ? e.m_nPointsX : e.m_nPointsY);
        Kill();
    }
    else if (is(kEditX) || is(kEditY) || is(kEditPreRun))
    {
        const PaneIDT field = is(kEditX) ? kEditX : is(kEditY) ? kEditY : kEditPreRun;
        const PaneIDT arrows = is(kEditX) ? kArrowsX : is(kEditY) ? kArrowsY : kArrowsPreRun;
        // This branch writes nothing to the emitter itself and keeps listening on purpose: the
        // changed arrows send their own message, and the arrows' branch stores the number.
        // Silencing the page here would leave typed values without effect.
        Control(arrows)->SetValue(Field(field)->GetValue());
        TypeEditValue(Field(field));
    }
    else if (is(kArrowsPreRun))
    {
        e.m_nPreRun = Control(kArrowsPreRun)->GetValue();
        StStopListening quiet(this);
        SetField(kEditPreRun, e.m_nPreRun);
    }
    else if (is(kTint))
    {
        if (auto* swatch = dynamic_cast<LColorSwatch*>(Control(kTint)))
        {
            // Components are a byte times 255, so 200 travels as 51000 and comes back as 200. A
            // full 65535 divides to 257, which FromSwatch limits to 255.
            const RGBColor c = swatch->GetSwatchColor();
            e.m_nTintR = FromSwatch(c.red);
            e.m_nTintG = FromSwatch(c.green);
            e.m_nTintB = FromSwatch(c.blue);
        }
    }
    else if (is(kOrdered))
    {
        if (type != nullptr)
            type->m_bOwnDrawOrder = Control(kOrdered)->GetValue() > 0 ? 1 : 0;
        Kill();
    }
    else if (is(kOrderFirst) || is(kOrderLast))
    {
        if (type != nullptr)
            type->m_bDrawReversed = is(kOrderLast) ? 1 : 0;
        Kill();
    }
    else if (is(kReset))
    {
        // The box shows the template's flag; it edits it too.
        if (type != nullptr)
            type->m_bResetAddTime = Control(kReset)->GetValue() > 0 ? 1 : 0;
    }
    else if (is(kMask))
        e.m_bMask = Control(kMask)->GetValue() > 0 ? 1 : 0;
    else if (is(kMaskOptions))
        RunMask();
    else
        return;
    // Reached after every handled message; an unknown one has returned above. The shape handlers
    // set only the radios and flags, so the visibility of the other controls depends on this call.
    UpdateButtons();
}

// Call it after the new shape is stored, since it compares oldShape with the emitter and sets the
// radios from it. Choosing the current shape again still calls CheckSaveEmitter but does not
// rebuild the tree. Without a dialog, only the radios and the preview are updated.
void CPropertiesPage::ShapeChanged(int oldShape)
{
    if (m_pDialog != nullptr)
    {
        m_pDialog->CheckSaveEmitter();
        if (oldShape != m_pEmitter->m_nShape)
            if (CTreeTable* tree = m_pDialog->HierarchyTable())
                tree->RebuildTree();
    }
    SetShapeRadios(m_pEmitter->m_nShape);
    m_pEmitter->AdjustPreviewShape(1.0f);
}

void CPropertiesPage::OnRadioPoint()
{
    {
        StStopListening quiet(this);
        const int old = m_pEmitter->m_nShape;
        m_pEmitter->m_nShape = kShapePoint;
        ShapeChanged(old);
        // Only the page's flag is cleared; m_nPointsX stays in the emitter. Going from a line with
        // 5 points to a point and back to a line lets LoadFlags find the 5 again.
        m_bPoints = 0;
    }
    Kill();
}

void CPropertiesPage::OnRadioLine()
{
    {
        StStopListening quiet(this);
        const int old = m_pEmitter->m_nShape;
        m_pEmitter->m_nShape = kShapeLine;
        ShapeChanged(old);
        LoadFlags();
    }
    Kill();
}

void CPropertiesPage::OnRadioEllipse()
{
    {
        StStopListening quiet(this);
        const int old = m_pEmitter->m_nShape;
        m_pEmitter->m_bCircle = 0;
        m_pEmitter->m_nShape = kShapeEllipse;
        ShapeChanged(old);
        LoadFlags();
    }
    Kill();
}

void CPropertiesPage::OnRadioArea()
{
    {
        StStopListening quiet(this);
        CEmitter& e = *m_pEmitter;
        const int old = e.m_nShape;
        e.m_fWidth = 50.0f;
        e.m_fHeight = 50.0f;
        e.m_nShape = kShapeArea;
        e.m_bCircle = 0;
        // Coming from a point or a line, the size gets a key of 50 at frame 0. An ellipse already
        // uses width and height, so its key at frame 0 is left as it is.
        if (old != kShapeEllipse)
        {
            e.AddDataKey(0, kEmWidth, 50.0f);
            e.AddDataKey(0, kEmHeight, 50.0f);
        }
        ShapeChanged(old);
        // The size is read back from the emitter after ShapeChanged and keyed at the current
        // frame, or at frame 0 when there is no global object. Changing a line at frame 30 thus
        // sets width and height keys at both 0 and 30.
        const int frame = Lv_GlobalExists() ? m_appSettings.m_nCurrentFrame : 0;
        e.AddDataKey(frame, kEmWidth, e.m_fWidth);
        e.AddDataKey(frame, kEmHeight, e.m_fHeight);
        LoadFlags();
        // An area needs a count in both directions. An X count carried over from a line is kept
        // and Y starts at 1, so 5 points become 5 by 1; emitter, arrows and field are set
        // together.
        if (e.m_nPointsX >= 1)
        {
            m_bPoints = 1;
            e.m_nPointsY = 1;
            SetControl(kArrowsY, 1);
            SetField(kEditY, 1);
        }
        else
            m_bPoints = 0;
    }
    Kill();
}

// When the dialog returns false, nothing is changed here. Otherwise the mask sequence restarts at
// its offset with no hold count, and the random array is rebuilt for the new settings.
void CPropertiesPage::RunMask()
{
    if (!Lv_RunAreaMaskDialog(*m_pEmitter, m_pDialog != nullptr ? m_pDialog->DialogPreview() : nullptr))
        return;
    CEmitter& e = *m_pEmitter;
    e.m_nMaskHoldCount = 0;
    e.m_nMaskIndex = e.m_nMaskOffset;
    e.BuildMaskRandomArray();
}
