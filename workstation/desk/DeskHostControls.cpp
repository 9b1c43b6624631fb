#include "workstation/desk/DeskHostControls.h"

#include "host/KXCommonFun.h"
#include "host/KXDateCodeEdit.h"
#include "host/KXListCtrl.h"
#include "host/KXTabCtrlWnd.h"
#include "host/KXTimeEdit.h"
#include "logkeeper/Timecode.h"

#include <cmath>
#include <string>

namespace workstation {

using nlohmann::json;
using ns_KXExWndCtrl::CKXDateCodeEdit;
using ns_KXExWndCtrl::CKXListCtrl;
using ns_KXExWndCtrl::CKXTabCtrlWnd;
using ns_KXExWndCtrl::CKXTimeEdit;

namespace {

constexpr int kLogListId = 6017;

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

std::string Handle(HWND hWnd)
{
    return std::to_string(WindowTreeJson::HandleJson(hWnd).get<std::uint64_t>());
}

DeskControlKind TabKind()
{
    DeskControlKind kind{"tab", IsA<CKXTabCtrlWnd>(), {}, {}, {}};
    kind.describe = [](HWND hWnd, json& window) {
        const CKXTabCtrlWnd* pTab = As<CKXTabCtrlWnd>(hWnd);
        json items = json::array();
        for (int i = 0; i < pTab->GetItemCount(); ++i)
            items.push_back({{"text", pTab->GetItemText(i).ToUtf8()}});
        window["tab"] = {{"items", std::move(items)}, {"sel", pTab->GetCurSel()}};
    };
    kind.check = [](HWND hWnd, const DeskEvent& event) -> std::optional<EventResult> {
        const int count = As<CKXTabCtrlWnd>(hWnd)->GetItemCount();
        if (event.fields.at("index").get<int>() >= count)
            return EventResult::Error(409, "tab strip " + Handle(hWnd) + " has " +
                                               std::to_string(count) + " tabs");
        return std::nullopt;
    };
    kind.act = [](HWND hWnd, const DeskEvent& event) {
        if (CKXTabCtrlWnd* pTab = As<CKXTabCtrlWnd>(hWnd))
            pTab->UserClickTab(event.fields.at("index").get<int>());
    };
    return kind;
}

DeskControlKind ListKind()
{
    DeskControlKind kind{"list", IsA<CKXListCtrl>(), {}, {}, {}};
    kind.describe = [](HWND hWnd, json& window) {
        const CKXListCtrl* pList = As<CKXListCtrl>(hWnd);
        json columns = json::array();
        for (int c = 0; c < pList->GetColumnCount(); ++c)
            columns.push_back({{"text", pList->GetColumnTitle(c).ToUtf8()},
                               {"width", pList->GetColumnWidth(c)}});
        json rows = json::array();
        for (int r = 0; r < pList->GetItemCount(); ++r) {
            json texts = json::array();
            for (int c = 0; c < pList->GetColumnCount(); ++c)
                texts.push_back(pList->GetItemText(r, c).ToUtf8());
            rows.push_back({{"label", pList->GetItemLabel(r).ToUtf8()}, {"texts", std::move(texts)}});
        }
        window["list"] = {{"columns", std::move(columns)},
                          {"rows", std::move(rows)},
                          {"sel", pList->GetCurSel()}};
    };
    kind.check = [](HWND hWnd, const DeskEvent& event) -> std::optional<EventResult> {
        const int count = As<CKXListCtrl>(hWnd)->GetItemCount();
        const int row = event.fields.at("row").get<int>();
        if (row < 0 || row >= count)
            return EventResult::Error(409, "list " + Handle(hWnd) + " has no row " +
                                               std::to_string(row) + " (" + std::to_string(count) +
                                               " rows)");
        return std::nullopt;
    };
    kind.act = [](HWND hWnd, const DeskEvent& event) {
        if (CKXListCtrl* pList = As<CKXListCtrl>(hWnd))
            pList->UserSelectRow(event.fields.at("row").get<int>());
    };
    return kind;
}

DeskControlKind TimeKind()
{
    DeskControlKind kind{"timeedit", IsA<CKXTimeEdit>(), {}, {}, {}};
    kind.describe = [](HWND hWnd, json& window) {
        const CKXTimeEdit* pTime = As<CKXTimeEdit>(hWnd);
        window["time"] = {{"seconds", static_cast<long>(std::floor(pTime->GetCurrentTimeValue()))},
                          {"text", pTime->GetCurrentTimeText().ToUtf8()}};
    };
    kind.act = [](HWND hWnd, const DeskEvent& event) {
        if (CKXTimeEdit* pTime = As<CKXTimeEdit>(hWnd))
            pTime->UserSetTime(event.fields.at("seconds").get<double>());
    };
    return kind;
}

DeskControlKind DateKind()
{
    DeskControlKind kind{"dateedit", IsA<CKXDateCodeEdit>(), {}, {}, {}};
    kind.describe = [](HWND hWnd, json& window) {
        SYSTEMTIME st{};
        As<CKXDateCodeEdit>(hWnd)->GetDate(st);
        window["date"] = {{"year", st.wYear}, {"month", st.wMonth}, {"day", st.wDay}};
    };
    kind.act = [](HWND hWnd, const DeskEvent& event) {
        if (CKXDateCodeEdit* pDate = As<CKXDateCodeEdit>(hWnd))
            pDate->UserSetDate(event.fields.at("year").get<int>(), event.fields.at("month").get<int>(),
                               event.fields.at("day").get<int>());
    };
    return kind;
}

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

void AddHostControlKinds(WindowTreeJson& tree)
{
    tree.AddControlKind(TabKind());
    tree.AddControlKind(ListKind());
    tree.AddControlKind(TimeKind());
    tree.AddControlKind(DateKind());
}

json ReadLogEntries(HWND hEditWnd)
{
    json entries = json::array();
    CKXListCtrl* pList = hEditWnd && ::IsWindow(hEditWnd) ? FindLogList(hEditWnd) : nullptr;
    if (!pList || pList->GetColumnCount() < 2)
        return entries;
    const KX_VIDEO_STANDARD standard = NLE_KXCOMMONFUN::g_enumVideoStandard;
    for (int r = 0; r < pList->GetItemCount(); ++r)
        entries.push_back({{"in", TimecodeToFrames(pList->GetItemText(r, 0), standard)},
                           {"out", TimecodeToFrames(pList->GetItemText(r, 1), standard)},
                           {"selected", r == pList->GetCurSel()}});
    return entries;
}

}  // namespace workstation
