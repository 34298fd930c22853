/*
 * Builds the one-field name dialog and moves text between its two strings and the panes:
 * InitDialog fills the title and the field, and OnOK copies the field back into the name.
 */
#include "CNameDlg.h"

#include "LControls.h"
#include "LvUiTypes.h"
#include "ULayoutSpecs.h"
#include "UReanimator.h"

namespace
{
SPaneSpec NameLayout()
{
    using U = ULayoutSpecs;
    SPaneSpec d = U::Pane(LvFourCC("dlog"), kPaneIDNone, QRect(0, 0, 360, 120), "Name");
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(20, 22, 60, 22), "Name:"));
    SPaneSpec field = U::Pane(LvFourCC("etxt"), CNameDlg::kPaneName, QRect(80, 18, 260, 26));
    field.nMax = static_cast<int>(CLvString::kMaxLength);
    d.arrSubPanes.push_back(std::move(field));
    U::AddOkCancel(d);
    return d;
}
} // namespace

void CNameDlg::Register()
{
    // A layout already registered under this ID stays in place, so repeated calls change nothing.
    if (!UReanimator::HasLayout(kResID))
        UReanimator::RegisterLayout(kResID, NameLayout);
}

void CNameDlg::InitDialog()
{
    auto* field = m_pDialog->FindRequiredPane<LEditText>(kPaneName);
    LCommander::SwitchTarget(field);
    m_pDialog->SetDescriptor(LvCutUtf8(std::string(m_strTitle), kMaxShown));
    const std::string name = LvCutUtf8(std::string(m_strName), kMaxShown);
    field->SetText(name);
    // The whole name starts selected, so the first key typed replaces it.
    field->SetSelection(0, static_cast<int>(name.size()));
}

void CNameDlg::OnOK()
{
    // The name's storage takes what fits, cut where a character ends.
    m_strName = LvCutUtf8(m_pDialog->FindRequiredPane<LEditText>(kPaneName)->GetText(), CLvString::kMaxLength)
                    .c_str();
}
