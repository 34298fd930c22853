// The name dialog (view resource 175): one name under a title, offered by the caller and read
// back after OK.
#pragma once

#include "CDialog.h"
#include "CLvString.h"

class CNameDlg : public CDialog
{
public:
    static constexpr ResIDT kResID = 175;
    static constexpr PaneIDT kPaneName = LvFourCC("name");
    // The most of the name and of the title the dialog shows.
    static constexpr std::size_t kMaxShown = 127;

    CNameDlg() = default;
    // The layout, once.
    static void Register();

    void InitDialog() override;
    void OnOK() override;

    CLvString m_strName;
    CLvString m_strTitle;
};
