#pragma once

// The window tree's records, shared by the window layer's sources only.

#include <memory>
#include <vector>

#include "platform/CDC.h"
#include "platform/CRect.h"
#include "platform/CString.h"
#include "platform/CWnd.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

struct SCtlState {
    // edit
    int nSelStart = 0;
    int nSelEnd = 0;
    int nLimit = 0;
    // button
    int nCheck = BST_UNCHECKED;
    bool bPressed = false;
    // trackbar
    int nMin = 0;
    int nMax = 100;
    int nPos = 0;
    int nPage = 20;
    int nLine = 1;
    bool bTracking = false;
};

struct SWndRecord {
    HWND hWnd = nullptr;
    CString strClass;
    WNDPROC pfnClassProc = nullptr;
    DWORD dwStyle = 0;
    DWORD dwExStyle = 0;
    CRect rcWindow;   // in the parent's client coordinates
    CRect rcRestore;  // the restored window's rectangle while it is maximised
    CString strText;
    int nID = 0;
    HWND hParent = nullptr;
    HWND hOwner = nullptr;
    std::vector<HWND> children;
    HFONT hFont = nullptr;
    CWnd* pPermanent = nullptr;
    std::unique_ptr<CWnd> pTemporary;
    bool bDestroying = false;
    bool bInvalid = false;
    std::vector<SDrawOp> drawing;
    int nPaintCount = 0;
    SCtlState ctl;
    // The change count of the tree when the record was last taken to be changed.
    UINT64 nChange = 0;
};

// The record to change: taking it counts as a change of the window (AfxGetWindowChange), so
// every write to a record goes through here.
SWndRecord* AfxLookupWnd(HWND hWnd);
// The record to read only.
const SWndRecord* AfxReadWnd(HWND hWnd);
// Creates a window (WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW), attached to
// pAttach when given; null on failure.
HWND AfxCreateWindowEx(CREATESTRUCT& cs, CWnd* pAttach);
// Whether hWnd is hAncestor or lies below it.
bool AfxIsWithin(HWND hAncestor, HWND hWnd);
// Screen position of the window's client origin.
CPoint AfxClientOrigin(HWND hWnd);
// Sends WM_PAINT to every visible window waiting to be painted, parents
// first; returns how many were painted.
int AfxPaintInvalidWindows();
// Notifies the parent of a control with WM_COMMAND(id, code).
void AfxNotifyParent(HWND hCtl, UINT nCode);

// Built-in class procedures.
LRESULT AfxButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT AfxEditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT AfxStaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT AfxTrackbarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT AfxDialogProc(HWND, UINT, WPARAM, LPARAM);
const WNDCLASS* AfxLookupClass(LPCWSTR lpszClassName);

// The modal dialogs running their loops, innermost last.
void AfxPushModalDialog(HWND hDlg);
void AfxPopModalDialog(HWND hDlg);
