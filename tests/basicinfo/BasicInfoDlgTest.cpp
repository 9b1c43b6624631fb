// The basic information page as the edit window uses it: a clip from the
// recording host's clip service is loaded, the user types into the boxes,
// presses keys and picks the time with "..." in the modal date and time
// dialog, and the page builds the TongGao document again.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

#include "basicinfo/BasicInfoDlg.h"
#include "datesupport/DateTestSupport.h"
#include "datesupport/DateTimeValueAt.h"
#include "datetimedlg/SetDateTimeDlg.h"
#include "dialogsupport/MessageMapEntries.h"
#include "dialogsupport/TGTemplatesLinked.h"
#include "platform/CDC.h"
#include "platform/MessageQueue.h"
#include "testhost/MessageRecorder.h"
#include "testhost/RecordingHost.h"
#include "testhost/UserInput.h"
#include "tonggao/TongGaoXml.h"

namespace {

using NLE_KXIMPORTCLASS::CKXNleClip;

// The order matters: a test pairs these IDs by index with an array of typed texts. IDC_EDIT_WHEN
// is left out because its text comes from the date and time dialog, not from typing.
const int kTextBoxes[] = {IDC_EDIT_TGTITLE, IDC_EDIT_TGID, IDC_EDIT_EDITOR, IDC_EDIT_WHERE,
                          IDC_EDIT_WHO,     IDC_EDIT_WHAT, IDC_EDIT_WHY};

// A record with every field set, each to a value of its own.
TongGaoData FullRecord()
{
    TongGaoData data;
    data.guidID = testhost::MakeGuid(0x5A17);
    // The angle brackets, ampersand and quotes have to be escaped in an XML attribute, so this
    // title also checks that they survive being written and read back.
    data.strTongGaoTitle = u"两会特别报道 <第1集> & \"直播\"";
    data.strTongGaoID = u"TG-2007-0042";
    data.odtCreateTime = At(2007, 7, 20, 9, 30, 0);
    data.strWhere = u"人民大会堂";
    data.strWhat = u"开幕式";
    data.strWhy = u"年度会议";
    data.strWho = u"代表们";
    data.odtWhen = At(2007, 7, 23, 8, 5, 9);
    data.strBelongColumn = u"新闻联播";
    data.strBelongColID = u"COL-7";
    data.strBelongUser = u"王编辑";
    data.strBelongUserID = u"U-1001";
    data.strEditor = u"李制片";
    data.strReporter = u"张记者";
    // All 32 bits set: a reader that went through a signed or narrower number would not give this
    // value back.
    data.dwChildTaskType = 0xFFFFFFFFu;
    // The five states get five different numbers, so two fields swapped on the way through the
    // document show up as a difference.
    data.enumIngsetStatus = 2;
    data.enumEidtStatus = 3;
    data.enumPackStatus = 4;
    data.enumBroadStatus = 5;
    data.enumCatalogStatus = 6;
    return data;
}

// Writes a record with the same builder that the expectations use, so comparing a page's output
// with this text checks what the page did to the record, not the document format itself.
CString DocumentOf(const TongGaoData& data)
{
    CString strXml;
    EXPECT_EQ(BuildTongGaoXml(data, strXml), S_OK);
    return strXml;
}

// The document with the odtWhen element's value replaced, or the element
// removed (value null).
CString WithWhen(const CString& strXml, const char16_t* pszValue)
{
    // Relies on the element being self-closing: the first "/>" after its start is taken as its
    // end. The slashes inside a date do not matter, as none is followed by ">".
    std::u16string text(strXml.GetString());
    const size_t begin = text.find(u"<odtWhen");
    const size_t end = text.find(u"/>", begin);
    EXPECT_NE(begin, std::u16string::npos);
    EXPECT_NE(end, std::u16string::npos);
    std::u16string element = pszValue ? u"<odtWhen Value=\"" + std::u16string(pszValue) + u"\"/>" : u"";
    // The count takes in the two characters of "/>". For <odtWhen Value="x"/> at begin 0, end is
    // 18 and 18 + 2 - 0 = 20 characters are replaced, the whole element.
    text.replace(begin, end + 2 - begin, element);
    return CString(text.c_str());
}

// Starts from a default record, so an element that the document lacks shows up as that field's
// default.
TongGaoData Parsed(const CString& strXml)
{
    TongGaoData data;
    EXPECT_EQ(ParseTongGaoXml(data, strXml), S_OK);
    return data;
}

// Compares the day numbers exactly, without a tolerance, and the status as well, so an invalid
// value does not pass for a valid one that has the same number.
bool SameDate(const DateTimeValue& a, const DateTimeValue& b)
{
    return a.status == b.status && a.date == b.date;
}

// The thirteen fields that the page does not show.
void ExpectSameHiddenFields(const TongGaoData& a, const TongGaoData& b)
{
    EXPECT_EQ(std::memcmp(&a.guidID, &b.guidID, sizeof(GUID)), 0);
    EXPECT_TRUE(SameDate(a.odtCreateTime, b.odtCreateTime));
    EXPECT_EQ(a.strBelongColumn, b.strBelongColumn);
    EXPECT_EQ(a.strBelongColID, b.strBelongColID);
    EXPECT_EQ(a.strBelongUser, b.strBelongUser);
    EXPECT_EQ(a.strBelongUserID, b.strBelongUserID);
    EXPECT_EQ(a.strReporter, b.strReporter);
    EXPECT_EQ(a.dwChildTaskType, b.dwChildTaskType);
    EXPECT_EQ(a.enumIngsetStatus, b.enumIngsetStatus);
    EXPECT_EQ(a.enumEidtStatus, b.enumEidtStatus);
    EXPECT_EQ(a.enumPackStatus, b.enumPackStatus);
    EXPECT_EQ(a.enumBroadStatus, b.enumBroadStatus);
    EXPECT_EQ(a.enumCatalogStatus, b.enumCatalogStatus);
}

// Adds the eight fields the page does show, seven texts and the time. They are apart from the
// hidden ones because a test that edits the boxes expects only the hidden ones to stay equal.
void ExpectSameRecord(const TongGaoData& a, const TongGaoData& b)
{
    ExpectSameHiddenFields(a, b);
    EXPECT_EQ(a.strTongGaoTitle, b.strTongGaoTitle);
    EXPECT_EQ(a.strTongGaoID, b.strTongGaoID);
    EXPECT_EQ(a.strEditor, b.strEditor);
    EXPECT_EQ(a.strWhere, b.strWhere);
    EXPECT_EQ(a.strWho, b.strWho);
    EXPECT_EQ(a.strWhat, b.strWhat);
    EXPECT_EQ(a.strWhy, b.strWhy);
    EXPECT_TRUE(SameDate(a.odtWhen, b.odtWhen));
}

double SecondsBetween(const DateTimeValue& a, const DateTimeValue& b)
{
    // The date is a count of days with the time as its fraction, so a difference of 0.5 is 43200
    // seconds. This holds for dates from 30 December 1899 on, where the number grows evenly with
    // time.
    return std::fabs(a.date - b.date) * 86400.0;
}

DateTimeValue Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0: July 2007 arrives as 107 and 6. Local time is
    // used because the dialog's start value is compared with the user's clock.
    return At(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

class BasicInfoPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The message queue is shared by the tests of one process; messages left by an earlier
        // test must not reach this page.
        AfxClearMessageQueue();
        // Checked before Create, which needs the page's template; a failed ASSERT here keeps the
        // test body from running on a page without a window.
        ASSERT_TRUE(templates.IsLinked());
        ASSERT_TRUE(page.Create(IDD_BASICINFO_DLG, &window));
        page.ShowWindow(SW_SHOW);
    }

