/*
 * Edits how a layer's footage plays, using plain members as the go-between. FillFromLayer loads
 * them, InitDialog shows them, OnOK reads the controls back through TakeShownValues, and StoreInto
 * writes them to the layer. Frames and images count from 0 in the members and from 1 on screen.
 * Each number has a field and arrows; the arrows hold the value that counts, and ListenToMessage
 * copies typed numbers into them.
 */
#include "CBgImageDlg.h"

#include <algorithm>
#include <cstdio>

#include "CLayer.h"
#include "LControls.h"
#include "LDialogBox.h"
#include "LvUiTypes.h"
#include "UReanimator.h"
#include "ULayoutSpecs.h"

namespace
{
using D = CBgImageDlg;

SPaneSpec Label(QRect frame, const char* text, PaneIDT id = kPaneIDNone)
{
    return ULayoutSpecs::Pane(LvFourCC("stxt"), id, frame, text);
}

// A number field with its little arrows to the right.
void AddPair(SPaneSpec& d, const char* caption, int y, PaneIDT field, PaneIDT arrows, int min, int max)
{
    // The caption sits 2 pixels below the field's top to line up with its text: for y 124 the
    // caption is at 126, the field spans x 174 to 244 and the arrows start at 246.
    d.arrSubPanes.push_back(Label(QRect(20, y + 2, 150, 22), caption));
    SPaneSpec f = ULayoutSpecs::Pane(LvFourCC("etxt"), field, QRect(174, y, 70, 24));
    f.nFlags = kEditInteger;
    f.nMax = 6;
    d.arrSubPanes.push_back(f);
    SPaneSpec a = ULayoutSpecs::Pane(LvFourCC("larr"), arrows, QRect(246, y, 16, 24));
    a.nMin = min;
    a.nMax = max;
    a.nValue = min;
    d.arrSubPanes.push_back(a);
}

SPaneSpec Layout()
{
    using U = ULayoutSpecs;
    SPaneSpec d = U::Pane(LvFourCC("dlog"), kPaneIDNone, QRect(0, 0, 470, 360), "Layer Footage");
    d.arrSubPanes.push_back(Label(QRect(20, 20, 40, 22), "File:"));
    d.arrSubPanes.push_back(Label(QRect(64, 20, 386, 22), "", D::kPaneFileName));
    d.arrSubPanes.push_back(U::Pane(LvFourCC("push"), D::kPaneRemove, QRect(64, 50, 100, 28), "Remove"));
    d.arrSubPanes.push_back(
        U::Pane(LvFourCC("push"), D::kPaneReplace, QRect(172, 50, 100, 28), "Replace..."));
    d.arrSubPanes.push_back(Label(QRect(20, 92, 430, 22), "Sequence / Movie  ( 0 frames )", D::kPaneCaption));
    AddPair(d, "Start at project frame:", 124, D::kPaneStartField, D::kPaneStartArrows, 1, D::kMaxShownStart);
    AddPair(d, "First image:", 156, D::kPaneFirstField, D::kPaneFirstArrows, 1, D::kMaxImage);
    // The upper limit of 1 is only a placeholder; InitDialog raises it to the real number of
    // images.
    AddPair(d, "Last image:", 188, D::kPaneLastField, D::kPaneLastArrows, 1, 1);
    d.arrSubPanes.push_back(U::CheckBox(D::kPaneHold, QRect(20, 222, 250, 22), "Hold the last image"));
    AddPair(d, "Hold for frames:", 250, D::kPaneHoldField, D::kPaneHoldArrows, 0, D::kMaxImage);
    d.arrSubPanes.push_back(Label(QRect(270, 252, 180, 22), "(0: to the end)"));
    // The three radios share one group view, which switches the others off when one is turned on.
    SPaneSpec group = U::Pane(LvFourCC("rgpv"), LvFourCC("rgfm"), QRect(290, 124, 160, 90));
    group.arrSubPanes.push_back(Label(QRect(0, 0, 160, 22), "Fields:"));
    group.arrSubPanes.push_back(
        U::Pane(LvFourCC("rdbt"), D::kPaneWholeFrames, QRect(0, 24, 160, 22), "Whole frames"));
    group.arrSubPanes.push_back(
        U::Pane(LvFourCC("rdbt"), D::kPaneUpperField, QRect(0, 46, 160, 22), "Upper field"));
    group.arrSubPanes.push_back(
        U::Pane(LvFourCC("rdbt"), D::kPaneLowerField, QRect(0, 68, 160, 22), "Lower field"));
    d.arrSubPanes.push_back(std::move(group));
    U::AddOkCancel(d);
    return d;
}
} // namespace

void CBgImageDlg::RegisterLayout()
{
    UReanimator::RegisterLayout(kResID, Layout);
}

