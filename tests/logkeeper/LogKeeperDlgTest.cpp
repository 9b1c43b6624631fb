/*
 * Drives the log page through its window and checks what it leaves in the list rows, the entry
 * array, the edit boxes and the host's record of calls and message boxes. A typical test stores a
 * clip with a log in the test host, fetches it, hands it to LoadFromClip, then marks points, types
 * texts and clicks buttons. Rows and entries are matched by position, so both must keep the same
 * size. Order matters: loading a log with entries and choosing a row both move the clip adjust
 * window's points, so points are marked after those steps, and records are cleared just before the
 * action under test.
 */
#include <gtest/gtest.h>

#include "LogPageFixture.h"
#include "host/KXCommonFun.h"
#include "host/KXNleEInterface.h"
#include "logkeeper/Timecode.h"
#include "platform/AfxExtension.h"
#include "platform/DialogTemplate.h"

namespace logpagetest {
namespace {

using namespace NLE_KXIMPORTCLASS;
using VS = std::vector<std::string>;

const CString kLogKey = KXLOG_ATTRIBUTE_KEY;

// The number n decides the GUID, so two specs with the same n describe the same stored clip. The
// refresh test uses 7 twice for that reason, while the loops count n up to keep their clips apart.
testhost::ClipSpec ClipWithLog(uint32_t n, const CString& log)
{
    testhost::ClipSpec clipSpec;
    clipSpec.guid = testhost::MakeGuid(n);
    clipSpec.attributes[kLogKey] = log;
    return clipSpec;
}

// The message map of the skinned dialog base, for the chain test.
struct SkinnedDialogMap : ns_KXCommCtrl::CKXDialog {
    // GetThisMessageMap is a protected static in MFC, so the test reaches it by deriving from the
    // base. The result is compared by address, which shows that the page chains directly to this
    // map.
    static const AFX_MSGMAP* Get() { return GetThisMessageMap(); }
};

// ---- Creation ------------------------------------------------------------

TEST_F(LogPageTest, RunTimeClassNamesThePageAndItsSkinnedBase)
{
    CRuntimeClass* pClass = Dlg().GetRuntimeClass();
    EXPECT_STREQ(pClass->m_lpszClassName, "CLogKeeperDlg");
    EXPECT_EQ(pClass->GetBaseClass(), RUNTIME_CLASS(ns_KXCommCtrl::CKXDialog));
    // A null creator means that the class can be identified at run time but not created through
    // CRuntimeClass::CreateObject.
    EXPECT_EQ(pClass->m_pfnCreateObject, nullptr);
}

TEST_F(LogPageTest, ListTakesThePlaceHoldersRectangleAndTheSettings)
{
    // The place holder stays in the dialog, hidden, after the list is made. Its rectangle can
    // therefore still be measured here and compared with the list's own.
    CRect rcPlace = AfxGetWindowPlacementRect(::GetDlgItem(Page(), IDC_STATIC_LISTPLACE));
    HWND hList = ::GetDlgItem(Page(), IDC_LIST_LOG);
    ASSERT_EQ(hList, List().GetSafeHwnd());
    EXPECT_EQ(AfxGetWindowPlacementRect(hList), rcPlace);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(hList, GWL_STYLE)), 0x50000201u);
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(Page(), IDC_STATIC_LISTPLACE)));

    const ns_KXExWndCtrl::SKXListSettings& s = List().GetSettings();
    EXPECT_EQ(s.enumVideoStandard, KX_VIDEOSTANDARD_PAL_25_1);
    EXPECT_EQ(s.nShowColumnLine, 1);
    EXPECT_EQ(s.nShowLine, 1);
    EXPECT_EQ(s.nSelMore, 0);
    EXPECT_EQ(s.nSort, 0);
    EXPECT_EQ(s.nEdit, 0);
    EXPECT_EQ(s.nAutoIndex, 1);
    EXPECT_EQ(s.nDragHead, 0);
    EXPECT_EQ(s.nSizeColumn, 1);
    EXPECT_EQ(s.nShowSel, 1);
    EXPECT_EQ(s.nShowLable, 1);
    EXPECT_EQ(s.nDragItem, 0);
    EXPECT_EQ(s.nDragOut, 1);
    EXPECT_EQ(s.nShowHead, 1);

    ASSERT_EQ(List().GetColumnCount(), 2);
    EXPECT_EQ(List().GetColumnTitle(0), CString(u"入点"));
    EXPECT_EQ(List().GetColumnTitle(1), CString(u"出点"));
    EXPECT_EQ(List().GetColumnWidth(-1), 30);
    // The index column, addressed as -1, takes 30 pixels and the two point columns halve the rest.
    // A place holder 230 wide gives (230 - 30) / 2 = 100 for each; the division truncates, so 231
    // gives 100 as well and leaves one pixel over.
    const int nWidth = (rcPlace.Width() - 30) / 2;
    EXPECT_EQ(List().GetColumnWidth(0), nWidth);
    EXPECT_EQ(List().GetColumnWidth(1), nWidth);
    EXPECT_EQ(List().GetItemCount(), 0);
    EXPECT_EQ(Dlg().GetClip(), nullptr);
}

TEST_F(LogPageTest, DeletingThePageTakesItsListAlong)
{
    Dlg().LoadFromClip(AddAndFetch(
        ClipWithLog(1, LogAttribute(std::vector<StoredEntry>{{u"00:00:01:00", u"00:00:02:00", u"a", u"b"}}))));
    // Both handles are read while the page still exists, because Page() and List() have nothing to
    // ask once m_page is reset.
    HWND hPage = Page();
    HWND hList = List().GetSafeHwnd();
    m_page.reset();  // with its window still open, as the edit window's destructor does
    EXPECT_FALSE(::IsWindow(hList));
    EXPECT_FALSE(::IsWindow(hPage));

    // A page whose window was never made has no list to free.
    CLogKeeperDlg unmade;
    EXPECT_EQ(unmade.GetListCtrl(), nullptr);
    unmade.LoadFromClip(nullptr);
    unmade.ClearLog();
}

TEST_F(LogPageTest, ListTakesTheCurrentVideoStandard)
{
    // The list takes the standard while it is being made, so the global has to change before
    // CreatePage runs. Changing it under an open page would leave the list's setting as it was.
    m_page->DestroyWindow();
    NLE_KXCOMMONFUN::g_enumVideoStandard = KX_VIDEOSTANDARD_NTSC_2997DF_1;
    CreatePage();
    EXPECT_EQ(List().GetSettings().enumVideoStandard, KX_VIDEOSTANDARD_NTSC_2997DF_1);
}