    // Adds a clip to the host and fetches it back. The number n makes the clip's GUID, so each
    // clip in a test should get its own. No document means the attribute is absent, which is a
    // different case from an attribute holding an empty text.
    CKXNleClip* ClipWith(uint32_t n, const std::optional<CString>& document)
    {
        testhost::ClipSpec clipSpec;
        clipSpec.guid = testhost::MakeGuid(n);
        if (document)
            clipSpec.attributes[CString(TG_BASICINFO_ATTRIBUTE_KEY)] = *document;
        CKXNleClip* pClip = host.FetchClip(host.AddClip(clipSpec));
        EXPECT_NE(pClip, nullptr);
        return pClip;
    }

    CString Box(int nID) const { return testhost::TextOf(page.m_hWnd, nID); }
    bool Type(int nID, const CString& text) { return testhost::TypeText(page.m_hWnd, nID, text); }

    void ExpectAllBoxesEmpty() const
    {
        for (int nID : kTextBoxes)
            EXPECT_EQ(Box(nID), CString()) << nID;
        EXPECT_EQ(Box(IDC_EDIT_WHEN), CString());
    }

    // Clicks "..." and runs `user` in the date and time dialog; gives the
    // dialog's start value.
    DateTimeValue PickTime(std::function<void(HWND)> user)
    {
        DateTimeValue start;
        // If the dialog does not open, the caller gets a null value back, and its check of the
        // start value fails instead of passing by chance.
        start.status = DateTimeValue::null;
        // Set before the click because the click does not return until the dialog has ended. For
        // the same reason the action may capture locals by reference, and `user` has to close the
        // dialog itself.
        host.WhenModal([&](HWND hDlg) {
            auto* pDlg = dynamic_cast<CSetDateTimeDlg*>(CWnd::FromHandlePermanent(hDlg));
            EXPECT_NE(pDlg, nullptr);
            if (pDlg)
                start = pDlg->m_odtDateTime;
            user(hDlg);
        });
        EXPECT_TRUE(testhost::ClickButton(page.m_hWnd, IDC_BTN_SETTIME));
        EXPECT_EQ(host.ModalMissed(), 0);
        EXPECT_EQ(AfxGetModalDialog(), nullptr) << "the dialog has ended";
        return start;
    }

