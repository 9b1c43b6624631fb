// The date and time dialog run modally, with the user acting in it through
// the recording host: the slider (drags and key steps, which report with
// WM_HSCROLL; a position set by the program reports nothing), the time edit,
// the date edit, OK, Esc and the close box.

#include <gtest/gtest.h>

#include <functional>

#include "datesupport/DateTestSupport.h"
#include "datesupport/DateTimeValueAt.h"
#include "datetimedlg/SetDateTimeDlg.h"
#include "datetimedlg/TimeOfDay.h"
#include "dialogsupport/MessageMapEntries.h"
#include "dialogsupport/TGTemplatesLinked.h"
#include "host/KXCommonFun.h"
#include "host/KXSysCtrlFace.h"
#include "platform/CFont.h"
#include "platform/MessageQueue.h"
#include "platform/OleDate.h"
#include "testhost/RecordingHost.h"
#include "testhost/UserInput.h"

namespace {

using ns_KXCommCtrl::CKXSliderCtrl;
using ns_KXExWndCtrl::CKXDateCodeEdit;
using ns_KXExWndCtrl::CKXTimeEdit;

::testing::AssertionResult IsAt(const DateTimeValue& dtv, int y, int mo, int d, int h, int mi, int s)
{
    // The status is looked at first, because the day number of a value that is not valid says
    // nothing about a date.
    if (dtv.status != DateTimeValue::valid)
        return ::testing::AssertionFailure() << "status " << dtv.status;
    SYSTEMTIME st = {};
    if (!VariantTimeToSystemTime(dtv.date, &st))
        return ::testing::AssertionFailure() << "no calendar date";
    // Compares calendar parts down to the second instead of the day number, so rounding in the
    // fraction of a day does not matter. On a mismatch the parts found go into the failure
    // message.
    if (st.wYear == y && st.wMonth == mo && st.wDay == d && st.wHour == h && st.wMinute == mi && st.wSecond == s)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << st.wYear << "-" << st.wMonth << "-" << st.wDay << " " << st.wHour << ":"
                                         << st.wMinute << ":" << st.wSecond;
}

// What the user sees in the open dialog.
struct SDialogView {
    // The start values of the numbers cannot come from a working control, so a control that is not
    // found fails the test instead of looking like a slider at 0 or a time of midnight.
    int nSlider = -1;
    double dTimeSeconds = -1;
    CString strTime;
    CString strDate;
    BOOL bDateEnabled = FALSE;
    int nSetDateFlag = -1;
};

class SetDateTimeDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Removes messages that an earlier test in the same process may have left, before a dialog
        // starts its own message loop.
        AfxClearMessageQueue();
        ASSERT_TRUE(templates.IsLinked());
    }

    // The lookups name the control's class as well as its ID: each edit shares its ID with the
    // hidden place holder beneath it, and GetDlgItem gives the place holder.
    static CKXSliderCtrl* Slider(HWND hDlg) { return testhost::FindControl<CKXSliderCtrl>(hDlg, IDC_TIME_SLIDER); }
    static CKXTimeEdit* TimeEdit(HWND hDlg) { return testhost::FindControl<CKXTimeEdit>(hDlg, IDC_TIME_EDIT); }
    static CKXDateCodeEdit* DateEdit(HWND hDlg) { return testhost::FindControl<CKXDateCodeEdit>(hDlg, IDC_DATE_EDIT); }

    static SDialogView View(HWND hDlg)
    {
        // Copies the values out, since the controls are there only while the dialog is open. A
        // test takes the view inside its action and checks it after the dialog has ended.
        SDialogView view;
        if (CKXSliderCtrl* pSlider = Slider(hDlg))
            view.nSlider = pSlider->GetPos();
        if (CKXTimeEdit* pTime = TimeEdit(hDlg)) {
            view.dTimeSeconds = pTime->GetCurrentTimeValue();
            pTime->GetWindowText(view.strTime);
        }
        if (CKXDateCodeEdit* pDate = DateEdit(hDlg)) {
            pDate->GetWindowText(view.strDate);
            view.bDateEnabled = pDate->IsWindowEnabled();
            view.nSetDateFlag = pDate->GetSetDateFlag();
        }
        return view;
    }

    // Runs the dialog modally; `user` acts in it once it is open and must
    // end it (OK, Esc or the close box).
    INT_PTR Run(CSetDateTimeDlg& dlg, std::function<void(HWND)> user)
    {
        // Must come before DoModal, which returns only when the dialog has ended; the action set
        // here runs inside that call, so it may use the caller's locals by reference.
        host.WhenModal(std::move(user));
        INT_PTR result = dlg.DoModal();
        EXPECT_EQ(host.ModalMissed(), 0);
        return result;
    }

    testhost::RecordingHost host;
    CTGTemplatesLinked templates;
};

