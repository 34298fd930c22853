/*
 * Lets the user pick a scale factor for the stage and keeps the factor field, the width field, the
 * width arrows and the height field in step. An edit of the factor recomputes both sides; an edit
 * of the width, typed or stepped, recomputes the factor and then the height. Since each field's
 * handler writes to the others, three flags stop these writes from coming back as new edits:
 * m_bUpdating guards the factor field, m_bBusy the width field and m_bArrowsQuiet the arrows. The
 * project size must be set before DoInit, and m_fScale holds the result that Ask returns.
 */
#include "CScaleProjectDlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CDialog.h"
#include "LControls.h"
#include "LException.h"
#include "LvProjectScaling.h"
#include "ULayoutSpecs.h"
#include "UReanimator.h"
#include "URegistrar.h"

namespace
{
// The longest factor text read; the rest of a longer entry is ignored.
constexpr std::size_t kMaxFactorText = 32;

SPaneSpec ScaleProjectLayout()
{
    using U = ULayoutSpecs;
    SPaneSpec d = U::Pane(CScaleProjectDlg::class_ID, kPaneIDNone, QRect(0, 0, 380, 250), "Scale Project");
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), CScaleProjectDlg::kPaneSize, QRect(20, 16, 340, 22)));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(20, 54, 110, 22), "Scale factor:"));
    SPaneSpec factor = U::Pane(LvFourCC("etxt"), CScaleProjectDlg::kPaneFactor, QRect(134, 50, 90, 26));
    factor.nFlags = kEditNumber;
    // The field gets the same limit that OnEnChangeEditScalefactor applies when it cuts the text.
    factor.nMax = static_cast<int>(kMaxFactorText);
    d.arrSubPanes.push_back(std::move(factor));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), CScaleProjectDlg::kPaneUndo, QRect(232, 54, 140, 22)));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(20, 90, 110, 22), "New width:"));
    SPaneSpec width = U::Pane(LvFourCC("etxt"), CScaleProjectDlg::kPaneWidth, QRect(134, 86, 70, 26));
    width.nFlags = kEditUnsignedInteger;
    width.nMax = 5;
    d.arrSubPanes.push_back(std::move(width));
    d.arrSubPanes.push_back(
        U::Pane(LvFourCC("larr"), CScaleProjectDlg::kPaneWidthArrows, QRect(206, 86, 16, 26)));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(20, 126, 110, 22), "New height:"));
    SPaneSpec height = U::Pane(LvFourCC("etxt"), CScaleProjectDlg::kPaneHeight, QRect(134, 122, 70, 26));
    height.nFlags = kEditUnsignedInteger;
    height.nMax = 5;
    d.arrSubPanes.push_back(std::move(height));
    d.arrSubPanes.push_back(
        U::Pane(LvFourCC("stxt"), CScaleProjectDlg::kPaneHistory, QRect(20, 160, 350, 22)));
    U::AddOkCancel(d);
    return d;
}

std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A side times the factor, cut toward zero and kept within what the fields can show.
int Scaled(int side, double factor)
{
    // The clamp comes before the cast because converting a double outside the range of int is
    // undefined; 1e9 still fits. A side of 333 at factor 1.5 gives 499.5 and so 499.
    return static_cast<int>(std::clamp(std::trunc(side * factor), 0.0, 1e9));
}
} // namespace

CScaleProjectDlg::CScaleProjectDlg(const SPaneSpec& spec, LCommander* super) : LDialogBox(spec, super) {}

void CScaleProjectDlg::Register()
{
    static bool bDone = false;
    if (bDone)
        return;
    bDone = true;
    URegistrar::RegisterClass<CScaleProjectDlg>(class_ID);
    UReanimator::RegisterLayout(kResID, ScaleProjectLayout);
}

LEditText* CScaleProjectDlg::Field(PaneIDT id) const
{
    // FindRequiredPane is called on a non-const object, so the const is cast away here to let
    // const methods look up fields.
    return const_cast<CScaleProjectDlg*>(this)->FindRequiredPane<LEditText>(id);
}

double CScaleProjectDlg::MaxFactor() const
{
    // Asks for a factor far larger than a stage could take, so that what comes back is the limit
    // itself.
    return Lv_ClampScaleFactor(1e12, m_nWidth, m_nHeight);
}

void CScaleProjectDlg::DoInit()
{
    auto* arrows = FindRequiredPane<LControl>(kPaneWidthArrows);
    m_fScale = 1.0;
    // Setting the range can alter the arrows' value. The flag makes ListenToMessage ignore a
    // message about that, which would otherwise overwrite the width field.
    m_bArrowsQuiet = 1;
    arrows->SetMinValue(kMinArrowWidth);
    arrows->SetMaxValue(kMaxArrowWidth);
    m_bArrowsQuiet = 0;
    char size[96];
    std::snprintf(size, sizeof size, "Current Project Size: %d x %d", m_nWidth, m_nHeight);
    FindRequiredPane<LPane>(kPaneSize)->SetDescriptor(size);
    FindRequiredPane<LPane>(kPaneHistory)->SetDescriptor(m_bClearsHistory ? kHistoryWarning : "");
    // With m_bUpdating set, a change message from this SetText only refreshes the undo label. The
    // direct call below then fills the width, the arrows and the height once.
    m_bUpdating = 1;
    Field(kPaneFactor)->SetText(Format("%0.4f", m_fScale));
    m_bUpdating = 0;
    OnEnChangeEditScalefactor();
    UpdateLabels();
    // Cleared last: m_bBusy starts at 1, so width messages sent while the fields are being filled
    // do not recalculate the factor.
    m_bBusy = 0;
}