    static void ClickOk(HWND hDlg) { EXPECT_TRUE(testhost::ClickButton(hDlg, IDOK)); }
    static void PressEsc(HWND hDlg) { testhost::PressKey(hDlg, VK_ESCAPE); }

    // Members are destroyed in reverse order: the page goes first, while its parent window, the
    // templates and the host still exist. Keep the page last.
    testhost::RecordingHost host;
    CTGTemplatesLinked templates;
    testhost::MessageRecorder window;
    CBasicInfoDlg page;
};

TEST_F(BasicInfoPageTest, CarriesItsRunTimeClassUnderItsOwnName)
{
    CRuntimeClass* pClass = page.GetRuntimeClass();
    EXPECT_STREQ(pClass->m_lpszClassName, "CBasicInfoDlg");
    EXPECT_EQ(pClass->GetBaseClass(), RUNTIME_CLASS(ns_KXCommCtrl::CKXDialog));
    EXPECT_EQ(pClass->m_pfnCreateObject, nullptr) << "not creatable by name";
    EXPECT_TRUE(page.IsKindOf(RUNTIME_CLASS(CDialog)));
}

// The skinned dialog base's own map, for the chain test.
struct SkinnedDialogMap : ns_KXCommCtrl::CKXDialog {
    // GetThisMessageMap is protected, so a derived type is needed to hand it out.
    static const AFX_MSGMAP* Get() { return GetThisMessageMap(); }
};

TEST_F(BasicInfoPageTest, MessageMapTakesEnterEscPaintAndTheTimeButtonInOrder)
{
    const AFX_MSGMAP* pMap = page.GetClassMessageMap();
    // The vectors compare entry by entry, so the order counts too. Each entry is message,
    // notification code and control ID; the first two take the commands that Enter and Esc send,
    // before the base dialog's handling would close the page.
    EXPECT_EQ(MessageMapEntries(pMap), (std::vector<SMapEntry>{{WM_COMMAND, 0, IDOK},
                                                               {WM_COMMAND, 0, IDCANCEL},
                                                               {WM_PAINT, 0, 0},
                                                               {WM_COMMAND, BN_CLICKED, IDC_BTN_SETTIME}}));
    EXPECT_EQ(pMap->pfnGetBaseMap(), SkinnedDialogMap::Get());
}

TEST_F(BasicInfoPageTest, StartsEmpty)
{
    EXPECT_EQ(page.GetClip(), nullptr);
    EXPECT_FALSE(page.IsTimeSet());
    // The default record already holds a time, 2007-07-23 00:00:00, yet the time box is empty: the
    // box is filled by a load or a pick, and IsTimeSet tells the two states apart.
    ExpectSameRecord(page.GetTongGaoData(), TongGaoData());
    ExpectAllBoxesEmpty();
}

