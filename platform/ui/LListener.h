#pragma once

#include <vector>

#include "LvUiTypes.h"

class LBroadcaster;

class LListener
{
public:
    LListener() = default;
    LListener(const LListener&) = delete;
    LListener& operator=(const LListener&) = delete;
    virtual ~LListener();

    virtual void ListenToMessage(MessageT message, void* ioParam) = 0;

    // A listener that mirrors a value into a twin control stops listening meanwhile, so the
    // twin's broadcast does not come back to it.
    void StartListening() { m_bListening = true; }
    void StopListening() { m_bListening = false; }
    bool IsListening() const { return m_bListening; }

private:
    friend class LBroadcaster;
    std::vector<LBroadcaster*> m_arrBroadcasters;
    bool m_bListening = true;
};

// Stops a listener for a scope and restores its former state.
class StStopListening
{
public:
    explicit StStopListening(LListener* listener) : m_pListener(listener), m_bWas(listener->IsListening())
    {
        listener->StopListening();
    }
    ~StStopListening()
    {
        if (m_bWas)
            m_pListener->StartListening();
    }
    StStopListening(const StStopListening&) = delete;
    StStopListening& operator=(const StStopListening&) = delete;

private:
    LListener* m_pListener;
    bool m_bWas;
};
