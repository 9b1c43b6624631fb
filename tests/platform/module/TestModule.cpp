// A small extension module for the loader tests: one dialog template and
// one run-time class, linked into the resource chain by its entry point.
// Built a second time with TG_TEST_MODULE_FAILS, whose start fails.

#include "platform/AfxExtension.h"
#include "platform/CWnd.h"
#include "platform/DialogTemplate.h"

class CModuleWnd : public CWnd {
    DECLARE_DYNAMIC(CModuleWnd)
};

IMPLEMENT_DYNAMIC(CModuleWnd, CWnd)

namespace {

// clang-format off
const SDLGITEMTEMPLATE kItems[] = {
    {100, u"Button", u"Go", 4, 4, 40, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0},
};
const SDLGTEMPLATE kTemplate = {7100, WS_CHILD | DS_SETFONT, 0, 0, 0, 100, 50, nullptr, u"MS Shell Dlg", 8, 0, kItems, 1};
// clang-format on
const SDLGTEMPLATE* const kTemplates[] = {&kTemplate};
CRuntimeClass* const kClasses[] = {RUNTIME_CLASS(CModuleWnd)};
const AFX_MODULE_RESOURCES kResources = {kTemplates, 1, kClasses, 1};

AFX_EXTENSION_MODULE s_module;
int s_nDetaches = 0;

}  // namespace

AFX_DECLARE_MODULE_RESOURCES(kResources)

extern "C" TG_EXPORT int TestModuleDetachCount()
{
    return s_nDetaches;
}

extern "C" TG_EXPORT BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH) {
#ifdef TG_TEST_MODULE_FAILS
        hInstance = nullptr;
#endif
        if (!AfxInitExtensionModule(s_module, hInstance))
            return 0;
        new CDynLinkLibrary(s_module);
    } else if (dwReason == DLL_PROCESS_DETACH) {
        ++s_nDetaches;
        AfxTermExtensionModule(s_module);
    }
    return 1;
}