TEST_F(BasicInfoPageTest, AClipWithoutTheAttributeLeavesTheBoxesEmptyAndTheDialogStartsNow)
{
    CKXNleClip* pClip = ClipWith(1, std::nullopt);
    page.LoadFromClip(pClip);
    // The clip becomes the current one even though it had nothing to load.
    EXPECT_EQ(page.GetClip(), pClip);
    EXPECT_FALSE(page.IsTimeSet());
    ExpectAllBoxesEmpty();
    ExpectSameRecord(page.GetTongGaoData(), TongGaoData());

    const DateTimeValue now = Now();
    DateTimeValue start = PickTime(PressEsc);
    EXPECT_EQ(start.status, DateTimeValue::valid);
    // `now` is taken before the dialog opens, so the start value may lie slightly later; five
    // seconds leave room for a slow run. The default record's time is not used here because no
    // time has been set.
    EXPECT_LE(SecondsBetween(start, now), 5.0);
}

TEST_F(BasicInfoPageTest, AFullDocumentFillsTheBoxesAndShowsTheTime)
{
    const TongGaoData stored = FullRecord();
    page.LoadFromClip(ClipWith(1, DocumentOf(stored)));
    EXPECT_TRUE(page.IsTimeSet());
    EXPECT_EQ(Box(IDC_EDIT_TGTITLE), stored.strTongGaoTitle);
    EXPECT_EQ(Box(IDC_EDIT_TGID), stored.strTongGaoID);
    EXPECT_EQ(Box(IDC_EDIT_EDITOR), stored.strEditor) << "the producer box shows strEditor";
    EXPECT_EQ(Box(IDC_EDIT_WHERE), stored.strWhere);
    EXPECT_EQ(Box(IDC_EDIT_WHO), stored.strWho);
    EXPECT_EQ(Box(IDC_EDIT_WHAT), stored.strWhat);
    EXPECT_EQ(Box(IDC_EDIT_WHY), stored.strWhy);
    EXPECT_EQ(Box(IDC_EDIT_WHEN), CString(u"2007/07/23-08:05:09"));
    // Loading must fill the record as well as the boxes, hidden fields included, since the record
    // is what a later save starts from.
    ExpectSameRecord(page.GetTongGaoData(), stored);
}

TEST_F(BasicInfoPageTest, TheTimeBoxShowsYearMonthDayDashHourMinuteSecond)
{
    struct Case {
        DateTimeValue when;
        const char16_t* text;
    };
    // Covers zero padding of each part, a leap day at midnight, and the first and last years of
    // four digits.
    const Case cases[] = {
        {At(2007, 7, 23, 8, 5, 9), u"2007/07/23-08:05:09"},     {At(1999, 12, 31, 23, 59, 59), u"1999/12/31-23:59:59"},
        {At(2024, 2, 29, 0, 0, 0), u"2024/02/29-00:00:00"},     {At(1000, 1, 1, 12, 0, 1), u"1000/01/01-12:00:01"},
        {At(9999, 12, 31, 23, 59, 59), u"9999/12/31-23:59:59"},
    };
    uint32_t n = 1;
    for (const Case& c : cases) {
        TongGaoData data;
        data.odtWhen = c.when;
        // A new number for each pass makes each load a different clip, so no case can pass on what
        // the case before it left behind.
        page.LoadFromClip(ClipWith(n++, DocumentOf(data)));
        EXPECT_EQ(Box(IDC_EDIT_WHEN), CString(c.text));
    }
}

TEST_F(BasicInfoPageTest, ADocumentWithoutTheTimeShowsTheDefaultTimeAndTheDialogStartsThere)
{
    page.LoadFromClip(ClipWith(1, WithWhen(DocumentOf(FullRecord()), nullptr)));
    // The document was read, so a time counts as set although the element is missing; the record's
    // default, midnight of 2007-07-23, fills the gap.
    EXPECT_TRUE(page.IsTimeSet());
    EXPECT_EQ(Box(IDC_EDIT_WHEN), CString(u"2007/07/23-00:00:00"));
    EXPECT_EQ(Box(IDC_EDIT_TGTITLE), FullRecord().strTongGaoTitle);
    DateTimeValue start = PickTime(PressEsc);
    EXPECT_TRUE(SameDate(start, At(2007, 7, 23, 0, 0, 0)));
}

