#pragma once

#include "CDialog.h"

// Shifts the area output reads back from the stage by up to two pixels each way, and sets
// the drawing's horizontal and vertical switches. The caller fills the four values, runs
// DoModal(super, kResID) and takes them back after kDialogOK.
class CLineAdjDlg : public CDialog
{
public:
    static constexpr ResIDT kResID = 138;
    static void RegisterLayout();

    int m_nHorizontal = 0;
    int m_nVertical = 0;
    unsigned char m_bHorizontalOn = 0;
    unsigned char m_bVerticalOn = 0;
};
