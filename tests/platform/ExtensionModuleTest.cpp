// Modules and the resource chain: a module's start links its templates and
// run-time classes into the chain and its stop unlinks them; a failed start
// makes loading fail.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include "platform/AfxExtension.h"
#include "platform/CDialog.h"
#include "platform/DialogTemplate.h"
#include "res/TGDialogTemplates.h"

namespace {

// Walks one module through its whole life with load and free calls alone; template 7100 and the
// class CModuleWnd serve as the probes for whether it is linked.
TEST(ExtensionModule, LoadingLinksTemplatesAndClassesAndFreeingUnlinksThem)
{
    // The id has to be unknown beforehand, or finding it after the load would prove nothing.
    EXPECT_EQ(AfxFindDialogTemplate(7100), nullptr);
    HINSTANCE h = AfxLoadLibrary(CString::FromUtf8(TG_TEST_MODULE));
    ASSERT_NE(h, nullptr) << AfxGetLoadError().ToUtf8();
    const SDLGTEMPLATE* pTemplate = AfxFindDialogTemplate(7100);
    ASSERT_NE(pTemplate, nullptr);
    EXPECT_EQ(pTemplate->nItems, 1);
    EXPECT_EQ(AfxFindResourceHandle(7100), h);
    // The class is looked up by its name string, and the IsDerivedFrom check shows that its base
    // chain leads to the same CWnd class object this program uses.
    CRuntimeClass* pClass = AfxFindRuntimeClass("CModuleWnd");
    ASSERT_NE(pClass, nullptr);
    EXPECT_TRUE(pClass->IsDerivedFrom(RUNTIME_CLASS(CWnd)));

    {
        // The block destroys the dialog and its host before the module that supplied their
        // template is freed below.
        CWnd host;
        ASSERT_TRUE(host.CreateEx(0, u"AfxWnd", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
        CDialog page(7100, nullptr);
        ASSERT_TRUE(page.Create(7100, &host));
        EXPECT_EQ(AfxGetWindowText(page.GetDlgItem(100)->m_hWnd), CString(u"Go"));
    }

    // Loads are counted: after two loads the first free leaves the template linked, the second
    // unlinks it, and a third returns FALSE.
    EXPECT_EQ(AfxLoadLibrary(CString::FromUtf8(TG_TEST_MODULE)), h) << "a second load shares the module";
    EXPECT_TRUE(AfxFreeLibrary(h));
    EXPECT_NE(AfxFindDialogTemplate(7100), nullptr) << "still loaded once";
    EXPECT_TRUE(AfxFreeLibrary(h));
    EXPECT_EQ(AfxFindDialogTemplate(7100), nullptr);
    EXPECT_EQ(AfxFindRuntimeClass("CModuleWnd"), nullptr);
    EXPECT_FALSE(AfxFreeLibrary(h)) << "the handle is gone";
}

TEST(ExtensionModule, FailedStartMakesLoadingFailAndLeavesNothingLinked)
{
    EXPECT_EQ(AfxLoadLibrary(CString::FromUtf8(TG_TEST_MODULE_FAILS)), nullptr);
    // Find returns -1 when the text is absent, so this requires the error to name the failed start
    // as the reason.
    EXPECT_NE(AfxGetLoadError().Find(u"start failed"), -1);
    EXPECT_EQ(AfxFindDialogTemplate(7100), nullptr);
    // The library was unloaded again.
    EXPECT_EQ(dlopen(TG_TEST_MODULE_FAILS, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(ExtensionModule, MissingLibraryFailsWithTheLoadersReason)
{
    EXPECT_EQ(AfxLoadLibrary(u"/nonexistent/libnothing.so"), nullptr);
    EXPECT_FALSE(AfxGetLoadError().IsEmpty());
    EXPECT_EQ(AfxLoadLibrary(u""), nullptr);
}

TEST(ExtensionModule, RegisteredModuleLinksOnlyWhileItsLibraryObjectLives)
{
    HINSTANCE h = AfxRegisterModule(u"tgres", &TGGetDialogResources());
    AFX_EXTENSION_MODULE state{};
    EXPECT_EQ(AfxFindDialogTemplate(6002), nullptr) << "registered but not linked";
    // Starting the module only fills in the state; the templates become reachable when the
    // CDynLinkLibrary below is made from it.
    ASSERT_TRUE(AfxInitExtensionModule(state, h));
    EXPECT_EQ(state.hModule, h);
    new CDynLinkLibrary(state);
    EXPECT_EQ(AfxFindDialogTemplate(6002), &g_dlgTGLogKeeper);
    EXPECT_EQ(AfxFindResourceHandle(6002), h);
    // Terminating the state takes the library object out of the chain, so the test has no delete
    // for the object it created with new.
    AfxTermExtensionModule(state);
    EXPECT_EQ(AfxFindDialogTemplate(6002), nullptr);
    EXPECT_FALSE(state.bInitialized);
    AfxUnregisterModule(h);
    AFX_EXTENSION_MODULE other{};
    EXPECT_FALSE(AfxInitExtensionModule(other, h)) << "an unknown instance cannot start";
}

// Id 6002 exists in both places and must resolve to the application's template, while 6000 exists
// only in the module and must still be found through the chain.
TEST(ExtensionModule, ApplicationResourcesComeBeforeTheChain)
{
    static const SDLGTEMPLATE appTemplate = {6002, WS_CHILD, 0, 0, 0, 10, 10, nullptr, nullptr, 0, 0, nullptr, 0};
    static const SDLGTEMPLATE* const templates[] = {&appTemplate};
    static const AFX_MODULE_RESOURCES appResources = {templates, 1, nullptr, 0};
    HINSTANCE h = AfxRegisterModule(u"tgres", &TGGetDialogResources());
    AFX_EXTENSION_MODULE state{};
    ASSERT_TRUE(AfxInitExtensionModule(state, h));
    new CDynLinkLibrary(state);
    AfxSetAppResources(&appResources);
    EXPECT_EQ(AfxFindDialogTemplate(6002), &appTemplate);
    EXPECT_EQ(AfxFindResourceHandle(6002), AfxGetInstanceHandle());
    EXPECT_EQ(AfxFindDialogTemplate(6000), &g_dlgTGBasicInfo);
    // The application resources are global, so they are reset here to keep later tests from
    // finding this template first.
    AfxSetAppResources(nullptr);
    AfxTermExtensionModule(state);
}

}  // namespace
