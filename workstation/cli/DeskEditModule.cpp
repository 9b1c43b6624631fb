/*
 * Loads the edit module's library, builds its edit window in this process and wraps both in one
 * object that owns them. Load brings the library in first, sizes the window from the pages' dialog
 * templates, creates it and hands back a LoadedEditModule; a failure at either step undoes what
 * was done and returns null with the reason. The wrapper then answers for the window and its clips
 * until its destruction takes down the window and, last, the library.
 */
#include "workstation/cli/DeskEditModule.h"

#include "basicinfo/BasicInfoDlg.h"
#include "editwnd/TGEditWindow.h"
#include "logkeeper/LogKeeperDlg.h"
#include "platform/AfxExtension.h"
#include "platform/CRect.h"
#include "platform/CString.h"
#include "platform/CWnd.h"
#include "platform/DialogTemplate.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace workstation::cli {

namespace {

constexpr DWORD kEditWindowStyle = 0x90CF0000;  // the window's own style, for its frame size
constexpr UINT kPageTemplates[] = {6000, 6002};
constexpr int kTabHeader = 24;  // the host tab strip's header row and page margin
constexpr int kTabMargin = 2;
constexpr int kSaveStrip = 40;  // below the tab strip

// Large enough for the larger page at its template size inside the tab strip.
CRect EditWindowRect()
{
    // The floor for the page size, which also stands when a template is not found. With it the
    // client area is 484 by 428: 480 plus two margins of 2, and 360 plus the header of 24, two
    // margins of 2 and the save strip of 40.
    CSize page(480, 360);
    for (UINT nID : kPageTemplates) {
        if (const SDLGTEMPLATE* pTemplate = AfxFindDialogTemplate(nID)) {
            const CRect px =
                AfxDialogUnitsToPixels(AfxGetTemplateBaseUnits(pTemplate), 0, 0, pTemplate->cx, pTemplate->cy);
            page.cx = std::max<LONG>(page.cx, px.Width());
            page.cy = std::max<LONG>(page.cy, px.Height());
        }
    }
    const CRect insets = AfxGetNonClientInsets(kEditWindowStyle, 0);
    const int width = page.cx + 2 * kTabMargin + insets.left + insets.right;
    const int height = page.cy + kTabHeader + 2 * kTabMargin + kSaveStrip + insets.top + insets.bottom;
    return CRect(40, 40, 40 + width, 40 + height);
}

class LoadedEditModule : public DeskEditModule {
public:
    LoadedEditModule(HINSTANCE hModule, std::unique_ptr<CTGEditWindow> pWindow)
        : m_hModule(hModule), m_pWindow(std::move(pWindow))
    {
    }
    ~LoadedEditModule() override
    {
        // The window was made with the module loaded, so it goes first and the library last; a
        // window already without a handle is only deleted.
        if (m_pWindow && m_pWindow->m_hWnd)
            m_pWindow->DestroyWindow();
        m_pWindow.reset();
        AfxFreeLibrary(m_hModule);
    }

    HWND Window() const override { return m_pWindow ? m_pWindow->m_hWnd : nullptr; }
    void GiveClipAdjust(CTGClipAdjust* pClipAdjust) override { m_pWindow->SetClipAdjustWnd(pClipAdjust); }
    const NLE_KXIMPORTCLASS::CKXNleClip* CurrentClip() const override { return m_pWindow->GetCurClip(); }
    std::vector<const NLE_KXIMPORTCLASS::CKXNleClip*> HeldClips() const override
    {
        // The list may hold nulls, and the same clip object more than once when a page shows the
        // window's current clip; it serves as a set of objects to keep.
        std::vector<const NLE_KXIMPORTCLASS::CKXNleClip*> held{m_pWindow->GetCurClip()};
        if (const CBasicInfoDlg* pInfo = m_pWindow->GetBasicInfoDlg())
            held.push_back(pInfo->GetClip());
        if (const CLogKeeperDlg* pLog = m_pWindow->GetLogKeeperDlg())
            held.push_back(pLog->GetClip());
        return held;
    }

private:
    HINSTANCE m_hModule;
    std::unique_ptr<CTGEditWindow> m_pWindow;
};

}  // namespace

bool DeskEditModule::Available()
{
    return true;
}

std::unique_ptr<DeskEditModule> DeskEditModule::Load(const std::filesystem::path& module, std::string& error)
{
    const CString path = CString::FromUtf8(module.string());
    HINSTANCE hModule = AfxLoadLibrary(path);
    if (!hModule) {
        error = "cannot load the edit module " + module.string() + ": " + AfxGetLoadError().ToUtf8();
        return nullptr;
    }
    auto pWindow = std::make_unique<CTGEditWindow>();
    // Needs the library loaded: the page templates are looked up through the resource chain that
    // the module joins on loading.
    CRect rect = EditWindowRect();
    if (!pWindow->Create(u"通稿编辑", rect, nullptr)) {
        error = "the edit module's window could not be created";
        pWindow.reset();
        AfxFreeLibrary(hModule);
        return nullptr;
    }
    return std::make_unique<LoadedEditModule>(hModule, std::move(pWindow));
}

}  // namespace workstation::cli
