/*
 * Keeps the tree of commanders and the one current target, and starts commands, status queries and
 * key presses at that target. The default handlers pass each request to the super commander, so an
 * override that does not call its base ends the trip. A set of live addresses lets a saved pointer
 * be checked before it is used.
 */
#include "LCommander.h"

#include <algorithm>
#include <unordered_set>

namespace
{
std::unordered_set<const LCommander*>& Live()
{
    // Built on first use, so commanders made during static initialization can register too.
    static std::unordered_set<const LCommander*> live;
    return live;
}
} // namespace

LCommander* LCommander::sTarget = nullptr;
LCommander* LCommander::sDefaultCommander = nullptr;
int LCommander::sBlockCount = 0;

LCommander::LCommander(LCommander* super)
{
    Live().insert(this);
    SetSuperCommander(super);
}

bool LCommander::IsAlive(const LCommander* c)
{
    return c != nullptr && Live().count(c) != 0;
}

LCommander::~LCommander()
{
    Live().erase(this);
    // The subs live on, each as the root of its own chain.
    for (LCommander* sub : m_arrSubs)
        sub->m_pSuper = nullptr;
    // The target moves up, never to a commander that is going away.
    if (sTarget == this)
        sTarget = m_pSuper;
    if (sDefaultCommander == this)
        sDefaultCommander = nullptr;
    // Comes after the target has moved up, which needs m_pSuper.
    SetSuperCommander(nullptr);
}

void LCommander::SetSuperCommander(LCommander* super)
{
    if (m_pSuper != nullptr)
    {
        auto& subs = m_pSuper->m_arrSubs;
        subs.erase(std::remove(subs.begin(), subs.end(), this), subs.end());
        // A latent sub kept after it left would lead SwitchTarget out of this chain.
        if (m_pSuper->m_pLatentSub == this)
            m_pSuper->m_pLatentSub = nullptr;
    }
    m_pSuper = super;
    if (super != nullptr)
        super->m_arrSubs.push_back(this);
}

bool LCommander::ObeyCommand(CommandT command, void* ioParam)
{
    return m_pSuper != nullptr && m_pSuper->ObeyCommand(command, ioParam);
}

void LCommander::FindCommandStatus(CommandT command, SCommandStatus& status)
{
    if (m_pSuper != nullptr)
        m_pSuper->FindCommandStatus(command, status);
}

bool LCommander::HandleKeyPress(const SKeyEvent& key)
{
    return m_pSuper != nullptr && m_pSuper->HandleKeyPress(key);
}

bool LCommander::ProcessCommand(CommandT command, void* ioParam)
{
    // Without a target nobody is asked and the answer is false.
    if (AreCommandsBlocked() || sTarget == nullptr)
        return false;
    return sTarget->ObeyCommand(command, ioParam);
}

SCommandStatus LCommander::ProcessCommandStatus(CommandT command)
{
    SCommandStatus status;
    if (!AreCommandsBlocked() && sTarget != nullptr)
        sTarget->FindCommandStatus(command, status);
    return status;
}

bool LCommander::DispatchKeyPress(const SKeyEvent& key)
{
    if (AreCommandsBlocked() || sTarget == nullptr)
        return false;
    return sTarget->HandleKeyPress(key);
}

bool LCommander::IsOnDuty() const
{
    for (const LCommander* c = sTarget; c != nullptr; c = c->m_pSuper)
        if (c == this)
            return true;
    return false;
}

bool LCommander::SwitchTarget(LCommander* target)
{
    // Asking a commander to be the target hands it on to its latent sub commander chain.
    while (target != nullptr && target->m_pLatentSub != nullptr)
        target = target->m_pLatentSub;
    if (target == sTarget)
        return true;
    LCommander* old = sTarget;
    // Set before both hooks run, so IsTarget already tells the new state: a focus event raised by
    // BeTarget does not switch again.
    sTarget = target;
    if (old != nullptr)
        old->DontBeTarget();
    if (target != nullptr)
        target->BeTarget();
    return true;
}