TEST_F(SetDateTimeDlgTest, WithoutStartValueOpensAtTheOleEpochWithTheSliderAtZero)
{
    CSetDateTimeDlg dlg;
    SDialogView view;
    EXPECT_EQ(Run(dlg,
                  [&](HWND hDlg) {
                      // Taken before the click on OK, so it shows the dialog as it opened.
                      view = View(hDlg);
                      ASSERT_TRUE(testhost::ClickButton(hDlg, IDOK));
                  }),
              IDOK);
    EXPECT_EQ(view.nSlider, 0);
    EXPECT_EQ(view.dTimeSeconds, 0.0);
    EXPECT_EQ(view.strTime, CString(u"00:00:00"));
    EXPECT_EQ(view.strDate, CString(u"1899-12-30"));
    EXPECT_TRUE(view.bDateEnabled);
    // Day number 0 of an OLE date is 1899-12-30 at midnight. It is a valid value and not a sign
    // for "no date", so OK gives it back as it was.
    EXPECT_TRUE(IsAt(dlg.m_odtDateTime, 1899, 12, 30, 0, 0, 0));
}

TEST_F(SetDateTimeDlgTest, OpensWithTranslatedTextsAndTheEditsOverTheirPlaceHolders)
{
    // Set before the dialog is made, so that the check on the time edit below shows that the
    // dialog passes the global video standard on.
    NLE_KXCOMMONFUN::g_enumVideoStandard = KX_VIDEOSTANDARD_NTSC_2997DF_1;
    CSetDateTimeDlg dlg;
    Run(dlg, [&](HWND hDlg) {
        EXPECT_EQ(AfxGetWindowText(hDlg), CString(u"设置日期和时间"));
        EXPECT_EQ(testhost::TextOf(hDlg, IDC_SETDATE_STATIC), CString(u"设置日期"));
        EXPECT_EQ(testhost::TextOf(hDlg, IDC_SETTIME_STATIC), CString(u"设置时间"));

        for (int nID : {IDC_DATE_EDIT, IDC_TIME_EDIT}) {
            // GetDlgItem finds the place holder, not the edit. The checks then hold that the two
            // are different windows on the same rectangle and that only the edit can be seen, so a
            // layout change in the template carries over to the edit.
            HWND hPlaceHolder = ::GetDlgItem(hDlg, nID);
            CWnd* pEdit = nID == IDC_DATE_EDIT ? static_cast<CWnd*>(DateEdit(hDlg)) : TimeEdit(hDlg);
            ASSERT_NE(pEdit, nullptr) << nID;
            EXPECT_NE(pEdit->m_hWnd, hPlaceHolder) << nID;
            EXPECT_FALSE(::IsWindowVisible(hPlaceHolder)) << nID;
            EXPECT_FALSE(::IsWindowEnabled(hPlaceHolder)) << nID;
            EXPECT_EQ(AfxGetWindowPlacementRect(pEdit->m_hWnd), AfxGetWindowPlacementRect(hPlaceHolder)) << nID;
            EXPECT_TRUE(pEdit->IsWindowVisible()) << nID;
            EXPECT_EQ(pEdit->GetDlgCtrlID(), nID);
        }
        EXPECT_EQ(DateEdit(hDlg)->GetStyle() & (WS_CHILD | WS_VISIBLE | WS_TABSTOP),
                  DWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP));

        CKXTimeEdit* pTime = TimeEdit(hDlg);
        EXPECT_EQ(pTime->GetTimeEditStyle(), 2);
        EXPECT_EQ(pTime->GetVideoStandard(), KX_VIDEOSTANDARD_NTSC_2997DF_1);
        ASSERT_NE(pTime->GetFont(), nullptr);
        EXPECT_EQ(pTime->GetFont()->GetSafeHandle(), ns_KXCommCtrl::CKXSysCtrlFace::GetDefaultKXSysFont(0));

        CKXSliderCtrl* pSlider = Slider(hDlg);
        ASSERT_NE(pSlider, nullptr);
        EXPECT_EQ(pSlider->GetRangeMin(), 0);
        // The slider counts the minutes of a day: the last position is 23 * 60 + 59 = 1439.
        EXPECT_EQ(pSlider->GetRangeMax(), 1439);
        EXPECT_EQ(pSlider->GetPageSize(), 5);
        EXPECT_EQ(pSlider->GetLineSize(), 1);
        // This test needs no result, but the action still has to close the dialog or DoModal would
        // not return.
        testhost::PressKey(hDlg, VK_ESCAPE);
    });
    // Dialog labels: the key, 0 and 1.
    EXPECT_EQ(host.Translations(), (std::vector<std::string>{"IDS_SETDATETIMEDLG_TITLE(0,1)", "IDS_SETDATE_STATIC(0,1)",
                                                             "IDS_SETTIME_STATIC(0,1)"}));
}

