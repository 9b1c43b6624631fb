#pragma once

// The UI thread's message queue and its loops.
//
// The process has one UI thread: the thread that pumps (GetMessage,
// AfxPumpMessage, AfxRunMessageLoop, a dialog's DoModal) and the only one
// that touches windows. PostMessage and PostQuitMessage may be called from
// any thread; the message is dispatched on the UI thread in posting order.
// When its queue is empty the UI thread first paints windows that were
// invalidated, then waits (while messages have been coming close together,
// awake for a little while before it sleeps).
//
// A driver on another thread (the workstation's server, a test) posts
// events and then calls AfxWaitUntilIdle: it returns once the UI thread
// waits in a loop with nothing left to do, and tells whether a modal dialog
// is open then.

#include <functional>

#include "platform/Export.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

PLATFORM_API BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
PLATFORM_API void PostQuitMessage(int nExitCode);
// Queues a function that the UI thread runs when it dispatches it, in order
// with the posted messages (a driver reads the window tree this way).
PLATFORM_API BOOL AfxPostTask(std::function<void()> fnTask);

// Waits for a message (hWnd null: any window; both filters 0: any message).
// FALSE when the message is WM_QUIT.
PLATFORM_API BOOL GetMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
PLATFORM_API BOOL PeekMessage(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// Gives the message to its window (dropped when the window is gone, and
// input when the window or an ancestor is hidden or disabled, or when it
// lies outside the innermost open modal dialog).
PLATFORM_API LRESULT DispatchMessage(const MSG* lpMsg);
PLATFORM_API BOOL TranslateMessage(const MSG* lpMsg);

// Lets the target window and its ancestors pre-translate the message
// (dialog keys), then dispatches it. FALSE on WM_QUIT.
PLATFORM_API BOOL AfxPumpMessage();
// Runs until WM_QUIT; returns its exit code.
PLATFORM_API int AfxRunMessageLoop();
// The exit code of the last WM_QUIT taken from the queue.
PLATFORM_API int AfxGetLastQuitCode();
// Dispatches what is queued (and pending paints) without waiting; returns
// the number of messages handled. WM_QUIT stays queued.
PLATFORM_API int AfxPumpWaitingMessages();
// Drops every queued message, WM_QUIT included (for a fresh start in tests).
PLATFORM_API void AfxClearMessageQueue();

struct SUISTATE {
    BOOL bIdle;       // the UI thread waits in a loop and its queue is empty
    HWND hModalDlg;   // the innermost open modal dialog, or null
    int nModalDepth;  // how many modal loops are running
};

// Waits up to dwTimeoutMs for the UI thread to be idle. FALSE on timeout;
// the state (if asked for) is the one seen last.
PLATFORM_API BOOL AfxWaitUntilIdle(DWORD dwTimeoutMs, SUISTATE* pState = nullptr);
PLATFORM_API SUISTATE AfxGetUIState();
PLATFORM_API HWND AfxGetModalDialog();
