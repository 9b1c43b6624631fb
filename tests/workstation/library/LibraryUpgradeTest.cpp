/*
 * Builds SQLite library files at older schema versions, opens them with SqliteLibraryStore, whose
 * constructor does the upgrade, and checks what comes out. Version 1 is written from fixed SQL,
 * while versions 4 to 6 are built by replaying LibrarySchemaSteps and setting user_version by
 * hand. The builder's connection is closed before a store opens the file, and afterwards the
 * result is read both through the store and through separate read-only connections. Further tests
 * cover an upgrade that fails, a library newer than the program, the page check after a killed
 * writer, and how saves share and prune stored values.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "workstation/ChildProcess.h"
#include "workstation/TempFolder.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/sqlite/Sqlite.h"
#include "workstation/library/sqlite/SqliteLibrarySchema.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

using namespace workstation;
using namespace workstation::library;

namespace {

// Reads in binary mode, so no line ending is translated and two readings can be compared byte for
// byte. A file that cannot be opened yields an empty string.
std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Writes the low byte of each unit first, whatever the byte order of the machine: U+901A becomes
// 1A 90. Units are not checked for valid pairing, so a lone surrogate such as D800 passes through
// as 00 D8.
std::vector<std::uint8_t> Utf16Le(const std::u16string& text)
{
    std::vector<std::uint8_t> bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xff));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

// A library exactly as the first version of tgedit wrote it.
constexpr const char* kVersion1Schema = R"sql(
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
PRAGMA journal_mode = WAL;
)sql";

struct Version1Clip {
    const char* guid;
    const char* name;
    std::int64_t revision;
    ClipAttributes attributes;
};

// 2000 records of 33 units each, 66,000 units or 132,000 bytes, which is more than the largest
// page SQLite allows, so the value has to spill over several pages. The literal is split after the
// first \x1F because a hex escape takes in all hex digits that follow, and the "00" of the next
// timecode would become part of it. It must stay above kVersion1Clips, which copies it during
// initialisation in order of definition.
const std::u16string kLongLog = [] {
    std::u16string log;
    for (int i = 0; i < 2000; ++i)
        log +=
            u"00:00:01:00\x1F"
            u"00:00:02:00\x1F同期声\x1F场记 " +
            std::u16string(1, u'a' + i % 26) + u"\x1E";
    return log;
}();

// The order matters: ExpectVersion1Values compares by index with ListClips, and this is insertion
// order, not GUID order. The clips cover a long value, a clip without attributes, and an attribute
// that exists but is empty, which must not turn into a missing one. The count of 11 for "custom"
// carries the string past its embedded zero and takes in the literal's own terminator as the last
// unit, after a lone surrogate at the start.
const std::vector<Version1Clip> kVersion1Clips = {
    {"11111111-2222-4333-8444-555555555555",
     "晚间新闻",
     7,
     {{kBasicInfoAttributeKey, u"<?xml version=\"1.0\"?><TongGao><Title>通稿</Title></TongGao>"},
      {kLogAttributeKey, kLongLog},
      {"custom", std::u16string(u"\xD800 lone\0nul", 11)}}},
    {"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE", "empty clip", 0, {}},
    {"00000000-0000-4000-8000-000000000001", "log only", 2, {{kLogAttributeKey, u""}}},
};

// Uses fixed SQL instead of the schema steps, so a later change to a step cannot alter what counts
// as a version 1 file here. The connection closes on return, which leaves the file free for the
// store under test.
void WriteVersion1Library(const std::filesystem::path& path)
{
    SqliteDb db(path, SqliteDb::Mode::create);
    db.ExecConstant(kVersion1Schema);
    for (const auto& clip : kVersion1Clips) {
        // The literals 250 and 6 are checked again in ExpectVersion1Values, so they have to change
        // in both places.
        SqliteStatement insert(
            db,
            "INSERT INTO clip (guid, name, length_frames, video_standard, audio_channels,"
            " media_classes, revision, created_ms, modified_ms) VALUES (?1, ?2, 250, 1, 2, 1, ?3, 5, 6)");
        insert.Bind(1, clip.guid).Bind(2, clip.name).Bind(3, clip.revision).Run();
        for (const auto& [key, value] : clip.attributes) {
            SqliteStatement attribute(db, "INSERT INTO clip_attribute (clip_guid, key, value) VALUES (?1, ?2, ?3)");
            attribute.Bind(1, clip.guid).Bind(2, key).BindBlob(3, Utf16Le(value)).Run();
        }
    }
    // The clip this row refers to is already in place. Without a column list the eight values must
    // follow the column order of the table; the host name 'elsewhere' is what the first test looks
    // for after the upgrade.
    db.ExecConstant(
        "INSERT INTO clip_lock VALUES ('11111111-2222-4333-8444-555555555555', 'owner', 'elsewhere', 'boot', 1, 1, 1, "
        "1)");
}

std::int64_t Pragma(const std::filesystem::path& path, const char* pragma)
{
    SqliteDb db(path, SqliteDb::Mode::readOnly);
    SqliteStatement statement(db, pragma);
    return statement.Step() ? statement.ColumnInt(0) : -1;
}

void ExpectVersion1Values(SqliteLibraryStore& library)
{
    const auto clips = library.ListClips();
    // Guards the indexing below. A failed ASSERT returns from this helper alone, so the calling
    // test goes on after it.
    ASSERT_EQ(kVersion1Clips.size(), clips.size());
    for (size_t i = 0; i < clips.size(); ++i) {
        const auto& expected = kVersion1Clips[i];
        EXPECT_EQ(expected.guid, clips[i].guid);
        EXPECT_EQ(expected.name, clips[i].name);
        EXPECT_EQ(expected.revision, clips[i].revision);
        EXPECT_EQ(250u, clips[i].lengthFrames);
        EXPECT_EQ(6, clips[i].modifiedMs);
        // For "empty clip" the expected set is empty, so ReadAttributes must still give a set to
        // dereference there.
        EXPECT_EQ(expected.attributes, *library.ReadAttributes(expected.guid)) << expected.name;
    }
}

}  // namespace

TEST(LibraryUpgrade, AVersion1LibraryIsUpgradedWithEveryValueAndTheCopyOpens)
{
    TempFolder folder;
    const auto path = folder / "lib.db";
    WriteVersion1Library(path);
    {
        // The upgrade happens in this constructor. The enclosing scope closes the store before the
        // file is examined directly.
        SqliteLibraryStore library(path);
        ASSERT_FALSE(library.UpgradeBackup().empty());
        EXPECT_EQ(path.string() + ".v1.backup", library.UpgradeBackup().string());
        ExpectVersion1Values(library);
        // The first record of kLongLog opens with an 11-unit timecode, so this checks the byte
        // order of the decoded text against a plain literal.
        EXPECT_EQ(u"00:00:01:00", library.ReadAttribute(kVersion1Clips[0].guid, kLogAttributeKey)->substr(0, 11));
        // What was there before the upgrade is not claimed as history.
        const auto history = library.ReadHistory(kVersion1Clips[0].guid);
        // The clip stood at revision 7 when it was upgraded, so its history starts there: 6 gives
        // nothing, and 7 is answered from the current values with no save recorded.
        EXPECT_EQ(7, history->oldestRestorable);
        EXPECT_TRUE(history->saves.empty());
        EXPECT_FALSE(library.AttributesAt(kVersion1Clips[0].guid, 6));
        EXPECT_EQ(kVersion1Clips[0].attributes, *library.AttributesAt(kVersion1Clips[0].guid, 7));
        EXPECT_EQ("ok", library.CheckIntegrity());
    }
    EXPECT_EQ(CurrentLibrarySchemaVersion(), Pragma(path, "PRAGMA user_version"));
    EXPECT_EQ(1, Pragma(path, "SELECT count(*) FROM clip_lock WHERE host_name = 'elsewhere'")) << "lock rows are kept";
    {
        SqliteDb db(path, SqliteDb::Mode::readOnly);
        // sqlite_schema keeps the text of the CREATE statement. SQLite has no ALTER TABLE that
        // removes WITHOUT ROWID, so its absence shows that the table was rebuilt. The searches
        // match exact spelling and spacing, so reformatting the schema SQL can fail them.
        SqliteStatement table(db, "SELECT sql FROM sqlite_schema WHERE name = 'clip_attribute'");
        ASSERT_TRUE(table.Step());
        EXPECT_EQ(std::string::npos, table.ColumnText(0).find("WITHOUT ROWID")) << table.ColumnText(0);
        EXPECT_NE(std::string::npos, table.ColumnText(0).find("UNIQUE (clip_guid, key)")) << table.ColumnText(0);
    }

    // The copy is the version 1 library as it was, and opens as one.
    const auto backup = folder / "lib.db.v1.backup";
    EXPECT_EQ(1, Pragma(backup, "PRAGMA user_version"));
    EXPECT_EQ(static_cast<std::int64_t>(kVersion1Clips.size()), Pragma(backup, "SELECT count(*) FROM clip"));
    const auto copy = folder / "copy.db";
    // Opening a store on the file upgrades it, so a duplicate is opened and the backup itself
    // stays at version 1.
    std::filesystem::copy_file(backup, copy);
    SqliteLibraryStore fromCopy(copy);
    ExpectVersion1Values(fromCopy);

    // Opening again upgrades nothing and makes no second copy.
    SqliteLibraryStore again(path);
    EXPECT_TRUE(again.UpgradeBackup().empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "lib.db.v1.backup-2"));
}

TEST(LibraryUpgrade, AnUpgradeThatFailsLeavesTheVersion1LibraryAsItWas)
{
    TempFolder folder;
    const auto path = folder / "lib.db";
    WriteVersion1Library(path);
    // A name the upgrade needs is taken, so its second statement fails.
    SqliteDb(path, SqliteDb::Mode::openExisting).ExecConstant("CREATE VIEW clip_attribute_v2 AS SELECT 1");
    try {
        SqliteLibraryStore library(path);
        ADD_FAILURE() << "the upgrade went through";
    } catch (const LibraryError& error) {
        // The message has to name the object in the way, so that a user can find out what stopped
        // the upgrade.
        EXPECT_NE(std::string::npos, std::string(error.what()).find("clip_attribute_v2")) << error.what();
    }
    EXPECT_EQ(1, Pragma(path, "PRAGMA user_version"));
    // With the obstacle gone the same file must upgrade, which shows that the failed attempt left
    // neither half-built tables nor changed values behind.
    SqliteDb(path, SqliteDb::Mode::openExisting).ExecConstant("DROP VIEW clip_attribute_v2");
    SqliteLibraryStore library(path);
    ExpectVersion1Values(library);
}

TEST(LibraryUpgrade, ALibraryOfANewerVersionIsRefusedAndLeftAlone)
{
    TempFolder folder;
    const auto path = folder / "lib.db";
    {
        SqliteLibraryStore library(path, PlaceholderDemoClips);
    }
    // Nothing but the version number changes, to one above what the program knows, so the refusal
    // must rest on that number and not on an unfamiliar table.
    SqliteDb(path, SqliteDb::Mode::openExisting)
        .ExecConstant(("PRAGMA user_version = " + std::to_string(CurrentLibrarySchemaVersion() + 1)).c_str());
    // Taken after the temporary connection has closed, so the raised version number is not
    // mistaken for a change made by the refused open.
    const auto before = ReadBytes(path);
    try {
        SqliteLibraryStore library(path);
        ADD_FAILURE() << "a newer library was opened";
    } catch (const LibraryError& error) {
        EXPECT_EQ(LibraryError::Kind::unsupportedVersion, error.GetKind());
        EXPECT_NE(std::string::npos, std::string(error.what()).find("made by a newer tgedit")) << error.what();
    }
    EXPECT_EQ(before, ReadBytes(path));
}

TEST(LibraryUpgrade, TheFullPageCheckRunsOnlyAfterAWriterDiedWithTheLibraryOpen)
{
    TempFolder folder;
    const auto path = folder / "lib.db";
    std::string clip;
    {
        SqliteLibraryStore library(path, PlaceholderDemoClips);
        clip = library.ListClips().front().guid;
    }
    // The temporary store closes at the end of the statement, so it leaves no open session to
    // disturb the next check.
    EXPECT_FALSE(SqliteLibraryStore(path).CheckedAfterUncleanClose()) << "a clean close";
    {
        ChildProcess holder({LIBRARY_DRIVER, "hold", path.string(), clip});
        // Waits until the child reports that it holds the library; otherwise the next open could
        // come before the child's. If the child ends without a line, value_or gives "" and the
        // comparison fails.
        ASSERT_EQ("held", holder.ReadLine().value_or(""));
        EXPECT_FALSE(SqliteLibraryStore(path).CheckedAfterUncleanClose()) << "the other writer is alive";
        holder.Kill();
        // The child must be gone before the next open, or it could still be taken for a living
        // writer.
        holder.Wait();
    }
    EXPECT_TRUE(SqliteLibraryStore(path).CheckedAfterUncleanClose()) << "the killed writer left its session";
    EXPECT_FALSE(SqliteLibraryStore(path).CheckedAfterUncleanClose()) << "checked once, not every time";
}

namespace {

// A version 4 library, as the steps up to 4 build it, with one clip saved three times: the
// history holds the two values each save replaced (NULL: the key was added by that save).
void WriteVersion4LibraryWithHistory(const std::filesystem::path& path)
{
    SqliteDb db(path, SqliteDb::Mode::create);
    for (const auto& step : LibrarySchemaSteps())
        if (step.version <= 4)
            step.apply(db);
    // The number tells the store which version it is opening, and the name of the backup,
    // ".v4.backup", follows from it.
    db.ExecConstant("PRAGMA user_version = 4");
    db.ExecConstant(
        "INSERT INTO clip (guid, name, length_frames, video_standard, audio_channels, media_classes, revision,"
        " created_ms, modified_ms, history_from) VALUES ('11111111-2222-4333-8444-555555555555', '有历史', 250, 1, 2, "
        "1,"
        " 3, 5, 6, 0)");
    // Writes a value in force now. The log's current value dates from save 2, as save 3 changed
    // the basic info alone.
    const auto attribute = [&](const std::string& key, const std::u16string& value) {
        SqliteStatement insert(db,
                               "INSERT INTO clip_attribute (clip_guid, key, value) VALUES"
                               " ('11111111-2222-4333-8444-555555555555', ?1, ?2)");
        insert.Bind(1, key).BindBlob(2, Utf16Le(value)).Run();
    };
    attribute(kBasicInfoAttributeKey, u"通稿 3");
    attribute(kLogAttributeKey, u"场记 2");
    // Records that save number `revision` replaced `value`, which was therefore in force up to the
    // revision before it.
    const auto replaced = [&](const std::string& key, int revision, const std::u16string* value) {
        SqliteStatement insert(db,
                               "INSERT INTO clip_attribute_history (clip_guid, key, replaced_in, value, replaced_ms)"
                               " VALUES ('11111111-2222-4333-8444-555555555555', ?1, ?2, ?3, 9)");
        insert.Bind(1, key).Bind(2, revision);
        // A parameter left unbound is NULL in SQLite, which here means that the key did not exist
        // before that save.
        if (value)
            insert.BindBlob(3, Utf16Le(*value));
        insert.Run();
    };
    const std::u16string info0 = u"通稿 0", info1 = u"通稿 1", info2 = u"通稿 2", log1 = u"场记 1";
    // A key's value at revision r is the one in its first row with replaced_in above r, or the
    // current value if there is none. At revision 1 both keys find their rows for save 2, giving
    // info1 and log1. At revision 2 the info comes from the row for save 3, and the log, having no
    // later row, is the current one. At revision 0 the log finds NULL and is absent.
    replaced(kBasicInfoAttributeKey, 1, &info0);
    replaced(kLogAttributeKey, 1, nullptr);
    replaced(kBasicInfoAttributeKey, 2, &info1);
    replaced(kLogAttributeKey, 2, &log1);
    replaced(kBasicInfoAttributeKey, 3, &info2);
}

std::int64_t CountRows(const std::filesystem::path& path, const char* query)
{
    return Pragma(path, query);
}

// Values that neither an attribute nor its history refers to.
constexpr const char* kUnheldValues =
    "SELECT count(*) FROM attribute_value WHERE id NOT IN (SELECT value_id FROM clip_attribute)"
    " AND id NOT IN (SELECT value_id FROM clip_attribute_history WHERE value_id IS NOT NULL)";

}  // namespace

TEST(LibraryUpgrade, AVersion4LibraryKeepsEveryRevisionWhenItsValuesMoveToTheirOwnTable)
{
    TempFolder folder;
    const auto path = folder / "lib.db";
    WriteVersion4LibraryWithHistory(path);
    const std::string clip = "11111111-2222-4333-8444-555555555555";
    // The index is the revision number, from 0 to 3.
    const std::vector<ClipAttributes> revisions = {
        {{kBasicInfoAttributeKey, u"通稿 0"}},
        {{kBasicInfoAttributeKey, u"通稿 1"}, {kLogAttributeKey, u"场记 1"}},
        {{kBasicInfoAttributeKey, u"通稿 2"}, {kLogAttributeKey, u"场记 2"}},
        {{kBasicInfoAttributeKey, u"通稿 3"}, {kLogAttributeKey, u"场记 2"}},
    };
    {
        SqliteLibraryStore library(path);
        EXPECT_EQ(path.string() + ".v4.backup", library.UpgradeBackup().string());
        for (std::size_t i = 0; i < revisions.size(); ++i)
            EXPECT_EQ(revisions[i], *library.AttributesAt(clip, static_cast<std::int64_t>(i))) << "revision " << i;
        EXPECT_EQ(revisions.back(), *library.ReadAttributes(clip));
        // Five history rows but three saves, since rows with the same replaced_in belong to one
        // save.
        EXPECT_EQ(3u, library.ReadHistory(clip)->saves.size());
        EXPECT_EQ("ok", library.CheckIntegrity());
    }
    // Two current values and four replaced ones; the fifth history row is NULL and needs no value
    // row.
    EXPECT_EQ(2 + 4, CountRows(path, "SELECT count(*) FROM attribute_value")) << "each value once";
    // The query leaves out NULL references for a reason: in SQL, NOT IN over a set containing NULL
    // is never true, so the row for the added log would make this count 0 whatever the table held.
    EXPECT_EQ(0, CountRows(path, kUnheldValues));
    EXPECT_EQ(4, Pragma(folder / "lib.db.v4.backup", "PRAGMA user_version"));
}

TEST(LibraryUpgrade, ASaveKeepsAReferenceToTheReplacedValueAndAValueNothingHoldsIsDeleted)
{
    TempFolder folder;
    const auto path = folder / "lib.db";
    LibraryOptions options;
    // Two replaced versions stay restorable besides the current one, which the loop and the last
    // check at the end rely on.
    options.historyDepth = 2;
    SqliteLibraryStore library(path, PlaceholderDemoClips, options);
    const std::string clip = library.ListClips().front().guid;
    ASSERT_TRUE(library.AcquireLock(clip));
    // Counted after the demo clips are stored, so the limit below measures what the six saves add.
    const std::int64_t before = CountRows(path, "SELECT count(*) FROM attribute_value");
    const std::u16string log(100000, u'记');
    for (int i = 0; i < 6; ++i) {
        // The log changes every time, the document only in the first save.
        ASSERT_TRUE(library.SaveAttributes(
            clip, {{kLogAttributeKey, log + static_cast<char16_t>(u'0' + i)}, {kBasicInfoAttributeKey, u"通稿"}}));
    }
    EXPECT_EQ(0, CountRows(path, kUnheldValues)) << "nothing is left that no attribute or history holds";
    EXPECT_EQ(
        0,
        CountRows(path, "SELECT count(*) FROM (SELECT value FROM attribute_value GROUP BY value HAVING count(*) > 1)"))
        << "no value is stored twice";
    // A limit, not an exact count. Of the six logs, those ending in 5, 4 and 3 may remain, and
    // those ending in 0 to 2 must be gone.
    EXPECT_LE(CountRows(path, "SELECT count(*) FROM attribute_value"), before + 2 + 1)
        << "the current log, two replaced logs and the replaced document at most";
    // The new value takes the row of the value that pruning drops: every kept version stays whole.
    const std::int64_t last = library.ReadHistory(clip)->revision;
    // Steps back from the newest state: back 0, 1 and 2 expect logs ending in 5, 4 and 3. One
    // revision further lies beyond the history depth and must give nothing.
    for (int back = 0; back < 3; ++back) {
        const auto state = library.AttributesAt(clip, last - back);
        ASSERT_TRUE(state) << "revision " << last - back;
        EXPECT_EQ(log + static_cast<char16_t>(u'5' - back), state->at(kLogAttributeKey)) << "revision " << last - back;
    }
    EXPECT_FALSE(library.AttributesAt(clip, last - 3));
}

// A library from before the newsroom system's running orders gains their tables, empty, and keeps
// its clips; the copy made first is of version 5.
TEST(LibraryUpgrade, AVersion5LibraryGainsTheRunningOrders)
{
    TempFolder folder;
    const auto path = folder / "lib.db";
    {
        SqliteDb db(path, SqliteDb::Mode::create);
        // Replaying the real steps gives the tables a version 5 library has; the clip can be
        // inserted only afterwards, as its history_from column does not exist in version 1.
        for (const auto& step : LibrarySchemaSteps())
            if (step.version <= 5)
                step.apply(db);
        db.ExecConstant("PRAGMA user_version = 5");
        db.ExecConstant(
            "INSERT INTO clip (guid, name, length_frames, video_standard, audio_channels, media_classes, revision,"
            " created_ms, modified_ms, history_from) VALUES ('11111111-2222-4333-8444-555555555555', '旧素材', 250, 1, "
            "2,"
            " 1, 0, 5, 6, 0)");
    }
    {
        SqliteLibraryStore library(path);
        EXPECT_EQ(1u, library.ListClips().size());
        // An ASSERT inside the lambda returns from the lambda alone, which is why it has to return
        // void.
        library.UseConnection([](SqliteDb& db) {
            for (const char* table : {"mos_running_order", "mos_story", "mos_item", "mos_story_kept"}) {
                // The table name is joined into the text because SQL parameters can stand for
                // values but not for names. A missing table shows up as a failing statement, an
                // existing one as a count.
                SqliteStatement count(db, std::string("SELECT count(*) FROM ") + table);
                ASSERT_TRUE(count.Step());
                EXPECT_EQ(0, count.ColumnInt(0)) << table;
            }
        });
    }
    EXPECT_EQ(CurrentLibrarySchemaVersion(), Pragma(path, "PRAGMA user_version"));
    EXPECT_EQ(5, Pragma(folder / "lib.db.v5.backup", "PRAGMA user_version"));
}

// A library from before start timecodes keeps its clips, which count from their first frame, and
// takes new clips with their camera's timecode and reel.
TEST(LibraryUpgrade, AVersion6LibraryGainsStartTimecodes)
{
    TempFolder folder;
    const auto path = folder / "lib.db";
    {
        SqliteDb db(path, SqliteDb::Mode::create);
        for (const auto& step : LibrarySchemaSteps())
            if (step.version <= 6)
                step.apply(db);
        db.ExecConstant("PRAGMA user_version = 6");
        // Names no timecode or reel column, so the upgrade itself has to supply the empty strings
        // expected below.
        db.ExecConstant(
            "INSERT INTO clip (guid, name, length_frames, video_standard, audio_channels, media_classes, revision,"
            " created_ms, modified_ms, history_from) VALUES ('11111111-2222-4333-8444-555555555555', 'old', 250, 1,"
            " 2, 1, 0, 5, 6, 0)");
    }
    {
        SqliteLibraryStore library(path);
        const auto old = library.GetClip("11111111-2222-4333-8444-555555555555");
        ASSERT_TRUE(old);
        EXPECT_EQ(old->startTimecode, "");
        EXPECT_EQ(old->reelName, "");
        ClipRecord camera;
        camera.info.name = "camera";
        camera.info.lengthFrames = 50;
        camera.info.videoStandard = 1;
        camera.info.startTimecode = "10:00:00:00";
        camera.info.timecodeRate = "25";
        camera.info.reelName = "A001";
        const ClipInfo added = library.AddClip(camera);
        // The record was given no GUID, so the clip is looked up by the one AddClip returned, and
        // the fields are compared as read back from the library.
        const auto read = library.GetClip(added.guid);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->startTimecode, "10:00:00:00");
        EXPECT_EQ(read->timecodeRate, "25");
        EXPECT_EQ(read->reelName, "A001");
    }
    EXPECT_EQ(CurrentLibrarySchemaVersion(), Pragma(path, "PRAGMA user_version"));
    EXPECT_EQ(6, Pragma(folder / "lib.db.v6.backup", "PRAGMA user_version"));
}