TEST_F(BasicInfoPageTest, ATimeThatIsNoDateShowsTheInvalidTextAndTheDialogStartsNow)
{
    page.LoadFromClip(ClipWith(1, WithWhen(DocumentOf(FullRecord()), u"next Tuesday")));
    EXPECT_TRUE(page.IsTimeSet());
    EXPECT_EQ(Box(IDC_EDIT_WHEN), CString(u"Invalid DateTime"));
    // A time that is present but unreadable becomes invalid instead of falling back to the default
    // as a missing one does. IsTimeSet is still true, so the dialog's start from now follows from
    // the status.
    EXPECT_EQ(page.GetTongGaoData().odtWhen.status, DateTimeValue::invalid);
    const DateTimeValue now = Now();
    DateTimeValue start = PickTime(PressEsc);
    EXPECT_EQ(start.status, DateTimeValue::valid);
    EXPECT_LE(SecondsBetween(start, now), 5.0);
}

TEST_F(BasicInfoPageTest, EnterAndEscLeaveThePageOpenAndUnchanged)
{
    page.LoadFromClip(ClipWith(1, DocumentOf(FullRecord())));
    ASSERT_TRUE(Type(IDC_EDIT_WHERE, u"新地点"));
    for (UINT nKey : {VK_RETURN, VK_ESCAPE}) {
        // The key goes once to the page and once to an edit inside it, because a user presses it
        // with the focus in a box and it has to reach the page's handling from there.
        for (HWND hTarget : {page.m_hWnd, ::GetDlgItem(page.m_hWnd, IDC_EDIT_WHERE)}) {
            testhost::PressKey(hTarget, nKey);
            // Handles whatever the key has posted, so that a close still waiting in the queue
            // would show in the checks below.
            testhost::Pump();
            EXPECT_TRUE(IsWindow(page.m_hWnd)) << nKey;
            EXPECT_TRUE(page.IsWindowVisible()) << nKey;
            EXPECT_EQ(Box(IDC_EDIT_WHERE), CString(u"新地点")) << nKey;
            EXPECT_EQ(Box(IDC_EDIT_WHEN), CString(u"2007/07/23-08:05:09")) << nKey;
            EXPECT_TRUE(page.IsTimeSet());
            // The typed text is in the box but not in the record: typing alone does not change the
            // record, and BuildInfoString is what takes up the boxes' texts.
            ExpectSameRecord(page.GetTongGaoData(), FullRecord());
        }
    }
}

TEST_F(BasicInfoPageTest, PaintingDrawsNothing)
{
    const int nPaints = AfxGetPaintCount(page.m_hWnd);
    page.Invalidate();
    testhost::Pump();
    // Proves that a paint really took place; without it the check for an empty drawing would pass
    // on a page that was not painted at all.
    EXPECT_GT(AfxGetPaintCount(page.m_hWnd), nPaints);
    EXPECT_TRUE(AfxGetWindowDrawing(page.m_hWnd).empty());
    // The handler must validate the window even though it draws nothing; otherwise WM_PAINT would
    // keep coming.
    EXPECT_FALSE(AfxIsWindowInvalid(page.m_hWnd));
}

TEST_F(BasicInfoPageTest, TheProducerBoxIsSavedAsEditorAndTheReporterIsKept)
{
    page.LoadFromClip(ClipWith(1, DocumentOf(FullRecord())));
    ASSERT_TRUE(Type(IDC_EDIT_EDITOR, u"赵制片"));
    CString strXml;
    ASSERT_EQ(page.BuildInfoString(strXml), S_OK);
    const TongGaoData built = Parsed(strXml);
    EXPECT_EQ(built.strEditor, CString(u"赵制片"));
    // Editor and reporter are separate fields and only the editor has a box, so an edit there must
    // leave the stored reporter as it was.
    EXPECT_EQ(built.strReporter, FullRecord().strReporter);
}

