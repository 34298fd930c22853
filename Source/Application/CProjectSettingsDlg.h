// The project settings dialog (view resource 132): frame rate, stage size, background,
// motion blur, overlays, safe areas and film-format frames, fields and the trails option of
// the stage. It edits its working values (CProjectSettings) and writes them back only on
// OK; the global stage-size list and the project notes change at once.
#pragma once

#include "CDialog.h"
#include "CProjectSettings.h"
#include "LListener.h"

#include <string>

class LControl;
class LEditText;

constexpr ResIDT kProjectSettingsDialogID = 132;

class CProjectSettingsDlg : public CDialog, public LListener, public CProjectSettings
{
public:
    CProjectSettingsDlg() = default;
    ~CProjectSettingsDlg() override = default;

    // Makes layout 132 known to the reanimator.
    static void RegisterLayout();

    void ListenToMessage(MessageT message, void* ioParam) override;
    void InitDialog() override;
    void OnOK() override;

    void InitControls();
    void UpdateButtons();
    void OnButtonAdd();
    void OnButtonDel();
    void SortStageSizesList();
    void SaveSettings();
    void LoadSettings();

    unsigned char m_bFromList = 0;
    IProjectSettingsStage* m_pStage = nullptr; // set by the caller before the dialog runs

    // The message that OK shows when the stage size typed is out of the stage's range.
    static std::string StageSizeNote(int typedWidth, int typedHeight, int width, int height);

private:
    LControl* Control(PaneIDT id) const;
    LEditText* Field(PaneIDT id) const;
    void FillStageSizeList();
    void SelectRowQuietly(PaneIDT list, int row);
    void SetRadioQuietly(const PaneIDT* group, std::size_t count, PaneIDT on);
    // The controls that are read only when the values are taken (OK, Save).
    void ReadControls();
    void ShowBlurReadout(PaneIDT readout, int value);
    void EditNotes();
};
