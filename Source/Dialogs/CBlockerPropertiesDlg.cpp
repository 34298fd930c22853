/*
 * Edits a blocker's switch and name by passing its own pane IDs and the blocker's values to
 * CSwitchNameDlg, which does the work.
 */
#include "CBlockerPropertiesDlg.h"

#include "CBlocker.h"
#include "UReanimator.h"
#include "URegistrar.h"

namespace
{
SPaneSpec Layout()
{
    using D = CBlockerPropertiesDlg;
    return CSwitchNameDlg::MakeLayout(D::class_ID, "Blocker Properties", D::kPaneSwitch,
                                      "Fill from the layer below", D::kPaneName);
}
} // namespace

CBlockerPropertiesDlg::CBlockerPropertiesDlg(const SPaneSpec& spec, LCommander* super)
    : CSwitchNameDlg(spec, super, kPaneSwitch, kPaneName)
{
}

CBlockerPropertiesDlg::~CBlockerPropertiesDlg() = default;

void CBlockerPropertiesDlg::Register()
{
    URegistrar::RegisterClass<CBlockerPropertiesDlg>(class_ID);
    UReanimator::RegisterLayout(kResID, Layout);
}

void CBlockerPropertiesDlg::DoInit()
{
    // With no blocker set, the dialog shows the switch off and an empty name; the first argument
    // tells the base class which case it is.
    InitSwitchAndName(m_pBlocker != nullptr, m_pBlocker != nullptr ? m_pBlocker->m_bUseLayerBelow : 0,
                      m_pBlocker != nullptr ? m_pBlocker->m_strName : CLvString());
}

void CBlockerPropertiesDlg::ListenToMessage(MessageT message, void* ioParam)
{
    // Also passes on whether a blocker is set.
    HandleMessage(m_pBlocker != nullptr, message, ioParam);
}
