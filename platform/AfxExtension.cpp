#include "platform/AfxExtension.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/CObject.h"
#include "platform/CString.h"
#include "platform/DialogTemplate.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

namespace {

using PFN_DLLMAIN = BOOL (*)(HINSTANCE, DWORD, LPVOID);
using PFN_RESOURCES = const AFX_MODULE_RESOURCES* (*)();

// nRefs starts at 1 for the load that creates the record; each repeated load of the same library
// adds one.
struct SModule {
    CString strName;
    void* pLibrary = nullptr;  // dlopen handle; null for registered modules
    PFN_DLLMAIN pfnDllMain = nullptr;
    const AFX_MODULE_RESOURCES* pResources = nullptr;
    int nRefs = 1;
};

// Add, Find and the fields are used with the mutex held by the caller; neither method locks.
struct SModules {
    std::mutex mutex;
    std::map<uintptr_t, SModule> modules;
    uintptr_t nNextHandle = 0x400000;
    const AFX_MODULE_RESOURCES* pAppResources = nullptr;
    std::vector<CDynLinkLibrary*> chain;  // most recently linked first
    CString strLoadError;

    // Steps the handle before using it, so the first module gets 0x410000 and 0x400000 stays free
    // for the process's own module. Handles are not reused after an unload, and they are map keys,
    // not addresses to read from.
    HINSTANCE Add(SModule module) {
        nNextHandle += 0x10000;
        modules.emplace(nNextHandle, std::move(module));
        return reinterpret_cast<HINSTANCE>(nNextHandle);
    }
    SModule* Find(HINSTANCE h) {
        auto it = modules.find(reinterpret_cast<uintptr_t>(h));
        return it == modules.end() ? nullptr : &it->second;
    }
};

// Allocated on first use and never deleted, so links destroyed during static destruction can still
// lock the mutex and leave the chain.
SModules& Modules() {
    static SModules* p = new SModules;
    return *p;
}

// The process's own module.
const uintptr_t kAppInstance = 0x400000;

// Deletes whatever links the module still has in the chain.
void UnlinkModule(HMODULE hModule) {
    // The links are collected under the lock and deleted after it is released, because the
    // destructor takes the same mutex and edits the chain being walked. Links must therefore come
    // from new.
    std::vector<CDynLinkLibrary*> doomed;
    {
        SModules& m = Modules();
        std::lock_guard lock(m.mutex);
        for (CDynLinkLibrary* p : m.chain)
            if (p->m_hModule == hModule) doomed.push_back(p);
    }
    for (CDynLinkLibrary* p : doomed) delete p;
}

const SDLGTEMPLATE* FindTemplateIn(const AFX_MODULE_RESOURCES* pRes, UINT nID) {
    if (!pRes) return nullptr;
    for (int i = 0; i < pRes->nDialogTemplates; ++i)
        if (pRes->ppDialogTemplates[i] && pRes->ppDialogTemplates[i]->nIDTemplate == nID)
            return pRes->ppDialogTemplates[i];
    return nullptr;
}

// Compares the text of the names, case-sensitively, and skips null table entries; the first match
// wins.
CRuntimeClass* FindClassIn(const AFX_MODULE_RESOURCES* pRes, LPCSTR pszName) {
    if (!pRes) return nullptr;
    for (int i = 0; i < pRes->nRuntimeClasses; ++i)
        if (pRes->ppRuntimeClasses[i] && std::strcmp(pRes->ppRuntimeClasses[i]->m_lpszClassName, pszName) == 0)
            return pRes->ppRuntimeClasses[i];
    return nullptr;
}

}  // namespace

IMPLEMENT_DYNAMIC(CDynLinkLibrary, CObject)

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_pResources(state.pResources), m_bSystem(bSystem) {
    SModules& m = Modules();
    std::lock_guard lock(m.mutex);
    // Inserting at the front lets a later module's template or class hide an earlier one with the
    // same id or name.
    m.chain.insert(m.chain.begin(), this);
}

CDynLinkLibrary::~CDynLinkLibrary() {
    SModules& m = Modules();
    std::lock_guard lock(m.mutex);
    m.chain.erase(std::remove(m.chain.begin(), m.chain.end(), this), m.chain.end());
}

// Must run before a CDynLinkLibrary is built from state, since the constructor copies the handles
// and the resource pointer from it. The process's own handle is not in the table, so it gives
// FALSE.
BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hInstance) {
    SModules& m = Modules();
    std::lock_guard lock(m.mutex);
    SModule* pModule = m.Find(hInstance);
    if (!pModule) return FALSE;
    state.hModule = hInstance;
    state.hResource = hInstance;
    state.pResources = pModule->pResources;
    state.bInitialized = TRUE;
    return TRUE;
}

// Clearing bInitialized makes a second call do nothing. The bAll argument has no effect.
void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL) {
    if (!state.bInitialized) return;
    UnlinkModule(state.hModule);
    state.bInitialized = FALSE;
}

