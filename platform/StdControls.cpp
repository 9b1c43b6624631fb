// The built-in control classes and the dialog class: how they answer their
// messages and what a user's input makes them send to their parent.

#include <algorithm>
#include <cstdint>

#include "platform/CRect.h"
#include "platform/CWnd.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"
#include "platform/WndInternal.h"

namespace {

bool Enabled(SWndRecord* pRec) { return pRec && !(pRec->dwStyle & WS_DISABLED); }

// ---- Button ----

void ClickButton(HWND hWnd) {
    // Looks the record up and tests it here because BM_CLICK and the release paths do not check
    // for a disabled button. One disabled between press and release therefore does not click.
    SWndRecord* pRec = AfxLookupWnd(hWnd);
    if (!Enabled(pRec)) return;
    // The automatic types update their own check state before the parent hears of the click, so a
    // BN_CLICKED handler that sends BM_GETCHECK reads the new state. Three-state boxes cycle 0, 1,
    // 2, 0; other types leave nCheck alone.
    DWORD dwType = pRec->dwStyle & BS_TYPEMASK;
    if (dwType == BS_AUTOCHECKBOX)
        pRec->ctl.nCheck = pRec->ctl.nCheck == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    else if (dwType == BS_AUTO3STATE)
        pRec->ctl.nCheck = (pRec->ctl.nCheck + 1) % 3;
    else if (dwType == BS_AUTORADIOBUTTON)
        pRec->ctl.nCheck = BST_CHECKED;
    pRec->bInvalid = true;
    AfxNotifyParent(hWnd, BN_CLICKED);
}

// ---- Edit ----

void EditNotifyChange(HWND hWnd) {
    // Called only after the new text is stored, so a parent that reads the control in either
    // handler sees the result of the edit.
    AfxNotifyParent(hWnd, EN_UPDATE);
    AfxNotifyParent(hWnd, EN_CHANGE);
}

// Brings the selection back inside the text, which may have become shorter since the offsets were
// set, and puts the ends in order. With 3 characters, 9..1 is clamped to 3..1 and then swapped to
// 1..3.
void ClampSel(SWndRecord* pRec) {
    int n = pRec->strText.GetLength();
    pRec->ctl.nSelStart = std::clamp(pRec->ctl.nSelStart, 0, n);
    pRec->ctl.nSelEnd = std::clamp(pRec->ctl.nSelEnd, 0, n);
    if (pRec->ctl.nSelStart > pRec->ctl.nSelEnd) std::swap(pRec->ctl.nSelStart, pRec->ctl.nSelEnd);
}

// Replaces the selection; false when the text limit leaves no room.
bool ReplaceSelection(SWndRecord* pRec, const CString& strNew) {
    ClampSel(pRec);
    const CString& str = pRec->strText;
    int nStart = pRec->ctl.nSelStart;
    int nEnd = pRec->ctl.nSelEnd;
    // Built completely before strText is assigned, since str refers to that same string. Replacing
    // 1..3 of "abcd" with "X" gives "aXd" and leaves the caret at 2.
    CString strResult = str.Left(nStart) + strNew + str.Mid(nEnd);
    // A limit of 0 or less means no limit. An empty replacement is always let through, so text
    // already longer than the limit can still be deleted.
    if (pRec->ctl.nLimit > 0 && strResult.GetLength() > pRec->ctl.nLimit && !strNew.IsEmpty()) return false;
    pRec->strText = strResult;
    pRec->ctl.nSelStart = pRec->ctl.nSelEnd = nStart + strNew.GetLength();
    pRec->bInvalid = true;
    return true;
}

// Handles one typed character. Input that is refused returns early, so the parent is notified only
// when an edit has gone through.
void EditChar(HWND hWnd, SWndRecord* pRec, WCHAR ch) {
    DWORD dwStyle = pRec->dwStyle;
    if ((dwStyle & ES_READONLY) || !Enabled(pRec)) return;
    ClampSel(pRec);
    if (ch == VK_BACK) {
        // With no selection, Backspace selects the character before the caret and then shares the
        // deletion path; at the start of the text there is nothing to delete and no notification.
        if (pRec->ctl.nSelStart == pRec->ctl.nSelEnd) {
            if (pRec->ctl.nSelStart == 0) return;
            pRec->ctl.nSelStart -= 1;
        }
        ReplaceSelection(pRec, CString());
    } else if (ch == u'\r') {
        // Enter is taken as text only when both styles are set, and it is stored as the two
        // characters CR LF, which both count towards the limit.
        if (!(dwStyle & ES_MULTILINE) || !(dwStyle & ES_WANTRETURN)) return;
        if (!ReplaceSelection(pRec, CString(u"\r\n"))) return;
    } else if (ch < 0x20) {
        return;
    } else {
        // The digit and case styles are applied here, to typed characters only; text set through
        // WM_SETTEXT or EM_REPLACESEL does not pass this point.
        if ((dwStyle & ES_NUMBER) && (ch < u'0' || ch > u'9')) return;
        CString strChar(ch);
        if (dwStyle & ES_UPPERCASE) strChar.MakeUpper();
        if (dwStyle & ES_LOWERCASE) strChar.MakeLower();
        if (!ReplaceSelection(pRec, strChar)) return;
    }
    EditNotifyChange(hWnd);
}

void EditKey(HWND hWnd, SWndRecord* pRec, UINT nKey) {
    ClampSel(pRec);
    int n = pRec->strText.GetLength();
    SCtlState& c = pRec->ctl;
    switch (nKey) {
    case VK_LEFT:
        c.nSelStart = c.nSelEnd = (c.nSelStart == c.nSelEnd) ? std::max(0, c.nSelStart - 1) : c.nSelStart;
        break;
    case VK_RIGHT: c.nSelStart = c.nSelEnd = (c.nSelStart == c.nSelEnd) ? std::min(n, c.nSelEnd + 1) : c.nSelEnd; break;
    case VK_HOME: c.nSelStart = c.nSelEnd = 0; break;
    case VK_END: c.nSelStart = c.nSelEnd = n; break;
    case VK_DELETE:
        if ((pRec->dwStyle & ES_READONLY) || !Enabled(pRec)) return;
        if (c.nSelStart == c.nSelEnd) {
            if (c.nSelEnd == n) return;
            c.nSelEnd += 1;
        }
        ReplaceSelection(pRec, CString());
        EditNotifyChange(hWnd);
        break;
    default: break;
    }
}

// ---- Trackbar ----

int TrackPosFromPoint(HWND hWnd, SWndRecord* pRec, LPARAM lParam) {
    CRect rc;
    CWnd::FromHandle(hWnd)->GetClientRect(&rc);
    bool bVert = (pRec->dwStyle & TBS_VERT) != 0;
    // The last client pixel is extent - 1, so that pixel maps to nMax. With a width of 201 and a
    // range of 0..100, x = 50 gives 50 * 100 / 200 = 25.
    int nSpan = (bVert ? rc.Height() : rc.Width()) - 1;
    int nAt = bVert ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
    SCtlState& c = pRec->ctl;
    // A client area of one pixel or less would otherwise make the divisor zero or negative.
    if (nSpan <= 0) return c.nMin;
    // Drag coordinates can lie outside the control; clamping them pins the thumb to the nearer
    // end.
    nAt = std::clamp(nAt, 0, nSpan);
    return c.nMin + MulDiv(nAt, c.nMax - c.nMin, nSpan);
}

void TrackSetPos(SWndRecord* pRec, int nPos) {
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. While nMin is 50 and nMax is 20, the position becomes 50.
    pRec->ctl.nPos = std::clamp(nPos, pRec->ctl.nMin, std::max(pRec->ctl.nMin, pRec->ctl.nMax));
    pRec->bInvalid = true;
}

void TrackNotify(HWND hWnd, UINT nCode) {
    // Reads the record afresh on each call, so the second of two notifications in a row does not
    // rely on a pointer taken before the parent's handler ran.
    const SWndRecord* pRec = AfxReadWnd(hWnd);
    if (!pRec || !(pRec->dwStyle & WS_CHILD)) return;
    bool bWithPos = nCode == TB_THUMBTRACK || nCode == TB_THUMBPOSITION;
    UINT nMsg = (pRec->dwStyle & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    // The position travels in the high word, so only its low 16 bits arrive; TBM_GETPOS returns
    // the full value.
    WPARAM wParam = MAKEWPARAM(nCode, bWithPos ? pRec->ctl.nPos : 0);
    ::SendMessage(pRec->hParent, nMsg, wParam, reinterpret_cast<LPARAM>(hWnd));
}

bool TrackKey(SWndRecord* pRec, UINT nKey, UINT* pCode) {
    SCtlState& c = pRec->ctl;
    switch (nKey) {
    case VK_LEFT:
    case VK_UP:
        TrackSetPos(pRec, c.nPos - c.nLine);
        *pCode = TB_LINEUP;
        return true;
    case VK_RIGHT:
    case VK_DOWN:
        TrackSetPos(pRec, c.nPos + c.nLine);
        *pCode = TB_LINEDOWN;
        return true;
    case VK_PRIOR:
        TrackSetPos(pRec, c.nPos - c.nPage);
        *pCode = TB_PAGEUP;
        return true;
    case VK_NEXT:
        TrackSetPos(pRec, c.nPos + c.nPage);
        *pCode = TB_PAGEDOWN;
        return true;
    case VK_HOME:
        TrackSetPos(pRec, c.nMin);
        *pCode = TB_TOP;
        return true;
    case VK_END:
        TrackSetPos(pRec, c.nMax);
        *pCode = TB_BOTTOM;
        return true;
    default: return false;
    }
}

// Must list the same keys as TrackKey, so that each key that moves the thumb on key down also
// sends TB_ENDTRACK on key up.
bool IsTrackKey(UINT nKey) {
    return nKey == VK_LEFT || nKey == VK_UP || nKey == VK_RIGHT || nKey == VK_DOWN || nKey == VK_PRIOR ||
           nKey == VK_NEXT || nKey == VK_HOME || nKey == VK_END;
}

}  // namespace

LRESULT AfxButtonProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    SWndRecord* pRec = AfxLookupWnd(hWnd);
    if (!pRec) return 0;
    switch (message) {
    case BM_CLICK: ClickButton(hWnd); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (Enabled(pRec)) pRec->ctl.bPressed = true;
        return 0;
    case WM_LBUTTONUP: {
        if (!pRec->ctl.bPressed) return 0;
        pRec->ctl.bPressed = false;
        CRect rc;
        CWnd::FromHandle(hWnd)->GetClientRect(&rc);
        if (rc.PtInRect(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)))) ClickButton(hWnd);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && Enabled(pRec)) pRec->ctl.bPressed = true;
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && pRec->ctl.bPressed) {
            pRec->ctl.bPressed = false;
            ClickButton(hWnd);
        }
        return 0;
    case BM_GETCHECK: return pRec->ctl.nCheck;
    case BM_SETCHECK:
        pRec->ctl.nCheck = static_cast<int>(wParam);
        pRec->bInvalid = true;
        return 0;
    case BM_GETSTATE: return pRec->ctl.nCheck | (pRec->ctl.bPressed ? BST_PUSHED : 0);
    case BM_SETSTYLE:
        pRec->dwStyle = (pRec->dwStyle & ~static_cast<DWORD>(0xFFFF)) | (static_cast<DWORD>(wParam) & 0xFFFF);
        return 0;
    default: return AfxDefWindowProc(hWnd, message, wParam, lParam);
    }
}

