#pragma once

// A log page in a visible parent window, with the recording host around it
// and the clip adjust window handed in, for tests that act on it as a user.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogsupport/TGTemplatesLinked.h"
#include "host/KXListCtrl.h"
#include "logkeeper/LogKeeperDlg.h"
#include "logkeeper/LogString.h"
#include "testhost/MessageRecorder.h"
#include "testhost/RecordingHost.h"
#include "testhost/UserInput.h"

namespace logpagetest {

// One stored log entry as the attribute holds it.
struct StoredEntry {
    std::u16string in;
    std::u16string out;
    std::u16string soundBite;
    std::u16string logNote;
};

CString LogAttribute(const std::vector<StoredEntry>& entries);
CString LogAttributeOfStrings(const std::vector<std::u16string>& strings);

class LogPageTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the page as the edit window does: from its template, as a
    // child of the parent, then shown as its tab would show it.
    void CreatePage();

    HWND Page() const { return m_page->GetSafeHwnd(); }
    CLogKeeperDlg& Dlg() { return *m_page; }
    ns_KXExWndCtrl::CKXListCtrl& List() { return *m_page->GetListCtrl(); }

    // A clip in the library, fetched as the edit window's drop does.
    NLE_KXIMPORTCLASS::CKXNleClip* AddAndFetch(testhost::ClipSpec clipSpec);
    // The clip adjust window shows the clip with these marks.
    void Mark(int nIn, int nOut);

    bool Click(int nID) { return testhost::ClickButton(Page(), nID); }
    bool Type(int nID, const CString& text) { return testhost::TypeText(Page(), nID, text); }
    CString Box(int nID) const { return testhost::TextOf(Page(), nID); }
    bool Choose(int nRow) { return testhost::ChooseListRow(Page(), IDC_LIST_LOG, nRow); }

    std::vector<std::string> RowTexts(int nRow);  // label, in text, out text
    static std::string Tc(int nFrames, KX_VIDEO_STANDARD standard = KX_VIDEOSTANDARD_PAL_25_1);

    int SetInOutMessages() const;
    std::vector<std::string> BoxTexts() const { return m_host.BoxTexts(); }

    CTGTemplatesLinked m_templates;
    testhost::RecordingHost m_host;
    std::unique_ptr<testhost::MessageRecorder> m_parent;
    std::unique_ptr<CLogKeeperDlg> m_page;
};

}  // namespace logpagetest
