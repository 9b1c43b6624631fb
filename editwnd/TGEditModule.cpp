// The module's entry point and its resources: the three dialog templates and
// the run-time classes of its windows, linked into the host's resource chain
// while the module is loaded.

#include "basicinfo/BasicInfoDlg.h"
#include "editwnd/TGEditWindow.h"
#include "logkeeper/LogKeeperDlg.h"
#include "platform/AfxExtension.h"
#include "platform/CObject.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"
#include "res/TGDialogTemplates.h"

namespace {

CRuntimeClass* const s_arrRuntimeClasses[] = {
    RUNTIME_CLASS(CTGEditWindow),
    RUNTIME_CLASS(CBasicInfoDlg),
    RUNTIME_CLASS(CLogKeeperDlg),
};

const AFX_MODULE_RESOURCES s_resources = {
    g_arrTGDialogTemplates,
    g_nTGDialogTemplates,
    s_arrRuntimeClasses,
    static_cast<int>(sizeof(s_arrRuntimeClasses) / sizeof(s_arrRuntimeClasses[0])),
};

AFX_EXTENSION_MODULE s_extensionModule;

}  // namespace

AFX_DECLARE_MODULE_RESOURCES(s_resources)

extern "C" TG_EXPORT BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH) {
        if (!AfxInitExtensionModule(s_extensionModule, hInstance)) return 0;
        // The chain owns the library object; AfxTermExtensionModule frees it.
        new CDynLinkLibrary(s_extensionModule);
    } else if (dwReason == DLL_PROCESS_DETACH) {
        AfxTermExtensionModule(s_extensionModule);
    }
    return 1;
}
