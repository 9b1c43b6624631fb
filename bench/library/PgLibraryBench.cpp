// The PostgreSQL store against bare libpq on the same server, each in a database of its own of a
// throwaway server (scripts/throwaway-postgres):
//
//   PgLibrarySave    PgLibraryStore::SaveAttributes of a clip whose log has 10,000 entries, the
//                    lock held: the row lock, the lease and token check, the revision, the
//                    history of the replaced values, the commit
//   BarePgSave       BEGIN, two upserts of the same byte strings into a plain table, COMMIT
//   PgLibraryList    PgLibraryStore::ListClips of a library of 100,000 clips, streamed
//   BarePgList       the same query with the whole result in one answer, every value read
//
// Both saves alternate between two versions of the strings, so that no write is skipped as
// identical. Building the 100,000 clips takes a little while before the first measurement.

#include <benchmark/benchmark.h>

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/PgBenchServer.h"
#include "bench/library/SavedPair.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/postgres/PgLibraryStore.h"
#include "workstation/library/postgres/Postgres.h"

using namespace workstation;
using namespace workstation::library;
using workstation::bench::BenchServer;
using workstation::bench::SavedPair;

namespace {

constexpr int kListedClips = 100000;

BenchServer& Server()
{
    static BenchServer server;
    return server;
}

struct Bare {
    PGconn* conn;
    explicit Bare(const std::string& conninfo) : conn(PQconnectdb(conninfo.c_str()))
    {
        if (PQstatus(conn) != CONNECTION_OK)
            std::abort();
    }
    ~Bare() { PQfinish(conn); }
    void Exec(const char* sql) const
    {
        PGresult* result = PQexec(conn, sql);
        const auto status = PQresultStatus(result);
        PQclear(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            std::abort();
    }
};

std::vector<ClipRecord> ListedClips()
{
    std::vector<ClipRecord> clips(kListedClips);
    for (int i = 0; i < kListedClips; ++i) {
        clips[i].info.name = "新闻素材 " + std::to_string(i);
        clips[i].info.videoStandard = kStandardPal25;
        clips[i].info.lengthFrames = 250 + i;
        clips[i].info.mediaFile = "/media/素材/" + std::to_string(i) + ".mxf";
    }
    return clips;
}

const std::string& ListedConninfo()
{
    static const std::string conninfo = Server().NewDatabase("listed");
    return conninfo;
}

PgLibraryStore& ListedLibrary()
{
    static PgLibraryStore library(ListedConninfo(), ListedClips);
    return library;
}

// The saved clip and its library, made once for every repetition.
struct SavedClip {
    PgLibraryStore library{Server().NewDatabase("save")};
    std::string guid;
    SavedClip()
    {
        ClipRecord clip;
        clip.info.name = "长日志";
        clip.info.videoStandard = kStandardPal25;
        clip.info.lengthFrames = 250 * 60 * 60;
        clip.attributes = SavedPair(1);
        guid = library.AddClip(clip).guid;
    }
};

void PgLibrarySave(benchmark::State& state)
{
    static SavedClip saved;
    if (!saved.library.AcquireLock(saved.guid))
        state.SkipWithError("no lock");
    const std::vector<ClipAttribute> pairs[2] = {SavedPair(0), SavedPair(1)};
    int turn = 0;
    for (auto _ : state) {
        const auto result = saved.library.SaveAttributes(saved.guid, pairs[turn++ % 2]);
        if (!result)
            state.SkipWithError(result.message.c_str());
    }
}

const Bare& BareSaveDatabase()
{
    static const Bare db(Server().NewDatabase("bare_save"));
    static const bool created = [] {
        db.Exec(
            "CREATE TABLE attribute (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, clip text NOT NULL,"
            " key text NOT NULL, value bytea NOT NULL, UNIQUE (clip, key))");
        return true;
    }();
    (void)created;
    return db;
}

void BarePgSave(benchmark::State& state)
{
    const Bare& db = BareSaveDatabase();
    const std::vector<ClipAttribute> pairs[2] = {SavedPair(0), SavedPair(1)};
    const char* sql =
        "INSERT INTO attribute (clip, key, value) VALUES ('clip', $1, $2)"
        " ON CONFLICT (clip, key) DO UPDATE SET value = excluded.value";
    int turn = 0;
    for (auto _ : state) {
        db.Exec("BEGIN");
        for (const auto& attribute : pairs[turn % 2]) {
            const char* values[2] = {attribute.key.c_str(), reinterpret_cast<const char*>(attribute.value.data())};
            const int lengths[2] = {0, static_cast<int>(attribute.value.size() * 2)};
            const int formats[2] = {0, 1};
            PGresult* result = PQexecParams(db.conn, sql, 2, nullptr, values, lengths, formats, 1);
            if (PQresultStatus(result) != PGRES_COMMAND_OK)
                state.SkipWithError(PQerrorMessage(db.conn));
            PQclear(result);
        }
        db.Exec("COMMIT");
        ++turn;
    }
}

void PgLibraryList(benchmark::State& state)
{
    auto& library = ListedLibrary();
    std::size_t clips = 0;
    for (auto _ : state) {
        clips = library.ListClips().size();
        benchmark::DoNotOptimize(clips);
    }
    state.counters["clips"] = static_cast<double>(clips);
}

void BarePgList(benchmark::State& state)
{
    ListedLibrary();
    static const Bare db(ListedConninfo());
    const char* sql =
        "SELECT guid, name, length_frames, video_standard, audio_channels, media_classes, revision,"
        " modified_ms, media_file FROM clip ORDER BY position";
    int clips = 0;
    for (auto _ : state) {
        PGresult* result = PQexecParams(db.conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 1);
        if (PQresultStatus(result) != PGRES_TUPLES_OK)
            state.SkipWithError(PQerrorMessage(db.conn));
        clips = PQntuples(result);
        std::size_t bytes = 0;
        for (int row = 0; row < clips; ++row)
            for (int column = 0; column < 9; ++column)
                bytes += static_cast<std::size_t>(PQgetlength(result, row, column)) +
                         static_cast<unsigned char>(PQgetvalue(result, row, column)[0]);
        benchmark::DoNotOptimize(bytes);
        PQclear(result);
    }
    state.counters["clips"] = clips;
}

}  // namespace

// A save and a list wait for the server: wall-clock time is what a user waits.
BENCHMARK(PgLibrarySave)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BarePgSave)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(PgLibraryList)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BarePgList)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
