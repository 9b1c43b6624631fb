/*
 * Keeps an ordered log of two storyboard messages and owns at most one storyboard. The message map
 * leads to two handlers that append to the log; the clip handler also copies the record and hands
 * it to the storyboard when there is one. NewStoryBoard must come first for clips to reach a
 * storyboard, otherwise they are only logged.
 */
#include "host/KXStoryBoardMainFrame.h"
#include "host/KXControlUtil.h"
#include "host/KXFrameWnd.h"
#include "host/KXStoryBoardClip.h"
#include "host/KXStoryBoardData.h"
#include "platform/AfxMsgMap.h"
#include "platform/CObject.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CKXStoryBoardMainFrame, ns_KXCommCtrl::CKXFrameWnd)

BEGIN_MESSAGE_MAP(CKXStoryBoardMainFrame, ns_KXCommCtrl::CKXFrameWnd)
    ON_MESSAGE(KXSTORYBOARD_SETPLAYEND, &CKXStoryBoardMainFrame::OnSetPlayEnd)
    ON_MESSAGE(KXSTORYBOARD_ADDCLIP, &CKXStoryBoardMainFrame::OnAddClip)
END_MESSAGE_MAP()

CKXStoryBoardMainFrame::CKXStoryBoardMainFrame() = default;

CKXStoryBoardMainFrame::~CKXStoryBoardMainFrame() {
    // The window goes while this object is still whole, so messages sent during its destruction
    // still find their handlers and members.
    if (m_hWnd) DestroyWindow();
}

BOOL CKXStoryBoardMainFrame::CreateFrame(LPCWSTR lpszTitle) {
    return CreateEx(0, KXControlUtil::ControlClass(u"KXStoryBoardMainFrame"), lpszTitle,
                    WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 640, 240, nullptr, nullptr);
}

NLE_KXSTORYBOARDDATA::CKXStoryBoardData* CKXStoryBoardMainFrame::GetActivateStoryBoardData() {
    return m_data ? &*m_data : nullptr;
}

void CKXStoryBoardMainFrame::NewStoryBoard(int nPlayMin, int nPlayMax) {
    // emplace destroys an earlier storyboard with its clips, so the new one starts empty.
    m_data.emplace();
    m_data->SetPlayMinMax(nPlayMin, nPlayMax);
}

void CKXStoryBoardMainFrame::CloseStoryBoard() { m_data.reset(); }

LRESULT CKXStoryBoardMainFrame::OnSetPlayEnd(WPARAM wParam, LPARAM lParam) {
    SKXStoryBoardMessage msg;
    msg.nMessage = KXSTORYBOARD_SETPLAYEND;
    msg.wParam = wParam;
    msg.lParam = lParam;
    m_arrMessages.push_back(msg);
    return 0;
}

LRESULT CKXStoryBoardMainFrame::OnAddClip(WPARAM wParam, LPARAM lParam) {
    SKXStoryBoardMessage msg;
    msg.nMessage = KXSTORYBOARD_ADDCLIP;
    msg.wParam = wParam;
    msg.lParam = lParam;
    if (wParam) {
        // The logged wParam keeps the sender's address, so later readers must use msg.record
        // instead.
        std::memcpy(&msg.record, reinterpret_cast<const void*>(wParam), sizeof msg.record);
        msg.bHasRecord = true;
        if (m_data) m_data->AddClip(msg.record);
    }
    m_arrMessages.push_back(msg);
    return 0;
}
