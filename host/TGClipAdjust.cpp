/*
 * Holds a borrowed clip with a play position and two marks. The members that change this state end
 * in Changed, which rewrites the window text and then runs the change hook. GetCurClipData and
 * SetInOutPoint also announce themselves to the host call listener.
 */
#include "host/TGClipAdjust.h"
#include "host/KXControlUtil.h"

#include <algorithm>

#include "host/KXHostCall.h"
#include "platform/CObject.h"
#include "platform/CString.h"
#include "platform/CWnd.h"
#include "platform/WinTypes.h"

IMPLEMENT_DYNAMIC(CTGClipAdjust, CWnd)

CTGClipAdjust::CTGClipAdjust() = default;

BOOL CTGClipAdjust::CreateClipAdjust(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    if (!CWnd::Create(KXControlUtil::ControlClass(u"TGClipAdjust"), u"", dwStyle, rect, pParentWnd, nID)) return FALSE;
    // Shows state set before the window existed; this also runs the change hook.
    Changed();
    return TRUE;
}

CTGClipAdjust::~CTGClipAdjust() = default;

HRESULT CTGClipAdjust::Announce(KX_HOST_CALL enumCall, int nInPoint, int nOutPoint) const {
    SKXHostCall call;
    call.enumCall = enumCall;
    call.guidClip = m_pClip ? m_pClip->GetGUID() : GUID_NULL;
    call.pObject = this;
    call.nArg1 = nInPoint;
    call.nArg2 = nOutPoint;
    return KXAnnounceHostCall(call);
}

NLE_KXIMPORTCLASS::CKXNleClip* CTGClipAdjust::GetCurClipData(int& nInPoint, int& nOutPoint) {
    nInPoint = m_nMarkIn;
    nOutPoint = m_nMarkOut;
    Announce(KXCALL_GETCURCLIPDATA, nInPoint, nOutPoint);
    return m_pClip;
}

void CTGClipAdjust::SetInOutPoint(int nInPoint, int nOutPoint) {
    // A nonzero result refuses the call: points and position stay, and no change is reported.
    // GetCurClipData ignores the result.
    if (Announce(KXCALL_SETINOUTPOINT, nInPoint, nOutPoint)) return;
    m_nMarkIn = nInPoint;
    m_nMarkOut = nOutPoint;
    // With length 100, an in point of 40 moves the position there, while -1 or 101 leaves it.
    if (nInPoint >= 0 && nInPoint <= m_nLength) m_nPosition = nInPoint;
    Changed();
}

void CTGClipAdjust::SetClip(NLE_KXIMPORTCLASS::CKXNleClip* pClip, int nLength) {
    m_pClip = pClip;
    m_nLength = std::max(nLength, 0);
    m_nPosition = 0;
    m_nMarkIn = -1;
    m_nMarkOut = -1;
    Changed();
}

void CTGClipAdjust::SetPosition(int nFrame) {
    m_nPosition = std::clamp(nFrame, 0, m_nLength);
    Changed();
}

void CTGClipAdjust::MarkIn() { SetMarkIn(m_nPosition); }

void CTGClipAdjust::MarkOut() { SetMarkOut(m_nPosition); }

void CTGClipAdjust::SetMarkIn(int nFrame) {
    // Marks are stored as given, neither clamped to the clip nor ordered against each other.
    m_nMarkIn = nFrame;
    Changed();
}

void CTGClipAdjust::SetMarkOut(int nFrame) {
    m_nMarkOut = nFrame;
    Changed();
}

void CTGClipAdjust::ClearMarks() {
    m_nMarkIn = -1;
    m_nMarkOut = -1;
    Changed();
}

void CTGClipAdjust::Changed() {
    if (m_hWnd) {
        CString strText;
        strText.Format(u"%s pos=%d in=%d out=%d len=%d", m_pClip ? m_pClip->GetName().GetString() : u"", m_nPosition,
                       m_nMarkIn, m_nMarkOut, m_nLength);
        SetWindowText(strText);
    }
    // Runs last, with or without a window. A hook that calls one of the setters unconditionally
    // would recurse without end.
    if (m_hookChange) m_hookChange();
}
