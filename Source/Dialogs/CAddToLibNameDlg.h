// The add-to-library name dialog (view resource 146): the name of the library emitter a stage
// emitter becomes, in one field 'name'.
#pragma once

#include "CLvString.h"
#include "LDialogBox.h"

class CAddToLibNameDlg : public LDialogBox
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("atLN");
    static constexpr ResIDT kResID = 146;
    static constexpr PaneIDT kPaneName = LvFourCC("name");
    // The most of a preset name the field shows.
    static constexpr std::size_t kMaxShownName = 127;

    explicit CAddToLibNameDlg(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());

    static void Register();

    void DrawSelf(QPainter& painter) override;
    // The first draw's work: the field takes the typing and shows m_strName. Also run by the
    // opener before the dialog is shown, so the field is ready before any paint.
    void ShowName();
    // "save": the field's text into m_strName.
    void ListenToMessage(MessageT message, void* ioParam) override;

    // Runs the dialog with name preset; after OK name holds the text typed and true is returned.
    static bool Ask(LCommander* commander, CLvString& name);

    CLvString m_strName = "unnamed";
    unsigned char m_bFirstDraw = 1;
};
