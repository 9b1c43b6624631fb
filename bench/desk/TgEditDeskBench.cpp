// The desk of a running tgedit with the real edit module, on a media library file of its own,
// spoken to over 127.0.0.1 as the page speaks to it: a state read, a keystroke's text event
// (posted to the UI thread, handled by the edit window, answered with what changed since the
// page's revision) on an empty desk and with a clip of 100,000 log entries loaded, and the drop
// of a clip whose log, stored in the library, has 10,000 or 100,000 entries. The peer of the
// text event is a bare POST of the same body to a cpp-httplib server of the benchmark's own on
// 127.0.0.1, answering a short JSON text: what any request costs, with no desk behind it.

#include "logkeeper/LogData.h"
#include "logkeeper/LogString.h"
#include "workstation/library/MediaLibrary.h"
#include "tests/workstation/TgEditChild.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr int kLogSizes[] = {10000, 100000};
constexpr int kListedClips = 10000;

// A log of the given number of entries, each a second long, with short texts.
std::u16string LogText(int entries)
{
    CLogDataArray log;
    for (int i = 0; i < entries; ++i) {
        SLOGDATA entry;
        entry.nInPoint = i * 25;
        entry.nOutPoint = i * 25 + 20;
        entry.strSoundBite = u"市长：夜班车下月开通。";
        entry.strLogNote = u"近景";
        log.Add(entry);
    }
    const CString text = FormatLogString(log, KX_VIDEOSTANDARD_PAL_25_1);
    return std::u16string(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

// A library with one clip for each log size; their GUIDs by size.
std::map<int, std::string> MakeLibrary(const fs::path& path)
{
    workstation::MediaLibrary library(path);
    std::map<int, std::string> guids;
    for (const int entries : kLogSizes) {
        workstation::ClipRecord clip;
        clip.info.name = "长场记 " + std::to_string(entries);
        clip.info.lengthFrames = static_cast<std::uint32_t>(entries) * 25 + 25;
        clip.info.videoStandard = 1;
        clip.info.audioChannels = 2;
        clip.info.mediaClasses = 1;
        clip.attributes.push_back({CString(KXLOG_ATTRIBUTE_KEY).ToUtf8(), LogText(entries)});
        guids[entries] = library.AddClip(clip).guid;
    }
    // The clip list of a newsroom's day.
    std::vector<workstation::ClipRecord> many;
    for (int i = 0; i < kListedClips; ++i) {
        workstation::ClipRecord clip;
        clip.info.name = "素材 " + std::to_string(i);
        clip.info.lengthFrames = 250 + static_cast<std::uint32_t>(i);
        clip.info.videoStandard = 1;
        clip.info.audioChannels = 2;
        clip.info.mediaClasses = 1;
        many.push_back(std::move(clip));
    }
    library.AddClips(many);
    return guids;
}

// tgedit serving the library, stopped with SIGTERM at the end of the program.
class RunningTgedit {
public:
    RunningTgedit() : m_dir(MakeFolder()), m_clips(MakeLibrary(m_dir / "library.db")), m_tgedit(Start(m_dir))
    {
        const std::regex address(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32}))");
        const std::smatch match = m_tgedit.WaitFor(address, std::chrono::seconds(30));
        if (match.empty())
            throw std::runtime_error("tgedit did not print its address: " + m_tgedit.Output());
        m_port = std::stoi(match[1]);
        m_token = match[2];
    }
    ~RunningTgedit()
    {
        m_tgedit.Signal(SIGTERM);
        m_tgedit.Wait();
        fs::remove_all(m_dir);
    }

    httplib::Client Client() const
    {
        httplib::Client client("127.0.0.1", m_port);
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true);
        client.set_read_timeout(120, 0);
        return client;
    }
    httplib::Headers Token() const { return {{"X-TG-Token", m_token}}; }
    pid_t Pid() const { return m_tgedit.Pid(); }
    const std::string& Clip(int entries) const { return m_clips.at(entries); }

