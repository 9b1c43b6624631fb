/*
 * Records message boxes and gets their answers from a replaceable hook. The two public box
 * functions fill an SKXMessageBox with their own arguments and pass it to ShowBox, which stores it
 * in the history first and then asks the hook. History, revision and hook share one state object
 * under one mutex.
 */
#include "host/KXMessageBox.h"

#include "platform/WinTypes.h"

#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr size_t kHistoryLimit = 1000;

struct SMessageBoxState {
    std::mutex mutex;
    std::deque<SKXMessageBox> history;
    unsigned long long revision = 0;
    KXMessageBoxHook hook;
};

SMessageBoxState& State() {
    // Built on the first call, so code that runs during static initialisation can already show a
    // box or set the hook.
    static SMessageBoxState state;
    return state;
}

int ShowBox(const SKXMessageBox& box) {
    SMessageBoxState& state = State();
    KXMessageBoxHook hook;
    {
        std::lock_guard lock(state.mutex);
        state.history.push_back(box);
        // Once the history is full its size stays at 1000, so the size no longer shows that a box
        // was added; the revision does.
        ++state.revision;
        if (state.history.size() > kHistoryLimit) state.history.pop_front();
        // The hook is called through a copy, so KXSetMessageBoxHook may replace the stored one
        // while a box is still open.
        hook = state.hook;
    }
    // The hook may wait for the user, so it runs without the lock.
    return hook ? hook(box) : 1;
}

}  // namespace

void KXSetMessageBoxHook(KXMessageBoxHook hook) {
    std::lock_guard lock(State().mutex);
    State().hook = std::move(hook);
}

std::vector<SKXMessageBox> KXGetMessageBoxHistory() {
    std::lock_guard lock(State().mutex);
    return {State().history.begin(), State().history.end()};
}

void KXClearMessageBoxHistory() {
    std::lock_guard lock(State().mutex);
    State().history.clear();
    ++State().revision;
}

unsigned long long KXGetMessageBoxHistoryRevision() {
    std::lock_guard lock(State().mutex);
    return State().revision;
}

namespace NLE_KXCOMMONCONTROL {

int NLE_MessageBox(LPCWSTR pszText, LPCWSTR pszCaption, UINT nType, CWnd* pParent, int* pResult, LPCWSTR pszLastText) {
    SKXMessageBox box;
    box.enumFunction = KXMSGBOX_NLE_MESSAGEBOX;
    box.strText = pszText;
    box.strCaption = pszCaption;
    box.nType = nType;
    box.strLastText = pszLastText;
    box.pParent = pParent;
    int nAnswer = ShowBox(box);
    if (pResult) *pResult = nAnswer;
    return nAnswer;
}

}  // namespace NLE_KXCOMMONCONTROL

namespace ns_KXCommCtrl {

// The face argument is unnamed because neither the record nor the hook receives it.
int KXMessageBox(LPCWSTR pszText, CKXSysCtrlFace*, LPCWSTR pszCaption, UINT nType, UINT nExtra) {
    SKXMessageBox box;
    box.enumFunction = KXMSGBOX_KXMESSAGEBOX;
    box.strText = pszText;
    box.strCaption = pszCaption;
    box.nType = nType;
    box.nExtra = nExtra;
    return ShowBox(box);
}

}  // namespace ns_KXCommCtrl