// With a place holder of 30 pixels or less, nothing is left for the point columns: a width of 30
// gives (30 - 30) / 2 = 0, and smaller widths give zero or a negative number. The page then uses
// the fixed width of 105, even though the columns no longer fit the rectangle.
TEST_F(LogPageTest, NarrowPlaceHolderGivesColumnsOf105)
{
    const SDLGTEMPLATE* pTemplate = AfxFindDialogTemplate(IDD_LOGKEEPER_DLG);
    ASSERT_NE(pTemplate, nullptr);
    for (short cx : {short(0), short(5), short(16)}) {
        SCOPED_TRACE(cx);
        // The template found above is shared by all pages made from it, so the items are copied
        // and only the copy is changed.
        std::vector<SDLGITEMTEMPLATE> items(pTemplate->pItems, pTemplate->pItems + pTemplate->nItems);
        for (SDLGITEMTEMPLATE& item : items) {
            if (item.nID == IDC_STATIC_LISTPLACE)
                item.cx = cx;
        }
        SDLGTEMPLATE narrow = *pTemplate;
        // Copying the template struct copies just the pointer to its items. Until this line narrow
        // still refers to the shared items, and items must outlive the CreateIndirect call.
        narrow.pItems = items.data();

        CLogKeeperDlg page;
        ASSERT_TRUE(page.CreateIndirect(&narrow, m_parent.get()));
        CRect rc = AfxGetWindowPlacementRect(::GetDlgItem(page.GetSafeHwnd(), IDC_STATIC_LISTPLACE));
        // Item sizes in a template are dialog units, which are scaled to pixels with the font.
        // This confirms that the scaled width really falls in the range where the fixed column
        // width applies.
        ASSERT_LE(rc.Width(), 30);
        EXPECT_EQ(page.GetListCtrl()->GetColumnWidth(0), 105);
        EXPECT_EQ(page.GetListCtrl()->GetColumnWidth(1), 105);
        page.DestroyWindow();
    }
}

// MFC searches a message map from the top and takes the first entry that matches, so the order of
// the entries is part of the page's behaviour. The test compares message and id but not the
// handler addresses.
TEST_F(LogPageTest, MessageMapHasTheEntriesInOrder)
{
    const AFX_MSGMAP* pMap = Dlg().GetClassMessageMap();
    struct Expected {
        UINT message;
        UINT id;
    };
    const Expected expected[] = {
        {WM_COMMAND, IDCANCEL}, {WM_COMMAND, IDOK}, {WM_SIZE, 0}, {WM_COMMAND, 6013}, {WM_COMMAND, 6014},
        {WM_COMMAND, 6016},     {WM_COMMAND, 6018}, {0x088D, 0},  {0x088C, 0},        {WM_COMMAND, 6019},
        {WM_COMMAND, 6020},
    };
    const AFX_MSGMAP_ENTRY* pEntry = pMap->lpEntries;
    for (const Expected& e : expected) {
        // Checked before the entry is compared, so that a map that is too short stops the test
        // instead of letting pEntry run past the end mark.
        ASSERT_NE(pEntry->nSig, static_cast<UINT_PTR>(AfxSig_end));
        EXPECT_EQ(pEntry->nMessage, e.message);
        EXPECT_EQ(pEntry->nID, e.id);
        ++pEntry;
    }
    // After the last expected entry the end mark has to follow at once; an extra entry in the map
    // would fail here.
    EXPECT_EQ(pEntry->nSig, static_cast<UINT_PTR>(AfxSig_end));
    EXPECT_EQ(pMap->pfnGetBaseMap(), SkinnedDialogMap::Get());
}

