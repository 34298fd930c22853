// Lumiscope's mouse wheel: every wheel turn over its window is broadcast as "MSCR" with a
// pointer to the signed delta; the application steps to the next or previous emitter. (The
// toolkit's own wheel attachment zooms and scrolls panes, which the viewer does not want.)
#pragma once

#include <cstdint>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "LAttachment.h"
#include "LBroadcaster.h"

class QObject;

constexpr MessageT msg_ScrollWheel = static_cast<MessageT>(LvFourCC("MSCR"));

class CViewerScrollWheel : public LAttachment, public LBroadcaster
{
public:
    // Wheel events that reach window (and its children) are taken; others pass.
    explicit CViewerScrollWheel(QWidget* window);
    ~CViewerScrollWheel() override;

    // One wheel turn of delta (either axis): broadcasts and reports it handled.
    bool DoScrollEvent(std::int32_t delta);

private:
    std::unique_ptr<QObject> m_pFilter;
    QPointer<QWidget> m_pWindow;
};
