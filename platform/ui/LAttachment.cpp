/*
 * Links attachments to a host on both sides, the host's list and the attachment's owner pointer,
 * and offers each message to the listed attachments. Whichever end is destroyed first clears the
 * link at the other.
 */
#include "LAttachment.h"

#include <algorithm>

LAttachment::LAttachment(MessageT message, bool bExecuteHost)
    : m_nMessage(message), m_bExecuteHost(bExecuteHost)
{
}

LAttachment::~LAttachment()
{
    if (m_pOwnerHost != nullptr)
    {
        LAttachable* host = m_pOwnerHost;
        // Cleared first, so RemoveAttachment finds no owner left to reset and only drops the list
        // entry.
        m_pOwnerHost = nullptr;
        host->RemoveAttachment(this);
    }
}

bool LAttachment::Execute(MessageT message, void* ioParam)
{
    if (m_nMessage != msg_AnyMessage && m_nMessage != message)
        return true;
    ExecuteSelf(message, ioParam);
    return m_bExecuteHost;
}

LAttachable::~LAttachable()
{
    const auto entries = m_arrAttachments;
    m_arrAttachments.clear();
    for (const auto& e : entries)
    {
        // With the owner link gone, the attachment's destructor does not call back into this dying
        // host.
        e.pAttachment->SetOwnerHost(nullptr);
        if (e.bOwned)
            delete e.pAttachment;
    }
}

void LAttachable::AddAttachment(LAttachment* attachment, bool bOwnsAttachment)
{
    if (attachment == nullptr)
        return;
    m_arrAttachments.push_back({attachment, bOwnsAttachment});
    attachment->SetOwnerHost(this);
}

void LAttachable::RemoveAttachment(LAttachment* attachment)
{
    std::erase_if(m_arrAttachments, [attachment](const SEntry& e) { return e.pAttachment == attachment; });
    if (attachment != nullptr && attachment->GetOwnerHost() == this)
        attachment->SetOwnerHost(nullptr);
}

bool LAttachable::ExecuteAttachments(MessageT message, void* ioParam)
{
    bool bExecuteHost = true;
    const auto entries = m_arrAttachments;
    // Execute stands left of &&, so a refusal by one attachment still lets the later ones run.
    for (const auto& e : entries)
        bExecuteHost = e.pAttachment->Execute(message, ioParam) && bExecuteHost;
    return bExecuteHost;
}
