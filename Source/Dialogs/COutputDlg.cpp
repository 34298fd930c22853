/*
 * Lays out the output options dialog and keeps its controls, its members and the stored settings
 * in step. InitDialog presets the panes from m_appSettings and from members the caller must have
 * set before; ListenToMessage then follows each change, and OnOK writes the range, alpha,
 * compression and additive choices back. Of a number field and its arrows, the arrows hold the
 * value that counts; the field feeds them and repeats them. For the size, CalcSizes stores what
 * CalcSize works out, and ShowSize then writes the caption and decides whether OK is enabled.
 */
#include "COutputDlg.h"

#include <algorithm>
#include <cstdio>

#include "CLineAdjDlg.h"
#include "LvGlobalRef.h"
#include "LvSettings.h"
#include "LControls.h"
#include "LDialogBox.h"
#include "UReanimator.h"
#include "ULayoutSpecs.h"

namespace
{
// The panes count frames from 1 and the settings from 0, so 1 to 10000 here is 0 to 9999 in
// m_appSettings.
constexpr int kMaxFrame = 10000;
constexpr int kMaxPercent = 1000;
constexpr int kThresholdSteps = 20;
constexpr size_t kMaxTitle = 127;
// Indexed by the quality slider's value minus 1, so the count of names must match the slider's
// range of 1 to 5.
constexpr const char* QUALITY_NAMES[] = {" Min.", " Low", " Normal", " High", " Max."};

SPaneSpec Label(QRect frame, const char* text, PaneIDT id = kPaneIDNone)
{
    return ULayoutSpecs::Pane(LvFourCC("stxt"), id, frame, text);
}

SPaneSpec Field(PaneIDT id, QRect frame)
{
    SPaneSpec f = ULayoutSpecs::Pane(LvFourCC("etxt"), id, frame);
    f.nFlags = kEditInteger;
    // Five characters are enough for the largest frame number, 10000; the size field shares this
    // limit although it needs only four.
    f.nMax = 5;
    return f;
}

SPaneSpec Arrows(PaneIDT id, QRect frame, int max)
{
    SPaneSpec a = ULayoutSpecs::Pane(LvFourCC("larr"), id, frame);
    a.nMin = 1;
    a.nMax = max;
    a.nValue = 1;
    return a;
}

SPaneSpec Slider(PaneIDT id, QRect frame, int min, int max)
{
    SPaneSpec s = ULayoutSpecs::Pane(LvFourCC("slid"), id, frame);
    s.nMin = min;
    s.nMax = max;
    s.nValue = min;
    return s;
}

SPaneSpec Group(PaneIDT id, QRect frame, const char* title)
{
    SPaneSpec g = ULayoutSpecs::Pane(LvFourCC("view"), id, frame);
    g.arrSubPanes.push_back(Label(QRect(0, 0, frame.width(), 20), title));
    return g;
}

SPaneSpec Button(PaneIDT id, QRect frame, const char* title)
{
    return ULayoutSpecs::Pane(LvFourCC("push"), id, frame, title);
}

SPaneSpec OutputLayout()
{
    using U = ULayoutSpecs;
    using D = COutputDlg;
    SPaneSpec d = U::Pane(LvFourCC("dlog"), kPaneIDNone, QRect(0, 0, 470, 440), "Output Options");

    d.arrSubPanes.push_back(Label(QRect(20, 20, 90, 22), "Start frame:"));
    d.arrSubPanes.push_back(Field(D::kStartField, QRect(112, 18, 70, 24)));
    d.arrSubPanes.push_back(Arrows(D::kStartArrows, QRect(184, 18, 16, 24), kMaxFrame));
    d.arrSubPanes.push_back(Label(QRect(220, 20, 80, 22), "End frame:"));
    d.arrSubPanes.push_back(Field(D::kEndField, QRect(302, 18, 70, 24)));
    d.arrSubPanes.push_back(Arrows(D::kEndArrows, QRect(374, 18, 16, 24), kMaxFrame));
    d.arrSubPanes.push_back(U::CheckBox(D::kSingleBox, QRect(112, 50, 300, 22), "Current frame only"));

    d.arrSubPanes.push_back(Label(QRect(20, 86, 90, 22), "Size:"));
    d.arrSubPanes.push_back(Field(D::kSizeField, QRect(112, 84, 56, 24)));
    d.arrSubPanes.push_back(Arrows(D::kSizeArrows, QRect(170, 84, 16, 24), kMaxPercent));
    d.arrSubPanes.push_back(Label(QRect(192, 86, 20, 22), "%"));
    // Two lines: a frame cut from the stage says which part and why.
    d.arrSubPanes.push_back(Label(QRect(216, 78, 240, 40), "(0 x 0)", D::kSizeCaption));

    SPaneSpec compress = Group(D::kCompressGroup, QRect(20, 120, 430, 84), "Image options");
    compress.arrSubPanes.push_back(U::CheckBox(D::kCompressBox, QRect(10, 24, 300, 22), "Compress"));
    // This box sends a message that differs from its pane ID, and ListenToMessage switches on the
    // message, not on the ID.
    compress.arrSubPanes.back().nMessage = D::kCompressMessage;
    compress.arrSubPanes.push_back(Label(QRect(10, 54, 90, 22), "JPEG quality:", D::kQualityCaption));
    compress.arrSubPanes.push_back(Slider(D::kQualitySlider, QRect(104, 52, 200, 24), 1, 5));
    compress.arrSubPanes.push_back(Label(QRect(312, 54, 100, 22), " Max.", D::kQualityValue));
    d.arrSubPanes.push_back(std::move(compress));

    SPaneSpec alpha = Group(D::kAlphaGroup, QRect(20, 212, 430, 116), "Alpha channel");
    alpha.arrSubPanes.push_back(U::CheckBox(D::kAlphaBox, QRect(10, 24, 200, 22), "Save alpha channel"));
    alpha.arrSubPanes.push_back(U::CheckBox(D::kRemoveBlackBox, QRect(220, 24, 200, 22), "Remove black"));
    alpha.arrSubPanes.push_back(Label(QRect(10, 54, 90, 22), "Threshold:", D::kThresholdCaption));
    alpha.arrSubPanes.push_back(Slider(D::kThresholdSlider, QRect(104, 52, 200, 24), 0, kThresholdSteps));
    alpha.arrSubPanes.push_back(Label(QRect(312, 54, 60, 22), "0%", D::kThresholdValue));
    alpha.arrSubPanes.push_back(
        U::CheckBox(D::kAdditiveBox, QRect(10, 84, 400, 22), "Additive particles add no alpha"));
    d.arrSubPanes.push_back(std::move(alpha));

    // Four lines: a hand-off names the stage, both pane sizes and what does not apply.
    d.arrSubPanes.push_back(Label(QRect(20, 330, 430, 68), "", D::kWhoWritesNote));
    d.arrSubPanes.push_back(Button(D::kLineAdjustButton, QRect(20, 400, 110, 28), "Line Adjust..."));
    d.arrSubPanes.push_back(Button(D::kBackButton, QRect(140, 400, 80, 28), "Back"));
    U::AddOkCancel(d);
    return d;
}

void ShowIf(LPane* pane, bool show)
{
    if (show)
        pane->Show();
    else
        pane->Hide();
}

void EnableIf(LPane* pane, bool enable)
{
    if (enable)
        pane->Enable();
    else
        pane->Disable();
}
} // namespace

