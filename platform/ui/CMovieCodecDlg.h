#pragma once
// The movie codec dialog: which of the media layer's codecs writes a movie and at which
// quality, with a note on whether the codec keeps an alpha channel. Lumivora's output and
// LvRender's window both use it; the settings travel in the compressor-settings format.

#include "CDialog.h"
#include "CompressorSettings.h"
#include "LListener.h"

constexpr ResIDT kMovieCodecDialogID = 32003;

class CMovieCodecDlg : public CDialog, public LListener
{
public:
    static constexpr PaneIDT kCodecPopup = LvFourCC("codc");
    static constexpr PaneIDT kQualitySlider = LvFourCC("cqsl");
    static constexpr PaneIDT kQualityCaption = LvFourCC("cqst");
    static constexpr PaneIDT kQualityValue = LvFourCC("cqvl");
    static constexpr PaneIDT kAlphaNote = LvFourCC("calp");

    static void RegisterLayout();

    // Runs the dialog on settings; OK stores the choice there and answers true, Cancel leaves
    // them as they were.
    static bool Ask(LCommander* commander, SCompressorSettings& settings);

    // The codec's quality steps apply, and whether it keeps alpha, as the dialog shows them.
    static bool QualityApplies(lvmedia::MovieCodec codec);
    static bool KeepsAlpha(lvmedia::MovieCodec codec);

    void InitDialog() override;
    void OnOK() override;
    void ListenToMessage(MessageT message, void* ioParam) override;

    SCompressorSettings m_settings;

private:
    void ShowCodec();
};
