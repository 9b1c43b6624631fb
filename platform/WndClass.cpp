/*
 * Holds the process-wide table of window classes and finds them by name without regard to ASCII
 * case. The table is created with its built-in classes on first use; later registrations append to
 * it, and entries are not removed. Registration takes the table's mutex, searches by folded key
 * and adds only when nothing was found, so one lock has to span both steps. Pointers to entries
 * and their names are handed out beyond the lock, which relies on an entry staying unmoved and
 * unchanged once added.
 */
#include "platform/WndClass.h"

#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/CString.h"
#include "platform/CWnd.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"
#include "platform/WndInternal.h"

namespace {

// strKey is strName folded for comparison; strName keeps the spelling first registered, and
// wc.lpszClassName points into it.
struct SClassEntry {
    CString strName;
    CString strKey;
    WNDCLASS wc;
};

// Lowers A to Z only, so "Edit" and "EDIT" both become "edit" while letters outside ASCII stay
// distinct by case.
CString FoldCase(LPCWSTR psz) {
    CString str(psz);
    for (int i = 0; i < str.GetLength(); ++i) {
        WCHAR ch = str[i];
        if (ch >= u'A' && ch <= u'Z') str.SetAt(i, static_cast<WCHAR>(ch - u'A' + u'a'));
    }
    return str;
}

struct SClassTable {
    std::mutex mutex;
    std::deque<SClassEntry> entries;  // stable element addresses

    SClassEntry* Find(LPCWSTR pszName) {
        CString strKey = FoldCase(pszName);
        for (auto& e : entries)
            if (e.strKey == strKey) return &e;
        return nullptr;
    }

    SClassEntry* Add(LPCWSTR pszName, const WNDCLASS& wc) {
        entries.push_back(SClassEntry{CString(pszName), FoldCase(pszName), wc});
        SClassEntry& e = entries.back();
        // The caller's string may be a local that dies after the call, so the name must point at
        // the stored entry's own copy. This can be set only once the entry is in its final place.
        e.wc.lpszClassName = e.strName.GetString();
        return &e;
    }
};

SClassTable& Classes() {
    // The built-in classes are added without the mutex because the language lets no other thread
    // past a local static until it is initialised. The table is not deleted, which keeps returned
    // names valid.
    static SClassTable* pTable = [] {
        auto* p = new SClassTable;
        auto add = [p](LPCWSTR name, UINT style, WNDPROC proc) {
            WNDCLASS wc{};
            wc.style = style;
            wc.lpfnWndProc = proc;
            // LoadCursor must not use the class table, or it would re-enter this initialisation.
            wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
            p->Add(name, wc);
        };
        add(u"Button", CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW, AfxButtonProc);
        add(u"Edit", CS_DBLCLKS | CS_PARENTDC, AfxEditProc);
        add(u"Static", CS_DBLCLKS | CS_PARENTDC, AfxStaticProc);
        add(TRACKBAR_CLASS, CS_DBLCLKS | CS_GLOBALCLASS, AfxTrackbarProc);
        add(u"#32770", CS_DBLCLKS | CS_SAVEBITS, AfxDialogProc);
        add(u"AfxWnd", CS_DBLCLKS, AfxDefWindowProc);
        add(u"AfxFrameOrView", CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, AfxDefWindowProc);
        return p;
    }();
    return *pTable;
}

}  // namespace

const WNDCLASS* AfxLookupClass(LPCWSTR lpszClassName) {
    if (!lpszClassName || IS_INTRESOURCE(lpszClassName)) return nullptr;
    SClassTable& table = Classes();
    std::lock_guard lock(table.mutex);
    SClassEntry* p = table.Find(lpszClassName);
    return p ? &p->wc : nullptr;
}

LPCWSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
    CString strName;
    // The properties form the name, so equal requests meet in one entry: style 8 with no handles
    // gives "Afx:8:0:0:0".
    strName.Format(u"Afx:%x:%x:%x:%x", nClassStyle, static_cast<UINT>(reinterpret_cast<uintptr_t>(hCursor)),
                   static_cast<UINT>(reinterpret_cast<uintptr_t>(hbrBackground)),
                   static_cast<UINT>(reinterpret_cast<uintptr_t>(hIcon)));
    SClassTable& table = Classes();
    std::lock_guard lock(table.mutex);
    if (SClassEntry* p = table.Find(strName)) return p->strName.GetString();
    WNDCLASS wc{};
    wc.style = nClassStyle;
    wc.lpfnWndProc = AfxDefWindowProc;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.hIcon = hIcon;
    return table.Add(strName, wc)->strName.GetString();
}

WORD RegisterClass(const WNDCLASS* lpWndClass) {
    if (!lpWndClass || !lpWndClass->lpszClassName || IS_INTRESOURCE(lpWndClass->lpszClassName)) return 0;
    SClassTable& table = Classes();
    std::lock_guard lock(table.mutex);
    if (table.Find(lpWndClass->lpszClassName)) return 0;
    WNDCLASS wc = *lpWndClass;
    if (!wc.lpfnWndProc) wc.lpfnWndProc = AfxDefWindowProc;
    table.Add(lpWndClass->lpszClassName, wc);
    // The value comes from the table size after adding: with the seven built-in classes and one
    // new one it is 0xC008.
    return static_cast<WORD>(0xC000 + table.entries.size());
}

BOOL GetClassInfo(HINSTANCE, LPCWSTR lpszClassName, WNDCLASS* lpWndClass) {
    const WNDCLASS* p = AfxLookupClass(lpszClassName);
    if (!p || !lpWndClass) return FALSE;
    *lpWndClass = *p;
    return TRUE;
}

HCURSOR LoadCursor(HINSTANCE, LPCWSTR lpCursorName) {
    if (!lpCursorName || !IS_INTRESOURCE(lpCursorName)) return nullptr;
    // Standard cursors: a fixed handle per resource number.
    return reinterpret_cast<HCURSOR>(0x10000 + reinterpret_cast<uintptr_t>(lpCursorName));
}
