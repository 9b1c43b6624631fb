/*
 * Teaches the window tree four of the host's control classes and reads the log page's list for the
 * marker strip. Each kind carries a test for its class, functions that write the control's state
 * as JSON, and a take that turns a page event into a closure or a 409 error. The writers use the
 * control without a null test, so they must be called only for windows that passed the kind's
 * test. The closures run later and look the control up again. For the log, LogEntriesKey is the
 * cheap check for change and WriteLogEntries the full reading; both find the list through LogList,
 * so they agree on which one it is.
 */
#include "workstation/desk/DeskHostControls.h"

#include "host/KXCommonFun.h"
#include "host/KXDateCodeEdit.h"
#include "host/KXListCtrl.h"
#include "host/KXTabCtrlWnd.h"
#include "host/KXTimeEdit.h"
#include "host/KXVideoStandard.h"
#include "logkeeper/Timecode.h"
#include "platform/CObject.h"
#include "platform/CWnd.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"
#include "workstation/desk/DeskControlKind.h"
#include "workstation/desk/WindowTreeJson.h"
#include "workstation/server/DeskBackend.h"
#include "workstation/server/DeskEvents.h"
#include "workstation/text/JsonText.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace workstation::desk {

using nlohmann::json;
using ns_KXExWndCtrl::CKXDateCodeEdit;
using ns_KXExWndCtrl::CKXListCtrl;
using ns_KXExWndCtrl::CKXTabCtrlWnd;
using ns_KXExWndCtrl::CKXTimeEdit;

namespace {

constexpr int kLogListId = 6017;

// Gives null for a handle without a lasting CWnd object and for an object of another class. The
// IsKindOf test is what makes the static_cast valid.
template <class Control>
Control* As(HWND hWnd)
{
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    return pWnd && pWnd->IsKindOf(RUNTIME_CLASS(Control)) ? static_cast<Control*>(pWnd) : nullptr;
}

template <class Control>
std::function<bool(HWND)> IsA()
{
    return [](HWND hWnd) { return As<Control>(hWnd) != nullptr; };
}

// Goes through HandleJson so that an error names the window by the same number as the tree's JSON
// does.
std::string Handle(HWND hWnd)
{
    return std::to_string(WindowTreeJson::HandleJson(hWnd).get<std::uint64_t>());
}

DeskControlKind TabKind()
{
    DeskControlKind kind{"tab", IsA<CKXTabCtrlWnd>(), {}, {}, {}, {}};
    // Writes a key into an object the caller has already opened, unlike the list's content, which
    // is a whole value of its own.
    kind.describe = [](HWND hWnd, text::JsonText& out) {
        const CKXTabCtrlWnd* pTab = As<CKXTabCtrlWnd>(hWnd);
        out.Key("tab").BeginObject().Key("items").BeginArray();
        for (int i = 0; i < pTab->GetItemCount(); ++i)
            out.BeginObject().Key("text").String(TextView(pTab->GetItemText(i))).EndObject();
        out.EndArray().Key("sel").Number(pTab->GetCurSel()).EndObject();
    };
    kind.take = Taking<server::events::Tab>([](HWND hWnd, const server::events::Tab& tab) -> DeskVerdict {
        const int count = As<CKXTabCtrlWnd>(hWnd)->GetItemCount();
        if (tab.index >= count)
            return server::EventResult::Error(409,
                                              "tab strip " + Handle(hWnd) + " has " + std::to_string(count) + " tabs");
        // The index is copied, and a strip that is gone when the closure runs is passed over.
        return [hWnd, index = tab.index] {
            if (CKXTabCtrlWnd* pTab = As<CKXTabCtrlWnd>(hWnd))
                pTab->UserClickTab(index);
        };
    });
    return kind;
}

DeskControlKind ListKind()
{
    DeskControlKind kind{"list", IsA<CKXListCtrl>(), {}, {}, {}, {}};
    // The rows are the list's content: a part of their own, read again only when they changed.
    kind.content = [](HWND hWnd, text::JsonText& out) {
        const CKXListCtrl* pList = As<CKXListCtrl>(hWnd);
        // Taken once for the titles and the rows, so each row has as many texts as there are
        // columns.
        const int nColumns = pList->GetColumnCount();
        out.BeginObject().Key("columns").BeginArray();
        for (int c = 0; c < nColumns; ++c)
            out.BeginObject()
                .Key("text")
                .String(TextView(pList->GetColumnTitle(c)))
                .Key("width")
                .Number(pList->GetColumnWidth(c))
                .EndObject();
        out.EndArray().Key("rows").BeginArray();
        for (int r = 0; r < pList->GetItemCount(); ++r) {
            out.BeginObject().Key("label").String(TextView(pList->GetItemLabel(r))).Key("texts").BeginArray();
            for (int c = 0; c < nColumns; ++c)
                out.String(TextView(pList->GetItemText(r, c)));
            out.EndArray().EndObject();
        }
        // The selection is part of the content, so the revision below has to move when the
        // selection does, not only when rows change.
        out.EndArray().Key("sel").Number(pList->GetCurSel()).EndObject();
    };
    kind.contentRevision = [](HWND hWnd) -> std::uint64_t { return As<CKXListCtrl>(hWnd)->GetContentRevision(); };
    kind.take = Taking<server::events::Row>([](HWND hWnd, const server::events::Row& event) -> DeskVerdict {
        const int count = As<CKXListCtrl>(hWnd)->GetItemCount();
        const int row = event.row;
        // Rows count from 0: a list of 3 rows takes 0 to 2, and an empty list refuses every row.
        if (row < 0 || row >= count)
            return server::EventResult::Error(409, "list " + Handle(hWnd) + " has no row " + std::to_string(row) +
                                                       " (" + std::to_string(count) + " rows)");
        return [hWnd, row] {
            if (CKXListCtrl* pList = As<CKXListCtrl>(hWnd))
                pList->UserSelectRow(row);
        };
    });
    return kind;
}

DeskControlKind TimeKind()
{
    DeskControlKind kind{"timeedit", IsA<CKXTimeEdit>(), {}, {}, {}, {}};
    kind.describe = [](HWND hWnd, text::JsonText& out) {
        const CKXTimeEdit* pTime = As<CKXTimeEdit>(hWnd);
        // The seconds are rounded down to a whole number, so 12.9 is written as 12, while the text
        // is passed on as the control gives it.
        out.Key("time")
            .BeginObject()
            .Key("seconds")
            .Number(static_cast<std::int64_t>(std::floor(pTime->GetCurrentTimeValue())))
            .Key("text")
            .String(TextView(pTime->GetCurrentTimeText()))
            .EndObject();
    };
    kind.take = Taking<server::events::Time>([](HWND hWnd, const server::events::Time& time) -> DeskVerdict {
        // No state of the control refuses a time, so the verdict is an action in every case.
        return [hWnd, seconds = time.seconds] {
            if (CKXTimeEdit* pTime = As<CKXTimeEdit>(hWnd))
                pTime->UserSetTime(seconds);
        };
    });
    return kind;
}

DeskControlKind DateKind()
{
    DeskControlKind kind{"dateedit", IsA<CKXDateCodeEdit>(), {}, {}, {}, {}};
    kind.describe = [](HWND hWnd, text::JsonText& out) {
        // Zeroed first, so that a field GetDate leaves alone is written as 0 and not as a stray
        // value.
        SYSTEMTIME st{};
        As<CKXDateCodeEdit>(hWnd)->GetDate(st);
        out.Key("date")
            .BeginObject()
            .Key("year")
            .Number(st.wYear)
            .Key("month")
            .Number(st.wMonth)
            .Key("day")
            .Number(st.wDay)
            .EndObject();
    };
    kind.take = Taking<server::events::Date>([](HWND hWnd, const server::events::Date& date) -> DeskVerdict {
        // The whole event is copied, since the closure may run after the caller's event is gone.
        return [hWnd, date] {
            if (CKXDateCodeEdit* pDate = As<CKXDateCodeEdit>(hWnd))
                pDate->UserSetDate(date.year, date.month, date.day);
        };
    });
    return kind;
}

// Searches the windows below hWnd depth first, not hWnd itself, and gives the first match. Both
// the class and the id must fit: a window with the id but of another class is passed over, though
// its own children are still searched.
CKXListCtrl* FindLogList(HWND hWnd)
{
    for (HWND hChild = ::GetWindow(hWnd, GW_CHILD); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
        if (CKXListCtrl* pList = As<CKXListCtrl>(hChild); pList && pList->GetDlgCtrlID() == kLogListId)
            return pList;
        if (CKXListCtrl* pList = FindLogList(hChild))
            return pList;
    }
    return nullptr;
}

}  // namespace

