// The main window: the queue list fills it as it is resized, and closing it quits the program.
#pragma once

#include "LWindow.h"

#include <functional>

class CBatchMainWindow : public LWindow
{
public:
    explicit CBatchMainWindow(const SPaneSpec& spec);
    ~CBatchMainWindow() override;

    void AttemptClose() override;
    // What closing does; the program quits when nobody set it.
    void SetCloseHandler(std::function<void()> handler) { m_onClose = std::move(handler); }

protected:
    void FinishCreateSelf() override;

private:
    void LayOut();

    class QObject* m_pResizeFilter = nullptr;
    std::function<void()> m_onClose;
};
