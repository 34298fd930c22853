// Arbitrary bytes fed to ReadObject with every core class and the test classes registered. Any
// crash, sanitizer report or leak is a finding; an archive exception is the expected outcome.

#include "support_testclasses.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        Lv_RegisterTestClasses();
        return true;
    }();
    (void)registered;

    CLvArchive ar;
    ar.CreateMemory(0, data, size);
    try
    {
        while (ar.GetRemaining() > 0)
            ar.ReadObject(nullptr);
    }
    catch (const CLvArchiveException& e)
    {
        if (e.m_cause < 3 || e.m_cause > 11)
            __builtin_trap();
    }
    // The test objects do not own one another; free whatever the input made.
    CTestTracked::DeleteAll();
    return 0;
}
