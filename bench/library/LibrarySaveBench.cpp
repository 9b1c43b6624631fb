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

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/library/SavedPair.h"
#include "host/KXNleEInterface.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryClipStore.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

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

void BareSqliteSave(benchmark::State& state)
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
    const std::vector<ClipAttribute> pairs[2] = {SavedPair(0), SavedPair(1)};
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

}  // namespace

// A save waits for the disk: wall-clock time is what a user waits.
BENCHMARK(LibrarySave)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(LibrarySaveAsModule)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BareSqliteSave)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);