private:
    static fs::path MakeFolder()
    {
        const fs::path dir = fs::temp_directory_path() / ("tgedit_bench_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    }
    static test::TgeditChild Start(const fs::path& dir)
    {
        // tgedit remembers the desk's address beside the library, not in the user's folder.
        setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
        return test::TgeditChild({"--library", (dir / "library.db").string(), "--port", "0"});
    }

    fs::path m_dir;
    std::map<int, std::string> m_clips;
    test::TgeditChild m_tgedit;
    int m_port = 0;
    std::string m_token;
};

RunningTgedit& Desk()
{
    static RunningTgedit desk;
    return desk;
}

// The handle of the edit box with that id in a desk state.
json EditBox(const json& state, int id)
{
    json found;
    std::function<void(const json&)> walk = [&](const json& windows) {
        for (const json& w : windows) {
            if (w["id"] == id && w["kind"] == "edit")
                found = w["hwnd"];
            walk(w["children"]);
        }
    };
    walk(state["windows"]);
    return found;
}

std::string BoxText(const json& state, int id)
{
    std::string text;
    std::function<void(const json&)> walk = [&](const json& windows) {
        for (const json& w : windows) {
            if (w["id"] == id && w["kind"] == "edit")
                text = w["text"];
            walk(w["children"]);
        }
    };
    walk(state["windows"]);
    return text;
}

// A server of the benchmark's own, with nothing behind its one route.
class BareServer {
public:
    BareServer()
    {
        m_server.set_tcp_nodelay(true);
        m_server.Post("/api/event", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(R"({"ok":true,"bytes":)" + std::to_string(req.body.size()) + "}", "application/json");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~BareServer()
    {
        m_server.stop();
        m_thread.join();
    }
    int Port() const { return m_port; }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

// A keystroke's event as the page sends it: the box's new text, the text it was before, and
// the desk, revision and clip the page had drawn.
json TextEvent(const json& drawn, const json& box, const std::string& was, const std::string& text)
{
    return {{"type", "text"}, {"hwnd", box}, {"text", text}, {"was", was},
            {"desk", drawn["desk"]}, {"since", drawn["revision"]},
            {"loaded", drawn["clip"].is_string() ? drawn["clip"].get<std::string>() : ""}};
}

const std::string kTitle = "市政厅记者会";

void BM_BareCppHttplibPost(benchmark::State& state)
{
    static BareServer server;
    httplib::Client client("127.0.0.1", server.Port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    const json drawn = {{"desk", "0123456789abcdef"}, {"revision", 12345}, {"clip", "6F9619FF-8B86-D011-B42D-00C04FC964FF"}};
    int n = 0;
    for (auto _ : state) {
        const std::string text = kTitle + std::to_string(n++ % 2);
        const std::string body = TextEvent(drawn, 4096, text, text).dump();
        auto res = client.Post("/api/event", body, "application/json");
        if (!res || res->status != 200) {
            state.SkipWithError("request failed");
            break;
        }
    }
}
BENCHMARK(BM_BareCppHttplibPost)->UseRealTime();

// Typing into the title box, one keystroke an event, each answer merged as the page does it
// (only the revision is needed here: the next event is made against it). Argument: the log
// entries of the clip on the edit window, 0 for none (the desk as tgedit starts).
void BM_TgEditTextEvent(benchmark::State& state)
{
    auto client = Desk().Client();
    const int entries = static_cast<int>(state.range(0));
    if (entries > 0) {
        auto dropped = client.Post("/api/event", Desk().Token(),
                                   json{{"type", "drop"}, {"clip", Desk().Clip(entries)}}.dump(), "application/json");
        if (!dropped || dropped->status != 200) {
            state.SkipWithError("drop failed");
            return;
        }
    }
    auto current = client.Get("/api/state", Desk().Token());
    json drawn = current ? json::parse(current->body) : json();
    const json box = current ? EditBox(drawn, 6001) : json();
    if (box.is_null()) {
        state.SkipWithError("no title box on the edit window");
        return;
    }
    std::string was = drawn.is_null() ? "" : BoxText(drawn, 6001);
    std::size_t bytes = 0;
    int n = 0;
    for (auto _ : state) {
        const std::string text = kTitle + std::to_string(n++ % 2);
        auto res = client.Post("/api/event", Desk().Token(), TextEvent(drawn, box, was, text).dump(), "application/json");
        if (!res || res->status != 200) {
            state.SkipWithError(res ? res->body.c_str() : "event failed");
            break;
        }
        bytes = res->body.size();
        // The page's copy moves on to the answer's revision.
        const auto at = res->body.find("\"revision\":");
        drawn["revision"] = std::stoull(res->body.substr(at + 11));
        was = text;
    }
    state.counters["answerBytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_TgEditTextEvent)->Arg(0)->Arg(100000)->UseRealTime();

void BM_TgEditStateRoundTrip(benchmark::State& state)
{
    auto client = Desk().Client();
    for (auto _ : state) {
        auto res = client.Get("/api/state", Desk().Token());
        if (!res || res->status != 200) {
            state.SkipWithError("request failed");
            break;
        }
    }
}
BENCHMARK(BM_TgEditStateRoundTrip)->UseRealTime();

void BM_TgEditDropClipWithLog(benchmark::State& state)
{
    auto client = Desk().Client();
    const int entries = static_cast<int>(state.range(0));
    const std::string body = json{{"type", "drop"}, {"clip", Desk().Clip(entries)}}.dump();
    std::size_t rows = 0;
    for (auto _ : state) {
        auto res = client.Post("/api/event", Desk().Token(), body, "application/json");
        if (!res || res->status != 200) {
            state.SkipWithError("drop failed");
            break;
        }
        state.PauseTiming();
        const json answer = json::parse(res->body);
        // A drop of the clip already shown changes nothing; the rows come with the first one.
        if (answer.contains("log"))
            rows = answer["log"].size();
        const bool boxOpen = answer.contains("modal") && !answer["modal"].is_null();
        state.ResumeTiming();
        if (boxOpen || rows != static_cast<std::size_t>(entries)) {
            state.SkipWithError(boxOpen ? "the drop opened a message box" : "the log was not loaded");
            break;
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_TgEditDropClipWithLog)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The state alone while the clip with the long log is on the edit window: the part of a drop's
// answer that is the window tree and the log as JSON.
void BM_TgEditStateWithLongLog(benchmark::State& state)
{
    auto client = Desk().Client();
    const int entries = static_cast<int>(state.range(0));
    auto dropped = client.Post("/api/event", Desk().Token(),
                               json{{"type", "drop"}, {"clip", Desk().Clip(entries)}}.dump(), "application/json");
    if (!dropped || dropped->status != 200) {
        state.SkipWithError("drop failed");
        return;
    }
    for (auto _ : state) {
        auto res = client.Get("/api/state", Desk().Token());
        if (!res || res->status != 200) {
            state.SkipWithError("request failed");
            break;
        }
    }
}
BENCHMARK(BM_TgEditStateWithLongLog)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// tgedit's resident size in KiB, from the kernel's account of it.
long ResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Not a timing: memory that stays flat. After a first drop of the clip with 100,000 log entries
// and a first read of the clip list (10,000 clips), many more of each (TG_MEMORY_ROUNDS, 1,000
// unless set) must leave tgedit's resident size within 10 MiB of where it was.
void BM_TgEditResidentSizeStaysFlat(benchmark::State& state)
{
    const char* rounds = std::getenv("TG_MEMORY_ROUNDS");
    const int count = rounds ? std::atoi(rounds) : 1000;
    const std::string drop = json{{"type", "drop"}, {"clip", Desk().Clip(100000)}}.dump();
    auto client = Desk().Client();
    const auto once = [&](bool& ok) {
        auto dropped = client.Post("/api/event", Desk().Token(), drop, "application/json");
        // Each list read on a connection of its own, as pages come and go.
        auto listed = Desk().Client().Get("/api/clips", Desk().Token());
        ok = dropped && dropped->status == 200 && listed && listed->status == 200 &&
             listed->body.size() > static_cast<std::size_t>(kListedClips) * 50;
    };
    for (auto _ : state) {
        bool ok = false;
        once(ok);
        const long start = ResidentKiB(Desk().Pid());
        for (int i = 0; i < count && ok; ++i)
            once(ok);
        const long end = ResidentKiB(Desk().Pid());
        if (!ok) {
            state.SkipWithError("a drop or a list read failed");
            break;
        }
        state.counters["startMiB"] = static_cast<double>(start) / 1024;
        state.counters["endMiB"] = static_cast<double>(end) / 1024;
        state.counters["growthMiB"] = static_cast<double>(end - start) / 1024;
        state.counters["rounds"] = count;
        std::fprintf(stderr, "tgedit resident size: %.1f MiB after the first round, %.1f MiB after %d more\n",
                     static_cast<double>(start) / 1024, static_cast<double>(end) / 1024, count);
        if (end - start > 10 * 1024)
            state.SkipWithError("tgedit's resident size grew by more than 10 MiB");
    }
}
BENCHMARK(BM_TgEditResidentSizeStaysFlat)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
