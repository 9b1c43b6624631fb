#pragma once

// Modules, their resources and the resource chain.
//
// A module is a shared library loaded with AfxLoadLibrary, or a set of
// resources registered in-process with AfxRegisterModule (for programs and
// tests that link a module's static libraries directly). Either way it gets
// an HINSTANCE that names its resources: dialog templates and run-time
// classes (AFX_MODULE_RESOURCES).
//
// A shared-library module exports at most two C symbols:
//     BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved)
//         called with DLL_PROCESS_ATTACH after loading (FALSE fails the load)
//         and DLL_PROCESS_DETACH before unloading; optional;
//     const AFX_MODULE_RESOURCES* AfxGetModuleResources()
//         the module's resources; optional; AFX_DECLARE_MODULE_RESOURCES
//         defines it.
// Its entry point links the module into the resource chain the usual way:
//     static AFX_EXTENSION_MODULE s_module;
//     if (!AfxInitExtensionModule(s_module, hInstance)) return 0;
//     new CDynLinkLibrary(s_module);                       // on attach
//     AfxTermExtensionModule(s_module);                    // on detach
// Templates and classes are found only while the module is linked.

#include "platform/CObject.h"
#include "platform/CString.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

struct SDLGTEMPLATE;

struct AFX_MODULE_RESOURCES {
    const SDLGTEMPLATE* const* ppDialogTemplates;
    int nDialogTemplates;
    CRuntimeClass* const* ppRuntimeClasses;
    int nRuntimeClasses;
};

#define AFX_DECLARE_MODULE_RESOURCES(resources) \
    extern "C" TG_EXPORT const AFX_MODULE_RESOURCES* AfxGetModuleResources() { return &(resources); }

// The record of an extension module, filled by AfxInitExtensionModule.
struct AFX_EXTENSION_MODULE {
    BOOL bInitialized;
    HMODULE hModule;
    HMODULE hResource;
    const AFX_MODULE_RESOURCES* pResources;
};

// Links a module's templates and run-time classes into the resource chain
// while it lives; AfxTermExtensionModule deletes it.
class PLATFORM_API CDynLinkLibrary : public CObject {
    DECLARE_DYNAMIC(CDynLinkLibrary)
public:
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem = FALSE);
    ~CDynLinkLibrary() override;

    HMODULE m_hModule;
    HMODULE m_hResource;
    const AFX_MODULE_RESOURCES* m_pResources;
    BOOL m_bSystem;

private:
    CDynLinkLibrary(const CDynLinkLibrary&) = delete;
    CDynLinkLibrary& operator=(const CDynLinkLibrary&) = delete;
};

// FALSE when hInstance names no module.
PLATFORM_API BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hInstance);
// Unlinks and deletes the module's CDynLinkLibrary objects.
PLATFORM_API void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll = FALSE);

// Loads a shared-library module and runs its attach; null when the library
// cannot be opened or its attach fails (the library is unloaded again).
PLATFORM_API HINSTANCE AfxLoadLibrary(LPCWSTR lpszModuleName);
// Runs the module's detach, unlinks whatever it left linked, and unloads it.
PLATFORM_API BOOL AfxFreeLibrary(HINSTANCE hInstLib);
// The loader's last failure text (dlopen's message, a failed attach).
PLATFORM_API CString AfxGetLoadError();

// Registers resources as an in-process module; the result stays valid until
// AfxUnregisterModule. It is not linked: an extension module record and a
// CDynLinkLibrary link it as for a loaded library.
PLATFORM_API HINSTANCE AfxRegisterModule(LPCWSTR lpszName, const AFX_MODULE_RESOURCES* pResources);
PLATFORM_API void AfxUnregisterModule(HINSTANCE hInstance);

// The process's own module. Resources registered on it with
// AfxSetAppResources are searched before the chain.
PLATFORM_API HINSTANCE AfxGetInstanceHandle();
PLATFORM_API void AfxSetAppResources(const AFX_MODULE_RESOURCES* pResources);

// The chain: the application's resources, then every linked module, the
// most recently linked first.
PLATFORM_API const SDLGTEMPLATE* AfxFindDialogTemplate(UINT nIDTemplate);
PLATFORM_API CRuntimeClass* AfxFindRuntimeClass(LPCSTR lpszClassName);
// The module whose resources hold the template (null when none does).
PLATFORM_API HINSTANCE AfxFindResourceHandle(UINT nIDTemplate);
