// The graph editor's small dialogs: how Scale scales the keys (view resource 134), the graph's
// zoom levels (160), a typed value or frame (169) and a typed position (168).
#pragma once

#include "CDialog.h"
#include "LDialogBox.h"
#include "LListener.h"

class CGraphView;

// Scale values or times, by 1..1000 %.
class COffsetDlg : public CDialog, public LListener
{
public:
    static constexpr ResIDT kResID = 134;
    static constexpr PaneIDT kPaneValues = LvFourCC("scly");
    static constexpr PaneIDT kPaneTimes = LvFourCC("sclx");
    static constexpr PaneIDT kPaneArrows = LvFourCC("scar");
    static constexpr PaneIDT kPanePercent = LvFourCC("sced");

    COffsetDlg();
    void InitDialog() override;
    void OnOK() override;
    void ListenToMessage(MessageT message, void* ioParam) override;

    bool m_bTimeOnly = false;
    bool m_bScaleValues = true;
    int m_nPercent = 100;
};

// The graph's frame and value zoom levels, applied at each slider move.
class CGraphZoomDlg : public LDialogBox
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("GZmD");
    static constexpr ResIDT kResID = 160;
    static constexpr PaneIDT kPaneFrameSlider = LvFourCC("slzx");
    static constexpr PaneIDT kPaneValueSlider = LvFourCC("slzy");
    static constexpr PaneIDT kPaneFrameText = LvFourCC("txzx");
    static constexpr PaneIDT kPaneValueText = LvFourCC("txzy");

    explicit CGraphZoomDlg(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());
    void DoInit();
    void ListenToMessage(MessageT message, void* ioParam) override;

    // Runs the dialog over graph until OK or Cancel.
    static void Run(LCommander* commander, CGraphView& graph);

    CGraphView* m_pGraph = nullptr;
};

// A value, or with m_bFrameMode a 1-based frame.
class CNumericDlg : public LDialogBox
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("NumD");
    static constexpr ResIDT kResID = 169;
    static constexpr PaneIDT kPaneEdit = LvFourCC("edit");
    static constexpr PaneIDT kPaneLabel = LvFourCC("sttx");

    explicit CNumericDlg(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());
    void InitDialog();

    // Shows value; after OK it holds the number typed. False for Cancel.
    static bool Ask(LCommander* commander, int& value, bool frameMode);

    int m_nValue = 0;
    bool m_bFrameMode = false;
};

// A stage position, typed or stepped.
class CPositionDlg : public LDialogBox
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("PosD");
    static constexpr ResIDT kResID = 168;
    static constexpr PaneIDT kPaneEditX = LvFourCC("edxp");
    static constexpr PaneIDT kPaneEditY = LvFourCC("edyp");
    static constexpr PaneIDT kPaneArrowsX = LvFourCC("spxp");
    static constexpr PaneIDT kPaneArrowsY = LvFourCC("spyp");
    static constexpr int kLimit = 99999;

    explicit CPositionDlg(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());
    void InitDialog();
    void ListenToMessage(MessageT message, void* ioParam) override;

    static bool Ask(LCommander* commander, int& x, int& y);

    int m_nX = 0;
    int m_nY = 0;
};

// The four layouts and dialog classes; once is enough.
void Lv_RegisterGraphDialogs();
