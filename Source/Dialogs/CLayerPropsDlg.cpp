/*
 * Lets the user edit one layer name. Ask hands the name to the dialog through m_strName, DoInit
 * shows it ready for typing, and OnOK reads the field back into the caller's string. Names are cut
 * to kMaxName bytes both on the way in and on the way out.
 */
#include "CLayerPropsDlg.h"

#include "CDialog.h"
#include "LControls.h"
#include "UReanimator.h"
#include "URegistrar.h"
#include "ULayoutSpecs.h"

namespace
{
SPaneSpec LayerNameLayout()
{
    using U = ULayoutSpecs;
    SPaneSpec d = U::Pane(CLayerPropsDlg::class_ID, kPaneIDNone, QRect(0, 0, 380, 110), "Layer Name");
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(16, 20, 60, 22), "Name:"));
    SPaneSpec field = U::Pane(LvFourCC("etxt"), CLayerPropsDlg::kPaneName, QRect(80, 18, 284, 24));
    field.nMax = static_cast<std::int32_t>(CLayerPropsDlg::kMaxName);
    d.arrSubPanes.push_back(field);
    U::AddOkCancel(d);
    return d;
}
} // namespace

CLayerPropsDlg::CLayerPropsDlg(const SPaneSpec& spec, LCommander* super) : LDialogBox(spec, super) {}

CLayerPropsDlg::~CLayerPropsDlg() = default;

void CLayerPropsDlg::Register()
{
    URegistrar::RegisterClass<CLayerPropsDlg>(class_ID);
    UReanimator::RegisterLayout(kResID, LayerNameLayout);
}

void CLayerPropsDlg::DoInit()
{
    auto* field = FindRequiredPane<LEditText>(kPaneName);
    // The cut falls between characters: 127 ASCII letters followed by a two-byte character make
    // 129 bytes and are cut to 127.
    field->SetText(LvCutUtf8(m_strName, kMaxName));
    SetLatentSub(field);
    LCommander::SwitchTarget(field);
    // With the whole name selected, the first key typed replaces it.
    field->SelectAll();
}

void CLayerPropsDlg::ListenToMessage(MessageT message, void* ioParam)
{
    // The name is taken before the base class handles OK, so m_strName is already current when
    // that handling starts.
    if (message == msg_OK)
        m_strName = LvCutUtf8(FindRequiredPane<LEditText>(kPaneName)->GetText(), kMaxName);
    LDialogBox::ListenToMessage(message, ioParam);
}

bool CLayerPropsDlg::Ask(LCommander* commander, std::string& name)
{
    class CRun : public CDialog
    {
    public:
        explicit CRun(std::string& name) : m_name(name) {}
        void InitDialog() override
        {
            // Must precede DoInit, which fills the field from m_strName.
            Dialog()->m_strName = m_name;
            Dialog()->DoInit();
        }
        void OnOK() override
        {
            // OK reached through a script or Return still takes what the field shows.
            m_name = LvCutUtf8(Dialog()->FindRequiredPane<LEditText>(kPaneName)->GetText(), kMaxName);
        }

    private:
        CLayerPropsDlg* Dialog() const
        {
            auto* dlg = dynamic_cast<CLayerPropsDlg*>(m_pDialog);
            if (dlg == nullptr)
                throw LException(err_NilPointer, "layer name dialog");
            return dlg;
        }
        std::string& m_name;
    };
    CRun run(name);
    // An emptied field still counts as OK: the result is true and name is empty, so a caller that
    // needs a name has to check.
    return run.DoModal(commander, kResID) == kDialogOK;
}
