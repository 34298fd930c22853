#pragma once

#include <cstdint>

class CLvArchive;
class CLvObject;

// One static record per class derived from CLvObject: the name written into archives, the base
// class, the schema word and a factory. Records are plain constants until Register() links them
// into the global list the archive searches by name; nothing is linked by a static initialiser,
// so a record in a static library can never be lost to the linker and the list order is fixed by
// the registration calls.
class CLvRuntimeClass
{
public:
    // Set on a storable class's schema word: the class's Serialize reads its older layouts too.
    static constexpr uint32_t kSchemaReadsOlder = 0x80000000u;
    static constexpr uint32_t kSchemaNotStorable = 0xFFFFu;
    // Longest class name an archive may name; a longer stored name is refused.
    static constexpr int kMaxNameLength = 63;

    constexpr CLvRuntimeClass(const char* name, const CLvRuntimeClass* base, uint32_t schema,
                              CLvObject* (*factory)())
        : m_lpszClassName(name), m_pBaseClass(base), m_nSchema(schema), m_pfnCreateObject(factory)
    {
    }
    ~CLvRuntimeClass();
    CLvRuntimeClass(const CLvRuntimeClass&) = delete;
    CLvRuntimeClass& operator=(const CLvRuntimeClass&) = delete;

    // Appends the record to the list; a record already listed stays where it is.
    void Register();
    void Unregister();
    bool IsRegistered() const;

    CLvObject* CreateObject() const;
    bool IsDerivedFrom(const CLvRuntimeClass* base) const;
    // The layout number written into archives: the low 16 bits of the schema word.
    uint32_t GetLayoutNumber() const { return m_nSchema & 0xFFFFu; }

    void Store(CLvArchive& ar) const;
    static CLvRuntimeClass* Load(CLvArchive& ar, uint32_t* pSchema);
    static CLvRuntimeClass* FromName(const char* name, int len);

    const char* m_lpszClassName;
    const CLvRuntimeClass* m_pBaseClass;
    uint32_t m_nSchema;
    CLvObject* (*m_pfnCreateObject)();
    CLvRuntimeClass* m_pNextClass = nullptr;
    CLvRuntimeClass* m_pPrevClass = nullptr;

    static CLvRuntimeClass* sm_pFirst;
    static CLvRuntimeClass* sm_pLast;
};

// Declaring a class's record, inside the class body (leaves the access at public).
//   LV_DECLARE_DYNAMIC(CName)  a class with a record but no archive support (schema 0xFFFF)
//   LV_DECLARE_SERIAL(CName)   a persistent class: record, factory, Serialize
#define LV_DECLARE_DYNAMIC(class_name)                                                                       \
public:                                                                                                      \
    static CLvRuntimeClass class##class_name;                                                                \
    const CLvRuntimeClass* GetRuntimeClass() const override;

#define LV_DECLARE_SERIAL(class_name)                                                                        \
public:                                                                                                      \
    static CLvRuntimeClass class##class_name;                                                                \
    static CLvObject* CreateObject();                                                                        \
    const CLvRuntimeClass* GetRuntimeClass() const override;                                                 \
    void Serialize(CLvArchive& ar) override;

// Defining it, in the class's source file. Each also defines Lv_RegisterClass_CName(), which
// the registration list calls (see LvRegisterCoreClasses.cpp).
//   LV_IMPLEMENT_DYNAMIC(CName, CBase)
//   LV_IMPLEMENT_SERIAL(CName, CBase, layout)   layout: the current layout number
#define LV_IMPLEMENT_RECORD_(class_name, base_name, schema, factory)                                         \
    constinit CLvRuntimeClass class_name::class##class_name(#class_name, &base_name::class##base_name,       \
                                                            schema, factory);                                \
    const CLvRuntimeClass* class_name::GetRuntimeClass() const                                               \
    {                                                                                                        \
        return &class_name::class##class_name;                                                               \
    }                                                                                                        \
    void Lv_RegisterClass_##class_name()                                                                     \
    {                                                                                                        \
        class_name::class##class_name.Register();                                                            \
    }

#define LV_IMPLEMENT_DYNAMIC(class_name, base_name)                                                          \
    LV_IMPLEMENT_RECORD_(class_name, base_name, CLvRuntimeClass::kSchemaNotStorable, nullptr)

#define LV_IMPLEMENT_SERIAL(class_name, base_name, layout)                                                   \
    CLvObject* class_name::CreateObject()                                                                    \
    {                                                                                                        \
        return new class_name;                                                                               \
    }                                                                                                        \
    LV_IMPLEMENT_RECORD_(class_name, base_name, CLvRuntimeClass::kSchemaReadsOlder + (layout),               \
                         &class_name::CreateObject)

// A persistent class that defines its factory, CreateObject, itself: for objects the archive
// makes only to read one into them, which can skip what reading replaces anyway.
#define LV_IMPLEMENT_SERIAL_OWN_FACTORY(class_name, base_name, layout)                                       \
    LV_IMPLEMENT_RECORD_(class_name, base_name, CLvRuntimeClass::kSchemaReadsOlder + (layout),               \
                         &class_name::CreateObject)

#define LV_RUNTIME_CLASS(class_name) (&class_name::class##class_name)
