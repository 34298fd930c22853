#include "CMessageDlg.h"

void CMessageDlg::InitDialog()
{
  auto* okay = m_pDialog->FindRequiredPane<LPushButton>(LvFourCC("okay"));
  auto* cancel = m_pDialog->FindRequiredPane<LPushButton>(LvFourCC("canc"));
  auto* text = m_pDialog->FindRequiredPane<LStaticText>(LvFourCC("mesg"));
  if (m_pText != nullptr)
    text->SetDescriptor(m_pText);
  if (m_bYesNo) {
    okay->SetDescriptor("Yes");
    cancel->SetDescriptor("No");
  }
}

int AfxMessageBox(const char* text, int type)
{
  CMessageDlg dlg;
  dlg.m_bYesNo = type == 1;
  dlg.m_pText = text;
  LCommander commander;
  return dlg.DoModal(&commander, kMessageDialogID);
}
