/*
 * Builds and runs the modal dialog that asks where exported keyframes go and whether the layer
 * offset is subtracted. Register ties the layout to kResID, which Ask then opens through a local
 * CDialog subclass. InitDialog there presets the fields from the stored settings, ListenToMessage
 * keeps them in step with the controls, and OnOK copies them to the caller's choice and back to
 * the settings. On Cancel the caller's choice stays untouched.
 */
#include "CExportDlg.h"

#include <algorithm>

#include "CDialog.h"
#include "LvSettings.h"
#include "LControls.h"
#include "UReanimator.h"
#include "URegistrar.h"
#include "ULayoutSpecs.h"

namespace
{
SPaneSpec ExportLayout()
{
    using U = ULayoutSpecs;
    SPaneSpec d = U::Pane(CExportDlg::class_ID, kPaneIDNone, QRect(0, 0, 440, 160), "Export Keyframes");
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(20, 22, 90, 22), "Export to:"));
    // The row order is the destination numbering: popup values start at 1, so row 1 is destination
    // 0 and "Text file", row 4, is destination 3.
    d.arrSubPanes.push_back(
        U::Popup(CExportDlg::kPaneDestination, QRect(114, 18, 306, 28),
                 {"Clipboard: After Effects 7.0 keyframe data", "Clipboard: After Effects 6.0 keyframe data",
                  "Clipboard: After Effects 4.0 keyframe data", "Text file"}));
    d.arrSubPanes.push_back(
        U::CheckBox(CExportDlg::kPaneOffset, QRect(114, 58, 306, 22), "Subtract the layer offset"));
    U::AddOkCancel(d);
    return d;
}
} // namespace

CExportDlg::CExportDlg(const SPaneSpec& spec, LCommander* super) : LDialogBox(spec, super) {}

CExportDlg::~CExportDlg() = default;

void CExportDlg::Register()
{
    URegistrar::RegisterClass<CExportDlg>(class_ID);
    UReanimator::RegisterLayout(kResID, ExportLayout);
}

int32_t CExportDlg::ClampDestination(int32_t destination)
{
    // A stored 3 (text file) comes back as 2, so the next opening shows row 3, the After Effects
    // 4.0 entry.
    return std::clamp(destination, 0, 2);
}

void CExportDlg::DoInit()
{
    auto* popup = FindRequiredPane<LPopupButton>(kPaneDestination);
    auto* offset = FindRequiredPane<LControl>(kPaneOffset);
    // Held in a local and written back at the end, so a message sent by a control while it is
    // being set cannot change the preset.
    const int32_t destination = m_nDestination;
    if (m_bOffsetAllowed)
    {
        offset->Enable();
        offset->SetValue(1);
        m_bOffset = 1;
    }
    else
    {
        offset->SetValue(0);
        offset->Disable();
        m_bOffset = 0;
    }
    popup->SetValue(destination + 1);
    m_nDestination = destination;
}

void CExportDlg::ListenToMessage(MessageT message, void* ioParam)
{
    // A missing value reads as 0. For the popup that gives destination -1, which OnOK clamps to 0.
    const int32_t value = ioParam != nullptr ? *static_cast<const int32_t*>(ioParam) : 0;
    if (message == kPaneOffset)
        m_bOffset = value > 0;
    else if (message == kPaneDestination)
        m_nDestination = value - 1;
    LDialogBox::ListenToMessage(message, ioParam);
}

bool CExportDlg::Ask(LCommander* commander, bool bOffsetTarget, SChoice& choice)
{
    class CRun : public CDialog
    {
    public:
        CRun(bool offsetTarget, SChoice& choice) : m_bOffsetTarget(offsetTarget), m_choice(choice) {}
        void InitDialog() override
        {
            CExportDlg* dlg = Dialog();
            dlg->m_nDestination = ClampDestination(m_appSettings.m_nExportMode);
            if (m_bOffsetTarget)
                dlg->m_bOffsetAllowed = 0;
            dlg->DoInit();
        }
        void OnOK() override
        {
            CExportDlg* dlg = Dialog();
            // The range here reaches 3, unlike the preset's, because the user may pick the text
            // file.
            m_choice.nDestination = std::clamp(dlg->m_nDestination, 0, 3);
            m_choice.bOffset = dlg->m_bOffset != 0;
            m_appSettings.m_nExportMode = m_choice.nDestination;
        }

    private:
        CExportDlg* Dialog() const
        {
            auto* dlg = dynamic_cast<CExportDlg*>(m_pDialog);
            if (dlg == nullptr)
                throw LException(err_NilPointer, "export dialog");
            return dlg;
        }
        bool m_bOffsetTarget;
        SChoice& m_choice;
    };
    CRun run(bOffsetTarget, choice);
    return run.DoModal(commander, kResID) == kDialogOK;
}
