// A desk opening a library of 10,000 and 1,000,000 clips and serving the first page of its clip
// list, as a user starts it: a tgedit process (search index, history and the library's listener
// attached) spawned on the library, timed from the spawn to the first page of /api/clips
// (100 rows) received over 127.0.0.1; its resident memory once the first page and a scroll of
// 20 further pages have been served is reported as rss_kib. Its peer, independent and bare,
// opens the same database with the client library alone and reads the same first page and the
// count. Both run by turns in one benchmark, on SQLite and on a throwaway PostgreSQL server.
// The libraries are made by SQL once, before the first measurement, and opened once by tgedit
// so that the search index has taken in every clip.

#include "bench/PgBenchServer.h"
#include "tests/workstation/TgEditChild.h"
#include "workstation/library/postgres/Postgres.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sqlite3.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using workstation::library::PgConnection;

constexpr int kPage = 100;

fs::path Folder()
{
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "tg-cliplist-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        // tgedit remembers the desk's address beside the libraries, not in the user's folder.
        setenv("XDG_RUNTIME_DIR", (fs::path(pattern) / "run").c_str(), 1);
        return fs::path(pattern);
    }();
    return folder;
}

void Exec(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error ? error : "sqlite3_exec failed");
        std::abort();
    }
}

// tgedit serving a library until destroyed.
class Desk {
public:
    explicit Desk(const std::string& library) : m_tgedit({"--library", library, "--port", "0"})
    {
        const std::regex address(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32}))");
        const std::smatch match = m_tgedit.WaitFor(address, std::chrono::seconds(600));
        if (match.empty())
            throw std::runtime_error("tgedit did not print its address: " + m_tgedit.Output());
        m_client = std::make_unique<httplib::Client>("127.0.0.1", std::stoi(match[1]));
        m_client->set_read_timeout(600, 0);
        m_headers = {{"X-TG-Token", match[2]}};
    }
    ~Desk()
    {
        m_tgedit.Signal(SIGTERM);
        m_tgedit.Wait();
    }
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    std::size_t Page(std::int64_t offset)
    {
        const auto res =
            m_client->Get("/api/clips?offset=" + std::to_string(offset) + "&limit=" + std::to_string(kPage), m_headers);
        if (!res || res->status != 200)
            throw std::runtime_error("no page of the clip list");
        return res->body.size();
    }

    long RssKib() const
    {
        std::ifstream status("/proc/" + std::to_string(m_tgedit.Pid()) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0)
                return std::stol(line.substr(6));
        return 0;
    }

private:
    test::TgeditChild m_tgedit;
    std::unique_ptr<httplib::Client> m_client;
    httplib::Headers m_headers;
};

// A library of clips made by SQL, then opened once by tgedit to index them.
std::string SqliteLibraryOf(std::int64_t clips)
{
    static std::map<std::int64_t, std::string> made;
    if (const auto it = made.find(clips); it != made.end())
        return it->second;
    const fs::path path = Folder() / ("lib-" + std::to_string(clips) + ".db");
    {
        Desk create(path.string());
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    Exec(db, "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                 std::to_string(clips) +
                 ") INSERT INTO clip (guid, name, length_frames, video_standard, audio_channels, media_classes,"
                 " revision, created_ms, modified_ms) SELECT printf('%08X-0000-4000-8000-%012X', i, i),"
                 " 'clip ' || i, 250, 1, 2, 3, 0, 0, 0 FROM n; COMMIT;");
    sqlite3_close(db);
    {
        Desk index(path.string());
        index.Page(0);
    }
    made.emplace(clips, path.string());
    return path.string();
}

workstation::bench::BenchServer& Server()
{
    static workstation::bench::BenchServer server;
    return server;
}

std::string PgLibraryOf(std::int64_t clips)
{
    static std::map<std::int64_t, std::string> made;
    if (const auto it = made.find(clips); it != made.end())
        return it->second;
    Folder();  // for tgedit's remembered address
    const std::string connection = Server().NewDatabase("clips_" + std::to_string(clips));
    {
        Desk create(connection);
    }
    PgConnection db(connection);
    db.Query(
        "INSERT INTO clip (guid, name, length_frames, video_standard, audio_channels, media_classes, created_ms,"
        " modified_ms) SELECT upper(lpad(to_hex(i), 8, '0') || '-0000-4000-8000-' || lpad(to_hex(i), 12, '0')),"
        " 'clip ' || i, 250, 1, 2, 3, 0, 0 FROM generate_series(1, " +
        std::to_string(clips) + ") AS i");
    db.Query("VACUUM ANALYZE clip");
    {
        Desk index(connection);
        index.Page(0);
    }
    made.emplace(clips, connection);
    return connection;
}

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The two ways by turns, so that both meet the machine in the same state.
void Interleaved(benchmark::State& state, bool postgres)
{
    const std::string library = postgres ? PgLibraryOf(state.range(0)) : SqliteLibraryOf(state.range(0));
    double tgedit = 0, bare = 0;
    long rss = 0;
    int n = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            Desk desk(library);
            desk.Page(0);
            const double took = Ms(Clock::now() - start);
            tgedit += took;
            for (int page = 1; page <= 20; ++page)
                desk.Page(static_cast<std::int64_t>(page) * state.range(0) / 21);
            rss = desk.RssKib();
            state.SetIterationTime(took / 1000);
        }
        start = Clock::now();
        if (postgres) {
            PgConnection db(library);
            db.Query("SELECT count(*) FROM clip");
            db.Query(
                "SELECT guid, name, length_frames, video_standard, audio_channels, media_classes FROM clip"
                " ORDER BY position LIMIT " +
                std::to_string(kPage));
        } else {
            sqlite3* db = nullptr;
            sqlite3_open_v2(library.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
            Exec(db, "SELECT count(*) FROM clip");
            Exec(db,
                 "SELECT guid, name, length_frames, video_standard, audio_channels, media_classes FROM clip"
                 " ORDER BY rowid LIMIT " +
                     std::to_string(kPage));
            sqlite3_close(db);
        }
        bare += Ms(Clock::now() - start);
        ++n;
    }
    state.counters["tgedit_ms"] = tgedit / n;
    state.counters["bare_ms"] = bare / n;
    state.counters["rss_kib"] = static_cast<double>(rss);
}

void BM_SqliteFirstPageBesideBare(benchmark::State& state)
{
    Interleaved(state, false);
}
void BM_PgFirstPageBesideBare(benchmark::State& state)
{
    Interleaved(state, true);
}

}  // namespace

BENCHMARK(BM_SqliteFirstPageBesideBare)
    ->Arg(10000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_PgFirstPageBesideBare)
    ->Arg(10000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

BENCHMARK_MAIN();
