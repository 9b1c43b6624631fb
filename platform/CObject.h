/*
 * Gives classes a type record that can be queried at run time. A class that uses the
 * DECLARE_DYNAMIC and IMPLEMENT_DYNAMIC pair owns one static CRuntimeClass, and the record's
 * address is its identity. IsKindOf gets the object's record through a virtual call and climbs
 * from there through the base functions.
 */
#pragma once

// The root of the framework's class tree and its run-time class records.

#include "platform/Export.h"
#include "platform/WinTypes.h"

class CObject;

struct PLATFORM_API CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;
    // Null for classes made with IMPLEMENT_DYNAMIC, so CreateObject returns null for them.
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* (*m_pfnGetBaseClass)();

    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
    CRuntimeClass* GetBaseClass() const { return m_pfnGetBaseClass ? m_pfnGetBaseClass() : nullptr; }
};

class PLATFORM_API CObject {
public:
    // Overridden in each class that uses the macros, so it names the object's real class even
    // through a base pointer; GetThisClass names the class it is called on.
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;

    BOOL IsKindOf(const CRuntimeClass* pClass) const;

    static const CRuntimeClass classCObject;
    static CRuntimeClass* GetThisClass();

protected:
    CObject() = default;
    static CRuntimeClass* _GetBaseClass();  // NOLINT(bugprone-reserved-identifier): the framework's name
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

// A class with run-time class information and no creation by name.
// clang-format off
#define DECLARE_DYNAMIC(class_name)                 \
protected:                                          \
    static CRuntimeClass* _GetBaseClass();          \
                                                    \
public:                                             \
    static const CRuntimeClass class##class_name;   \
    static CRuntimeClass* GetThisClass();           \
    CRuntimeClass* GetRuntimeClass() const override;

// Belongs in one source file per class, since it defines the static record. The base given must be
// the direct one, or IsDerivedFrom would step over the class left out.
#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                            \
    CRuntimeClass* class_name::_GetBaseClass() { return RUNTIME_CLASS(base_class_name); }         \
    const CRuntimeClass class_name::class##class_name = {#class_name, sizeof(class_name),   \
                                                         0xFFFF, nullptr, &class_name::_GetBaseClass}; \
    CRuntimeClass* class_name::GetThisClass() {                                                   \
        return const_cast<CRuntimeClass*>(&class_name::class##class_name);                        \
    }                                                                                             \
    CRuntimeClass* class_name::GetRuntimeClass() const { return class_name::GetThisClass(); }
// clang-format on
