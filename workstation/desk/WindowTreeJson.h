#pragma once
// The window tree as the desk's JSON: one object per window with its class, kind, id, text,
// rectangles, style, visibility, enabled state, background, the state of the control it is,
// and its children. Read on the UI thread, written as text straight away (JsonText).
//
// Buttons, edits, statics, sliders, dialogs and frames are the framework's own; other kinds of
// control (the host's tab strip, list, time and date edits) are described by the kinds added
// with AddControlKind, tried in the order they were added. Every kind that takes events is
// added, the framework's own too (without matches: the tree knows them by window class).
//
// A kind may keep its content out of the tree (a list's rows): the tree then names the window
// among the content windows, and the desk sends that content as a part of its own, read again
// only when the kind's revision of it has grown.
//
// A listing remembers each window's text and reads it again only when the window layer says
// the window changed (AfxGetWindowChange) or it is shown or hidden with an ancestor; the
// members an added kind writes are the host's, changed unseen by the window layer, so they
// are written again every time.

#include "platform/CString.h"
#include "platform/CWnd.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"
#include "workstation/desk/DeskControlKind.h"
#include "workstation/text/JsonText.h"

#include <cstddef>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace workstation::desk {

inline std::u16string_view TextView(const CString& text)
{
    return {text.GetString(), static_cast<std::size_t>(text.GetLength())};
}

// One window as the desk shows it: its own members as a JSON object without its children
// (kept by the tree until its next listing), and the number of children that follow it in a
// depth-first list.
struct DeskWindowText {
    HWND hWnd = nullptr;
    const std::string* self = nullptr;
    std::size_t children = 0;
    bool changed = true;  // the text may differ from the last listing's
};

class WindowTreeJson {
public:
    void AddControlKind(DeskControlKind kind);
    // Windows of the host's own that the desk shows otherwise (or not at all).
    void Exclude(HWND hWnd);

    // Lists the top-level windows (children of the desktop) that are neither excluded nor
    // hSkip, each followed by its children, depth first; adds the windows whose kind keeps
    // content of its own to contentWindows. remember false: every window is read afresh and
    // nothing is kept for the next listing (inside a modal loop, where the code below the
    // loop may be half way through changing a window).
    void ListTopLevelWindows(HWND hSkip, bool remember, std::vector<DeskWindowText>& windows,
                             std::vector<HWND>& contentWindows);
    // The next listing reads every window afresh.
    void Forget() { m_remembered.clear(); }
    // The array of top-level windows of such a list, each with its "children" nested in it.
    static void WriteTree(text::JsonText& out, const std::vector<DeskWindowText>& windows);
    // Whether two such lists have the same shape (which window holds which).
    static bool SameShape(const std::vector<DeskWindowText>& a, const std::vector<DeskWindowText>& b);

    // "button", "edit", "static", "slider", "dialog", "frame", an added kind, or "other".
    std::string KindOf(HWND hWnd) const;
    // The kind that was added for the window, or null.
    const DeskControlKind* FindKind(HWND hWnd) const;
    // The kind added under that name ("button", "tab", ...), or null.
    const DeskControlKind* KindNamed(std::string_view kind) const;
    // Whether the window is in the list: neither it nor an ancestor is excluded.
    bool Shows(HWND hWnd) const;
    // The window that holds hWnd in the tree: its parent for a child window, null for a
    // top-level one (whose GetParent is its owner).
    static HWND TreeParent(HWND hWnd);
    static bool IsTopLevel(HWND hWnd) { return ::IsWindow(hWnd) && !TreeParent(hWnd); }
    // Whether hWnd is hAncestor or lies below it.
    static bool IsWithin(HWND hAncestor, HWND hWnd);

    // The C++ class of the window's object, or its window class when it has none.
    static std::string ClassOf(HWND hWnd);
    static nlohmann::json HandleJson(HWND hWnd);
    static HWND HandleFromJson(const nlohmann::json& value);
    // "#rrggbb" of the first fill the window's last paint drew, or null.
    static void WriteBackground(text::JsonText& out, HWND hWnd);

private:
    // What the last listing read of a window.
    struct Remembered {
        UINT64 change = 0;        // AfxGetWindowChange after the reading; 0: read again
        bool visible = false;     // shown with all its ancestors
        bool ownVisible = false;  // WS_VISIBLE of its own
        const DeskControlKind* added = nullptr;
        std::string kind;
        std::string common;  // the object without the added kind's members and "}"
        std::string self;
        std::vector<HWND> children;  // the ones listed
        std::uint64_t listing = 0;
    };

    void ListWindow(HWND hWnd, bool parentVisible, bool remember, std::vector<DeskWindowText>& windows,
                    std::vector<HWND>& contentWindows);
    void ReadWindow(HWND hWnd, Remembered& window) const;
    std::string CommonText(HWND hWnd, const std::string& kind) const;
    std::string KindOf(HWND hWnd, const DeskControlKind* added) const;

    std::vector<DeskControlKind> m_kinds;
    std::set<HWND> m_excluded;
    std::unordered_map<HWND, Remembered> m_remembered;
    std::string m_scratch;
    std::uint64_t m_listing = 0;
};

}  // namespace workstation::desk
