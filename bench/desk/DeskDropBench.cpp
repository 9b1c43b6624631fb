// A drop of a clip with a long log on the real edit window, through the real desk server: the
// page's drop event is posted to the UI thread, the window loads the clip (both pages, the log
// decoded into its list) and the answer is the new desk state with every row of the list.

#include "host/KXNleEInterface.h"
#include "host/KXResData.h"
#include "logkeeper/Timecode.h"
#include "platform/MessageQueue.h"
#include "tonggao/DateTimeText.h"
#include "workstation/cli/DeskEditModule.h"
#include "workstation/desk/DeskHostControls.h"
#include "workstation/server/DeskServer.h"
#include "workstation/desk/DeskSession.h"
#include "workstation/desk/DeskUiBackend.h"
#include "workstation/desk/DeskUiDispatcher.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <future>
#include <memory>
#include <thread>

namespace {

using namespace workstation;
using nlohmann::json;

constexpr const char* kLogKey = "9F3EABF9-D67A-4B89-9678-416DE39BF8D3";

GUID ClipGuid(int entries)
{
    GUID guid{};
    guid.Data1 = static_cast<DWORD>(entries);
    guid.Data4[7] = 1;
    return guid;
}

// A clip whose log has the given number of entries, each a second long with short texts.
void AddClipWithLog(int entries)
{
    CStringArray strings;
    for (int i = 0; i < entries; ++i) {
        CString in, out;
        FramesToTimecode(KX_VIDEOSTANDARD_PAL_25_1, static_cast<unsigned>(i) * 25, in);
        FramesToTimecode(KX_VIDEOSTANDARD_PAL_25_1, static_cast<unsigned>(i) * 25 + 20, out);
        strings.Add(in);
        strings.Add(out);
        strings.Add(CString(u"同期声"));
        strings.Add(CString(u"场记"));
    }
    NLE_KXIMPORTCLASS::SKXClipInfo info;
    info.guidClip = ClipGuid(entries);
    info.strName = u"long log";
    info.nLength = entries * 25 + 25;
    info.dwAudioChannels = 2;
    info.mapAttributes[CString::FromUtf8(kLogKey)] = KXEFormatContentString(strings);
    NLE_KXIMPORTCLASS::g_KXNleEInterface.GetMemoryStore().AddClip(info);
}

class DropDesk {
public:
    DropDesk()
    {
        AddClipWithLog(10000);
        AddClipWithLog(100000);
        std::promise<void> ready;
        m_ui = std::thread([this, &ready] { UiThread(ready); });
        ready.get_future().wait();
        m_backend = std::make_unique<DeskUiBackend>(*m_dispatcher, *m_session, nullptr, std::chrono::seconds(120));
        m_server = std::make_unique<DeskServer>(*m_backend, DeskServerOptions{});
        m_server->Start();
    }
    ~DropDesk()
    {
        m_server.reset();
        m_backend.reset();
        PostQuitMessage(0);
        m_ui.join();
    }
    int Port() const { return m_server->Port(); }
    const std::string& Token() const { return m_server->Token(); }
    const std::string& Error() const { return m_error; }

private:
    void UiThread(std::promise<void>& ready)
    {
        DeskUiDispatcher dispatcher;
        DeskSession session;
        AddHostControlKinds(session.Tree());
        session.Tree().Exclude(dispatcher.Window());
        session.SetClipFetcher([](const GUID& guid) {
            NLE_KXIMPORTCLASS::CKXNleClip* pClip = nullptr;
            NLE_KXIMPORTCLASS::g_KXNleEInterface.GetClip(guid, &pClip, 1, 0, 0, 0);
            return pClip;
        });
        auto module = DeskEditModule::Load(TG_EDIT_MODULE, m_error);
        if (module) {
            session.SetEditWindow(module->Window());
            session.SetLogWindow(module->Window());
            // As tgedit does: a clip object lives while a window holds it, so the heap does
            // not grow from one drop to the next.
            session.SetQuietHook([&module] {
                NLE_KXIMPORTCLASS::g_KXNleEInterface.ReleaseClipObjectsExcept(module->HeldClips());
            });
        }
        m_dispatcher = &dispatcher;
        m_session = &session;
        ready.set_value();
        AfxRunMessageLoop();
    }

    std::string m_error;
    std::thread m_ui;
    DeskUiDispatcher* m_dispatcher = nullptr;
    DeskSession* m_session = nullptr;
    std::unique_ptr<DeskUiBackend> m_backend;
    std::unique_ptr<DeskServer> m_server;
};

DropDesk& Desk()
{
    static DropDesk desk;
    return desk;
}

void BM_DropClipWithLog(benchmark::State& state)
{
    if (!Desk().Error().empty()) {
        state.SkipWithError(Desk().Error().c_str());
        return;
    }
    httplib::Client client("127.0.0.1", Desk().Port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_read_timeout(120, 0);
    const httplib::Headers headers{{"X-TG-Token", Desk().Token()}};
    const int entries = static_cast<int>(state.range(0));
    const std::string body =
        json{{"type", "drop"}, {"clip", GuidToText(ClipGuid(entries)).ToUtf8()}}.dump();
    std::size_t rows = 0;
    for (auto _ : state) {
        auto res = client.Post("/api/event", headers, body, "application/json");
        if (!res || res->status != 200) {
            state.SkipWithError("drop failed");
            break;
        }
        rows = json::parse(res->body)["log"].size();
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_DropClipWithLog)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
