// Modeless dialogs made from the module's three templates: every control at
// its place in pixels, with its id, class, text and style; place-holder
// controls hidden; the dialog's own style, size and font.

#include <gtest/gtest.h>

#include "platform/AfxExtension.h"
#include "platform/CDialog.h"
#include "platform/CFont.h"
#include "res/TGDialogTemplates.h"

namespace {

// One row per control, matched by position: row n describes the nth child window of the dialog.
// Reordering rows breaks the test even if the ids stay right. Labels share the id -1, so the id
// alone does not identify a control.
struct SExpectedControl {
    int nID;
    LPCWSTR pszClass;
    LPCWSTR pszText;
    int x, y, cx, cy;  // dialog units
    DWORD dwStyle;
};

// The template fonts' base units: "MS Shell Dlg" 8 is 6 x 13 pixels,
// "Times New Roman" 9 is 6 x 14.
CRect ToPixels(int baseX, int baseY, const SExpectedControl& c)
{
    int x = MulDiv(c.x, baseX, 4), y = MulDiv(c.y, baseY, 8);
    return CRect(x, y, x + MulDiv(c.cx, baseX, 4), y + MulDiv(c.cy, baseY, 8));
}

// Styles are compared as whole values, so a single added or lost bit in a control fails the test.
constexpr DWORD kEdit = 0x50810080;
constexpr DWORD kLabel = 0x50020000;

const SExpectedControl kBasicInfo[] = {
    {6001, u"Edit", u"", 59, 12, 121, 14, kEdit},         {6003, u"Edit", u"", 59, 28, 121, 14, kEdit},
    {6004, u"Edit", u"", 59, 45, 121, 14, kEdit},         {6010, u"Button", u"...", 186, 61, 18, 14, 0x50010000},
    {6006, u"Edit", u"", 59, 77, 121, 14, kEdit},         {6007, u"Edit", u"", 59, 93, 223, 14, kEdit},
    {6008, u"Edit", u"", 59, 109, 223, 14, kEdit},        {6009, u"Edit", u"", 59, 125, 223, 14, kEdit},
    {-1, u"Static", u"任务名称", 6, 15, 42, 9, kLabel},   {-1, u"Static", u"任务ID", 6, 31, 42, 9, kLabel},
    {-1, u"Static", u"栏目制片人", 6, 48, 42, 9, kLabel}, {-1, u"Static", u"时间", 6, 64, 42, 9, kLabel},
    {6005, u"Edit", u"", 59, 61, 121, 14, 0x50800880},    {-1, u"Static", u"地点", 6, 80, 42, 9, kLabel},
    {-1, u"Static", u"人物", 6, 96, 42, 9, kLabel},       {-1, u"Static", u"事件", 6, 112, 42, 9, kLabel},
    {-1, u"Static", u"起因", 6, 128, 42, 9, kLabel},
};

// The first row has no WS_VISIBLE bit, which makes it a place holder: it must exist at its place
// but stay hidden. It is not disabled either, so it must still report itself as enabled.
const SExpectedControl kLogKeeper[] = {
    {6015, u"Static", u"静态", 6, 6, 174, 175, 0x40820000},
    {6011, u"Edit", u"", 186, 18, 138, 72, 0x50811084},
    {-1, u"Static", u"同期声", 186, 6, 60, 8, 0x50020000},
    {6012, u"Edit", u"", 186, 109, 138, 72, 0x50811084},
    {-1, u"Static", u"场记", 186, 97, 60, 8, 0x50020000},
    {6013, u"Button", u"添加", 186, 187, 33, 14, 0x50010000},
    {6014, u"Button", u"修改", 238, 187, 33, 14, 0x50010000},
    {6016, u"Button", u"删除", 290, 187, 33, 14, 0x50010000},
    {6019, u"Button", u"添加到故事板", 16, 187, 102, 14, 0x50010000},
    {6020, u"Button", u"刷新", 128, 187, 50, 14, 0x50010000},
};

// 6022 and 6024 are place holders too, but these carry WS_DISABLED as well, so they cover the
// other outcome of the enabled check.
const SExpectedControl kSetDateTime[] = {
    {IDOK, u"Button", u"OK", 150, 53, 31, 12, 0x50010001},
    {6021, u"Static", u"设置日期", 2, 9, 28, 8, kLabel},
    {6022, u"Static", u"", 40, 7, 109, 12, 0x48000007},
    {6023, u"Static", u"设置时间", 2, 26, 28, 8, kLabel},
    {6025, u"msctls_trackbar32", u"Slider1", 35, 26, 145, 8, 0x50010018},
    {6024, u"Edit", u"", 40, 39, 110, 12, 0x48810080},
};

// Expected values for one template. pControls points at one of the static arrays above and
// nControls is its length, so the two must always be given as a pair.
struct STemplateCase {
    const char* pszName;
    UINT nID;
    DWORD dwStyle;
    int baseX, baseY;
    int cx, cy;  // dialog units
    LPCWSTR pszFace;
    WORD wPointSize;
    const SExpectedControl* pControls;
    int nControls;
};

void PrintTo(const STemplateCase& c, std::ostream* os)
{
    *os << c.pszName;
}

template <size_t N>
constexpr int Count(const SExpectedControl (&)[N])
{
    return static_cast<int>(N);
}

const STemplateCase kCases[] = {
    {"BasicInfo", 6000, 0x40080048, 6, 13, 326, 206, u"MS Shell Dlg", 8, kBasicInfo, Count(kBasicInfo)},
    {"LogKeeper", 6002, 0x40080048, 6, 13, 328, 212, u"MS Shell Dlg", 8, kLogKeeper, Count(kLogKeeper)},
    {"SetDateTime", 6020, 0x80C800C0, 6, 14, 187, 66, u"Times New Roman", 9, kSetDateTime, Count(kSetDateTime)},
};

class TemplateTest : public ::testing::TestWithParam<STemplateCase> {
protected:
    void SetUp() override
    {
        m_hModule = AfxRegisterModule(u"tgres", &TGGetDialogResources());
        ASSERT_TRUE(AfxInitExtensionModule(m_state, m_hModule));
        m_pLibrary = new CDynLinkLibrary(m_state);
        ASSERT_TRUE(m_host.CreateEx(0, u"AfxWnd", u"host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr));
    }
    void TearDown() override
    {
        AfxTermExtensionModule(m_state);
        AfxUnregisterModule(m_hModule);
    }
    HINSTANCE m_hModule = nullptr;
    AFX_EXTENSION_MODULE m_state{};
    CDynLinkLibrary* m_pLibrary = nullptr;
    CWnd m_host;
};

TEST_P(TemplateTest, ModelessDialogHasEveryControlAtItsTemplatePlace)
{
    const STemplateCase& c = GetParam();
    CDialog dlg(c.nID, nullptr);
    // Child templates go into the host window; the pop-up one stands alone.
    ASSERT_TRUE(dlg.Create(c.nID, (c.dwStyle & WS_CHILD) ? &m_host : nullptr));
    EXPECT_EQ(dlg.GetStyle() & ~static_cast<DWORD>(WS_VISIBLE), c.dwStyle);
    EXPECT_EQ(AfxGetClassName(dlg.m_hWnd), CString(u"#32770"));
    CRect rcClient;
    dlg.GetClientRect(&rcClient);
    EXPECT_EQ(rcClient.Width(), MulDiv(c.cx, c.baseX, 4));
    EXPECT_EQ(rcClient.Height(), MulDiv(c.cy, c.baseY, 8));
    LOGFONT lf{};
    ASSERT_GT(dlg.GetFont()->GetLogFont(&lf), 0);
    EXPECT_EQ(CString(lf.lfFaceName), CString(c.pszFace));
    EXPECT_EQ(lf.lfHeight, -MulDiv(c.wPointSize, 96, 72));

    int nIndex = 0;
    for (CWnd* pCtl = dlg.GetWindow(GW_CHILD); pCtl; pCtl = pCtl->GetWindow(GW_HWNDNEXT), ++nIndex) {
        ASSERT_LT(nIndex, c.nControls);
        const SExpectedControl& e = c.pControls[nIndex];
        SCOPED_TRACE(CString(e.pszText).ToUtf8() + " " + std::to_string(e.nID));
        EXPECT_EQ(pCtl->GetDlgCtrlID(), e.nID);
        EXPECT_EQ(AfxGetClassName(pCtl->m_hWnd), CString(e.pszClass));
        EXPECT_EQ(AfxGetWindowText(pCtl->m_hWnd), CString(e.pszText));
        EXPECT_EQ(pCtl->GetStyle(), e.dwStyle);
        EXPECT_EQ(AfxGetWindowPlacementRect(pCtl->m_hWnd), ToPixels(c.baseX, c.baseY, e));
        EXPECT_EQ(pCtl->GetFont(), dlg.GetFont());
        bool bPlaceHolder = !(e.dwStyle & WS_VISIBLE);
        if (bPlaceHolder) {
            EXPECT_FALSE(pCtl->IsWindowVisible());
            EXPECT_EQ(pCtl->IsWindowEnabled(), !(e.dwStyle & WS_DISABLED));
        }
    }
    EXPECT_EQ(nIndex, c.nControls);
}

// The name becomes part of the test's name, so pszName must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Templates, TemplateTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.pszName); });

TEST(TemplatePixels, ShellFontPlacesAreTheDocumentedOnes)
{
    // 6001 at (59, 12) 121 x 14 in "MS Shell Dlg" 8: x 88.5 -> 89, y 19.5 -> 20.
    EXPECT_EQ(AfxDialogUnitsToPixels(AfxGetDialogBaseUnits(u"MS Shell Dlg", 8), 59, 12, 121, 14),
              CRect(89, 20, 89 + 182, 20 + 23));
    EXPECT_EQ(AfxGetDialogBaseUnits(u"Times New Roman", 9), CSize(6, 14));
    EXPECT_EQ(AfxGetTemplateBaseUnits(&g_dlgTGLogKeeper), CSize(6, 13));
}

TEST(TemplateChain, ChildPageStaysHiddenUntilShown)
{
    HINSTANCE h = AfxRegisterModule(u"tgres", &TGGetDialogResources());
    AFX_EXTENSION_MODULE state{};
    ASSERT_TRUE(AfxInitExtensionModule(state, h));
    new CDynLinkLibrary(state);
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, u"AfxWnd", u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr));
    CDialog page(6000, nullptr);
    ASSERT_TRUE(page.Create(6000, &host));
    EXPECT_FALSE(page.IsWindowVisible()) << "the template has no WS_VISIBLE";
    EXPECT_EQ(page.GetParent(), &host);
    page.ShowWindow(SW_SHOW);
    EXPECT_TRUE(page.GetDlgItem(6001)->IsWindowVisible());
    AfxTermExtensionModule(state);
    CDialog other(6002, nullptr);
    EXPECT_FALSE(other.Create(6002, &host)) << "templates leave the chain with their module";
}

}  // namespace
