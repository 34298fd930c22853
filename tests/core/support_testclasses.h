#pragma once

// Small persistent classes for the core's tests, benchmark and fuzzer. Shared by all three, so
// nothing here depends on GoogleTest.

#include "CLvArchive.h"
#include "CLvObArray.h"
#include "CLvStringArray.h"

#include <cstdint>
#include <vector>

// Test objects keep a list of their live instances: after a failed load nobody may know which
// objects were made, and DeleteAll() frees them without guessing at ownership.
class CTestTracked : public CLvObject
{
public:
    CTestTracked();
    CTestTracked(const CTestTracked&) = delete;
    CTestTracked& operator=(const CTestTracked&) = delete;
    ~CTestTracked() override;

    static int LiveCount();
    static void DeleteAll();
    static void DeleteNewest();

private:
    CTestTracked* m_pPrevLive = nullptr;
    CTestTracked* m_pNextLive = nullptr;
};

class CTestLeaf : public CTestTracked
{
    LV_DECLARE_SERIAL(CTestLeaf)

public:
    int32_t m_nValue = 0;
};

// Exercises every kind of field: value, string, reference, object array, string array. Test
// objects do not own one another, but an object of another class that a node's load brought
// into the archive (its first appearance, not a reference back) belongs to the node and goes
// with it, as an owner's would: nobody else knows of it.
class CTestNode : public CTestTracked
{
    LV_DECLARE_SERIAL(CTestNode)

public:
    CTestNode() = default;
    ~CTestNode() override;

    int32_t m_nValue = 0;
    CLvString m_strName;
    CLvObject* m_pLink = nullptr;
    CLvObArray m_arrChildren;
    CLvStringArray m_arrNames;

private:
    CLvObject* ReadReference(CLvArchive& ar);
    std::vector<CLvObject*> m_arrBrought;
};

// Three layouts: 1 has m_nA, 2 adds m_fB, 3 adds m_dC. Records what GetObjectSchema gave it.
class CTestVersioned : public CTestTracked
{
    LV_DECLARE_SERIAL(CTestVersioned)

public:
    int32_t m_nA = 0;
    float m_fB = -1.0f;
    double m_dC = -1.0;
    int m_nSchemaSeen = -2;
    int m_nSchemaAgain = -2;
};

// The core classes and the classes above.
void Lv_RegisterTestClasses();

// Whether the object reference at the loading archive's position brings a new object (its tag
// carries the class flag) rather than naming one read before, which already has its owner.
bool Lv_NextIsNewObject(const CLvArchive& ar);
