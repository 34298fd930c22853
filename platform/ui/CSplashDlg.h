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
    ~CSplashDlg() override;
    // Shows the splash centred on the window and over it while it is up, though start-up shows
    // and activates the window after the splash. A modal box that comes meanwhile stays over
    // both.
    void ShowOver(LWindow& window);
    CSplashPict* m_pPict = nullptr;

protected:
    void FinishCreateSelf() override;
};
