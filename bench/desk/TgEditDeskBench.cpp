// The desk of a running tgedit with the real edit module, on a media library file of its own,
// spoken to over 127.0.0.1 as the page speaks to it: a bare HTTP round trip (a page file, which
// stays on the server's threads), a state read and an event round trip (posted to the UI
// thread, handled by the edit window, answered with the new state), and the drop of a clip
// whose log, stored in the library, has 10,000 or 100,000 entries.

#include "logkeeper/LogData.h"
#include "logkeeper/LogString.h"
#include "workstation/MediaLibrary.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr int kLogSizes[] = {10000, 100000};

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
    return guids;
}

// tgedit serving the library, stopped with SIGTERM at the end of the program.
class RunningTgedit {
public:
    RunningTgedit()
    {
        m_dir = fs::temp_directory_path() / ("tgedit_bench_" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        const fs::path library = m_dir / "library.db";
        m_clips = MakeLibrary(library);
        // tgedit remembers the desk's address beside the library, not in the user's folder.
        setenv("XDG_RUNTIME_DIR", (m_dir / "run").c_str(), 1);
        Spawn({TGEDIT, "--library", library.string(), "--port", "0"});
        const std::regex address(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32}))");
        std::smatch match;
        while (!std::regex_search(m_output, match, address))
            if (!ReadSome(30000))
                throw std::runtime_error("tgedit did not print its address: " + m_output);
        m_port = std::stoi(match[1]);
        m_token = match[2];
    }
    ~RunningTgedit()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_fd >= 0)
            close(m_fd);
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
    const std::string& Clip(int entries) const { return m_clips.at(entries); }

private:
    void Spawn(std::vector<std::string> args)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&m_pid, TGEDIT, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        m_fd = fds[0];
        if (spawned != 0)
            throw std::runtime_error("cannot start tgedit");
    }
    bool ReadSome(int timeoutMs)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            return false;
        char buffer[4096];
        const ssize_t got = read(m_fd, buffer, sizeof(buffer));
        if (got <= 0)
            return false;
        m_output.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    fs::path m_dir;
    std::map<int, std::string> m_clips;
    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_output;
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

void BM_TgEditBareHttpRoundTrip(benchmark::State& state)
{
    auto client = Desk().Client();
    for (auto _ : state) {
        auto res = client.Get("/desk.css");
        if (!res || res->status != 200) {
            state.SkipWithError("request failed");
            break;
        }
    }
}
BENCHMARK(BM_TgEditBareHttpRoundTrip)->UseRealTime();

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

void BM_TgEditEventRoundTrip(benchmark::State& state)
{
    auto client = Desk().Client();
    auto current = client.Get("/api/state", Desk().Token());
    const json box = current ? EditBox(json::parse(current->body), 6001) : json();
    if (box.is_null()) {
        state.SkipWithError("no title box on the edit window");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        const std::string body =
            json{{"type", "text"}, {"hwnd", box}, {"text", "市政厅记者会 " + std::to_string(n++)}}.dump();
        auto res = client.Post("/api/event", Desk().Token(), body, "application/json");
        if (!res || res->status != 200) {
            state.SkipWithError("event failed");
            break;
        }
    }
}
BENCHMARK(BM_TgEditEventRoundTrip)->UseRealTime();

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
        rows = answer["log"].size();
        const bool boxOpen = !answer["modal"].is_null();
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

}  // namespace
