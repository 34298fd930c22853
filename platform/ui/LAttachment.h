#pragma once
// Attachments add behaviour to a host (a pane or the application) without subclassing:
// the host offers each message to its attachments, which may tell it not to go on.

#include <memory>
#include <vector>

#include "LvUiTypes.h"

class LAttachable;

class LAttachment
{
public:
    explicit LAttachment(MessageT message = msg_AnyMessage, bool bExecuteHost = true);
    LAttachment(const LAttachment&) = delete;
    LAttachment& operator=(const LAttachment&) = delete;
    virtual ~LAttachment();

    // Runs ExecuteSelf for a matching message; returns whether the host should go on.
    bool Execute(MessageT message, void* ioParam);

    MessageT GetMessage() const { return m_nMessage; }
    LAttachable* GetOwnerHost() const { return m_pOwnerHost; }
    void SetOwnerHost(LAttachable* host) { m_pOwnerHost = host; }

protected:
    virtual void ExecuteSelf(MessageT message, void* ioParam) {}
    void SetExecuteHost(bool b) { m_bExecuteHost = b; }

private:
    MessageT m_nMessage;
    bool m_bExecuteHost;
    LAttachable* m_pOwnerHost = nullptr;
};

class LAttachable
{
public:
    LAttachable() = default;
    LAttachable(const LAttachable&) = delete;
    LAttachable& operator=(const LAttachable&) = delete;
    virtual ~LAttachable();

    // The host owns the attachment unless told otherwise.
    void AddAttachment(LAttachment* attachment, bool bOwnsAttachment = true);
    void RemoveAttachment(LAttachment* attachment);
    bool ExecuteAttachments(MessageT message, void* ioParam);
    template <class T>
    T* FindAttachment() const
    {
        for (const auto& a : m_arrAttachments)
            if (auto* t = dynamic_cast<T*>(a.pAttachment))
                return t;
        return nullptr;
    }

private:
    struct SEntry
    {
        LAttachment* pAttachment;
        bool bOwned;
    };
    std::vector<SEntry> m_arrAttachments;
};
