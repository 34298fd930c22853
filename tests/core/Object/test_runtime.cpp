/*
 * Checks the runtime class records: registration into one global linked list, lookup by name, kind
 * tests along the base chain and object creation, plus the archive exception built on the same
 * class system. The list outlives a single test, so the test that adds its own records takes them
 * out again and compares against a snapshot of the names rather than a fixed list.
 */
#include "CLvArchiveException.h"
#include "CLvMapPtrToPtr.h"
#include "LvRegisterCoreClasses.h"
#include "support_testclasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Walks from sm_pFirst along m_pNextClass, so the names come out in list order, which the removal
// test relies on.
std::vector<std::string> ListedNames()
{
    std::vector<std::string> names;
    for (CLvRuntimeClass* p = CLvRuntimeClass::sm_pFirst; p; p = p->m_pNextClass)
        names.emplace_back(p->m_lpszClassName);
    return names;
}
} // namespace

TEST(CLvRuntimeClass, CoreRegistrationListsEveryCoreClassOnce)
{
    Lv_RegisterCoreClasses();
    Lv_RegisterCoreClasses();
    for (const char* name : {"CLvObject", "CLvException", "CLvArchiveException", "CLvMapPtrToPtr"})
    {
        const CLvRuntimeClass* rc = CLvRuntimeClass::FromName(name, static_cast<int>(std::strlen(name)));
        ASSERT_NE(rc, nullptr) << name;
        EXPECT_EQ(rc->m_nSchema, 0xFFFFu) << name;
        EXPECT_EQ(rc->CreateObject(), nullptr) << name;
    }
    const std::vector<std::string> names = ListedNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "CLvObject"), 1);
    // Eight characters of a nine-character name: a lookup that accepted a prefix would find
    // CLvObject here.
    EXPECT_EQ(CLvRuntimeClass::FromName("CLvObjec", 8), nullptr);
}

TEST(CLvRuntimeClass, RemovingARecordKeepsTheListWalkable)
{
    const std::vector<std::string> before = ListedNames();
    CLvRuntimeClass a{"CListA", &CLvObject::classCLvObject, 0xFFFF, nullptr};
    CLvRuntimeClass c{"CListC", &CLvObject::classCLvObject, 0xFFFF, nullptr};
    {
        // b is registered between a and c but dies first, at the end of this block, so its
        // destruction has to unlink a middle record and join a to c.
        CLvRuntimeClass b{"CListB", &CLvObject::classCLvObject, 0xFFFF, nullptr};
        a.Register();
        b.Register();
        c.Register();
    }
    std::vector<std::string> expected = before;
    expected.push_back("CListA");
    expected.push_back("CListC");
    EXPECT_EQ(ListedNames(), expected);
    EXPECT_EQ(CLvRuntimeClass::sm_pLast, &c);
    // Removing the tail must move sm_pLast back to a; a stale tail would point at a record that
    // ends with this test.
    c.Unregister();
    EXPECT_EQ(CLvRuntimeClass::sm_pLast, &a);
    a.Unregister();
    EXPECT_EQ(ListedNames(), before);
}

TEST(CLvRuntimeClass, KindOfFollowsTheBaseChain)
{
    const CLvArchiveException e(8, "x");
    EXPECT_TRUE(e.IsKindOf(LV_RUNTIME_CLASS(CLvArchiveException)));
    EXPECT_TRUE(e.IsKindOf(LV_RUNTIME_CLASS(CLvException)));
    EXPECT_TRUE(e.IsKindOf(LV_RUNTIME_CLASS(CLvObject)));
    EXPECT_FALSE(e.IsKindOf(LV_RUNTIME_CLASS(CLvMapPtrToPtr)));
    EXPECT_FALSE(e.IsKindOf(nullptr));
    EXPECT_FALSE(LV_RUNTIME_CLASS(CLvObject)->IsDerivedFrom(nullptr));

    CTestLeaf leaf;
    EXPECT_TRUE(leaf.IsKindOf(LV_RUNTIME_CLASS(CLvObject)));
    EXPECT_EQ(LV_RUNTIME_CLASS(CTestLeaf)->m_nSchema, 0x80000001u);
    CLvObject* made = LV_RUNTIME_CLASS(CTestLeaf)->CreateObject();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRuntimeClass(), LV_RUNTIME_CLASS(CTestLeaf));
    delete made;
}

TEST(CLvArchiveException, ThrownByValueWithCauseAndFileName)
{
    try
    {
        LvThrowArchiveException(CLvArchiveException::kBadClass, "lib.lv3");
        FAIL() << "did not throw";
    }
    catch (const CLvException& e)
    {
        const auto* ae = dynamic_cast<const CLvArchiveException*>(&e);
        ASSERT_NE(ae, nullptr);
        EXPECT_EQ(ae->m_cause, 6);
        EXPECT_STREQ(ae->m_strFileName, "lib.lv3");
        EXPECT_STREQ(e.what(), "CLvArchiveException");
    }

    try
    {
        LvThrowArchiveException(CLvArchiveException::kFileError, nullptr);
    }
    catch (CLvArchiveException& e)
    {
        EXPECT_STREQ(e.m_strFileName, "");
        // The exception was thrown by value, so Delete must leave the object intact: m_cause is
        // still read afterwards.
        e.Delete();
        EXPECT_EQ(e.m_cause, 8);
    }
}
