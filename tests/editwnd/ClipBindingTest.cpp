// The edit window's clip binding: drops, the save sequence and its
// messages, and the whole round of a user's edit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "EditWindowFixture.h"
#include "host/KXResData.h"
#include "host/KXTranslate.h"
#include "logkeeper/LogString.h"
#include "platform/MsXml.h"
#include "tonggao/TongGaoXml.h"

namespace editwndtest {
namespace {

using VS = std::vector<std::string>;

// The keys as written, not from the macros, so that a slip in a macro shows.
const std::string kInfoKey = "775530F1-018B-486A-8923-7CC341C75EDB";
// This key is used to spell out expected journal entries, while the stored values are looked up
// through KXLOG_ATTRIBUTE_KEY. A macro that differed from this text would therefore fail the
// journal checks.
const std::string kLogKey = "9F3EABF9-D67A-4B89-9678-416DE39BF8D3";
// The journal text of one attribute write names the key but not the value, so tests that care
// about the value read it back with StoredAttribute.
const std::string kWriteInfo = "SetAttriReservedString(" + kInfoKey + ")";
const std::string kWriteLog = "SetAttriReservedString(" + kLogKey + ")";

// The text is fetched on each call rather than kept in a constant, because it follows the language
// set at that moment.
std::string Refusal()
{
    return KXTranslate(u"IDS_CLIP_CLIPISEDITBYOTHERORYOUNORIGHTCANNOTUPDATE", 2008, 0).ToUtf8();
}
std::string SaveFailed()
{
    return KXTranslate(u"IDS_CLIP_SAVEFAILED", 2008, 0).ToUtf8();
}

// Only the title and the ID depend on n, so clips 1 and 2 can be told apart by box 6001 ("任务 1"
// against "任务 2") or box 6003, but not by the other boxes.
TongGaoData StoredRecord(uint32_t n)
{
    TongGaoData data;
    data.strTongGaoTitle = CString::FromUtf8("任务 " + std::to_string(n));
    data.strTongGaoID = CString::FromUtf8("TG-" + std::to_string(n));
    data.strEditor = u"王编辑";
    data.strReporter = u"李记者";
    data.strWhere = u"北京";
    data.strWho = u"市民";
    data.strWhat = u"开幕";
    data.strWhy = u"节日";
    data.strBelongColumn = u"新闻联播";
    data.dwChildTaskType = 7;
    data.enumPackStatus = 3;
    // The time is given here with dashes and a space, while the page shows the same moment as
    // 2025/05/01-08:30:15 in box 6005.
    DateTimeFromText(u"2025-05-01 08:30:15", data.odtWhen);
    return data;
}

// Builds the expected document with the real builder, so it needs the XML server to be registered.
// The check is an EXPECT because ASSERT macros cannot be used in a function that returns a value;
// after a failure the test goes on with whatever strXml holds.
CString Xml(const TongGaoData& data)
{
    CString strXml;
    EXPECT_EQ(BuildTongGaoXml(data, strXml), S_OK);
    return strXml;
}

// Entries are copied out of the const vector one at a time, and their order is kept, which matters
// because the first entry is the one a drop selects.
CString Log(const std::vector<SLOGDATA>& entries)
{
    CLogDataArray arr;
    for (SLOGDATA e : entries)
        arr.Add(e);
    // The string is formatted for the same video standard that the round-trip test passes to
    // ParseLogString, so frame numbers such as 25 and 125 come back unchanged.
    return FormatLogString(arr, KX_VIDEOSTANDARD_PAL_25_1);
}

// The log is the same for every n: two entries, 10 to 60 and 100 to 160. After a switch between
// clips the row count alone therefore proves nothing unless a row was deleted first.
std::map<CString, CString> StoredAttributes(uint32_t n)
{
    return {{TG_BASICINFO_ATTRIBUTE_KEY, Xml(StoredRecord(n))},
            {KXLOG_ATTRIBUTE_KEY, Log({{10, 60, u"同期声", u"场记"}, {100, 160, u"第二", u"备注"}})}};
}

// An item array whose element storage must never be read: any access
// faults. The count is set as the host would leave it.
class UntouchableItems : public CKXDropItemArray {
public:
    // Sets the base class's members directly, without adding elements, so that any count can be
    // paired with storage that does not exist.
    explicit UntouchableItems(int nCount)
    {
        // The address is not null, so code that only tests the pointer would go on to read it and
        // fault; the count has to be checked first.
        m_pData = reinterpret_cast<SDROPITEM*>(static_cast<uintptr_t>(0x10));
        m_nSize = nCount;
    }
    // This body runs before the base destructor, which must find an empty array and not the
    // made-up pointer.
    ~UntouchableItems() override
    {
        m_pData = nullptr;
        m_nSize = 0;
    }
};

class ClipBindingTest : public EditWindowTest {
protected:
    // Clip 1 dropped and shown, with its stored values; the host's journal
    // and boxes cleared.
    void DropStoredClip()
    {
        // Adding clip 1 again puts its original values back, which the failure table relies on:
        // each of its rounds ends with a save that really changes the title.
        m_guid = AddClip(1, StoredAttributes(1));
        // A failed ASSERT in a helper leaves only the helper, so the calling test still runs on
        // after it.
        ASSERT_EQ(DropClip(m_guid), 0);
        m_pClip = Wnd().GetCurClip();
        ASSERT_NE(m_pClip, nullptr);
        // Taken before any edit, so it can serve later as the picture of what is stored on the
        // clip.
        m_shown = PageTexts();
        // The drop has itself fetched the clip and read its attributes; clearing here lets tests
        // compare the journal with the save's calls alone.
        m_host.ClearCalls();
        m_host.ClearBoxes();
    }

