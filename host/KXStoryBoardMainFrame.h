#pragma once

// The host's storyboard frame window. It records every message
// KXSTORYBOARD_SETPLAYEND (0x465) and KXSTORYBOARD_ADDCLIP (0x46E) it gets,
// in order; for 0x46E it keeps a copy of the record (the sender's record is
// valid only during the call) and adds it to its storyboard, if it has one.
//
// The host makes the frame active with NLE_KXCOMMONFUN::g_pActivateStoryFrame.

#include <optional>
#include <vector>

#include "host/KXFrameWnd.h"
#include "host/KXStoryBoardClip.h"
#include "host/KXStoryBoardData.h"
#include "platform/AfxMsgMap.h"
#include "platform/CObject.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

struct SKXStoryBoardMessage {
    UINT nMessage = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool bHasRecord = false;  // true for 0x46E with a non-null record
    SSTORYBOARDCLIP record{};
};

class HOST_API CKXStoryBoardMainFrame : public ns_KXCommCtrl::CKXFrameWnd {
    DECLARE_DYNAMIC(CKXStoryBoardMainFrame)
public:
    CKXStoryBoardMainFrame();
    ~CKXStoryBoardMainFrame() override;

    // Creates the frame's window (hidden, top level).
    BOOL CreateFrame(LPCWSTR lpszTitle = u"故事板");

    // The active storyboard's data, null when the frame holds no storyboard.
    NLE_KXSTORYBOARDDATA::CKXStoryBoardData* GetActivateStoryBoardData();
    // Gives the frame a storyboard with this play range, or takes it away.
    void NewStoryBoard(int nPlayMin = 0, int nPlayMax = 0);
    void CloseStoryBoard();

    const std::vector<SKXStoryBoardMessage>& GetMessages() const { return m_arrMessages; }
    void ClearMessages() { m_arrMessages.clear(); }

    LRESULT OnSetPlayEnd(WPARAM wParam, LPARAM lParam);
    LRESULT OnAddClip(WPARAM wParam, LPARAM lParam);

private:
    std::optional<NLE_KXSTORYBOARDDATA::CKXStoryBoardData> m_data;
    std::vector<SKXStoryBoardMessage> m_arrMessages;

    DECLARE_MESSAGE_MAP()
};