HINSTANCE AfxLoadLibrary(LPCWSTR lpszModuleName) {
    SModules& m = Modules();
    if (!lpszModuleName || !*lpszModuleName) {
        std::lock_guard lock(m.mutex);
        m.strLoadError = u"no module name";
        return nullptr;
    }
    std::string path = CString(lpszModuleName).ToUtf8();
    void* pLibrary = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!pLibrary) {
        std::lock_guard lock(m.mutex);
        const char* pszError = dlerror();
        m.strLoadError = CString::FromUtf8(pszError ? pszError : "cannot open the module");
        return nullptr;
    }
    HINSTANCE hInstance = nullptr;
    PFN_DLLMAIN pfnDllMain = nullptr;
    {
        std::lock_guard lock(m.mutex);
        for (auto& [key, mod] : m.modules) {
            if (mod.pLibrary == pLibrary) {
                // Loaded already: one more reference, no second attach.
                ++mod.nRefs;
                dlclose(pLibrary);
                return reinterpret_cast<HINSTANCE>(key);
            }
        }
        SModule mod;
        mod.strName = lpszModuleName;
        mod.pLibrary = pLibrary;
        mod.pfnDllMain = reinterpret_cast<PFN_DLLMAIN>(dlsym(pLibrary, "DllMain"));
        if (auto pfn = reinterpret_cast<PFN_RESOURCES>(dlsym(pLibrary, "AfxGetModuleResources")))
            mod.pResources = pfn();
        pfnDllMain = mod.pfnDllMain;
        hInstance = m.Add(std::move(mod));
    }
    if (!pfnDllMain || pfnDllMain(hInstance, DLL_PROCESS_ATTACH, nullptr)) return hInstance;

    // A failed start: the module gets its detach, loses whatever it linked,
    // and is unloaded.
    pfnDllMain(hInstance, DLL_PROCESS_DETACH, nullptr);
    UnlinkModule(hInstance);
    {
        std::lock_guard lock(m.mutex);
        m.modules.erase(reinterpret_cast<uintptr_t>(hInstance));
        m.strLoadError = CString(u"the module's start failed: ") + lpszModuleName;
    }
    dlclose(pLibrary);
    return nullptr;
}

// Only the last release unloads: after two loads of one library nRefs is 2, the first call lowers
// it to 1 and returns TRUE, and the second runs the detach. Registered modules and unknown handles
// give FALSE.
BOOL AfxFreeLibrary(HINSTANCE hInstLib) {
    SModules& m = Modules();
    PFN_DLLMAIN pfnDllMain = nullptr;
    void* pLibrary = nullptr;
    {
        std::lock_guard lock(m.mutex);
        SModule* pModule = m.Find(hInstLib);
        if (!pModule || !pModule->pLibrary) return FALSE;
        if (--pModule->nRefs > 0) return TRUE;
        pfnDllMain = pModule->pfnDllMain;
        pLibrary = pModule->pLibrary;
    }
    if (pfnDllMain) pfnDllMain(hInstLib, DLL_PROCESS_DETACH, nullptr);
    // Removes links the detach left behind before dlclose, as their resource pointers lead into
    // the library's memory.
    UnlinkModule(hInstLib);
    {
        std::lock_guard lock(m.mutex);
        m.modules.erase(reinterpret_cast<uintptr_t>(hInstLib));
    }
    dlclose(pLibrary);
    return TRUE;
}

CString AfxGetLoadError() {
    SModules& m = Modules();
    std::lock_guard lock(m.mutex);
    return m.strLoadError;
}

// Stores the pointer, not a copy, so the resources must outlive the registration. A null name
// becomes an empty one.
HINSTANCE AfxRegisterModule(LPCWSTR lpszName, const AFX_MODULE_RESOURCES* pResources) {
    SModules& m = Modules();
    std::lock_guard lock(m.mutex);
    SModule mod;
    mod.strName = lpszName ? lpszName : u"";
    mod.pResources = pResources;
    return m.Add(std::move(mod));
}

void AfxUnregisterModule(HINSTANCE hInstance) {
    UnlinkModule(hInstance);
    SModules& m = Modules();
    std::lock_guard lock(m.mutex);
    SModule* pModule = m.Find(hInstance);
    // A loaded library keeps its record, which AfxFreeLibrary needs for the detach and the
    // dlclose.
    if (pModule && !pModule->pLibrary) m.modules.erase(reinterpret_cast<uintptr_t>(hInstance));
}

HINSTANCE AfxGetInstanceHandle() { return reinterpret_cast<HINSTANCE>(kAppInstance); }

void AfxSetAppResources(const AFX_MODULE_RESOURCES* pResources) {
    SModules& m = Modules();
    std::lock_guard lock(m.mutex);
    m.pAppResources = pResources;
}

// The returned template belongs to its module and is valid only while that module stays loaded.
const SDLGTEMPLATE* AfxFindDialogTemplate(UINT nIDTemplate) {
    SModules& m = Modules();
    std::lock_guard lock(m.mutex);
    if (const SDLGTEMPLATE* p = FindTemplateIn(m.pAppResources, nIDTemplate)) return p;
    for (CDynLinkLibrary* pLib : m.chain)
        if (const SDLGTEMPLATE* p = FindTemplateIn(pLib->m_pResources, nIDTemplate)) return p;
    return nullptr;
}

// Searches in the same order as AfxFindDialogTemplate, so for an unchanged chain the handle names
// the module whose template that function returns.
HINSTANCE AfxFindResourceHandle(UINT nIDTemplate) {
    SModules& m = Modules();
    std::lock_guard lock(m.mutex);
    if (FindTemplateIn(m.pAppResources, nIDTemplate)) return AfxGetInstanceHandle();
    for (CDynLinkLibrary* pLib : m.chain)
        if (FindTemplateIn(pLib->m_pResources, nIDTemplate)) return pLib->m_hResource;
    return nullptr;
}

// A null name gives null before any lock is taken, which also keeps null away from strcmp.
CRuntimeClass* AfxFindRuntimeClass(LPCSTR lpszClassName) {
    if (!lpszClassName) return nullptr;
    SModules& m = Modules();
    std::lock_guard lock(m.mutex);
    if (CRuntimeClass* p = FindClassIn(m.pAppResources, lpszClassName)) return p;
    for (CDynLinkLibrary* pLib : m.chain)
        if (CRuntimeClass* p = FindClassIn(pLib->m_pResources, lpszClassName)) return p;
    return nullptr;
}