LRESULT AfxEditProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    SWndRecord* pRec = AfxLookupWnd(hWnd);
    if (!pRec) return 0;
    switch (message) {
    case WM_SETTEXT: {
        AfxDefWindowProc(hWnd, message, wParam, lParam);
        pRec->ctl.nSelStart = pRec->ctl.nSelEnd = pRec->strText.GetLength();
        return TRUE;
    }
    case WM_CHAR: EditChar(hWnd, pRec, static_cast<WCHAR>(wParam)); return 0;
    case WM_KEYDOWN: EditKey(hWnd, pRec, static_cast<UINT>(wParam)); return 0;
    case EM_SETSEL: {
        int nStart = static_cast<int>(static_cast<intptr_t>(wParam));
        int nEnd = static_cast<int>(lParam);
        int n = pRec->strText.GetLength();
        if (nStart == -1) {
            pRec->ctl.nSelStart = pRec->ctl.nSelEnd;
            return 0;
        }
        if (nEnd == -1) nEnd = n;
        pRec->ctl.nSelStart = nStart;
        pRec->ctl.nSelEnd = nEnd;
        ClampSel(pRec);
        return 0;
    }
    case EM_GETSEL:
        ClampSel(pRec);
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(pRec->ctl.nSelStart);
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(pRec->ctl.nSelEnd);
        return MAKELONG(pRec->ctl.nSelStart, pRec->ctl.nSelEnd);
    case EM_REPLACESEL:
        if (ReplaceSelection(pRec, CString(reinterpret_cast<LPCWSTR>(lParam)))) EditNotifyChange(hWnd);
        return 0;
    case EM_SETREADONLY:
        if (wParam)
            pRec->dwStyle |= ES_READONLY;
        else
            pRec->dwStyle &= ~static_cast<DWORD>(ES_READONLY);
        return TRUE;
    case EM_LIMITTEXT: pRec->ctl.nLimit = static_cast<int>(wParam); return 0;
    default: return AfxDefWindowProc(hWnd, message, wParam, lParam);
    }
}

