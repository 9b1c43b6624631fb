// A save of a clip whose log has 10,000 entries, through the media library, and its bare peer:
// one SQLite transaction on a file of its own that writes the same two strings into a plain
// table. Both alternate between two versions of the strings, so that no write is skipped as
// identical, and both run with the library's journal settings (WAL, synchronous FULL).
//
//   LibrarySave          SqliteLibraryStore::SaveAttributes with the lock held: the lock check,
//                        the revision, the history of the replaced values, the commit
//   LibrarySaveAsModule  the edit module's whole sequence through the host clip service:
//                        refresh, take the right, save, refresh, give the right back
//   BareSqliteSave       BEGIN IMMEDIATE, two upserts of the same blobs, COMMIT
//   SaveAsTgEditOpensIt  LibrarySave on the library as tgedit opens it: the search indexer
//                        attached and the search index open (it takes the save in after the
//                        commit, on its own thread); every entry changed, or only one
//   BareSqliteSaveLogged BareSqliteSave of the values SaveAsTgEditOpensIt writes
//   IndexTakesInARewrite the index taking in a save that changed every entry's text (what the
//                        search index does after the commit), beside BareTrigramTakesIn: an
//                        FTS5 trigram table on a file of its own replacing the same 10,000 texts

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/library/SavedPair.h"
#include "host/KXNleEInterface.h"
#include "tests/workstation/search/LoggedClips.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryClipStore.h"
#include "workstation/library/sqlite/Sqlite.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"
#include "workstation/search/SqliteSearchIndex.h"
#include "workstation/search/SqliteSearchIndexer.h"

using namespace workstation;
using namespace workstation::library;
using workstation::bench::SavedPair;

namespace {

struct Folder {
    std::filesystem::path path;
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tg-bench-save-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        path = pattern;
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::string NewClip(SqliteLibraryStore& library)
{
    ClipRecord clip;
    clip.info.name = "长日志";
    clip.info.videoStandard = kStandardPal25;
    clip.info.lengthFrames = 250 * 60 * 60;
    clip.attributes = SavedPair(1);
    return library.AddClip(clip).guid;
}

void LibrarySave(benchmark::State& state)
{
    Folder folder;
    SqliteLibraryStore library(folder.path / "lib.db");
    const std::string clip = NewClip(library);
    const std::vector<ClipAttribute> pairs[2] = {SavedPair(0), SavedPair(1)};
    if (!library.AcquireLock(clip))
        state.SkipWithError("no lock");
    int turn = 0;
    for (auto _ : state) {
        const auto result = library.SaveAttributes(clip, pairs[turn++ % 2]);
        if (!result)
            state.SkipWithError(result.message.c_str());
    }
}

void LibrarySaveAsModule(benchmark::State& state)
{
    using namespace NLE_KXIMPORTCLASS;
    Folder folder;
    SqliteLibraryStore library(folder.path / "lib.db");
    const std::string clip = NewClip(library);
    LibraryClipStore store(library);
    g_KXNleEInterface.SetClipStore(&store);
    const GUID guid = *LibraryClipStore::GuidFromText(clip);
    CKXNleClip* pClip = nullptr;
    if (g_KXNleEInterface.GetClip(guid, &pClip, 1, 0, 0, 0) != S_OK)
        state.SkipWithError("no clip");
    const std::vector<ClipAttribute> pairs[2] = {SavedPair(0), SavedPair(1)};
    const CString keys[2] = {CString::FromUtf8(kBasicInfoAttributeKey), CString::FromUtf8(kLogAttributeKey)};
    const CString values[2][2] = {{CString(pairs[0][0].value), CString(pairs[0][1].value)},
                                  {CString(pairs[1][0].value), CString(pairs[1][1].value)}};
    int turn = 0;
    for (auto _ : state) {
        const auto& value = values[turn++ % 2];
        pClip->RefreshStatus(0);
        if (pClip->SetLockMode(KXLOCK_UPDATE, 0, 0) != S_OK)
            state.SkipWithError(store.LastMessage().c_str());
        pClip->m_pResItem->SetAttriReservedString(keys[0], value[0]);
        pClip->m_pResItem->SetAttriReservedString(keys[1], value[1]);
        if (g_KXNleEInterface.SaveClip(pClip, 1) != S_OK)
            state.SkipWithError(store.LastMessage().c_str());
        pClip->RefreshStatus(0);
        pClip->SetLockMode(KXLOCK_END, 0, 0);
    }
    g_KXNleEInterface.ReleaseClipObjects();
    g_KXNleEInterface.SetClipStore(nullptr);
}

void Exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
}

void BareSqliteSaveOf(benchmark::State& state, const std::vector<ClipAttribute> (&pairs)[2])
{
    Folder folder;
    sqlite3* db = nullptr;
    sqlite3_open_v2((folder.path / "bare.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Exec(db,
         "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
         "CREATE TABLE attribute (id INTEGER PRIMARY KEY, clip TEXT NOT NULL, key TEXT NOT NULL,"
         " value BLOB NOT NULL, UNIQUE (clip, key));");
    sqlite3_stmt* write = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO attribute (clip, key, value) VALUES ('clip', ?1, ?2)"
                       " ON CONFLICT (clip, key) DO UPDATE SET value = excluded.value",
                       -1, &write, nullptr);
    int turn = 0;
    for (auto _ : state) {
        Exec(db, "BEGIN IMMEDIATE");
        for (const auto& attribute : pairs[turn % 2]) {
            sqlite3_bind_text(write, 1, attribute.key.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_blob64(write, 2, attribute.value.data(), attribute.value.size() * 2, SQLITE_STATIC);
            if (sqlite3_step(write) != SQLITE_DONE)
                state.SkipWithError("write failed");
            sqlite3_reset(write);
        }
        Exec(db, "COMMIT");
        ++turn;
    }
    sqlite3_finalize(write);
    sqlite3_close(db);
}

void BareSqliteSave(benchmark::State& state)
{
    const std::vector<ClipAttribute> pairs[2] = {SavedPair(0), SavedPair(1)};
    BareSqliteSaveOf(state, pairs);
}

// A log of 10,000 entries as the edit module writes it, and a story; the variant changes every
// entry's note, or only the first one's.
std::vector<ClipAttribute> LoggedPair(int variant, bool everyEntry = true)
{
    using workstation::testing::LoggedEntry;
    std::vector<LoggedEntry> entries;
    for (int i = 0; i < workstation::bench::kLogEntries; ++i) {
        const int digit = (everyEntry || i == 0 ? i + variant : i) % 10;
        entries.push_back({static_cast<unsigned>(i * 50), static_cast<unsigned>(i * 50 + 25),
                           u"同期声：市民说新线路很方便",
                           u"场记 近景 " + std::u16string(1, static_cast<char16_t>(u'0' + digit))});
    }
    TongGaoData story;
    story.strTongGaoTitle = u"城市防汛演练";
    return {{kBasicInfoAttributeKey, workstation::testing::StoryAttribute(story)},
            {kLogAttributeKey, workstation::testing::LogAttribute(entries)}};
}

LibraryOptions AsTgEditOpensIt()
{
    LibraryOptions options;
    options.writeObserver = workstation::search::MakeSqliteSearchIndexer();
    return options;
}

void SaveAsTgEditOpensIt(benchmark::State& state)
{
    const bool everyEntry = state.range(0) != 0;
    Folder folder;
    SqliteLibraryStore library(folder.path / "lib.db", {}, AsTgEditOpensIt());
    workstation::search::SqliteSearchIndex index(library);
    const std::string clip = NewClip(library);
    const std::vector<ClipAttribute> pairs[2] = {LoggedPair(0, everyEntry), LoggedPair(1, everyEntry)};
    if (!library.AcquireLock(clip))
        state.SkipWithError("no lock");
    int turn = 0;
    for (auto _ : state) {
        const auto result = library.SaveAttributes(clip, pairs[turn++ % 2]);
        if (!result)
            state.SkipWithError(result.message.c_str());
    }
}

// The peer of SaveAsTgEditOpensIt: the same two values upserted by a bare transaction.
void BareSqliteSaveLogged(benchmark::State& state)
{
    const bool everyEntry = state.range(0) != 0;
    const std::vector<ClipAttribute> pairs[2] = {LoggedPair(0, everyEntry), LoggedPair(1, everyEntry)};
    BareSqliteSaveOf(state, pairs);
}

void IndexTakesInARewrite(benchmark::State& state)
{
    Folder folder;
    SqliteLibraryStore library(folder.path / "lib.db", {}, AsTgEditOpensIt());
    const std::string clip = NewClip(library);
    const std::vector<ClipAttribute> pairs[2] = {LoggedPair(0), LoggedPair(1)};
    library.AcquireLock(clip);
    library.SaveAttributes(clip, pairs[1]);
    library.UseConnection([](SqliteDb& db) { workstation::search::CatchUpSearchTables(db); });
    if (!library.AcquireLock(clip))
        state.SkipWithError("no lock");
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!library.SaveAttributes(clip, pairs[turn++ % 2]))
            state.SkipWithError("save failed");
        state.ResumeTiming();
        library.UseConnection([](SqliteDb& db) { workstation::search::CatchUpSearchTables(db); });
    }
}