    // The save as it runs between the clip's status refreshes.
    static VS SaveCalls(const VS& writes)
    {
        // With only kWriteInfo passed in, the result is RefreshStatus, SetLockMode(4), the write,
        // RefreshStatus, SetLockMode(1). A refused lock does not fit this shape, since the second
        // refresh is then left out, so those cases list their calls in full.
        VS calls = {"RefreshStatus", "SetLockMode(4)"};
        calls.insert(calls.end(), writes.begin(), writes.end());
        calls.push_back("RefreshStatus");
        calls.push_back("SetLockMode(1)");
        return calls;
    }

    // Compares with the values of clip 1, so it holds only after DropStoredClip. It builds the
    // expected document itself and must run while the XML server is registered.
    void ExpectStoredUnchanged()
    {
        EXPECT_EQ(m_host.StoredAttribute(m_guid, TG_BASICINFO_ATTRIBUTE_KEY), Xml(StoredRecord(1)));
        EXPECT_EQ(m_host.StoredAttribute(m_guid, KXLOG_ATTRIBUTE_KEY), StoredAttributes(1)[KXLOG_ATTRIBUTE_KEY]);
    }

    // Passes when there are no boxes at all, so callers check BoxTexts as well.
    void ExpectBoxesFromTheSaveCommand()
    {
        for (const SKXMessageBox& box : m_host.Boxes()) {
            EXPECT_EQ(box.enumFunction, KXMSGBOX_NLE_MESSAGEBOX);
            EXPECT_EQ(box.strCaption, CString(u""));
            EXPECT_EQ(box.nType, 0u);
            EXPECT_EQ(box.pParent, nullptr);
            EXPECT_EQ(box.strLastText, CString(u""));
        }
    }

