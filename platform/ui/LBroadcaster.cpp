/*
 * Keeps each link in two lists, one at either end, and sends messages along them. Each destructor
 * removes its object from the lists at the other ends, so no link outlives either side.
 */
#include "LBroadcaster.h"

#include <algorithm>

#include "LListener.h"

namespace
{
template <class T>
void Erase(std::vector<T*>& v, const T* p)
{
    v.erase(std::remove(v.begin(), v.end(), p), v.end());
}
} // namespace

LBroadcaster::~LBroadcaster()
{
    // Edits the listeners' lists directly: RemoveListener would change m_arrListeners under this
    // loop.
    for (LListener* l : m_arrListeners)
        Erase(l->m_arrBroadcasters, this);
}

void LBroadcaster::AddListener(LListener* listener)
{
    // A second link is refused, so a listener hears each message once.
    if (listener == nullptr || HasListener(listener))
        return;
    m_arrListeners.push_back(listener);
    listener->m_arrBroadcasters.push_back(this);
}

void LBroadcaster::RemoveListener(LListener* listener)
{
    Erase(m_arrListeners, listener);
    if (listener != nullptr)
        Erase(listener->m_arrBroadcasters, this);
}

bool LBroadcaster::HasListener(const LListener* listener) const
{
    return std::find(m_arrListeners.begin(), m_arrListeners.end(), listener) != m_arrListeners.end();
}

void LBroadcaster::BroadcastMessage(MessageT message, void* ioParam)
{
    if (!m_bBroadcasting)
        return;
    // A listener may unlink itself or others while it handles the message: walk a copy and
    // skip those that are gone by then.
    const std::vector<LListener*> listeners = m_arrListeners;
    // HasListener compares addresses only, so a listener destroyed meanwhile is skipped without
    // being touched.
    for (LListener* l : listeners)
        if (HasListener(l) && l->IsListening())
            l->ListenToMessage(message, ioParam);
}

LListener::~LListener()
{
    const std::vector<LBroadcaster*> broadcasters = m_arrBroadcasters;
    for (LBroadcaster* b : broadcasters)
        Erase(b->m_arrListeners, this);
}
