/*
 * Edits the ten layout names in one dialog. The layout, DoInit and ReadNames all reach a field
 * through FieldID, so the index of a name in the array and the ID of its field stay in step. Run
 * registers the dialog on first use, fills the fields from the caller's array and writes them back
 * after OK; Cancel leaves the array as it was.
 */
#include "CLayoutNamesDlg.h"

#include "CDialog.h"
#include "LControls.h"
#include "LException.h"
#include "LvUiTypes.h"
#include "ULayoutSpecs.h"
#include "UReanimator.h"
#include "URegistrar.h"

#include <string>

namespace
{
SPaneSpec LayoutNamesLayout()
{
    using U = ULayoutSpecs;
    SPaneSpec d = U::Pane(CLayoutNamesDlg::class_ID, kPaneIDNone, QRect(0, 0, 340, 400), "Layout Names");
    for (int i = 0; i < CLayoutNamesDlg::kLayoutCount; ++i)
    {
        // Rows are 32 apart: the first starts at 16, the tenth at 304.
        const int y = 16 + i * 32;
        d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(20, y + 4, 80, 22),
                                        "Layout " + std::to_string(i + 1) + ":"));
        SPaneSpec field = U::Pane(LvFourCC("etxt"), CLayoutNamesDlg::FieldID(i), QRect(104, y, 216, 26));
        field.nMax = static_cast<int>(CLayoutNamesDlg::kMaxName);
        d.arrSubPanes.push_back(std::move(field));
    }
    U::AddOkCancel(d);
    return d;
}
} // namespace

CLayoutNamesDlg::CLayoutNamesDlg(const SPaneSpec& spec, LCommander* super) : LDialogBox(spec, super) {}

void CLayoutNamesDlg::Register()
{
    // Run calls this each time, so the flag keeps the class and layout from being registered
    // twice.
    static bool done = false;
    if (done)
        return;
    done = true;
    URegistrar::RegisterClass<CLayoutNamesDlg>(class_ID);
    UReanimator::RegisterLayout(kResID, LayoutNamesLayout);
}

PaneIDT CLayoutNamesDlg::FieldID(int i)
{
    // Two digits, counted from 1: index 0 gives "ed01" and index 9 gives "ed10".
    const int n = i + 1;
    const char code[5] = {'e', 'd', static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10), 0};
    return static_cast<PaneIDT>(LvFourCCFromString(code));
}

void CLayoutNamesDlg::DoInit(const CLvStringArray& names)
{
    for (int i = 0; i < kLayoutCount; ++i)
    {
        auto* field = FindRequiredPane<LEditText>(FieldID(i));
        // An array with fewer than ten names is fine; the remaining fields are shown empty.
        field->SetText(i < names.GetSize() ? LvCutUtf8(std::string(names.GetAt(i)), kMaxName)
                                           : std::string());
    }
}

void CLayoutNamesDlg::ReadNames(CLvStringArray& names) const
{
    for (int i = 0; i < kLayoutCount; ++i)
    {
        const auto* field = const_cast<CLayoutNamesDlg*>(this)->FindRequiredPane<LEditText>(FieldID(i));
        // Going up from 0, this leaves at least ten entries, with empty strings for blank fields.
        // Entries past the tenth are not touched.
        names.SetAtGrow(i, CLvString(LvCutUtf8(field->GetText(), kMaxName).c_str()));
    }
}

bool CLayoutNamesDlg::Run(LCommander* commander, CLvStringArray& names)
{
    Register();
    class CRun : public CDialog
    {
    public:
        explicit CRun(CLvStringArray& names) : m_names(names) {}
        void InitDialog() override { Dialog()->DoInit(m_names); }
        void OnOK() override { Dialog()->ReadNames(m_names); }

    private:
        CLayoutNamesDlg* Dialog() const
        {
            auto* dlg = dynamic_cast<CLayoutNamesDlg*>(m_pDialog);
            if (dlg == nullptr)
                throw LException(err_NilPointer, "layout names dialog");
            return dlg;
        }
        CLvStringArray& m_names;
    };
    CRun run(names);
    return run.DoModal(commander, kResID) == kDialogOK;
}
