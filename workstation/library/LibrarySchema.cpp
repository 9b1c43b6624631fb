/*
 * Creates the tables of a media library and decides whether an opened database is one.
 * CheckLibrarySchema goes from the general to the particular: sound pages, then the application
 * id, then the schema version, then the tables. The first check to fail decides the kind of error,
 * so their order is part of what callers see.
 */
#include "workstation/library/LibrarySchema.h"

#include <set>
#include <string>

#include "workstation/library/MediaLibrary.h"
#include "workstation/library/Sqlite.h"

namespace workstation {

namespace {

// Attribute values are UTF-16LE blobs, so every code unit survives.
// Times are wall-clock milliseconds since 1970.
constexpr const char* kSchemaSql = R"sql(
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
PRAGMA user_version = 1;
)sql";

// The SQL text spells both numbers out, so a change to the header's constants alone stops the
// build here.
static_assert(kLibraryApplicationId == 1413958988 && kLibrarySchemaVersion == 1,
              "the schema text carries these values");

// No row reads as 0, which is also SQLite's value for a mark that was never set.
std::int64_t PragmaValue(SqliteDb& db, const char* pragma) {
    SqliteStatement statement(db, pragma);
    return statement.Step() ? statement.ColumnInt(0) : 0;
}

}  // namespace

// The CREATE statements lack IF NOT EXISTS, so a database that already has one of these tables
// makes them fail. The marks stand last in the text, after the tables.
void CreateLibrarySchema(SqliteDb& db) { db.ExecConstant(kSchemaSql); }

void CheckLibrarySchema(SqliteDb& db) {
    using Kind = MediaLibraryError::Kind;
    std::string verdict;
    {
        SqliteStatement check(db, "PRAGMA quick_check");
        while (check.Step()) {
            // quick_check gives the single row "ok" or one row per problem; these are joined, and
            // reading stops past 400 bytes to keep the message short.
            if (!verdict.empty()) verdict += "; ";
            verdict += check.ColumnText(0);
            if (verdict.size() > 400) break;
        }
    }
    if (verdict != "ok") throw MediaLibraryError(Kind::damaged, "the database is damaged (" + verdict + ")");
    // The id comes before the version because another program's user_version follows its own
    // numbering. An unmarked database reads 0 and is refused here.
    if (PragmaValue(db, "PRAGMA application_id") != kLibraryApplicationId)
        throw MediaLibraryError(Kind::notALibrary, "the SQLite database is not a media library");
    const auto version = PragmaValue(db, "PRAGMA user_version");
    if (version != kLibrarySchemaVersion)
        throw MediaLibraryError(Kind::unsupportedVersion,
                                "the media library has schema version " + std::to_string(version) + ", this program reads version " +
                                    std::to_string(kLibrarySchemaVersion));
    std::set<std::string> tables;
    SqliteStatement list(db, "SELECT name FROM sqlite_schema WHERE type = 'table'");
    while (list.Step()) tables.insert(list.ColumnText(0));
    // Only names are compared: further tables do no harm, and columns are not looked at.
    for (const char* name : {"clip", "clip_attribute", "clip_lock"})
        if (!tables.contains(name))
            throw MediaLibraryError(Kind::damaged, std::string("the media library lacks its table ") + name);
}

}  // namespace workstation