// The default MFC handlers for IDOK and IDCANCEL call EndDialog, which hides a modeless dialog
// without destroying it. That is why the test asks for visibility as well as for a living window.
// The row and the text are checked too, since none of these commands may touch the log.
TEST_F(LogPageTest, EnterEscapeAndTheSaveIdDoNothing)
{
    CKXNleClip* pClip = AddAndFetch(
        ClipWithLog(1, LogAttribute(std::vector<StoredEntry>{{u"00:00:01:00", u"00:00:02:00", u"a", u"b"}})));
    Dlg().LoadFromClip(pClip);
    testhost::PressKey(Page(), VK_RETURN);
    testhost::PressKey(Page(), VK_ESCAPE);
    testhost::Pump();
    for (UINT id : {UINT(IDOK), UINT(IDCANCEL), 6018u})
        ::SendMessage(Page(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    EXPECT_TRUE(::IsWindow(Page()));
    EXPECT_TRUE(::IsWindowVisible(Page()));
    EXPECT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(Box(IDC_EDIT_SOUNDBITE), CString(u"a"));
    EXPECT_EQ(::SendMessage(Page(), 0x088C, IDC_LIST_LOG, 0), 0);
    EXPECT_TRUE(BoxTexts().empty());
}

// ---- Calls on the list ---------------------------------------------------

// The page made with the list's call journal on, so that its list keeps
// every call the page makes on it.
class LogPageListCalls : public LogPageTest {
protected:
    // The journal is switched on before the base SetUp, because that is where the list is made and
    // its first calls happen. It goes off again straight after, and the list made in between still
    // records later calls, which the tests below rely on.
    void SetUp() override
    {
        ns_KXExWndCtrl::CKXListCtrl::SetCallJournal(TRUE);
        LogPageTest::SetUp();
        ns_KXExWndCtrl::CKXListCtrl::SetCallJournal(FALSE);
    }
    void TearDown() override
    {
        // Repeats the switch-off so that the static flag cannot carry over into a later test if
        // SetUp was cut short.
        ns_KXExWndCtrl::CKXListCtrl::SetCallJournal(FALSE);
        LogPageTest::TearDown();
    }
    const VS& Calls() { return List().GetCallJournal(); }
};

// Compares the whole sequence from creation to the last column, so an extra, missing or moved call
// fails just as a wrong value does. The width is worked out from the place holder because it
// depends on the font; the other values are fixed.
TEST_F(LogPageListCalls, ListIsMadeAndSetUpInOrderWithItsFixedValues)
{
    const CRect rcPlace = AfxGetWindowPlacementRect(::GetDlgItem(Page(), IDC_STATIC_LISTPLACE));
    const std::string w = std::to_string((rcPlace.Width() - 30) / 2);
    EXPECT_EQ(Calls(),
              (VS{"Create(0x50000201,6017)", "SetThisCtrlVideoStandard(1)", "SetShowColumnLine(1)", "SetShowLine(1)",
                  "SetSelMore(0)", "SetSort(0)", "SetEdit(0)", "SetAutoIndex(1)", "SetDragHead(0)", "SetSizeColumn(1)",
                  "SetShowSel(1)", "SetShowLable(1)", "SetDragItem(0)", "SetDragOut(1)", "SetShowHead(1)",
                  "SetColumnWidth(-1,30)", "InsertColumn(0,入点," + w + ",1)", "InsertColumn(1,出点," + w + ",1)"}));
}

// Follows one list through load, add, modify, delete and clear. A new row at index i gets the
// label i + 1, its two texts and i as item data; for the row added third that is index 2, label 3
// and data 2.
TEST_F(LogPageListCalls, RowsGetTheirLabelTextsAndIndexAndALoadSelectsRowZero)
{
    CKXNleClip* pClip =
        AddAndFetch(ClipWithLog(1, LogAttribute(std::vector<StoredEntry>{{u"00:00:10:00", u"00:00:20:00", u"a", u"b"},
                                                                         {u"00:01:00:00", u"00:02:00:00", u"", u""}})));
    List().ClearCallJournal();
    Dlg().LoadFromClip(pClip);
    // Old rows go first and row zero is selected last, once both rows are filled.
    EXPECT_EQ(Calls(), (VS{"DeleteAllItems(1)", "InsertItem(0,1,1,1)", "SetItemText(0,0,00:00:10:00,1)",
                           "SetItemText(0,1,00:00:20:00,1)", "SetItemData(0,0)", "InsertItem(1,2,1,1)",
                           "SetItemText(1,0,00:01:00:00,1)", "SetItemText(1,1,00:02:00:00,1)", "SetItemData(1,1)",
                           "SetCurSel(0,1)"}));

    List().ClearCallJournal();
    Mark(25, 50);
    ASSERT_TRUE(Click(IDC_BTN_ADD));
    EXPECT_EQ(Calls(), (VS{"InsertItem(2,3,1,1)", "SetItemText(2,0," + Tc(25) + ",1)",
                           "SetItemText(2,1," + Tc(50) + ",1)", "SetItemData(2,2)"}));

    List().ClearCallJournal();
    // Choosing a row here leaves no entry in the journal, so the expected calls below come from
    // the modify command alone.
    ASSERT_TRUE(Choose(1));
    Mark(75, 100);
    ASSERT_TRUE(Click(IDC_BTN_MODIFY));
    // Modify writes the two texts and nothing else. The row is not inserted again, so its label,
    // item data and selection stay as they were.
    EXPECT_EQ(Calls(), (VS{"SetItemText(1,0," + Tc(75) + ",1)", "SetItemText(1,1," + Tc(100) + ",1)"}));

    List().ClearCallJournal();
    ASSERT_TRUE(Click(IDC_BTN_DELETE));
    Dlg().ClearLog();
    EXPECT_EQ(Calls(), (VS{"DeleteItem(1)", "DeleteAllItems(1)"}));
}

// Two refused clicks give two translations, so the text is looked up each time the message is
// shown and is not kept from the first time. Equal points are refused because the out point must
// lie after the in point.
TEST_F(LogPageTest, TheSetInOutMessageIsTranslatedAsAMessageText)
{
    Dlg().LoadFromClip(AddAndFetch({}));
    m_host.ClearTranslations();
    Mark(100, 100);
    ASSERT_TRUE(Click(IDC_BTN_ADD));
    ASSERT_TRUE(Click(IDC_BTN_MODIFY));
    EXPECT_EQ(m_host.Translations(), (VS{"IDS_CLIPSBF_PLEASESETINOUT(2008,0)", "IDS_CLIPSBF_PLEASESETINOUT(2008,0)"}));
}

// ---- Add -----------------------------------------------------------------

struct AddCase {
    int in;
    int out;
    bool added;
};

TEST_F(LogPageTest, AddTakesPointsWhenOutIsSetAndAfterIn)
{
    // In these cases a pair is taken exactly when out is greater than in. An in point of -1 with
    // an out point of 50 therefore passes and is stored as -1, while 0 with -1 fails because -1 is
    // not greater than 0.
    const AddCase cases[] = {
        {100, 100, false}, {100, 101, true},  {-1, 50, true}, {-1, -1, false},
        {0, -1, false},    {200, 100, false}, {-5, 0, true},  {0, 1, true},
    };
    CKXNleClip* pClip = AddAndFetch({});
    Dlg().LoadFromClip(pClip);
    int nRows = 0;
    for (const AddCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.in) + "," + std::to_string(c.out));
        // Boxes from an earlier refused pair would otherwise be counted again and break the check
        // for exactly one message.
        m_host.ClearBoxes();
        Mark(c.in, c.out);
        ASSERT_TRUE(Click(IDC_BTN_ADD));
        if (c.added) {
            ++nRows;
            EXPECT_TRUE(BoxTexts().empty());
            ASSERT_EQ(List().GetItemCount(), nRows);
            const int nRow = nRows - 1;
            // The label counts from one and the row from zero: the first accepted pair, 100 and
            // 101, lands in row 0 with the label 1.
            EXPECT_EQ(RowTexts(nRow), (VS{std::to_string(nRows), Tc(c.in), Tc(c.out)}));
            EXPECT_EQ(List().GetItemData(nRow), static_cast<DWORD_PTR>(nRow));
            EXPECT_EQ(Dlg().GetLogData()[nRow].nInPoint, c.in);
            EXPECT_EQ(Dlg().GetLogData()[nRow].nOutPoint, c.out);
        } else {
            EXPECT_EQ(SetInOutMessages(), 1);
            // SetInOutMessages counts only boxes with the expected text, so the total is checked
            // as well to rule out a second, different box.
            EXPECT_EQ(BoxTexts().size(), 1u);
            EXPECT_EQ(List().GetItemCount(), nRows);
        }
        EXPECT_EQ(Dlg().GetLogData().GetSize(), List().GetItemCount());
    }
    // In -1 shows as the text of 4294967295.
    CString expected;
    FramesToTimecode(KX_VIDEOSTANDARD_PAL_25_1, 4294967295u, expected);
    // Row 1 holds the pair -1 and 50, the second one accepted. Formatting takes an unsigned frame
    // count, and -1 converts to 4294967295.
    EXPECT_EQ(List().GetItemText(1, 0), expected);
}