// Footage is either a movie or a list of files, and the frame count comes from whichever the layer
// has. The name shown is the first file's, or empty when there is none.
void CBgImageDlg::FillFromLayer(const CLayer& layer)
{
    m_nStartFrame = layer.m_nBgStart;
    m_bHold = layer.m_bBgHold != 0 ? 1 : 0;
    m_nHoldFrames = layer.m_nBgHoldFrames;
    m_nFieldMode = layer.m_nBgFields;
    m_strFileName = layer.m_arrBgFiles.GetSize() > 0 ? std::string(layer.m_arrBgFiles[0]) : std::string();
    m_nFrameCount = layer.m_hMovie ? layer.m_nMovieFrames : layer.m_nBgFileCount;
    // With one frame or none, the first and last image are left as they were, 0 in a fresh dialog.
    // With 10 files and an in point of -1 they become 0 and 9, shown as 1 and 10.
    if (m_nFrameCount > 1)
    {
        // An in point of -1 was never set: the whole footage.
        const bool set = layer.m_nBgIn != -1;
        m_nFirstImage = set ? layer.m_nBgIn : 0;
        m_nLastImage = set ? layer.m_nBgOut : m_nFrameCount - 1;
    }
}

// Copies the playing values only. The remove and replace flags stay in the dialog for the opener
// to act on.
void CBgImageDlg::StoreInto(CLayer& layer) const
{
    layer.m_nBgStart = m_nStartFrame;
    layer.m_bBgHold = m_bHold;
    layer.m_nBgFields = m_nFieldMode;
    layer.m_nBgIn = m_nFirstImage;
    layer.m_nBgOut = m_nLastImage;
    layer.m_nBgHoldFrames = m_nHoldFrames;
}

void CBgImageDlg::TakeShownValues(int shownStart, int shownFirst, int shownLast, int holdFrames)
{
    // The arrows reach further than what is accepted: a shown 10001 is stored as 10000, while
    // 10002 leaves the start untouched.
    if (shownStart - 1 <= kMaxStartFrame)
        m_nStartFrame = shownStart - 1;
    m_nFirstImage = shownFirst - 1 >= 0 && shownFirst - 1 <= kMaxImage ? shownFirst - 1 : 0;
    m_nLastImage = shownLast - 1;
    // A last image before the first falls back to 0, and the next test then resets the first as
    // well. Shown values 5 and 3 become 4 and 2, then 4 and 0, then 0 and 0.
    if (m_nLastImage > kMaxImage || m_nLastImage < m_nFirstImage)
        m_nLastImage = 0;
    if (m_nFirstImage > m_nLastImage)
        m_nFirstImage = 0;
    if (m_nLastImage > m_nFrameCount)
        m_nLastImage = 0;
    m_nHoldFrames = holdFrames;
}

// Listens to both halves, since either can start a change. InitDialog calls this once for each
// pair.
CBgImageDlg::SPair CBgImageDlg::FindPair(PaneIDT field, PaneIDT arrows)
{
    SPair pair{m_pDialog->FindRequiredPane<LEditText>(field), m_pDialog->FindRequiredPane<LControl>(arrows)};
    pair.pField->AddListener(this);
    pair.pArrows->AddListener(this);
    return pair;
}

void CBgImageDlg::ShowInPair(const SPair& pair, int value)
{
    StStopListening quiet(this);
    pair.pArrows->SetValue(value);
    // The field takes its number from the arrows, not from the argument, so both halves show the
    // same thing. The arrows' limits must therefore be set before this is called.
    pair.pField->SetValue(pair.pArrows->GetValue());
}

void CBgImageDlg::Enable(LPane* pane, bool enable)
{
    if (enable)
        pane->Enable();
    else
        pane->Disable();
}

