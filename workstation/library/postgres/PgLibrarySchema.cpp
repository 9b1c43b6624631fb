#include "workstation/library/postgres/PgLibrarySchema.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "workstation/library/LibraryStore.h"
#include "workstation/library/postgres/Postgres.h"

namespace workstation::library {

namespace {

using Kind = LibraryError::Kind;

// Attribute values are UTF-16LE byte strings, so every code unit survives.
// Clip times are milliseconds since 1970 by the server's clock. Each save
// keeps the values it replaced (value NULL: the key did not exist before
// that save); clip.history_from is the oldest revision the kept history can
// still rebuild.
constexpr const char* kVersion1 = R"sql(
CREATE TABLE tgedit_library (
    only_row       boolean PRIMARY KEY DEFAULT true CHECK (only_row),
    application    text NOT NULL,
    schema_version integer NOT NULL
);
CREATE TABLE clip (
    guid           text PRIMARY KEY CHECK (length(guid) = 36),
    position       bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
    name           text NOT NULL,
    length_frames  bigint NOT NULL CHECK (length_frames BETWEEN 0 AND 4294967295),
    video_standard bigint NOT NULL CHECK (video_standard BETWEEN 1 AND 4294967295),
    audio_channels bigint NOT NULL CHECK (audio_channels BETWEEN 0 AND 4294967295),
    media_classes  bigint NOT NULL CHECK (media_classes BETWEEN 0 AND 4294967295),
    revision       bigint NOT NULL DEFAULT 0,
    history_from   bigint NOT NULL DEFAULT 0,
    created_ms     bigint NOT NULL,
    modified_ms    bigint NOT NULL,
    media_file     text NOT NULL DEFAULT ''
);
CREATE TABLE clip_attribute (
    id        bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    clip_guid text NOT NULL REFERENCES clip (guid) ON DELETE CASCADE,
    key       text NOT NULL,
    value     bytea NOT NULL,
    UNIQUE (clip_guid, key)
);
CREATE TABLE clip_attribute_history (
    id          bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    clip_guid   text NOT NULL REFERENCES clip (guid) ON DELETE CASCADE,
    key         text NOT NULL,
    replaced_in bigint NOT NULL,
    value       bytea,
    replaced_ms bigint NOT NULL
);
CREATE INDEX clip_attribute_history_by_key ON clip_attribute_history (clip_guid, key, replaced_in);
CREATE SEQUENCE lease_token AS bigint;
CREATE TABLE clip_lock (
    clip_guid     text PRIMARY KEY REFERENCES clip (guid) ON DELETE CASCADE,
    token         bigint NOT NULL,
    owner_id      text NOT NULL,
    workstation   text NOT NULL,
    boot_id       text NOT NULL,
    pid           bigint NOT NULL,
    process_start bigint NOT NULL,
    user_name     text NOT NULL,
    taken_at      timestamptz NOT NULL,
    expires_at    timestamptz NOT NULL
);
CREATE TABLE lock_break (
    id            bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    clip_guid     text NOT NULL,
    token         bigint NOT NULL,
    holder        text NOT NULL,
    broken_by     text NOT NULL,
    broken_at     timestamptz NOT NULL DEFAULT now()
);
)sql";

// Every workstation on the library listens on one channel: after a commit
// that added or saved a clip, or took, handed over or gave back its edit
// lock, the server tells them the clip, its revision and what happened. A
// lease that is only renewed says nothing. The payload names what to read
// again; listeners never take data from it.
constexpr const char* kVersion2 = R"sql(
CREATE FUNCTION tgedit_notify_clip() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'DELETE' THEN
        PERFORM pg_notify('tgedit_library', json_build_object('clip', OLD.guid, 'revision', OLD.revision,
                                                              'what', 'remove')::text);
    ELSE
        PERFORM pg_notify('tgedit_library', json_build_object('clip', NEW.guid, 'revision', NEW.revision,
                          'what', CASE TG_OP WHEN 'INSERT' THEN 'add' ELSE 'save' END)::text);
    END IF;
    RETURN NULL;
END $$;
CREATE TRIGGER clip_notify AFTER INSERT OR DELETE OR UPDATE OF name, length_frames, video_standard, audio_channels,
    media_classes, revision, media_file ON clip FOR EACH ROW EXECUTE FUNCTION tgedit_notify_clip();
CREATE FUNCTION tgedit_notify_lock() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    locked_clip text := CASE TG_OP WHEN 'DELETE' THEN OLD.clip_guid ELSE NEW.clip_guid END;
BEGIN
    PERFORM pg_notify('tgedit_library', json_build_object('clip', locked_clip,
                      'revision', (SELECT c.revision FROM clip c WHERE c.guid = locked_clip),
                      'what', CASE TG_OP WHEN 'DELETE' THEN 'unlock' ELSE 'lock' END)::text);
    RETURN NULL;
END $$;
CREATE TRIGGER clip_lock_notify AFTER INSERT OR DELETE OR UPDATE OF token, owner_id ON clip_lock
    FOR EACH ROW EXECUTE FUNCTION tgedit_notify_lock();
)sql";

