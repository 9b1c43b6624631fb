// The desk of a running tgedit with the real edit module, on a media library file of its own,
// spoken to over 127.0.0.1 as the page speaks to it: a state read, a keystroke's text event
// (posted to the UI thread, handled by the edit window, answered with what changed since the
// page's revision) on an empty desk and with a clip of 100,000 log entries loaded, and the drop
// of a clip whose log, stored in the library, has 10,000 or 100,000 entries (two clips of each
// size, dropped by turns). The peer of the
// text event is a bare POST of the same body to a cpp-httplib server of the benchmark's own on
// 127.0.0.1, answering a short JSON text: what any request costs, with no desk behind it.
// Both run back to back and paced as typing, each keystroke a few milliseconds after the last,
// so that the server's threads have gone to sleep in between; and both ways by turns in one
// benchmark, so that the two meet the machine in the same state.

#include "bench/desk/DeskBenchRequests.h"
#include "bench/desk/LongLogLibrary.h"
#include "tests/workstation/TgEditChild.h"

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

// tgedit serving the library, stopped with SIGTERM at the end of the program.
class RunningTgedit {
public:
    RunningTgedit()
        : m_dir(MakeFolder()), m_clips(bench::MakeLongLogLibrary(m_dir / "library.db")), m_tgedit(Start(m_dir))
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
    const std::string& Clip(int entries, int which) const
    {
        return m_clips.at(entries).at(static_cast<std::size_t>(which));
    }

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
    std::map<int, std::vector<std::string>> m_clips;
    test::TgeditChild m_tgedit;
    int m_port = 0;
    std::string m_token;
};

RunningTgedit& Desk()
{
    static RunningTgedit desk;
    return desk;
}

void BM_BareCppHttplibPost(benchmark::State& state)
{
    bench::BareCppHttplibPost(state);
}
BENCHMARK(BM_BareCppHttplibPost)->ArgName("paced")->Arg(0)->UseRealTime();
BENCHMARK(BM_BareCppHttplibPost)->ArgName("paced")->Arg(1)->UseManualTime()->Iterations(400);

void BM_TgEditTextEvent(benchmark::State& state)
{
    bench::TypeIntoTitle(state, Desk());
}
BENCHMARK(BM_TgEditTextEvent)->ArgNames({"entries", "paced"})->Args({0, 0})->Args({100000, 0})->UseRealTime();
BENCHMARK(BM_TgEditTextEvent)
    ->ArgNames({"entries", "paced"})
    ->Args({0, 1})
    ->Args({100000, 1})
    ->UseManualTime()
    ->Iterations(400);

void BM_TgEditTextEventBesideBare(benchmark::State& state)
{
    bench::TypeIntoTitleBesideBare(state, Desk());
}
BENCHMARK(BM_TgEditTextEventBesideBare)
    ->ArgNames({"entries", "paced"})
    ->Args({0, 0})
    ->Args({100000, 0})
    ->Args({0, 1})
    ->Args({100000, 1})
    ->UseManualTime()
    ->Iterations(400);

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
    bench::DropLongLogClips(state, Desk());
}
BENCHMARK(BM_TgEditDropClipWithLog)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The state alone while the clip with the long log is on the edit window: the part of a drop's
// answer that is the window tree and the log as JSON.
void BM_TgEditStateWithLongLog(benchmark::State& state)
{
    auto client = Desk().Client();
    const int entries = static_cast<int>(state.range(0));
    auto dropped = client.Post("/api/event", Desk().Token(),
                               json{{"type", "drop"}, {"clip", Desk().Clip(entries, 0)}}.dump(), "application/json");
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
    const std::string drop = json{{"type", "drop"}, {"clip", Desk().Clip(100000, 0)}}.dump();
    auto client = Desk().Client();
    const auto once = [&](bool& ok) {
        auto dropped = client.Post("/api/event", Desk().Token(), drop, "application/json");
        // Each list read on a connection of its own, as pages come and go.
        auto listed = Desk().Client().Get("/api/clips", Desk().Token());
        ok = dropped && dropped->status == 200 && listed && listed->status == 200 &&
             listed->body.size() > static_cast<std::size_t>(bench::kListedClips) * 50;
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
