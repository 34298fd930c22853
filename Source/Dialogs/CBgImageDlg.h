// How a layer's footage plays (view resource 135): the project frame it starts at, the first
// and last image used, whether the last image is held and for how long, and which video
// field is shown; Remove drops the footage, Replace drops it and asks for another file. The
// stage view fills the members from the layer and copies them back after OK. The value
// rules (OnOK's) live in TakeShownValues, which needs no window.
#pragma once

#include <string>

#include "CDialog.h"
#include "LListener.h"

class CLayer;
class LControl;
class LEditText;
class LPane;

class CBgImageDlg : public CDialog, public LListener
{
public:
    static constexpr ResIDT kResID = 135;
    static constexpr PaneIDT kPaneFileName = LvFourCC("pted");
    static constexpr PaneIDT kPaneRemove = LvFourCC("remv");
    static constexpr PaneIDT kPaneReplace = LvFourCC("repl");
    static constexpr PaneIDT kPaneHold = LvFourCC("hold");
    static constexpr PaneIDT kPaneStartField = LvFourCC("stfr");
    static constexpr PaneIDT kPaneStartArrows = LvFourCC("frar");
    static constexpr PaneIDT kPaneFirstField = LvFourCC("edss");
    static constexpr PaneIDT kPaneFirstArrows = LvFourCC("spss");
    static constexpr PaneIDT kPaneLastField = LvFourCC("edse");
    static constexpr PaneIDT kPaneLastArrows = LvFourCC("spse");
    static constexpr PaneIDT kPaneHoldField = LvFourCC("edhf");
    static constexpr PaneIDT kPaneHoldArrows = LvFourCC("sphf");
    static constexpr PaneIDT kPaneWholeFrames = LvFourCC("rdfo");
    static constexpr PaneIDT kPaneUpperField = LvFourCC("rdfu");
    static constexpr PaneIDT kPaneLowerField = LvFourCC("rdfl");
    static constexpr PaneIDT kPaneCaption = LvFourCC("msbg");
    static constexpr std::size_t kMaxFileName = 127;
    // Shown (1-based) limits: the start arrows' range, the largest start frame OK accepts, and
    // the largest image OK accepts.
    static constexpr int kMaxShownStart = 30000;
    static constexpr int kMaxStartFrame = 10000;
    static constexpr int kMaxImage = 30000;

    static void RegisterLayout();

    // The opener's side: the members from a layer's footage, and back after OK.
    void FillFromLayer(const CLayer& layer);
    void StoreInto(CLayer& layer) const;

    // OnOK's rules on the values the arrows show (1-based start, first and last image; hold
    // frames as stored). A start beyond what is accepted keeps the start the dialog opened
    // with.
    void TakeShownValues(int shownStart, int shownFirst, int shownLast, int holdFrames);

    void InitDialog() override;
    void OnOK() override;
    void ListenToMessage(MessageT message, void* ioParam) override;
    void UpdateButtons();

    std::string m_strFileName;
    unsigned char m_bRemove = 0;
    unsigned char m_bReplace = 0;
    unsigned char m_bHold = 1;
    int m_nStartFrame = 0;
    int m_nFirstImage = 0;
    int m_nLastImage = 0;
    int m_nHoldFrames = 0;
    int m_nFieldMode = 0;
    int m_nFrameCount = 0;

private:
    // A field and its little arrows edit one number together.
    struct SPair
    {
        LEditText* pField = nullptr;
        LControl* pArrows = nullptr;
    };
    SPair FindPair(PaneIDT field, PaneIDT arrows);
    void ShowInPair(const SPair& pair, int value);
    static void Enable(LPane* pane, bool enable);

    LPane* m_pFileName = nullptr;
    LControl* m_pRemove = nullptr;
    LControl* m_pReplace = nullptr;
    LControl* m_pHold = nullptr;
    SPair m_start, m_first, m_last, m_holdFrames;
    LControl* m_pRadios[3] = {};
    LPane* m_pCaption = nullptr;
};