// The pictures and sounds made from a clip's media file (proxy, thumbnails, waveform peaks),
// one job row per clip and kind. A running job names the process that took it, so that a
// workstation queues again only what a program of its own left running when it stopped.
constexpr const char* kVersion3 = R"sql(
CREATE TABLE media_job (
    id            bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    clip_guid     text NOT NULL REFERENCES clip (guid) ON DELETE CASCADE,
    kind          text NOT NULL CHECK (kind IN ('proxy', 'thumbnails', 'peaks')),
    state         text NOT NULL CHECK (state IN ('queued', 'running', 'done', 'failed', 'cancelled')),
    progress      bigint NOT NULL DEFAULT 0,
    message       text NOT NULL DEFAULT '',
    created_ms    bigint NOT NULL,
    updated_ms    bigint NOT NULL,
    workstation   text NOT NULL DEFAULT '',
    boot_id       text NOT NULL DEFAULT '',
    pid           bigint NOT NULL DEFAULT 0,
    process_start bigint NOT NULL DEFAULT 0,
    UNIQUE (clip_guid, kind)
);
)sql";

// The running orders of the newsroom system (MOS) that use the library's clips, as in the file
// library. Every change of one tells the workstations of each clip it names, old and new, so a
// desk shows the uses soon after.
constexpr const char* kVersion4 = R"sql(
CREATE TABLE mos_running_order (
    ro_id      text PRIMARY KEY,
    ro_slug    text NOT NULL,
    ro_air     text NOT NULL DEFAULT '',
    updated_ms bigint NOT NULL
);
CREATE TABLE mos_story (
    ro_id      text NOT NULL REFERENCES mos_running_order (ro_id) ON DELETE CASCADE,
    story_id   text NOT NULL,
    position   bigint NOT NULL,
    story_slug text NOT NULL,
    story_num  text NOT NULL,
    PRIMARY KEY (ro_id, story_id)
);
CREATE TABLE mos_item (
    ro_id      text NOT NULL,
    story_id   text NOT NULL,
    item_id    text NOT NULL,
    position   bigint NOT NULL,
    clip_guid  text NOT NULL,
    mos_id     text NOT NULL,
    item_slug  text NOT NULL,
    ed_start   bigint,
    ed_dur     bigint,
    PRIMARY KEY (ro_id, story_id, item_id),
    FOREIGN KEY (ro_id, story_id) REFERENCES mos_story (ro_id, story_id) ON DELETE CASCADE
);
CREATE INDEX mos_item_by_clip ON mos_item (clip_guid);
CREATE FUNCTION tgedit_notify_item() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP <> 'INSERT' THEN
        PERFORM pg_notify('tgedit_library', json_build_object('clip', OLD.clip_guid, 'what', 'uses')::text);
    END IF;
    IF TG_OP <> 'DELETE' THEN
        PERFORM pg_notify('tgedit_library', json_build_object('clip', NEW.clip_guid, 'what', 'uses')::text);
    END IF;
    RETURN NULL;
END $$;
CREATE TRIGGER mos_item_notify AFTER INSERT OR DELETE OR UPDATE ON mos_item
    FOR EACH ROW EXECUTE FUNCTION tgedit_notify_item();
)sql";