// An add copies the box texts into the entry but does not empty the boxes or select the new row.
// The second add without typing therefore stores the same sound bite again, which lets a user log
// several ranges under one text.
TEST_F(LogPageTest, AddTakesTheTypedTextsAndLeavesSelectionAndBoxes)
{
    Dlg().LoadFromClip(AddAndFetch({}));
    Mark(10, 20);
    ASSERT_TRUE(Type(IDC_EDIT_SOUNDBITE, u"记者：\r\n第二行"));
    ASSERT_TRUE(Type(IDC_EDIT_LOGNOTE, u"远景"));
    ASSERT_TRUE(Click(IDC_BTN_ADD));
    Mark(30, 40);
    ASSERT_TRUE(Click(IDC_BTN_ADD));
    ASSERT_EQ(Dlg().GetLogData().GetSize(), 2);
    EXPECT_EQ(Dlg().GetLogData()[0].strSoundBite, CString(u"记者：\r\n第二行"));
    EXPECT_EQ(Dlg().GetLogData()[0].strLogNote, CString(u"远景"));
    EXPECT_EQ(Dlg().GetLogData()[1].strSoundBite, CString(u"记者：\r\n第二行"));
    EXPECT_EQ(List().GetCurSel(), -1);
    EXPECT_EQ(Box(IDC_EDIT_SOUNDBITE), CString(u"记者：\r\n第二行"));
    EXPECT_EQ(Box(IDC_EDIT_LOGNOTE), CString(u"远景"));
}

TEST_F(LogPageTest, AddTakesThePointsWhateverClipTheClipAdjustWindowShows)
{
    CKXNleClip* pOther = AddAndFetch({.guid = testhost::MakeGuid(2)});
    Dlg().LoadFromClip(AddAndFetch({.guid = testhost::MakeGuid(1)}));
    // AddAndFetch also puts the fetched clip into the clip adjust window, so the other clip has to
    // be set after the load. From here on the page and that window hold different clips.
    m_host.ClipAdjust().SetClip(pOther, 1500);
    Mark(5, 9);
    ASSERT_TRUE(Click(IDC_BTN_ADD));
    ASSERT_EQ(List().GetItemCount(), 1);
}

TEST_F(LogPageTest, AddUnderAnotherStandardFormatsUnderIt)
{
    // The standard changes after the page was made, so the texts show that an add formats under
    // the global value of the moment and not under the one the list took at creation.
    NLE_KXCOMMONFUN::g_enumVideoStandard = KX_VIDEOSTANDARD_NTSC_2997DF_1;
    Dlg().LoadFromClip(AddAndFetch({}));
    Mark(1800, 17982);
    ASSERT_TRUE(Click(IDC_BTN_ADD));
    // Drop frame counting skips two numbers at each minute except every tenth. Frame 1800 would
    // read 00:01:00;00 without the skip and becomes ;02. Over ten minutes 9 * 2 = 18 numbers are
    // skipped, so 18000 - 18 = 17982 frames read exactly 00:10:00;00.
    EXPECT_EQ(RowTexts(0), (VS{"1", "00:01:00;02", "00:10:00;00"}));
}

// Labels and item data are fixed when a row is inserted and are not renumbered when another row
// goes away. Neither can be used to find an entry; the row's position is what matches the entry
// array.
TEST_F(LogPageTest, LabelsStayAfterADeleteAndTheNextAddReusesTheCount)
{
    Dlg().LoadFromClip(AddAndFetch({}));
    for (int i = 0; i < 3; ++i) {
        Mark(i * 10, i * 10 + 5);
        ASSERT_TRUE(Click(IDC_BTN_ADD));
    }
    EXPECT_EQ(RowTexts(0)[0], "1");
    EXPECT_EQ(RowTexts(1)[0], "2");
    EXPECT_EQ(RowTexts(2)[0], "3");

    ASSERT_TRUE(Choose(0));
    ASSERT_TRUE(Click(IDC_BTN_DELETE));
    ASSERT_EQ(List().GetItemCount(), 2);
    // The rows moved up by one, but the row now at 0 still carries the label 2 and the item data 1
    // from its insertion at index 1.
    EXPECT_EQ(RowTexts(0), (VS{"2", Tc(10), Tc(15)}));
    EXPECT_EQ(RowTexts(1), (VS{"3", Tc(20), Tc(25)}));
    EXPECT_EQ(List().GetItemData(0), 1u);
    EXPECT_EQ(List().GetItemData(1), 2u);

    Mark(100, 200);
    ASSERT_TRUE(Click(IDC_BTN_ADD));
    ASSERT_EQ(List().GetItemCount(), 3);
    // Two rows are left, so the new one goes in at index 2 with the label 2 + 1 = 3 and the data
    // 2. Both now occur twice in the list, in rows 1 and 2, while the entry array stays in step by
    // position.
    EXPECT_EQ(RowTexts(2), (VS{"3", Tc(100), Tc(200)}));
    EXPECT_EQ(List().GetItemData(2), 2u);
    EXPECT_EQ(Dlg().GetLogData()[2].nInPoint, 100);
}

// ---- Modify --------------------------------------------------------------

TEST_F(LogPageTest, ModifyChangesTheSelectedEntryInPlace)
{
    Dlg().LoadFromClip(AddAndFetch(
        ClipWithLog(1, LogAttribute(std::vector<StoredEntry>{{u"00:00:01:00", u"00:00:02:00", u"a", u"b"},
                                                             {u"00:00:03:00", u"00:00:04:00", u"c", u"d"}}))));
    // The load has selected row 0, so the second row must be chosen for the modify to reach it.
    ASSERT_TRUE(Choose(1));
    EXPECT_EQ(Box(IDC_EDIT_SOUNDBITE), CString(u"c"));
    // Points and texts come after the choice, because choosing a row overwrites both with the
    // stored ones, here 75 and 100 for the points.
    Mark(500, 600);
    ASSERT_TRUE(Type(IDC_EDIT_SOUNDBITE, u"new\r\nbite"));
    ASSERT_TRUE(Type(IDC_EDIT_LOGNOTE, u""));
    ASSERT_TRUE(Click(IDC_BTN_MODIFY));
    EXPECT_EQ(RowTexts(1), (VS{"2", Tc(500), Tc(600)}));
    EXPECT_EQ(List().GetItemData(1), 1u);
    EXPECT_EQ(List().GetCurSel(), 1);
    const SLOGDATA& e = Dlg().GetLogData()[1];
    EXPECT_EQ(e.nInPoint, 500);
    EXPECT_EQ(e.nOutPoint, 600);
    EXPECT_EQ(e.strSoundBite, CString(u"new\r\nbite"));
    EXPECT_EQ(e.strLogNote, CString(u""));
    // The neighbouring row keeps its stored texts, which shows that only the selected row was
    // rewritten.
    EXPECT_EQ(RowTexts(0), (VS{"1", "00:00:01:00", "00:00:02:00"}));
    EXPECT_TRUE(BoxTexts().empty());
}