// The stored alpha choice is only a starting value: the caller may change it before the dialog
// opens, and InitDialog drops it when the output allows no alpha.
COutputDlg::COutputDlg()
{
    if (Lv_GlobalExists())
        m_bSaveAlpha = m_appSettings.m_bOutputAlpha;
}

void COutputDlg::RegisterLayout()
{
    UReanimator::RegisterLayout(kResID, OutputLayout);
}

bool COutputDlg::RunLineAdjust(LCommander* commander)
{
    CLineAdjDlg dlg;
    dlg.m_nHorizontal = m_appSettings.m_nOutputAdjustX;
    dlg.m_nVertical = m_appSettings.m_nOutputAdjustY;
    dlg.m_bHorizontalOn = m_appSettings.m_bOutputAdjustW;
    dlg.m_bVerticalOn = m_appSettings.m_bOutputAdjustH;
    if (dlg.DoModal(commander, CLineAdjDlg::kResID) != kDialogOK)
        return false;
    m_appSettings.m_nOutputAdjustX = dlg.m_nHorizontal;
    m_appSettings.m_nOutputAdjustY = dlg.m_nVertical;
    m_appSettings.m_bOutputAdjustW = dlg.m_bHorizontalOn;
    m_appSettings.m_bOutputAdjustH = dlg.m_bVerticalOn;
    return true;
}