// The start timecode the camera recorded in a clip's media file, the rate it counts at and the
// reel or tape name, as in the file library.
constexpr const char* kVersion5 = R"sql(
ALTER TABLE clip ADD COLUMN start_timecode text NOT NULL DEFAULT '';
ALTER TABLE clip ADD COLUMN timecode_rate text NOT NULL DEFAULT '';
ALTER TABLE clip ADD COLUMN reel_name text NOT NULL DEFAULT '';
)sql";

// What a story sent by the newsroom system found already filled in a clip and kept, as in the
// file library; a change tells the workstations of the clip.
constexpr const char* kVersion6 = R"sql(
CREATE TABLE mos_story_kept (
    clip_guid  text NOT NULL,
    ro_id      text NOT NULL,
    story_id   text NOT NULL,
    field      text NOT NULL,
    ro_slug    text NOT NULL,
    story_slug text NOT NULL,
    clip_text  text NOT NULL,
    story_text text NOT NULL,
    sent_ms    bigint NOT NULL,
    PRIMARY KEY (clip_guid, ro_id, story_id, field)
);
CREATE TRIGGER mos_story_kept_notify AFTER INSERT OR DELETE OR UPDATE ON mos_story_kept
    FOR EACH ROW EXECUTE FUNCTION tgedit_notify_item();
)sql";

// Who saved each revision: the saves of older libraries name nobody.
constexpr const char* kVersion7 = R"sql(
ALTER TABLE clip_attribute_history ADD COLUMN saved_by text NOT NULL DEFAULT '';
)sql";

// Unsaved edits a workstation announces to the others, one row per open library and clip, as in
// the file library; the row lapses at expires_at, by the server's clock, unless refreshed. Its
// coming and going tells every workstation the clip (a refresh says nothing); the row is only
// news, the clip's right to update stays with its edit lock.
constexpr const char* kVersion8 = R"sql(
CREATE TABLE clip_editing (
    clip_guid     text NOT NULL REFERENCES clip (guid) ON DELETE CASCADE,
    owner_id      text NOT NULL,
    workstation   text NOT NULL,
    boot_id       text NOT NULL,
    pid           bigint NOT NULL,
    process_start bigint NOT NULL,
    user_name     text NOT NULL,
    since         timestamptz NOT NULL,
    expires_at    timestamptz NOT NULL,
    PRIMARY KEY (clip_guid, owner_id)
);
CREATE INDEX clip_editing_by_owner ON clip_editing (owner_id);
CREATE FUNCTION tgedit_notify_editing() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    edited_clip text := CASE TG_OP WHEN 'DELETE' THEN OLD.clip_guid ELSE NEW.clip_guid END;
BEGIN
    PERFORM pg_notify('tgedit_library', json_build_object('clip', edited_clip,
                      'revision', (SELECT c.revision FROM clip c WHERE c.guid = edited_clip),
                      'what', CASE TG_OP WHEN 'DELETE' THEN 'unedit' ELSE 'edit' END)::text);
    RETURN NULL;
END $$;
CREATE TRIGGER clip_editing_notify AFTER INSERT OR DELETE ON clip_editing
    FOR EACH ROW EXECUTE FUNCTION tgedit_notify_editing();
)sql";

// Index i brings a library from version i + 1 to version i + 2.
constexpr std::array<const char*, kPgLibrarySchemaVersion - 1> kMigrations{kVersion2, kVersion3, kVersion4, kVersion5,
                                                                           kVersion6, kVersion7, kVersion8};

constexpr const char* kLibraryTables[] = {"tgedit_library", "clip",       "clip_attribute", "clip_attribute_history",
                                          "clip_lock",      "lock_break", "media_job",      "mos_running_order",
                                          "mos_story",      "mos_item",   "mos_story_kept", "clip_editing"};

bool HasVersionTable(PgConnection& connection)
{
    return connection.Query("SELECT to_regclass('tgedit_library') IS NOT NULL").Bool(0, 0);
}

