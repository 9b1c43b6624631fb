/*
 * Carries messages from any thread to the UI thread and reports when that thread is idle. Posting
 * appends to one shared queue and wakes GetMessage, which takes the first match, or paints and
 * then waits. The pump offers user input to the target window and its ancestors before
 * DispatchMessage runs a task or sends the message on. Handlers, tasks and painting run without
 * the queue's lock, so they may post or start a nested loop. Idle means that the UI thread is
 * waiting and the queue is empty, both read under that lock.
 */
#include "platform/MessageQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/CWnd.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"
#include "platform/WndInternal.h"

namespace {

// The mutex guards every field except nPosted, which WaitAwake polls without it. lastWait starts
// at an hour, far above kAwakeWait, so the first wait sleeps at once.
struct SQueue {
    std::mutex mutex;
    std::condition_variable cvPosted;
    std::condition_variable cvIdle;
    std::deque<MSG> messages;
    bool bWaiting = false;             // the UI thread waits in GetMessage
    std::atomic<unsigned> nPosted{0};  // messages posted so far, read without the lock
    std::chrono::steady_clock::duration lastWait{std::chrono::hours(1)};
    std::vector<HWND> modalDialogs;  // innermost last
    int nQuitCode = 0;
};

SQueue& Queue() {
    // Never deleted, so the queue stays usable while static objects are destroyed at exit.
    static SQueue* pQueue = new SQueue;
    return *pQueue;
}

bool Matches(const MSG& msg, HWND hWnd, UINT nMin, UINT nMax) {
    // WM_QUIT passes any filter, so a loop that waits for one window or message range still ends.
    if (msg.message == WM_QUIT) return true;
    if (hWnd && msg.hwnd != hWnd) return false;
    if (nMin == 0 && nMax == 0) return true;
    return msg.message >= nMin && msg.message <= nMax;
}

// Takes (or, without bRemove, copies) the first matching message; the
// caller holds the lock.
bool Take(SQueue& q, LPMSG lpMsg, HWND hWnd, UINT nMin, UINT nMax, bool bRemove) {
    // Messages that do not match stay queued in their order, so a filtered call can overtake older
    // ones.
    auto it =
        std::find_if(q.messages.begin(), q.messages.end(), [&](const MSG& m) { return Matches(m, hWnd, nMin, nMax); });
    if (it == q.messages.end()) return false;
    *lpMsg = *it;
    if (bRemove) q.messages.erase(it);
    // The code is recorded for a WM_QUIT that is merely copied, too.
    if (lpMsg->message == WM_QUIT) q.nQuitCode = static_cast<int>(lpMsg->wParam);
    return true;
}

// A posted task: a message to no window whose LPARAM owns the function.
constexpr UINT kTaskMessage = 0x03FF;

bool IsTask(const MSG& msg) { return msg.hwnd == nullptr && msg.message == kTaskMessage; }

void RunTask(const MSG& msg) {
    // Takes ownership before the call, so the function is freed even if it throws. A task message
    // must therefore be dispatched once only: a second copy would hold a dangling pointer.
    std::unique_ptr<std::function<void()>> pTask(reinterpret_cast<std::function<void()>*>(msg.lParam));
    if (pTask && *pTask) (*pTask)();
}

// Waking a sleeping thread costs tens of microseconds. While messages come close together (a
// page's events, each posted as soon as the one before was answered), the UI thread waits this
// long awake before it sleeps; once a wait has been longer, it sleeps at once again.
constexpr auto kAwakeWait = std::chrono::microseconds(400);

// Waits awake for a message to be posted, up to kAwakeWait; the caller does not hold the lock.
void WaitAwake(const SQueue& q, unsigned nSeen) {
    const auto until = std::chrono::steady_clock::now() + kAwakeWait;
    // Testing for a difference, not for a larger value, keeps this right when the counter wraps.
    // The clock is read every 16th round, and the processor is offered to other threads then. A
    // return does not promise a matching message; the caller must look again.
    for (unsigned n = 1; q.nPosted.load(std::memory_order_acquire) == nSeen; ++n) {
        if (n % 16 == 0) {
            if (std::chrono::steady_clock::now() >= until) return;
            SwitchToThread();
        }
        YieldProcessor();
    }
}

bool IsUserInput(UINT message) {
    return (message >= WM_KEYDOWN && message <= WM_CHAR) || (message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL) ||
           message == WM_SYSCOMMAND;
}

// Input reaches only windows that a user could reach: shown, enabled with
// all their ancestors, and inside the innermost modal dialog if one is open.
bool InputAllowed(HWND hWnd) {
    if (!IsWindowVisible(hWnd)) return false;
    HWND hDesktop = GetDesktopWindow();
    for (SWndRecord* p = AfxLookupWnd(hWnd); p && p->hWnd != hDesktop; p = AfxLookupWnd(p->hParent))
        if (p->dwStyle & WS_DISABLED) return false;
    // AfxGetModalDialog locks the queue's mutex, which is not recursive, so this function must not
    // be called with the lock held.
    HWND hModal = AfxGetModalDialog();
    return !hModal || AfxIsWithin(hModal, hWnd);
}

bool PreTranslate(MSG* pMsg) {
    if (!IsUserInput(pMsg->message)) return false;
    HWND hDesktop = GetDesktopWindow();
    for (HWND h = pMsg->hwnd; h && h != hDesktop;) {
        SWndRecord* pRec = AfxLookupWnd(h);
        if (!pRec) return false;
        // Read before the call below, because a handler may destroy the window and its record.
        // Each round looks its window up afresh for the same reason.
        HWND hParent = pRec->hParent;
        if (CWnd* pWnd = pRec->pPermanent; pWnd && pWnd->PreTranslateMessage(pMsg)) return true;
        h = hParent;
    }
    return false;
}

void DispatchOne(MSG& msg) {
    if (!PreTranslate(&msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

}  // namespace

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    SQueue& q = Queue();
    {
        std::lock_guard lock(q.mutex);
        q.messages.push_back(MSG{hWnd, message, wParam, lParam, 0, {0, 0}});
        // Counted under the lock, together with the push, so that a waiter reading the count under
        // the lock knows which messages it covers.
        q.nPosted.fetch_add(1, std::memory_order_release);
    }
    q.cvPosted.notify_all();
    return TRUE;
}

// Queued behind earlier messages, which a loop without filters therefore still dispatches before
// it ends.
void PostQuitMessage(int nExitCode) { PostMessage(nullptr, WM_QUIT, static_cast<WPARAM>(nExitCode), 0); }

BOOL AfxPostTask(std::function<void()> fnTask) {
    auto pTask = std::make_unique<std::function<void()>>(std::move(fnTask));
    // From here the queued message owns the function; RunTask or AfxClearMessageQueue deletes it.
    PostMessage(nullptr, kTaskMessage, 0, reinterpret_cast<LPARAM>(pTask.release()));
    return TRUE;
}

BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
    SQueue& q = Queue();
    {
        std::lock_guard lock(q.mutex);
        if (Take(q, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) return lpMsg->message != WM_QUIT;
    }
    // One round of painting per wait: a window that invalidates itself while
    // painting is painted again after the next message.
    AfxPaintInvalidWindows();
    std::unique_lock lock(q.mutex);
    // Looks again because painting, or another thread meanwhile, may have posted something.
    if (!Take(q, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) {
        const auto waitStart = std::chrono::steady_clock::now();
        // Set under the lock before the notification, so a thread in AfxWaitUntilIdle sees it on
        // waking. A later post ends the idle state at once, since the queue is then no longer
        // empty, even before this thread wakes.
        q.bWaiting = true;
        q.cvIdle.notify_all();
        // After a wait of 150 microseconds the next one starts awake; if that one lasts 3
        // milliseconds, the one after sleeps at once.
        if (q.lastWait < kAwakeWait) {
            // Read before unlocking: a message posted right after the unlock changes the count and
            // ends the awake wait immediately.
            const unsigned nSeen = q.nPosted.load(std::memory_order_relaxed);
            lock.unlock();
            WaitAwake(q, nSeen);
            lock.lock();
        }
        // Returns without sleeping if a match arrived during the awake wait. Messages outside the
        // filter do not end the wait.
        q.cvPosted.wait(lock, [&] {
            return std::any_of(q.messages.begin(), q.messages.end(),
                               [&](const MSG& m) { return Matches(m, hWnd, wMsgFilterMin, wMsgFilterMax); });
        });
        q.bWaiting = false;
        q.lastWait = std::chrono::steady_clock::now() - waitStart;
        // Cannot fail: the condition above held and the lock has not been released since.
        Take(q, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true);
    }
    return lpMsg->message != WM_QUIT;
}

BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    SQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    // Neither waits nor paints, and unlike GetMessage returns TRUE for WM_QUIT as well.
    return Take(q, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0);
}

BOOL TranslateMessage(const MSG*) {
    // Drivers post WM_CHAR themselves; keys are not turned into characters.
    return FALSE;
}

LRESULT DispatchMessage(const MSG* lpMsg) {
    // Must precede the window test: a task has no window and would be dropped there, leaking its
    // function.
    if (lpMsg && IsTask(*lpMsg)) {
        RunTask(*lpMsg);
        return 0;
    }
    if (!lpMsg || !IsWindow(lpMsg->hwnd)) return 0;
    // Other messages, such as those a program posts to itself, still reach a disabled or hidden
    // window.
    if (IsUserInput(lpMsg->message) && !InputAllowed(lpMsg->hwnd)) return 0;
    return ::SendMessage(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL AfxPumpMessage() {
    MSG msg;
    if (!GetMessage(&msg, nullptr, 0, 0)) return FALSE;
    DispatchOne(msg);
    return TRUE;
}

int AfxRunMessageLoop() {
    while (AfxPumpMessage()) {
    }
    // Take stored the code when GetMessage removed the WM_QUIT that ended the loop.
    return AfxGetLastQuitCode();
}

int AfxPumpWaitingMessages() {
    SQueue& q = Queue();
    int nCount = 0;
    for (;;) {
        MSG msg;
        {
            std::lock_guard lock(q.mutex);
            // WM_NULL marks that there is nothing to take. With two messages ahead of a WM_QUIT,
            // both are handled, the result is 2 and WM_QUIT stays in front, holding back whatever
            // follows it.
            if (q.messages.empty() || q.messages.front().message == WM_QUIT)
                msg.message = WM_NULL;
            else {
                msg = q.messages.front();
                q.messages.pop_front();
            }
        }
        if (msg.message != WM_NULL) {
            DispatchOne(msg);
            ++nCount;
            continue;
        }
        if (AfxPaintInvalidWindows() == 0) break;
        std::lock_guard lock(q.mutex);
        // Painting may have posted messages, which are handled before returning. If it posted none
        // the loop ends, so a window that invalidates itself while painting cannot keep it
        // running.
        if (q.messages.empty() || q.messages.front().message == WM_QUIT) break;
    }
    return nCount;
}

void AfxClearMessageQueue() {
    SQueue& q = Queue();
    std::deque<MSG> dropped;
    {
        std::lock_guard lock(q.mutex);
        // Swapped out so that the functions are deleted without the lock: destroying what a task
        // captured may itself post a message.
        dropped.swap(q.messages);
    }
    for (const MSG& msg : dropped)
        if (IsTask(msg)) delete reinterpret_cast<std::function<void()>*>(msg.lParam);
}

int AfxGetLastQuitCode() {
    SQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    return q.nQuitCode;
}

SUISTATE AfxGetUIState() {
    SQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    // One lock covers all three values, so they describe the same moment.
    return SUISTATE{q.bWaiting && q.messages.empty(), q.modalDialogs.empty() ? nullptr : q.modalDialogs.back(),
                    static_cast<int>(q.modalDialogs.size())};
}

BOOL AfxWaitUntilIdle(DWORD dwTimeoutMs, SUISTATE* pState) {
    SQueue& q = Queue();
    std::unique_lock lock(q.mutex);
    // Gives the condition's final value, so a timeout yields false and the state is still filled
    // in. Called on the UI thread it can only time out, as that thread is then not waiting in
    // GetMessage.
    bool bIdle = q.cvIdle.wait_for(lock, std::chrono::milliseconds(dwTimeoutMs),
                                   [&] { return q.bWaiting && q.messages.empty(); });
    if (pState)
        *pState = SUISTATE{bIdle, q.modalDialogs.empty() ? nullptr : q.modalDialogs.back(),
                           static_cast<int>(q.modalDialogs.size())};
    return bIdle;
}

HWND AfxGetModalDialog() {
    SQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    return q.modalDialogs.empty() ? nullptr : q.modalDialogs.back();
}

void AfxPushModalDialog(HWND hDlg) {
    SQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    q.modalDialogs.push_back(hDlg);
}

void AfxPopModalDialog(HWND hDlg) {
    SQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    // Searches by handle, so dialogs may close out of order: with A and B open, removing A leaves
    // B innermost. An unknown handle is ignored.
    auto it = std::find(q.modalDialogs.begin(), q.modalDialogs.end(), hDlg);
    if (it != q.modalDialogs.end()) q.modalDialogs.erase(it);
}
