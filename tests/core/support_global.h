// Test scaffolding for code that reads the global state object or the class list.
#pragma once

#include "CLvGlobal.h"
#include "LvRegisterCoreClasses.h"

// Registers the core's classes and keeps m_app alive for one scope.
class StTestGlobal
{
public:
    StTestGlobal()
    {
        Lv_RegisterCoreClasses();
        CLvGlobal::Create();
    }
    ~StTestGlobal() { CLvGlobal::Destroy(); }
    StTestGlobal(const StTestGlobal&) = delete;
    StTestGlobal& operator=(const StTestGlobal&) = delete;
};