TEST_F(SetDateTimeDlgTest, StartValueLoadsTheTimeEditToTheSecondAndTheSliderToTheMinute)
{
    CSetDateTimeDlg dlg;
    dlg.m_odtDateTime = At(2026, 12, 22, 14, 37, 52);
    SDialogView view;
    EXPECT_EQ(Run(dlg,
                  [&](HWND hDlg) {
                      view = View(hDlg);
                      testhost::ClickButton(hDlg, IDOK);
                  }),
              IDOK);
    EXPECT_EQ(view.dTimeSeconds, 14 * 3600 + 37 * 60 + 52);
    EXPECT_EQ(view.strTime, CString(u"14:37:52"));
    // 14 * 60 + 37 = 877; the slider has no place for the 52 seconds, which are held in the time
    // edit alone.
    EXPECT_EQ(view.nSlider, 877);
    EXPECT_EQ(view.strDate, CString(u"2026-12-22"));
    EXPECT_EQ(view.nSetDateFlag, 1) << "the date edit is loaded with SetDate(date, 1)";
    EXPECT_TRUE(IsAt(dlg.m_odtDateTime, 2026, 12, 22, 14, 37, 52));
}

// OK takes the hour and minute from the slider and the second from the time edit.
TEST_F(SetDateTimeDlgTest, OkComposesTheSlidersMinuteWithTheTimeEditsSecond)
{
    struct Case {
        const char* name;
        DateTimeValue start;
        std::function<void(HWND)> user;
        int h, mi, s;
    };
    // Each case gives a start value, what the user does, and the time that OK should store.
    // Together they cover both ends of the day and the second coming from an untouched edit, a
    // typed one and one that the slider has rewritten.
    const Case cases[] = {
        {"as opened", At(2007, 7, 23, 14, 37, 52), [](HWND) {}, 14, 37, 52},
        {"midnight", At(2024, 3, 1, 0, 0, 0), [](HWND) {}, 0, 0, 0},
        {"midnight typed", At(2024, 3, 1, 9, 30, 5),
         [](HWND hDlg) { ASSERT_TRUE(testhost::TypeTime(hDlg, IDC_TIME_EDIT, u"00:00:00")); }, 0, 0, 0},
        {"last minute dragged, seconds typed", At(2024, 3, 1, 9, 30, 5),
         [](HWND hDlg) {
             // The drag sets the time edit to 23:59:00, so the seconds have to be typed after it.
             ASSERT_TRUE(testhost::MoveSlider(hDlg, IDC_TIME_SLIDER, 1439));
             ASSERT_TRUE(testhost::TypeTime(hDlg, IDC_TIME_EDIT, u"23:59:59"));
         },
         23, 59, 59},
        {"last minute by the end key", At(2024, 3, 1, 23, 59, 59),
         [](HWND hDlg) { ASSERT_TRUE(testhost::ScrollSlider(hDlg, IDC_TIME_SLIDER, SB_RIGHT)); }, 23, 59, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSetDateTimeDlg dlg;
        dlg.m_odtDateTime = c.start;
        int nSlider = -1;
        EXPECT_EQ(Run(dlg,
                      [&](HWND hDlg) {
                          c.user(hDlg);
                          nSlider = Slider(hDlg)->GetPos();
                          testhost::ClickButton(hDlg, IDOK);
                      }),
                  IDOK);
        EXPECT_EQ(nSlider, c.h * 60 + c.mi);
        // The expected day is taken from the start value, because no case touches the date:
        // changing the time must not shift it, even at the last minute of the day.
        SYSTEMTIME stStart = {};
        VariantTimeToSystemTime(c.start.date, &stStart);
        EXPECT_TRUE(IsAt(dlg.m_odtDateTime, stStart.wYear, stStart.wMonth, stStart.wDay, c.h, c.mi, c.s));
    }
}

TEST_F(SetDateTimeDlgTest, PageStepsMoveFiveMinutesAndLineStepsOne)
{
    CSetDateTimeDlg dlg;
    dlg.m_odtDateTime = At(2007, 7, 23, 10, 0, 0);
    struct Step {
        UINT code;
        int pos;
        const char16_t* time;
    };
    // The steps run one after another in the same dialog, each from where the last one stopped:
    // 600 + 5 = 605, + 1 = 606, - 5 = 601, - 1 = 600. A step past either end stays at 0 or 1439
    // and does not wrap into another day.
    const Step steps[] = {
        {SB_PAGERIGHT, 605, u"10:05:00"}, {SB_LINERIGHT, 606, u"10:06:00"},  {SB_PAGELEFT, 601, u"10:01:00"},
        {SB_LINELEFT, 600, u"10:00:00"},  {SB_LEFT, 0, u"00:00:00"},         {SB_LINELEFT, 0, u"00:00:00"},
        {SB_RIGHT, 1439, u"23:59:00"},    {SB_PAGERIGHT, 1439, u"23:59:00"},
    };
    Run(dlg, [&](HWND hDlg) {
        for (const Step& step : steps) {
            ASSERT_TRUE(testhost::ScrollSlider(hDlg, IDC_TIME_SLIDER, step.code));
            SDialogView view = View(hDlg);
            EXPECT_EQ(view.nSlider, step.pos) << step.code;
            EXPECT_EQ(view.strTime, CString(step.time)) << step.code;
            // Read while the dialog is open: each step writes the value at once, without waiting
            // for OK. Position 605 is 605 / 60 = 10 hours and 605 % 60 = 5 minutes.
            EXPECT_TRUE(IsAt(dlg.m_odtDateTime, 2007, 7, 23, step.pos / 60, step.pos % 60, 0)) << step.code;
        }
        testhost::PressKey(hDlg, VK_ESCAPE);
    });
}

TEST_F(SetDateTimeDlgTest, DraggingTheSliderRewritesTheTimeEditToTheWholeMinute)
{
    CSetDateTimeDlg dlg;
    dlg.m_odtDateTime = At(2007, 7, 23, 8, 15, 42);
    SDialogView view;
    DateTimeValue whileOpen;
    EXPECT_EQ(Run(dlg,
                  [&](HWND hDlg) {
                      ASSERT_TRUE(testhost::MoveSlider(hDlg, IDC_TIME_SLIDER, 10 * 60 + 21));
                      view = View(hDlg);
                      // Copied before OK is pressed, because OK composes the value again and would
                      // hide whether the move had already written it.
                      whileOpen = dlg.m_odtDateTime;
                      testhost::ClickButton(hDlg, IDOK);
                  }),
              IDOK);
    EXPECT_EQ(view.strTime, CString(u"10:21:00"));
    // Position 621 is 37260 seconds. The 42 seconds of the start value are gone, since the slider
    // sets whole minutes.
    EXPECT_EQ(view.dTimeSeconds, (10 * 60 + 21) * 60);
    EXPECT_TRUE(IsAt(whileOpen, 2007, 7, 23, 10, 21, 0)) << "a slider move rewrites the value at once";
    EXPECT_TRUE(IsAt(dlg.m_odtDateTime, 2007, 7, 23, 10, 21, 0));
}

TEST_F(SetDateTimeDlgTest, TypingATimeMovesTheSliderAndKeepsTheSeconds)
{
    CSetDateTimeDlg dlg;
    dlg.m_odtDateTime = At(2007, 7, 23, 8, 15, 42);
    SDialogView view;
    DateTimeValue whileOpen;
    EXPECT_EQ(Run(dlg,
                  [&](HWND hDlg) {
                      ASSERT_TRUE(testhost::TypeTime(hDlg, IDC_TIME_EDIT, u"10:20:30"));
                      view = View(hDlg);
                      whileOpen = dlg.m_odtDateTime;
                      testhost::ClickButton(hDlg, IDOK);
                  }),
              IDOK);
    // 10 * 60 + 20 = 620. The slider follows the typed time, but that move must not in turn
    // rewrite the edit to 10:20:00, or the typed 30 seconds would be lost.
    EXPECT_EQ(view.nSlider, 620);
    EXPECT_EQ(view.strTime, CString(u"10:20:30"));
    EXPECT_TRUE(IsAt(whileOpen, 2007, 7, 23, 8, 15, 42)) << "a time-edit change leaves the value to OK";
    EXPECT_TRUE(IsAt(dlg.m_odtDateTime, 2007, 7, 23, 10, 20, 30));
}

// After a typed time the first date change leaves the time edit alone; the
// one after it brings the time edit back to the slider's whole minute.
TEST_F(SetDateTimeDlgTest, TheFirstDateChangeAfterATypedTimeKeepsItsSeconds)
{
    CSetDateTimeDlg dlg;
    dlg.m_odtDateTime = At(2007, 7, 23, 8, 15, 42);
    SDialogView afterFirst, afterSecond;
    DateTimeValue valueAfterFirst;
    EXPECT_EQ(Run(dlg,
                  [&](HWND hDlg) {
                      ASSERT_TRUE(testhost::TypeTime(hDlg, IDC_TIME_EDIT, u"10:20:30"));
                      ASSERT_TRUE(testhost::SetDateEdit(hDlg, IDC_DATE_EDIT, 2024, 2, 29));
                      afterFirst = View(hDlg);
                      valueAfterFirst = dlg.m_odtDateTime;
                      // A second change of date with nothing typed in between: the exception made
                      // for the typed time has been used up, so this one rewrites the time edit.
                      ASSERT_TRUE(testhost::SetDateEdit(hDlg, IDC_DATE_EDIT, 2024, 3, 1));
                      afterSecond = View(hDlg);
                      testhost::ClickButton(hDlg, IDOK);
                  }),
              IDOK);
    EXPECT_EQ(afterFirst.strTime, CString(u"10:20:30"));
    EXPECT_EQ(afterFirst.strDate, CString(u"2024-02-29"));
    // The value and the edit differ here: the edit still reads 10:20:30, while the value written
    // on a date change has the slider's minute and 0 seconds. OK pressed at this point would read
    // the seconds from the edit.
    EXPECT_TRUE(IsAt(valueAfterFirst, 2024, 2, 29, 10, 20, 0));
    EXPECT_EQ(afterSecond.strTime, CString(u"10:20:00"));
    EXPECT_TRUE(IsAt(dlg.m_odtDateTime, 2024, 3, 1, 10, 20, 0));
}

TEST_F(SetDateTimeDlgTest, ADateChangeKeepsTheSlidersTime)
{
    CSetDateTimeDlg dlg;
    dlg.m_odtDateTime = At(2007, 7, 23, 8, 15, 42);
    SDialogView view;
    EXPECT_EQ(Run(dlg,
                  [&](HWND hDlg) {
                      ASSERT_TRUE(testhost::SetDateEdit(hDlg, IDC_DATE_EDIT, 2030, 1, 31));
                      view = View(hDlg);
                      testhost::ClickButton(hDlg, IDOK);
                  }),
              IDOK);
    EXPECT_EQ(view.nSlider, 8 * 60 + 15);
    // No time was typed here, so unlike in the test above the first date change already drops the
    // 42 seconds.
    EXPECT_EQ(view.strTime, CString(u"08:15:00")) << "a date change rewrites the time edit to the whole minute";
    EXPECT_TRUE(IsAt(dlg.m_odtDateTime, 2030, 1, 31, 8, 15, 0));
}

TEST_F(SetDateTimeDlgTest, WithTheDateDisabledTheStartDateStaysAndTheTimeCanChange)
{
    CSetDateTimeDlg dlg;
    dlg.m_odtDateTime = At(2007, 7, 23, 8, 15, 42);
    // Set before DoModal, so the dialog opens with the date edit already disabled.
    dlg.SetDateEnable(FALSE);
    SDialogView view;
    bool bDateTaken = true;
    EXPECT_EQ(Run(dlg,
                  [&](HWND hDlg) {
                      view = View(hDlg);
                      bDateTaken = testhost::SetDateEdit(hDlg, IDC_DATE_EDIT, 2030, 1, 31);
                      ASSERT_TRUE(testhost::MoveSlider(hDlg, IDC_TIME_SLIDER, 19 * 60 + 5));
                      // The slider stands at 19 * 60 + 5 = 1145 from the drag; typing 19:06:07
                      // moves it on to 1146, and OK then composes 19:06 from it with the 7 typed
                      // seconds.
                      ASSERT_TRUE(testhost::TypeTime(hDlg, IDC_TIME_EDIT, u"19:06:07"));
                      testhost::ClickButton(hDlg, IDOK);
                  }),
              IDOK);
    EXPECT_FALSE(view.bDateEnabled);
    EXPECT_EQ(view.strDate, CString(u"2007-07-23"));
    EXPECT_FALSE(bDateTaken) << "a disabled date edit takes no input";
    EXPECT_TRUE(IsAt(dlg.m_odtDateTime, 2007, 7, 23, 19, 6, 7));
}

TEST_F(SetDateTimeDlgTest, EscAndTheCloseBoxEndWithCancel)
{
    struct Case {
        const char* name;
        std::function<void(HWND)> close;
    };
    const Case cases[] = {
        {"Esc", [](HWND hDlg) { testhost::PressKey(hDlg, VK_ESCAPE); }},
        {"close box", [](HWND hDlg) { testhost::CloseWindow(hDlg); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // First block: a typed time is kept in the controls until OK, so cancelling leaves the
            // caller's value alone.
            CSetDateTimeDlg dlg;
            dlg.m_odtDateTime = At(2007, 7, 23, 8, 15, 42);
            EXPECT_EQ(Run(dlg,
                          [&](HWND hDlg) {
                              ASSERT_TRUE(testhost::TypeTime(hDlg, IDC_TIME_EDIT, u"11:12:13"));
                              c.close(hDlg);
                          }),
                      IDCANCEL);
            EXPECT_TRUE(IsAt(dlg.m_odtDateTime, 2007, 7, 23, 8, 15, 42)) << "the start value is left as it was";
        }
        {
            // Second block: a slider move has already written 10:00:00 into the value, and
            // cancelling does not take it back. A caller must therefore use m_odtDateTime only
            // when DoModal returns IDOK.
            CSetDateTimeDlg dlg;
            dlg.m_odtDateTime = At(2007, 7, 23, 8, 15, 42);
            EXPECT_EQ(Run(dlg,
                          [&](HWND hDlg) {
                              ASSERT_TRUE(testhost::MoveSlider(hDlg, IDC_TIME_SLIDER, 600));
                              c.close(hDlg);
                          }),
                      IDCANCEL);
            EXPECT_TRUE(IsAt(dlg.m_odtDateTime, 2007, 7, 23, 10, 0, 0)) << "the value of the last slider move";
        }
    }
}

// The date edit refuses a 30 February from the user and the dialog keeps the date it had; the
// program can still put one in, and OK then stores the value as invalid and still ends with IDOK.
TEST_F(SetDateTimeDlgTest, AnImpossibleDateIsStoredAsInvalidAndStillEndsWithOk)
{
    CSetDateTimeDlg dlg;
    dlg.m_odtDateTime = At(2007, 7, 23, 8, 15, 42);
    SDialogView typed;
    SDialogView put;
    EXPECT_EQ(Run(dlg,
                  [&](HWND hDlg) {
                      EXPECT_FALSE(testhost::SetDateEdit(hDlg, IDC_DATE_EDIT, 2026, 2, 30));
                      typed = View(hDlg);
                      // Set from code, the date edit accepts a day that it refuses from the user;
                      // this is the way to an impossible date in this test.
                      DateEdit(hDlg)->SetDate(Parts(2026, 2, 30), 1);
                      put = View(hDlg);
                      testhost::ClickButton(hDlg, IDOK);
                  }),
              IDOK);
    EXPECT_EQ(typed.strDate, CString(u"2007-07-23")) << "the typed day the month lacks is refused";
    EXPECT_EQ(put.strDate, CString(u"2026-02-30"));
    // The dialog ended with IDOK all the same, so IDOK alone does not promise a valid value; a
    // caller has to look at the status too.
    EXPECT_EQ(dlg.m_odtDateTime.status, DateTimeValue::invalid);
}

TEST_F(SetDateTimeDlgTest, AnInvalidStartValueOpensAndGivesAnInvalidValue)
{
    for (DateTimeValue::DateTimeStatus status : {DateTimeValue::invalid, DateTimeValue::null}) {
        CSetDateTimeDlg dlg;
        dlg.m_odtDateTime = At(2007, 7, 23, 8, 15, 42);
        // The day number still belongs to a real date and only the status says otherwise, so a
        // dialog that read the number alone would open at 08:15.
        dlg.m_odtDateTime.status = status;
        SDialogView view;
        EXPECT_EQ(Run(dlg,
                      [&](HWND hDlg) {
                          view = View(hDlg);
                          testhost::ClickButton(hDlg, IDOK);
                      }),
                  IDOK);
        EXPECT_EQ(view.nSlider, 0) << status;
        // A null start value also comes back as invalid: OK composes a new value from what the
        // controls hold and does not keep the old status.
        EXPECT_EQ(dlg.m_odtDateTime.status, DateTimeValue::invalid) << status;
    }
}

// The skinned dialog base's own map, for the chain test.
struct SkinnedDialogMap : ns_KXCommCtrl::CKXDialog {
    // GetThisMessageMap is protected; the derived type makes it reachable for the comparison.
    static const AFX_MSGMAP* Get() { return GetThisMessageMap(); }
};

TEST(SetDateTimeDlgMap, OnlyTheSliderMessageIsTheDialogsOwn)
{
    CSetDateTimeDlg dlg;
    const AFX_MSGMAP* pMap = dlg.GetClassMessageMap();
    // The list must match in full, so an added handler fails the test as well. OK and Esc have no
    // entry here, unlike in the basic information page, which takes both itself.
    EXPECT_EQ(MessageMapEntries(pMap), (std::vector<SMapEntry>{{WM_HSCROLL, 0, 0}}));
    EXPECT_EQ(pMap->pfnGetBaseMap(), SkinnedDialogMap::Get());
}

TEST(TimeOfDayTest, EverySliderPositionIsItsHourAndMinuteAndBack)
{
    // Goes through all 1440 minutes of the day, so both directions of the conversion are checked
    // in full, the change from 59 to 0 minutes included.
    for (int nPos = 0; nPos <= 1439; ++nPos) {
        int nHour = -1, nMinute = -1;
        SliderPosToHourMinute(nPos, nHour, nMinute);
        ASSERT_EQ(nHour, nPos / 60) << nPos;
        ASSERT_EQ(nMinute, nPos % 60) << nPos;
        ASSERT_EQ(HourMinuteToSliderPos(nHour, nMinute), nPos) << nPos;
    }
    // 24:00 would be position 1440, one past the end; it gives 0 and is not cut back to 1439.
    EXPECT_EQ(HourMinuteToSliderPos(24, 0), 0) << "no such time of day";
}

TEST(TimeOfDayTest, PartsOfAValueAndOfAValueThatIsNot)
{
    DateTimeValue dtv = ComposeDateTime(2007, 7, 23, 8, 5, 9);
    ASSERT_EQ(dtv.status, DateTimeValue::valid);
    SDateTimeParts parts = GetDateTimeParts(dtv);
    // The parts are compared as one list, so a failure prints all six together.
    EXPECT_EQ((std::vector<int>{parts.nYear, parts.nMonth, parts.nDay, parts.nHour, parts.nMinute, parts.nSecond}),
              (std::vector<int>{2007, 7, 23, 8, 5, 9}));
    // A day the month lacks, a month past 12, and -1 in each place. The last is what
    // GetDateTimeParts gives for a value that is not valid, so taking such a value apart and
    // composing it again stays invalid.
    for (DateTimeValue bad : {ComposeDateTime(2007, 2, 30, 0, 0, 0), ComposeDateTime(2007, 13, 1, 0, 0, 0),
                              ComposeDateTime(-1, -1, -1, -1, -1, -1)}) {
        EXPECT_EQ(bad.status, DateTimeValue::invalid);
        parts = GetDateTimeParts(bad);
        // Parentheses make a list of six times -1; braces would make a list of the two numbers 6
        // and -1.
        EXPECT_EQ((std::vector<int>{parts.nYear, parts.nMonth, parts.nDay, parts.nHour, parts.nMinute, parts.nSecond}),
                  (std::vector<int>(6, -1)));
    }
}

}  // namespace
