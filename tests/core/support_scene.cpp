/*
 * Round-trips single objects through memory archives: one function stores an object to bytes,
 * another reads it back. Between the two, a test can patch the stored schema number to imitate
 * another layout. Path keys are built here too.
 */
#include "support_scene.h"

#include <algorithm>

SceneBytes StoreSceneObject(const CLvObject* object)
{
    CLvArchive ar;
    ar.CreateMemory(1);
    ar << object;
    return ar.GetMemoryData();
}

CLvObject* LoadSceneObject(const SceneBytes& bytes, int* pCause)
{
    CLvArchive ar;
    ar.CreateMemory(0, bytes.data(), bytes.size());
    CLvObject* object = nullptr;
    try
    {
        ar >> object;
    }
    catch (const CLvArchiveException& e)
    {
        if (pCause != nullptr)
            *pCause = e.m_cause;
        return nullptr;
    }
    return object;
}

bool SetStoredSchema(SceneBytes& bytes, const std::string& name, uint16_t schema)
{
    const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    // The schema lies low byte first, four bytes before the name. A name found at 6 puts 0x0102
    // into bytes 2 and 3 as 02, 01.
    if (at == bytes.end() || at - bytes.begin() < 4)
        return false;
    const auto index = static_cast<size_t>(at - bytes.begin());
    bytes[index - 4] = static_cast<uint8_t>(schema);
    bytes[index - 3] = static_cast<uint8_t>(schema >> 8);
    return true;
}

CKey* PushKey(CLvObArray& path, int frame, float x, float y, bool curved)
{
    auto* key = new CKey;
    key->m_nFrame = frame;
    key->m_fX = x;
    key->m_fY = y;
    key->m_bLinear = curved ? 0 : 1;
    key->m_bJoined = curved ? 1 : 0;
    path.Add(key);
    return key;
}
