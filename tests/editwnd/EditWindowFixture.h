#pragma once

// An edit window made as the host makes it, in a process that has linked
// the module in (its entry point has run), with the recording host around it
// and the host's clip adjust window handed in.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "basicinfo/BasicInfoDlg.h"
#include "editwnd/TGEditWindow.h"
#include "logkeeper/LogKeeperDlg.h"
#include "platform/AfxExtension.h"
#include "testhost/RecordingHost.h"
#include "testhost/UserInput.h"

// The module's entry point and resource record, linked in from tg_editwnd.
extern "C" BOOL DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved);
extern "C" const AFX_MODULE_RESOURCES* AfxGetModuleResources();

namespace editwndtest {

// The module linked into the resource chain through its own entry point,
// for as long as the object lives.
class ModuleLink {
public:
    ModuleLink();
    ~ModuleLink();
    ModuleLink(const ModuleLink&) = delete;
    ModuleLink& operator=(const ModuleLink&) = delete;

private:
    HINSTANCE m_hModule;
};

SDROPITEM ClipItem(const GUID& guid);

// The basic information page's boxes, in the order of the template.
const std::vector<int>& BasicInfoBoxes();

class EditWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    CTGEditWindow& Wnd() { return *m_pWnd; }
    HWND BasicPage() const { return m_pWnd->GetBasicInfoDlg()->GetSafeHwnd(); }
    HWND LogPage() const { return m_pWnd->GetLogKeeperDlg()->GetSafeHwnd(); }

    // A clip in the host's library.
    GUID AddClip(uint32_t n, const std::map<CString, CString>& attributes = {});
    // Drops the items on the window as the host does.
    LRESULT Drop(const std::vector<SDROPITEM>& items);
    LRESULT DropClip(const GUID& guid) { return Drop({ClipItem(guid)}); }
    // The clip adjust window shows the current clip with these marks.
    void Mark(int nIn, int nOut);

    bool ClickSave() { return testhost::ClickButton(m_pWnd->GetSafeHwnd(), IDC_TGEDIT_BTN_SAVE); }
    CString BasicBox(int nID) const { return testhost::TextOf(BasicPage(), nID); }
    CString LogBox(int nID) const { return testhost::TextOf(LogPage(), nID); }
    int LogRows() const { return m_pWnd->GetLogKeeperDlg()->GetListCtrl()->GetItemCount(); }

    // Texts of all eight basic boxes and both log boxes, and the row count:
    // what the user sees of the two pages.
    std::vector<std::string> PageTexts() const;
    bool PagesEmpty() const;

    ModuleLink m_module;
    testhost::RecordingHost m_host;
    std::unique_ptr<CTGEditWindow> m_pWnd;
};

}  // namespace editwndtest
