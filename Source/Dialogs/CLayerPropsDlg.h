// The layer name dialog (view resource 166): the layers panel's rename.
#pragma once

#include <string>

#include "LDialogBox.h"

class CLayerPropsDlg : public LDialogBox
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("LPdg");
    static constexpr ResIDT kResID = 166;
    static constexpr PaneIDT kPaneName = LvFourCC("edln");
    // Names are kept to this many bytes, cut between UTF-8 characters.
    static constexpr std::size_t kMaxName = 128;

    explicit CLayerPropsDlg(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());
    ~CLayerPropsDlg() override;

    static void Register();

    // Shows m_strName in the field and gives the field the typing; "nilP" without the field.
    void DoInit();
    // OK copies the field into m_strName.
    void ListenToMessage(MessageT message, void* ioParam) override;

    // Runs the dialog on name; true after OK with the new name in it, false (name untouched)
    // after Cancel.
    static bool Ask(LCommander* commander, std::string& name);

    std::string m_strName;
};
