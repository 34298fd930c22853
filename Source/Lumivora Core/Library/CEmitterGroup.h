// An emitter folder of a library: a name, its templates and, at the same indices, one library
// emitter per template carrying the emitter-level settings and keys that a placed emitter
// copies. Code that adds or removes a library emitter changes both arrays at the same index.
#pragma once

#include "CLvObArray.h"
#include "CLvObject.h"
#include "CLvString.h"

class CEmitter;
class CEmitterType;

class CEmitterGroup : public CLvObject
{
    LV_DECLARE_SERIAL(CEmitterGroup)

public:
    static constexpr int kLayout = 2;

    CEmitterGroup() = default;
    ~CEmitterGroup() override;
    CEmitterGroup(const CEmitterGroup&) = delete;
    CEmitterGroup& operator=(const CEmitterGroup&) = delete;

    CEmitterType* GetEmitterType(int i) const;
    CEmitter* GetEmitter(int i) const;

    CLvString m_strName = "New Emitter Folder";
    int m_bExpanded = 0;          // the library panel's open state; not stored
    CLvObArray m_arrEmitterTypes; // CEmitterType, owned
    CLvObArray m_arrEmitters;     // CEmitter, owned; element i belongs to template i
};

// Lets the global state object count a folder's templates.
void Lv_InstallEmitterGroupHooks();