std::int64_t RelationsInSchema(PgConnection& connection)
{
    auto schema = connection.Query("SELECT current_schema() IS NOT NULL");
    if (!schema.Bool(0, 0))
        throw LibraryError(Kind::invalidLocation, "the connection has no current schema (its search_path names none)");
    return connection
        .Query(
            "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
            " WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S')")
        .Int(0, 0);
}

void SetVersion(PgConnection& connection, std::int64_t version)
{
    connection.Query(
        "INSERT INTO tgedit_library (application, schema_version) VALUES ($1, $2)"
        " ON CONFLICT (only_row) DO UPDATE SET schema_version = excluded.schema_version",
        PgParams().Add(kPgLibraryApplication).Add(version));
}

bool CreateLibrary(PgConnection& connection, const std::function<void()>& fillNew)
{
    PgTransaction transaction(connection);
    // Another tgedit may be creating the library at this moment: whoever
    // commits first wins, the other finds the winner's library.
    if (HasVersionTable(connection))
        return false;
    connection.ExecConstant(kVersion1);
    for (std::int64_t version = 2; version <= kPgLibrarySchemaVersion; ++version)
        connection.ExecConstant(kMigrations[version - 2]);
    SetVersion(connection, kPgLibrarySchemaVersion);
    if (fillNew)
        fillNew();
    transaction.Commit();
    return true;
}

void CheckTables(PgConnection& connection)
{
    for (const char* table : kLibraryTables) {
        if (!connection.Query("SELECT to_regclass($1) IS NOT NULL", PgParams().Add(table)).Bool(0, 0))
            throw LibraryError(Kind::damaged, std::string("the media library lacks its table ") + table);
    }
}

// Checks the version row and brings an older library up to this version.
void CheckOrMigrate(PgConnection& connection)
{
    PgTransaction transaction(connection);
    auto row = connection.Query("SELECT application, schema_version FROM tgedit_library FOR UPDATE");
    if (row.Rows() != 1 || row.Text(0, 0) != kPgLibraryApplication)
        throw LibraryError(Kind::notALibrary,
                           "the database is not a media library (its version table names another program)");
    const auto version = row.Int(0, 1);
    if (version > kPgLibrarySchemaVersion || version < 1)
        throw LibraryError(Kind::unsupportedVersion,
                           "the media library has schema version " + std::to_string(version) +
                               ", this program reads version " + std::to_string(kPgLibrarySchemaVersion) +
                               (version > kPgLibrarySchemaVersion ? " (it was made by a newer tgedit)" : ""));
    if (version == kPgLibrarySchemaVersion) {
        CheckTables(connection);
        return;
    }
    for (auto step = version + 1; step <= kPgLibrarySchemaVersion; ++step)
        connection.ExecConstant(kMigrations[step - 2]);
    SetVersion(connection, kPgLibrarySchemaVersion);
    CheckTables(connection);
    transaction.Commit();
}

// Unique index of the catalog, duplicate table, duplicate type.
bool IsCreationRace(const PgError& error)
{
    return error.Is(PgSqlState::uniqueViolation) || error.Is(PgSqlState::duplicateTable) ||
           error.Is(PgSqlState::duplicateObject);
}

}  // namespace

bool PreparePgLibrarySchema(PgConnection& connection, bool bMayCreate, const std::function<void()>& fillNew)
{
    try {
        // Counted before the version table is looked for: a library that
        // another tgedit commits in between is then found, not taken for
        // another program's tables.
        const auto relations = RelationsInSchema(connection);
        if (!HasVersionTable(connection)) {
            if (relations != 0)
                throw LibraryError(Kind::notALibrary,
                                   "the database holds tables of another program, not a media library");
            if (!bMayCreate)
                throw LibraryError(Kind::invalidLocation, "the database holds no media library yet");
            try {
                if (CreateLibrary(connection, fillNew))
                    return true;
            } catch (const PgError& error) {
                if (!IsCreationRace(error))
                    throw;
            }
        }
        CheckOrMigrate(connection);
        return false;
    } catch (const PgError& error) {
        throw LibraryError(Kind::storage, std::string("preparing the media library failed: ") + error.what());
    }
}

}  // namespace workstation::library
