#pragma once
// A window: the top view of a pane tree and a commander. Windows are built from layouts
// registered under resource IDs (UReanimator) or made in code.

#include <vector>

#include "LCommander.h"
#include "LView.h"

class QMainWindow;
class QMenuBar;

class LWindow : public LView, public LCommander
{
public:
    explicit LWindow(const SPaneSpec& spec, LCommander* super = LCommander::GetDefaultCommander());
    ~LWindow() override;

    static LWindow* CreateWindow(ResIDT resID, LCommander* super);

    QWidget* GetContentWidget() const override { return m_pContent; }
    QMainWindow* GetMainWindow() const;
    void SetMenuBar(QMenuBar* menuBar);

    void SetTitle(const std::string& title);
    std::string GetTitle() const;
    void SetDescriptor(const std::string& text) override { SetTitle(text); }
    std::string GetDescriptor() const override { return GetTitle(); }

    // Shows the window and makes it (its latent sub commander) the keyboard target.
    void Select();
    // The window's close box: the default hides the window.
    virtual void AttemptClose();

    // The window's size includes its menu bar; the panes follow the content's new size at once,
    // also while the window is hidden.
    void ResizeFrameBy(int dw, int dh, bool bRefresh) override;
    // The content changed size (the user or the window system resized the window).
    void ContentResized();

    // Windows that exist, in the order they were made.
    static const std::vector<LWindow*>& GetWindows();
    // The window whose content holds a global point, topmost first; null over the desktop.
    static LWindow* FindWindowAt(QPoint globalPt);
    // The window a dialog opened now belongs over: the running modal dialog, else the active
    // window, else the first shown document window; null when no window shows.
    static QWidget* DialogParent();

protected:
    void ActivateSelf() override;

private:
    QWidget* m_pContent;
    bool m_bPlaced = false;
};