TEST_F(BasicInfoPageTest, EditsAndAPickedTimeGoBackWithTheHiddenFieldsUnchanged)
{
    const TongGaoData stored = FullRecord();
    page.LoadFromClip(ClipWith(1, DocumentOf(stored)));
    const CString typed[] = {u"标题", u"ID-9", u"制片", u"地点", u"人物", u"事件", u"起因"};
    for (size_t i = 0; i < std::size(kTextBoxes); ++i)
        ASSERT_TRUE(Type(kTextBoxes[i], typed[i]));
    // The slider goes first: position 600 is 10:00 and rewrites the time edit to 10:00:00. Typing
    // afterwards puts in the 30 seconds, which OK reads from the time edit.
    PickTime([](HWND hDlg) {
        ASSERT_TRUE(testhost::MoveSlider(hDlg, IDC_TIME_SLIDER, 600));
        ASSERT_TRUE(testhost::TypeTime(hDlg, IDC_TIME_EDIT, u"10:00:30"));
        ClickOk(hDlg);
    });
    EXPECT_EQ(Box(IDC_EDIT_WHEN), CString(u"2007/07/23-10:00:30"));

    CString strXml;
    ASSERT_EQ(page.BuildInfoString(strXml), S_OK);
    const TongGaoData built = Parsed(strXml);
    ExpectSameHiddenFields(built, stored);
    EXPECT_EQ(built.strTongGaoTitle, typed[0]);
    EXPECT_EQ(built.strTongGaoID, typed[1]);
    EXPECT_EQ(built.strEditor, typed[2]);
    EXPECT_EQ(built.strWhere, typed[3]);
    EXPECT_EQ(built.strWho, typed[4]);
    EXPECT_EQ(built.strWhat, typed[5]);
    EXPECT_EQ(built.strWhy, typed[6]);
    EXPECT_TRUE(SameDate(built.odtWhen, At(2007, 7, 23, 10, 0, 30)));
}

TEST_F(BasicInfoPageTest, UntouchedDocumentIsRebuiltAsItWasStored)
{
    const CString stored = DocumentOf(FullRecord());
    page.LoadFromClip(ClipWith(1, stored));
    CString strXml;
    ASSERT_EQ(page.BuildInfoString(strXml), S_OK);
    // Compares the whole text, so a change in escaping, element order or time format during a load
    // and save without edits would be noticed.
    EXPECT_EQ(strXml, stored);
}

TEST_F(BasicInfoPageTest, ClosingTheDialogWithoutOkChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void(HWND)> close;
    };
    const Case closes[] = {
        {"Esc", PressEsc},
        {"close box", [](HWND hDlg) { testhost::CloseWindow(hDlg); }},
    };
    for (const Case& c : closes) {
        SCOPED_TRACE(c.name);
        // Loaded afresh in each pass, because the second half of the pass before has cleared the
        // page.
        page.LoadFromClip(ClipWith(1, DocumentOf(FullRecord())));
        PickTime([&](HWND hDlg) {
            // Position 1000 is 16:40, and the move already changes the dialog's own value. The
            // page must therefore go by how the dialog ended and not by whether its value differs.
            ASSERT_TRUE(testhost::MoveSlider(hDlg, IDC_TIME_SLIDER, 1000));
            c.close(hDlg);
        });
        EXPECT_EQ(Box(IDC_EDIT_WHEN), CString(u"2007/07/23-08:05:09"));
        EXPECT_TRUE(SameDate(page.GetTongGaoData().odtWhen, FullRecord().odtWhen));
        EXPECT_TRUE(page.IsTimeSet());

        // The same once more with no time set: cancelling must not leave behind the current time
        // that the dialog started from.
        page.ClearInfo();
        PickTime([&](HWND hDlg) { c.close(hDlg); });
        EXPECT_EQ(Box(IDC_EDIT_WHEN), CString());
        EXPECT_FALSE(page.IsTimeSet());
        EXPECT_TRUE(SameDate(page.GetTongGaoData().odtWhen, TongGaoData().odtWhen));
    }
}

