#pragma once
// The mouse wheel zooms the stage or scrolls the graph editor under the pointer, and the
// middle button drags the stage like the hand tool. It watches the whole application's
// mouse events from its construction to its destruction; everything else it leaves to the
// panes, so ordinary scroll areas keep scrolling by themselves.

#include <memory>

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "LAttachment.h"

class GLView;
class QObject;

// A pane the wheel zooms (the stage). SetWheelZoom also updates what shows the zoom and
// resizes and redraws the pane.
class CWheelZoomTarget
{
public:
    virtual ~CWheelZoomTarget() = default;
    virtual float GetWheelZoom() const = 0;
    virtual void SetWheelZoom(float zoom) = 0;
    // High-quality blur drawn at full size: the wheel zooms no smaller than 1.0.
    virtual bool WantsFullSizeZoom() const { return false; }
};

// A pane the wheel scrolls by its scroll handlers (the graph editor): part 20 scrolls up
// or left, 21 down or right.
class CWheelScrollTarget
{
public:
    virtual ~CWheelScrollTarget() = default;
    virtual void OnVScroll(long part, long) = 0;
    virtual void OnHScroll(long part, long) = 0;
};

// An OpenGL pane the middle button drags: StartScroll picks its hand tool, then it gets
// the press, drags and release as MouseDown, MouseDrag and MouseUp.
class CMiddleDragTarget
{
public:
    virtual ~CMiddleDragTarget() = default;
    virtual void StartScroll() = 0;
};

class CScrollWheelAttachment : public LAttachment
{
public:
    static constexpr int kScrollUpPart = 20;
    static constexpr int kScrollDownPart = 21;

    CScrollWheelAttachment();
    ~CScrollWheelAttachment() override;

    // The zoom one wheel notch gives: steps of 0.2 above 2.0, 0.1 from 0.5 to 2.0 and 0.05
    // below; zooming out never goes under one step.
    static float NextZoom(float zoom, long delta);

    // A wheel turn at a global point; returns whether a pane took it. receiver: the widget
    // the event came to, which names the window without asking the display what is on top.
    bool DoScrollEvent(bool vertical, long delta, QPoint where, QWidget* receiver = nullptr);
    bool HandleDown(QPoint where, QWidget* receiver = nullptr);
    bool HandleDrag(QPoint where);
    bool HandleUp(QPoint where);

    GLView* m_pStage = nullptr;

private:
    std::unique_ptr<QObject> m_pFilter;
    QPointer<QWidget> m_pStageWidget;
};