    GUID m_guid{};
    // Borrowed from the window and compared by address: an equal pointer shows that the window
    // kept the very same clip object and did not fetch it again.
    NLE_KXIMPORTCLASS::CKXNleClip* m_pClip = nullptr;
    VS m_shown;
};

// ---- Drop ----------------------------------------------------------------

TEST_F(ClipBindingTest, ADroppedClipBecomesCurrentAndBothPagesShowIt)
{
    // The clip is dropped by hand here because DropStoredClip clears the journal that is checked
    // at the end.
    m_guid = AddClip(1, StoredAttributes(1));
    ASSERT_EQ(DropClip(m_guid), 0);
    ASSERT_NE(Wnd().GetCurClip(), nullptr);
    EXPECT_EQ(Wnd().GetCurClip()->GetGUID(), m_guid);
    EXPECT_EQ(Wnd().GetBasicInfoDlg()->GetClip(), Wnd().GetCurClip());
    EXPECT_EQ(Wnd().GetLogKeeperDlg()->GetClip(), Wnd().GetCurClip());

    EXPECT_EQ(BasicBox(6001), CString(u"任务 1"));
    EXPECT_EQ(BasicBox(6003), CString(u"TG-1"));
    EXPECT_EQ(BasicBox(6004), CString(u"王编辑"));
    EXPECT_EQ(BasicBox(6005), CString(u"2025/05/01-08:30:15"));
    EXPECT_EQ(BasicBox(6009), CString(u"节日"));
    EXPECT_EQ(LogRows(), 2);
    EXPECT_EQ(LogBox(IDC_EDIT_SOUNDBITE), CString(u"同期声"));
    EXPECT_EQ(LogBox(IDC_EDIT_LOGNOTE), CString(u"场记"));
    // The log page sets the clip adjust window to the first entry's points.
    EXPECT_EQ(m_host.ClipAdjust().GetMarkIn(), 10);
    EXPECT_EQ(m_host.ClipAdjust().GetMarkOut(), 60);

    // One fetch from the clip service, then the basic page reads before the log page.
    VS calls = m_host.CallTexts({});
    // More than three calls may follow, since the drop also sets the in and out points. The ASSERT
    // keeps the indexing below within the vector.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "GetClip");
    EXPECT_EQ(calls[1], "GetAttriReservedString(" + kInfoKey + ")");
    EXPECT_EQ(calls[2], "GetAttriReservedString(" + kLogKey + ")");
    EXPECT_TRUE(m_host.Boxes().empty());
}

// Each case runs against a window that already shows clip 1 with an unsaved title, so both a wrong
// switch of clip and a needless refill of the pages would be noticed.
TEST_F(ClipBindingTest, RefusedAndIgnoredDropsChangeNothing)
{
    DropStoredClip();
    GUID guidOther = AddClip(2, StoredAttributes(2));

    // The result separates two outcomes: -1 for a drop that is refused or fails, and 0 for one
    // whose first item is not a clip, which is accepted but ignored.
    struct Case {
        const char* what;
        std::function<LRESULT()> drop;
        LRESULT result;
    };
    const Case cases[] = {
        {"window disabled, payload with a clip",
         [&] {
             Wnd().EnableWindow(FALSE);
             LRESULT lr = DropClip(guidOther);
             // The window is enabled again before the lambda returns, because the remaining cases
             // and the typing between them use the same window.
             Wnd().EnableWindow(TRUE);
             return lr;
         },
         -1},
        {"no payload", [&] { return Wnd().SendMessage(WM_CLIP_ITEM_DROP_TO_CURSOR, 0, 0); }, -1},
        {"no item array",
         [&] {
             SDROPINFO info{};
             info.pItems = nullptr;
             return Wnd().SendMessage(WM_CLIP_ITEM_DROP_TO_CURSOR, 0, reinterpret_cast<LPARAM>(&info));
         },
         -1},
        {"no items, storage untouched",
         [&] {
             UntouchableItems items(0);
             SDROPINFO info{};
             info.pItems = &items;
             return Wnd().SendMessage(WM_CLIP_ITEM_DROP_TO_CURSOR, 0, reinterpret_cast<LPARAM>(&info));
         },
         -1},
        {"negative count, storage untouched",
         [&] {
             // A test for a count equal to zero would let -3 through to the storage, so this case
             // needs a check for counts below one.
             UntouchableItems items(-3);
             SDROPINFO info{};
             info.pItems = &items;
             return Wnd().SendMessage(WM_CLIP_ITEM_DROP_TO_CURSOR, 0, reinterpret_cast<LPARAM>(&info));
         },
         -1},
        {"first item is no clip, second is",
         [&] {
             // The second item would be a valid clip; the drop must still not search past the
             // first item for one.
             SDROPITEM first = ClipItem(guidOther);
             first.dwItemType = 2;
             return Drop({first, ClipItem(guidOther)});
         },
         0},
        {"first item of type 0",
         [&] {
             SDROPITEM first = ClipItem(guidOther);
             first.dwItemType = 0;
             return Drop({first});
         },
         0},
        {"clip service fails",
         [&] {
             // The fault is armed for one call, so it is used up by this drop and does not reach
             // the cases after it.
             m_host.FailCall(KXCALL_GETCLIP, E_FAIL, 1);
             return DropClip(guidOther);
         },
         -1},
        {"clip service succeeds but gives no clip",
         [&] {
             // Unlike the case before, the call reports success, so checking the result code is
             // not enough; the clip pointer has to be checked too.
             m_host.GiveNoClip(1);
             return DropClip(guidOther);
         },
         -1},
        {"clip service knows no such clip", [&] { return DropClip(testhost::MakeGuid(99)); }, -1},
    };
    for (const Case& c : cases) {
        // The title is typed afresh in each round, and the page texts are taken after it, so the
        // comparison includes the unsaved edit.
        ASSERT_TRUE(testhost::TypeText(BasicPage(), 6001, u"未保存的标题"));
        VS shown = PageTexts();
        m_host.ClearCalls();
        EXPECT_EQ(c.drop(), c.result) << c.what;
        EXPECT_EQ(Wnd().GetCurClip(), m_pClip) << c.what;
        EXPECT_EQ(PageTexts(), shown) << c.what;
        EXPECT_EQ(Wnd().GetBasicInfoDlg()->GetClip(), m_pClip) << c.what;
        EXPECT_EQ(Wnd().GetLogKeeperDlg()->GetClip(), m_pClip) << c.what;
        // The loop accepts an empty journal as well, since cases refused before the fetch make no
        // call.
        for (const SKXHostCall& call : m_host.Calls()) {
            EXPECT_EQ(call.enumCall, KXCALL_GETCLIP) << c.what << ": only the fetch may have been tried";
        }
        EXPECT_EQ(m_host.Boxes().size(), 0u) << c.what;
    }
}

TEST_F(ClipBindingTest, OnlyTheFirstItemOfADropIsLookedAt)
{
    GUID guidFirst = AddClip(1, StoredAttributes(1));
    GUID guidSecond = AddClip(2, StoredAttributes(2));
    ASSERT_EQ(Drop({ClipItem(guidFirst), ClipItem(guidSecond)}), 0);
    EXPECT_EQ(Wnd().GetCurClip()->GetGUID(), guidFirst);
    EXPECT_EQ(BasicBox(6001), CString(u"任务 1"));
    // Counts the fetches by adding each comparison as 0 or 1; a second fetch would mean that the
    // other item was looked at too.
    int nFetches = 0;
    for (const SKXHostCall& call : m_host.Calls())
        nFetches += call.enumCall == KXCALL_GETCLIP;
    EXPECT_EQ(nFetches, 1);
}

TEST_F(ClipBindingTest, ANewDropDiscardsUnsavedEditsOfBothPages)
{
    DropStoredClip();
    ASSERT_TRUE(testhost::TypeText(BasicPage(), 6001, u"改过的标题"));
    ASSERT_TRUE(testhost::ClickTab(Wnd().GetTabCtrl(), 1));
    // Row 1 is the second entry. Deleting it leaves one row, so the two rows expected after the
    // next drop can only come from a reload.
    ASSERT_TRUE(testhost::ChooseListRow(LogPage(), IDC_LIST_LOG, 1));
    ASSERT_TRUE(testhost::ClickButton(LogPage(), IDC_BTN_DELETE));
    ASSERT_EQ(LogRows(), 1);

    GUID guidOther = AddClip(2, StoredAttributes(2));
    ASSERT_EQ(DropClip(guidOther), 0);
    EXPECT_EQ(Wnd().GetCurClip()->GetGUID(), guidOther);
    EXPECT_EQ(BasicBox(6001), CString(u"任务 2"));
    EXPECT_EQ(LogRows(), 2);
    // The selected tab and the clip adjust window stay.
    EXPECT_EQ(Wnd().GetTabCtrl().GetCurSel(), 1);
    EXPECT_EQ(Wnd().GetLogKeeperDlg()->GetClipAdjust(), &m_host.ClipAdjust());

    // Dropping the first clip again shows what is stored on it, not the edits.
    ASSERT_EQ(DropClip(m_guid), 0);
    EXPECT_EQ(PageTexts(), m_shown);
    EXPECT_TRUE(m_host.Boxes().empty());
}

TEST_F(ClipBindingTest, AClipWithoutStoredValuesShowsEmptyPages)
{
    // A clip with values is shown first, so that the bare clip has something to clear away.
    DropStoredClip();
    GUID guidBare = AddClip(3);
    ASSERT_EQ(DropClip(guidBare), 0);
    EXPECT_EQ(Wnd().GetCurClip()->GetGUID(), guidBare);
    EXPECT_TRUE(PagesEmpty());
}

// ---- GetTGInfoString -----------------------------------------------------

TEST_F(ClipBindingTest, InfoStringBeforeAnyDropIsTheDocumentOfAnEmptyPage)
{
    // The string starts with other text to show that the call replaces its contents and does not
    // append to them.
    CString strInfo = u"stale";
    Wnd().GetTGInfoString(strInfo);
    EXPECT_EQ(strInfo, Xml(TongGaoData()));
    EXPECT_TRUE(m_host.Calls().empty());
}

TEST_F(ClipBindingTest, InfoStringIsWhatThePageShowsEditsIncluded)
{
    DropStoredClip();
    ASSERT_TRUE(testhost::TypeText(BasicPage(), 6008, u"闭幕"));
    CString strInfo;
    Wnd().GetTGInfoString(strInfo);
    // Every field except the edited one must match the stored record, so the page has to give back
    // the whole record and not only the box that was typed in.
    TongGaoData expected = StoredRecord(1);
    expected.strWhat = u"闭幕";
    EXPECT_EQ(strInfo, Xml(expected));
    EXPECT_TRUE(m_host.Calls().empty()) << "nothing is asked of the clip";
}

// ---- Save ----------------------------------------------------------------

TEST_F(ClipBindingTest, SaveWritesBasicInfoThenLogThenSavesTheClipThenSaysSo)
{
    DropStoredClip();
    ASSERT_TRUE(testhost::TypeText(BasicPage(), 6007, u"学生"));

    // Where the journal stood when each box was shown.
    std::vector<size_t> callsAtBox;
    // The hook notes the journal's length each time a box appears, which gives the order between
    // boxes and host calls, as these are recorded in separate lists.
    KXSetMessageBoxHook([&](const SKXMessageBox&) {
        callsAtBox.push_back(m_host.Calls().size());
        return 1;
    });
    ASSERT_TRUE(ClickSave());
    // The first hook refers to a local vector, so it is replaced before that vector goes out of
    // scope.
    KXSetMessageBoxHook([](const SKXMessageBox&) { return 1; });

    EXPECT_EQ(m_host.CallTexts(), SaveCalls({kWriteInfo, kWriteLog, "SaveClip"}));
    EXPECT_EQ(m_host.BoxTexts(), VS{"保存成功"});
    // One element equal to the full journal length means a single box, shown after SetLockMode(1)
    // had already been called.
    EXPECT_EQ(callsAtBox, std::vector<size_t>{m_host.Calls().size()}) << "the box comes last";
    ExpectBoxesFromTheSaveCommand();

    TongGaoData expected = StoredRecord(1);
    expected.strWho = u"学生";
    EXPECT_EQ(m_host.StoredAttribute(m_guid, TG_BASICINFO_ATTRIBUTE_KEY), Xml(expected));
    EXPECT_EQ(m_host.StoredAttribute(m_guid, KXLOG_ATTRIBUTE_KEY), StoredAttributes(1)[KXLOG_ATTRIBUTE_KEY]);
    // The save leaves the window as it was.
    EXPECT_EQ(Wnd().GetCurClip(), m_pClip);
    EXPECT_EQ(BasicBox(6007), CString(u"学生"));
}

TEST_F(ClipBindingTest, SaveWithoutACurrentClipDoesNothing)
{
    // The first round runs with no drop made yet, the second after a refused one. The boxes are
    // not cleared in between, so a box shown by the refused drop would fail the second round.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(ClickSave());
        Wnd().OnBtnSave();
        EXPECT_TRUE(m_host.Calls().empty());
        EXPECT_TRUE(m_host.Boxes().empty());
        // A refused drop leaves the window without a clip.
        EXPECT_EQ(DropClip(testhost::MakeGuid(42)), -1);
        // The refused drop has tried to fetch the clip, and that call must not count against the
        // next round's empty journal.
        m_host.ClearCalls();
    }
}

// Each row arms one fault, saves, then removes the fault and saves again. The exact call list
// shows where the sequence stopped and that SetLockMode(1) still came last.
TEST_F(ClipBindingTest, EverySaveFailureShowsOneBoxWritesNothingAndEndsTheRightToUpdate)
{
    struct Case {
        const char* what;
        std::function<void()> fault;
        VS calls;
        std::string box;
    };
    const Case cases[] = {
        {"the clip refuses the right to update",
         [&] { m_host.RefuseLock(m_guid); },
         {"RefreshStatus", "SetLockMode(4)", "SetLockMode(1)"},
         Refusal()},
        {"the user has no right to update",
         [&] { m_host.RefuseLock(m_guid, KX_E_NORIGHT); },
         {"RefreshStatus", "SetLockMode(4)", "SetLockMode(1)"},
         Refusal()},
        {"the basic-info write fails", [&] { m_host.FailCall(KXCALL_SETATTRIBUTE, E_FAIL, 1); },
         SaveCalls({kWriteInfo}), SaveFailed()},
        {"the log write fails",
         [&] {
             // Faults for the same call are used up in order: the first entry lets the basic-info
             // write return S_OK, and the second makes the log write fail.
             m_host.FailCall(KXCALL_SETATTRIBUTE, S_OK, 1);
             m_host.FailCall(KXCALL_SETATTRIBUTE, E_FAIL, 1);
         },
         SaveCalls({kWriteInfo, kWriteLog}), SaveFailed()},
        {"the clip's save fails", [&] { m_host.FailCall(KXCALL_SAVECLIP, KX_E_SAVEFAILED, 1); },
         SaveCalls({kWriteInfo, kWriteLog, "SaveClip"}), SaveFailed()},
        {"the document cannot be built", [&] { MsXmlUnregisterServer(); }, SaveCalls({}), SaveFailed()},
        {"the document cannot be built and the right is refused",
         [&] {
             // With both faults armed, the refusal decides the message: its box is expected, not
             // the one for a failed save.
             MsXmlUnregisterServer();
             m_host.RefuseLock(m_guid);
         },
         {"RefreshStatus", "SetLockMode(4)", "SetLockMode(1)"},
         Refusal()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DropStoredClip();
        ASSERT_TRUE(testhost::TypeText(BasicPage(), 6001, u"不会保存的标题"));
        c.fault();
        ASSERT_TRUE(ClickSave());
        // Registration comes back before the checks, because ExpectStoredUnchanged builds its
        // expected document with the same server.
        MsXmlRegisterServer();
        m_host.ClearFaults();
        // Setting the refusal to S_OK lifts it, so the second save of this round can get the lock.
        m_host.Store().RefuseLock(m_guid, S_OK);

        EXPECT_EQ(m_host.CallTexts(), c.calls);
        EXPECT_EQ(m_host.BoxTexts(), VS{c.box});
        EXPECT_NE(c.box, "保存成功");
        ExpectBoxesFromTheSaveCommand();
        // This holds even when both writes went through and only SaveClip failed: values set on
        // the clip do not reach the store until the clip is saved.
        ExpectStoredUnchanged();
        EXPECT_EQ(Wnd().GetCurClip(), m_pClip);
        EXPECT_EQ(BasicBox(6001), CString(u"不会保存的标题")) << "the pages keep what the user typed";

        // Nothing is left locked: the next save goes through.
        EXPECT_FALSE(m_host.Store().IsLocked(m_guid));
        m_host.ClearCalls();
        m_host.ClearBoxes();
        ASSERT_TRUE(ClickSave());
        EXPECT_EQ(m_host.BoxTexts(), VS{"保存成功"});
        // The second save types nothing new, so the title stored now shows that the failed save
        // left the edit on the page.
        TongGaoData saved = StoredRecord(1);
        saved.strTongGaoTitle = u"不会保存的标题";
        EXPECT_EQ(m_host.StoredAttribute(m_guid, TG_BASICINFO_ATTRIBUTE_KEY), Xml(saved));
    }
}

TEST_F(ClipBindingTest, AFailedSaveIsNeverReportedAsSuccess)
{
    DropStoredClip();
    // No count is given here, unlike in the table above, where the fault is armed for one call.
    m_host.FailCall(KXCALL_SAVECLIP, KX_E_SAVEFAILED);
    ASSERT_TRUE(ClickSave());
    EXPECT_EQ(m_host.BoxTexts(), VS{SaveFailed()});
    EXPECT_EQ(m_host.CallTexts().back(), "SetLockMode(1)");
    EXPECT_EQ(SaveFailed(), "保存失败");
    // The same ID now gives the English text, which shows that the message comes from the
    // translation table and is not fixed in one language.
    KXSetLanguage(KXLANGUAGE_ENGLISH);
    EXPECT_EQ(SaveFailed(), "Saving failed");
    EXPECT_TRUE(KXHasTranslation(u"IDS_CLIP_SAVEFAILED"));
}

TEST_F(ClipBindingTest, ADocumentThatCannotBeBuiltNeverOverwritesTheStoredOne)
{
    DropStoredClip();
    ASSERT_TRUE(testhost::TypeText(BasicPage(), 6001, u"新标题"));
    // The server is missing only while the save runs; building the expected document afterwards
    // needs it again.
    MsXmlUnregisterServer();
    ASSERT_TRUE(ClickSave());
    MsXmlRegisterServer();
    ExpectStoredUnchanged();
    const VS calls = m_host.CallTexts();
    // Each write is counted over the whole journal, so one made at any point would be found,
    // whatever calls surround it.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), kWriteInfo), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), kWriteLog), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SaveClip"), 0);
    EXPECT_EQ(calls.back(), "SetLockMode(1)");
    EXPECT_EQ(m_host.BoxTexts(), VS{SaveFailed()});
}

TEST_F(ClipBindingTest, TheSavesMessagesAreTranslatedAsMessageTexts)
{
    DropStoredClip();
    m_host.ClearTranslations();
    m_host.RefuseLock(m_guid);
    ASSERT_TRUE(ClickSave());
    EXPECT_EQ(m_host.Translations(), VS{"IDS_CLIP_CLIPISEDITBYOTHERORYOUNORIGHTCANNOTUPDATE(2008,0)"});

    // The refusal is lifted first, since otherwise the save would stop at the lock and never reach
    // the failing SaveClip.
    m_host.Store().RefuseLock(m_guid, S_OK);
    m_host.FailCall(KXCALL_SAVECLIP, KX_E_SAVEFAILED, 1);
    m_host.ClearTranslations();
    ASSERT_TRUE(ClickSave());
    EXPECT_EQ(m_host.Translations(), VS{"IDS_CLIP_SAVEFAILED(2008,0)"});

    // "保存成功" is shown as it stands.
    m_host.ClearTranslations();
    ASSERT_TRUE(ClickSave());
    EXPECT_TRUE(m_host.Translations().empty());
}

TEST_F(ClipBindingTest, TheClipServiceGetsItsFixedArguments)
{
    m_guid = AddClip(1, StoredAttributes(1));
    ASSERT_EQ(DropClip(m_guid), 0);
    // The full texts add the fixed arguments in brackets. The parentheses around the VS list are
    // needed because the preprocessor would otherwise split the macro's arguments at the commas
    // inside the braces.
    EXPECT_EQ(m_host.FullCallTexts(), (VS{"GetClip[1,0,0,0]", "SetInOutPoint(10,60)[]"}));

    m_host.ClearCalls();
    ASSERT_TRUE(ClickSave());
    EXPECT_EQ(m_host.FullCallTexts(), (VS{"RefreshStatus[0]", "SetLockMode(4)[0,0]", kWriteInfo + "[]",
                                          kWriteLog + "[]", "SaveClip[1]", "RefreshStatus[0]", "SetLockMode(1)[0,0]"}));

    m_host.ClearCalls();
    m_host.RefuseLock(m_guid);
    ASSERT_TRUE(ClickSave());
    EXPECT_EQ(m_host.FullCallTexts(), (VS{"RefreshStatus[0]", "SetLockMode(4)[0,0]", "SetLockMode(1)[0,0]"}));
}

TEST_F(ClipBindingTest, TheHostMayCallTheSaveDirectly)
{
    DropStoredClip();
    // Calls the handler without a button click; the journal and the box must be the same as after
    // a click.
    Wnd().OnBtnSave();
    EXPECT_EQ(m_host.CallTexts(), SaveCalls({kWriteInfo, kWriteLog, "SaveClip"}));
    EXPECT_EQ(m_host.BoxTexts(), VS{"保存成功"});
}

// ---- A user's whole round ------------------------------------------------

TEST_F(ClipBindingTest, AUserEditsBothPagesSavesAndFindsTheValuesOnTheClip)
{
    Wnd().MoveWindow(0, 0, 1000, 720);
    // The clip starts without attributes, so whatever is found on it later was put there by this
    // save.
    m_guid = AddClip(5);
    ASSERT_EQ(DropClip(m_guid), 0);
    EXPECT_TRUE(PagesEmpty());

    // The basic information page: seven boxes typed, the time picked.
    const std::pair<int, const char16_t*> typed[] = {
        {6001, u"春节联欢晚会"}, {6003, u"TG-2026-001"}, {6004, u"张制片"}, {6006, u"北京"},
        {6007, u"观众"},         {6008, u"直播"},        {6009, u"除夕"},
    };
    for (const auto& [nID, text] : typed)
        ASSERT_TRUE(testhost::TypeText(BasicPage(), nID, text)) << nID;
    // The handler is set before the click, because a modal dialog keeps the click from returning
    // until something closes it.
    m_host.WhenModal([](HWND hDlg) {
        testhost::SetDateEdit(hDlg, 6022, 2026, 2, 16);
        // The slider counts minutes of the day: 20 * 60 + 5 = 1205 is 20:05, and the box then
        // shows 20:05:00.
        testhost::MoveSlider(hDlg, 6025, 20 * 60 + 5);
        testhost::ClickButton(hDlg, IDOK);
    });
    ASSERT_TRUE(testhost::ClickButton(BasicPage(), 6010));
    // Shows that the dialog really opened and the handler ran, so the time below is the picked
    // one.
    EXPECT_EQ(m_host.ModalMissed(), 0);
    EXPECT_EQ(BasicBox(6005), CString(u"2026/02/16-20:05:00"));

    // The log page: two entries from points marked in the clip adjust window.
    ASSERT_TRUE(testhost::ClickTab(Wnd().GetTabCtrl(), 1));
    // The points are marked before the entry is added, since Add takes them from the clip adjust
    // window.
    Mark(25, 125);
    ASSERT_TRUE(testhost::TypeText(LogPage(), IDC_EDIT_SOUNDBITE, u"新年好"));
    ASSERT_TRUE(testhost::TypeText(LogPage(), IDC_EDIT_LOGNOTE, u"开场"));
    ASSERT_TRUE(testhost::ClickButton(LogPage(), IDC_BTN_ADD));
    Mark(500, 750);
    ASSERT_TRUE(testhost::TypeText(LogPage(), IDC_EDIT_SOUNDBITE, u"恭喜发财"));
    ASSERT_TRUE(testhost::TypeText(LogPage(), IDC_EDIT_LOGNOTE, u"结尾"));
    ASSERT_TRUE(testhost::ClickButton(LogPage(), IDC_BTN_ADD));
    ASSERT_EQ(LogRows(), 2);

    m_host.ClearCalls();
    ASSERT_TRUE(ClickSave());
    EXPECT_EQ(m_host.CallTexts(), SaveCalls({kWriteInfo, kWriteLog, "SaveClip"}));
    EXPECT_EQ(m_host.BoxTexts(), VS{"保存成功"});

    // On the clip: the TongGao document and the log.
    std::optional<CString> strInfo = m_host.StoredAttribute(m_guid, TG_BASICINFO_ATTRIBUTE_KEY);
    // An ASSERT, because the optional is dereferenced below and must hold a value.
    ASSERT_TRUE(strInfo.has_value());
    TongGaoData stored;
    ASSERT_EQ(ParseTongGaoXml(stored, *strInfo), S_OK);
    EXPECT_EQ(stored.strTongGaoTitle, CString(u"春节联欢晚会"));
    EXPECT_EQ(stored.strTongGaoID, CString(u"TG-2026-001"));
    EXPECT_EQ(stored.strEditor, CString(u"张制片"));
    EXPECT_EQ(stored.strWhere, CString(u"北京"));
    EXPECT_EQ(stored.strWho, CString(u"观众"));
    EXPECT_EQ(stored.strWhat, CString(u"直播"));
    EXPECT_EQ(stored.strWhy, CString(u"除夕"));
    EXPECT_EQ(DateTimeToText(stored.odtWhen, u"%Y-%m-%d %H:%M:%S"), CString(u"2026-02-16 20:05:00"));

    std::optional<CString> strLog = m_host.StoredAttribute(m_guid, KXLOG_ATTRIBUTE_KEY);
    ASSERT_TRUE(strLog.has_value());
    CStringArray arrStrings;
    CLogDataArray arrEntries;
    // The return value is the number of entries read; asserting that it is 2 makes the indexing
    // below valid.
    ASSERT_EQ(ParseLogString(*strLog, KX_VIDEOSTANDARD_PAL_25_1, arrStrings, arrEntries), 2);
    EXPECT_EQ(arrEntries[0].nInPoint, 25);
    EXPECT_EQ(arrEntries[0].nOutPoint, 125);
    EXPECT_EQ(arrEntries[0].strSoundBite, CString(u"新年好"));
    EXPECT_EQ(arrEntries[0].strLogNote, CString(u"开场"));
    EXPECT_EQ(arrEntries[1].nInPoint, 500);
    EXPECT_EQ(arrEntries[1].nOutPoint, 750);
    EXPECT_EQ(arrEntries[1].strSoundBite, CString(u"恭喜发财"));
    EXPECT_EQ(arrEntries[1].strLogNote, CString(u"结尾"));

    // Dropped again, the clip shows the saved values on both pages.
    VS savedBasic = PageTexts();
    // The basic page's boxes come first in PageTexts, so the resize cuts off the log page's part.
    // That part may differ after the drop, which selects the first entry again.
    savedBasic.resize(BasicInfoBoxes().size());
    ASSERT_EQ(DropClip(m_guid), 0);
    VS shownBasic = PageTexts();
    shownBasic.resize(BasicInfoBoxes().size());
    EXPECT_EQ(shownBasic, savedBasic);
    EXPECT_EQ(BasicBox(6001), CString(u"春节联欢晚会"));
    EXPECT_EQ(BasicBox(6005), CString(u"2026/02/16-20:05:00"));
    EXPECT_EQ(LogRows(), 2);
    EXPECT_EQ(LogBox(IDC_EDIT_SOUNDBITE), CString(u"新年好")) << "the first entry is chosen";
    EXPECT_EQ(LogBox(IDC_EDIT_LOGNOTE), CString(u"开场"));
    // The adjust window last held 500 and 750; the drop must move it back to the first entry's 25
    // and 125.
    EXPECT_EQ(m_host.ClipAdjust().GetMarkIn(), 25);
    EXPECT_EQ(m_host.ClipAdjust().GetMarkOut(), 125);

    // Closed: hidden, both pages empty, and a save does nothing.
    testhost::CloseWindow(Wnd().GetSafeHwnd());
    // Lets messages still waiting in the queue be handled before the window's state is checked.
    testhost::Pump();
    EXPECT_FALSE(::IsWindowVisible(Wnd().GetSafeHwnd()));
    EXPECT_TRUE(PagesEmpty());
    m_host.ClearCalls();
    m_host.ClearBoxes();
    Wnd().OnBtnSave();
    EXPECT_TRUE(m_host.Calls().empty());
    EXPECT_TRUE(m_host.Boxes().empty());
    // Closing emptied the pages, so a save that still ran would have replaced the stored document
    // with an empty one.
    EXPECT_EQ(m_host.StoredAttribute(m_guid, TG_BASICINFO_ATTRIBUTE_KEY), strInfo);
}

// ---- The drop records ----------------------------------------------------

TEST(DropRecords, TheItemArrayKeepsItsElementPointerAndCountAfterItsTablePointer)
{
    // The host reads the array as the framework lays it out: the virtual
    // table pointer, then the element pointer, then the signed count.
    CKXDropItemArray arr;
    SDROPITEM first = ClipItem(testhost::MakeGuid(1));
    SDROPITEM second = ClipItem(testhost::MakeGuid(2));
    arr.Add(first);
    arr.Add(second);
    // The object is read as raw bytes and copied out with memcpy, so the check depends only on the
    // layout and not on the class's own accessors.
    const unsigned char* pBytes = reinterpret_cast<const unsigned char*>(&arr);
    SDROPITEM* pData = nullptr;
    int nCount = 0;
    std::memcpy(&pData, pBytes + sizeof(void*), sizeof(pData));
    // With 4-byte pointers the element pointer is at offset 4 and the count at 8; with 8-byte
    // pointers they are at 8 and 16. A member added before them, in the class or a base, would
    // break this.
    std::memcpy(&nCount, pBytes + 2 * sizeof(void*), sizeof(nCount));
    EXPECT_EQ(pData, arr.GetData());
    EXPECT_EQ(nCount, 2);
    EXPECT_EQ(offsetof(SDROPINFO, pItems), sizeof(void*) == 4 ? 4u : sizeof(void*));
}

}  // namespace
}  // namespace editwndtest