// The order is scale, limit to the pane, then cut to even. A 1010 x 638 stage at 50% gives 505 x
// 319; with a pane 400 wide that becomes 400 x 319, and with an even-size codec 400 x 318. Cutting
// last also evens a size that came from an odd pane limit.
COutputDlg::SOutputSize COutputDlg::CalcSize(bool handOff, const std::string& evenSizeCodec, int stageWidth,
                                             int stageHeight, int maxWidth, int maxHeight, int percent)
{
    // A hand-off keeps these values: neither the percentage nor the pane limit touches them, but
    // the even cut below still does.
    SOutputSize size{stageWidth, stageHeight};
    if (!handOff)
    {
        // The whole pixels the stage covers at that size: a frame taller or wider would hold a
        // row or column of background where the stage shows a picture.
        size.nWidth =
            std::min(static_cast<int>(static_cast<long long>(stageWidth) * percent / 100), maxWidth);
        // The product is taken in long long because a large stage times up to 1000 percent can
        // pass the range of int. The division drops the fraction: 333 at 50% gives 166.
        size.nHeight =
            std::min(static_cast<int>(static_cast<long long>(stageHeight) * percent / 100), maxHeight);
    }
    // Only what the codec needs is cut, from the right and the bottom, as LvRender cuts it.
    if (!evenSizeCodec.empty())
    {
        // The remainder is 0 or 1 for a positive size, so 505 becomes 504 and 504 stays. A size of
        // 1 becomes 0, which leaves nothing to write.
        size.nWidth -= size.nWidth % 2;
        size.nHeight -= size.nHeight % 2;
    }
    // Zero or negative stage and pane sizes all end as 0, the one value that SizeWritable and
    // SizeCaption need to recognise.
    size.nWidth = std::max(size.nWidth, 0);
    size.nHeight = std::max(size.nHeight, 0);
    return size;
}

// Compares the size from CalcSize with the uncut stage at that percentage and explains a
// difference. A 1920 x 1080 stage at 100% in a 1010 x 640 pane, with no codec named, gives "(1010
// x 640) the top left of 1920 x 1080: the window shows no more".
std::string COutputDlg::SizeCaption(bool handOff, const std::string& evenSizeCodec, int stageWidth,
                                    int stageHeight, int maxWidth, int maxHeight, int percent)
{
    const SOutputSize size =
        CalcSize(handOff, evenSizeCodec, stageWidth, stageHeight, maxWidth, maxHeight, percent);
    char text[200];
    std::snprintf(text, sizeof text, "(%d x %d)", size.nWidth, size.nHeight);
    std::string caption = text;
    // This is the stage at the percentage before the pane limit and the even cut, worked out as in
    // CalcSize so that the two can be compared.
    const long long pictureWidth = handOff ? stageWidth : static_cast<long long>(stageWidth) * percent / 100;
    const long long pictureHeight =
        handOff ? stageHeight : static_cast<long long>(stageHeight) * percent / 100;
    // Nothing was cut and there is something to write, so the plain size is enough.
    if (size.nWidth >= pictureWidth && size.nHeight >= pictureHeight && size.nWidth > 0 && size.nHeight > 0)
        return caption;
    const bool byWindow = !handOff && (pictureWidth > maxWidth || pictureHeight > maxHeight);
    // The size after the pane limit but before the even cut. A final size still below it can only
    // come from the codec: 505 shown and 504 written sets byCodec.
    const long long shownWidth = handOff ? pictureWidth : std::min<long long>(pictureWidth, maxWidth);
    const long long shownHeight = handOff ? pictureHeight : std::min<long long>(pictureHeight, maxHeight);
    const bool byCodec = size.nWidth < shownWidth || size.nHeight < shownHeight;
    std::string why;
    if (byWindow)
        why = "the window shows no more";
    // Both reasons can hold at once; they are then joined with a semicolon, the window first.
    if (byCodec)
        why += std::string(why.empty() ? "" : "; ") + evenSizeCodec + " needs an even width and height";
    // This replaces the reasons found above, since neither the window nor the codec matters when
    // scaling alone leaves nothing: a stage 1 pixel high at 50% gives 0.
    if (pictureWidth <= 0 || pictureHeight <= 0)
        why = "the stage at that size covers no whole pixel";
    // Also reached when the codec takes the last row: a 3 x 1 stage at 100% becomes 2 x 0, and the
    // reason then names the codec.
    if (size.nWidth <= 0 || size.nHeight <= 0)
    {
        std::snprintf(text, sizeof text, " nothing to write: ");
        return caption + text + why;
    }
    std::snprintf(text, sizeof text, " the top left of %lld x %lld: ", pictureWidth, pictureHeight);
    return caption + text + why;
}

