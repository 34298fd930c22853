/*
 * Describes the line adjustment dialog in code and keeps its controls and the four public values
 * in step. RegisterLayout must have run before DoModal is given kResID, because the dialog is
 * built by that ID. InitDialog then puts the values into the controls and starts listening, and
 * from there ListenToMessage copies each change back into the fields. OK and Cancel do not pass
 * through the listener's cases; they end the loop in CDialog::DoModal.
 */
#include "CLineAdjDlg.h"

#include <algorithm>
#include <string>

#include "LControls.h"
#include "LDialogBox.h"
#include "UReanimator.h"

namespace
{
// The range is symmetric around zero, from -2 to 2, and InitDialog sets the same limits again on
// the live controls.
SPaneSpec Arrows(PaneIDT id, QRect frame)
{
    SPaneSpec a = LvMakePaneSpec(LvFourCC("larr"), id, frame);
    a.nMin = -CLineAdjDlg::kMaxShift;
    a.nMax = CLineAdjDlg::kMaxShift;
    return a;
}

SPaneSpec Button(PaneIDT id, QRect frame, const char* title, MessageT message, std::uint32_t flags)
{
    SPaneSpec b = LvMakePaneSpec(LvFourCC("push"), id, frame, title);
    b.nMessage = message;
    b.nFlags = flags;
    return b;
}

// QRect takes x, y, width and height. The arrows are 26 high and start 2 above the 22 high texts,
// so both are centred on the same line: 20 + 13 = 22 + 11 = 33. The second row repeats the first
// 40 pixels lower, and a control moved in one row has to move in the other as well.
SPaneSpec LineAdjustLayout()
{
    using D = CLineAdjDlg;
    SPaneSpec d = LvMakePaneSpec(LvFourCC("dlog"), kPaneIDNone, QRect(0, 0, 390, 250), "Line Adjustment");
    d.arrSubPanes.push_back(
        LvMakePaneSpec(LvFourCC("stxt"), kPaneIDNone, QRect(20, 22, 172, 22), "Horizontal shift (+ right):"));
    d.arrSubPanes.push_back(
        LvMakePaneSpec(LvFourCC("stxt"), D::kHorizontalValue, QRect(196, 22, 30, 22), "0"));
    d.arrSubPanes.push_back(Arrows(D::kHorizontalArrows, QRect(228, 20, 16, 26)));
    d.arrSubPanes.push_back(
        LvMakePaneSpec(LvFourCC("cbox"), D::kHorizontalBox, QRect(260, 22, 120, 22), "Adjust width"));
    d.arrSubPanes.push_back(
        LvMakePaneSpec(LvFourCC("stxt"), kPaneIDNone, QRect(20, 62, 172, 22), "Vertical shift (+ up):"));
    d.arrSubPanes.push_back(LvMakePaneSpec(LvFourCC("stxt"), D::kVerticalValue, QRect(196, 62, 30, 22), "0"));
    d.arrSubPanes.push_back(Arrows(D::kVerticalArrows, QRect(228, 60, 16, 26)));
    d.arrSubPanes.push_back(
        LvMakePaneSpec(LvFourCC("cbox"), D::kVerticalBox, QRect(260, 62, 120, 22), "Adjust height"));
    // What a shift does, and that it needs its box: without the box it is kept but not used.
    d.arrSubPanes.push_back(LvMakePaneSpec(LvFourCC("stxt"), kPaneIDNone, QRect(20, 100, 350, 92),
                                           "The output's frame is read that many pixels right of or above "
                                           "the stage, so the picture in it moves left or down. Save "
                                           "Output uses a shift only while its \"Adjust width\" or "
                                           "\"Adjust height\" box is ticked; the box also widens the "
                                           "stage's border by a pixel."));
    d.arrSubPanes.push_back(
        Button(LvFourCC("canc"), QRect(190, 206, 88, 28), "Cancel", msg_Cancel, kButtonCancel));
    d.arrSubPanes.push_back(Button(LvFourCC("okay"), QRect(286, 206, 88, 28), "OK", msg_OK, kButtonDefault));
    return d;
}
} // namespace

void CLineAdjDlg::RegisterLayout()
{
    UReanimator::RegisterLayout(kResID, LineAdjustLayout);
}

// The clamp changes the fields themselves, not just what is shown: a stored 5 becomes 2, and after
// OK the caller reads 2 even if no arrow was touched.
void CLineAdjDlg::InitDialog()
{
    m_pHorizontalArrows = m_pDialog->FindRequiredPane<LControl>(kHorizontalArrows);
    m_pVerticalArrows = m_pDialog->FindRequiredPane<LControl>(kVerticalArrows);
    m_pHorizontalValue = m_pDialog->FindRequiredPane<LPane>(kHorizontalValue);
    m_pVerticalValue = m_pDialog->FindRequiredPane<LPane>(kVerticalValue);
    m_pHorizontalBox = m_pDialog->FindRequiredPane<LControl>(kHorizontalBox);
    m_pVerticalBox = m_pDialog->FindRequiredPane<LControl>(kVerticalBox);

    // A stored value out of the arrows' range would be shown as one the arrows cannot reach.
    m_nHorizontal = std::clamp(m_nHorizontal, -kMaxShift, kMaxShift);
    m_nVertical = std::clamp(m_nVertical, -kMaxShift, kMaxShift);
    for (LControl* arrows : {m_pHorizontalArrows, m_pVerticalArrows})
    {
        arrows->SetMinValue(-kMaxShift);
        arrows->SetMaxValue(kMaxShift);
    }
    m_pHorizontalArrows->SetValue(m_nHorizontal);
    m_pVerticalArrows->SetValue(m_nVertical);
    m_pHorizontalBox->SetValue(m_bHorizontalOn ? 1 : 0);
    m_pVerticalBox->SetValue(m_bVerticalOn ? 1 : 0);
    m_pHorizontalValue->SetDescriptor(std::to_string(m_nHorizontal));
    m_pVerticalValue->SetDescriptor(std::to_string(m_nVertical));

    // Listening starts after the controls show the values, so presetting them changes nothing.
    for (LControl* control : {m_pHorizontalArrows, m_pVerticalArrows, m_pHorizontalBox, m_pVerticalBox})
        control->AddListener(this);
}

// The cases compare the message with pane IDs, so a control is heard only if it broadcasts its own
// ID as its message.
void CLineAdjDlg::ListenToMessage(MessageT message, void*)
{
    // DoModal sets m_pDialog to null once the dialog is gone, but the control pointers keep their
    // old values, so they must not be used past this test.
    if (m_pDialog == nullptr)
        return;
    switch (message)
    {
    case kHorizontalArrows:
        m_nHorizontal = m_pHorizontalArrows->GetValue();
        m_pHorizontalValue->SetDescriptor(std::to_string(m_nHorizontal));
        m_pHorizontalValue->Refresh();
        break;
    case kVerticalArrows:
        m_nVertical = m_pVerticalArrows->GetValue();
        m_pVerticalValue->SetDescriptor(std::to_string(m_nVertical));
        m_pVerticalValue->Refresh();
        break;
    case kHorizontalBox:
        // A click stores exactly 0 or 1. A box that is never clicked leaves the field with the
        // byte the caller put there.
        m_bHorizontalOn = m_pHorizontalBox->GetValue() != 0 ? 1 : 0;
        break;
    case kVerticalBox:
        m_bVerticalOn = m_pVerticalBox->GetValue() != 0 ? 1 : 0;
        break;
    default:
        break;
    }
}
