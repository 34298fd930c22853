#pragma once
// The modal dialog kit: a controller that builds its dialog from a layout, runs it until
// it broadcasts "save" (OK, 101) or "canx" (Cancel, 100), and destroys it again.

#include <deque>
#include <memory>

#include "LCommander.h"
#include "LDialogBox.h"
#include "UModalScript.h"

// Set while a modal dialog, a numeric entry or an in-place rename runs: panes that take
// the keyboard when the mouse enters them leave it where it is.
extern bool gFocusLocked;

constexpr int kDialogOK = 101;
constexpr int kDialogCancel = 100;

// Owns a dialog built from a layout and hands out its messages one by one.
class StDialogHandler : public LCommander
{
public:
    StDialogHandler(ResIDT resID, LCommander* superCommander);
    ~StDialogHandler() override;
    StDialogHandler(const StDialogHandler&) = delete;
    StDialogHandler& operator=(const StDialogHandler&) = delete;

    LDialogBox* GetDialog() const { return m_pDialog.get(); }
    // Runs events (or the scripted answer) until the dialog has a message for its owner.
    MessageT DoDialog();
    void Post(MessageT message);

private:
    bool RunScriptStep();

    ResIDT m_nResID;
    std::unique_ptr<LDialogBox> m_pDialog;
    std::deque<MessageT> m_arrMessages;
    std::deque<SModalStep> m_arrSteps;
    bool m_bScripted = false;
    class QEventLoop* m_pLoop = nullptr;
};

class CDialog
{
public:
    CDialog() = default;
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;
    virtual ~CDialog() = default;

    // Returns kDialogOK after OnOK, kDialogCancel after OnCancel. A failure in InitDialog or
    // OnOK propagates; the dialog is destroyed and gFocusLocked cleared either way.
    int DoModal(LCommander* superCommander, ResIDT resID);

    virtual void InitDialog() {}
    virtual void OnCancel() {}
    virtual void OnOK() {}

    // The renderer leaves gFocusLocked alone.
    static void SetLocksFocus(bool b) { sLocksFocus = b; }

protected:
    LDialogBox* m_pDialog = nullptr;
    bool m_bRunning = false;
    int m_nResult = kDialogCancel;

private:
    static bool sLocksFocus;
};