// The functions in the kinds capture nothing and get the window with each call, so one
// registration serves any number of controls.
void AddHostControlKinds(WindowTreeJson& tree)
{
    tree.AddControlKind(TabKind());
    tree.AddControlKind(ListKind());
    tree.AddControlKind(TimeKind());
    tree.AddControlKind(DateKind());
}

namespace {

// Takes a null or destroyed window and gives null for it. At least two columns are required
// because WriteLogEntries reads the in and out texts from columns 0 and 1.
const CKXListCtrl* LogList(HWND hEditWnd)
{
    const CKXListCtrl* pList = hEditWnd && ::IsWindow(hEditWnd) ? FindLogList(hEditWnd) : nullptr;
    return pList && pList->GetColumnCount() >= 2 ? pList : nullptr;
}

}  // namespace

std::string LogEntriesKey(HWND hEditWnd)
{
    const CKXListCtrl* pList = LogList(hEditWnd);
    // The frame counts are read under the video standard, so a change of it is a change too.
    std::string key = std::to_string(static_cast<std::uint32_t>(NLE_KXCOMMONFUN::g_enumVideoStandard));
    // The list's address tells two lists with equal revisions apart. Standard 2, a list at 4096
    // and revision 7 give "2 4096 7"; without a list the key is just "2", so a list coming or
    // going changes it too.
    if (pList)
        key += ' ' + std::to_string(reinterpret_cast<std::uintptr_t>(pList)) + ' ' +
               std::to_string(pList->GetContentRevision());
    return key;
}

void WriteLogEntries(HWND hEditWnd, text::JsonText& out)
{
    out.BeginArray();
    if (const CKXListCtrl* pList = LogList(hEditWnd)) {
        // Read once, so that all rows of one answer are counted under the same standard.
        const KX_VIDEO_STANDARD standard = NLE_KXCOMMONFUN::g_enumVideoStandard;
        for (int r = 0; r < pList->GetItemCount(); ++r)
            out.BeginObject()
                .Key("in")
                .Number(TimecodeToFrames(pList->GetItemText(r, 0), standard))
                .Key("out")
                .Number(TimecodeToFrames(pList->GetItemText(r, 1), standard))
                .Key("selected")
                .Bool(r == pList->GetCurSel())
                .EndObject();
    }
    out.EndArray();
}

}  // namespace workstation::desk
