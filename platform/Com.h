#pragma once

// Component objects: the IUnknown contract, class ids and ProgIDs, object
// creation, and the class registry that creation looks classes up in.
//
// The registry is process-wide and safe to use from any thread. Classes live
// in this process only (in-process servers); a class is registered with a
// creation function under its CLSID and, optionally, a ProgID. The platform's
// own classes (the XML DOM document) register themselves when the library
// loads; a test can unregister and register them again.

#include <utility>

#include "platform/ComVariant.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

using LPCLSID = CLSID*;

// Every object's base contract: identity, interface lookup and the
// reference count. An object deletes itself when its count reaches zero.
struct PLATFORM_API IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

PLATFORM_API extern const IID IID_IUnknown;

// Creation contexts.
enum CLSCTX : DWORD {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
    CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
    CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
    CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (either case) gives that class id;
// any other text is taken as a ProgID. CO_E_CLASSSTRING when it is neither.
PLATFORM_API HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
// The class registered under the ProgID (compared without regard to ASCII
// case); CO_E_CLASSSTRING when none is.
PLATFORM_API HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid);
// Creates an object of a registered class and asks it for riid. No outer
// object (CLASS_E_NOAGGREGATION); the context must include in-process
// servers; REGDB_E_CLASSNOTREG when the class has no creation function.
PLATFORM_API HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                                      LPVOID* ppv);
// Puts an object into its running state; in-process objects always run.
PLATFORM_API HRESULT OleRun(IUnknown* pUnknown);

// The host initialises COM on its user-interface thread; in this process the
// registry needs no set-up, so these only keep the calling convention.
PLATFORM_API HRESULT CoInitialize(LPVOID pvReserved);
PLATFORM_API void CoUninitialize();

// Creates a new object of the class and returns it as riid.
using PFNCOCREATEINSTANCE = HRESULT (*)(REFIID riid, LPVOID* ppv);

// Registers (or replaces) a class. pfnCreate may be null: the ProgID then
// names the class, but the class cannot be created (REGDB_E_CLASSNOTREG).
PLATFORM_API HRESULT CoRegisterInprocClass(REFCLSID rclsid, LPCOLESTR lpszProgID, PFNCOCREATEINSTANCE pfnCreate);
// Removes a class and its ProgID; S_FALSE when it was not registered.
PLATFORM_API HRESULT CoUnregisterInprocClass(REFCLSID rclsid);

// An owned interface pointer: releases what it holds.
template <class T>
class CComPtr {
public:
    CComPtr() = default;
    CComPtr(T* p) : p(p) {
        if (p) p->AddRef();
    }
    CComPtr(const CComPtr& other) : CComPtr(other.p) {}
    CComPtr(CComPtr&& other) noexcept : p(std::exchange(other.p, nullptr)) {}
    CComPtr& operator=(const CComPtr& other) {
        CComPtr copy(other);
        std::swap(p, copy.p);
        return *this;
    }
    CComPtr& operator=(CComPtr&& other) noexcept {
        CComPtr moved(std::move(other));
        std::swap(p, moved.p);
        return *this;
    }
    ~CComPtr() { Release(); }

    void Release() {
        if (T* old = std::exchange(p, nullptr)) old->Release();
    }
    void Attach(T* pNew) {
        Release();
        p = pNew;
    }
    T* Detach() { return std::exchange(p, nullptr); }

    operator T*() const { return p; }
    T* operator->() const { return p; }
    // For out parameters: the holder must be empty.
    T** operator&() { return &p; }
    bool operator!() const { return p == nullptr; }

    template <class Q>
    HRESULT QueryInterface(REFIID riid, Q** pp) const {
        if (!p) return E_POINTER;
        return p->QueryInterface(riid, reinterpret_cast<void**>(pp));
    }

    T* p = nullptr;
};
