/*
 * Shows a force's visible switch and name by handing both to the base class CSwitchNameDlg, which
 * supplies the layout and the message handling. This class only reads the force, so m_pForce has
 * to be set before DoInit.
 */
#include "CForcePropertiesDlg.h"

#include "CForce.h"
#include "UReanimator.h"
#include "URegistrar.h"

namespace
{
SPaneSpec Layout()
{
    using D = CForcePropertiesDlg;
    return CSwitchNameDlg::MakeLayout(D::class_ID, "Force Properties", D::kPaneSwitch, "Visible",
                                      D::kPaneName);
}
} // namespace

CForcePropertiesDlg::CForcePropertiesDlg(const SPaneSpec& spec, LCommander* super)
    : CSwitchNameDlg(spec, super, kPaneSwitch, kPaneName)
{
}

CForcePropertiesDlg::~CForcePropertiesDlg() = default;

void CForcePropertiesDlg::Register()
{
    URegistrar::RegisterClass<CForcePropertiesDlg>(class_ID);
    UReanimator::RegisterLayout(kResID, Layout);
}

void CForcePropertiesDlg::DoInit()
{
    // Without a force the base gets false, 0 and an empty name, so the null pointer is never
    // followed.
    InitSwitchAndName(m_pForce != nullptr, m_pForce != nullptr ? m_pForce->m_bVisible : 0,
                      m_pForce != nullptr ? m_pForce->m_strName : CLvString());
}

void CForcePropertiesDlg::ListenToMessage(MessageT message, void* ioParam)
{
    HandleMessage(m_pForce != nullptr, message, ioParam);
}
