// Arbitrary bytes fed to ReadObject with every core class and the test classes registered. Any
// crash, sanitizer report or leak is a finding; an archive exception is the expected outcome.

#include "CLvGlobal.h"
#include "support_testclasses.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Set up as the programs set up before they read a file: the classes registered and the
    // global state made, which objects read its settings from as they load.
    static const bool ready = [] {
        Lv_RegisterTestClasses();
        CLvGlobal::Create();
        return true;
    }();
    (void)ready;

    // The objects read at the top level belong to the harness, as a document's would to it.
    std::vector<std::unique_ptr<CLvObject>> owned;
    {
        CLvArchive ar;
        ar.CreateMemory(0, data, size);
        try
        {
            while (ar.GetRemaining() > 0)
            {
                const bool isNew = Lv_NextIsNewObject(ar);
                CLvObject* pOb = ar.ReadObject(nullptr);
                // Test objects are freed together below, whoever refers to them.
                if (isNew && pOb != nullptr && dynamic_cast<CTestTracked*>(pOb) == nullptr)
                    owned.emplace_back(pOb);
            }
        }
        catch (const CLvArchiveException& e)
        {
            if (e.m_cause < 3 || e.m_cause > 11)
                __builtin_trap();
        }
    }
    // Later objects may refer to earlier ones, never the reverse: free the newest first.
    while (!owned.empty())
        owned.pop_back();
    // The test objects do not own one another; free whatever the input made of them (with what
    // each brought in of the other classes).
    CTestTracked::DeleteAll();
    return 0;
}