// The notes of each entry of a LoggedPair log.
std::vector<std::string> EntryTexts(int variant)
{
    std::vector<std::string> texts;
    for (int i = 0; i < workstation::bench::kLogEntries; ++i)
        texts.push_back("场记 近景 " + std::to_string((i + variant) % 10));
    return texts;
}

void BareTrigramTakesIn(benchmark::State& state)
{
    Folder folder;
    sqlite3* db = nullptr;
    sqlite3_open_v2((folder.path / "bare.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Exec(db,
         "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"
         "CREATE VIRTUAL TABLE entry USING fts5 (sound_bite, note, tokenize = 'trigram');");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO entry (rowid, sound_bite, note) VALUES (?1, '同期声：市民说新线路很方便', ?2)",
                       -1, &insert, nullptr);
    const std::vector<std::string> texts[2] = {EntryTexts(0), EntryTexts(1)};
    int turn = 0;
    for (auto _ : state) {
        Exec(db, "BEGIN IMMEDIATE; DELETE FROM entry;");
        const std::vector<std::string>& notes = texts[turn++ % 2];
        for (std::size_t i = 0; i < notes.size(); ++i) {
            sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(i + 1));
            sqlite3_bind_text(insert, 2, notes[i].c_str(), -1, SQLITE_STATIC);
            if (sqlite3_step(insert) != SQLITE_DONE)
                state.SkipWithError("insert failed");
            sqlite3_reset(insert);
        }
        Exec(db, "COMMIT");
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

}  // namespace

// A save waits for the disk: wall-clock time is what a user waits.
BENCHMARK(LibrarySave)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LibrarySaveAsModule)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BareSqliteSave)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(SaveAsTgEditOpensIt)
    ->ArgName("everyEntry")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
BENCHMARK(BareSqliteSaveLogged)
    ->ArgName("everyEntry")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5);
BENCHMARK(IndexTakesInARewrite)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BareTrigramTakesIn)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
