#pragma once
// The desk on the UI thread: what the page sees (State) and what it may do (Check). Everything
// here runs on the UI thread only; DeskUiBackend brings the server's requests to it.
//
// An event is first checked against the windows as they are: a window that does not exist is
// 404, one of the wrong kind or one a user could not reach now (hidden, disabled, behind a
// modal dialog or an open message box) is 409. A checked event gives the action that carries
// it out as a user's input would; it runs as a message of its own, so an action that opens a
// modal loop leaves the desk answering.

#include "host/KXMessageBox.h"
#include "host/TGClipAdjust.h"
#include "workstation/server/DeskBackend.h"
#include "workstation/desk/WindowTreeJson.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace workstation {

// The host's storyboard frame as the desk drives and shows it.
class DeskStoryBoardPort {
public:
    virtual ~DeskStoryBoardPort() = default;
    // {"frame":bool, "board":bool, "records":[...]}
    virtual nlohmann::json State() = 0;
    // openFrame, closeFrame, createBoard, removeBoard; an error when the action does not apply.
    virtual std::optional<EventResult> Act(const std::string& action) = 0;
    // The frame's window, which the window list leaves out; null when there is none.
    virtual HWND FrameWindow() = 0;
};

// Finds a clip of the library: its object from the host clip service, or null.
using DeskClipFetcher = std::function<NLE_KXIMPORTCLASS::CKXNleClip*(const GUID&)>;

class DeskSession {
public:
    using Action = std::function<void()>;
    using Verdict = std::variant<EventResult, Action>;

    DeskSession();
    ~DeskSession();
    DeskSession(const DeskSession&) = delete;
    DeskSession& operator=(const DeskSession&) = delete;

    WindowTreeJson& Tree() { return m_tree; }
    void SetEditWindow(HWND hWnd) { m_hEditWnd = hWnd; }
    void SetClipAdjust(CTGClipAdjust* pClipAdjust) { m_pClipAdjust = pClipAdjust; }
    void SetStoryBoard(DeskStoryBoardPort* pStoryBoard) { m_pStoryBoard = pStoryBoard; }
    void SetClipFetcher(DeskClipFetcher fetch) { m_fetchClip = std::move(fetch); }
    // Called after a window was shown again on the page's request (the host hands the edit
    // window its clip adjust window again then).
    void SetShowHook(std::function<void(HWND)> hook) { m_showHook = std::move(hook); }
    // The log page's entries for the marker strip: [{"in","out","selected"}].
    void SetLogReader(std::function<nlohmann::json()> read) { m_readLog = std::move(read); }

    // Shows host message boxes on the desk: while one is open the UI thread waits in a loop
    // of its own until the page answers it. Installed until the session ends.
    void InstallMessageBoxHook();

    nlohmann::json State();
    Verdict Check(const DeskEvent& event);

    bool MessageBoxOpen() const { return !m_openBoxes.empty(); }
    std::uint64_t Serial() const { return m_serial; }

private:
    struct OpenBox {
        SKXMessageBox box;
        bool answered = false;
    };

    int ShowMessageBox(const SKXMessageBox& box);
    nlohmann::json ModalJson() const;
    nlohmann::json ClipAdjustJson() const;

    Verdict CheckWindowEvent(const DeskEvent& event);
    Verdict CheckHostEvent(const DeskEvent& event);
    std::optional<EventResult> Reachable(HWND hWnd, const std::string& what) const;
    std::optional<EventResult> NoModal(const std::string& what) const;

    Verdict Click(HWND hWnd);
    Verdict Text(HWND hWnd, const std::string& text);
    Verdict Key(HWND hWnd, const nlohmann::json& key);
    Verdict Slider(HWND hWnd, const DeskEvent& event);
    Verdict Drop(const std::string& clip);
    Verdict View(const std::string& clip);
    Verdict Adjust(const DeskEvent& event);
    Verdict Answer();

    WindowTreeJson m_tree;
    HWND m_hEditWnd = nullptr;
    CTGClipAdjust* m_pClipAdjust = nullptr;
    DeskStoryBoardPort* m_pStoryBoard = nullptr;
    DeskClipFetcher m_fetchClip;
    std::function<nlohmann::json()> m_readLog;
    std::function<void(HWND)> m_showHook;
    std::vector<OpenBox> m_openBoxes;  // innermost last
    bool m_bHookInstalled = false;
    std::uint64_t m_serial = 0;
};

}  // namespace workstation
