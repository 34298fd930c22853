/*
 * Moves between archives and plain byte lists: StoreBytes and LoadBytes run a caller's function on
 * a memory archive, and the other helpers spell expected bytes by hand.
 */
#include "support_archive.h"

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Both numbers go low byte first after the marker FF FF: NewClass(1, "CTestLeaf") gives FF FF 01
// 00 09 00, then the nine letters.
Bytes NewClass(uint16_t schema, const std::string& name)
{
    const auto len = static_cast<uint16_t>(name.size());
    return Cat({{0xFF, 0xFF, static_cast<uint8_t>(schema), static_cast<uint8_t>(schema >> 8),
                 static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8)},
                Text(name)});
}

Bytes StoreBytes(const std::function<void(CLvArchive&)>& fn, int* pCause)
{
    CLvArchive ar;
    ar.CreateMemory(1);
    if (pCause)
        *pCause = 0;
    try
    {
        fn(ar);
    }
    catch (const CLvArchiveException& e)
    {
        // Without pCause the failure goes on to the caller.
        if (!pCause)
            throw;
        *pCause = e.m_cause;
    }
    return ar.GetMemoryData();
}

int LoadBytes(const Bytes& bytes, const std::function<void(CLvArchive&)>& fn, uint64_t* pRemaining)
{
    CLvArchive ar;
    ar.CreateMemory(0, bytes.data(), bytes.size());
    int cause = 0;
    try
    {
        fn(ar);
    }
    catch (const CLvArchiveException& e)
    {
        cause = e.m_cause;
    }
    // Also asked after a raise, so a test can see where reading stopped.
    if (pRemaining)
        *pRemaining = ar.GetRemaining();
    return cause;
}
