/*
 * Builds the dialog's layout in code, runs it on a private copy of the caller's settings and
 * writes the copy back only after OK. The media layer's codec table drives everything: its order
 * is the popup's order, and its flags decide what the quality row and the alpha note show.
 * InitDialog loads the controls, then each change of popup or slider passes through
 * ListenToMessage to ShowCodec, and OnOK reads the controls back into the copy.
 */
#include "CMovieCodecDlg.h"

#include <algorithm>

#include "LControls.h"
#include "LDialogBox.h"
#include "LvUiTypes.h"
#include "UReanimator.h"

namespace
{
// Indexed by slider value minus one, so the slider's range has to stay within 1 to 5; 3 shows
// "Normal".
constexpr const char* QUALITY_NAMES[] = {"Minimum", "Low", "Normal", "High", "Maximum"};

SPaneSpec CodecLayout()
{
    SPaneSpec d = LvMakePaneSpec(LvFourCC("dlog"), kPaneIDNone, QRect(0, 0, 420, 190), "Movie Compression");
    d.arrSubPanes.push_back(LvMakePaneSpec(LvFourCC("stxt"), kPaneIDNone, QRect(20, 22, 90, 22), "Codec:"));
    SPaneSpec popup = LvMakePaneSpec(LvFourCC("popb"), CMovieCodecDlg::kCodecPopup, QRect(112, 18, 280, 26));
    std::size_t count = 0;
    const lvmedia::MovieCodecInfo* codecs = lvmedia::MovieCodecs(&count);
    // Items follow the codec table's order, and popup values count from 1, so table entry 0 is
    // value 1. CodecIndex and CodecAt rely on this match.
    for (std::size_t i = 0; i < count; ++i)
        popup.arrItems.emplace_back(codecs[i].m_pszName);
    popup.nValue = 1;
    d.arrSubPanes.push_back(popup);
    d.arrSubPanes.push_back(
        LvMakePaneSpec(LvFourCC("stxt"), CMovieCodecDlg::kQualityCaption, QRect(20, 62, 90, 22), "Quality:"));
    SPaneSpec slider =
        LvMakePaneSpec(LvFourCC("slid"), CMovieCodecDlg::kQualitySlider, QRect(112, 60, 200, 24));
    slider.nMin = lvmedia::kMovieQualityMin;
    slider.nMax = lvmedia::kMovieQualityMax;
    slider.nValue = lvmedia::kMovieQualityDefault;
    d.arrSubPanes.push_back(slider);
    // This pane and the alpha note start without text; ShowCodec fills them in.
    d.arrSubPanes.push_back(
        LvMakePaneSpec(LvFourCC("stxt"), CMovieCodecDlg::kQualityValue, QRect(320, 62, 90, 22)));
    d.arrSubPanes.push_back(
        LvMakePaneSpec(LvFourCC("stxt"), CMovieCodecDlg::kAlphaNote, QRect(20, 100, 380, 22)));
    SPaneSpec cancel = LvMakePaneSpec(LvFourCC("push"), LvFourCC("canc"), QRect(220, 150, 88, 28), "Cancel");
    cancel.nMessage = msg_Cancel;
    cancel.nFlags = kButtonCancel;
    SPaneSpec ok = LvMakePaneSpec(LvFourCC("push"), LvFourCC("okay"), QRect(316, 150, 88, 28), "OK");
    ok.nMessage = msg_OK;
    ok.nFlags = kButtonDefault;
    d.arrSubPanes.push_back(cancel);
    d.arrSubPanes.push_back(ok);
    return d;
}

// A codec missing from the table gives 0, so the dialog opens on the first codec.
int CodecIndex(lvmedia::MovieCodec codec)
{
    std::size_t count = 0;
    const lvmedia::MovieCodecInfo* codecs = lvmedia::MovieCodecs(&count);
    for (std::size_t i = 0; i < count; ++i)
        if (codecs[i].m_eCodec == codec)
            return static_cast<int>(i);
    return 0;
}

const lvmedia::MovieCodecInfo& CodecAt(int index)
{
    std::size_t count = 0;
    const lvmedia::MovieCodecInfo* codecs = lvmedia::MovieCodecs(&count);
    // An index of -1 (popup value 0) is raised to 0 before the cast; as an unsigned number it
    // would be huge and clamp to the last codec instead. The table must hold at least one codec,
    // since count - 1 is the upper bound.
    return codecs[std::clamp<std::size_t>(static_cast<std::size_t>(std::max(index, 0)), 0, count - 1)];
}
} // namespace