// Reads the result of the last CalcSizes, so that must run first; before it both sizes are 0 and
// the answer is no.
bool COutputDlg::SizeWritable() const
{
    return m_nOutWidth > 0 && m_nOutHeight > 0;
}

std::string COutputDlg::WhoWritesNote(bool handOff, const std::string& handOffWhy)
{
    if (!handOff)
        return "Lumivora writes this output itself, drawing each frame on the stage.";
    return "LvRender writes this output" +
           (handOffWhy.empty() ? std::string(", as asked") : ": " + handOffWhy) +
           ". Size, Line Adjust... and the image options do not apply.";
}

// The codec name counts only for a movie; for other outputs an empty name is passed even if the
// member is set. ShowSize applies the same condition, and the two must stay alike or the caption
// would describe another size than the one stored.
void COutputDlg::CalcSizes()
{
    const SOutputSize size =
        CalcSize(m_bHandOff != 0, m_bMovie ? m_strEvenSizeCodec : std::string(), m_nStageWidth,
                 m_nStageHeight, m_nMaxWidth, m_nMaxHeight, m_nSizePercent);
    m_nOutWidth = size.nWidth;
    m_nOutHeight = size.nHeight;
}

template <class T>
T* COutputDlg::Find(PaneIDT id, bool listen)
{
    T* pane = m_pDialog->FindRequiredPane<T>(id);
    // The test is made at compile time because plain panes have no AddListener to call. For such a
    // type, listen has no effect.
    if constexpr (std::is_base_of_v<LBroadcaster, T>)
        if (listen)
            pane->AddListener(this);
    return pane;
}

