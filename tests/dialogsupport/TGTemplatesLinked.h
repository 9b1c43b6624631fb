#pragma once

// Links the module's three dialog templates into the resource chain for the
// life of the object, as the module's entry point does when the host loads
// it. Tests that build the module's dialogs from their templates hold one.

#include "platform/AfxExtension.h"
#include "res/TGDialogTemplates.h"

class CTGTemplatesLinked {
public:
    CTGTemplatesLinked()
    {
        m_hModule = AfxRegisterModule(u"tgres", &TGGetDialogResources());
        if (AfxInitExtensionModule(m_state, m_hModule))
            new CDynLinkLibrary(m_state);
    }
    ~CTGTemplatesLinked()
    {
        AfxTermExtensionModule(m_state);
        AfxUnregisterModule(m_hModule);
    }
    CTGTemplatesLinked(const CTGTemplatesLinked&) = delete;
    CTGTemplatesLinked& operator=(const CTGTemplatesLinked&) = delete;

    bool IsLinked() const { return m_state.bInitialized != FALSE; }

private:
    HINSTANCE m_hModule = nullptr;
    AFX_EXTENSION_MODULE m_state{};
};
