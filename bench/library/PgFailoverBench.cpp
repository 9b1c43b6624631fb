// A library on a primary with a synchronous standby (scripts/throwaway-postgres start-pair), as a
// desk runs it: the search index kept in step, the history kept, the change listener attached.
//
//   PgFailoverToFirstSave  every process of the primary killed, the standby promoted at once,
//                          and the store saving until the promoted standby takes a save: the
//                          time from the kill to that save; promote_ms is the promotion alone
//                          (pg_ctl promote, waited for). One pair per repetition, made and
//                          stopped outside the time.
//   PgSaveOnSyncPair       a save of a clip whose log has 10,000 entries, on the pair's
//                          primary: the commit is answered once the standby has it
//   PgSaveOnLonePrimary    the same save on a lone server, synchronous_commit on as well: the
//                          difference is what the standby's round trip costs a save
//
// The two saves alternate in one run, each on a fresh pair or server of its own.

#include <benchmark/benchmark.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/library/SavedPair.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryWatch.h"
#include "workstation/library/postgres/PgLibraryStore.h"
#include "workstation/library/postgres/Postgres.h"
#include "workstation/search/PgSearchIndexer.h"

using namespace workstation;
using namespace workstation::library;
using workstation::bench::SavedPair;
using workstation::search::MakePgSearchIndexer;
using Clock = std::chrono::steady_clock;

namespace {

std::string Script()
{
    return std::string(TG_SOURCE_DIR) + "/scripts/throwaway-postgres";
}

// The lines a command of the script printed.
std::vector<std::string> RunScript(const std::string& arguments)
{
    std::vector<std::string> lines;
    FILE* out = popen((Script() + " " + arguments).c_str(), "r");
    if (!out)
        return lines;
    char line[1024];
    while (std::fgets(line, sizeof line, out))
        lines.emplace_back(line, std::strcspn(line, "\n"));
    if (pclose(out) != 0)
        lines.clear();
    return lines;
}

// A throwaway server (a lone one, or a primary with its synchronous standby) for one benchmark.
class Servers {
public:
    explicit Servers(bool bPair)
    {
        std::string folder = (std::filesystem::temp_directory_path() / "tg-pg-failover-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            std::abort();
        m_folder = folder;
        const auto lines = RunScript((bPair ? "start-pair " : "start ") + m_folder);
        if (lines.empty()) {
            std::fprintf(stderr, "cannot start a PostgreSQL server\n");
            std::abort();
        }
        m_conninfo = lines.front();
        // The lone server answers commits before they are durable; a save there must wait for
        // its own disk as the pair's primary does.
        if (!bPair) {
            PgConnection admin(m_conninfo);
            admin.ExecConstant("ALTER SYSTEM SET synchronous_commit = on");
            admin.ExecConstant("SELECT pg_reload_conf()");
        }
    }
    ~Servers() { RunScript("stop " + m_folder); }
    Servers(const Servers&) = delete;
    Servers& operator=(const Servers&) = delete;

    const std::string& Conninfo() const { return m_conninfo; }
    void KillPrimary() const
    {
        for (const auto& pid : RunScript("pids " + m_folder + " primary"))
            kill(static_cast<pid_t>(std::atoi(pid.c_str())), SIGKILL);
    }
    bool Promote() const { return std::system((Script() + " promote " + m_folder).c_str()) == 0; }

private:
    std::string m_folder;
    std::string m_conninfo;
};

// A desk's library: the search index and history kept, the listener attached, one clip locked.
struct DeskLibrary {
    std::unique_ptr<PgLibraryStore> library;
    std::unique_ptr<LibraryWatch> watch;
    std::string guid;

    explicit DeskLibrary(const std::string& conninfo)
    {
        LibraryOptions options;
        options.writeObserver = MakePgSearchIndexer();
        library = std::make_unique<PgLibraryStore>(conninfo, DemoSeed{}, options);
        watch = library->Watch([](const LibraryChange&) {});
        ClipRecord clip;
        clip.info.name = "长日志";
        clip.info.videoStandard = kStandardPal25;
        clip.info.lengthFrames = 250 * 60 * 60;
        clip.attributes = SavedPair(1);
        guid = library->AddClip(clip).guid;
        if (!library->AcquireLock(guid))
            std::abort();
    }
};

void PgFailoverToFirstSave(benchmark::State& state)
{
    const std::vector<ClipAttribute> pairs[2] = {SavedPair(0), SavedPair(1)};
    double promoteMs = 0;
    for (auto _ : state) {
        const Servers pair(true);
        DeskLibrary desk(pair.Conninfo());
        if (!desk.library->SaveAttributes(desk.guid, pairs[0]))
            state.SkipWithError("the first save failed");
        const auto killed = Clock::now();
        pair.KillPrimary();
        const auto promoting = Clock::now();
        if (!pair.Promote())
            state.SkipWithError("the standby was not promoted");
        promoteMs += std::chrono::duration<double, std::milli>(Clock::now() - promoting).count();
        int turn = 1;
        while (!desk.library->SaveAttributes(desk.guid, pairs[turn++ % 2])) {
            if (Clock::now() - killed > std::chrono::seconds(60)) {
                state.SkipWithError("no save was taken within a minute");
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - killed).count());
    }
    state.counters["promote_ms"] = benchmark::Counter(promoteMs, benchmark::Counter::kAvgIterations);
}

void SaveOn(benchmark::State& state, bool bPair)
{
    static const Servers servers[2] = {Servers(false), Servers(true)};
    static DeskLibrary desks[2] = {DeskLibrary(servers[0].Conninfo()), DeskLibrary(servers[1].Conninfo())};
    DeskLibrary& desk = desks[bPair ? 1 : 0];
    const std::vector<ClipAttribute> pairs[2] = {SavedPair(0), SavedPair(1)};
    int turn = 0;
    for (auto _ : state) {
        const auto result = desk.library->SaveAttributes(desk.guid, pairs[turn++ % 2]);
        if (!result)
            state.SkipWithError(result.message.c_str());
    }
}

void PgSaveOnSyncPair(benchmark::State& state)
{
    SaveOn(state, true);
}

void PgSaveOnLonePrimary(benchmark::State& state)
{
    SaveOn(state, false);
}

}  // namespace

BENCHMARK(PgFailoverToFirstSave)->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(PgSaveOnSyncPair)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PgSaveOnLonePrimary)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
