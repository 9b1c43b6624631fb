/*
 * Walks the desktop's windows depth first and keeps one JSON object text for each, reusing what it
 * read of windows that have not changed. ListWindow decides whether ReadWindow must run again, and
 * CommonText builds the members that an added kind's describe may extend. The flat list that
 * results points into m_remembered, so it must be used before the next listing, Forget,
 * AddControlKind or Exclude. WriteTree rebuilds the nesting from that list by the child counts
 * alone.
 */
#include "workstation/desk/WindowTreeJson.h"

#include "platform/CDC.h"
#include "platform/CDialog.h"
#include "platform/CFont.h"
#include "platform/CFrameWnd.h"
#include "platform/CObject.h"
#include "platform/CRect.h"
#include "platform/CWnd.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"
#include "workstation/desk/DeskControlKind.h"
#include "workstation/text/JsonText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::desk {

using nlohmann::json;

namespace {

void WriteRect(text::JsonText& out, const RECT& rect)
{
    out.BeginArray().Number(rect.left).Number(rect.top).Number(rect.right).Number(rect.bottom).EndArray();
}

// A dialog's font, as its template names it: the page draws the dialog in that face where
// the machine has it.
void DescribeFont(HWND hWnd, text::JsonText& out)
{
    LOGFONT font{};
    const auto hFont = reinterpret_cast<HFONT>(::SendMessage(hWnd, WM_GETFONT, 0, 0));
    // WM_GETFONT gives null for a window that uses the system font; the member is then left out
    // rather than written empty.
    if (!hFont || ::GetObject(hFont, sizeof font, &font) == 0)
        return;
    // The sign of lfHeight only tells character height from cell height, so it is dropped: -12 and
    // 12 are both written as 12.
    out.Key("font")
        .BeginObject()
        .Key("face")
        .String(std::u16string_view(font.lfFaceName))
        .Key("height")
        .Number(font.lfHeight < 0 ? -font.lfHeight : font.lfHeight)
        .EndObject();
}

void DescribeSlider(HWND hWnd, text::JsonText& out)
{
    auto get = [hWnd](UINT message) { return static_cast<int>(::SendMessage(hWnd, message, 0, 0)); };
    out.Key("slider").BeginObject();
    out.Key("min").Number(get(TBM_GETRANGEMIN)).Key("max").Number(get(TBM_GETRANGEMAX));
    out.Key("pos").Number(get(TBM_GETPOS)).Key("page").Number(get(TBM_GETPAGESIZE));
    out.Key("line").Number(get(TBM_GETLINESIZE));
    out.EndObject();
}

}  // namespace

void WindowTreeJson::AddControlKind(DeskControlKind kind)
{
    m_kinds.push_back(std::move(kind));
    // The remembered entries point at elements of m_kinds, which push_back may move, and the new
    // kind may claim windows already read as something else.
    m_remembered.clear();
}

void WindowTreeJson::Exclude(HWND hWnd)
{
    m_excluded.insert(hWnd);
    // Remembered child lists were filtered with the old set; an unchanged parent would go on
    // listing the excluded child.
    m_remembered.clear();
}

json WindowTreeJson::HandleJson(HWND hWnd)
{
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(hWnd));
}

HWND WindowTreeJson::HandleFromJson(const json& value)
{
    // A value that is not a number, such as a string or null, makes get throw.
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value.get<std::uint64_t>()));
}

std::string WindowTreeJson::ClassOf(HWND hWnd)
{
    // Looks only for an object already attached to the handle: a temporary one made for the lookup
    // would report CWnd, not the window's class.
    if (CWnd* pWnd = CWnd::FromHandlePermanent(hWnd))
        return pWnd->GetRuntimeClass()->m_lpszClassName;
    return AfxGetClassName(hWnd).ToUtf8();
}

void WindowTreeJson::WriteBackground(text::JsonText& out, HWND hWnd)
{
    COLORREF color = 0;
    if (!AfxGetWindowFirstFill(hWnd, color)) {
        out.Null();
        return;
    }
    char text[8];
    // The red byte is the lowest in a COLORREF, so 0x00332211 becomes #112233. Seven characters
    // and the terminator fill text exactly.
    std::snprintf(text, sizeof(text), "#%02x%02x%02x", GetRValue(color), GetGValue(color), GetBValue(color));
    out.String(std::string_view(text, 7));
}

const DeskControlKind* WindowTreeJson::FindKind(HWND hWnd) const
{
    // The first match wins. A kind added without matches is passed over here and is reached only
    // through KindNamed.
    for (const DeskControlKind& kind : m_kinds)
        if (kind.matches && kind.matches(hWnd))
            return &kind;
    return nullptr;
}

