/*
 * Expands one list of class names twice: first into declarations of the per-class registration
 * functions, then, inside Lv_RegisterCoreClasses, into calls of them in the same order. Each name
 * is written once, so its declaration and its call cannot drift apart. The emitter group hooks are
 * installed after the last of these calls.
 */
#include "LvRegisterCoreClasses.h"

#include "CEmitterGroup.h"

// Every class with a runtime-class record, in registration order. Adding a class is one line
// here; its LV_IMPLEMENT_SERIAL (or _DYNAMIC) defines the Lv_RegisterClass_<name> called below.
// The explicit call is what keeps each class's object file in a statically linked program.
#define LV_CORE_CLASSES(X)                                                                                   \
    X(CLvObject)                                                                                             \
    X(CLvException)                                                                                          \
    X(CLvArchiveException)                                                                                   \
    X(CLvMapPtrToPtr)                                                                                        \
    X(CAlphaPoint)                                                                                           \
    X(CColorPoint)                                                                                           \
    X(CDataKey)                                                                                              \
    X(CDataOverLifeKey)                                                                                      \
    X(CKey)                                                                                                  \
    X(CPointKey)                                                                                             \
    X(CEPoint)                                                                                               \
    X(CTexture)                                                                                              \
    X(CMultiTexture)                                                                                         \
    X(CTextureGroup)                                                                                         \
    X(CEmParticleType)                                                                                       \
    X(CParticleType)                                                                                         \
    X(CEmitterType)                                                                                          \
    X(CEmitter)                                                                                              \
    X(CEmitterGroup)                                                                                         \
    X(CForce)                                                                                                \
    X(CDeflector)                                                                                            \
    X(CBlocker)                                                                                              \
    X(CLayer)

// The name is pasted onto a fixed prefix, so X(CKey) becomes a declaration of
// Lv_RegisterClass_CKey. The semicolon belongs to the macro because the list puts no separator
// between its entries.
#define LV_DECLARE_REGISTRATION(class_name) void Lv_RegisterClass_##class_name();
// This must stay at global scope, where the signatures have to match the functions that the class
// macros define. A listed class without such a macro still compiles here and fails only when the
// program is linked.
LV_CORE_CLASSES(LV_DECLARE_REGISTRATION)
#undef LV_DECLARE_REGISTRATION

void Lv_RegisterCoreClasses()
{
// Takes the same single argument as the declaring macro, so both can be handed to the list as X;
// here X(CKey) becomes a call statement.
#define LV_CALL_REGISTRATION(class_name) Lv_RegisterClass_##class_name();
    // The calls run from the top of the list to the bottom, CLvObject first and CLayer last.
    LV_CORE_CLASSES(LV_CALL_REGISTRATION)
#undef LV_CALL_REGISTRATION
    Lv_InstallEmitterGroupHooks();
}