// Modify looks at the points first and at the selection second. The order is visible to the user:
// bad points give the message even with nothing selected, while good points without a selection
// pass in silence.
TEST_F(LogPageTest, ModifyTestsPointsBeforeTheSelection)
{
    Dlg().LoadFromClip(AddAndFetch({}));
    Mark(10, 20);
    ASSERT_TRUE(Click(IDC_BTN_ADD));
    // Adding does not select the new row, and the steps below depend on that.
    ASSERT_EQ(List().GetCurSel(), -1);

    // Valid points, nothing selected: nothing at all.
    Mark(30, 40);
    ASSERT_TRUE(Click(IDC_BTN_MODIFY));
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(RowTexts(0), (VS{"1", Tc(10), Tc(20)}));

    // Unset points, nothing selected: the message.
    m_host.ClipAdjust().ClearMarks();
    ASSERT_TRUE(Click(IDC_BTN_MODIFY));
    EXPECT_EQ(SetInOutMessages(), 1);

    // Unset points with a selection: the message, the entry unchanged.
    m_host.ClearBoxes();
    ASSERT_TRUE(Choose(0));
    // Marked after the choice, which has just set the points to the entry's own 10 and 20.
    Mark(40, 40);
    ASSERT_TRUE(Click(IDC_BTN_MODIFY));
    EXPECT_EQ(SetInOutMessages(), 1);
    EXPECT_EQ(Dlg().GetLogData()[0].nInPoint, 10);
}

// ---- Delete --------------------------------------------------------------

