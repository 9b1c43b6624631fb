#pragma once

// Window classes and cursors. Class names compare without regard to ASCII
// case. Built-in classes: u"Button", u"Edit", u"Static", TRACKBAR_CLASS (the
// controls of AfxControls.h), u"#32770" (dialogs), u"AfxWnd" (plain windows,
// the class of CWnd::Create without a class name) and u"AfxFrameOrView"
// (frames). Creating a window of an unknown class fails.

#include "platform/Export.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

// Registers (once per combination) a class with these properties and
// returns its name; the name stays valid for the process's life.
PLATFORM_API LPCWSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                                         HICON hIcon = nullptr);
// Registers a class with its own window procedure (null: plain default
// processing). 0 when the name is taken.
PLATFORM_API WORD RegisterClass(const WNDCLASS* lpWndClass);
PLATFORM_API BOOL GetClassInfo(HINSTANCE hInstance, LPCWSTR lpszClassName, WNDCLASS* lpWndClass);

// Standard cursors (IDC_ARROW, ...) have fixed handles; named cursors of a
// module have none here.
PLATFORM_API HCURSOR LoadCursor(HINSTANCE hInstance, LPCWSTR lpCursorName);