// The caller's flags, stage and pane sizes, percentage, codec name and title must be set before
// this runs, since the first size and caption are worked out here. Presetting a control can run
// its case in ListenToMessage, so all pane pointers are found before the first value is set.
void COutputDlg::InitDialog()
{
    // Paired controls set each other while they are preset; the dialog listens from the start
    // so each pair ends in step.
    m_pStartArrows = Find<LControl>(kStartArrows, true);
    m_pEndArrows = Find<LControl>(kEndArrows, true);
    m_pEndField = Find<LEditText>(kEndField, true);
    m_pStartField = Find<LEditText>(kStartField, true);
    m_pSingleBox = Find<LControl>(kSingleBox, true);
    m_pCompressGroup = Find<LView>(kCompressGroup, false);
    m_pQualityCaption = Find<LPane>(kQualityCaption, false);
    m_pQualitySlider = Find<LControl>(kQualitySlider, true);
    m_pQualityValue = Find<LPane>(kQualityValue, false);
    m_pCompressBox = Find<LControl>(kCompressBox, true);
    m_pAlphaGroup = Find<LView>(kAlphaGroup, false);
    m_pAlphaBox = Find<LControl>(kAlphaBox, true);
    m_pRemoveBlackBox = Find<LControl>(kRemoveBlackBox, true);
    m_pThresholdValue = Find<LPane>(kThresholdValue, false);
    m_pThresholdCaption = Find<LPane>(kThresholdCaption, false);
    m_pThresholdSlider = Find<LControl>(kThresholdSlider, true);
    // Nothing else on the dialog depends on this box, so it has no listener; OnOK reads it
    // directly.
    m_pAdditiveBox = Find<LControl>(kAdditiveBox, false);
    m_pSizeCaption = Find<LPane>(kSizeCaption, false);
    m_pSizeArrows = Find<LControl>(kSizeArrows, true);
    m_pSizeField = Find<LEditText>(kSizeField, true);
    auto* lineAdjust = Find<LControl>(kLineAdjustButton, true);
    Find<LControl>(kBackButton, true);

    // LvRender writes every frame at the stage's size with its own encoder settings: what it
    // cannot be told is not offered.
    if (m_bHandOff)
    {
        // Cleared before the quality and compression parts below read them; this overwrites what
        // the caller allowed.
        m_bQualityAllowed = 0;
        m_bCompressAllowed = 0;
    }
    EnableIf(lineAdjust, !m_bHandOff);
    Find<LPane>(kWhoWritesNote, false)->SetDescriptor(WhoWritesNote(m_bHandOff != 0, m_strHandOffWhy));

    m_pStartArrows->SetMinValue(1);
    m_pStartArrows->SetMaxValue(kMaxFrame);
    m_pEndArrows->SetMinValue(1);
    m_pEndArrows->SetMaxValue(kMaxFrame);
    // The settings count from 0: a stored start of 0 is shown as 1, and OnOK takes the 1 off
    // again. The end field is not set here; it follows its arrows through the kEndArrows case.
    m_pStartArrows->SetValue(m_appSettings.m_nOutputStart + 1);
    m_pStartField->SetValue(m_appSettings.m_nOutputStart + 1);
    m_pEndArrows->SetValue(m_appSettings.m_nOutputEnd + 1);

    m_bSingleFrame = m_appSettings.m_bSingleImage;
    if (m_bMovie)
    {
        // A movie always takes a range, so the stored single-image setting is ignored for it.
        m_pSingleBox->Disable();
        m_bSingleFrame = 0;
    }
    // A single frame means the current one, shown counted from 1. The end controls are turned off
    // because OnOK makes the end equal to the start.
    if (m_bSingleFrame)
    {
        m_pSingleBox->SetValue(1);
        m_pEndField->Disable();
        m_pEndArrows->Disable();
        m_pStartArrows->SetValue(m_appSettings.m_nCurrentFrame + 1);
    }
    else if (m_pEndArrows->GetValue() < m_pStartArrows->GetValue())
        m_pStartArrows->SetValue(m_pEndArrows->GetValue());

    // Where no quality can be chosen, the slider and its text show the highest step.
    if (!m_bQualityAllowed)
        m_nQuality = 5;
    m_pQualitySlider->SetValue(m_nQuality);
    // The index comes from the slider's own value and is clamped, so an m_nQuality outside 1 to 5
    // cannot reach past the table.
    m_pQualityValue->SetDescriptor(QUALITY_NAMES[std::clamp(m_pQualitySlider->GetValue(), 1, 5) - 1]);
    EnableIf(m_pQualitySlider, m_bQualityAllowed != 0);
    EnableIf(m_pQualityCaption, m_bQualityAllowed != 0);

    m_bCompress = m_bCompressAllowed && m_appSettings.m_bCompressTiff;
    m_pCompressBox->SetValue(m_bCompress);
    EnableIf(m_pCompressBox, m_bCompressAllowed != 0);
    // The group holds both the compress box and the quality slider, so it stays enabled while
    // either one applies.
    EnableIf(m_pCompressGroup, m_bCompressAllowed || m_bQualityAllowed);

    m_bSaveAlpha = m_bSaveAlpha && m_bAlphaAllowed;
    EnableIf(m_pAlphaBox, m_bAlphaAllowed != 0);
    EnableIf(m_pAlphaGroup, m_bAlphaAllowed != 0);
    // Setting the box can run the kAlphaBox case, which writes m_bSaveAlpha. The copy keeps the
    // wanted value and puts it back afterwards.
    const unsigned char saveAlpha = m_bSaveAlpha;
    m_pAlphaBox->SetValue(saveAlpha);
    m_bSaveAlpha = saveAlpha;

    // The setting is a fraction that runs the other way from the percentage shown: 0.95 gives 100
    // - 95 = 5%. The added 0.5 rounds, so a float just under 95 does not turn into 6%. A setting
    // of 0.5 gives 50, which the slider then holds to 20.
    m_nThreshold = 100 - static_cast<int>(100.0f * m_appSettings.m_fAlphaThreshold + 0.5f);
    m_pThresholdSlider->SetMinValue(0);
    m_pThresholdSlider->SetMaxValue(kThresholdSteps);
    m_pThresholdSlider->SetValue(m_nThreshold);
    // The slider kept its value in range; the caption and the result follow it.
    m_nThreshold = m_pThresholdSlider->GetValue();
    m_pThresholdValue->SetDescriptor(std::to_string(m_nThreshold) + "%");

    m_pRemoveBlackBox->SetValue(m_bRemoveBlack);
    m_pAdditiveBox->SetValue(m_appSettings.m_bCnia ? 1 : 0);
    ShowAlphaOptions(m_bSaveAlpha != 0);

    m_pSizeArrows->SetMinValue(1);
    m_pSizeArrows->SetMaxValue(kMaxPercent);
    CalcSizes();
    m_pSizeArrows->SetValue(m_nSizePercent);
    {
        // Without this, setting the field could send its number back to the arrows through the
        // kSizeField case.
        StStopListening quiet(this);
        m_pSizeField->SetValue(m_nSizePercent);
    }
    ShowSize();
    EnableIf(m_pSizeArrows, !m_bHandOff);
    EnableIf(m_pSizeField, !m_bHandOff);

    m_pDialog->SetDescriptor(m_strTitle.substr(0, kMaxTitle));
}

