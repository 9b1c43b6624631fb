/*
 * Builds the stored form of a log and gives each test a shown page with its parent window and clip
 * adjust window. Entries are flattened to four strings each and joined by KXEFormatContentString.
 * SetUp makes the parent before the page, and TearDown removes them in the opposite order. The
 * remaining helpers set points and turn rows and messages into values that are easy to compare.
 */
#include "LogPageFixture.h"

#include "host/KXResData.h"
#include "host/KXTranslate.h"
#include "logkeeper/Timecode.h"

namespace logpagetest {

using namespace NLE_KXIMPORTCLASS;

// Takes any number of strings, so that tests can also store logs whose last entry is incomplete.
CString LogAttributeOfStrings(const std::vector<std::u16string>& strings)
{
    CStringArray arr;
    for (const auto& s : strings)
        arr.Add(CString(s));
    return KXEFormatContentString(arr);
}

CString LogAttribute(const std::vector<StoredEntry>& entries)
{
    std::vector<std::u16string> strings;
    for (const StoredEntry& e : entries) {
        strings.push_back(e.in);
        strings.push_back(e.out);
        strings.push_back(e.soundBite);
        strings.push_back(e.logNote);
    }
    return LogAttributeOfStrings(strings);
}

void LogPageTest::SetUp()
{
    m_parent = std::make_unique<testhost::MessageRecorder>();
    CreatePage();
    m_page->SetClipAdjust(&m_host.ClipAdjust());
}

void LogPageTest::CreatePage()
{
    // The assignment destroys an earlier page. The new one has no clip adjust window until
    // SetClipAdjust is called, which SetUp does but this method does not.
    m_page = std::make_unique<CLogKeeperDlg>();
    ASSERT_TRUE(m_page->Create(IDD_LOGKEEPER_DLG, m_parent.get()));
    m_page->ShowWindow(SW_SHOW);
    ASSERT_NE(m_page->GetListCtrl(), nullptr);
}

void LogPageTest::TearDown()
{
    if (m_page && m_page->GetSafeHwnd())
        m_page->DestroyWindow();
    m_page.reset();
    m_parent.reset();
}

CKXNleClip* LogPageTest::AddAndFetch(testhost::ClipSpec clipSpec)
{
    GUID guid = m_host.AddClip(clipSpec);
    CKXNleClip* pClip = m_host.FetchClip(guid);
    // An ASSERT cannot be used in a function that returns a value, so a failed fetch is recorded
    // and null goes back to the caller.
    EXPECT_NE(pClip, nullptr);
    if (pClip)
        m_host.ClipAdjust().SetClip(pClip, clipSpec.length);
    return pClip;
}

void LogPageTest::Mark(int nIn, int nOut)
{
    m_host.ClipAdjust().SetMarkIn(nIn);
    m_host.ClipAdjust().SetMarkOut(nOut);
}

std::vector<std::string> LogPageTest::RowTexts(int nRow)
{
    return {List().GetItemLabel(nRow).ToUtf8(), List().GetItemText(nRow, 0).ToUtf8(),
            List().GetItemText(nRow, 1).ToUtf8()};
}

std::string LogPageTest::Tc(int nFrames, KX_VIDEO_STANDARD standard)
{
    CString text;
    // The cast turns -1 into 4294967295.
    FramesToTimecode(standard, static_cast<unsigned int>(nFrames), text);
    return text.ToUtf8();
}

int LogPageTest::SetInOutMessages() const
{
    const CString expected = KXTranslate(u"IDS_CLIPSBF_PLEASESETINOUT", 2008, 0);
    int n = 0;
    for (const SKXMessageBox& box : m_host.Boxes()) {
        if (box.strText != expected)
            continue;
        // Boxes with another text were skipped above; a matching one must also have the fixed
        // type, caption and parent.
        EXPECT_EQ(box.enumFunction, KXMSGBOX_NLE_MESSAGEBOX);
        EXPECT_EQ(box.strCaption, CString(u""));
        EXPECT_EQ(box.nType, 0u);
        EXPECT_EQ(box.pParent, nullptr);
        EXPECT_EQ(box.strLastText, CString(u""));
        ++n;
    }
    return n;
}

}  // namespace logpagetest
