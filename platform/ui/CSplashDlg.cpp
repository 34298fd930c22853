#include "CSplashDlg.h"

CSplashPict::CSplashPict(const SPaneSpec& spec, LView* super) : LPicture(spec, super) {}

void CSplashPict::ClickSelf(const SMouseDownEvent&)
{
    m_bClicked = true;
}

CSplashDlg::CSplashDlg(const SPaneSpec& spec, LCommander* super) : LDialogBox(spec, super)
{
    // A splash is a bare picture: no title bar, and it must not block the other windows.
    GetWidget()->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    GetWidget()->setWindowModality(Qt::NonModal);
}

void CSplashDlg::FinishCreateSelf()
{
    LDialogBox::FinishCreateSelf();
    m_pPict = FindRequiredPane<CSplashPict>(CSplashPict::class_ID);
}
