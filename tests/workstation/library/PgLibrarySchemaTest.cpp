/*
 * Checks that PreparePgLibrarySchema makes a library of an empty database, brings an older library
 * up to date, and refuses other databases without changing them. Every test works on new databases
 * from PgTestServer, and SchemaPicture, taken before and after, is the usual measure of what
 * changed. An old library is made by creating a current one, dropping what later versions added
 * and setting schema_version back; the next open then has to upgrade it. A schema change that adds
 * a table or column therefore has to be undone in these scripts as well. Tests of notifications
 * start to LISTEN only after the upgrade, so that they count just their own changes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "workstation/PgTestServer.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/postgres/PgLibrarySchema.h"
#include "workstation/library/postgres/PgLibraryStore.h"
#include "workstation/library/postgres/Postgres.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

using namespace workstation;
using namespace workstation::library;

namespace {

// Every relation of the public schema with its columns, and the version row:
// what a refused open must leave exactly as it was.
std::string SchemaPicture(PgConnection& db)
{
    // Gives one "name:kind:columns" entry for each relation, sorted by name and joined by ';',
    // with indexes, sequences and views among them. Columns stand in table order, and ALTER TABLE
    // adds at the end, so an upgraded table matches a fresh one only if the fresh one declares the
    // newer columns last and in the same order. The inner coalesce keeps a relation without
    // columns in the list, as a NULL would make string_agg skip it; the outer one covers a schema
    // with no relations.
    std::string picture =
        db.Query(
              "SELECT coalesce(string_agg(c.relname || ':' || c.relkind::text || ':' ||"
              " coalesce((SELECT string_agg(a.attname, ',' ORDER BY a.attnum) FROM pg_attribute a"
              " WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped), ''), ';' ORDER BY c.relname), '')"
              " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public'")
            .Text(0, 0);
    // to_regclass gives NULL for a missing table where a plain SELECT from it would be an error,
    // so the picture can also be taken of another program's database.
    if (db.Query("SELECT to_regclass('tgedit_library') IS NOT NULL").Bool(0, 0))
        picture += "|" + db.Query("SELECT application || ' ' || schema_version FROM tgedit_library").Text(0, 0);
    return picture;
}

// Returns the kind of error with which the open is refused. If the open succeeds, the failure is
// recorded here, and the storage kind returned is one that no case in the table below expects, so
// the comparison there fails too.
LibraryError::Kind RefusalOf(PgConnection& db)
{
    try {
        PreparePgLibrarySchema(db);
    } catch (const LibraryError& error) {
        return error.GetKind();
    }
    ADD_FAILURE() << "the database was taken for a library";
    return LibraryError::Kind::storage;
}

}  // namespace

TEST(PgLibrarySchema, AnEmptyDatabaseBecomesALibraryOnceAndIsKeptAfter)
{
    TG_REQUIRE_POSTGRES();
    PgConnection db(PgTestServer::Shared().NewDatabase());
    int fills = 0;
    // The return value tells whether this call created the library, and the callback fills a new
    // one. It uses the same connection as the call that runs it.
    EXPECT_TRUE(PreparePgLibrarySchema(db, true, [&] {
        ++fills;
        db.Query(
            "INSERT INTO clip (guid, name, length_frames, video_standard, audio_channels, media_classes,"
            " created_ms, modified_ms) VALUES ($1, 'first', 1, 1, 0, 0, 0, 0)",
            PgParams().Add("00000000-0000-0000-0000-000000000001"));
    }));
    const auto created = SchemaPicture(db);
    // On the second open the result is false and the callback must not run, so fills stays at 1
    // and the clip count at 1.
    EXPECT_FALSE(PreparePgLibrarySchema(db, true, [&] { ++fills; }));
    EXPECT_EQ(1, fills);
    EXPECT_EQ(created, SchemaPicture(db));
    EXPECT_EQ(1, db.Query("SELECT count(*) FROM clip").Int(0, 0));
    // The '|' is the separator SchemaPicture puts before the version row, so this looks for the
    // application name followed by the current version number.
    EXPECT_NE(std::string::npos, created.find("|TongGao media library " + std::to_string(kPgLibrarySchemaVersion)))
        << created;
    // The fencing tokens of the lease table grow with every grant.
    const auto first = db.Query("SELECT nextval('lease_token')").Int(0, 0);
    EXPECT_LT(first, db.Query("SELECT nextval('lease_token')").Int(0, 0));
}

TEST(PgLibrarySchema, DatabasesThatAreNotThisLibraryAreRefusedAndLeftAsTheyWere)
{
    TG_REQUIRE_POSTGRES();
    using Kind = LibraryError::Kind;
    // A single view is enough to make a database not empty, and so not free to become a library.
    // The last case leaves the version row as it was and drops one table: a right version number
    // alone does not make a library, and the error is damaged, not notALibrary.
    const struct {
        const char* name;
        const char* setup;  // run on a fresh library, or on an empty database when it starts with '!'
        Kind expected;
    } cases[] = {
        {"another program's tables", "!CREATE TABLE invoices (id integer); INSERT INTO invoices VALUES (1)",
         Kind::notALibrary},
        {"another program's view only", "!CREATE VIEW answer AS SELECT 42", Kind::notALibrary},
        {"a version row of another program", "UPDATE tgedit_library SET application = 'Other'", Kind::notALibrary},
        {"a newer schema", "UPDATE tgedit_library SET schema_version = schema_version + 1", Kind::unsupportedVersion},
        {"no version row", "DELETE FROM tgedit_library", Kind::notALibrary},
        {"a lost table", "DROP TABLE lock_break", Kind::damaged},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case needs its own database, since its setup spoils the one it runs on.
        PgConnection db(PgTestServer::Shared().NewDatabase());
        if (test.setup[0] == '!') {
            // The '!' is only a mark for this loop and not SQL, so it is skipped.
            db.ExecConstant(test.setup + 1);
        } else {
            PreparePgLibrarySchema(db);
            db.ExecConstant(test.setup);
        }
        // Taken after the setup and before the refused open, so that the comparison shows only
        // what the open itself did.
        const auto before = SchemaPicture(db);
        EXPECT_EQ(test.expected, RefusalOf(db));
        EXPECT_EQ(before, SchemaPicture(db));
    }
}

TEST(PgLibrarySchema, ANewerSchemaIsNamedInTheMessage)
{
    TG_REQUIRE_POSTGRES();
    PgConnection db(PgTestServer::Shared().NewDatabase());
    PreparePgLibrarySchema(db);
    db.ExecConstant("UPDATE tgedit_library SET schema_version = 99");
    try {
        PreparePgLibrarySchema(db);
        // Reached only when the open throws nothing; without it the test would pass with no
        // message checked.
        FAIL() << "opened";
    } catch (const LibraryError& error) {
        // The whole text is compared: it has to give both the version found, 99, and the version
        // this program reads.
        EXPECT_EQ("the media library has schema version 99, this program reads version " +
                      std::to_string(kPgLibrarySchemaVersion) + " (it was made by a newer tgedit)",
                  std::string(error.what()));
    }
}

// A library from before clips had media jobs gains their table and keeps its clips.
TEST(PgLibrarySchema, ALibraryOfVersion2GainsTheMediaJobs)
{
    TG_REQUIRE_POSTGRES();
    PgConnection db(PgTestServer::Shared().NewDatabase());
    // The clip is put in at creation and has a media file, so the upgrade runs on a library with
    // content.
    PreparePgLibrarySchema(db, true, [&] {
        db.Query(
            "INSERT INTO clip (guid, name, length_frames, video_standard, audio_channels, media_classes,"
            " created_ms, modified_ms, media_file) VALUES ($1, 'old', 1, 1, 0, 1, 0, 0, '/media/old.mov')",
            PgParams().Add("00000000-0000-0000-0000-000000000001"));
    });
    // The picture of a freshly made library is the goal: after the upgrade an old one must look
    // the same.
    const auto current = SchemaPicture(db);
    // Takes away everything added since version 2: media jobs, running orders, start timecodes,
    // kept story fields, saved_by and announced edits. Tables go before the notify functions,
    // because PostgreSQL refuses to drop a function that a trigger still uses.
    db.ExecConstant(
        "DROP TABLE media_job, mos_story_kept, mos_item, mos_story, mos_running_order;"
        " DROP FUNCTION tgedit_notify_item;"
        " ALTER TABLE clip DROP COLUMN start_timecode, DROP COLUMN timecode_rate, DROP COLUMN reel_name;"
        " ALTER TABLE clip_attribute_history DROP COLUMN saved_by;"
        " DROP TABLE clip_editing; DROP FUNCTION tgedit_notify_editing; UPDATE tgedit_library SET schema_version = 2");
    // False, because an upgrade is not a creation: the library was there before.
    EXPECT_FALSE(PreparePgLibrarySchema(db));
    // The picture ends with the version row, so this also checks that schema_version was raised
    // from 2 to the current number.
    EXPECT_EQ(current, SchemaPicture(db));
    EXPECT_EQ(1, db.Query("SELECT count(*) FROM clip").Int(0, 0));
}

// A library from before the history named who saved gains the column; its saves name nobody.
TEST(PgLibrarySchema, ALibraryOfVersion6GainsWhoSavedEachRevision)
{
    TG_REQUIRE_POSTGRES();
    PgConnection db(PgTestServer::Shared().NewDatabase());
    PreparePgLibrarySchema(db);
    const auto current = SchemaPicture(db);
    // Only saved_by and the announced edits are newer than version 6. The history row is inserted
    // after the column is dropped, so it is a row the upgrade has to carry over without knowing
    // who saved it.
    db.ExecConstant(
        "ALTER TABLE clip_attribute_history DROP COLUMN saved_by; DROP TABLE clip_editing;"
        " DROP FUNCTION tgedit_notify_editing; UPDATE tgedit_library SET schema_version = 6;"
        " INSERT INTO clip (guid, name, length_frames, video_standard, audio_channels, media_classes, created_ms,"
        " modified_ms) VALUES ('00000000-0000-0000-0000-000000000001', 'old', 1, 1, 0, 1, 0, 0);"
        " INSERT INTO clip_attribute_history (clip_guid, key, replaced_in, value, replaced_ms)"
        " VALUES ('00000000-0000-0000-0000-000000000001', 'k', 1, NULL, 0)");
    EXPECT_FALSE(PreparePgLibrarySchema(db));
    EXPECT_EQ(current, SchemaPicture(db));
    EXPECT_EQ("", db.Query("SELECT saved_by FROM clip_attribute_history").Text(0, 0));
}

// A library from before the newsroom system's running orders gains their tables, and a change
// of an item tells the workstations of the clip it names.
TEST(PgLibrarySchema, ALibraryOfVersion3GainsTheRunningOrders)
{
    TG_REQUIRE_POSTGRES();
    PgConnection db(PgTestServer::Shared().NewDatabase());
    PreparePgLibrarySchema(db);
    const auto current = SchemaPicture(db);
    // The media jobs stay, as version 3 already had them; the running orders and all that came
    // later go.
    db.ExecConstant(
        "DROP TABLE mos_story_kept, mos_item, mos_story, mos_running_order; DROP FUNCTION tgedit_notify_item;"
        " ALTER TABLE clip DROP COLUMN start_timecode, DROP COLUMN timecode_rate, DROP COLUMN reel_name;"
        " ALTER TABLE clip_attribute_history DROP COLUMN saved_by;"
        " DROP TABLE clip_editing; DROP FUNCTION tgedit_notify_editing; UPDATE tgedit_library SET schema_version = 3");
    EXPECT_FALSE(PreparePgLibrarySchema(db));
    EXPECT_EQ(current, SchemaPicture(db));
    // PostgreSQL also delivers a notification to the session that caused it, so one connection can
    // both listen and make the change.
    db.ExecConstant("LISTEN tgedit_library");
    db.ExecConstant(
        "INSERT INTO mos_running_order VALUES ('RO1', '18点新闻', '', 0);"
        " INSERT INTO mos_story VALUES ('RO1', 'S1', 0, '城市防汛', '1');"
        " INSERT INTO mos_item VALUES ('RO1', 'S1', 'I1', 0, '00000000-0000-0000-0000-000000000001',"
        " 'TGEDIT', '', 250, 500)");
    db.WaitForInput(2000);
    const auto notes = db.TakeNotifications();
    // Three rows go in but one notification is expected, and its payload holds the guid of the
    // clip that the item names.
    ASSERT_EQ(1u, notes.size());
    EXPECT_NE(std::string::npos, notes[0].payload.find("00000000-0000-0000-0000-000000000001"));
}

// A library from before the kept story fields gains their table, and a change of one tells the
// workstations of its clip.
TEST(PgLibrarySchema, ALibraryOfVersion5GainsTheKeptStoryFields)
{
    TG_REQUIRE_POSTGRES();
    PgConnection db(PgTestServer::Shared().NewDatabase());
    PreparePgLibrarySchema(db);
    const auto current = SchemaPicture(db);
    // The running order tables stay, since they came with version 4. Of the newsroom tables only
    // mos_story_kept is newer than version 5.
    db.ExecConstant(
        "DROP TABLE mos_story_kept; ALTER TABLE clip_attribute_history DROP COLUMN saved_by;"
        " DROP TABLE clip_editing; DROP FUNCTION tgedit_notify_editing;"
        " UPDATE tgedit_library SET schema_version = 5");
    EXPECT_FALSE(PreparePgLibrarySchema(db));
    EXPECT_EQ(current, SchemaPicture(db));
    db.ExecConstant("LISTEN tgedit_library");
    db.ExecConstant(
        "INSERT INTO mos_story_kept VALUES ('00000000-0000-0000-0000-000000000002', 'RO1', 'S1', 'title',"
        " '18点新闻', '城市防汛', '旧标题', '城市防汛', 0)");
    db.WaitForInput(2000);
    const auto notes = db.TakeNotifications();
    // One kept field gives one notification, and the guid in its payload is the one in the row's
    // first column.
    ASSERT_EQ(1u, notes.size());
    EXPECT_NE(std::string::npos, notes[0].payload.find("00000000-0000-0000-0000-000000000002"));
}

TEST(PgLibrarySchema, SimultaneousFirstOpensCreateOneLibrary)
{
    TG_REQUIRE_POSTGRES();
    const auto conninfo = PgTestServer::Shared().NewDatabase();
    // Atomic because six threads count in them at once.
    std::atomic<int> created{0}, failed{0};
    std::vector<std::thread> openers;
    for (int i = 0; i < 6; ++i) {
        openers.emplace_back([&] {
            try {
                // Each thread opens its own connection, as separate workstations would. An
                // exception must not leave the thread function, which would end the whole test
                // program, so it is caught and counted.
                PgConnection db(conninfo);
                if (PreparePgLibrarySchema(db))
                    ++created;
            } catch (const std::exception& error) {
                ++failed;
                ADD_FAILURE() << error.what();
            }
        });
    }
    for (auto& opener : openers)
        opener.join();
    // Exactly one of the six opens may report that it created the library; the other five have to
    // find it ready and return false without an error.
    EXPECT_EQ(1, created.load());
    EXPECT_EQ(0, failed.load());
}

// A library from before start timecodes gains their columns; its clips count from their first
// frame and new clips keep their camera's timecode and reel.
TEST(PgLibrarySchema, ALibraryOfVersion4GainsStartTimecodes)
{
    TG_REQUIRE_POSTGRES();
    const std::string conninfo = PgTestServer::Shared().NewDatabase();
    {
        // The block ends this connection before the store opens the same database with its own.
        PgConnection db(conninfo);
        PreparePgLibrarySchema(db);
        db.ExecConstant(
            "ALTER TABLE clip DROP COLUMN start_timecode, DROP COLUMN timecode_rate, DROP COLUMN reel_name;"
            " DROP TABLE mos_story_kept; ALTER TABLE clip_attribute_history DROP COLUMN saved_by;"
            " DROP TABLE clip_editing; DROP FUNCTION tgedit_notify_editing;"
            " UPDATE tgedit_library SET schema_version = 4;"
            " INSERT INTO clip (guid, name, length_frames, video_standard, audio_channels, media_classes,"
            " created_ms, modified_ms) VALUES ('00000000-0000-0000-0000-000000000001', 'old', 1, 1, 0, 1, 0, 0)");
    }
    // The schema is not prepared by hand here: opening the store has to do the upgrade, or reading
    // the clip's timecode columns below would fail.
    PgLibraryStore library(conninfo, nullptr, {});
    const auto old = library.GetClip("00000000-0000-0000-0000-000000000001");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->startTimecode, "");
    ClipRecord camera;
    camera.info.name = "camera";
    camera.info.lengthFrames = 60;
    camera.info.videoStandard = 1;
    // The ';' before the frames marks drop-frame timecode, which goes with the rate 30000/1001,
    // about 29.97 frames a second.
    camera.info.startTimecode = "01:00:00;00";
    camera.info.timecodeRate = "30000/1001";
    camera.info.reelName = "B002";
    const ClipInfo added = library.AddClip(camera);
    // Read back by guid instead of using the returned info, so the three values must have gone
    // through the new columns.
    const auto read = library.GetClip(added.guid);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->startTimecode, "01:00:00;00");
    EXPECT_EQ(read->timecodeRate, "30000/1001");
    EXPECT_EQ(read->reelName, "B002");
}

// A library from before unsaved edits were announced gains their table, and an announcement's
// coming and going tells the workstations of its clip.
TEST(PgLibrarySchema, ALibraryOfVersion7GainsTheAnnouncedEdits)
{
    TG_REQUIRE_POSTGRES();
    PgConnection db(PgTestServer::Shared().NewDatabase());
    const std::string clip = "00000000-0000-0000-0000-000000000001";
    PreparePgLibrarySchema(db, true, [&] {
        db.Query(
            "INSERT INTO clip (guid, name, length_frames, video_standard, audio_channels, media_classes,"
            " created_ms, modified_ms) VALUES ($1, 'old', 1, 1, 0, 1, 0, 0)",
            PgParams().Add(clip));
    });
    const auto current = SchemaPicture(db);
    // Version 7 lacks only the announced edits, so this is the shortest way back of these tests.
    db.ExecConstant(
        "DROP TABLE clip_editing; DROP FUNCTION tgedit_notify_editing; UPDATE tgedit_library SET schema_version = 7");
    EXPECT_FALSE(PreparePgLibrarySchema(db));
    EXPECT_EQ(current, SchemaPicture(db));
    db.ExecConstant("LISTEN tgedit_library");
    const char* announce =
        "INSERT INTO clip_editing VALUES ('00000000-0000-0000-0000-000000000001', 'owner', 'host', 'boot', 1, 1,"
        " 'user', now(), now())";
    // An announcement is made, refreshed and withdrawn. The insert and the delete must each
    // notify, the change of expires_at must not, which leaves two notifications of three changes.
    for (const char* change : {announce, "UPDATE clip_editing SET expires_at = now()", "DELETE FROM clip_editing"}) {
        db.ExecConstant(change);
        // Compares pointers, not text: only the first element is announce itself. The refresh is
        // expected to bring nothing, so a long wait for it would gain nothing.
        db.WaitForInput(change == announce ? 2000 : 300);
    }
    const auto notes = db.TakeNotifications();
    ASSERT_EQ(2u, notes.size()) << "a refresh tells no one";
    EXPECT_NE(std::string::npos, notes[0].payload.find(clip));
    // The quotes inside the searched text matter: a bare edit would also be found in unedit. The
    // first notification comes from the insert, the second from the delete.
    EXPECT_NE(std::string::npos, notes[0].payload.find("\"edit\""));
    EXPECT_NE(std::string::npos, notes[1].payload.find("\"unedit\""));
}
