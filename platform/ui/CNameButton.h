#pragma once
// A push button across the top of a holder view that names what the pane under it shows; a
// click asks the owner to act on that. The button keeps the top kHeight pixels of the holder
// and the pane takes the rest, whichever of the two is resized.

#include <cstddef>
#include <string>

#include "LControls.h"
#include "LListener.h"

class CNameButton : public LPushButton, public LListener
{
public:
    static constexpr int kHeight = 20;
    static constexpr std::size_t kMaxTitle = 128;

    explicit CNameButton(const SPaneSpec& spec, LView* super = LPane::GetDefaultView());

    // The pane under the button, in the same holder.
    void SetPaneBelow(LPane* pane) { m_pPaneBelow = pane; }
    LPane* GetPaneBelow() const { return m_pPaneBelow; }

    // Shows the owner's name text, cut to kMaxTitle bytes on a character boundary.
    void UpdateText();
    // Puts the button and its pane within the holder; nothing before the pane is set.
    void Arrange();
    // Arranges the holder's button of that pane ID, when it has one.
    static void ArrangeIn(LView* holder, PaneIDT buttonID);

    void ListenToMessage(MessageT message, void* ioParam) override;
    void ResizeFrameBy(int dw, int dh, bool bRefresh) override;

protected:
    virtual std::string GetNameText() const = 0;
    virtual void Clicked() = 0;

private:
    LPane* m_pPaneBelow = nullptr;
    // Placing the two resizes them, which would arrange them again.
    bool m_bArranging = false;
};
