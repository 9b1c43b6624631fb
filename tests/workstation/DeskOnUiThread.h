#pragma once
// A desk served on 127.0.0.1 over framework windows that live on a UI thread of their own, as
// tgedit runs it: a fixture makes its windows on that thread and speaks to them through the real
// server with a client.

#include "DeskTestHost.h"
#include "workstation/desk/DeskSession.h"
#include "workstation/desk/DeskUiBackend.h"
#include "workstation/desk/DeskUiDispatcher.h"
#include "workstation/server/DeskServer.h"

#include "host/TGClipAdjust.h"
#include "platform/MessageQueue.h"
#include "testhost/RecordingHost.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace test {

class DeskOnUiThread : public testing::Test {
protected:
    // Starts the UI thread with the windows of MakeWindows, then the server over them.
    void StartDesk(std::function<nlohmann::json()> clips, std::chrono::milliseconds timeout)
    {
        AfxClearMessageQueue();
        std::promise<void> ready;
        m_ui = std::thread([this, &ready] { UiThread(ready); });
        ready.get_future().wait();
        m_backend =
            std::make_unique<workstation::desk::DeskUiBackend>(*m_dispatcher, *m_session, std::move(clips), timeout);
        m_server =
            std::make_unique<workstation::server::DeskServer>(*m_backend, workstation::server::DeskServerOptions{});
        m_server->Start();
        m_client = std::make_unique<httplib::Client>("127.0.0.1", m_server->Port());
        m_client->set_read_timeout(20, 0);
    }

    void TearDown() override
    {
        m_client.reset();
        m_server.reset();
        m_backend.reset();
        if (m_ui.joinable()) {
            PostQuitMessage(0);
            m_ui.join();
        }
    }

    // Runs on the UI thread: makes the windows, gives them to the desk (m_deskHost, the
    // session's tree), calls runDesk, which turns the message loop until the fixture ends, and
    // then destroys them.
    virtual void MakeWindows(workstation::desk::DeskSession& session, const std::function<void()>& runDesk) = 0;

    testhost::RecordingHost m_host;
    // The desk's host: clips from m_host, the session's clip adjust window; the rest as
    // MakeWindows sets it.
    DeskTestHost m_deskHost{m_host};
    // The session's clip adjust window, for MakeWindows to hand to its windows.
    CTGClipAdjust* m_pClipAdjust = nullptr;
    workstation::desk::DeskUiDispatcher* m_dispatcher = nullptr;
    workstation::desk::DeskSession* m_session = nullptr;
    std::unique_ptr<workstation::desk::DeskUiBackend> m_backend;
    std::unique_ptr<workstation::server::DeskServer> m_server;
    std::unique_ptr<httplib::Client> m_client;

private:
    void UiThread(std::promise<void>& ready)
    {
        {
            CTGClipAdjust clipAdjust;
            workstation::desk::DeskUiDispatcher dispatcher;
            m_deskHost.clipAdjust = &clipAdjust;
            workstation::desk::DeskSession session(m_deskHost);
            session.Tree().Exclude(dispatcher.Window());
            m_pClipAdjust = &clipAdjust;
            MakeWindows(session, [&] {
                session.InstallMessageBoxHook();
                m_dispatcher = &dispatcher;
                m_session = &session;
                ready.set_value();
                AfxRunMessageLoop();
            });
            m_pClipAdjust = nullptr;
        }
        // What MakeWindows gave the desk is gone with its windows.
        m_deskHost.editWindow = m_deskHost.logWindow = nullptr;
        m_deskHost.clipAdjust = nullptr;
        m_deskHost.storyBoard = nullptr;
        m_deskHost.currentClip = nullptr;
        AfxClearMessageQueue();
    }

    std::thread m_ui;
};

}  // namespace test