const DeskControlKind* WindowTreeJson::KindNamed(std::string_view kind) const
{
    for (const DeskControlKind& added : m_kinds)
        if (added.kind == kind)
            return &added;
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
    // A window's kind follows from what the window layer keeps of it: what the last listing
    // read holds while the window did not change since.
    if (const auto it = m_remembered.find(hWnd);
        it != m_remembered.end() && it->second.change != 0 && it->second.change == AfxGetWindowChange(hWnd))
        return it->second.kind;
    // The result is not stored; only a listing fills the memory.
    return KindOf(hWnd, FindKind(hWnd));
}

// The order of the tests decides: an added kind comes before the window class, and the caption is
// asked last. A captioned top-level window of class #32770 is therefore a dialog, not a frame.
std::string WindowTreeJson::KindOf(HWND hWnd, const DeskControlKind* added) const
{
    if (added)
        return added->kind;
    // Window class names compare without regard to ASCII case.
    CString name = AfxGetClassName(hWnd);
    name.MakeLower();
    static const std::pair<const char16_t*, const char*> kFrameworkKinds[] = {
        {u"button", "button"},
        {u"edit", "edit"},
        {u"static", "static"},
        {u"#32770", "dialog"},
    };
    for (const auto& [className, kind] : kFrameworkKinds)
        if (name == className)
            return kind;
    // Lowered as well, because name is already in lower case and the comparison is exact.
    static const CString kTrackbar = CString(TRACKBAR_CLASS).MakeLower();
    if (name == kTrackbar)
        return "slider";
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (name == u"afxframeorview" || (pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd))))
        return "frame";
    if (pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CDialog)))
        return "dialog";
    // A top-level window with a caption is a frame to the user, whatever its class.
    if (IsTopLevel(hWnd) && (::GetWindowLong(hWnd, GWL_STYLE) & WS_CAPTION) == WS_CAPTION)
        return "frame";
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME; a window with only a border fails the
    // test above and ends here.
    return "other";
}

std::string WindowTreeJson::CommonText(HWND hWnd, const std::string& kind) const
{
    const auto style = static_cast<DWORD>(::GetWindowLong(hWnd, GWL_STYLE));
    CRect rect = AfxGetWindowPlacementRect(hWnd);
    CRect client;
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    pWnd->GetClientRect(&client);
    // For a top-level window the screen rectangle replaces the placement.
    if (IsTopLevel(hWnd))
        pWnd->GetWindowRect(&rect);

    text::JsonText out;
    out.Reserve(256);
    out.BeginObject();
    out.Key("hwnd").Number(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(hWnd)));
    out.Key("class").String(ClassOf(hWnd));
    out.Key("kind").String(kind);
    out.Key("id").Number(pWnd->GetDlgCtrlID());
    out.Key("text").String(TextView(AfxGetWindowText(hWnd)));
    out.Key("rect");
    WriteRect(out, rect);
    out.Key("client");
    WriteRect(out, client);
    out.Key("style").Number(style);
    // IsWindowVisible asks the ancestors too, so this member goes out of date when a parent is
    // shown or hidden; ListWindow checks for that.
    out.Key("visible").Bool(::IsWindowVisible(hWnd) != FALSE);
    out.Key("enabled").Bool(::IsWindowEnabled(hWnd) != FALSE);
    out.Key("background");
    WriteBackground(out, hWnd);
    if (kind == "edit") {
        out.Key("readOnly").Bool((style & ES_READONLY) != 0);
        out.Key("multiline").Bool((style & ES_MULTILINE) != 0);
    } else if (kind == "slider") {
        DescribeSlider(hWnd, out);
    } else if (kind == "dialog" && IsTopLevel(hWnd)) {
        DescribeFont(hWnd, out);
    }
    // Left open: an added kind's members follow.
    return out.Take();
}

