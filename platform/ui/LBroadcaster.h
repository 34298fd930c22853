#pragma once
// A broadcaster sends messages to the listeners linked to it. Links are kept on both
// sides, so destroying either end unlinks it.

#include <vector>

#include "LvUiTypes.h"

class LListener;

class LBroadcaster
{
public:
    LBroadcaster() = default;
    LBroadcaster(const LBroadcaster&) = delete;
    LBroadcaster& operator=(const LBroadcaster&) = delete;
    virtual ~LBroadcaster();

    void AddListener(LListener* listener);
    void RemoveListener(LListener* listener);
    bool HasListener(const LListener* listener) const;

    void StartBroadcasting() { m_bBroadcasting = true; }
    void StopBroadcasting() { m_bBroadcasting = false; }
    bool IsBroadcasting() const { return m_bBroadcasting; }

    // Every listening listener hears the message once, in the order they were linked.
    void BroadcastMessage(MessageT message, void* ioParam = nullptr);

private:
    friend class LListener;
    std::vector<LListener*> m_arrListeners;
    bool m_bBroadcasting = true;
};
