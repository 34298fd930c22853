#pragma once
// A dialog window: it listens to all of its controls and hands their messages to whoever
// runs it (a StDialogHandler); Return clicks the default button, Escape the cancel button.

#include <functional>

#include "LListener.h"
#include "LWindow.h"

class LPushButton;

class LDialogBox : public LWindow, public LListener
{
public:
    explicit LDialogBox(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());

    void ListenToMessage(MessageT message, void* ioParam) override;
    bool HandleKeyPress(const SKeyEvent& key) override;
    void AttemptClose() override;

    LPushButton* GetDefaultButton() const;
    LPushButton* GetCancelButton() const;

    // Where the dialog's messages go while it runs.
    void SetMessageSink(std::function<void(MessageT)> sink) { m_sink = std::move(sink); }

protected:
    void FinishCreateSelf() override;

private:
    LPushButton* FindButton(bool bDefault) const;
    std::function<void(MessageT)> m_sink;
};