LRESULT AfxStaticProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return AfxDefWindowProc(hWnd, message, wParam, lParam);
}

LRESULT AfxTrackbarProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    SWndRecord* pRec = AfxLookupWnd(hWnd);
    if (!pRec) return 0;
    SCtlState& c = pRec->ctl;
    switch (message) {
    case TBM_GETPOS: return c.nPos;
    case TBM_GETRANGEMIN: return c.nMin;
    case TBM_GETRANGEMAX: return c.nMax;
    case TBM_SETPOS: TrackSetPos(pRec, static_cast<int>(lParam)); return 0;
    case TBM_SETRANGE:
        c.nMin = static_cast<short>(LOWORD(lParam));
        c.nMax = static_cast<short>(HIWORD(lParam));
        TrackSetPos(pRec, c.nPos);
        return 0;
    case TBM_SETRANGEMIN:
        c.nMin = static_cast<int>(lParam);
        TrackSetPos(pRec, c.nPos);
        return 0;
    case TBM_SETRANGEMAX:
        c.nMax = static_cast<int>(lParam);
        TrackSetPos(pRec, c.nPos);
        return 0;
    case TBM_SETPAGESIZE: {
        int nOld = c.nPage;
        c.nPage = static_cast<int>(lParam);
        return nOld;
    }
    case TBM_GETPAGESIZE: return c.nPage;
    case TBM_SETLINESIZE: {
        int nOld = c.nLine;
        c.nLine = static_cast<int>(lParam);
        return nOld;
    }
    case TBM_GETLINESIZE: return c.nLine;
    case WM_KEYDOWN: {
        UINT nCode = 0;
        if (Enabled(pRec) && TrackKey(pRec, static_cast<UINT>(wParam), &nCode)) TrackNotify(hWnd, nCode);
        return 0;
    }
    case WM_KEYUP:
        if (Enabled(pRec) && IsTrackKey(static_cast<UINT>(wParam))) TrackNotify(hWnd, TB_ENDTRACK);
        return 0;
    case WM_LBUTTONDOWN:
        if (!Enabled(pRec)) return 0;
        c.bTracking = true;
        TrackSetPos(pRec, TrackPosFromPoint(hWnd, pRec, lParam));
        TrackNotify(hWnd, TB_THUMBTRACK);
        return 0;
    case WM_MOUSEMOVE:
        if (!c.bTracking) return 0;
        TrackSetPos(pRec, TrackPosFromPoint(hWnd, pRec, lParam));
        TrackNotify(hWnd, TB_THUMBTRACK);
        return 0;
    case WM_LBUTTONUP:
        if (!c.bTracking) return 0;
        c.bTracking = false;
        TrackSetPos(pRec, TrackPosFromPoint(hWnd, pRec, lParam));
        TrackNotify(hWnd, TB_THUMBPOSITION);
        TrackNotify(hWnd, TB_ENDTRACK);
        return 0;
    default: return AfxDefWindowProc(hWnd, message, wParam, lParam);
    }
}

LRESULT AfxDialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        // The close box acts as the Cancel command.
        ::SendMessage(hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                      reinterpret_cast<LPARAM>(::GetDlgItem(hWnd, IDCANCEL)));
        return 0;
    case WM_INITDIALOG: return TRUE;
    default: return AfxDefWindowProc(hWnd, message, wParam, lParam);
    }
}
