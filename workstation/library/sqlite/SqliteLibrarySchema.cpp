#include "workstation/library/sqlite/SqliteLibrarySchema.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <sqlite3.h>

#include "workstation/library/LibraryStore.h"
#include "workstation/library/sqlite/Sqlite.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

namespace workstation::library {

namespace {

using Kind = LibraryError::Kind;

// Attribute values are UTF-16LE blobs, so every code unit survives.
// Times are wall-clock milliseconds since 1970.
void CreateVersion1(SqliteDb& db)
{
    db.ExecConstant(R"sql(
CREATE TABLE clip (
    guid           TEXT PRIMARY KEY NOT NULL CHECK (length(guid) = 36),
    name           TEXT NOT NULL,
    length_frames  INTEGER NOT NULL CHECK (length_frames BETWEEN 0 AND 4294967295),
    video_standard INTEGER NOT NULL CHECK (video_standard BETWEEN 1 AND 4294967295),
    audio_channels INTEGER NOT NULL CHECK (audio_channels BETWEEN 0 AND 4294967295),
    media_classes  INTEGER NOT NULL CHECK (media_classes BETWEEN 0 AND 4294967295),
    revision       INTEGER NOT NULL DEFAULT 0,
    created_ms     INTEGER NOT NULL,
    modified_ms    INTEGER NOT NULL
);
CREATE TABLE clip_attribute (
    clip_guid TEXT NOT NULL REFERENCES clip(guid) ON DELETE CASCADE,
    key       TEXT NOT NULL,
    value     BLOB NOT NULL,
    PRIMARY KEY (clip_guid, key)
) WITHOUT ROWID;
CREATE TABLE clip_lock (
    clip_guid     TEXT PRIMARY KEY NOT NULL REFERENCES clip(guid) ON DELETE CASCADE,
    owner_id      TEXT NOT NULL,
    host_name     TEXT NOT NULL,
    boot_id       TEXT NOT NULL,
    pid           INTEGER NOT NULL,
    process_start INTEGER NOT NULL,
    acquired_ms   INTEGER NOT NULL,
    heartbeat_ms  INTEGER NOT NULL
) WITHOUT ROWID;
PRAGMA application_id = 1413958988;
)sql");
}
static_assert(kLibraryApplicationId == 1413958988, "the schema text carries this value");

// Attribute values of megabytes sit in a rowid table, so that finding a
// key reads the small index and then that one record, never the values of
// neighbouring keys. Each save keeps the values it replaced
// (clip_attribute_history; value NULL: the key did not exist before that
// save), and clip.history_from is the oldest revision that the kept history
// can still rebuild. library_session has a row per process that has the
// library open for writing; a row left by a process that is gone means it
// did not close the library.
void CreateVersion2(SqliteDb& db)
{
    db.ExecConstant(R"sql(
CREATE TABLE clip_attribute_v2 (
    id        INTEGER PRIMARY KEY,
    clip_guid TEXT NOT NULL REFERENCES clip(guid) ON DELETE CASCADE,
    key       TEXT NOT NULL,
    value     BLOB NOT NULL,
    UNIQUE (clip_guid, key)
);
INSERT INTO clip_attribute_v2 (clip_guid, key, value)
    SELECT clip_guid, key, value FROM clip_attribute ORDER BY clip_guid, key;
DROP TABLE clip_attribute;
ALTER TABLE clip_attribute_v2 RENAME TO clip_attribute;
CREATE TABLE clip_attribute_history (
    id          INTEGER PRIMARY KEY,
    clip_guid   TEXT NOT NULL REFERENCES clip(guid) ON DELETE CASCADE,
    key         TEXT NOT NULL,
    replaced_in INTEGER NOT NULL,
    value       BLOB,
    replaced_ms INTEGER NOT NULL
);
CREATE INDEX clip_attribute_history_by_key ON clip_attribute_history (clip_guid, key, replaced_in);
ALTER TABLE clip ADD COLUMN history_from INTEGER NOT NULL DEFAULT 0;
UPDATE clip SET history_from = revision;
CREATE TABLE library_session (
    owner_id      TEXT PRIMARY KEY NOT NULL,
    host_name     TEXT NOT NULL,
    boot_id       TEXT NOT NULL,
    pid           INTEGER NOT NULL,
    process_start INTEGER NOT NULL,
    opened_ms     INTEGER NOT NULL
) WITHOUT ROWID;
)sql");
}

// A clip made from a media file keeps the file's path (empty for a clip without media). The
// pictures and sounds derived from that file (proxy, thumbnails, waveform peaks) are made in
// the background, one job row per clip and kind; a row left "running" by a program that was
// stopped is run again.
void CreateVersion3(SqliteDb& db)
{
    db.ExecConstant(R"sql(
ALTER TABLE clip ADD COLUMN media_file TEXT NOT NULL DEFAULT '';
CREATE TABLE media_job (
    id          INTEGER PRIMARY KEY,
    clip_guid   TEXT NOT NULL REFERENCES clip(guid) ON DELETE CASCADE,
    kind        TEXT NOT NULL CHECK (kind IN ('proxy', 'thumbnails', 'peaks')),
    state       TEXT NOT NULL CHECK (state IN ('queued', 'running', 'done', 'failed', 'cancelled')),
    progress    REAL NOT NULL DEFAULT 0,
    message     TEXT NOT NULL DEFAULT '',
    created_ms  INTEGER NOT NULL,
    updated_ms  INTEGER NOT NULL,
    UNIQUE (clip_guid, kind)
);
)sql");
}

// Every grant of an edit lock draws a fencing token from lease_token, a
// number that only grows; a save writes only while its holder's token is
// still the lock's. lock_break records each lock broken by hand.
void CreateVersion4(SqliteDb& db)
{
    db.ExecConstant(R"sql(
ALTER TABLE clip_lock ADD COLUMN token INTEGER NOT NULL DEFAULT 0;
ALTER TABLE clip_lock ADD COLUMN user_name TEXT NOT NULL DEFAULT '';
CREATE TABLE lease_token (
    only_row INTEGER PRIMARY KEY CHECK (only_row = 1),
    last     INTEGER NOT NULL
);
INSERT INTO lease_token (only_row, last) VALUES (1, 0);
CREATE TABLE lock_break (
    id        INTEGER PRIMARY KEY,
    clip_guid TEXT NOT NULL,
    token     INTEGER NOT NULL,
    holder    TEXT NOT NULL,
    broken_by TEXT NOT NULL,
    broken_ms INTEGER NOT NULL
);
)sql");
}

// Attribute values live in attribute_value, referenced from clip_attribute and from the
// history: a save writes the new value once and the history keeps a reference to the value it
// replaced instead of a copy of megabytes. A value that neither holds any more is deleted by
// the triggers. The ids of existing values are the attributes' own; those of history values
// follow them.
void CreateVersion5(SqliteDb& db)
{
    db.ExecConstant(R"sql(
CREATE TABLE attribute_value (
    id    INTEGER PRIMARY KEY,
    value BLOB NOT NULL
);
CREATE TEMP TABLE history_offset AS SELECT coalesce(max(id), 0) AS base FROM clip_attribute;
INSERT INTO attribute_value (id, value) SELECT id, value FROM clip_attribute;
INSERT INTO attribute_value (id, value)
    SELECT (SELECT base FROM history_offset) + id, value FROM clip_attribute_history WHERE value IS NOT NULL;
CREATE TABLE clip_attribute_v5 (
    id        INTEGER PRIMARY KEY,
    clip_guid TEXT NOT NULL REFERENCES clip(guid) ON DELETE CASCADE,
    key       TEXT NOT NULL,
    value_id  INTEGER NOT NULL REFERENCES attribute_value(id),
    UNIQUE (clip_guid, key)
);
INSERT INTO clip_attribute_v5 (id, clip_guid, key, value_id) SELECT id, clip_guid, key, id FROM clip_attribute;
CREATE TABLE clip_attribute_history_v5 (
    id          INTEGER PRIMARY KEY,
    clip_guid   TEXT NOT NULL REFERENCES clip(guid) ON DELETE CASCADE,
    key         TEXT NOT NULL,
    replaced_in INTEGER NOT NULL,
    value_id    INTEGER REFERENCES attribute_value(id),
    replaced_ms INTEGER NOT NULL
);
INSERT INTO clip_attribute_history_v5 (id, clip_guid, key, replaced_in, value_id, replaced_ms)
    SELECT id, clip_guid, key, replaced_in,
           CASE WHEN value IS NULL THEN NULL ELSE (SELECT base FROM history_offset) + id END, replaced_ms
    FROM clip_attribute_history;
DROP TABLE history_offset;
DROP TABLE clip_attribute_history;
DROP TABLE clip_attribute;
ALTER TABLE clip_attribute_v5 RENAME TO clip_attribute;
ALTER TABLE clip_attribute_history_v5 RENAME TO clip_attribute_history;
CREATE INDEX clip_attribute_history_by_key ON clip_attribute_history (clip_guid, key, replaced_in);
CREATE INDEX clip_attribute_by_value ON clip_attribute (value_id);
CREATE INDEX clip_attribute_history_by_value ON clip_attribute_history (value_id);
CREATE TRIGGER attribute_value_replaced AFTER UPDATE OF value_id ON clip_attribute BEGIN
    DELETE FROM attribute_value WHERE id = old.value_id
        AND NOT EXISTS (SELECT 1 FROM clip_attribute WHERE value_id = old.value_id)
        AND NOT EXISTS (SELECT 1 FROM clip_attribute_history WHERE value_id = old.value_id);
END;
CREATE TRIGGER attribute_value_removed AFTER DELETE ON clip_attribute BEGIN
    DELETE FROM attribute_value WHERE id = old.value_id
        AND NOT EXISTS (SELECT 1 FROM clip_attribute WHERE value_id = old.value_id)
        AND NOT EXISTS (SELECT 1 FROM clip_attribute_history WHERE value_id = old.value_id);
END;
CREATE TRIGGER attribute_value_forgotten AFTER DELETE ON clip_attribute_history BEGIN
    DELETE FROM attribute_value WHERE id = old.value_id
        AND NOT EXISTS (SELECT 1 FROM clip_attribute WHERE value_id = old.value_id)
        AND NOT EXISTS (SELECT 1 FROM clip_attribute_history WHERE value_id = old.value_id);
END;
)sql");
}

// The running orders of the newsroom system (MOS) that use the library's clips: each running
// order with its stories in order and their items, an item naming the clip it plays (objID) and
// the passage of it (editorial start and duration, in frames). An item may name a clip the
// library does not hold (yet, or any more), so clip_guid is no reference.
void CreateVersion6(SqliteDb& db)
{
    db.ExecConstant(R"sql(
CREATE TABLE mos_running_order (
    ro_id      TEXT PRIMARY KEY NOT NULL,
    ro_slug    TEXT NOT NULL,
    ro_air     TEXT NOT NULL DEFAULT '',
    updated_ms INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE mos_story (
    ro_id      TEXT NOT NULL REFERENCES mos_running_order(ro_id) ON DELETE CASCADE,
    story_id   TEXT NOT NULL,
    position   INTEGER NOT NULL,
    story_slug TEXT NOT NULL,
    story_num  TEXT NOT NULL,
    PRIMARY KEY (ro_id, story_id)
) WITHOUT ROWID;
CREATE TABLE mos_item (
    ro_id      TEXT NOT NULL,
    story_id   TEXT NOT NULL,
    item_id    TEXT NOT NULL,
    position   INTEGER NOT NULL,
    clip_guid  TEXT NOT NULL,
    mos_id     TEXT NOT NULL,
    item_slug  TEXT NOT NULL,
    ed_start   INTEGER,
    ed_dur     INTEGER,
    PRIMARY KEY (ro_id, story_id, item_id),
    FOREIGN KEY (ro_id, story_id) REFERENCES mos_story(ro_id, story_id) ON DELETE CASCADE
) WITHOUT ROWID;
CREATE INDEX mos_item_by_clip ON mos_item (clip_guid);
)sql");
}

// The start timecode the camera recorded in a clip's media file, the rate it counts at and the
// reel or tape name; empty for the clips of older libraries, which count from their first frame.
void CreateVersion7(SqliteDb& db)
{
    db.ExecConstant(R"sql(
ALTER TABLE clip ADD COLUMN start_timecode TEXT NOT NULL DEFAULT '';
ALTER TABLE clip ADD COLUMN timecode_rate TEXT NOT NULL DEFAULT '';
ALTER TABLE clip ADD COLUMN reel_name TEXT NOT NULL DEFAULT '';
)sql");
}

// What a story sent by the newsroom system found already filled in a clip and kept: one row per
// field, the clip's text beside the story's, for the desk to show. A later story send of the
// same story to the clip replaces its rows.
void CreateVersion8(SqliteDb& db)
{
    db.ExecConstant(R"sql(
CREATE TABLE mos_story_kept (
    clip_guid  TEXT NOT NULL,
    ro_id      TEXT NOT NULL,
    story_id   TEXT NOT NULL,
    field      TEXT NOT NULL,
    ro_slug    TEXT NOT NULL,
    story_slug TEXT NOT NULL,
    clip_text  TEXT NOT NULL,
    story_text TEXT NOT NULL,
    sent_ms    INTEGER NOT NULL,
    PRIMARY KEY (clip_guid, ro_id, story_id, field)
) WITHOUT ROWID;
)sql");
}

// Who saved each revision: the saves of older libraries name nobody.
void CreateVersion9(SqliteDb& db)
{
    db.ExecConstant("ALTER TABLE clip_attribute_history ADD COLUMN saved_by TEXT NOT NULL DEFAULT ''");
}

// The boot clock of each lock's last heartbeat, so that holders on this machine are timed by a
// clock that no step of the wall clock moves; none for a lock taken before.
void CreateVersion10(SqliteDb& db)
{
    db.ExecConstant("ALTER TABLE clip_lock ADD COLUMN heartbeat_boot_ms INTEGER;");
}

// Unsaved edits a workstation announces to the others, one row per open library and clip: who
// works on it since when, the heartbeat it refreshes, and its process, so that the row of a
// program that died is seen to be gone on its own machine. The row is only news: the clip's
// right to update stays with its edit lock.
void CreateVersion11(SqliteDb& db)
{
    db.ExecConstant(R"sql(
CREATE TABLE clip_editing (
    clip_guid     TEXT NOT NULL REFERENCES clip(guid) ON DELETE CASCADE,
    owner_id      TEXT NOT NULL,
    host_name     TEXT NOT NULL,
    boot_id       TEXT NOT NULL,
    pid           INTEGER NOT NULL,
    process_start INTEGER NOT NULL,
    user_name     TEXT NOT NULL,
    since_ms      INTEGER NOT NULL,
    heartbeat_ms  INTEGER NOT NULL,
    PRIMARY KEY (clip_guid, owner_id)
) WITHOUT ROWID;
CREATE INDEX clip_editing_by_owner ON clip_editing (owner_id);
)sql");
}

constexpr std::array kSteps = {
    LibrarySchemaStep{1, "clips, attributes and edit locks", CreateVersion1},
    LibrarySchemaStep{2, "attributes by row, attribute history, sessions", CreateVersion2},
    LibrarySchemaStep{3, "media files of clips, media jobs", CreateVersion3},
    LibrarySchemaStep{4, "fencing tokens of edit locks, broken locks", CreateVersion4},
    LibrarySchemaStep{5, "attribute values referenced by the attributes and their history", CreateVersion5},
    LibrarySchemaStep{6, "running orders, stories and items of the newsroom system", CreateVersion6},
    LibrarySchemaStep{7, "start timecodes and reel names of media files", CreateVersion7},
    LibrarySchemaStep{8, "story fields a story of the newsroom system found filled and kept", CreateVersion8},
    LibrarySchemaStep{9, "who saved each revision", CreateVersion9},
    LibrarySchemaStep{10, "edit lock heartbeats on the boot clock", CreateVersion10},
    LibrarySchemaStep{11, "unsaved edits announced to the other workstations", CreateVersion11},
};

std::int64_t PragmaValue(SqliteDb& db, const char* pragma)
{
    SqliteStatement statement(db, pragma);
    return statement.Step() ? statement.ColumnInt(0) : 0;
}

void RunStepsAfter(SqliteDb& db, std::int32_t version)
{
    for (const auto& step : kSteps) {
        if (step.version <= version)
            continue;
        step.apply(db);
        // The version is a number of this program, never outside text.
        db.ExecConstant(("PRAGMA user_version = " + std::to_string(step.version)).c_str());
    }
}

// The first free "<library>.v<N>.backup[-<k>]" beside the library.
std::filesystem::path BackupPath(const std::filesystem::path& path, std::int32_t version)
{
    const std::string stem = path.string() + ".v" + std::to_string(version) + ".backup";
    std::error_code ignored;
    std::filesystem::path candidate = stem;
    for (int k = 2; std::filesystem::exists(candidate, ignored); ++k)
        candidate = stem + "-" + std::to_string(k);
    return candidate;
}

}  // namespace

std::span<const LibrarySchemaStep> LibrarySchemaSteps()
{
    return kSteps;
}

std::int32_t CurrentLibrarySchemaVersion()
{
    return kSteps.back().version;
}

void CreateLibrarySchema(SqliteDb& db)
{
    SqliteTransaction transaction(db, SqliteTransaction::Kind::immediate);
    RunStepsAfter(db, 0);
    transaction.Commit();
}

std::int32_t ReadLibrarySchemaVersion(SqliteDb& db)
{
    std::int64_t applicationId = 0;
    std::int64_t version = 0;
    try {
        applicationId = PragmaValue(db, "PRAGMA application_id");
        version = PragmaValue(db, "PRAGMA user_version");
    } catch (const SqliteError& error) {
        if (error.PrimaryCode() == SQLITE_NOTADB)
            throw LibraryError(Kind::notADatabase, "not a media library (not an SQLite database file)");
        throw;
    }
    if (applicationId != kLibraryApplicationId)
        throw LibraryError(Kind::notALibrary, "the SQLite database is not a media library");
    const auto current = CurrentLibrarySchemaVersion();
    if (version > current)
        throw LibraryError(Kind::unsupportedVersion, "the media library has schema version " + std::to_string(version) +
                                                         ", made by a newer tgedit; this tgedit reads versions up to " +
                                                         std::to_string(current));
    if (version < 1)
        throw LibraryError(Kind::unsupportedVersion,
                           "the media library has no known schema version (" + std::to_string(version) + ")");
    return static_cast<std::int32_t>(version);
}

void CheckLibraryTables(SqliteDb& db)
{
    std::vector<std::string> names;
    {
        SqliteStatement list(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name");
        while (list.Step())
            names.push_back(list.ColumnText(0));
    }
    for (const char* name : {"clip", "clip_attribute", "clip_lock"})
        if (std::find(names.begin(), names.end(), name) == names.end())
            throw LibraryError(Kind::damaged, std::string("the media library lacks its table ") + name);
    // Table names come from the file but are only ever compared against
    // this list: no text of the file becomes SQL.
    static constexpr const char* kProbes[] = {
        "SELECT 1 FROM clip LIMIT 1",           "SELECT 1 FROM clip WHERE guid = ''",
        "SELECT 1 FROM clip_attribute LIMIT 1", "SELECT 1 FROM clip_attribute WHERE clip_guid = '' AND key = ''",
        "SELECT 1 FROM clip_lock LIMIT 1",
    };
    for (const char* probe : kProbes)
        SqliteStatement(db, probe).Run();
}

std::optional<std::filesystem::path> MigrateLibrary(SqliteDb& db, const std::filesystem::path& path)
{
    // The copy is made under a read transaction (SQLite's backup cannot run
    // inside a write one) and the steps then take the write lock in that
    // same transaction. Should another process write in between, taking the
    // lock fails, and everything starts again from the newer state.
    constexpr int kAttempts = 20;
    for (int attempt = 1;; ++attempt) {
        SqliteTransaction transaction(db, SqliteTransaction::Kind::deferred);
        const auto version = ReadLibrarySchemaVersion(db);
        if (version == CurrentLibrarySchemaVersion())
            return std::nullopt;
        const auto backup = BackupPath(path, version);
        try {
            db.BackupTo(backup);
        } catch (const SqliteError& error) {
            std::error_code ignored;
            std::filesystem::remove(backup, ignored);
            throw LibraryError(Kind::storage, "cannot make the copy " + backup.string() +
                                                  " before upgrading the library: " + error.what());
        }
        try {
            RunStepsAfter(db, version);
            transaction.Commit();
            return backup;
        } catch (const SqliteError& error) {
            std::error_code ignored;
            std::filesystem::remove(backup, ignored);
            if (error.PrimaryCode() != SQLITE_BUSY || attempt == kAttempts)
                throw LibraryError(Kind::storage, "upgrading the library from version " + std::to_string(version) +
                                                      " failed, it is left as it was: " + error.what());
        }
    }
}

std::string CheckLibraryPages(SqliteDb& db, LibraryCheck depth)
{
    std::string verdict;
    SqliteStatement check(db, depth == LibraryCheck::quick ? "PRAGMA quick_check" : "PRAGMA integrity_check");
    while (check.Step()) {
        if (!verdict.empty())
            verdict += "; ";
        verdict += check.ColumnText(0);
        if (verdict.size() > 400)
            break;
    }
    return verdict;
}

}  // namespace workstation::library
