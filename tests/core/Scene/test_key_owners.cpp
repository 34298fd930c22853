// The scene's key owners (forces, deflectors, layers and the layer snapshots of the undo
// buffer) delete their keys by the keys' static class: every pooled key must go back to its
// pool once, and nothing but the owner's keys may go with it.
#include "CDataKey.h"
#include "CDeflector.h"
#include "CEPoint.h"
#include "CForce.h"
#include "CKey.h"
#include "CLayer.h"
#include "CLayerData.h"
#include "CPointKey.h"
#include "LvKeyArrays.h"
#include "support_global.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using DataKeyPool = CLvBlockPool<sizeof(CDataKey)>;
using PathKeyPool = CLvBlockPool<sizeof(CKey)>;
static_assert(sizeof(CKey) != sizeof(CDataKey), "the counts below tell the two pools apart");

struct SOwnerCase
{
    std::string name;
    // The owner's path arrays (CKey) and property arrays (CDataKey), filled by the test.
    std::function<std::vector<CLvObArray*>()> paths;
    std::function<std::vector<CLvObArray*>()> values;
    std::function<void()> deleteOwner;
};

template <class TKey>
std::set<void*> Fill(const std::vector<CLvObArray*>& arrays, int perArray)
{
    std::set<void*> blocks;
    for (CLvObArray* keys : arrays)
    {
        Lv_DeleteObjects(*keys);
        for (int i = 0; i < perArray; ++i)
        {
            auto* key = new TKey;
            key->m_nFrame = 10 * i;
            keys->Add(key);
            blocks.insert(key);
        }
    }
    return blocks;
}

// Takes as many blocks as were given back: this thread's cache hands them out again, so
// exactly the owner's keys must come back.
template <class TKey>
std::set<void*> TakeBack(std::size_t n)
{
    std::vector<TKey*> taken;
    std::set<void*> blocks;
    for (std::size_t i = 0; i < n; ++i)
    {
        taken.push_back(new TKey);
        blocks.insert(taken.back());
    }
    for (TKey* key : taken)
        delete key;
    return blocks;
}
} // namespace

TEST(KeyOwnerDeletion, SceneOwnersGiveEveryKeyBackAndKeepEverythingElse)
{
    StTestGlobal global;
    auto* force = new CForce(5.0f, 6.0f);
    auto* deflector = new CDeflector(1.0f, 2.0f);
    auto* layer = new CLayer;
    auto* snapshot = new CLayerData;

    const std::vector<SOwnerCase> cases = {
        {"force", [&] { return std::vector<CLvObArray*>{&force->m_arrPath}; },
         [&] {
             return std::vector<CLvObArray*>{
                 &force->m_arrActive,   &force->m_arrRadius,    &force->m_arrWidth, &force->m_arrHeight,
                 &force->m_arrStrength, &force->m_arrDirection, &force->m_arrAngle};
         },
         [&] { delete force; }},
        {"deflector", [&] { return std::vector<CLvObArray*>{&deflector->m_arrPath}; },
         [&] {
             return std::vector<CLvObArray*>{&deflector->m_arrActive, &deflector->m_arrAngle};
         },
         [&] { delete deflector; }},
        {"layer", [&] { return std::vector<CLvObArray*>{&layer->m_arrOffsetKeys}; },
         [&] { return std::vector<CLvObArray*>{&layer->m_arrAngleKeys}; }, [&] { delete layer; }},
        {"layer snapshot", [&] { return std::vector<CLvObArray*>{&snapshot->m_arrOffsetKeys}; },
         [&] { return std::vector<CLvObArray*>{&snapshot->m_arrAngleKeys}; }, [&] { delete snapshot; }},
    };

    // Keys of both classes that no owner holds.
    CDataKey bystander(7.5f);
    bystander.m_nFrame = 12;
    auto pathBystander = std::make_unique<CKey>();
    pathBystander->m_nFrame = 4;
    pathBystander->m_fX = 9.0f;

    for (const SOwnerCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::set<void*> pathBlocks = Fill<CKey>(c.paths(), 3);
        const std::set<void*> valueBlocks = Fill<CDataKey>(c.values(), 2);
        const std::size_t nFreePaths = PathKeyPool::CountFreeForTest();
        const std::size_t nFreeValues = DataKeyPool::CountFreeForTest();

        c.deleteOwner();

#ifndef LV_BLOCK_POOL_BYPASS
        EXPECT_EQ(PathKeyPool::CountFreeForTest(), nFreePaths + pathBlocks.size());
        EXPECT_EQ(DataKeyPool::CountFreeForTest(), nFreeValues + valueBlocks.size());
        EXPECT_EQ(TakeBack<CKey>(pathBlocks.size()), pathBlocks);
        EXPECT_EQ(TakeBack<CDataKey>(valueBlocks.size()), valueBlocks);
#else
        static_cast<void>(nFreePaths);
        static_cast<void>(nFreeValues);
#endif
    }

    EXPECT_EQ(bystander.m_nFrame, 12);
    EXPECT_EQ(bystander.m_fValue, 7.5f);
    EXPECT_EQ(pathBystander->m_nFrame, 4);
    EXPECT_EQ(pathBystander->m_fX, 9.0f);
}
