// Search as the desk asks it on each keystroke (the first 200 hits, matches marked) on PostgreSQL
// libraries of 10,000, 100,000 and 1,000,000 clips, opened as tgedit opens them (search indexer
// attached, history kept), beside a bare peer in a database of its own on the same throwaway
// server holding the same texts in the same order: a table with one pg_trgm GIN index over both
// texts, asked with LIKE ... ORDER BY id LIMIT 201 and reading its hits' texts (the planner
// takes the GIN index for three characters or more, walks the table in id order for fewer). The
// two run by turns in one loop; each reports its median and 95th percentile, and the first
// benchmark of each size reports the indexes' size on disk after VACUUM against their text.
//
// The texts are LongTailText's (a Zipf law over the whole CJK block, with English words). The
// libraries of 10,000 and 100,000 clips hold their own texts; the library of a million is the
// one of 100,000 copied (CREATE DATABASE ... TEMPLATE) and its clips copied nine times over in
// SQL under new GUIDs, so each text stands ten times, then indexed as tgedit indexes a library
// written without the indexer. The peer's database classes characters by C.UTF-8, as pg_trgm
// needs to see Chinese characters at all. The libraries are made before the first measurement
// (several minutes for the largest).

#include "bench/BenchFiles.h"
#include "bench/PgBenchServer.h"
#include "bench/search/LongTailText.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/postgres/PgLibraryStore.h"
#include "workstation/library/postgres/Postgres.h"
#include "workstation/search/PgSearchIndex.h"
#include "workstation/search/PgSearchIndexer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using workstation::bench::Percentile;

using namespace workstation::library;
using namespace workstation::search;
using workstation::bench::BenchServer;
using workstation::bench::LongTailClips;
using workstation::bench::Text;

BenchServer& Server()
{
    static BenchServer server;
    return server;
}

LibraryOptions AsTgEditOpensIt()
{
    LibraryOptions options;
    options.writeObserver = MakePgSearchIndexer();
    options.historyDepth = 1;
    return options;
}

std::string LibraryName(int clips)
{
    return "library_" + std::to_string(clips);
}

// The library of a million: the one of 100,000 as a template, its clips copied nine times under
// GUIDs that differ in their first eight digits, the documents' values shared; its index tables
// dropped, so the next open builds them from every clip.
std::string MadeMillion()
{
    PgConnection admin(Server().ConnectionOf("postgres"));
    admin.ExecConstant("CREATE DATABASE library_1000000 TEMPLATE library_100000");
    const std::string at = Server().ConnectionOf(LibraryName(1000000));
    PgConnection db(at);
    db.ExecConstant(
        "BEGIN; ALTER TABLE clip DISABLE TRIGGER search_clip_changed;"
        " INSERT INTO clip (guid, name, length_frames, video_standard, audio_channels, media_classes, created_ms,"
        " modified_ms) SELECT upper(lpad(to_hex(n), 8, '0')) || substr(c.guid, 9), c.name || ' #' || n,"
        " c.length_frames, c.video_standard, c.audio_channels, c.media_classes, c.created_ms, c.modified_ms"
        " FROM generate_series(1, 9) AS n, (SELECT * FROM clip ORDER BY position) AS c ORDER BY n, c.position;"
        " INSERT INTO clip_attribute (clip_guid, key, value) SELECT upper(lpad(to_hex(n), 8, '0')) ||"
        " substr(a.clip_guid, 9), a.key, a.value FROM generate_series(1, 9) AS n, clip_attribute a"
        " WHERE a.clip_guid IN (SELECT guid FROM clip WHERE position <= 100000);"
        " ALTER TABLE clip ENABLE TRIGGER search_clip_changed; DELETE FROM search_version; COMMIT;");
    return at;
}

std::string MadeLibrary(int clips)
{
    if (clips > 100000)
        return MadeMillion();
    const std::string at = Server().NewDatabase(LibraryName(clips));
    PgLibraryStore made(
        at, [clips] { return LongTailClips(clips); }, AsTgEditOpensIt());
    return at;
}

// The peer's database: the rows' texts numbered in the hits' order, under one GIN index.
std::string MadePeer(int clips, const std::string& library)
{
    const std::string name = "peer_" + std::to_string(clips);
    PgConnection admin(Server().ConnectionOf("postgres"));
    admin.ExecConstant(("CREATE DATABASE " + name + " TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C.UTF-8'").c_str());
    const std::string at = Server().ConnectionOf(name);
    PgConnection db(at);
    db.ExecConstant(
        "CREATE EXTENSION pg_trgm; CREATE EXTENSION dblink;"
        " CREATE TABLE texts (id bigint PRIMARY KEY, primary_text text NOT NULL,"
        " secondary_text text NOT NULL)");
    db.Query(
        "INSERT INTO texts SELECT * FROM dblink($1, 'SELECT row_number() OVER (ORDER BY clip_position,"
        " entry = 0, entry, id), primary_text, secondary_text FROM search_entry')"
        " AS t(id bigint, primary_text text, secondary_text text) ORDER BY id",
        PgParams().Add(library));
    db.ExecConstant(
        "CREATE INDEX texts_trigrams ON texts USING gin (primary_text gin_trgm_ops,"
        " secondary_text gin_trgm_ops)");
    db.ExecConstant("VACUUM ANALYZE texts");
    return at;
}