TEST_F(BasicInfoPageTest, ASecondPressStartsFromThePickedTimeAlsoAfterAFailedLoad)
{
    page.LoadFromClip(ClipWith(1, CString(u"this is no XML")));
    EXPECT_FALSE(page.IsTimeSet());
    PickTime([](HWND hDlg) {
        ASSERT_TRUE(testhost::SetDateEdit(hDlg, IDC_DATE_EDIT, 2025, 5, 17));
        ASSERT_TRUE(testhost::TypeTime(hDlg, IDC_TIME_EDIT, u"21:45:10"));
        ClickOk(hDlg);
    });
    EXPECT_TRUE(page.IsTimeSet());
    EXPECT_EQ(Box(IDC_EDIT_WHEN), CString(u"2025/05/17-21:45:10"));
    // The load failed, but the pick set a time, so this press starts from the picked value and not
    // from now.
    DateTimeValue start = PickTime(PressEsc);
    EXPECT_TRUE(SameDate(start, At(2025, 5, 17, 21, 45, 10)));
}

// The dialog hands back whatever it composed; an impossible date, put in by the program or
// typed by the user, is stored and shown as the invalid value, and the next press starts from
// now.
TEST_F(BasicInfoPageTest, AnInvalidPickedTimeIsStoredAndShownUnchanged)
{
    page.LoadFromClip(ClipWith(1, DocumentOf(FullRecord())));
    PickTime([](HWND hDlg) {
        // SetDate takes the impossible day without the check that typed input meets, which is how
        // this test gets an invalid value out of the dialog.
        testhost::FindControl<ns_KXExWndCtrl::CKXDateCodeEdit>(hDlg, IDC_DATE_EDIT)->SetDate(Parts(2007, 2, 30), 1);
        ClickOk(hDlg);
    });
    EXPECT_EQ(page.GetTongGaoData().odtWhen.status, DateTimeValue::invalid);
    EXPECT_EQ(Box(IDC_EDIT_WHEN), CString(u"Invalid DateTime"));
    EXPECT_TRUE(page.IsTimeSet());
    const DateTimeValue now = Now();
    EXPECT_LE(SecondsBetween(PickTime(PressEsc), now), 5.0);
}

// A user who types a day the month lacks is refused by the date edit: OK keeps the stored date.
TEST_F(BasicInfoPageTest, ATypedDayTheMonthLacksLeavesTheStoredTimeValid)
{
    page.LoadFromClip(ClipWith(1, DocumentOf(FullRecord())));
    const CString before = Box(IDC_EDIT_WHEN);
    PickTime([](HWND hDlg) {
        EXPECT_FALSE(testhost::SetDateEdit(hDlg, IDC_DATE_EDIT, 2026, 2, 30));
        ClickOk(hDlg);
    });
    EXPECT_EQ(page.GetTongGaoData().odtWhen.status, DateTimeValue::valid);
    // OK puts the value together again from the untouched controls, 08:05 from the slider and 9
    // seconds from the time edit, so the text comes out the same.
    EXPECT_EQ(Box(IDC_EDIT_WHEN), before);
}

TEST_F(BasicInfoPageTest, BuildingRightAfterClearingGivesTheDefaultRecordWithTheTypedTexts)
{
    page.LoadFromClip(ClipWith(1, DocumentOf(FullRecord())));
    page.ClearInfo();
    EXPECT_EQ(page.GetClip(), nullptr);
    EXPECT_FALSE(page.IsTimeSet());
    ExpectAllBoxesEmpty();
    ASSERT_TRUE(Type(IDC_EDIT_TGTITLE, u"新任务"));
    ASSERT_TRUE(Type(IDC_EDIT_WHY, u"突发"));

    TongGaoData expected;
    expected.strTongGaoTitle = u"新任务";
    expected.strWhy = u"突发";
    CString strXml;
    ASSERT_EQ(page.BuildInfoString(strXml), S_OK);
    // The expected record has default hidden fields, so a GUID, reporter or state kept from the
    // cleared clip would make the texts differ.
    EXPECT_EQ(strXml, DocumentOf(expected));
}

