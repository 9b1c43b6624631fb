#pragma once

// A visible top-level window that records the messages its children send
// it (WM_COMMAND, WM_NOTIFY with a copy of the NMHDR, WM_HSCROLL, and the
// host list's 0x088C / 0x088D), for tests that parent a control to it.

#include <vector>

#include "platform/CWnd.h"

namespace testhost {

struct RecordedMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    NMHDR notify{};  // WM_NOTIFY only
};

class MessageRecorder : public CWnd {
public:
    MessageRecorder();
    ~MessageRecorder() override;

    const std::vector<RecordedMessage>& Messages() const { return m_messages; }
    void Clear() { m_messages.clear(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::vector<RecordedMessage> m_messages;
};

}  // namespace testhost