void COutputDlg::ShowAlphaOptions(bool show)
{
    // The casts give the braced list a single element type; a mix of LPane and LControl pointers
    // would not compile here.
    for (LPane* pane : {m_pThresholdValue, m_pThresholdCaption, static_cast<LPane*>(m_pThresholdSlider),
                        static_cast<LPane*>(m_pRemoveBlackBox), static_cast<LPane*>(m_pAdditiveBox)})
        ShowIf(pane, show);
}

// The caption is worked out afresh, but OK follows the stored size, so CalcSizes has to be called
// before this whenever the percentage changes.
void COutputDlg::ShowSize()
{
    m_pSizeCaption->SetDescriptor(SizeCaption(m_bHandOff != 0, m_bMovie ? m_strEvenSizeCodec : std::string(),
                                              m_nStageWidth, m_nStageHeight, m_nMaxWidth, m_nMaxHeight,
                                              m_nSizePercent));
    // A frame of no pixels cannot be written: the caption says why, and OK waits for a size
    // that gives one.
    EnableIf(m_pDialog->FindRequiredPane<LControl>(kOKButton), SizeWritable());
}

// Turning the single frame on moves the start to the current frame; turning it off keeps that
// start unless it lies past the end. With start 12 and end 5, the start drops to 5, so the range
// is never left reversed here.
void COutputDlg::SetSingleFrame(bool single)
{
    m_bSingleFrame = single ? 1 : 0;
    EnableIf(m_pEndField, !single);
    EnableIf(m_pEndArrows, !single);
    if (single)
        m_pStartArrows->SetValue(m_appSettings.m_nCurrentFrame + 1);
    else if (m_pEndArrows->GetValue() < m_pStartArrows->GetValue())
    {
        m_pStartArrows->SetValue(m_pEndArrows->GetValue());
        m_pStartField->SetValue(m_pEndArrows->GetValue());
    }
}

