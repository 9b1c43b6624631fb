#include "workstation/desk/WindowTreeJson.h"

#include "platform/CDC.h"
#include "platform/CDialog.h"
#include "platform/CFrameWnd.h"

#include <cstdint>
#include <cstdio>

namespace workstation {

using nlohmann::json;

namespace {

json RectJson(const RECT& rect)
{
    return json::array({rect.left, rect.top, rect.right, rect.bottom});
}

// Window class names compare without regard to ASCII case.
bool ClassIs(HWND hWnd, const char16_t* name)
{
    CString actual = AfxGetClassName(hWnd);
    CString wanted(name);
    return actual.MakeLower() == wanted.MakeLower();
}

void DescribeSlider(HWND hWnd, json& window)
{
    auto get = [hWnd](UINT message) {
        return static_cast<int>(::SendMessage(hWnd, message, 0, 0));
    };
    window["slider"] = {{"min", get(TBM_GETRANGEMIN)}, {"max", get(TBM_GETRANGEMAX)},
                        {"pos", get(TBM_GETPOS)},      {"page", get(TBM_GETPAGESIZE)},
                        {"line", get(TBM_GETLINESIZE)}};
}

}  // namespace

void WindowTreeJson::AddControlKind(DeskControlKind kind)
{
    m_kinds.push_back(std::move(kind));
}

void WindowTreeJson::Exclude(HWND hWnd)
{
    m_excluded.insert(hWnd);
}

json WindowTreeJson::HandleJson(HWND hWnd)
{
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(hWnd));
}

HWND WindowTreeJson::HandleFromJson(const json& value)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value.get<std::uint64_t>()));
}

std::string WindowTreeJson::ClassOf(HWND hWnd)
{
    if (CWnd* pWnd = CWnd::FromHandlePermanent(hWnd))
        return pWnd->GetRuntimeClass()->m_lpszClassName;
    return AfxGetClassName(hWnd).ToUtf8();
}

json WindowTreeJson::Background(HWND hWnd)
{
    for (const SDrawOp& op : AfxGetWindowDrawing(hWnd)) {
        if (op.kind != EDrawOp::fill)
            continue;
        char text[8];
        std::snprintf(text, sizeof(text), "#%02x%02x%02x", GetRValue(op.color),
                      GetGValue(op.color), GetBValue(op.color));
        return text;
    }
    return nullptr;
}

const DeskControlKind* WindowTreeJson::FindKind(HWND hWnd) const
{
    for (const DeskControlKind& kind : m_kinds)
        if (kind.matches && kind.matches(hWnd))
            return &kind;
    return nullptr;
}

HWND WindowTreeJson::TreeParent(HWND hWnd)
{
    return (::GetWindowLong(hWnd, GWL_STYLE) & WS_CHILD) ? ::GetParent(hWnd) : nullptr;
}

bool WindowTreeJson::IsWithin(HWND hAncestor, HWND hWnd)
{
    for (HWND h = hWnd; h; h = TreeParent(h))
        if (h == hAncestor)
            return true;
    return false;
}

bool WindowTreeJson::Shows(HWND hWnd) const
{
    for (HWND h = hWnd; h; h = TreeParent(h))
        if (m_excluded.count(h))
            return false;
    return true;
}

std::string WindowTreeJson::KindOf(HWND hWnd) const
{
    if (const DeskControlKind* added = FindKind(hWnd))
        return added->kind;
    if (ClassIs(hWnd, u"Button"))
        return "button";
    if (ClassIs(hWnd, u"Edit"))
        return "edit";
    if (ClassIs(hWnd, u"Static"))
        return "static";
    if (ClassIs(hWnd, TRACKBAR_CLASS))
        return "slider";
    if (ClassIs(hWnd, u"#32770"))
        return "dialog";
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (ClassIs(hWnd, u"AfxFrameOrView") || (pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd))))
        return "frame";
    if (pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CDialog)))
        return "dialog";
    // A top-level window with a caption is a frame to the user, whatever its class.
    if (IsTopLevel(hWnd) && (::GetWindowLong(hWnd, GWL_STYLE) & WS_CAPTION) == WS_CAPTION)
        return "frame";
    return "other";
}

json WindowTreeJson::Window(HWND hWnd) const
{
    const auto style = static_cast<DWORD>(::GetWindowLong(hWnd, GWL_STYLE));
    const std::string kind = KindOf(hWnd);
    CRect rect = AfxGetWindowPlacementRect(hWnd);
    CRect client;
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    pWnd->GetClientRect(&client);
    if (IsTopLevel(hWnd))
        pWnd->GetWindowRect(&rect);

    json window = {{"hwnd", HandleJson(hWnd)},
                   {"class", ClassOf(hWnd)},
                   {"kind", kind},
                   {"id", pWnd->GetDlgCtrlID()},
                   {"text", AfxGetWindowText(hWnd).ToUtf8()},
                   {"rect", RectJson(rect)},
                   {"client", RectJson(client)},
                   {"style", style},
                   {"visible", ::IsWindowVisible(hWnd) != FALSE},
                   {"enabled", ::IsWindowEnabled(hWnd) != FALSE},
                   {"background", Background(hWnd)}};
    if (kind == "edit") {
        window["readOnly"] = (style & ES_READONLY) != 0;
        window["multiline"] = (style & ES_MULTILINE) != 0;
    } else if (kind == "slider") {
        DescribeSlider(hWnd, window);
    } else if (const DeskControlKind* added = FindKind(hWnd); added && added->describe) {
        added->describe(hWnd, window);
    }

    json children = json::array();
    for (HWND hChild = ::GetWindow(hWnd, GW_CHILD); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
        if (!m_excluded.count(hChild))
            children.push_back(Window(hChild));
    window["children"] = std::move(children);
    return window;
}

json WindowTreeJson::TopLevelWindows() const
{
    json windows = json::array();
    for (HWND hWnd = ::GetWindow(GetDesktopWindow(), GW_CHILD); hWnd;
         hWnd = ::GetWindow(hWnd, GW_HWNDNEXT))
        if (!m_excluded.count(hWnd))
            windows.push_back(Window(hWnd));
    return windows;
}

}  // namespace workstation
