#pragma once

// Message maps: one static table of entries per class, chained to the base
// class's table. An entry names a message, a notification code and a
// control or command id (a range), the handler's kind (its signature) and
// the handler itself: a call stub bound at compile time to the class's
// member function, which unpacks WPARAM and LPARAM for that kind.
//
// In a class:              DECLARE_MESSAGE_MAP()
// In its source file:      BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//                              ON_WM_PAINT()
//                              ON_BN_CLICKED(6010, &CMyDlg::OnBtnSetTime)
//                              ON_MESSAGE(0x8875, &CMyDlg::OnDrop)
//                          END_MESSAGE_MAP()
// Handlers named by the ON_WM_ macros have the fixed names and signatures
// that the macros list; the others are given as &Class::Member.

#include "platform/CRect.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

#include <type_traits>  // IWYU pragma: keep, the message-map macros use it

class CCmdTarget;
class CWnd;
class CDC;

// Scroll bars and sliders both report through WM_HSCROLL / WM_VSCROLL; the
// handler receives the window object of the control that sent the message.
using CScrollBar = CWnd;

// The stub that calls an entry's member function. pResult carries the
// result slot of WM_NOTIFY handlers and is null otherwise.
using AFX_PMSG = LRESULT (*)(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

// Handler kinds, named after their signature.
enum AfxSig : UINT_PTR {
    AfxSig_end = 0,   // end of a table
    AfxSig_is,        // int (LPCREATESTRUCT)
    AfxSig_vv,        // void ()
    AfxSig_vwii,      // void (UINT, int, int)
    AfxSig_vwww,      // void (UINT, UINT, UINT)
    AfxSig_vwwW,      // void (UINT, UINT, CScrollBar*)
    AfxSig_lwl,       // LRESULT (WPARAM, LPARAM)
    AfxSig_vw,        // void (UINT) - a command of a range, a timer
    AfxSig_vNMHDRpl,  // void (NMHDR*, LRESULT*)
    AfxSig_vwp,       // void (UINT, CPoint)
    AfxSig_bD,        // BOOL (CDC*)
    AfxSig_vbw,       // void (BOOL, UINT)
    AfxSig_vW,        // void (CWnd*)
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // window message
    UINT nCode;     // notification code of WM_COMMAND / WM_NOTIFY, else 0
    UINT nID;       // first control or command id, else 0
    UINT nLastID;   // last id of the range
    UINT_PTR nSig;  // handler kind (AfxSig)
    AFX_PMSG pfn;   // handler
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Finds the first entry for the message in the map and then in its base
// maps; null when there is none.
PLATFORM_API const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* pMap, UINT nMessage, UINT nCode, UINT nID);

// Window objects for the handler stubs.
PLATFORM_API CWnd* AfxWndFromHandle(HWND hWnd);
PLATFORM_API CDC* AfxDCFromHandle(HDC hDC);

template <class PMF>
struct AfxMemberClass;
template <class C, class R, class... A>
struct AfxMemberClass<R (C::*)(A...)> {
    using type = C;
};

// Checks a handler's signature and keeps the member pointer of the class
// that declares it (a handler may be inherited).
template <class Sig, class C>
constexpr Sig C::*AfxHandler(Sig C::*pmf) {
    return pmf;
}

template <auto pmf>
inline auto* AfxTargetOf(CCmdTarget* p) {
    using C = typename AfxMemberClass<decltype(pmf)>::type;
    return static_cast<C*>(p);
}

template <auto pmf>
LRESULT AfxStub_is(CCmdTarget* p, WPARAM, LPARAM l, LRESULT*) {
    return (AfxTargetOf<pmf>(p)->*pmf)(reinterpret_cast<LPCREATESTRUCT>(l));
}
template <auto pmf>
LRESULT AfxStub_vv(CCmdTarget* p, WPARAM, LPARAM, LRESULT*) {
    (AfxTargetOf<pmf>(p)->*pmf)();
    return 0;
}
template <auto pmf>
LRESULT AfxStub_vwii(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT*) {
    (AfxTargetOf<pmf>(p)->*pmf)(static_cast<UINT>(w), static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l)));
    return 0;
}
template <auto pmf>
LRESULT AfxStub_vwww_key(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT*) {
    (AfxTargetOf<pmf>(p)->*pmf)(static_cast<UINT>(w), LOWORD(l), HIWORD(l));
    return 0;
}
template <auto pmf>
LRESULT AfxStub_vwwW(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT*) {
    (AfxTargetOf<pmf>(p)->*pmf)(LOWORD(w), HIWORD(w), AfxWndFromHandle(reinterpret_cast<HWND>(l)));
    return 0;
}
template <auto pmf>
LRESULT AfxStub_lwl(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT*) {
    return (AfxTargetOf<pmf>(p)->*pmf)(w, l);
}
template <auto pmf>
LRESULT AfxStub_vw(CCmdTarget* p, WPARAM w, LPARAM, LRESULT*) {
    (AfxTargetOf<pmf>(p)->*pmf)(static_cast<UINT>(w));
    return 0;
}
template <auto pmf>
LRESULT AfxStub_vNMHDRpl(CCmdTarget* p, WPARAM, LPARAM l, LRESULT* pResult) {
    (AfxTargetOf<pmf>(p)->*pmf)(reinterpret_cast<NMHDR*>(l), pResult);
    return 0;
}
template <auto pmf>
LRESULT AfxStub_vwp(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT*) {
    (AfxTargetOf<pmf>(p)->*pmf)(static_cast<UINT>(w), CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l)));
    return 0;
}
template <auto pmf>
LRESULT AfxStub_bD(CCmdTarget* p, WPARAM w, LPARAM, LRESULT*) {
    return (AfxTargetOf<pmf>(p)->*pmf)(AfxDCFromHandle(reinterpret_cast<HDC>(w)));
}
template <auto pmf>
LRESULT AfxStub_vbw(CCmdTarget* p, WPARAM w, LPARAM l, LRESULT*) {
    (AfxTargetOf<pmf>(p)->*pmf)(static_cast<BOOL>(w), static_cast<UINT>(l));
    return 0;
}
template <auto pmf>
LRESULT AfxStub_vW(CCmdTarget* p, WPARAM w, LPARAM, LRESULT*) {
    (AfxTargetOf<pmf>(p)->*pmf)(AfxWndFromHandle(reinterpret_cast<HWND>(w)));
    return 0;
}

