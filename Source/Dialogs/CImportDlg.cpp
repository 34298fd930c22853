/*
 * Asks how pasted or loaded keyframe text is to be read and remembers part of the answer. Ask runs
 * the dialog through a small local CDialog subclass: InitDialog puts the kept source into the
 * fields and calls DoInit, which shows them in the controls. While the dialog is open,
 * ListenToMessage copies each control change back into its field, so OnOK can read the fields
 * without touching the controls. Register must have run before Ask, which looks the layout up by
 * kResID.
 */
#include "CImportDlg.h"

#include <algorithm>

#include "CDialog.h"
#include "LvSettings.h"
#include "LControls.h"
#include "UReanimator.h"
#include "URegistrar.h"
#include "ULayoutSpecs.h"

namespace
{
SPaneSpec ImportLayout()
{
    using U = ULayoutSpecs;
    SPaneSpec d = U::Pane(CImportDlg::class_ID, kPaneIDNone, QRect(0, 0, 440, 210), "Import Keyframes");
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(20, 22, 90, 22), "Import from:"));
    // The item order has to match ESource, since the popup's value minus 1 is taken as the source.
    d.arrSubPanes.push_back(U::Popup(CImportDlg::kPaneSource, QRect(114, 18, 306, 28),
                                     {"Clipboard: keyframe data with a Z column",
                                      "Clipboard: keyframe data without a Z column", "Text file"}));
    d.arrSubPanes.push_back(
        U::CheckBox(CImportDlg::kPaneOffset, QRect(114, 58, 306, 22), "Subtract the layer offset"));
    d.arrSubPanes.push_back(
        U::CheckBox(CImportDlg::kPaneAngle, QRect(114, 84, 306, 22), "Rotate with the layer angle"));
    d.arrSubPanes.push_back(U::CheckBox(CImportDlg::kPaneFlip, QRect(114, 110, 306, 22), "Flip vertically"));
    U::AddOkCancel(d);
    return d;
}

// A layer box: ticked when the opener allows it, else disabled and off.
void InitLayerBox(LControl* box, unsigned char allowed, unsigned char& field)
{
    // The field is written after the control, so it ends up right whether or not setting the
    // control sent a message to the dialog.
    if (allowed)
    {
        box->Enable();
        box->SetValue(1);
        field = 1;
    }
    else
    {
        box->SetValue(0);
        box->Disable();
        field = 0;
    }
}
} // namespace

// The flip box's kept state enters here; Ask sets only the source again before showing the dialog.
CImportDlg::CImportDlg(const SPaneSpec& spec, LCommander* super)
    : LDialogBox(spec, super), m_nSource(m_appSettings.m_nImportMode), m_bFlip(m_appSettings.m_bImportOption)
{
}

CImportDlg::~CImportDlg() = default;

void CImportDlg::Register()
{
    URegistrar::RegisterClass<CImportDlg>(class_ID);
    UReanimator::RegisterLayout(kResID, ImportLayout);
}

int32_t CImportDlg::ClampSource(int32_t source)
{
    // A kept value of -1 becomes 0 and one of 7 becomes 2, so a stale setting still selects an
    // existing popup item.
    return std::clamp(source, static_cast<int32_t>(kClipboardWithZ), static_cast<int32_t>(kTextFile));
}

void CImportDlg::DoInit()
{
    auto* popup = FindRequiredPane<LPopupButton>(kPaneSource);
    auto* offset = FindRequiredPane<LControl>(kPaneOffset);
    auto* angle = FindRequiredPane<LControl>(kPaneAngle);
    auto* flip = FindRequiredPane<LControl>(kPaneFlip);
    // Setting a control broadcasts its message, which would copy the control back into a
    // field not yet shown; the fields are read first.
    const int32_t source = m_nSource;
    const unsigned char flipped = m_bFlip;
    InitLayerBox(offset, m_bOffsetAllowed, m_bOffset);
    InitLayerBox(angle, m_bAngleAllowed, m_bAngle);
    flip->SetValue(flipped ? 1 : 0);
    // Restores the field after any message from the line above; the source is treated the same way
    // below.
    m_bFlip = flipped;
    popup->SetValue(source + 1);
    m_nSource = source;
}

void CImportDlg::ListenToMessage(MessageT message, void* ioParam)
{
    // Without a parameter the value counts as 0: a box reads as off and the source becomes -1,
    // which OnOK clamps to 0.
    const int32_t value = ioParam != nullptr ? *static_cast<const int32_t*>(ioParam) : 0;
    switch (message)
    {
    case kPaneAngle:
        m_bAngle = value > 0;
        break;
    case kPaneOffset:
        m_bOffset = value > 0;
        break;
    case kPaneFlip:
        m_bFlip = value > 0;
        break;
    case kPaneSource:
        // Popup values start at 1, sources at 0: item 3 is kTextFile, 2.
        m_nSource = value - 1;
        break;
    default:
        break;
    }
    LDialogBox::ListenToMessage(message, ioParam);
}

bool CImportDlg::Ask(LCommander* commander, bool bLayerTarget, SChoice& choice)
{
    // The kit's modal run: the dialog is built, set from the kept values, shown, and read
    // after OK.
    class CRun : public CDialog
    {
    public:
        CRun(bool layerTarget, SChoice& choice) : m_bLayerTarget(layerTarget), m_choice(choice) {}
        void InitDialog() override
        {
            CImportDlg* dlg = Dialog();
            dlg->m_nSource = ClampSource(m_appSettings.m_nImportMode);
            if (m_bLayerTarget)
            {
                // Both flags must be cleared before DoInit, which reads them to decide whether the
                // layer boxes are enabled and ticked.
                dlg->m_bOffsetAllowed = 0;
                dlg->m_bAngleAllowed = 0;
            }
            dlg->DoInit();
        }
        void OnOK() override
        {
            CImportDlg* dlg = Dialog();
            // choice and the settings are written only here, so Cancel leaves both as they were.
            // The layer boxes are not kept: DoInit ticks them afresh whenever they are allowed.
            m_choice.nSource = ClampSource(dlg->m_nSource);
            m_choice.bAngle = dlg->m_bAngle != 0;
            m_choice.bOffset = dlg->m_bOffset != 0;
            m_choice.bFlip = dlg->m_bFlip != 0;
            m_appSettings.m_nImportMode = m_choice.nSource;
            m_appSettings.m_bImportOption = dlg->m_bFlip;
        }

    private:
        CImportDlg* Dialog() const
        {
            // A layout that built some other dialog class ends in an exception here instead of a
            // call through a null pointer.
            auto* dlg = dynamic_cast<CImportDlg*>(m_pDialog);
            if (dlg == nullptr)
                throw LException(err_NilPointer, "import dialog");
            return dlg;
        }
        bool m_bLayerTarget;
        SChoice& m_choice;
    };
    CRun run(bLayerTarget, choice);
    return run.DoModal(commander, kResID) == kDialogOK;
}