struct Bench {
    std::unique_ptr<PgLibraryStore> library;
    std::unique_ptr<PgSearchIndex> index;
    std::unique_ptr<PgConnection> libraryDb;
    std::unique_ptr<PgConnection> peer;
};

Bench& BenchOf(int clips)
{
    static std::map<int, Bench> benches;
    if (const auto it = benches.find(clips); it != benches.end())
        return it->second;
    if (clips > 100000) {
        // The template must have no one connected.
        BenchOf(100000);
        benches.erase(100000);
    }
    const std::string at = MadeLibrary(clips);
    Bench& bench = benches[clips];
    bench.library = std::make_unique<PgLibraryStore>(at, DemoSeed{}, AsTgEditOpensIt());
    bench.index = std::make_unique<PgSearchIndex>(at);
    bench.libraryDb = std::make_unique<PgConnection>(at);
    bench.libraryDb->ExecConstant("VACUUM ANALYZE");
    bench.peer = std::make_unique<PgConnection>(MadePeer(clips, at));
    bench.peer->ExecConstant("SET plan_cache_mode = force_custom_plan");
    return bench;
}

std::int64_t PeerRows(PgConnection& db, const std::string& query)
{
    std::int64_t rows = 0;
    std::size_t bytes = 0;
    db.Stream(
        "SELECT id, primary_text, secondary_text FROM texts WHERE primary_text LIKE $1 OR secondary_text"
        " LIKE $1 ORDER BY id LIMIT 201",
        PgParams().Add("%" + query + "%"), [&](const PgResult& row) {
            bytes += row.Text(0, 1).size() + row.Text(0, 2).size();
            ++rows;
        });
    benchmark::DoNotOptimize(bytes);
    return rows;
}

void ReportSizes(benchmark::State& state, Bench& bench)
{
    const PgResult ours = bench.libraryDb->Query(
        "SELECT (SELECT sum(octet_length(primary_text) + octet_length(secondary_text)) FROM search_entry)::bigint,"
        " pg_total_relation_size('search_bucket'), pg_total_relation_size('search_entry')");
    const PgResult peer =
        bench.peer->Query("SELECT pg_relation_size('texts_trigrams'), pg_total_relation_size('texts')");
    const double text = static_cast<double>(ours.Int(0, 0));
    state.counters["text_MB"] = text / 1e6;
    state.counters["tg_lists_per_text"] = static_cast<double>(ours.Int(0, 1)) / text;
    state.counters["tg_rows_per_text"] = static_cast<double>(ours.Int(0, 2)) / text;
    state.counters["peer_gin_per_text"] = static_cast<double>(peer.Int(0, 0)) / text;
    state.counters["peer_table_per_text"] = static_cast<double>(peer.Int(0, 1)) / text;
}

void SearchAsYouType(benchmark::State& state, const std::string& query, bool sizes)
{
    Bench& bench = BenchOf(static_cast<int>(state.range(0)));
    using Clock = std::chrono::steady_clock;
    std::vector<double> ours, peer;
    std::size_t hits = 0;
    std::int64_t peerRows = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        hits = bench.index->Search(query, 200).hits.size();
        const auto between = Clock::now();
        peerRows = PeerRows(*bench.peer, query);
        const auto end = Clock::now();
        ours.push_back(std::chrono::duration<double, std::milli>(between - start).count());
        peer.push_back(std::chrono::duration<double, std::milli>(end - between).count());
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["peer_rows"] = static_cast<double>(peerRows);
    state.counters["tg_p50_ms"] = Percentile(ours, 0.5);
    state.counters["tg_p95_ms"] = Percentile(ours, 0.95);
    state.counters["peer_p50_ms"] = Percentile(peer, 0.5);
    state.counters["peer_p95_ms"] = Percentile(peer, 0.95);
    state.counters["p95_ratio"] = Percentile(ours, 0.95) / Percentile(peer, 0.95);
    if (sizes)
        ReportSizes(state, bench);
}

void Register()
{
    const workstation::bench::LongTailText& text = Text();
    const std::pair<const char*, std::string> queries[] = {
        {"common_character", text.ByRank({0})},
        {"common_pair", text.ByRank({0, 1})},
        {"rare_pair", text.ByRank({2000, 3000})},
        {"english_word", "police"},
        {"three_characters", text.ByRank({3, 4, 5})},
        {"common_three", text.ByRank({0, 0, 0})},
        {"no_hit", "qzxjv"},
    };
    // By size, so that each library is made once and the template of the largest is let go.
    for (const int clips : {10000, 100000, 1000000})
        for (const auto& [name, query] : queries)
            benchmark::RegisterBenchmark((std::string("PgSearchAsYouType/") + name).c_str(), SearchAsYouType, query,
                                         name == queries[0].first)
                ->Arg(clips)
                ->Iterations(60)
                ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv)
{
    Register();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
