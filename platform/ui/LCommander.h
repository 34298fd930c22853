#pragma once
// The commander chain: commands, command status and key presses go to the keyboard
// target first and travel up through the super commanders until one handles them.

#include <cstdint>
#include <string>
#include <vector>

#include "LvUiTypes.h"

struct SCommandStatus
{
    bool bEnabled = false;
    bool bUsesMark = false;
    std::uint16_t nMark = kNoMarkChar;
    std::string strName; // a new item text when not empty
};

class LCommander
{
public:
    explicit LCommander(LCommander* super = nullptr);
    LCommander(const LCommander&) = delete;
    LCommander& operator=(const LCommander&) = delete;
    virtual ~LCommander();

    virtual bool ObeyCommand(CommandT command, void* ioParam);
    virtual void FindCommandStatus(CommandT command, SCommandStatus& status);
    virtual bool HandleKeyPress(const SKeyEvent& key);

    // Runs a command from the target (or from this commander when there is none) unless
    // commands are blocked by long work; returns whether someone obeyed it.
    static bool ProcessCommand(CommandT command, void* ioParam = nullptr);
    static SCommandStatus ProcessCommandStatus(CommandT command);
    static bool DispatchKeyPress(const SKeyEvent& key);

    LCommander* GetSuperCommander() const { return m_pSuper; }
    void SetSuperCommander(LCommander* super);
    const std::vector<LCommander*>& GetSubCommanders() const { return m_arrSubs; }

    static LCommander* GetTarget() { return sTarget; }
    // Whether a commander seen earlier still exists (a saved target may be gone by now).
    static bool IsAlive(const LCommander* c);
    static bool SwitchTarget(LCommander* target);
    bool IsTarget() const { return sTarget == this; }
    bool IsOnDuty() const; // this commander or one of its subs is the target

    // The sub commander that becomes the target when this one is asked to be the target.
    void SetLatentSub(LCommander* sub) { m_pLatentSub = sub; }
    LCommander* GetLatentSub() const { return m_pLatentSub; }

    // Panes built from a layout take this as their super commander.
    static void SetDefaultCommander(LCommander* c) { sDefaultCommander = c; }
    static LCommander* GetDefaultCommander() { return sDefaultCommander; }

    // Long work that runs events (UEventLoop::CheckEvents) blocks commands meanwhile.
    static bool AreCommandsBlocked() { return sBlockCount > 0; }
    static void BlockCommands(bool block) { sBlockCount += block ? 1 : -1; }

protected:
    virtual void BeTarget() {}
    virtual void DontBeTarget() {}

private:
    LCommander* m_pSuper = nullptr;
    LCommander* m_pLatentSub = nullptr;
    std::vector<LCommander*> m_arrSubs;

    static LCommander* sTarget;
    static LCommander* sDefaultCommander;
    static int sBlockCount;
};
