#include "workstation/search/SqliteSearchIndexer.h"

#include "workstation/library/ClipDocuments.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/Sqlite.h"
#include "workstation/search/SearchTokenizer.h"

#include <string>
#include <vector>

namespace workstation {

namespace {

constexpr int kSearchTablesVersion = 1;

// search_entry is the index's own copy of the texts, one row per log entry (soundbite and
// note) or story field; search_fts indexes it as external content, kept in step by the
// triggers. search_clip remembers which revision of each clip the rows show.
constexpr const char* kCreateSql = R"sql(
CREATE TABLE search_version (version INTEGER NOT NULL);
INSERT INTO search_version (version) VALUES (1);
CREATE TABLE search_clip (
    clip_guid TEXT PRIMARY KEY NOT NULL,
    revision  INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE search_entry (
    id             INTEGER PRIMARY KEY,
    clip_guid      TEXT NOT NULL,
    entry          INTEGER NOT NULL,
    field          TEXT NOT NULL,
    in_frames      INTEGER NOT NULL,
    out_frames     INTEGER NOT NULL,
    in_text        TEXT NOT NULL,
    out_text       TEXT NOT NULL,
    primary_text   TEXT NOT NULL,
    secondary_text TEXT NOT NULL
);
CREATE INDEX search_entry_by_clip ON search_entry (clip_guid);
CREATE VIRTUAL TABLE search_fts USING fts5 (
    primary_text, secondary_text,
    content = 'search_entry', content_rowid = 'id', tokenize = 'tg_words', columnsize = 0
);
CREATE TRIGGER search_entry_added AFTER INSERT ON search_entry BEGIN
    INSERT INTO search_fts (rowid, primary_text, secondary_text)
    VALUES (new.id, new.primary_text, new.secondary_text);
END;
CREATE TRIGGER search_entry_removed AFTER DELETE ON search_entry BEGIN
    INSERT INTO search_fts (search_fts, rowid, primary_text, secondary_text)
    VALUES ('delete', old.id, old.primary_text, old.secondary_text);
END;
)sql";

constexpr const char* kDropSql = R"sql(
DROP TRIGGER IF EXISTS search_entry_added;
DROP TRIGGER IF EXISTS search_entry_removed;
DROP TABLE IF EXISTS search_fts;
DROP TABLE IF EXISTS search_entry;
DROP TABLE IF EXISTS search_clip;
DROP TABLE IF EXISTS search_version;
)sql";

static_assert(kSearchTablesVersion == 1, "the table text carries this version");

// The story fields a user would look for words in; dates, codes and statuses are left out.
const char* const kStoryFields[] = {"strTongGaoTitle", "strTongGaoID", "strWhere",        "strWhat",
                                    "strWhy",          "strWho",       "strBelongColumn", "strBelongUser",
                                    "strEditor",       "strReporter"};

int StoredVersion(SqliteDb& db)
{
    SqliteStatement exists(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'search_version'");
    if (!exists.Step())
        return 0;
    SqliteStatement version(db, "SELECT max(version) FROM search_version");
    return version.Step() ? static_cast<int>(version.ColumnInt(0)) : 0;
}

// Clips whose indexed revision is not their revision, and indexed clips that are gone.
std::vector<std::string> ClipsOutOfStep(SqliteDb& db)
{
    SqliteStatement stale(db,
                          "SELECT c.guid FROM clip c LEFT JOIN search_clip s ON s.clip_guid = c.guid"
                          " WHERE s.revision IS NOT c.revision"
                          " UNION SELECT s.clip_guid FROM search_clip s WHERE s.clip_guid NOT IN (SELECT guid FROM clip)");
    std::vector<std::string> guids;
    while (stale.Step())
        guids.push_back(stale.ColumnText(0));
    return guids;
}

std::u16string FromUtf16Le(const std::vector<std::uint8_t>& bytes)
{
    std::u16string text(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return text;
}

ClipAttributes ReadIndexedAttributes(SqliteDb& db, const std::string& guid)
{
    SqliteStatement read(db, "SELECT key, value FROM clip_attribute WHERE clip_guid = ?1 AND key IN (?2, ?3)");
    read.Bind(1, guid).Bind(2, kBasicInfoAttributeKey).Bind(3, kLogAttributeKey);
    ClipAttributes attributes;
    while (read.Step())
        attributes[read.ColumnText(0)] = FromUtf16Le(read.ColumnBlob(1));
    return attributes;
}

class EntryWriter {
public:
    EntryWriter(SqliteDb& db, const std::string& guid)
        : m_guid(guid),
          m_insert(db,
                   "INSERT INTO search_entry (clip_guid, entry, field, in_frames, out_frames, in_text, out_text,"
                   " primary_text, secondary_text) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)")
    {
    }

    void AddLogEntry(int number, const LogLine& line)
    {
        if (line.soundBite.empty() && line.logNote.empty())
            return;
        Insert(number, "", line.inFrames, line.outFrames, line.inText, line.outText, line.soundBite, line.logNote);
    }

    void AddStoryField(const std::string& field, const std::string& text)
    {
        if (!text.empty())
            Insert(0, field, 0, 0, "", "", text, "");
    }

private:
    void Insert(int entry, const std::string& field, int in, int out, const std::string& inText,
                const std::string& outText, const std::string& primary, const std::string& secondary)
    {
        m_insert.Bind(1, m_guid).Bind(2, entry).Bind(3, field).Bind(4, in).Bind(5, out);
        m_insert.Bind(6, inText).Bind(7, outText).Bind(8, primary).Bind(9, secondary).Run();
        m_insert.Reset();
    }

    const std::string& m_guid;
    SqliteStatement m_insert;
};

void WriteEntries(SqliteDb& db, const std::string& guid, std::uint32_t standard)
{
    const ClipDocuments documents = ReadClipDocuments(ReadIndexedAttributes(db, guid), standard);
    EntryWriter writer(db, guid);
    for (size_t i = 0; i < documents.log.size(); ++i)
        writer.AddLogEntry(static_cast<int>(i + 1), documents.log[i]);
    if (!documents.tongGaoReadable)
        return;
    const auto fields = TongGaoFieldTexts(documents.tongGao);
    for (const char* wanted : kStoryFields) {
        for (const auto& [name, text] : fields)
            if (name == wanted)
                writer.AddStoryField(name, text);
    }
}

void CreateTables(SqliteDb& db)
{
    db.ExecConstant(kDropSql);
    db.ExecConstant(kCreateSql);
}

std::size_t IndexEveryClip(SqliteDb& db)
{
    std::vector<std::string> guids;
    {
        SqliteStatement all(db, "SELECT guid FROM clip ORDER BY rowid");
        while (all.Step())
            guids.push_back(all.ColumnText(0));
    }
    for (const std::string& guid : guids)
        IndexClip(db, guid);
    return guids.size();
}

}  // namespace

void PrepareSearchTables(SqliteDb& db)
{
    RegisterSearchTokenizer(db.Handle());
    if (StoredVersion(db) == kSearchTablesVersion && ClipsOutOfStep(db).empty())
        return;
    SqliteTransaction transaction(db, SqliteTransaction::Kind::immediate);
    // Looked at again under the write lock: another program may have done it meanwhile.
    if (StoredVersion(db) != kSearchTablesVersion) {
        CreateTables(db);
        IndexEveryClip(db);
    } else {
        for (const std::string& guid : ClipsOutOfStep(db))
            IndexClip(db, guid);
    }
    transaction.Commit();
}

void IndexClip(SqliteDb& db, std::string_view guidView)
{
    const std::string guid(guidView);
    SqliteStatement forget(db, "DELETE FROM search_entry WHERE clip_guid = ?1");
    forget.Bind(1, guid).Run();
    SqliteStatement clip(db, "SELECT revision, video_standard FROM clip WHERE guid = ?1");
    clip.Bind(1, guid);
    if (!clip.Step()) {
        SqliteStatement gone(db, "DELETE FROM search_clip WHERE clip_guid = ?1");
        gone.Bind(1, guid).Run();
        return;
    }
    const std::int64_t revision = clip.ColumnInt(0);
    WriteEntries(db, guid, static_cast<std::uint32_t>(clip.ColumnInt(1)));
    SqliteStatement seen(db, "INSERT OR REPLACE INTO search_clip (clip_guid, revision) VALUES (?1, ?2)");
    seen.Bind(1, guid).Bind(2, revision).Run();
}

std::size_t RebuildSearchTables(SqliteDb& db)
{
    RegisterSearchTokenizer(db.Handle());
    SqliteTransaction transaction(db, SqliteTransaction::Kind::immediate);
    CreateTables(db);
    const std::size_t count = IndexEveryClip(db);
    transaction.Commit();
    return count;
}

}  // namespace workstation
