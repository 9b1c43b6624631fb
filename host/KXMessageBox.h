#pragma once

// The host's message boxes. Each box is recorded (text, caption, type, which
// function showed it) in a history and handed to the display hook, which
// shows it and returns the user's answer; without a hook the answer is 1
// (IDOK) at once. The workstation's hook shows the box on its page and waits
// for the user; the test host's hook records it.
//
// The history keeps the last 1000 boxes. It may be read from any thread.

#include <functional>
#include <vector>

#include "platform/CString.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

class CWnd;

namespace ns_KXCommCtrl {
class CKXSysCtrlFace;
}

enum KX_MESSAGEBOX_FUNCTION : int {
    KXMSGBOX_NLE_MESSAGEBOX = 1,  // NLE_KXCOMMONCONTROL::NLE_MessageBox
    KXMSGBOX_KXMESSAGEBOX = 2,    // ns_KXCommCtrl::KXMessageBox
};

struct SKXMessageBox {
    KX_MESSAGEBOX_FUNCTION enumFunction = KXMSGBOX_NLE_MESSAGEBOX;
    CString strText;
    CString strCaption;
    UINT nType = 0;
    UINT nExtra = 0;      // KXMessageBox's last argument
    CString strLastText;  // NLE_MessageBox's last argument
    const CWnd* pParent = nullptr;
};

// The display hook: shows the box and returns the answer. Called on the
// thread that shows the box (the UI thread). An empty hook removes it.
using KXMessageBoxHook = std::function<int(const SKXMessageBox& box)>;
HOST_API void KXSetMessageBoxHook(KXMessageBoxHook hook);

HOST_API std::vector<SKXMessageBox> KXGetMessageBoxHistory();
HOST_API void KXClearMessageBoxHistory();
// Grows with every box recorded and every clearing, so a viewer can tell that the history is
// unchanged without copying it.
HOST_API unsigned long long KXGetMessageBoxHistoryRevision();

namespace NLE_KXCOMMONCONTROL {

// Shows the text; returns the answer and stores it in *pResult when given.
HOST_API int NLE_MessageBox(LPCWSTR pszText, LPCWSTR pszCaption, UINT nType, CWnd* pParent, int* pResult,
                            LPCWSTR pszLastText);

}  // namespace NLE_KXCOMMONCONTROL

namespace ns_KXCommCtrl {

// Shows the text with the host's skin (pFace, null for the default one);
// returns the answer.
HOST_API int KXMessageBox(LPCWSTR pszText, CKXSysCtrlFace* pFace, LPCWSTR pszCaption, UINT nType, UINT nExtra);

}  // namespace ns_KXCommCtrl
