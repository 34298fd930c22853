#pragma once
// A pane: one rectangle of a window with a four-character ID, shown by a Qt widget that
// the pane owns. Panes are built from layouts (LPaneSpec) or in code.

#include <cstdint>
#include <string>

#include <QPointer>
#include <QWidget>

#include "LAttachment.h"
#include "LException.h"
#include "LPaneSpec.h"
#include "LvUiTypes.h"

class LView;
class LWindow;
class QPainter;

class LPane : public LAttachable
{
public:
    // widget: the Qt widget that shows the pane (the pane takes it over); super: the view
    // the pane lives in, by default the view a layout is being built into.
    LPane(const SPaneSpec& spec, LView* super, QWidget* widget);
    ~LPane() override;

    PaneIDT GetPaneID() const { return m_nPaneID; }
    void SetPaneID(PaneIDT id) { m_nPaneID = id; }
    LView* GetSuperView() const { return m_pSuperView; }
    QWidget* GetWidget() const { return m_pWidget; }
    LWindow* GetWindow() const;

    virtual std::int32_t GetValue() const { return 0; }
    virtual void SetValue(std::int32_t) {}
    virtual std::string GetDescriptor() const { return m_strDescriptor; }
    virtual void SetDescriptor(const std::string& text) { m_strDescriptor = text; }

    // The pane with that ID: this pane, or for views one of their panes at any depth.
    virtual LPane* FindPaneByID(PaneIDT id);
    // A required pane: "nilP" when it is missing or of another class.
    template <class T = LPane>
    T* FindRequiredPane(PaneIDT id)
    {
        T* p = dynamic_cast<T*>(FindPaneByID(id));
        if (p == nullptr)
            throw LException(err_NilPointer, "pane '" + LvFourCCToString(id) + "'");
        return p;
    }
    // The deepest visible pane containing a point of the window (port coordinates).
    virtual LPane* FindDeepestSubPaneAt(QPoint portPt);

    void Show();
    void Hide();
    bool IsVisible() const;
    void Enable();
    void Disable();
    bool IsEnabled() const;
    // Active: the pane's window is the active window (an inactive window's panes draw dimmed).
    bool IsActive() const;
    void Activate() { ActivateSelf(); }
    void Deactivate() { DeactivateSelf(); }

    QSize GetFrameSize() const;
    // The size last given to the pane, which may be below zero: a widget cannot be, so it
    // shows nothing then, and the size comes back whole when the pane grows again.
    QSize GetWantedFrameSize() const;
    QRect CalcPortFrameRect() const; // the frame in the window's content coordinates
    QPoint PortToLocalPoint(QPoint portPt) const;
    QPoint LocalToPortPoint(QPoint localPt) const;
    QPoint GlobalToPortPoint(QPoint globalPt) const;
    virtual void ResizeFrameBy(int dw, int dh, bool bRefresh);
    virtual void MoveBy(int dh, int dv, bool bRefresh);
    void ResizeFrameTo(int w, int h, bool bRefresh);
    void PlaceInSuperFrameAt(int x, int y, bool bRefresh);
    const SPaneBindings& GetFrameBinding() const { return m_frameBinding; }
    void SetFrameBinding(const SPaneBindings& binding) { m_frameBinding = binding; }
    // The super view has grown by (dw, dh): the pane stretches or moves as its bindings say.
    virtual void AdaptToSuperFrameSize(int dw, int dh, bool bRefresh);
    void Refresh();
    void Draw(); // draws at once

    // Built panes get FinishCreate once all their sub-panes exist.
    void FinishCreate();

    virtual void DrawSelf(QPainter& painter) {}
    // Told by Refresh and Draw before the widget is asked to paint: a pane that keeps its last
    // picture between paints must make a new one.
    virtual void PictureOutdated() {}
    virtual void ClickSelf(const SMouseDownEvent& event) {}
    virtual void MouseEnter(QPoint portPt, const EventRecord& event) {}
    virtual void MouseLeave() {}
    virtual void MouseWithin(QPoint portPt, const EventRecord& event) {}

    // Events of the pane's widget; return true to keep Qt from handling them further.
    virtual bool HandleWidgetEvent(QEvent* event);

    static LPane* FromWidget(const QWidget* widget);
    static LPane* GetLastPaneMoused() { return sLastPaneMoused; }
    static void SetLastPaneMoused(LPane* pane) { sLastPaneMoused = pane; }
    static LView* GetDefaultView() { return sDefaultView; }
    static void SetDefaultView(LView* view) { sDefaultView = view; }

protected:
    virtual void FinishCreateSelf() {}
    virtual void ShowSelf() {}
    virtual void HideSelf() {}
    virtual void ActivateSelf() {}
    virtual void DeactivateSelf() {}
    // The view's widget that holds sub-panes; panes other than views have none.
    void AdoptWidget(QWidget* widget, const SPaneSpec& spec);
    // A click of the left button: attachments first, then ClickSelf.
    void Click(const SMouseDownEvent& event);

private:
    friend class LView;
    PaneIDT m_nPaneID;
    LView* m_pSuperView;
    QPointer<QWidget> m_pWidget;
    std::string m_strDescriptor;
    bool m_bFinished = false;
    SPaneBindings m_frameBinding;
    QSize m_szWanted;
    QSize m_szShown; // what the widget showed of m_szWanted; any other size was set from outside

    static LPane* sLastPaneMoused;
    static LView* sDefaultView;
};

// A plain widget that draws through its pane's DrawSelf.
class LPaneWidget : public QWidget
{
public:
    explicit LPaneWidget(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// What bindings make of a change of the super view's size: how much the pane grows, and
// how far it moves.
struct SFrameAdaptation
{
    QSize grow{0, 0};
    QPoint move;
};
SFrameAdaptation LvFrameAdaptation(const SPaneBindings& binding, int dw, int dh);

SMouseDownEvent LvMakeMouseDownEvent(const LPane& pane, QPoint localPt, int nButton, std::uint16_t modifiers,
                                     std::uint32_t timeMs);
