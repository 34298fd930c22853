#pragma once
// The one tooltip window and the utility that shows and hides it. The window is made on
// the first tip to show and closed when the last tooltip attachment goes; if it cannot be
// made, no tip shows and the next one tries again.

#include <functional>
#include <string>

#include "LControls.h"
#include "LWindow.h"

class LPane;

// Pale yellow face, white top-left edge, olive bottom-right edge.
constexpr RGBColor tooltip_DefaultFace{0xFFFF, 0xFFFF, 0xCCCC};
constexpr RGBColor tooltip_DefaultHighlight{0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor tooltip_DefaultShadow{0xCCCC, 0xCCCC, 0x3333};

class LTooltipWindow : public LWindow
{
public:
    // The tip is this much wider and taller than its text, and sits this far off the pane.
    static constexpr int kExtraWidth = 9;
    static constexpr int kExtraHeight = 3;
    static constexpr int kOffset = 5;
    static constexpr std::size_t kMaxText = 255;

    LTooltipWindow();

    void SetTooltip(const QRect& globalFrame, ResIDT traitsID, const std::string& text, const RGBColor& face,
                    const RGBColor& highlight, const RGBColor& shadow);
    void DrawSelf(QPainter& painter) override;

    // Where a tip of that size goes for a pane's global frame on a screen.
    static QPoint PlaceTip(const QRect& globalFrame, QSize tipSize, const QRect& screen);

    const std::string& GetText() const { return m_strText; }
    ResIDT GetTraitsID() const { return m_nTraitsID; }

private:
    ResIDT m_nTraitsID = 0;
    std::string m_strText;
    RGBColor m_faceColor = tooltip_DefaultFace;
    RGBColor m_highlightColor = tooltip_DefaultHighlight;
    RGBColor m_shadowColor = tooltip_DefaultShadow;
};

class UTooltip
{
public:
    using WindowMaker = std::function<LTooltipWindow*()>;

    // Makes the window when needed; false when tooltips are off or the window could not
    // be made.
    static bool InitTooltip();
    static void ShowTooltip(const QRect& globalFrame, ResIDT traitsID, const std::string& text,
                            const RGBColor& face, const RGBColor& highlight, const RGBColor& shadow);
    static void HideTooltip();
    static void DestroyTooltip();
    static bool GetTooltipState() { return sShowTooltip; }

    static LTooltipWindow* GetWindow() { return sWindow; }
    static bool IsTooltipVisible();
    // How the window is made (tests make it fail); empty: the ordinary window.
    static void SetWindowMaker(WindowMaker maker);

private:
    static bool sShowTooltip;
    static bool sInitialized;
    static LTooltipWindow* sWindow;
};
