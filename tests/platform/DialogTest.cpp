// Modeless dialogs: initialisation with data exchange that attaches control
// objects to the template's controls, and the keyboard commands (Enter,
// Esc) that a page receives from its controls.

#include <gtest/gtest.h>

#include <vector>

#include "platform/AfxControls.h"
#include "platform/AfxExtension.h"
#include "platform/CDialog.h"
#include "platform/MessageQueue.h"
#include "res/TGDialogTemplates.h"

namespace {

class CLogPage : public CDialog {
public:
    CLogPage() : CDialog(IDD_TG_LOGKEEPER, nullptr) {}

    CEdit m_editSoundBite;
    CString m_strLogNote;
    std::vector<UINT> m_commands;
    int m_nInitCount = 0;

    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, 6011, m_editSoundBite);
        DDX_Text(pDX, 6012, m_strLogNote);
    }
    BOOL OnInitDialog() override
    {
        ++m_nInitCount;
        return CDialog::OnInitDialog();
    }
    void OnCancel() override { m_commands.push_back(IDCANCEL); }
    void OnEnter() { m_commands.push_back(IDOK); }
    void OnAdd() { m_commands.push_back(6013); }
    DECLARE_MESSAGE_MAP()
};

// IDOK is routed to OnEnter here, so Enter is recorded and the framework's closing OnOK does not
// run for this page.
BEGIN_MESSAGE_MAP(CLogPage, CDialog)
    ON_COMMAND(IDOK, &CLogPage::OnEnter)
    ON_COMMAND(6013, &CLogPage::OnAdd)
END_MESSAGE_MAP()

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_hModule = AfxRegisterModule(u"tgres", &TGGetDialogResources());
        ASSERT_TRUE(AfxInitExtensionModule(m_state, m_hModule));
        new CDynLinkLibrary(m_state);
        ASSERT_TRUE(
            m_frame.CreateEx(0, u"AfxFrameOrView", u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr));
        ASSERT_TRUE(m_page.Create(IDD_TG_LOGKEEPER, &m_frame));
        m_page.ShowWindow(SW_SHOW);
    }
    void TearDown() override { AfxTermExtensionModule(m_state); }

    void Type(HWND hWnd, UINT nKey, WCHAR ch)
    {
        PostMessage(hWnd, WM_KEYDOWN, nKey, 0);
        PostMessage(hWnd, WM_CHAR, ch, 0);
        PostMessage(hWnd, WM_KEYUP, nKey, 0);
        AfxPumpWaitingMessages();
    }

    HINSTANCE m_hModule = nullptr;
    AFX_EXTENSION_MODULE m_state{};
    CWnd m_frame;
    CLogPage m_page;
};

TEST_F(DialogTest, InitialisationAttachesControlObjectsToTheTemplatesControls)
{
    EXPECT_EQ(m_page.m_nInitCount, 1);
    ASSERT_NE(m_page.m_editSoundBite.m_hWnd, nullptr);
    EXPECT_EQ(m_page.GetDlgItem(6011), &m_page.m_editSoundBite);
    EXPECT_EQ(m_page.m_editSoundBite.GetDlgCtrlID(), 6011);
    m_page.m_strLogNote = u"场记";
    m_page.UpdateData(FALSE);
    CString str;
    m_page.GetDlgItemText(6012, str);
    EXPECT_EQ(str, u"场记");
    m_page.SetDlgItemText(6012, u"改过");
    m_page.UpdateData(TRUE);
    EXPECT_EQ(m_page.m_strLogNote, u"改过");
}

TEST_F(DialogTest, EnterAndEscapeInAPageGoToItsCommandHandlers)
{
    HWND hNote = m_page.GetDlgItem(6012)->m_hWnd;
    Type(hNote, VK_ESCAPE, 0x1B);
    EXPECT_EQ(m_page.m_commands, std::vector<UINT>{IDCANCEL});
    EXPECT_TRUE(m_page.IsWindowVisible()) << "the page's OnCancel keeps it open";
    HWND hAdd = m_page.GetDlgItem(6013)->m_hWnd;
    Type(hAdd, VK_RETURN, u'\r');
    EXPECT_EQ(m_page.m_commands, (std::vector<UINT>{IDCANCEL, 6013})) << "Enter on a button presses it";
}

TEST_F(DialogTest, EnterInAMultiLineEditBreaksTheLine)
{
    HWND hSoundBite = m_page.m_editSoundBite.m_hWnd;
    Type(hSoundBite, 'A', u'a');
    Type(hSoundBite, VK_RETURN, u'\r');
    Type(hSoundBite, 'B', u'b');
    CString str;
    m_page.m_editSoundBite.GetWindowText(str);
    EXPECT_EQ(str, u"a\r\nb");
    EXPECT_TRUE(m_page.m_commands.empty());
}

TEST_F(DialogTest, EnterElsewhereIsTheOKCommand)
{
    CDialog plain(IDD_TG_BASICINFO, nullptr);
    ASSERT_TRUE(plain.Create(IDD_TG_BASICINFO, &m_frame));
    plain.ShowWindow(SW_SHOW);
    HWND hTitle = plain.GetDlgItem(6001)->m_hWnd;
    Type(hTitle, 'X', u'x');
    Type(hTitle, VK_RETURN, u'\r');
    EXPECT_FALSE(plain.IsWindowVisible()) << "the framework's OnOK ends (hides) a modeless dialog";
    CString str;
    plain.GetDlgItemText(6001, str);
    EXPECT_EQ(str, u"x");
}

TEST_F(DialogTest, InputToHiddenOrDisabledControlsIsDropped)
{
    HWND hPlace = m_page.GetDlgItem(6015)->m_hWnd;
    EXPECT_FALSE(IsWindowVisible(hPlace));
    m_page.GetDlgItem(6013)->EnableWindow(FALSE);
    PostMessage(m_page.GetDlgItem(6013)->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessage(m_page.GetDlgItem(6013)->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    m_page.ShowWindow(SW_HIDE);
    Type(m_page.m_editSoundBite.m_hWnd, 'A', u'a');
    EXPECT_TRUE(m_page.m_commands.empty());
    EXPECT_EQ(m_page.m_editSoundBite.GetWindowTextLength(), 0);
}

TEST_F(DialogTest, MapDialogRectUsesTheTemplateFont)
{
    CRect rc(6, 6, 180, 181);
    m_page.MapDialogRect(&rc);
    EXPECT_EQ(rc, CRect(9, 10, 9 + 261, 10 + 284));
    CRect rcPlace;
    m_page.GetDlgItem(6015)->GetWindowRect(&rcPlace);
    m_page.ScreenToClient(&rcPlace);
    EXPECT_EQ(rcPlace, rc) << "the list's place holder, in page coordinates";
}

}  // namespace
