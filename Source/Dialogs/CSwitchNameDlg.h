// What the blocker's and the force's property dialogs share: one check box mirrored into a
// flag of the dialog's own, and the object's name in a text field. The opener reads both back
// after OK; nothing reaches the object while the dialog runs.
#pragma once

#include <string>

#include "LDialogBox.h"

class CLvString;
class LControl;
class LEditText;

class CSwitchNameDlg : public LDialogBox
{
public:
    // Longest name in bytes, cut on a UTF-8 character boundary.
    static constexpr std::size_t kMaxName = 127;

    // The layout of such a dialog: the name field, the box under it, Cancel and OK.
    static SPaneSpec MakeLayout(ClassIDT classID, const char* title, PaneIDT boxID, const char* boxTitle,
                                PaneIDT nameID);

    // The name as the field shows it after the user's edit, within kMaxName bytes.
    std::string GetName() const;

    // Mirror of the check box.
    unsigned char m_bSwitch = 0;

protected:
    CSwitchNameDlg(const SPaneSpec& spec, LCommander* super, PaneIDT boxID, PaneIDT nameID);

    // Finds the box and the field ("nilP" when missing), listens to the box, and shows flag and
    // name; without an object ("nilP") nothing is shown.
    void InitSwitchAndName(bool hasObject, int flag, const CLvString& name);
    // The box's message: the mirror follows it. Other messages go to the dialog box.
    void HandleMessage(bool hasObject, MessageT message, void* ioParam);

private:
    PaneIDT m_nBoxID;
    PaneIDT m_nNameID;
    LControl* m_pBox = nullptr;
    LEditText* m_pName = nullptr;
};
