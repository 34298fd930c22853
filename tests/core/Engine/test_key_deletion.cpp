// The owners of keyed properties delete their keys by the keys' static class: every block must
// go back to its pool, and nothing but the property keys may go with them.
#include "CDataKey.h"
#include "CDataOverLifeKey.h"
#include "CEmParticleType.h"
#include "CEmitter.h"
#include "CEmitterType.h"
#include "CKey.h"
#include "support_global.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{
static_assert(sizeof(CDataKey) == sizeof(CDataOverLifeKey),
              "both kinds of property key share one pool below");
using KeyPool = CLvBlockPool<sizeof(CDataKey)>;

struct SKeyOwnerCase
{
    std::string name;
    // Every key array the owner's property deletion must empty.
    std::function<std::vector<CLvObArray*>()> arrays;
    std::function<void()> deleteKeys;
};

// Three keys in every array (new arrays may hold first keys already: they are replaced).
std::set<void*> FillWithKeys(const std::vector<CLvObArray*>& arrays, const std::set<CLvObArray*>& overLife)
{
    std::set<void*> blocks;
    for (CLvObArray* keys : arrays)
    {
        Lv_DeleteObjects(*keys);
        for (int i = 0; i < 3; ++i)
        {
            CLvObject* key = nullptr;
            if (overLife.count(keys))
                key = new CDataOverLifeKey(float(i), 0.5f * float(i));
            else
                key = new CDataKey(float(i));
            keys->Add(key);
            blocks.insert(key);
        }
    }
    return blocks;
}
} // namespace

TEST(KeyDeletion, OwnersGiveEveryPropertyKeyBackToThePoolAndKeepEverythingElse)
{
    StTestGlobal global;
    CEmParticleType type;
    CEmitterType templ;
    CEmitter emitter;

    std::set<CLvObArray*> overLife;
    for (const auto& p : CEmParticleType::PROPERTIES)
        if (p.bOverLife)
            overLife.insert(&(type.*p.pKeys));
    for (const auto& p : CEmitterType::FREE_PROPERTIES)
        if (p.bOverLife)
            overLife.insert(&(templ.m_free.*p.pKeys));

    const std::vector<SKeyOwnerCase> cases = {
        {"particle type",
         [&] {
             std::vector<CLvObArray*> out;
             for (const auto& p : CEmParticleType::PROPERTIES)
                 out.push_back(&(type.*p.pKeys));
             return out;
         },
         [&] {
             type.DeleteDataKeys();
             type.DeleteDataOverLifeKeys();
         }},
        {"template",
         [&] {
             std::vector<CLvObArray*> out;
             for (const auto& p : CEmitterType::FREE_PROPERTIES)
                 out.push_back(&(templ.m_free.*p.pKeys));
             return out;
         },
         [&] { templ.DeleteDataKeys(); }},
        {"emitter",
         [&] {
             std::vector<CLvObArray*> out;
             for (const SEmitterProperty& p : EMITTER_PROPERTIES)
                 out.push_back(&(emitter.*p.pKeys));
             return out;
         },
         [&] { emitter.DeleteDataKeys(); }},
    };

    // Objects beside the property keys: a key nobody owns, the emitter's motion path.
    CDataKey bystander(7.5f);
    bystander.m_nFrame = 12;
    auto* pathKey = new CKey;
    pathKey->m_nFrame = 4;
    pathKey->m_fX = 9.0f;
    emitter.m_arrKeys.Add(pathKey);

    for (const SKeyOwnerCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<CLvObArray*> arrays = c.arrays();
        const std::set<void*> blocks = FillWithKeys(arrays, overLife);
        const std::size_t nFreeBefore = KeyPool::CountFreeForTest();

        c.deleteKeys();

        for (CLvObArray* keys : arrays)
            EXPECT_EQ(keys->GetSize(), 0);
#ifndef LV_BLOCK_POOL_BYPASS
        EXPECT_EQ(KeyPool::CountFreeForTest(), nFreeBefore + blocks.size());
        // The blocks come back out of this thread's cache, all of them and nothing else.
        std::vector<CDataKey*> again;
        std::set<void*> reused;
        for (std::size_t i = 0; i < blocks.size(); ++i)
        {
            again.push_back(new CDataKey);
            reused.insert(again.back());
        }
        EXPECT_EQ(reused, blocks);
        for (CDataKey* key : again)
            delete key;
#else
        static_cast<void>(nFreeBefore);
#endif
    }

    EXPECT_EQ(bystander.m_nFrame, 12);
    EXPECT_EQ(bystander.m_fValue, 7.5f);
    ASSERT_EQ(emitter.m_arrKeys.GetSize(), 1);
    EXPECT_EQ(emitter.m_arrKeys[0], pathKey);
    EXPECT_EQ(pathKey->m_nFrame, 4);
    EXPECT_EQ(pathKey->m_fX, 9.0f);
}
