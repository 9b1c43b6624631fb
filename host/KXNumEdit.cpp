/*
 * Holds an integer clamped to a range and writes it as decimal text once the window exists.
 * Program and user changes both go through SetValue, but only UserSetValue notifies the parent.
 */
#include "host/KXNumEdit.h"

#include <algorithm>

#include "host/KXControlUtil.h"
#include "platform/AfxControls.h"
#include "platform/CObject.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

namespace ns_KXExWndCtrl {

IMPLEMENT_DYNAMIC(CKXNumEdit, CEdit)

CKXNumEdit::CKXNumEdit() = default;

CKXNumEdit::~CKXNumEdit() = default;

void CKXNumEdit::SetValue(int nValue) {
    m_nValue = std::clamp(nValue, m_nMin, m_nMax);
    if (m_hWnd) {
        CString strText;
        strText.Format(u"%d", m_nValue);
        SetWindowText(strText);
    }
}

void CKXNumEdit::SetRange(int nMin, int nMax) {
    // Swapped bounds are put in order, as std::clamp needs. With the value at 50, SetRange(10, 0)
    // gives the range 0 to 10 and the value 10.
    m_nMin = std::min(nMin, nMax);
    m_nMax = std::max(nMin, nMax);
    SetValue(m_nValue);
}

BOOL CKXNumEdit::UserSetValue(int nValue) {
    if (!KXControlUtil::CanUserReach(this)) return FALSE;
    SetValue(nValue);
    KXControlUtil::NotifyCommand(this, EN_CHANGE);
    return TRUE;
}

}  // namespace ns_KXExWndCtrl
