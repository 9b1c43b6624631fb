/*
 * Opens a visible popup on construction and stores selected messages in arrival order; stored or
 * not, a message then continues to the CWnd handling.
 */
#include "testhost/MessageRecorder.h"

#include "platform/WndClass.h"

namespace testhost {

namespace {
bool IsRecorded(UINT message)
{
    return message == WM_COMMAND || message == WM_NOTIFY || message == WM_HSCROLL || message == 0x088C ||
           message == 0x088D;
}
}  // namespace

MessageRecorder::MessageRecorder()
{
    CreateEx(0, AfxRegisterWndClass(0), u"recorder", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr);
}

MessageRecorder::~MessageRecorder()
{
    if (m_hWnd)
        DestroyWindow();
}

LRESULT MessageRecorder::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsRecorded(message)) {
        RecordedMessage rec{message, wParam, lParam, {}};
        // The sender's NMHDR may be gone once this returns, so it is copied; a zero lParam leaves
        // notify zeroed.
        if (message == WM_NOTIFY && lParam)
            rec.notify = *reinterpret_cast<const NMHDR*>(lParam);
        m_messages.push_back(rec);
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

}  // namespace testhost
