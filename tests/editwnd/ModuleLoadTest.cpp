// The built module, loaded and started as the host does it: the platform
// loader opens libtgedit.so, runs its entry point, and the host makes the
// edit window through the class the module exports. Nothing of the module
// is linked into this program: its members are reached through the
// library's exported symbols only, so that unloading really unmaps it. The
// program never names the class beyond its size (a sanitizer build would
// otherwise refer to the class's type information); it sees the window as
// the framework's CWnd.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "basicinfo/BasicInfoDlg.h"
#include "editwnd/TGEditWindow.h"
#include "platform/AfxExtension.h"
#include "testhost/RecordingHost.h"
#include "testhost/UserInput.h"

namespace {

// The exported members this host calls, by their names under the C++ ABI.
// A non-virtual member takes the object as its first argument.
struct SEditWindowExports {
    void (*pfnConstruct)(void* pThis) = nullptr;
    void (*pfnDestruct)(void* pThis) = nullptr;
    BOOL (*pfnCreate)(void* pThis, LPCWSTR, const CRect&, CWnd*) = nullptr;
    void (*pfnSetClipAdjustWnd)(void* pThis, CTGClipAdjust*) = nullptr;
    void (*pfnGetTGInfoString)(void* pThis, CString&) = nullptr;
    void (*pfnOnBtnSave)(void* pThis) = nullptr;
    CRuntimeClass* pClass = nullptr;
    BOOL (*pfnDllMain)(HINSTANCE, DWORD, LPVOID) = nullptr;
};

template <class T>
void Resolve(void* pLibrary, const char* pszName, T& target)
{
    void* pSymbol = dlsym(pLibrary, pszName);
    ASSERT_NE(pSymbol, nullptr) << pszName;
    std::memcpy(&target, &pSymbol, sizeof(target));
}

class LoadedModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_hModule = AfxLoadLibrary(CString::FromUtf8(TG_EDIT_MODULE));
        ASSERT_NE(m_hModule, nullptr) << AfxGetLoadError().ToUtf8();
        // The loader's own handle, for the exported symbols.
        m_pLibrary = dlopen(TG_EDIT_MODULE, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(m_pLibrary, nullptr);
        Resolve(m_pLibrary, "_ZN13CTGEditWindowC1Ev", m_exports.pfnConstruct);
        Resolve(m_pLibrary, "_ZN13CTGEditWindowD1Ev", m_exports.pfnDestruct);
        Resolve(m_pLibrary, "_ZN13CTGEditWindow6CreateEPKDsRK5CRectP4CWnd", m_exports.pfnCreate);
        Resolve(m_pLibrary, "_ZN13CTGEditWindow16SetClipAdjustWndEP13CTGClipAdjust", m_exports.pfnSetClipAdjustWnd);
        Resolve(m_pLibrary, "_ZN13CTGEditWindow15GetTGInfoStringER7CString", m_exports.pfnGetTGInfoString);
        Resolve(m_pLibrary, "_ZN13CTGEditWindow9OnBtnSaveEv", m_exports.pfnOnBtnSave);
        Resolve(m_pLibrary, "_ZN13CTGEditWindow18classCTGEditWindowE", m_exports.pClass);
        Resolve(m_pLibrary, "DllMain", m_exports.pfnDllMain);
    }

    void TearDown() override
    {
        DeleteWindow();
        if (m_pLibrary)
            dlclose(m_pLibrary);
        if (m_hModule) {
            EXPECT_TRUE(AfxFreeLibrary(m_hModule));
        }
    }

    // new CTGEditWindow, as the host writes it.
    void* NewWindow()
    {
        m_pWnd = ::operator new(sizeof(CTGEditWindow));
        m_exports.pfnConstruct(m_pWnd);
        return m_pWnd;
    }

