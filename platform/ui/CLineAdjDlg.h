#pragma once

#include "CDialog.h"
#include "LListener.h"

class LControl;
class LPane;

// Shifts the area output reads back from the stage by up to two pixels each way, and sets
// the drawing's horizontal and vertical switches. The caller fills the four values, runs
// DoModal(super, kResID) and takes them back after kDialogOK; the dialog changes only its
// own copies, so a Cancel leaves the caller's as they were.
class CLineAdjDlg : public CDialog, public LListener
{
public:
    static constexpr ResIDT kResID = 138;
    static constexpr PaneIDT kHorizontalArrows = LvFourCC("horz");
    static constexpr PaneIDT kVerticalArrows = LvFourCC("vert");
    static constexpr PaneIDT kHorizontalValue = LvFourCC("edhz");
    static constexpr PaneIDT kVerticalValue = LvFourCC("edvr");
    static constexpr PaneIDT kHorizontalBox = LvFourCC("chkh");
    static constexpr PaneIDT kVerticalBox = LvFourCC("chkv");
    static constexpr int kMaxShift = 2;

    // Idempotent; the toolkit's start-up calls it for every program.
    static void RegisterLayout();

    void InitDialog() override;
    void ListenToMessage(MessageT message, void* ioParam) override;

    int m_nHorizontal = 0;
    int m_nVertical = 0;
    unsigned char m_bHorizontalOn = 0;
    unsigned char m_bVerticalOn = 0;

private:
    LControl* m_pHorizontalArrows = nullptr;
    LControl* m_pVerticalArrows = nullptr;
    LPane* m_pHorizontalValue = nullptr;
    LPane* m_pVerticalValue = nullptr;
    LControl* m_pHorizontalBox = nullptr;
    LControl* m_pVerticalBox = nullptr;
};
