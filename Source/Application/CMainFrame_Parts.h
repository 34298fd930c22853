// The main window's helper objects, seen by its own source files only.
#pragma once

#include "CMainFrame.h"

#include <QObject>

// Watches mouse presses in the window's widgets (without taking them), so the window sees
// each click before the pane under it does; and takes Space from any of its widgets but a
// field that can hold a blank, so that Space plays and stops wherever the keyboard is.
class CMainFrame::CClickWatch : public QObject
{
public:
    explicit CClickWatch(CMainFrame& frame);
    ~CClickWatch() override;
    CClickWatch(const CClickWatch&) = delete;
    CClickWatch& operator=(const CClickWatch&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CMainFrame& m_frame;
};