void CScaleProjectDlg::ListenToMessage(MessageT message, void* ioParam)
{
    if (message == kPaneFactor)
        OnEnChangeEditScalefactor();
    else if (message == kPaneWidth)
        OnEnChangeEditWidth();
    else if (message == kPaneWidthArrows)
    {
        // Only a step made by the user is copied to the width field. A value set by the code finds
        // one of the flags up and is dropped.
        if (!m_bArrowsQuiet && !m_bBusy)
        {
            Field(kPaneWidth)->SetValue(FindRequiredPane<LControl>(kPaneWidthArrows)->GetValue());
            OnEnChangeEditWidth();
        }
    }
    else
        LDialogBox::ListenToMessage(message, ioParam);
}

void CScaleProjectDlg::UpdateLabels()
{
    // The inverse of the factor: 1.25 shows 0.80000.
    FindRequiredPane<LPane>(kPaneUndo)->SetDescriptor(Format("(use %0.5f to undo)", 1.0 / m_fScale));
}

void CScaleProjectDlg::OnEnChangeEditScalefactor()
{
    if (m_bUpdating)
    {
        UpdateLabels();
        return;
    }
    const std::string text = Field(kPaneFactor)->GetText().substr(0, kMaxFactorText);
    const double typed = std::strtod(text.c_str(), nullptr);
    // Text that is no number reads as 0 and also ends here. The factor becomes the minimum, while
    // the width and height fields keep what they showed, and the user's text is not replaced
    // during typing.
    if (!(typed >= kMinScaleFactor)) // also a NaN
    {
        m_fScale = kMinScaleFactor;
        UpdateLabels();
        return;
    }
    m_fScale = std::min(typed, MaxFactor());
    // The old value is restored afterwards instead of 0, because DoInit calls this while m_bBusy
    // is still 1 and needs it to stay so. A stage of 800 x 600 at factor 1.5 shows 1200 and 900.
    const unsigned char wasBusy = m_bBusy;
    m_bBusy = 1;
    const int width = Scaled(m_nWidth, m_fScale);
    m_bArrowsQuiet = 1;
    FindRequiredPane<LControl>(kPaneWidthArrows)->SetValue(width);
    m_bArrowsQuiet = 0;
    Field(kPaneWidth)->SetValue(width);
    Field(kPaneHeight)->SetValue(Scaled(m_nHeight, m_fScale));
    m_bBusy = wasBusy;
    UpdateLabels();
}

void CScaleProjectDlg::OnEnChangeEditWidth()
{
    if (m_bBusy)
        return;
    const int width = Field(kPaneWidth)->GetValue();
    // The arrows have their own range, so a typed width outside it could be changed by them. The
    // flag keeps such a value from being written back over the typed text.
    m_bArrowsQuiet = 1;
    FindRequiredPane<LControl>(kPaneWidthArrows)->SetValue(width);
    m_bArrowsQuiet = 0;
    // A width of 0 or one beyond the stage's limits must not become a factor that empties or
    // overflows the stage.
    m_fScale = std::clamp(static_cast<double>(width) / std::max(m_nWidth, 1), kMinScaleFactor,
                          std::max(kMinScaleFactor, MaxFactor()));
    // m_fScale keeps its full precision because the rounded text is not read back. For a stage 768
    // wide, a typed 1000 gives 1.302083..., shown as 1.3021, and the scaling uses the longer
    // value.
    m_bUpdating = 1;
    Field(kPaneFactor)->SetText(Format("%0.4f", m_fScale));
    m_bUpdating = 0;
    UpdateLabels();
    Field(kPaneHeight)->SetValue(Scaled(m_nHeight, m_fScale));
}

bool CScaleProjectDlg::Ask(LCommander* commander, int width, int height, double& factor, bool bClearsHistory)
{
    class CRun : public CDialog
    {
    public:
        CRun(int width, int height, double& factor, bool bClearsHistory)
            : m_nWidth(width), m_nHeight(height), m_fFactor(factor), m_bClearsHistory(bClearsHistory)
        {
        }
        void InitDialog() override
        {
            CScaleProjectDlg* dlg = Dialog();
            dlg->m_nWidth = m_nWidth;
            dlg->m_nHeight = m_nHeight;
            dlg->m_bClearsHistory = m_bClearsHistory ? 1 : 0;
            dlg->DoInit();
        }
        // The caller's factor is written only here, so after Cancel it still has its old value.
        void OnOK() override { m_fFactor = Dialog()->m_fScale; }

    private:
        CScaleProjectDlg* Dialog() const
        {
            auto* dlg = dynamic_cast<CScaleProjectDlg*>(m_pDialog);
            if (dlg == nullptr)
                throw LException(err_NilPointer, "scale project dialog");
            return dlg;
        }
        int m_nWidth;
        int m_nHeight;
        double& m_fFactor;
        bool m_bClearsHistory;
    };
    // The class and layout must be registered before DoModal builds the dialog from kResID.
    Register();
    CRun run(width, height, factor, bClearsHistory);
    return run.DoModal(commander, kResID) == kDialogOK;
}