TEST_F(LogPageTest, DeleteNeedsAClipAndASelectionButNoClipAdjustWindow)
{
    Dlg().LoadFromClip(AddAndFetch(
        ClipWithLog(1, LogAttribute(std::vector<StoredEntry>{{u"00:00:01:00", u"00:00:02:00", u"a", u"b"},
                                                             {u"00:00:03:00", u"00:00:04:00", u"c", u"d"}}))));
    // Taking the window away after the load shows that delete does not need it, unlike add and
    // modify.
    Dlg().SetClipAdjust(nullptr);
    ASSERT_EQ(List().GetCurSel(), 0);
    ASSERT_TRUE(Click(IDC_BTN_DELETE));
    ASSERT_EQ(List().GetItemCount(), 1);
    EXPECT_EQ(Dlg().GetLogData()[0].strSoundBite, CString(u"c"));
    // Deleting leaves no row selected and empties both boxes. The remaining entry does not move
    // into them, although it now sits in row 0.
    EXPECT_EQ(Box(IDC_EDIT_SOUNDBITE), CString(u""));
    EXPECT_EQ(Box(IDC_EDIT_LOGNOTE), CString(u""));

    // Nothing selected now.
    ASSERT_TRUE(Click(IDC_BTN_DELETE));
    EXPECT_EQ(List().GetItemCount(), 1);
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(LogPageTest, CommandsWithoutAClipDoNothing)
{
    // The points are valid and the clip adjust window is set, so the missing clip is the only
    // thing that can hold add back. For refresh, the empty call record at the end shows that the
    // host was not asked.
    Mark(10, 20);
    for (int id : {IDC_BTN_ADD, IDC_BTN_MODIFY, IDC_BTN_DELETE, IDC_BTN_REFRESH})
        ASSERT_TRUE(Click(id));
    EXPECT_EQ(List().GetItemCount(), 0);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_TRUE(m_host.CallTexts().empty());
}

// ---- Choosing a row ------------------------------------------------------

TEST_F(LogPageTest, ChoosingARowShowsItsTextsAndSetsTheClipAdjustWindow)
{
    Dlg().LoadFromClip(AddAndFetch(
        ClipWithLog(1, LogAttribute(std::vector<StoredEntry>{{u"00:00:01:00", u"00:00:02:00", u"a", u"b"},
                                                             {u"00:00:03:00", u"00:00:04:00", u"c\r\n", u""}}))));
    // The load has already sent the points of row 0, and that call must not mix with the one made
    // by the choice.
    m_host.ClearCalls();
    ASSERT_TRUE(Choose(1));
    EXPECT_EQ(Box(IDC_EDIT_SOUNDBITE), CString(u"c\r\n"));
    EXPECT_EQ(Box(IDC_EDIT_LOGNOTE), CString(u""));
    // At 25 frames a second, 00:00:03:00 is 3 * 25 = 75 and 00:00:04:00 is 100.
    EXPECT_EQ(m_host.CallTexts(), (VS{"SetInOutPoint(75,100)"}));
    EXPECT_EQ(m_host.ClipAdjust().GetMarkIn(), 75);
    EXPECT_EQ(m_host.ClipAdjust().GetMarkOut(), 100);

    // Without a clip adjust window the boxes still follow.
    Dlg().SetClipAdjust(nullptr);
    m_host.ClearCalls();
    ASSERT_TRUE(Choose(0));
    EXPECT_EQ(Box(IDC_EDIT_SOUNDBITE), CString(u"a"));
    EXPECT_TRUE(m_host.CallTexts().empty());
    // The selection message returns zero to its sender, also when no clip adjust window is set.
    EXPECT_EQ(::SendMessage(Page(), 0x088D, IDC_LIST_LOG, 0), 0);
}

// ---- Load ----------------------------------------------------------------

TEST_F(LogPageTest, LoadOfTwoEntriesSelectsTheFirst)
{
    CKXNleClip* pClip = AddAndFetch(
        ClipWithLog(1, LogAttribute(std::vector<StoredEntry>{{u"00:00:10:00", u"00:00:20:00", u"第一\r\n", u"场记一"},
                                                             {u"00:01:00:00", u"00:02:00:00", u"", u""}})));
    // Cleared after the fetch, so that the record holds just what the load itself does.
    m_host.ClearCalls();
    Dlg().LoadFromClip(pClip);
    EXPECT_EQ(Dlg().GetClip(), pClip);
    ASSERT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(RowTexts(0), (VS{"1", "00:00:10:00", "00:00:20:00"}));
    EXPECT_EQ(RowTexts(1), (VS{"2", "00:01:00:00", "00:02:00:00"}));
    EXPECT_EQ(List().GetItemData(1), 1u);
    EXPECT_EQ(List().GetCurSel(), 0);
    EXPECT_EQ(Box(IDC_EDIT_SOUNDBITE), CString(u"第一\r\n"));
    EXPECT_EQ(Box(IDC_EDIT_LOGNOTE), CString(u"场记一"));
    // The empty list passed to CallTexts brings the attribute read into the result; the plain call
    // used elsewhere leaves it out, as the refresh test shows. The read comes first, then the
    // points of the selected first row, 10 * 25 = 250 and 20 * 25 = 500.
    EXPECT_EQ(m_host.CallTexts({}),
              (VS{"GetAttriReservedString(9F3EABF9-D67A-4B89-9678-416DE39BF8D3)", "SetInOutPoint(250,500)"}));
    // Two minutes are 120 * 25 = 3000 frames.
    EXPECT_EQ(Dlg().GetLogData()[1].nOutPoint, 3000);
}

TEST_F(LogPageTest, LoadShowsTheStoredTextsAsTheyWereRead)
{
    // Texts that do not read back as the same text: the rows keep the stored ones.
    Dlg().LoadFromClip(
        AddAndFetch(ClipWithLog(1, LogAttribute(std::vector<StoredEntry>{{u"0:0:1:0", u"99:99:99:99x", u"", u""}}))));
    EXPECT_EQ(RowTexts(0), (VS{"1", "0:0:1:0", "99:99:99:99x"}));
    // The in text is kept for display while its frame number is 0, not the 25 that one second
    // would give. Row text and entry can therefore differ after a load.
    EXPECT_EQ(Dlg().GetLogData()[0].nInPoint, 0);
}

TEST_F(LogPageTest, LoadWithoutALogLeavesThePageEmpty)
{
    Dlg().LoadFromClip(AddAndFetch(
        ClipWithLog(1, LogAttribute(std::vector<StoredEntry>{{u"00:00:01:00", u"00:00:02:00", u"a", u"b"}}))));
    // Makes sure there is something to remove, since an empty page would pass the checks below
    // without the second load doing any work.
    ASSERT_EQ(List().GetItemCount(), 1);
    CKXNleClip* pBare = AddAndFetch({.guid = testhost::MakeGuid(2)});
    m_host.ClearCalls();
    Dlg().LoadFromClip(pBare);
    EXPECT_EQ(Dlg().GetClip(), pBare);
    EXPECT_EQ(List().GetItemCount(), 0);
    EXPECT_EQ(Dlg().GetLogData().GetSize(), 0);
    EXPECT_EQ(List().GetCurSel(), -1);
    EXPECT_EQ(Box(IDC_EDIT_SOUNDBITE), CString(u""));
    EXPECT_EQ(Box(IDC_EDIT_LOGNOTE), CString(u""));
    // With no row to select, the load sends no points, and the clip adjust window keeps the ones
    // it had.
    EXPECT_TRUE(m_host.CallTexts().empty());
}

// Loading null drops the clip, rows and texts but not the clip adjust window. ClearLog differs in
// that it drops the window as well.
TEST_F(LogPageTest, LoadOfNullEmptiesThePageAndKeepsTheClipAdjustWindow)
{
    Dlg().LoadFromClip(AddAndFetch(
        ClipWithLog(1, LogAttribute(std::vector<StoredEntry>{{u"00:00:01:00", u"00:00:02:00", u"a", u"b"}}))));
    Dlg().LoadFromClip(nullptr);
    EXPECT_EQ(Dlg().GetClip(), nullptr);
    EXPECT_EQ(Dlg().GetClipAdjust(), &m_host.ClipAdjust());
    EXPECT_EQ(List().GetItemCount(), 0);
    EXPECT_EQ(Box(IDC_EDIT_SOUNDBITE), CString(u""));
}

TEST_F(LogPageTest, LoadOfEveryRestOfFour)
{
    // Strings: 4m+1 drops the lone in text, 4m+2 and 4m+3 give an entry with empty texts.
    const std::vector<std::u16string> full = {u"00:00:01:00", u"00:00:02:00", u"a", u"b",
                                              u"00:00:03:00", u"00:00:04:00", u"c", u"d"};
    struct Case {
        size_t strings;
        int entries;
    };
    // The number of entries equals (strings + 2) / 4 in whole numbers: five strings give 7 / 4 =
    // 1, six give 8 / 4 = 2. An entry needs its in and out texts to count.
    const Case cases[] = {{0, 0}, {4, 1}, {5, 1}, {6, 2}, {7, 2}, {8, 2}};
    uint32_t n = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strings);
        std::vector<std::u16string> strings(full.begin(), full.begin() + static_cast<long>(c.strings));
        Dlg().LoadFromClip(AddAndFetch(ClipWithLog(n++, LogAttributeOfStrings(strings))));
        ASSERT_EQ(List().GetItemCount(), c.entries);
        ASSERT_EQ(Dlg().GetLogData().GetSize(), c.entries);
        if (c.entries == 2) {
            EXPECT_EQ(RowTexts(1), (VS{"2", "00:00:03:00", "00:00:04:00"}));
            // Counting from zero, the second sound bite is string 6 and the second log note string
            // 7. Six strings leave both empty, and seven fill the sound bite alone.
            EXPECT_EQ(Dlg().GetLogData()[1].strSoundBite, CString(c.strings >= 7 ? u"c" : u""));
            EXPECT_EQ(Dlg().GetLogData()[1].strLogNote, CString(c.strings >= 8 ? u"d" : u""));
        }
        // The page stays usable.
        Mark(1000, 1001);
        ASSERT_TRUE(Click(IDC_BTN_ADD));
        EXPECT_EQ(RowTexts(c.entries)[0], std::to_string(c.entries + 1));
    }
}