void COutputDlg::ListenToMessage(MessageT message, void* ioParam)
{
    if (m_pDialog == nullptr)
        return;
    // Senders must pass a pointer to a 32-bit integer. A null pointer counts as 0, which the check
    // box cases read as off.
    const int value = ioParam != nullptr ? *static_cast<const std::int32_t*>(ioParam) : 0;
    // A typed number only goes to the arrows; the arrows' own case then stores what has to be
    // stored. The field is passed to TypeEditValue last, after the arrows' case may have written
    // to it.
    const auto keepTyping = [](LEditText* field, LControl* arrows) {
        arrows->SetValue(field->GetValue());
        TypeEditValue(field);
    };
    switch (message)
    {
    case kStartArrows: {
        // The field must not answer here: it would set the arrows again, and the two would keep
        // calling each other.
        StStopListening quiet(this);
        m_pStartField->SetValue(m_pStartArrows->GetValue());
        break;
    }
    case kStartField:
        keepTyping(m_pStartField, m_pStartArrows);
        break;
    case kEndArrows: {
        StStopListening quiet(this);
        m_pEndField->SetValue(m_pEndArrows->GetValue());
        break;
    }
    case kEndField:
        keepTyping(m_pEndField, m_pEndArrows);
        break;
    case kSingleBox:
        SetSingleFrame(value > 0);
        break;
    case kCompressMessage:
        m_bCompress = value > 0 ? 1 : 0;
        break;
    case kQualitySlider:
        m_pQualityValue->SetDescriptor(QUALITY_NAMES[std::clamp(value, 1, 5) - 1]);
        break;
    case kAlphaBox:
        m_bSaveAlpha = value > 0 ? 1 : 0;
        ShowAlphaOptions(m_bSaveAlpha != 0);
        break;
    case kRemoveBlackBox:
        m_bRemoveBlack = value > 0 ? 1 : 0;
        break;
    case kThresholdSlider:
        m_nThreshold = value;
        m_pThresholdValue->SetDescriptor(std::to_string(value) + "%");
        break;
    case kSizeArrows: {
        // The clamp keeps the percentage at 1 or more even when the message carried no value. The
        // size must be worked out before ShowSize, and the field is written last with listening
        // stopped.
        m_nSizePercent = std::clamp(value, 1, kMaxPercent);
        CalcSizes();
        ShowSize();
        StStopListening quiet(this);
        m_pSizeField->SetValue(m_nSizePercent);
        break;
    }
    case kSizeField:
        keepTyping(m_pSizeField, m_pSizeArrows);
        break;
    case kLineAdjustButton:
        RunLineAdjust(m_pDialog);
        break;
    case kBackButton:
        // Back leaves by way of the Cancel button. The flag is set before the click, because the
        // click may end the dialog and the flag is how the caller tells the two apart.
        m_bBack = 1;
        m_pDialog->FindRequiredPane<LControl>(kCancelButton)->SimulateHotSpotClick();
        break;
    default:
        break;
    }
}

void COutputDlg::OnOK()
{
    m_appSettings.m_nOutputStart = m_pStartArrows->GetValue() - 1;
    // An end before the start becomes a range of one frame: start 12 and end 5 are stored as 11
    // and 11.
    m_appSettings.m_nOutputEnd = std::max(m_appSettings.m_nOutputStart, m_pEndArrows->GetValue() - 1);
    m_nQuality = m_pQualitySlider->GetValue();
    m_bSaveAlpha = m_pAlphaBox->GetValue() > 0 ? 1 : 0;
    // Reverses the conversion in InitDialog: 5% is stored as 0.95. With alpha off the stored
    // threshold stays, since its slider was hidden.
    if (m_bSaveAlpha)
        m_appSettings.m_fAlphaThreshold = static_cast<float>(100 - m_nThreshold) / 100.0f;
    m_appSettings.m_bOutputAlpha = m_bSaveAlpha;
    m_appSettings.m_bSingleImage = m_bSingleFrame;
    // The end arrows were disabled and may still hold an old value, so the start decides.
    if (m_bSingleFrame)
        m_appSettings.m_nOutputEnd = m_appSettings.m_nOutputStart;
    m_appSettings.m_bCompressTiff = m_bCompress;
    m_appSettings.m_bCnia = m_pAdditiveBox->GetValue() > 0 ? 1 : 0;
}