void WindowTreeJson::ReadWindow(HWND hWnd, Remembered& window) const
{
    window.added = FindKind(hWnd);
    window.kind = KindOf(hWnd, window.added);
    window.common = CommonText(hWnd, window.kind);
    // The window's own bit is kept apart from the visibility it ends up with. Take a child read
    // with both true whose parent is then hidden: ListWindow compares true with (false && true),
    // finds a difference and reads the child again.
    window.ownVisible = (::GetWindowLong(hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
    window.visible = ::IsWindowVisible(hWnd) != FALSE;
    window.children.clear();
    for (HWND hChild = ::GetWindow(hWnd, GW_CHILD); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
        if (!m_excluded.count(hChild))
            window.children.push_back(hChild);
    window.self.clear();
}

void WindowTreeJson::ListWindow(HWND hWnd, bool parentVisible, bool remember, std::vector<DeskWindowText>& windows,
                                std::vector<HWND>& contentWindows)
{
    // A window not seen before gets a new entry whose change is 0, which forces the reading below.
    Remembered& window = m_remembered[hWnd];
    window.listing = m_listing;
    // Shown or hidden with an ancestor, a window changes without being touched itself.
    bool changed = !remember || window.change == 0 || window.change != AfxGetWindowChange(hWnd) ||
                   window.visible != (parentVisible && window.ownVisible);
    if (changed)
        ReadWindow(hWnd, window);
    const DeskControlKind* added = window.added;
    if (added && added->describe) {
        // The added members are written at every listing and compared as text. With common {"id":5
        // and own "rows":3 the result is {"id":5,"rows":3}; if self already holds that, the window
        // does not count as changed on their account.
        text::JsonText own;
        added->describe(hWnd, own);
        m_scratch.assign(window.common);
        if (!own.Text().empty())
            m_scratch.append(",").append(own.Text());
        m_scratch += '}';
        if (m_scratch != window.self) {
            // Swapping leaves the old text's buffer in m_scratch for the next window to reuse.
            window.self.swap(m_scratch);
            changed = true;
        }
    } else if (changed) {
        window.self = window.common + '}';
    }
    if (added && added->content)
        contentWindows.push_back(hWnd);
    // Taken after the reading: a reading that counts as a change (a message the control
    // takes) is not taken for one next time.
    if (changed || added)
        window.change = remember ? AfxGetWindowChange(hWnd) : 0;

    windows.push_back({hWnd, &window.self, window.children.size(), changed});
    // Listing a child changes only the child's memory (whose elements stay where they are).
    for (HWND hChild : window.children)
        ListWindow(hChild, window.visible, remember, windows, contentWindows);
}

void WindowTreeJson::ListTopLevelWindows(HWND hSkip, bool remember, std::vector<DeskWindowText>& windows,
                                         std::vector<HWND>& contentWindows)
{
    // ListWindow stamps this number on each entry it visits. If 10 windows are remembered and 8
    // were listed, the sizes differ and the 2 with an older number are erased. The windows list
    // must come in empty for that comparison to hold.
    ++m_listing;
    // The walk follows the Z order, so raising a window can reorder the list. Top-level windows
    // start with parentVisible true, as no ancestor can hide them.
    for (HWND hWnd = ::GetWindow(GetDesktopWindow(), GW_CHILD); hWnd; hWnd = ::GetWindow(hWnd, GW_HWNDNEXT))
        if (hWnd != hSkip && !m_excluded.count(hWnd))
            ListWindow(hWnd, true, remember, windows, contentWindows);
    // Windows that went away are forgotten.
    if (m_remembered.size() != windows.size())
        std::erase_if(m_remembered, [this](const auto& entry) { return entry.second.listing != m_listing; });
}

namespace {

// Appends the window at `at` with its children nested; returns the index after its last one.
std::size_t AppendNested(std::string& text, const std::vector<DeskWindowText>& windows, std::size_t at)
{
    const DeskWindowText& window = windows[at];
    // The window's own object, reopened for its children.
    const std::string_view self(window.self->data(), window.self->size() - 1);
    text += self;
    // An object without members leaves just the opening brace, which must not be followed by a
    // comma.
    text += self.size() > 1 ? ",\"children\":[" : "\"children\":[";
    // Each call returns where the next sibling starts. For A (2 children), B (1), C (0), D (0),
    // the call for A starts B at 1; B takes C at 2 and returns 3, so D is read as A's second child
    // and A returns 4.
    std::size_t next = at + 1;
    for (std::size_t i = 0; i < window.children; ++i) {
        if (i > 0)
            text += ',';
        next = AppendNested(text, windows, next);
    }
    text += "]}";
    return next;
}

}  // namespace

void WindowTreeJson::WriteTree(text::JsonText& out, const std::vector<DeskWindowText>& windows)
{
    // Two bytes are for the outer brackets. Nesting adds at most 15 per window: 13 to open the
    // children and 2 to close them, less the brace cut off, plus a separating comma. The 16
    // therefore covers it without reallocating.
    std::size_t bytes = 2;
    for (const DeskWindowText& window : windows)
        bytes += window.self->size() + 16;
    std::string text;
    text.reserve(bytes);
    text += '[';
    // AppendNested consumes a whole subtree, so each pass starts at a top-level window.
    for (std::size_t at = 0; at < windows.size();) {
        if (at > 0)
            text += ',';
        at = AppendNested(text, windows, at);
    }
    text += ']';
    out.Raw(text);
}

bool WindowTreeJson::SameShape(const std::vector<DeskWindowText>& a, const std::vector<DeskWindowText>& b)
{
    // Handles and child counts in depth-first order fix the nesting completely, so no tree has to
    // be built. Lists of different length compare unequal, and differing texts are ignored.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const DeskWindowText& x, const DeskWindowText& y) {
        return x.hWnd == y.hWnd && x.children == y.children;
    });
}

}  // namespace workstation::desk
