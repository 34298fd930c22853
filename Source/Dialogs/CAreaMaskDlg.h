// The area mask dialog (view resource 162): the still image or numbered sequence whose alpha
// limits where an area emitter emits, and how a sequence is stepped through.
#pragma once

#include "CLvString.h"
#include "CLvStringArray.h"
#include "CLvDWordArray.h"
#include "LDialogBox.h"

class CEmitter;
class CPreviewView;
class LEditText;

// Runs the dialog modally on the emitter: true after OK. Its changes act on the emitter at
// once; Cancel has put back what the emitter had when the dialog opened. The preview stops
// animating while the file chooser is open.
bool Lv_RunAreaMaskDialog(CEmitter& emitter, CPreviewView* preview);

// What the dialog may change of an emitter's mask, as it was when the dialog opened.
struct SAreaMaskBackup
{
    int m_nHold = 1;
    int m_bInvert = 0;
    int m_nStart = 0;
    int m_bRandom = 0;
    int m_nIndex = 0;
    int m_nHoldCount = 0;
    CLvString m_strFolder;
    CLvStringArray m_arrFiles;
    CLvDWordArray m_arrOrder;

    void Take(const CEmitter& emitter);
    // Puts everything back; the loaded image is dropped and the current one read again, so
    // the bitmap matches the restored list.
    void Restore(CEmitter& emitter) const;
};

class CAreaMaskDlg : public LDialogBox
{
public:
    static constexpr ClassIDT class_ID = LvFourCC("AMdg");
    static constexpr ResIDT kResID = 162;

    explicit CAreaMaskDlg(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());
    ~CAreaMaskDlg() override;

    static void Register();

    // Looks up the panes, backs the mask up and loads the controls; "nilP" without an emitter.
    void DoInit();
    void UpdateButtons();
    void ListenToMessage(MessageT message, void* ioParam) override;
    // Cancel: everything as it was at DoInit.
    void RestoreBackup();

    CEmitter* m_pEmitter = nullptr;
    CPreviewView* m_pPreview = nullptr;
    SAreaMaskBackup m_backup;

private:
    void ChooseFile();
    LEditText* Field(PaneIDT id) const;
    bool m_bInited = false;
};

// The mask's first image as a path: the emitter's folder and its first name; empty when
// there is none.
std::string Lv_MaskFirstPath(const CEmitter& emitter);