TEST_F(BasicInfoPageTest, LoadingASecondClipDiscardsTheEditsOfTheFirst)
{
    page.LoadFromClip(ClipWith(1, DocumentOf(FullRecord())));
    for (int nID : kTextBoxes)
        ASSERT_TRUE(Type(nID, u"edited"));
    PickTime([](HWND hDlg) {
        ASSERT_TRUE(testhost::MoveSlider(hDlg, IDC_TIME_SLIDER, 30));
        ClickOk(hDlg);
    });

    // Only three fields are set. The other texts are empty in the second document, so a box that
    // is not rewritten on load would still read "edited".
    TongGaoData second;
    second.guidID = testhost::MakeGuid(77);
    second.strTongGaoTitle = u"第二条";
    second.strReporter = u"另一位记者";
    CKXNleClip* pSecond = ClipWith(2, DocumentOf(second));
    page.LoadFromClip(pSecond);
    EXPECT_EQ(page.GetClip(), pSecond);
    EXPECT_EQ(Box(IDC_EDIT_TGTITLE), CString(u"第二条"));
    for (int nID : kTextBoxes) {
        if (nID != IDC_EDIT_TGTITLE) {
            EXPECT_EQ(Box(nID), CString()) << nID;
        }
    }
    EXPECT_EQ(Box(IDC_EDIT_WHEN), CString(u"2007/07/23-00:00:00"));
    CString strXml;
    ASSERT_EQ(page.BuildInfoString(strXml), S_OK);
    EXPECT_EQ(strXml, DocumentOf(second));

    // A clip without the attribute has no document to overwrite the page with, so the load itself
    // has to reset the boxes and the record.
    page.LoadFromClip(ClipWith(3, std::nullopt));
    ExpectAllBoxesEmpty();
    ExpectSameRecord(page.GetTongGaoData(), TongGaoData());
}

// Texts that are no XML document leave the page empty; the user can still
// type and save, which writes the default record with the typed text.
TEST_F(BasicInfoPageTest, AStoredTextThatIsNoXmlLeavesThePageEmptyAndUsable)
{
    // The third text holds a complete strWho element before the end tag goes missing: its "x" must
    // not reach the box or the record, though a parser may already have read it.
    const CString bad[] = {u"", u"not xml at all", u"<TongGaoData><strWho Value=\"x\"/>",
                           u"<?xml version=\"1.0\"?><TongGaoData><a></b></TongGaoData>", u"\uFFFE\u0000\u0001"};
    uint32_t n = 1;
    for (const CString& text : bad) {
        SCOPED_TRACE(text.ToUtf8());
        page.LoadFromClip(ClipWith(n, text));
        // The clip is kept although its text was refused, so the page still knows which clip it
        // belongs to.
        EXPECT_EQ(page.GetClip()->GetGUID(), testhost::MakeGuid(n));
        ++n;
        EXPECT_FALSE(page.IsTimeSet());
        ExpectAllBoxesEmpty();
        ExpectSameRecord(page.GetTongGaoData(), TongGaoData());

        ASSERT_TRUE(Type(IDC_EDIT_WHO, u"某人"));
        CString strXml;
        ASSERT_EQ(page.BuildInfoString(strXml), S_OK);
        TongGaoData expected;
        expected.strWho = u"某人";
        ExpectSameRecord(Parsed(strXml), expected);
    }
}

// A well-formed document of another kind has none of the record's elements:
// no field reaches the page, which shows the default record (its time
// included, as for any document without a time) and stays usable.
TEST_F(BasicInfoPageTest, XmlOfAnotherKindLeavesTheFieldsEmptyAndThePageUsable)
{
    page.LoadFromClip(ClipWith(1, CString(u"<?xml version=\"1.0\"?><LogData><Entry In=\"10\" Out=\"20\">"
                                          u"<Note Value=\"n\"/></Entry></LogData>")));
    for (int nID : kTextBoxes)
        EXPECT_EQ(Box(nID), CString()) << nID;
    EXPECT_EQ(Box(IDC_EDIT_WHEN), CString(u"2007/07/23-00:00:00"));
    ExpectSameRecord(page.GetTongGaoData(), TongGaoData());

    ASSERT_TRUE(Type(IDC_EDIT_WHAT, u"事件"));
    // OK with nothing changed must give back exactly the default time it started from; otherwise
    // the document compared below would differ in odtWhen.
    DateTimeValue start = PickTime(ClickOk);
    EXPECT_TRUE(SameDate(start, TongGaoData().odtWhen));
    CString strXml;
    ASSERT_EQ(page.BuildInfoString(strXml), S_OK);
    TongGaoData expected;
    expected.strWhat = u"事件";
    EXPECT_EQ(strXml, DocumentOf(expected));
}

}  // namespace
