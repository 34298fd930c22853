// Arrays that own their elements and arrays that refer to objects owned elsewhere must tell a
// new object from a reference back to one read earlier, however few bytes the new object takes.

#include "CLvArchive.h"
#include "CLvObArray.h"
#include "LvKeyArrays.h"
#include "LvOwnedObjects.h"
#include "support_archive.h"
#include "support_testclasses.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
class OwnedObjectsTest : public ::testing::Test
{
protected:
    void SetUp() override { Lv_RegisterTestClasses(); }
    void TearDown() override { CTestTracked::DeleteAll(); }
};

// One stored array: owned or referring, and the leaves it holds by number. A leaf is written
// in full where it first appears and as a reference afterwards; once its class is known, a
// new leaf takes 6 bytes (tag and value), as many as the long form of a reference.
struct SArray
{
    bool bOwned;
    std::vector<int> leaves;
};

struct SCase
{
    const char* what;
    std::vector<SArray> arrays;
    bool bOwnersMayFollow;
    int nCause; // 0: the whole stream reads
};

Bytes Store(const std::vector<SArray>& arrays)
{
    std::map<int, std::unique_ptr<CTestLeaf>> leaves;
    return StoreBytes([&](CLvArchive& ar) {
        for (const SArray& a : arrays)
        {
            CLvObArray arr;
            for (int n : a.leaves)
            {
                auto& leaf = leaves[n];
                if (!leaf)
                {
                    leaf = std::make_unique<CTestLeaf>();
                    leaf->m_nValue = n;
                }
                arr.Add(leaf.get());
            }
            arr.Serialize(ar);
            arr.RemoveAll();
        }
    });
}
} // namespace

TEST_F(OwnedObjectsTest, NewObjectsAndReferencesAreToldApartByTheArchivesTableNotByTheirLength)
{
    const SCase cases[] = {
        {"a short new object in an owned array is owned", {{true, {1, 2, 3}}}, false, 0},
        {"a reference in an owned array is refused",
         {{true, {1, 2}}, {true, {2}}},
         false,
         CLvArchiveException::kBadIndex},
        {"references resolve to their owned objects", {{true, {1, 2}}, {false, {2, 1, 2}}}, false, 0},
        {"a short new object in a referring array is refused",
         {{true, {1}}, {false, {2}}},
         false,
         CLvArchiveException::kBadIndex},
        {"a long new object in a referring array is refused",
         {{false, {1}}},
         false,
         CLvArchiveException::kBadIndex},
        {"a short new object waits for the owned array that refers back to it",
         {{true, {1}}, {false, {2, 1, 2}}, {true, {3, 2}}},
         true,
         0},
        {"a new object no owned array claims is refused",
         {{true, {1}}, {false, {2}}},
         true,
         CLvArchiveException::kBadIndex},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Bytes bytes = Store(c.arrays);
        std::vector<std::unique_ptr<CLvObArray>> read;
        int nCause = 0;
        {
            CLvArchive ar;
            ar.CreateMemory(0, bytes.data(), bytes.size());
            ar.SetOwnersMayFollow(c.bOwnersMayFollow);
            try
            {
                for (const SArray& a : c.arrays)
                {
                    read.push_back(std::make_unique<CLvObArray>());
                    if (a.bOwned)
                        Lv_ReadOwnedObjects(ar, *read.back(), LV_RUNTIME_CLASS(CTestLeaf));
                    else
                        Lv_ReadReferencedObjects(ar, *read.back(), LV_RUNTIME_CLASS(CTestLeaf));
                }
                ar.CheckAllOwned();
            }
            catch (const CLvArchiveException& e)
            {
                nCause = e.m_cause;
            }
            EXPECT_EQ(nCause, c.nCause);
            if (nCause == 0)
            {
                EXPECT_EQ(ar.GetRemaining(), 0u);
                // Every leaf is one object, whichever array names it.
                std::map<int, CLvObject*> seen;
                for (size_t i = 0; i < c.arrays.size(); ++i)
                {
                    ASSERT_EQ(read[i]->GetSize(), int(c.arrays[i].leaves.size()));
                    for (size_t k = 0; k < c.arrays[i].leaves.size(); ++k)
                    {
                        const int n = c.arrays[i].leaves[k];
                        auto* pLeaf = static_cast<CTestLeaf*>((*read[i])[int(k)]);
                        ASSERT_NE(pLeaf, nullptr);
                        EXPECT_EQ(pLeaf->m_nValue, n);
                        auto [it, bFirst] = seen.emplace(n, pLeaf);
                        EXPECT_TRUE(bFirst || it->second == pLeaf);
                    }
                }
            }
            for (size_t i = 0; i < read.size(); ++i)
            {
                if (c.arrays[i].bOwned)
                    Lv_DeleteObjects(*read[i]);
                else
                    read[i]->RemoveAll();
            }
        }
        // Whatever the owned arrays did not take went with the archive: nothing is left over
        // and nothing was freed twice.
        EXPECT_EQ(CTestTracked::LiveCount(), 0);
        CTestTracked::DeleteAll();
    }
}