// Finds the panes, sets the arrows' limits, shows the members and finally lets UpdateButtons set
// what depends on them.
void CBgImageDlg::InitDialog()
{
    m_pFileName = m_pDialog->FindRequiredPane<LPane>(kPaneFileName);
    m_pRemove = m_pDialog->FindRequiredPane<LControl>(kPaneRemove);
    m_pReplace = m_pDialog->FindRequiredPane<LControl>(kPaneReplace);
    m_pHold = m_pDialog->FindRequiredPane<LControl>(kPaneHold);
    m_start = FindPair(kPaneStartField, kPaneStartArrows);
    m_first = FindPair(kPaneFirstField, kPaneFirstArrows);
    m_last = FindPair(kPaneLastField, kPaneLastArrows);
    m_holdFrames = FindPair(kPaneHoldField, kPaneHoldArrows);
    const PaneIDT radios[3] = {kPaneWholeFrames, kPaneUpperField, kPaneLowerField};
    for (int i = 0; i < 3; ++i)
        m_pRadios[i] = m_pDialog->FindRequiredPane<LControl>(radios[i]);
    m_pCaption = m_pDialog->FindRequiredPane<LPane>(kPaneCaption);
    for (LControl* control : {m_pRemove, m_pReplace, m_pHold, m_pRadios[0], m_pRadios[1], m_pRadios[2]})
        control->AddListener(this);

    {
        StStopListening quiet(this);
        m_pHold->SetValue(m_bHold ? 1 : 0);
    }
    m_start.pArrows->SetMinValue(1);
    m_start.pArrows->SetMaxValue(kMaxShownStart);
    // With no footage the count is 0; the maximum stays at 1 so that it never drops below the
    // minimum.
    m_last.pArrows->SetMaxValue(std::max(1, m_nFrameCount));
    ShowInPair(m_start, m_nStartFrame + 1);
    ShowInPair(m_first, m_nFirstImage + 1);
    ShowInPair(m_last, m_nLastImage + 1);
    ShowInPair(m_holdFrames, m_nHoldFrames);
    m_pFileName->SetDescriptor(LvCutUtf8(m_strFileName, kMaxFileName));
    UpdateButtons();
}

void CBgImageDlg::UpdateButtons()
{
    {
        StStopListening quiet(this);
        // The mode comes from the layer and indexes an array of three, so it is limited first;
        // m_nFieldMode itself keeps its value. Muting stops the radio's message from calling this
        // method again.
        const int mode = std::clamp(m_nFieldMode, 0, 2);
        m_pRadios[mode]->SetValue(1);
    }
    char caption[64];
    std::snprintf(caption, sizeof caption, "Sequence / Movie  ( %d frames )", m_nFrameCount);
    m_pCaption->SetDescriptor(caption);
    Enable(m_pCaption, m_nFrameCount >= 2);
    Enable(m_holdFrames.pField, m_bHold != 0);
    Enable(m_holdFrames.pArrows, m_bHold != 0);
}

void CBgImageDlg::ListenToMessage(MessageT message, void*)
{
    if (m_pDialog == nullptr)
        return;
    // The arrows are set with the dialog listening, so their message runs the clicked branch,
    // which copies the arrows' number back to the field.
    const auto typed = [](const SPair& pair) {
        pair.pArrows->SetValue(pair.pField->GetValue());
        TypeEditValue(pair.pField);
    };
    const auto clicked = [this](const SPair& pair) {
        // Ends the exchange: unmuted, writing the field would count as typing and set the arrows
        // again.
        StStopListening quiet(this);
        pair.pField->SetValue(pair.pArrows->GetValue());
        pair.pField->Refresh();
    };
    switch (message)
    {
    case kPaneWholeFrames:
    case kPaneUpperField:
    case kPaneLowerField:
        // The radio turned off by the group says so too; only the one turned on counts.
        for (int i = 0; i < 3; ++i)
            if (static_cast<MessageT>(m_pRadios[i]->GetPaneID()) == message && m_pRadios[i]->GetValue() != 0)
            {
                m_nFieldMode = i;
                UpdateButtons();
            }
        break;
    case kPaneHold:
        m_bHold = m_pHold->GetValue() != 0 ? 1 : 0;
        UpdateButtons();
        break;
    case kPaneStartField:
        typed(m_start);
        break;
    case kPaneFirstField:
        typed(m_first);
        break;
    case kPaneLastField:
        typed(m_last);
        break;
    case kPaneHoldField:
        typed(m_holdFrames);
        break;
    case kPaneStartArrows:
        clicked(m_start);
        break;
    case kPaneFirstArrows:
        clicked(m_first);
        break;
    case kPaneLastArrows:
        clicked(m_last);
        break;
    case kPaneHoldArrows:
        clicked(m_holdFrames);
        break;
    case kPaneRemove:
        // Only notes the wish and changes the shown name; the layer is not touched while the
        // dialog is open.
        m_pFileName->SetDescriptor("none");
        m_bRemove = 1;
        break;
    case kPaneReplace:
        m_bRemove = 1;
        m_bReplace = 1;
        // Replace closes the dialog as OK does. The values are read first, while the controls
        // still exist, and then the result and running flag are set.
        OnOK();
        m_nResult = kDialogOK;
        m_bRunning = false;
        // The modal loop waits for a message to look at its running flag again.
        m_pDialog->ListenToMessage(msg_Nothing, nullptr);
        break;
    default:
        break;
    }
}

void CBgImageDlg::OnOK()
{
    // Reads the arrows and not the fields, because typed text has already been passed on to them.
    TakeShownValues(m_start.pArrows->GetValue(), m_first.pArrows->GetValue(), m_last.pArrows->GetValue(),
                    m_holdFrames.pArrows->GetValue());
}
