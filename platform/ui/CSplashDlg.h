#pragma once
// The splash window (view resource 155) and its picture, which remembers a click so that
// start-up can end the wait early.

#include "LControls.h"
#include "LDialogBox.h"

class CSplashPict : public LPicture
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("sPic");
    explicit CSplashPict(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());
    void ClickSelf(const SMouseDownEvent& event) override;
    bool m_bClicked = false;
};

class CSplashDlg : public LDialogBox
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("spls");
    explicit CSplashDlg(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());
    CSplashPict* m_pPict = nullptr;

protected:
    void FinishCreateSelf() override;
};