void CMovieCodecDlg::RegisterLayout()
{
    UReanimator::RegisterLayout(kMovieCodecDialogID, CodecLayout);
}

bool CMovieCodecDlg::QualityApplies(lvmedia::MovieCodec codec)
{
    // A codec that is not in the table answers false, here and in KeepsAlpha.
    const lvmedia::MovieCodecInfo* info = lvmedia::FindMovieCodec(codec);
    return info != nullptr && info->m_bQuality;
}

bool CMovieCodecDlg::KeepsAlpha(lvmedia::MovieCodec codec)
{
    const lvmedia::MovieCodecInfo* info = lvmedia::FindMovieCodec(codec);
    return info != nullptr && info->m_bAlpha;
}

bool CMovieCodecDlg::Ask(LCommander* commander, SCompressorSettings& settings)
{
    RegisterLayout();
    CMovieCodecDlg dlg;
    // The whole struct is copied in and out, and the dialog changes only codec and quality, so the
    // other fields come back as they were.
    dlg.m_settings = settings;
    if (dlg.DoModal(commander, kMovieCodecDialogID) != kDialogOK)
        return false;
    settings = dlg.m_settings;
    return true;
}

void CMovieCodecDlg::InitDialog()
{
    auto* popup = m_pDialog->FindRequiredPane<LControl>(kCodecPopup);
    auto* slider = m_pDialog->FindRequiredPane<LControl>(kQualitySlider);
    m_pDialog->FindRequiredPane<LPane>(kQualityCaption);
    m_pDialog->FindRequiredPane<LPane>(kQualityValue);
    m_pDialog->FindRequiredPane<LPane>(kAlphaNote);
    popup->SetValue(CodecIndex(m_settings.eCodec) + 1);
    slider->SetValue(std::clamp(m_settings.nQuality, lvmedia::kMovieQualityMin, lvmedia::kMovieQualityMax));
    // Listening starts after both values are set, so setting them cannot reach ListenToMessage;
    // the one ShowCodec call below brings the texts into line.
    popup->AddListener(this);
    slider->AddListener(this);
    ShowCodec();
}

void CMovieCodecDlg::ShowCodec()
{
    const auto& codec = CodecAt(m_pDialog->FindRequiredPane<LControl>(kCodecPopup)->GetValue() - 1);
    auto* slider = m_pDialog->FindRequiredPane<LControl>(kQualitySlider);
    auto* caption = m_pDialog->FindRequiredPane<LPane>(kQualityCaption);
    auto* value = m_pDialog->FindRequiredPane<LPane>(kQualityValue);
    // The cast gives the list a single element type, which the loop needs to deduce it.
    for (LPane* pane : {static_cast<LPane*>(slider), caption, value})
    {
        if (codec.m_bQuality)
            pane->Enable();
        else
            pane->Disable();
    }
    value->SetDescriptor(codec.m_bQuality ? QUALITY_NAMES[slider->GetValue() - 1] : "Lossless");
    m_pDialog->FindRequiredPane<LPane>(kAlphaNote)
        ->SetDescriptor(codec.m_bAlpha ? "This codec keeps an alpha channel."
                                       : "This codec writes no alpha channel.");
}

void CMovieCodecDlg::ListenToMessage(MessageT message, void*)
{
    // The messages compared are the two controls' pane IDs; CodecLayout sets no nMessage of its
    // own for them.
    if (m_pDialog != nullptr && (message == kCodecPopup || message == kQualitySlider))
        ShowCodec();
}

void CMovieCodecDlg::OnOK()
{
    m_settings.eCodec = CodecAt(m_pDialog->FindRequiredPane<LControl>(kCodecPopup)->GetValue() - 1).m_eCodec;
    // The slider is read even while disabled, so the chosen quality is kept when a lossless codec
    // is picked.
    m_settings.nQuality = m_pDialog->FindRequiredPane<LControl>(kQualitySlider)->GetValue();
}
