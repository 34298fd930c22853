/*
 * Holds the shared part of dialogs with one check box and a name. A derived dialog passes its pane
 * IDs to the constructor, fills the controls through InitSwitchAndName and routes its messages
 * through HandleMessage, which keeps m_bSwitch in step with the box. The name has no mirror:
 * GetName reads it from the field when asked.
 */
#include "CSwitchNameDlg.h"

#include "CLvString.h"
#include "LControls.h"
#include "LException.h"
#include "LvUiTypes.h"
#include "ULayoutSpecs.h"

SPaneSpec CSwitchNameDlg::MakeLayout(ClassIDT classID, const char* title, PaneIDT boxID, const char* boxTitle,
                                     PaneIDT nameID)
{
    using U = ULayoutSpecs;
    SPaneSpec d = U::Pane(classID, kPaneIDNone, QRect(0, 0, 380, 150), title);
    d.arrSubPanes.push_back(U::Pane(LvFourCC("stxt"), kPaneIDNone, QRect(20, 22, 60, 22), "Name:"));
    SPaneSpec name = U::Pane(LvFourCC("etxt"), nameID, QRect(84, 20, 276, 24));
    name.nMax = static_cast<std::int32_t>(kMaxName);
    d.arrSubPanes.push_back(name);
    d.arrSubPanes.push_back(U::CheckBox(boxID, QRect(84, 58, 276, 22), boxTitle));
    U::AddOkCancel(d);
    return d;
}

CSwitchNameDlg::CSwitchNameDlg(const SPaneSpec& spec, LCommander* super, PaneIDT boxID, PaneIDT nameID)
    : LDialogBox(spec, super), m_nBoxID(boxID), m_nNameID(nameID)
{
}

void CSwitchNameDlg::InitSwitchAndName(bool hasObject, int flag, const CLvString& name)
{
    m_pBox = FindRequiredPane<LControl>(m_nBoxID);
    m_pName = FindRequiredPane<LEditText>(m_nNameID);
    m_pBox->AddListener(this);
    if (!hasObject)
        throw LException(err_NilPointer, "the dialog's object");
    m_bSwitch = flag != 0 ? 1 : 0;
    {
        // Filling the controls must not come back as messages, so the dialog does not listen
        // during this block; m_bSwitch is already set.
        StStopListening quiet(this);
        m_pBox->SetValue(m_bSwitch);
        m_pName->SetText(LvCutUtf8(static_cast<const char*>(name), kMaxName));
    }
    m_pName->SelectAll();
}

std::string CSwitchNameDlg::GetName() const
{
    // Until InitSwitchAndName has found the field, the name is empty.
    return m_pName != nullptr ? LvCutUtf8(m_pName->GetText(), kMaxName) : std::string();
}

void CSwitchNameDlg::HandleMessage(bool hasObject, MessageT message, void* ioParam)
{
    if (message == static_cast<MessageT>(m_nBoxID))
    {
        if (!hasObject)
            throw LException(err_NilPointer, "the dialog's object");
        m_bSwitch = m_pBox != nullptr && m_pBox->GetValue() > 0 ? 1 : 0;
    }
    LDialogBox::ListenToMessage(message, ioParam);
}