// Cuts a good log at every length, from the empty string up to the whole text. The number of rows
// at each cut is left open; what has to hold is that there are at most two, that rows and entries
// agree, and that row 0 is selected as soon as one exists.
TEST_F(LogPageTest, DamagedAndTruncatedLogsLoadWhatTheyCan)
{
    const std::u16string good = LogAttribute(std::vector<StoredEntry>{{u"00:00:01:00", u"00:00:02:00", u"a", u"b"},
                                                                      {u"00:00:03:00", u"00:00:04:00", u"c", u"d"}})
                                    .Str();
    uint32_t n = 100;
    for (size_t cut = 0; cut <= good.size(); ++cut) {
        SCOPED_TRACE(cut);
        Dlg().LoadFromClip(AddAndFetch(ClipWithLog(n++, CString(good.substr(0, cut)))));
        const int rows = List().GetItemCount();
        ASSERT_LE(rows, 2);
        ASSERT_EQ(Dlg().GetLogData().GetSize(), rows);
        EXPECT_EQ(List().GetCurSel(), rows > 0 ? 0 : -1);
    }
    for (const char16_t* junk :
         {u"garbage", u"7:", u"4:11:00:00:01:0011:00:00:02:00", u"99999999999999:", u"<TongGaoData/>", u"2:5:ab"}) {
        SCOPED_TRACE(CString(junk).ToUtf8());
        Dlg().LoadFromClip(AddAndFetch(ClipWithLog(n++, junk)));
        // How many rows such a text gives is not fixed here, only that both sides agree, and that
        // an add afterwards keeps them in step.
        ASSERT_EQ(Dlg().GetLogData().GetSize(), List().GetItemCount());
        Mark(1, 2);
        ASSERT_TRUE(Click(IDC_BTN_ADD));
        EXPECT_EQ(Dlg().GetLogData().GetSize(), List().GetItemCount());
    }
}

TEST_F(LogPageTest, HundredThousandEntriesLoadAndThePageStaysUsable)
{
    constexpr int kEntries = 100000;
    CLogDataArray entries;
    for (int i = 0; i < kEntries; ++i) {
        SLOGDATA e;
        e.nInPoint = i;
        e.nOutPoint = i + 1;
        e.strSoundBite = u"s";
        entries.Add(e);
    }
    // The log is written by FormatLogString and not by hand, so the test also passes the page a
    // text of the size that writer produces for this many entries.
    Dlg().LoadFromClip(AddAndFetch(ClipWithLog(1, FormatLogString(entries, KX_VIDEOSTANDARD_PAL_25_1))));
    ASSERT_EQ(List().GetItemCount(), kEntries);
    EXPECT_EQ(RowTexts(kEntries - 1), (VS{"100000", Tc(kEntries - 1), Tc(kEntries)}));
    Mark(5, 6);
    ASSERT_TRUE(Click(IDC_BTN_ADD));
    EXPECT_EQ(RowTexts(kEntries)[0], "100001");
    // This is the last loaded row; the one just added sits below it at index kEntries. Deleting it
    // takes the count from 100001 back to 100000.
    ASSERT_TRUE(Choose(kEntries - 1));
    ASSERT_TRUE(Click(IDC_BTN_DELETE));
    EXPECT_EQ(List().GetItemCount(), kEntries);
}

// ---- Log string through the page -------------------------------------------

TEST_F(LogPageTest, BuiltLogReloadsAsTheSameEntriesUnderEveryFamily)
{
    const KX_VIDEO_STANDARD standards[] = {
        KX_VIDEOSTANDARD_PAL_25_1,  KX_VIDEOSTANDARD_NTSC_2997DF_1, KX_VIDEOSTANDARD_NTSC_30_1,
        KX_VIDEOSTANDARD_FILM_24_1, KX_VIDEOSTANDARD_PAL_50_1,      KX_VIDEOSTANDARD_NTSC_5994DF_1,
    };
    struct Typed {
        int in;
        int out;
        const char16_t* soundBite;
        const char16_t* logNote;
    };
    // The values sit on edges of drop frame counting at 29.97: 1799 is the last frame before the
    // first skip, 17982 is ten minutes and 107892 one hour. At 25 frames a second 10000000 frames
    // are more than 111 hours, so hours may not wrap at 24. The texts hold line breaks, colons and
    // digits, which must not be taken for separators in the stored string.
    const Typed typed[] = {
        {0, 250, u"", u""},
        {1799, 17982, u"第一行\r\n第二行", u"note"},
        {107892, 10000000, u"\r\n", u"a:b:4:"},
    };
    uint32_t n = 1;
    for (KX_VIDEO_STANDARD standard : standards) {
        SCOPED_TRACE(static_cast<uint32_t>(standard));
        // Set before the load, the adds and the build, so that writing and reading back use the
        // same standard.
        NLE_KXCOMMONFUN::g_enumVideoStandard = standard;
        Dlg().LoadFromClip(AddAndFetch({.guid = testhost::MakeGuid(n++)}));
        for (const Typed& t : typed) {
            Mark(t.in, t.out);
            ASSERT_TRUE(Type(IDC_EDIT_SOUNDBITE, t.soundBite));
            ASSERT_TRUE(Type(IDC_EDIT_LOGNOTE, t.logNote));
            ASSERT_TRUE(Click(IDC_BTN_ADD));
        }
        CString log;
        Dlg().BuildLogString(log);

        // A second clip with its own GUID carries the built string, so the entries checked below
        // come from parsing and not from what the page already held.
        Dlg().LoadFromClip(AddAndFetch(ClipWithLog(n++, log)));
        ASSERT_EQ(Dlg().GetLogData().GetSize(), 3);
        for (int i = 0; i < 3; ++i) {
            const SLOGDATA& e = Dlg().GetLogData()[i];
            EXPECT_EQ(e.nInPoint, typed[i].in);
            EXPECT_EQ(e.nOutPoint, typed[i].out);
            EXPECT_EQ(e.strSoundBite, CString(typed[i].soundBite));
            EXPECT_EQ(e.strLogNote, CString(typed[i].logNote));
            EXPECT_EQ(RowTexts(i), (VS{std::to_string(i + 1), Tc(typed[i].in, standard), Tc(typed[i].out, standard)}));
        }
    }
}

TEST_F(LogPageTest, BuildOfNoEntriesIsTheEmptyContentString)
{
    // The stale text shows that the result replaces the string passed in and is not appended to
    // it.
    CString log = u"stale";
    Dlg().BuildLogString(log);
    CStringArray empty;
    EXPECT_EQ(log, KXEFormatContentString(empty));
}

// ---- Refresh -------------------------------------------------------------

