// The output options (view resource 137): frame range or one frame, size, JPEG quality,
// compression and the alpha channel of one render output, shown after its file was chosen.
// OK writes the range, alpha, compression and single-frame settings into m_app; the caller
// reads the rest from the members.
#pragma once

#include <string>

#include "CDialog.h"
#include "LListener.h"

class LControl;
class LEditText;
class LPane;
class LView;

class COutputDlg : public CDialog, public LListener
{
public:
    // The toolkit's save-changes question already holds 137.
    static constexpr ResIDT kResID = 1137;

    static constexpr PaneIDT kStartArrows = LvFourCC("star");
    static constexpr PaneIDT kStartField = LvFourCC("stfr");
    static constexpr PaneIDT kEndArrows = LvFourCC("enar");
    static constexpr PaneIDT kEndField = LvFourCC("enfr");
    static constexpr PaneIDT kSingleBox = LvFourCC("sing");
    static constexpr PaneIDT kCompressGroup = LvFourCC("bxco");
    static constexpr PaneIDT kCompressBox = LvFourCC("chec");
    static constexpr MessageT kCompressMessage = LvFourCC("ckec");
    static constexpr PaneIDT kQualityCaption = LvFourCC("stqu");
    static constexpr PaneIDT kQualitySlider = LvFourCC("sldq");
    static constexpr PaneIDT kQualityValue = LvFourCC("stqv");
    static constexpr PaneIDT kAlphaGroup = LvFourCC("bxac");
    static constexpr PaneIDT kAlphaBox = LvFourCC("alph");
    static constexpr PaneIDT kRemoveBlackBox = LvFourCC("rmbl");
    static constexpr PaneIDT kThresholdValue = LvFourCC("stpc");
    static constexpr PaneIDT kThresholdCaption = LvFourCC("stsh");
    static constexpr PaneIDT kThresholdSlider = LvFourCC("slds");
    static constexpr PaneIDT kAdditiveBox = LvFourCC("chni");
    static constexpr PaneIDT kSizeCaption = LvFourCC("stsz");
    static constexpr PaneIDT kSizeArrows = LvFourCC("zmar");
    static constexpr PaneIDT kSizeField = LvFourCC("zmtx");
    static constexpr PaneIDT kLineAdjustButton = LvFourCC("adfr");
    static constexpr PaneIDT kWhoWritesNote = LvFourCC("stwh");
    static constexpr PaneIDT kBackButton = LvFourCC("bnbk");
    static constexpr PaneIDT kCancelButton = LvFourCC("canc");
    static constexpr PaneIDT kOKButton = LvFourCC("okay");

    COutputDlg();

    static void RegisterLayout();

    // The line adjustment dialog on m_app's four adjustment values, stored back only after
    // its OK (then true). A hand-off offers no adjustment: LvRender reads back no stage.
    static bool RunLineAdjust(LCommander* commander);

    struct SOutputSize
    {
        int nWidth = 0, nHeight = 0;
    };
    // The output size shown for a stage drawn at percent: a hand-off writes the whole stage;
    // otherwise no more than the whole pixels the stage covers at that size, at most the
    // pane's visible size (width and height limited each on its own). evenSizeCodec names a
    // movie codec that takes only even sizes (empty for any other output): its odd width or
    // height loses one column or row. A frame smaller than the stage drawn holds the stage's
    // top-left part.
    static SOutputSize CalcSize(bool handOff, const std::string& evenSizeCodec, int stageWidth,
                                int stageHeight, int maxWidth, int maxHeight, int percent);
    // The size caption: the size written and, when it is less than the stage drawn at
    // percent, which part is written and why, or why nothing can be.
    static std::string SizeCaption(bool handOff, const std::string& evenSizeCodec, int stageWidth,
                                   int stageHeight, int maxWidth, int maxHeight, int percent);
    // The size has pixels to write; OK is offered only then.
    bool SizeWritable() const;
    void CalcSizes();

    // The dialog's one line on who writes the output: Lumivora from its stage, or LvRender, then
    // why (handOffWhy: empty when the user asked for LvRender) and which settings do not apply.
    static std::string WhoWritesNote(bool handOff, const std::string& handOffWhy);

    void InitDialog() override;
    void OnOK() override;
    void ListenToMessage(MessageT message, void* ioParam) override;

    unsigned char m_bAlphaAllowed = 0;
    unsigned char m_bQualityAllowed = 0;
    unsigned char m_bSaveAlpha = 0;
    unsigned char m_bMovie = 0;
    unsigned char m_bSingleFrame = 0;
    unsigned char m_bRemoveBlack = 1;
    unsigned char m_bCompressAllowed = 0;
    unsigned char m_bCompress = 0;
    unsigned char m_bHandOff = 0;
    unsigned char m_bBack = 0;
    int m_nQuality = 5;
    int m_nSizePercent = 50;
    int m_nOutWidth = 0, m_nOutHeight = 0;
    int m_nStageWidth = 0, m_nStageHeight = 0;
    int m_nMaxWidth = 0, m_nMaxHeight = 0;
    int m_nThreshold = 0;
    std::string m_strTitle;
    // Why the output goes to LvRender, when it was not asked for: "the 1920 x 1080 stage at 100%
    // does not fit in the stage pane (1010 x 640)".
    std::string m_strHandOffWhy;
    // The movie codec's name when it takes only even sizes; empty otherwise.
    std::string m_strEvenSizeCodec;

private:
    template <class T>
    T* Find(PaneIDT id, bool listen);
    void ShowAlphaOptions(bool show);
    void ShowSize();
    void SetSingleFrame(bool single);

    LEditText* m_pEndField = nullptr;
    LEditText* m_pStartField = nullptr;
    LControl* m_pSingleBox = nullptr;
    LControl* m_pStartArrows = nullptr;
    LControl* m_pEndArrows = nullptr;
    LView* m_pCompressGroup = nullptr;
    LControl* m_pCompressBox = nullptr;
    LPane* m_pQualityCaption = nullptr;
    LPane* m_pQualityValue = nullptr;
    LControl* m_pQualitySlider = nullptr;
    LView* m_pAlphaGroup = nullptr;
    LControl* m_pRemoveBlackBox = nullptr;
    LControl* m_pAlphaBox = nullptr;
    LPane* m_pThresholdValue = nullptr;
    LPane* m_pThresholdCaption = nullptr;
    LControl* m_pThresholdSlider = nullptr;
    LControl* m_pAdditiveBox = nullptr;
    LPane* m_pSizeCaption = nullptr;
    LControl* m_pSizeArrows = nullptr;
    LEditText* m_pSizeField = nullptr;
};
