/*
 * Acts on windows in two ways. The button and edit helpers look a control up by id, ask CanReach,
 * and then send plain Windows messages; the list, slider, time and date helpers find the typed
 * control with FindControl and return what its own User method answers. Sent messages have been
 * handled by the time a helper returns, while PressKey and CloseWindow only queue theirs, so a
 * modal loop or Pump must run before their effect can be seen.
 */
#include "testhost/UserInput.h"

#include "host/KXControlUtil.h"
#include "platform/MessageQueue.h"

namespace testhost {

using namespace ns_KXCommCtrl;
using namespace ns_KXExWndCtrl;

// The host's controls decide the same way for what the user does on them.
bool CanReach(HWND hWnd)
{
    // The order matters: a null or destroyed handle is turned down before FromHandle has to make
    // an object of it.
    return hWnd && IsWindow(hWnd) && KXControlUtil::CanUserReach(CWnd::FromHandle(hWnd));
}

bool ClickButton(HWND hParent, int nID)
{
    // A missing id ends in false either way: the overload turns down both a null object and one
    // whose handle fails CanReach.
    return ClickButton(CWnd::FromHandle(::GetDlgItem(hParent, nID)));
}

bool ClickButton(CWnd* pButton)
{
    if (!pButton || !CanReach(pButton->m_hWnd))
        return false;
    CRect rc;
    pButton->GetClientRect(&rc);
    // Mouse messages carry client coordinates, so the middle is half the size: a 75 by 23 button
    // is hit at (37, 11).
    LPARAM lPoint = MAKELPARAM(rc.Width() / 2, rc.Height() / 2);
    ::SendMessage(pButton->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, lPoint);
    ::SendMessage(pButton->m_hWnd, WM_LBUTTONUP, 0, lPoint);
    return true;
}

bool TypeText(HWND hParent, int nID, const CString& text)
{
    HWND hEdit = ::GetDlgItem(hParent, nID);
    if (!CanReach(hEdit))
        return false;
    ::SendMessage(hEdit, EM_SETSEL, 0, -1);
    ::SendMessage(hEdit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.GetString()));
    return true;
}

CString TextOf(HWND hParent, int nID)
{
    // No CanReach here, so the text of a hidden or disabled control can be read too.
    return AfxGetWindowText(::GetDlgItem(hParent, nID));
}

bool ChooseListRow(HWND hParent, int nID, int nRow)
{
    CKXListCtrl* pList = FindControl<CKXListCtrl>(hParent, nID);
    // False means either that no child with this id has the right type or that the control itself
    // refused.
    return pList && pList->UserSelectRow(nRow);
}

bool MoveSlider(HWND hParent, int nID, int nPos)
{
    CKXSliderCtrl* pSlider = FindControl<CKXSliderCtrl>(hParent, nID);
    return pSlider && pSlider->UserSetPos(nPos);
}

bool ScrollSlider(HWND hParent, int nID, UINT nCode)
{
    CKXSliderCtrl* pSlider = FindControl<CKXSliderCtrl>(hParent, nID);
    return pSlider && pSlider->UserScroll(nCode);
}

bool SetTimeEdit(HWND hParent, int nID, double dSeconds)
{
    CKXTimeEdit* pEdit = FindControl<CKXTimeEdit>(hParent, nID);
    return pEdit && pEdit->UserSetTime(dSeconds);
}

bool TypeTime(HWND hParent, int nID, LPCWSTR text)
{
    CKXTimeEdit* pEdit = FindControl<CKXTimeEdit>(hParent, nID);
    return pEdit && pEdit->UserTypeTime(text);
}

bool SetDateEdit(HWND hParent, int nID, int nYear, int nMonth, int nDay)
{
    CKXDateCodeEdit* pEdit = FindControl<CKXDateCodeEdit>(hParent, nID);
    return pEdit && pEdit->UserSetDate(nYear, nMonth, nDay);
}

bool ClickTab(CKXTabCtrlWnd& tab, int nIndex)
{
    return tab.UserClickTab(nIndex) != FALSE;
}

void PressKey(HWND hWnd, UINT nVirtualKey)
{
    ::PostMessage(hWnd, WM_KEYDOWN, nVirtualKey, 1);
    ::PostMessage(hWnd, WM_KEYUP, nVirtualKey, 1);
}

void CloseWindow(HWND hWnd)
{
    ::PostMessage(hWnd, WM_CLOSE, 0, 0);
}

LRESULT DropItems(CWnd* pTarget, const std::vector<SDROPITEM>& items)
{
    // The payload lives on this stack frame and the message carries its address, so it has to be
    // sent, not posted.
    CKXDropItemArray arrItems;
    for (SDROPITEM item : items)
        arrItems.Add(item);
    SDROPINFO info{0, &arrItems};
    return pTarget->SendMessage(WM_CLIP_ITEM_DROP_TO_CURSOR, 0, reinterpret_cast<LPARAM>(&info));
}

LRESULT DropClip(CWnd* pTarget, const GUID& guid)
{
    SDROPITEM item{};
    item.guidItem = guid;
    item.dwItemType = KXDROPITEM_CLIP;
    return DropItems(pTarget, {item});
}

int Pump()
{
    return AfxPumpWaitingMessages();
}

}  // namespace testhost
