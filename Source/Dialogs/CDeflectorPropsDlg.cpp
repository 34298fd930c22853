/*
 * Builds the deflector dialog's layout in code and keeps its controls and the deflector in step.
 * Creation finds the panes and attaches the listener; the opener then sets m_pDeflector and calls
 * DoInit, which fills the controls silently. From then on each slider or check box message is
 * written straight into the deflector, with positions and stored floats converted by one fixed
 * step per slider. The name takes another route: it is left in its field until GetName is called.
 */
#include "CDeflectorPropsDlg.h"

#include "CDeflector.h"
#include "LControls.h"
#include "LException.h"
#include "LvUiTypes.h"
#include "UReanimator.h"
#include "URegistrar.h"
#include "ULayoutSpecs.h"

namespace
{
SPaneSpec Slider(PaneIDT id, QRect frame)
{
    SPaneSpec s = ULayoutSpecs::Pane(LvFourCC("slid"), id, frame);
    s.nMax = CDeflectorPropsDlg::kSliderMax;
    return s;
}

SPaneSpec Layout()
{
    using U = ULayoutSpecs;
    using D = CDeflectorPropsDlg;
    SPaneSpec d = U::Pane(D::class_ID, kPaneIDNone, QRect(0, 0, 400, 250), "Deflector Properties");
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(20, 22, 100, 22), "Name:"));
    SPaneSpec name = U::Pane(LvFourCC("etxt"), D::kPaneName, QRect(124, 20, 256, 24));
    name.nMax = static_cast<std::int32_t>(D::kMaxName);
    d.arrSubPanes.push_back(name);
    const struct
    {
        PaneIDT id;
        const char* caption;
        const char* low;
        const char* high;
    } SLIDERS[] = {{D::kPaneBounce, "Bounce:", "0", "2"},
                   {D::kPaneHit, "Hit probability:", "0", "1"},
                   {D::kPaneThickness, "Thickness:", "0", "90"}};
    // Rows are 34 apart, so the sliders sit at 60, 94 and 128, and y leaves the loop at 162 for
    // the check box.
    int y = 60;
    for (const auto& s : SLIDERS)
    {
        d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(20, y + 2, 100, 22), s.caption));
        d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(124, y + 2, 24, 22), s.low));
        d.arrSubPanes.push_back(Slider(s.id, QRect(150, y, 196, 24)));
        d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(352, y + 2, 30, 22), s.high));
        y += 34;
    }
    d.arrSubPanes.push_back(U::CheckBox(D::kPaneVisible, QRect(124, y, 256, 22), "Visible"));
    U::AddOkCancel(d);
    return d;
}

void RequireDeflector(const CDeflector* deflector)
{
    if (deflector == nullptr)
        throw LException(err_NilPointer, "the dialog's deflector");
}
} // namespace

// Adding a half before the truncating cast rounds to the nearest step for values from zero up.
// With a step of 3, a thickness of 10 gives 3.83 and so position 3, which SliderValue turns into
// 9.
int CDeflectorPropsDlg::SliderPosition(float value, float step)
{
    return static_cast<int>(value / step + 0.5f);
}

float CDeflectorPropsDlg::SliderValue(int position, float step)
{
    return static_cast<float>(position) * step;
}

CDeflectorPropsDlg::CDeflectorPropsDlg(const SPaneSpec& spec, LCommander* super) : LDialogBox(spec, super) {}

CDeflectorPropsDlg::~CDeflectorPropsDlg() = default;

void CDeflectorPropsDlg::Register()
{
    URegistrar::RegisterClass<CDeflectorPropsDlg>(class_ID);
    UReanimator::RegisterLayout(kResID, Layout);
}

// The name field gets no listener, as its text is fetched by GetName. The other four report here
// from now on, before a deflector need be set, which is why ListenToMessage checks the pointer in
// each case.
void CDeflectorPropsDlg::FinishCreateSelf()
{
    LDialogBox::FinishCreateSelf();
    m_pBounce = FindRequiredPane<LControl>(kPaneBounce);
    m_pHit = FindRequiredPane<LControl>(kPaneHit);
    m_pThickness = FindRequiredPane<LControl>(kPaneThickness);
    m_pVisible = FindRequiredPane<LControl>(kPaneVisible);
    m_pName = FindRequiredPane<LEditText>(kPaneName);
    for (LControl* control : {m_pBounce, m_pHit, m_pThickness, m_pVisible})
        control->AddListener(this);
    for (LControl* slider : {m_pBounce, m_pHit, m_pThickness})
    {
        slider->SetMinValue(0);
        slider->SetMaxValue(kSliderMax);
    }
}

void CDeflectorPropsDlg::DoInit()
{
    RequireDeflector(m_pDeflector);
    // The controls show the values without writing them back: a value between two steps stays
    // exactly as stored until its slider is moved.
    StStopListening quiet(this);
    m_pBounce->SetValue(SliderPosition(m_pDeflector->m_fBounce, kBounceStep));
    m_pHit->SetValue(SliderPosition(m_pDeflector->m_fProbability, kHitStep));
    m_pThickness->SetValue(SliderPosition(m_pDeflector->m_fThickness, kThicknessStep));
    m_pName->SetText(LvCutUtf8(static_cast<const char*>(m_pDeflector->m_strName), kMaxName));
    m_pVisible->SetValue(m_pDeflector->m_bVisible != 0 ? 1 : 0);
}

// Gives an empty string when the name field has not been found yet.
std::string CDeflectorPropsDlg::GetName() const
{
    return m_pName != nullptr ? LvCutUtf8(m_pName->GetText(), kMaxName) : std::string();
}

// The stored value is rebuilt from the position, so a value between two steps snaps to a step once
// its slider moves. The cases break instead of returning, so the base class gets these messages
// too.
void CDeflectorPropsDlg::ListenToMessage(MessageT message, void* ioParam)
{
    switch (message)
    {
    case kPaneBounce:
        RequireDeflector(m_pDeflector);
        m_pDeflector->m_fBounce = SliderValue(m_pBounce->GetValue(), kBounceStep);
        break;
    case kPaneHit:
        RequireDeflector(m_pDeflector);
        m_pDeflector->m_fProbability = SliderValue(m_pHit->GetValue(), kHitStep);
        break;
    case kPaneThickness:
        RequireDeflector(m_pDeflector);
        m_pDeflector->m_fThickness = SliderValue(m_pThickness->GetValue(), kThicknessStep);
        break;
    case kPaneVisible:
        RequireDeflector(m_pDeflector);
        m_pDeflector->m_bVisible = m_pVisible->GetValue() > 0 ? 1 : 0;
        break;
    default:
        break;
    }
    LDialogBox::ListenToMessage(message, ioParam);
}