TEST_F(LogPageTest, RefreshReloadsTheLogFromTheStoredClip)
{
    const GUID guid = testhost::MakeGuid(7);
    CKXNleClip* pFirst = AddAndFetch(
        ClipWithLog(7, LogAttribute(std::vector<StoredEntry>{{u"00:00:01:00", u"00:00:02:00", u"old", u""}})));
    Dlg().LoadFromClip(pFirst);
    // Another editor stores a new log on the clip.
    m_host.AddClip(ClipWithLog(7, LogAttribute(std::vector<StoredEntry>{{u"00:00:05:00", u"00:00:06:00", u"new", u""},
                                                                        {u"00:00:07:00", u"00:00:08:00", u"", u""}})));
    m_host.ClearCalls();
    ASSERT_TRUE(Click(IDC_BTN_REFRESH));
    // The host renews its item before the clip is fetched again; the other way round the page
    // would get the old log. The load then selects row 0 and sends 5 * 25 = 125 and 6 * 25 = 150.
    EXPECT_EQ(m_host.CallTexts(), (VS{"RefreshItem", "GetClip", "SetInOutPoint(125,150)"}));
    EXPECT_EQ(m_host.Calls()[0].guidClip, guid);
    // The fetch returned another clip object, so a caller must not go on using the pointer it held
    // before the refresh.
    EXPECT_NE(Dlg().GetClip(), pFirst);
    ASSERT_NE(Dlg().GetClip(), nullptr);
    EXPECT_EQ(Dlg().GetClip()->GetGUID(), guid);
    ASSERT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(Box(IDC_EDIT_SOUNDBITE), CString(u"new"));
}

TEST_F(LogPageTest, RefreshPassesItsFixedArguments)
{
    // A log without entries selects no row, so no SetInOutPoint call follows the two calls checked
    // here.
    Dlg().LoadFromClip(AddAndFetch(ClipWithLog(7, LogAttribute(std::vector<StoredEntry>{}))));
    m_host.ClearCalls();
    ASSERT_TRUE(Click(IDC_BTN_REFRESH));
    EXPECT_EQ(m_host.FullCallTexts(), (VS{"RefreshItem[1]", "GetClip[1,0,0,0]"}));
}

TEST_F(LogPageTest, RefreshWhoseGetClipFailsChangesNothing)
{
    CKXNleClip* pClip = AddAndFetch(
        ClipWithLog(1, LogAttribute(std::vector<StoredEntry>{{u"00:00:01:00", u"00:00:02:00", u"a", u""}})));
    Dlg().LoadFromClip(pClip);
    Mark(50, 60);
    ASSERT_TRUE(Click(IDC_BTN_ADD));  // an unsaved entry
    m_host.FailCall(KXCALL_GETCLIP, KX_E_CLIPNOTFOUND);
    ASSERT_TRUE(Click(IDC_BTN_REFRESH));
    EXPECT_EQ(Dlg().GetClip(), pClip);
    // The loaded row and the unsaved one are both still there. The page may drop its contents only
    // after GetClip has succeeded, or a failed refresh would lose the user's work.
    EXPECT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(Dlg().GetLogData().GetSize(), 2);
}

// The id is tested before the host is called, so not even RefreshItem appears in the record.
TEST_F(LogPageTest, RefreshOfAClipWithoutIdentityDoesNothing)
{
    Dlg().LoadFromClip(AddAndFetch({.guid = GUID_NULL}));
    m_host.ClearCalls();
    ASSERT_TRUE(Click(IDC_BTN_REFRESH));
    EXPECT_TRUE(m_host.CallTexts().empty());
}

// ---- Clear ---------------------------------------------------------------

TEST_F(LogPageTest, AfterClearLogAddAndModifyWaitForAClipAdjustWindow)
{
    Dlg().LoadFromClip(AddAndFetch(
        ClipWithLog(1, LogAttribute(std::vector<StoredEntry>{{u"00:00:01:00", u"00:00:02:00", u"a", u"b"}}))));
    // ClearLog forgets the clip adjust window together with the clip. LoadFromClip does not bring
    // it back, so SetClipAdjust has to be called again before points can be taken.
    Dlg().ClearLog();
    EXPECT_EQ(Dlg().GetClip(), nullptr);
    EXPECT_EQ(Dlg().GetClipAdjust(), nullptr);
    EXPECT_EQ(List().GetItemCount(), 0);
    EXPECT_EQ(Box(IDC_EDIT_SOUNDBITE), CString(u""));

    Dlg().LoadFromClip(AddAndFetch(
        ClipWithLog(2, LogAttribute(std::vector<StoredEntry>{{u"00:00:01:00", u"00:00:02:00", u"a", u"b"}}))));
    ASSERT_EQ(List().GetCurSel(), 0);
    Mark(10, 20);
    m_host.ClearCalls();
    ASSERT_TRUE(Click(IDC_BTN_ADD));
    ASSERT_TRUE(Click(IDC_BTN_MODIFY));
    // Unset points would normally bring up the message. That none appears shows that the missing
    // window is noticed before the points are tested.
    m_host.ClipAdjust().ClearMarks();
    ASSERT_TRUE(Click(IDC_BTN_ADD));
    ASSERT_TRUE(Click(IDC_BTN_MODIFY));
    EXPECT_EQ(List().GetItemCount(), 1);
    // The entry still holds its loaded in point, one second or 25 frames, and not the marked 10.
    EXPECT_EQ(Dlg().GetLogData()[0].nInPoint, 25);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_TRUE(m_host.CallTexts().empty());

    Dlg().SetClipAdjust(&m_host.ClipAdjust());
    Mark(10, 20);
    ASSERT_TRUE(Click(IDC_BTN_ADD));
    EXPECT_EQ(List().GetItemCount(), 2);
}

TEST_F(LogPageTest, SetClipAdjustTouchesNothingElse)
{
    Dlg().LoadFromClip(AddAndFetch(
        ClipWithLog(1, LogAttribute(std::vector<StoredEntry>{{u"00:00:01:00", u"00:00:02:00", u"a", u"b"}}))));
    m_host.ClearCalls();
    CTGClipAdjust other;
    // The new window is not sent the points of the selected row; that happens at the next choice
    // or load.
    Dlg().SetClipAdjust(&other);
    EXPECT_EQ(List().GetCurSel(), 0);
    EXPECT_EQ(List().GetItemCount(), 1);
    EXPECT_TRUE(m_host.CallTexts().empty());
    // The page keeps a pointer to the window it was given, and other ends with this test body
    // while the page lives on until TearDown.
    Dlg().SetClipAdjust(&m_host.ClipAdjust());
}

}  // namespace
}  // namespace logpagetest
