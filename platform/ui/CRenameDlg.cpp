/*
 * Fills the rename, notes and output-type dialogs and reads back the entered name and the chosen
 * type. The rename dialog takes its flags and m_strName before it opens, and OnOK leaves the
 * result in m_szName; the other two work directly on a view passed in.
 */
#include "CRenameDlg.h"

#include "LControls.h"
#include "LvUiTypes.h"

namespace
{
CRenameDlg::NameProvider& Provider()
{
    // Created on first use, so a provider can be set even during static initialisation.
    static CRenameDlg::NameProvider provider;
    return provider;
}
} // namespace

void CRenameDlg::SetNameProvider(NameProvider provider)
{
    Provider() = std::move(provider);
}

void CRenameDlg::InitDialog()
{
    auto* field = dynamic_cast<LEditText*>(m_pDialog->FindPaneByID(LvFourCC("name")));
    if (field == nullptr)
        return;
    m_pDialog->SetLatentSub(field);
    std::string shown;
    // The folder flag wins when both flags are set.
    if (m_bLibraryFolder)
    {
        m_pDialog->SetTitle("Rename Library Folder");
        // Calling an empty std::function throws, so without a provider the field starts empty.
        shown = Provider() ? Provider()(true) : std::string();
    }
    else if (m_bUseName)
    {
        m_pDialog->SetTitle("Rename");
        shown = m_strName;
    }
    else
    {
        shown = Provider() ? Provider()(false) : std::string();
    }
    field->SetText(LvCutUtf8(shown, kMaxShownName));
    LCommander::SwitchTarget(field);
    field->SelectAll();
}

void CRenameDlg::OnOK()
{
    // Cut on a character boundary: a name never ends inside a character.
    m_szName = LvCutUtf8(m_pDialog->FindRequiredPane<LEditText>(LvFourCC("name"))->GetText(), kMaxName);
}

void CProjectNotesDlg::DoInit(LView& dialog, const std::string& notes)
{
    dialog.FindRequiredPane<LTextEditView>(LvFourCC("pntx"))->SetText(notes);
    // Keyboard focus moves only when the view is also a commander.
    if (auto* commander = dynamic_cast<LCommander*>(&dialog))
        LCommander::SwitchTarget(commander);
}

namespace
{
// In the popup's item order: value 3 gives JPEG.
const FourCharCode OUTPUT_FILE_TYPES[] = {
    LvFourCC("MooV"), LvFourCC("BMPf"), LvFourCC("JPEG"), LvFourCC("PICT"), LvFourCC("PNGf"),
    LvFourCC("8BPS"), LvFourCC(".SGI"), LvFourCC("TPIC"), LvFourCC("TIFF"),
};
const PaneIDT kTypePopup = LvFourCC("stls");
} // namespace

void CSaveTypeDlg::DoInit(LView& dialog, int nOutputType)
{
    dialog.FindRequiredPane<LPopupButton>(kTypePopup)->SetValue(nOutputType);
}

FourCharCode CSaveTypeDlg::GetFileType(LView& dialog, int& ioOutputType)
{
    ioOutputType = dialog.FindRequiredPane<LPopupButton>(kTypePopup)->GetValue();
    const int count = static_cast<int>(std::size(OUTPUT_FILE_TYPES));
    // Values outside 1 to 9 return the first type, while ioOutputType keeps the value read.
    return ioOutputType >= 1 && ioOutputType <= count ? OUTPUT_FILE_TYPES[ioOutputType - 1]
                                                      : OUTPUT_FILE_TYPES[0];
}
