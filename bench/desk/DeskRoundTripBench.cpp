// Round trips through the real desk server on 127.0.0.1: a bare HTTP request that stays on the
// server's threads, a state read that goes to the UI thread and back, and an event (posted to
// the UI thread, acted on, waited for until idle, answered with the new state).

#include "host/KXSliderCtrl.h"
#include "platform/AfxControls.h"
#include "platform/CFrameWnd.h"
#include "platform/MessageQueue.h"
#include "workstation/desk/DeskHostControls.h"
#include "workstation/server/DeskServer.h"
#include "workstation/desk/DeskSession.h"
#include "workstation/desk/DeskUiBackend.h"
#include "workstation/desk/DeskUiDispatcher.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

namespace {

using namespace workstation;
using nlohmann::json;

// A desk of one frame with an edit box and a slider, served until the program ends.
class BenchDesk {
public:
    BenchDesk()
    {
        m_webRoot = std::filesystem::temp_directory_path() / ("desk_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_webRoot);
        std::ofstream(m_webRoot / "ping.txt") << "pong";
        std::promise<void> ready;
        m_ui = std::thread([this, &ready] { UiThread(ready); });
        ready.get_future().wait();
        m_backend = std::make_unique<DeskUiBackend>(*m_dispatcher, *m_session, nullptr);
        DeskServerOptions options;
        options.webRoot = m_webRoot;
        m_server = std::make_unique<DeskServer>(*m_backend, options);
        m_server->Start();
    }
    ~BenchDesk()
    {
        m_server.reset();
        m_backend.reset();
        PostQuitMessage(0);
        m_ui.join();
        std::filesystem::remove_all(m_webRoot);
    }

    int Port() const { return m_server->Port(); }
    const std::string& Token() const { return m_server->Token(); }
    std::uint64_t Slider() const { return WindowTreeJson::HandleJson(m_hSlider).get<std::uint64_t>(); }

private:
    void UiThread(std::promise<void>& ready)
    {
        CFrameWnd frame;
        frame.Create(nullptr, u"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300));
        CEdit edit;
        edit.Create(WS_VISIBLE | WS_BORDER, CRect(10, 10, 200, 30), &frame, 6001);
        ns_KXCommCtrl::CKXSliderCtrl slider;
        slider.Create(WS_VISIBLE, CRect(10, 40, 210, 60), &frame, 6025);
        slider.SetRange(0, 1439);
        DeskUiDispatcher dispatcher;
        DeskSession session;
        AddHostControlKinds(session.Tree());
        session.Tree().Exclude(dispatcher.Window());
        m_dispatcher = &dispatcher;
        m_session = &session;
        m_hSlider = slider.m_hWnd;
        ready.set_value();
        AfxRunMessageLoop();
        frame.DestroyWindow();
    }

    std::filesystem::path m_webRoot;
    std::thread m_ui;
    DeskUiDispatcher* m_dispatcher = nullptr;
    DeskSession* m_session = nullptr;
    HWND m_hSlider = nullptr;
    std::unique_ptr<DeskUiBackend> m_backend;
    std::unique_ptr<DeskServer> m_server;
};

BenchDesk& Desk()
{
    static BenchDesk desk;
    return desk;
}

httplib::Client Client()
{
    httplib::Client client("127.0.0.1", Desk().Port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    return client;
}

void BM_BareHttpRoundTrip(benchmark::State& state)
{
    auto client = Client();
    for (auto _ : state) {
        auto res = client.Get("/ping.txt");
        if (!res || res->status != 200)
            state.SkipWithError("request failed");
    }
}
BENCHMARK(BM_BareHttpRoundTrip)->UseRealTime();

void BM_StateRoundTrip(benchmark::State& state)
{
    auto client = Client();
    const httplib::Headers headers{{"X-TG-Token", Desk().Token()}};
    for (auto _ : state) {
        auto res = client.Get("/api/state", headers);
        if (!res || res->status != 200)
            state.SkipWithError("request failed");
    }
}
BENCHMARK(BM_StateRoundTrip)->UseRealTime();

void BM_EventRoundTrip(benchmark::State& state)
{
    auto client = Client();
    const httplib::Headers headers{{"X-TG-Token", Desk().Token()}};
    int pos = 0;
    for (auto _ : state) {
        const std::string body =
            json{{"type", "slider"}, {"hwnd", Desk().Slider()}, {"pos", pos++ % 1440}}.dump();
        auto res = client.Post("/api/event", headers, body, "application/json");
        if (!res || res->status != 200)
            state.SkipWithError("request failed");
    }
}
BENCHMARK(BM_EventRoundTrip)->UseRealTime();

}  // namespace
