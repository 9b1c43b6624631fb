#pragma once

// Acting on the window tree as a user would, for integration tests. Every
// helper runs on the UI thread (the test's own thread) and refuses (returns
// false) when a user could not reach the control: it is missing, hidden or
// disabled, or a parent up to its top-level window is (the owner of a modal
// dialog is disabled while the dialog runs, and does not count).
//
// Modal dialogs: DoModal runs its own loop, so what the user does in the
// dialog is queued before DoModal is called, with RecordingHost::WhenModal:
//
//   host.WhenModal([](HWND hDlg) {
//       testhost::MoveSlider(hDlg, 6025, 877);
//       testhost::ClickButton(hDlg, IDOK);
//   });
//   INT_PTR result = dlg.DoModal();
//
// PressKey and CloseWindow post their messages, so inside WhenModal they
// reach the dialog through its loop like real input (Esc, the close box).

#include <vector>

#include "host/KXDateCodeEdit.h"
#include "host/KXDropInfo.h"
#include "host/KXListCtrl.h"
#include "host/KXSliderCtrl.h"
#include "host/KXTabCtrlWnd.h"
#include "host/KXTimeEdit.h"

namespace testhost {

// The control object of the first child nID of the window that is a T. A
// control made at run time over a hidden place holder shares the place
// holder's id, so the children with that id are searched in turn.
template <class T>
T* FindControl(HWND hParent, int nID)
{
    if (!hParent)
        return nullptr;
    for (HWND h = ::GetWindow(hParent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (::GetWindowLong(h, GWL_ID) != nID)
            continue;
        if (T* pCtrl = dynamic_cast<T*>(CWnd::FromHandlePermanent(h)))
            return pCtrl;
    }
    return nullptr;
}

bool CanReach(HWND hWnd);

// Buttons: a press and release of the mouse over the button.
bool ClickButton(HWND hParent, int nID);
bool ClickButton(CWnd* pButton);

// Edit boxes: selects everything and types the text over it.
bool TypeText(HWND hParent, int nID, const CString& text);
CString TextOf(HWND hParent, int nID);

// Host controls found by id under the parent.
bool ChooseListRow(HWND hParent, int nID, int nRow);
bool MoveSlider(HWND hParent, int nID, int nPos);
bool ScrollSlider(HWND hParent, int nID, UINT nCode);
bool SetTimeEdit(HWND hParent, int nID, double dSeconds);
bool TypeTime(HWND hParent, int nID, LPCWSTR text);
bool SetDateEdit(HWND hParent, int nID, int nYear, int nMonth, int nDay);
bool ClickTab(ns_KXExWndCtrl::CKXTabCtrlWnd& tab, int nIndex);

// Posted input: a key press (WM_KEYDOWN, then WM_KEYUP) to the window, and
// the caption's close box (WM_CLOSE).
void PressKey(HWND hWnd, UINT nVirtualKey);
void CloseWindow(HWND hWnd);

// Drags items onto the window and drops them: sends
// WM_CLIP_ITEM_DROP_TO_CURSOR with a payload of these items (valid during the
// call) and returns the window's answer. DropClip drops one clip.
LRESULT DropItems(CWnd* pTarget, const std::vector<SDROPITEM>& items);
LRESULT DropClip(CWnd* pTarget, const GUID& guid);

// Handles what is queued (posted input, pending paints) on the UI thread.
int Pump();

}  // namespace testhost