    // Creates the window and returns it as the framework sees it.
    CWnd* CreateWindow(LPCWSTR lpszTitle, const CRect& rect)
    {
        if (!m_exports.pfnCreate(m_pWnd, lpszTitle, rect, nullptr))
            return nullptr;
        for (HWND h = ::GetWindow(GetDesktopWindow(), GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
            CWnd* pWnd = CWnd::FromHandlePermanent(h);
            if (pWnd && static_cast<void*>(pWnd) == m_pWnd)
                return pWnd;
        }
        return nullptr;
    }

    void DeleteWindow()
    {
        if (!m_pWnd)
            return;
        m_exports.pfnDestruct(m_pWnd);
        ::operator delete(m_pWnd);
        m_pWnd = nullptr;
    }

    void Unload()
    {
        DeleteWindow();
        dlclose(m_pLibrary);
        m_pLibrary = nullptr;
        EXPECT_TRUE(AfxFreeLibrary(m_hModule));
        m_hModule = nullptr;
    }

    testhost::RecordingHost m_host;
    HINSTANCE m_hModule = nullptr;
    void* m_pLibrary = nullptr;
    SEditWindowExports m_exports;
    void* m_pWnd = nullptr;
};

TEST_F(LoadedModuleTest, StartingTheModuleLinksItsTemplatesAndClassesIntoTheChain)
{
    for (UINT nID : {6000u, 6002u, 6020u}) {
        EXPECT_NE(AfxFindDialogTemplate(nID), nullptr) << nID;
        EXPECT_EQ(AfxFindResourceHandle(nID), m_hModule) << nID;
    }
    EXPECT_EQ(AfxFindRuntimeClass("CTGEditWindow"), m_exports.pClass);
    EXPECT_NE(AfxFindRuntimeClass("CBasicInfoDlg"), nullptr);
    EXPECT_NE(AfxFindRuntimeClass("CLogKeeperDlg"), nullptr);
    // Threads come and go without the module taking notice.
    EXPECT_EQ(m_exports.pfnDllMain(m_hModule, DLL_THREAD_ATTACH, nullptr), 1);
    EXPECT_EQ(m_exports.pfnDllMain(m_hModule, DLL_THREAD_DETACH, nullptr), 1);
    EXPECT_NE(AfxFindDialogTemplate(6000), nullptr);
}

TEST_F(LoadedModuleTest, TheHostMakesTheWindowDropsAClipSavesAndDeletesIt)
{
    void* pObject = NewWindow();
    CWnd* pWnd = CreateWindow(u"通稿", CRect(0, 0, 800, 600));
    ASSERT_NE(pWnd, nullptr);
    EXPECT_EQ(pWnd->GetRuntimeClass(), m_exports.pClass);
    m_exports.pfnSetClipAdjustWnd(pObject, &m_host.ClipAdjust());
    HWND hWnd = pWnd->GetSafeHwnd();
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(hWnd, GWL_STYLE)), 0x90CF0000u);
    auto* pTab = testhost::FindControl<ns_KXExWndCtrl::CKXTabCtrlWnd>(hWnd, 0);
    ASSERT_NE(pTab, nullptr);
    EXPECT_EQ(pTab->GetItemCount(), 3);

    testhost::ClipSpec clip;
    clip.guid = testhost::MakeGuid(7);
    GUID guid = m_host.AddClip(clip);
    EXPECT_EQ(testhost::DropClip(pWnd, guid), 0);

    // The basic information page is the window's first child after the tab strip.
    HWND hBasicPage = ::GetWindow(pTab->GetSafeHwnd(), GW_HWNDNEXT);
    ASSERT_NE(::GetDlgItem(hBasicPage, 6001), nullptr);
    ASSERT_TRUE(testhost::TypeText(hBasicPage, 6001, u"载入的模块"));
    CString strInfo;
    m_exports.pfnGetTGInfoString(pObject, strInfo);
    EXPECT_NE(strInfo.Find(u"载入的模块"), -1);

    m_exports.pfnOnBtnSave(pObject);
    EXPECT_EQ(m_host.BoxTexts(), std::vector<std::string>{"保存成功"});
    EXPECT_EQ(m_host.StoredAttribute(guid, TG_BASICINFO_ATTRIBUTE_KEY), strInfo);

    // The save button reaches the same command through the message map.
    m_host.ClearBoxes();
    ASSERT_TRUE(testhost::ClickButton(hWnd, IDC_TGEDIT_BTN_SAVE));
    EXPECT_EQ(m_host.BoxTexts(), std::vector<std::string>{"保存成功"});

    DeleteWindow();
    EXPECT_FALSE(::IsWindow(hWnd));
}

TEST_F(LoadedModuleTest, StoppingTheModuleUnlinksItAndUnloadsTheLibrary)
{
    NewWindow();
    ASSERT_NE(CreateWindow(u"", CRect(0, 0, 400, 300)), nullptr);
    Unload();
    EXPECT_EQ(AfxFindDialogTemplate(6000), nullptr);
    EXPECT_EQ(AfxFindDialogTemplate(6002), nullptr);
    EXPECT_EQ(AfxFindDialogTemplate(6020), nullptr);
    EXPECT_EQ(AfxFindRuntimeClass("CTGEditWindow"), nullptr);
    EXPECT_EQ(dlopen(TG_EDIT_MODULE, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library is unmapped";

    // It can be loaded and started again.
    m_hModule = AfxLoadLibrary(CString::FromUtf8(TG_EDIT_MODULE));
    ASSERT_NE(m_hModule, nullptr) << AfxGetLoadError().ToUtf8();
    EXPECT_NE(AfxFindDialogTemplate(6000), nullptr);
    m_pLibrary = dlopen(TG_EDIT_MODULE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(m_pLibrary, nullptr);
}

TEST_F(LoadedModuleTest, ASecondLoadSharesTheModuleAndStartsItOnce)
{
    HINSTANCE hAgain = AfxLoadLibrary(CString::FromUtf8(TG_EDIT_MODULE));
    EXPECT_EQ(hAgain, m_hModule);
    EXPECT_TRUE(AfxFreeLibrary(hAgain));
    // Still linked: the first load has not been given back.
    EXPECT_NE(AfxFindDialogTemplate(6000), nullptr);
}

}  // namespace