// clang-format off
#define DECLARE_MESSAGE_MAP()                          \
protected:                                             \
    static const AFX_MSGMAP* GetThisMessageMap();      \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                               \
        using ThisClass = theClass;                                                 \
        using TheBaseClass = baseClass;                                             \
        static_assert(std::is_class_v<ThisClass>);                                  \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                   \
    {0, 0, 0, 0, AfxSig_end, nullptr}};                                                     \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                     \
    }

#define AFX_ENTRY_(msg, code, id, lastId, sig, stub, type, fxn) \
    {(UINT)(msg), (UINT)(code), (UINT)(id), (UINT)(lastId), sig, &stub<AfxHandler<type>(fxn)>},  // NOLINT(bugprone-macro-parentheses): template arguments

// Window messages with their fixed handlers.
#define ON_WM_CREATE() AFX_ENTRY_(WM_CREATE, 0, 0, 0, AfxSig_is, AfxStub_is, int(LPCREATESTRUCT), &ThisClass::OnCreate)
#define ON_WM_DESTROY() AFX_ENTRY_(WM_DESTROY, 0, 0, 0, AfxSig_vv, AfxStub_vv, void(), &ThisClass::OnDestroy)
#define ON_WM_PAINT() AFX_ENTRY_(WM_PAINT, 0, 0, 0, AfxSig_vv, AfxStub_vv, void(), &ThisClass::OnPaint)
#define ON_WM_CLOSE() AFX_ENTRY_(WM_CLOSE, 0, 0, 0, AfxSig_vv, AfxStub_vv, void(), &ThisClass::OnClose)
#define ON_WM_SIZE() AFX_ENTRY_(WM_SIZE, 0, 0, 0, AfxSig_vwii, AfxStub_vwii, void(UINT, int, int), &ThisClass::OnSize)
#define ON_WM_KEYDOWN() AFX_ENTRY_(WM_KEYDOWN, 0, 0, 0, AfxSig_vwww, AfxStub_vwww_key, void(UINT, UINT, UINT), &ThisClass::OnKeyDown)
#define ON_WM_KEYUP() AFX_ENTRY_(WM_KEYUP, 0, 0, 0, AfxSig_vwww, AfxStub_vwww_key, void(UINT, UINT, UINT), &ThisClass::OnKeyUp)
#define ON_WM_CHAR() AFX_ENTRY_(WM_CHAR, 0, 0, 0, AfxSig_vwww, AfxStub_vwww_key, void(UINT, UINT, UINT), &ThisClass::OnChar)
#define ON_WM_HSCROLL() AFX_ENTRY_(WM_HSCROLL, 0, 0, 0, AfxSig_vwwW, AfxStub_vwwW, void(UINT, UINT, CScrollBar*), &ThisClass::OnHScroll)
#define ON_WM_VSCROLL() AFX_ENTRY_(WM_VSCROLL, 0, 0, 0, AfxSig_vwwW, AfxStub_vwwW, void(UINT, UINT, CScrollBar*), &ThisClass::OnVScroll)
#define ON_WM_LBUTTONDOWN() AFX_ENTRY_(WM_LBUTTONDOWN, 0, 0, 0, AfxSig_vwp, AfxStub_vwp, void(UINT, CPoint), &ThisClass::OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_ENTRY_(WM_LBUTTONUP, 0, 0, 0, AfxSig_vwp, AfxStub_vwp, void(UINT, CPoint), &ThisClass::OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_ENTRY_(WM_LBUTTONDBLCLK, 0, 0, 0, AfxSig_vwp, AfxStub_vwp, void(UINT, CPoint), &ThisClass::OnLButtonDblClk)
#define ON_WM_MOUSEMOVE() AFX_ENTRY_(WM_MOUSEMOVE, 0, 0, 0, AfxSig_vwp, AfxStub_vwp, void(UINT, CPoint), &ThisClass::OnMouseMove)
#define ON_WM_ERASEBKGND() AFX_ENTRY_(WM_ERASEBKGND, 0, 0, 0, AfxSig_bD, AfxStub_bD, BOOL(CDC*), &ThisClass::OnEraseBkgnd)
#define ON_WM_SHOWWINDOW() AFX_ENTRY_(WM_SHOWWINDOW, 0, 0, 0, AfxSig_vbw, AfxStub_vbw, void(BOOL, UINT), &ThisClass::OnShowWindow)
#define ON_WM_SETFOCUS() AFX_ENTRY_(WM_SETFOCUS, 0, 0, 0, AfxSig_vW, AfxStub_vW, void(CWnd*), &ThisClass::OnSetFocus)
#define ON_WM_KILLFOCUS() AFX_ENTRY_(WM_KILLFOCUS, 0, 0, 0, AfxSig_vW, AfxStub_vW, void(CWnd*), &ThisClass::OnKillFocus)
#define ON_WM_TIMER() AFX_ENTRY_(WM_TIMER, 0, 0, 0, AfxSig_vw, AfxStub_vw, void(UINT), &ThisClass::OnTimer)

// Any message, to LRESULT fxn(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn) \
    AFX_ENTRY_(message, 0, 0, 0, AfxSig_lwl, AfxStub_lwl, LRESULT(WPARAM, LPARAM), memberFxn)

// WM_COMMAND: a menu or accelerator command, or a control notification.
#define ON_COMMAND(id, memberFxn) AFX_ENTRY_(WM_COMMAND, 0, id, id, AfxSig_vv, AfxStub_vv, void(), memberFxn)
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
    AFX_ENTRY_(WM_COMMAND, 0, id, idLast, AfxSig_vw, AfxStub_vw, void(UINT), memberFxn)
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
    AFX_ENTRY_(WM_COMMAND, wNotifyCode, id, id, AfxSig_vv, AfxStub_vv, void(), memberFxn)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)

// WM_NOTIFY from a control, to void fxn(NMHDR*, LRESULT*).
#define ON_NOTIFY(wNotifyCode, id, memberFxn) \
    AFX_ENTRY_(WM_NOTIFY, wNotifyCode, id, id, AfxSig_vNMHDRpl, AfxStub_vNMHDRpl, void(NMHDR*, LRESULT*), memberFxn)
// clang-format on
