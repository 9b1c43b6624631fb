#include "workstation/search/SqliteSearchIndexer.h"

#include "workstation/library/ClipWriteObserver.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryRules.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/sqlite/Sqlite.h"
#include "workstation/search/SearchRows.h"
#include "workstation/search/SqliteSearchFunctions.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace workstation::search {

namespace {

constexpr int kSearchTablesVersion = 7;

// search_entry is the index's own copy of the texts, one row per log entry (soundbite and
// note) or story field; search_fts indexes it as external content. A row's id is its clip's
// rowid times kIdsPerClip plus a number of its own within the clip, so that search_fts hands
// out its hits in library order and a search can stop at the end of its page.
//
// search_stale names the clips whose rows the index has not checked since the clip changed:
// triggers on the library's clip table add every clip made, saved or removed, by any program
// (one without the indexer among them), and the indexer takes its own saves off again in the
// same transaction. An open checks only the clips it names, so it costs what changed since the
// last one, not what the library holds.
//
// A save does not feed search_fts: its many pages (a segment, its record in the index's
// structure, merges of segments) would double what a save writes. The triggers note instead
// which rows search_fts does not show as they stand, in search_unindexed, with the texts that
// search_fts holds for them (none for a row it never took in); that is what removing them from
// it needs. A search takes search_fts's hits but those rows and looks for the query in them;
// FeedFullTextIndex brings search_fts up to date once enough rows wait.
constexpr const char* kCreateSql = R"sql(
CREATE TABLE search_version (version INTEGER NOT NULL);
INSERT INTO search_version (version) VALUES (7);
CREATE TABLE search_stale (clip_guid TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID;
CREATE TRIGGER search_clip_added AFTER INSERT ON clip BEGIN
    INSERT OR IGNORE INTO search_stale (clip_guid) VALUES (new.guid);
END;
CREATE TRIGGER search_clip_saved AFTER UPDATE OF revision ON clip BEGIN
    INSERT OR IGNORE INTO search_stale (clip_guid) VALUES (new.guid);
END;
CREATE TRIGGER search_clip_removed AFTER DELETE ON clip BEGIN
    INSERT OR IGNORE INTO search_stale (clip_guid) VALUES (old.guid);
END;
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
CREATE TABLE search_unindexed (
    id                INTEGER PRIMARY KEY,
    indexed_primary   TEXT,
    indexed_secondary TEXT
);
CREATE TRIGGER search_entry_added AFTER INSERT ON search_entry BEGIN
    INSERT OR IGNORE INTO search_unindexed (id) VALUES (new.id);
END;
CREATE TRIGGER search_entry_removed AFTER DELETE ON search_entry BEGIN
    INSERT OR IGNORE INTO search_unindexed (id, indexed_primary, indexed_secondary)
    VALUES (old.id, old.primary_text, old.secondary_text);
END;
CREATE TRIGGER search_entry_rewritten AFTER UPDATE OF primary_text, secondary_text ON search_entry
WHEN old.primary_text IS NOT new.primary_text OR old.secondary_text IS NOT new.secondary_text BEGIN
    INSERT OR IGNORE INTO search_unindexed (id, indexed_primary, indexed_secondary)
    VALUES (old.id, old.primary_text, old.secondary_text);
END;
)sql";

constexpr const char* kDropSql = R"sql(
DROP TRIGGER IF EXISTS search_entry_added;
DROP TRIGGER IF EXISTS search_entry_removed;
DROP TRIGGER IF EXISTS search_entry_rewritten;
DROP TRIGGER IF EXISTS search_clip_added;
DROP TRIGGER IF EXISTS search_clip_saved;
DROP TRIGGER IF EXISTS search_clip_removed;
DROP TABLE IF EXISTS search_stale;
DROP TABLE IF EXISTS search_fts;
DROP TABLE IF EXISTS search_unindexed;
DROP TABLE IF EXISTS search_entry;
DROP TABLE IF EXISTS search_clip;  -- the revisions an older index kept in place of search_stale
DROP TABLE IF EXISTS search_version;
)sql";

// Ids a clip's rows take in turn; when a clip has used them all, its rows are numbered again.
constexpr std::int64_t kIdsPerClip = std::int64_t{1} << 20;

// Rows search_fts takes in with each feed, at least: fewer would cost a save more pages, more
// would cost a search more rows looked through one by one.
constexpr std::int64_t kFeedAt = 256;

static_assert(kSearchTablesVersion == 7, "the table text carries this version");

int StoredVersion(library::SqliteDb& db)
{
    library::SqliteStatement exists(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'search_version'");
    if (!exists.Step())
        return 0;
    library::SqliteStatement version(db, "SELECT max(version) FROM search_version");
    return version.Step() ? static_cast<int>(version.ColumnInt(0)) : 0;
}

// Clips made, saved or removed since the index last checked them.
std::vector<std::string> ClipsOutOfStep(library::SqliteDb& db)
{
    library::SqliteStatement stale(db, "SELECT clip_guid FROM search_stale");
    std::vector<std::string> guids;
    while (stale.Step())
        guids.push_back(stale.ColumnText(0));
    return guids;
}

library::ClipAttributes ReadIndexedAttributes(library::SqliteDb& db, const std::string& guid)
{
    library::SqliteStatement read(
        db,
        "SELECT a.key, v.value FROM clip_attribute AS a JOIN attribute_value AS v ON v.id = a.value_id"
        " WHERE a.clip_guid = ?1 AND a.key IN (?2, ?3)",
        library::SqliteStatement::Kept::kept);
    read.Bind(1, guid).Bind(2, library::kBasicInfoAttributeKey).Bind(3, library::kLogAttributeKey);
    library::ClipAttributes attributes;
    while (read.Step())
        attributes[read.ColumnText(0)] = library::FromUtf16LeBytes(read.ColumnBytes(1));
    return attributes;
}

std::vector<SearchRow> StoredRows(library::SqliteDb& db, const std::string& guid)
{
    library::SqliteStatement read(
        db,
        "SELECT id, entry, field, in_frames, out_frames, in_text, out_text, primary_text, secondary_text"
        " FROM search_entry WHERE clip_guid = ?1",
        library::SqliteStatement::Kept::kept);
    read.Bind(1, guid);
    std::vector<SearchRow> rows;
    while (read.Step())
        rows.push_back({read.ColumnInt(0), static_cast<int>(read.ColumnInt(1)), read.ColumnText(2),
                        static_cast<int>(read.ColumnInt(3)), static_cast<int>(read.ColumnInt(4)), read.ColumnText(5),
                        read.ColumnText(6), read.ColumnText(7), read.ColumnText(8)});
    return rows;
}

// A long log's rows go in a few statements of many rows each: one statement run for each row
// would cost SQLite's steps through a statement as many times.
constexpr std::size_t kRowsPerStatement = 500;

// count groups of width parameters, "(?, ?, ...), (...)", numbered in order; with the clip,
// each group starts with ?1, the one parameter they share. The others are plain "?": SQLite
// looks each numbered parameter up in a list of them as it compiles, so thousands of "?NNN" in
// one statement cost time that grows with their square.
std::string RowPlaceholders(std::size_t count, int width, bool withClip)
{
    std::string text;
    text.reserve(count * (static_cast<std::size_t>(width) * 3 + 8));
    for (std::size_t i = 0; i < count; ++i) {
        text += i == 0 ? "(" : ", (";
        if (withClip)
            text += "?1, ";
        for (int c = 0; c < width; ++c)
            text += c == 0 ? "?" : ", ?";
        text += ')';
    }
    return text;
}

// A stored row's id and the wanted row written over it.
using Rewrite = std::pair<std::int64_t, const SearchRow*>;

// The columns a rewrite sets, after the id: entry, field, in, out and timecodes, then the texts.
// A rewrite that leaves the texts out does not fire the index's triggers.
constexpr int kTimesWidth = 6;
constexpr int kRowWidth = 8;

constexpr const char* kSetTimes =
    "UPDATE search_entry SET entry = v.column2, field = v.column3, in_frames = v.column4,"
    " out_frames = v.column5, in_text = v.column6, out_text = v.column7";
constexpr const char* kSetTexts = ", primary_text = v.column8, secondary_text = v.column9";

// Binds the row's values from parameter first on, texts too when width says so.
void BindRow(library::SqliteStatement& statement, int first, const SearchRow& row, int width = kRowWidth)
{
    statement.Bind(first, row.entry).Bind(first + 1, row.field).Bind(first + 2, row.in).Bind(first + 3, row.out);
    statement.Bind(first + 4, row.inText).Bind(first + 5, row.outText);
    if (width == kRowWidth)
        statement.Bind(first + 6, row.primary).Bind(first + 7, row.secondary);
}

// Writes the rows over the stored rows of the ids, in statements of many rows; with the texts,
// or (rows whose texts are the stored ones) without.
void RewriteRows(library::SqliteDb& db, std::span<const Rewrite> rewrites, bool withTexts)
{
    const int width = withTexts ? kRowWidth : kTimesWidth;
    if (rewrites.size() == 1) {
        // What a save usually changes: one entry, written without joining a list of one.
        library::SqliteStatement rewrite(
            db,
            withTexts ? "UPDATE search_entry SET entry = ?2, field = ?3, in_frames = ?4, out_frames = ?5,"
                        " in_text = ?6, out_text = ?7, primary_text = ?8, secondary_text = ?9 WHERE id = ?1"
                      : "UPDATE search_entry SET entry = ?2, field = ?3, in_frames = ?4, out_frames = ?5,"
                        " in_text = ?6, out_text = ?7 WHERE id = ?1",
            library::SqliteStatement::Kept::kept);
        BindRow(rewrite.Bind(1, rewrites[0].first), 2, *rewrites[0].second, width);
        rewrite.Run();
        return;
    }
    for (std::size_t start = 0; start < rewrites.size(); start += kRowsPerStatement) {
        const auto chunk = rewrites.subspan(start, std::min(kRowsPerStatement, rewrites.size() - start));
        // Each VALUES row: the id, then the row's values.
        library::SqliteStatement rewrite(db,
                                         std::string(kSetTimes) + (withTexts ? kSetTexts : "") + " FROM (VALUES " +
                                             RowPlaceholders(chunk.size(), width + 1, false) +
                                             ") AS v WHERE search_entry.id = v.column1",
                                         library::SqliteStatement::Kept::kept);
        int next = 1;
        for (const auto& [id, row] : chunk) {
            rewrite.Bind(next, id);
            BindRow(rewrite, next + 1, *row, width);
            next += width + 1;
        }
        rewrite.Run();
    }
}

std::size_t IndexedTextHash(const SearchRow& row)
{
    const std::hash<std::string> hash;
    return (hash(row.field) * 1000003 ^ hash(row.primary)) * 1000003 ^ hash(row.secondary);
}

bool SameIndexedText(const SearchRow& a, const SearchRow& b)
{
    return a.field == b.field && a.primary == b.primary && a.secondary == b.secondary;
}

// The plan's removed and added rows, paired to be written one over the other: first the pairs
// whose texts are the same (their timecodes moved, as when the clip's head is trimmed), which
// the index need not see, then the others in any order; and the rows left over on either side.
struct Rewrites {
    std::vector<Rewrite> timesOnly, withTexts;
    std::vector<std::int64_t> removed;
    std::vector<const SearchRow*> added;
};

Rewrites PairRewrites(const SearchRowChanges& changes, const std::vector<SearchRow>& stored)
{
    std::unordered_map<std::int64_t, const SearchRow*> storedById;
    for (const SearchRow& row : stored)
        storedById.emplace(row.id, &row);
    std::unordered_multimap<std::size_t, std::int64_t> removedByText;  // text hash -> id
    for (std::int64_t id : changes.removed)
        removedByText.emplace(IndexedTextHash(*storedById.at(id)), id);
    Rewrites rewrites;
    std::vector<const SearchRow*> newTexts;
    for (const SearchRow* row : changes.added) {
        auto [first, last] = removedByText.equal_range(IndexedTextHash(*row));
        while (first != last && !SameIndexedText(*storedById.at(first->second), *row))
            ++first;
        if (first == last) {
            newTexts.push_back(row);
            continue;
        }
        rewrites.timesOnly.emplace_back(first->second, row);
        removedByText.erase(first);
    }
    std::vector<std::int64_t> left;
    for (const auto& [hash, id] : removedByText)
        left.push_back(id);
    const std::size_t paired = std::min(left.size(), newTexts.size());
    for (std::size_t i = 0; i < paired; ++i)
        rewrites.withTexts.emplace_back(left[i], newTexts[i]);
    rewrites.removed.assign(left.begin() + static_cast<std::ptrdiff_t>(paired), left.end());
    rewrites.added.assign(newTexts.begin() + static_cast<std::ptrdiff_t>(paired), newTexts.end());
    return rewrites;
}

void RemoveRows(library::SqliteDb& db, std::span<const std::int64_t> ids)
{
    for (std::size_t start = 0; start < ids.size(); start += kRowsPerStatement) {
        const auto chunk = ids.subspan(start, std::min(kRowsPerStatement, ids.size() - start));
        library::SqliteStatement remove(
            db, "DELETE FROM search_entry WHERE id IN (" + RowPlaceholders(chunk.size(), 1, false) + ")",
            library::SqliteStatement::Kept::kept);
        for (std::size_t i = 0; i < chunk.size(); ++i)
            remove.Bind(static_cast<int>(i + 1), chunk[i]);
        remove.Run();
    }
}

// The first id of the clip's rows, and the id the next added row takes.
struct ClipIds {
    std::int64_t first = 0, next = 0;
};

ClipIds IdsOfClip(library::SqliteDb& db, const std::string& guid)
{
    library::SqliteStatement clip(db, "SELECT rowid FROM clip WHERE guid = ?1", library::SqliteStatement::Kept::kept);
    clip.Bind(1, guid);
    ClipIds ids;
    ids.first = clip.Step() ? clip.ColumnInt(0) * kIdsPerClip : 0;
    // Any row in the clip's range counts, also one left by a clip removed elsewhere.
    library::SqliteStatement last(db, "SELECT max(id) FROM search_entry WHERE id BETWEEN ?1 AND ?2",
                                  library::SqliteStatement::Kept::kept);
    last.Bind(1, ids.first).Bind(2, ids.first + kIdsPerClip - 1);
    ids.next = last.Step() && !last.ColumnIsNull(0) ? last.ColumnInt(0) + 1 : ids.first;
    return ids;
}

void AddRows(library::SqliteDb& db, const std::string& guid, std::span<const SearchRow* const> rows,
             std::int64_t firstId)
{
    for (std::size_t start = 0; start < rows.size(); start += kRowsPerStatement) {
        const auto chunk = rows.subspan(start, std::min(kRowsPerStatement, rows.size() - start));
        library::SqliteStatement insert(
            db,
            "INSERT INTO search_entry (clip_guid, id, entry, field, in_frames, out_frames, in_text,"
            " out_text, primary_text, secondary_text) VALUES " +
                RowPlaceholders(chunk.size(), kRowWidth + 1, true),
            library::SqliteStatement::Kept::kept);
        insert.Bind(1, guid);
        int next = 2;
        for (const SearchRow* row : chunk) {
            insert.Bind(next, firstId++);
            BindRow(insert, next + 1, *row);
            next += kRowWidth + 1;
        }
        insert.Run();
    }
}

void SyncRows(library::SqliteDb& db, const std::string& guid, const std::vector<SearchRow>& wanted,
              const std::vector<SearchRow>& stored)
{
    const SearchRowChanges changes = PlanSearchRowChanges(wanted, stored);
    if (!changes.renumbered.empty()) {
        library::SqliteStatement renumber(db, "UPDATE search_entry SET entry = ?2 WHERE id = ?1",
                                          library::SqliteStatement::Kept::kept);
        for (const auto& [id, entry] : changes.renumbered) {
            renumber.Bind(1, id).Bind(2, entry).Run();
            renumber.Reset();
        }
    }
    const Rewrites rewrites = PairRewrites(changes, stored);
    RewriteRows(db, rewrites.timesOnly, false);
    RewriteRows(db, rewrites.withTexts, true);
    RemoveRows(db, rewrites.removed);
    const ClipIds ids = IdsOfClip(db, guid);
    if (ids.next + static_cast<std::int64_t>(rewrites.added.size()) <= ids.first + kIdsPerClip) {
        AddRows(db, guid, rewrites.added, ids.next);
        return;
    }
    // The clip's ids are used up: all its rows, those of a document that did not change too, go
    // in again from its first id.
    const std::vector<SearchRow> kept = StoredRows(db, guid);
    std::vector<const SearchRow*> all;
    for (const SearchRow& row : kept)
        all.push_back(&row);
    all.insert(all.end(), rewrites.added.begin(), rewrites.added.end());
    library::SqliteStatement clear(db, "DELETE FROM search_entry WHERE id BETWEEN ?1 AND ?2");
    clear.Bind(1, ids.first).Bind(2, ids.first + kIdsPerClip - 1).Run();
    AddRows(db, guid, all, ids.first);
}

std::span<const std::string> BothDocuments()
{
    static const std::string both[] = {library::kLogAttributeKey, library::kBasicInfoAttributeKey};
    return both;
}

void CreateTables(library::SqliteDb& db)
{
    db.ExecConstant(kDropSql);
    db.ExecConstant(kCreateSql);
}

void FeedWhenDue(library::SqliteDb& db)
{
    library::SqliteStatement waiting(db, "SELECT count(*) FROM search_unindexed", library::SqliteStatement::Kept::kept);
    if (waiting.Step() && waiting.ColumnInt(0) >= kFeedAt) {
        waiting.Reset();
        FeedFullTextIndex(db);
    }
}

// Brings the stored rows of the documents the write changed to the rows they now make.
void SyncClip(library::SqliteDb& db, const library::ClipWrite& write)
{
    const ChangedSearchRows rows = ChangedSearchRowsOf(write);
    if (!rows.log && !rows.story)
        return;
    const std::string guid(write.guid);
    // The rows of a document that did not change are not touched.
    std::vector<SearchRow> stored = StoredRows(db, guid);
    std::erase_if(stored, [&](const SearchRow& row) { return row.entry > 0 ? !rows.log : !rows.story; });
    SyncRows(db, guid, rows.wanted, stored);
}

void NoteChecked(library::SqliteDb& db, const std::string& guid)
{
    library::SqliteStatement checked(db, "DELETE FROM search_stale WHERE clip_guid = ?1",
                                     library::SqliteStatement::Kept::kept);
    checked.Bind(1, guid).Run();
}

// The same for the clip as the library holds it; a clip that is gone leaves the index.
void IndexStoredClip(library::SqliteDb& db, std::string_view guidView, std::span<const std::string> changedKeys)
{
    const std::string guid(guidView);
    library::SqliteStatement clip(db, "SELECT revision, video_standard FROM clip WHERE guid = ?1",
                                  library::SqliteStatement::Kept::kept);
    clip.Bind(1, guid);
    if (!clip.Step()) {
        library::SqliteStatement forget(db, "DELETE FROM search_entry WHERE clip_guid = ?1");
        forget.Bind(1, guid).Run();
        NoteChecked(db, guid);
        return;
    }
    const std::int64_t revision = clip.ColumnInt(0);
    const library::ClipAttributes attributes = ReadIndexedAttributes(db, guid);
    SyncClip(db, {guid, revision, static_cast<std::uint32_t>(clip.ColumnInt(1)), changedKeys,
                  library::ValueOfAttributes(attributes)});
    NoteChecked(db, guid);
}

// Fills the tables from every clip; the full-text index reads all rows at once.
std::size_t IndexEveryClip(library::SqliteDb& db)
{
    std::vector<std::string> guids;
    {
        library::SqliteStatement all(db, "SELECT guid FROM clip ORDER BY rowid");
        while (all.Step())
            guids.push_back(all.ColumnText(0));
    }
    for (const std::string& guid : guids)
        IndexStoredClip(db, guid, BothDocuments());
    db.ExecConstant(
        "INSERT INTO search_fts (search_fts) VALUES ('rebuild'); DELETE FROM search_unindexed; DELETE FROM "
        "search_stale;");
    return guids.size();
}

}  // namespace

void PrepareSearchTables(library::SqliteDb& db)
{
    RegisterSearchFunctions(db);
    if (StoredVersion(db) == kSearchTablesVersion && ClipsOutOfStep(db).empty())
        return;
    library::SqliteTransaction transaction(db, library::SqliteTransaction::Kind::immediate);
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

void IndexClip(library::SqliteDb& db, std::string_view guid)
{
    IndexClip(db, guid, BothDocuments());
}

void IndexClip(library::SqliteDb& db, std::string_view guid, std::span<const std::string> changedKeys)
{
    IndexStoredClip(db, guid, changedKeys);
    FeedWhenDue(db);
}

std::size_t CatchUpSearchTables(library::SqliteDb& db)
{
    if (ClipsOutOfStep(db).empty())
        return 0;
    library::SqliteTransaction transaction(db, library::SqliteTransaction::Kind::immediate);
    // Looked at again under the write lock: another program may have done it meanwhile.
    const std::vector<std::string> guids = ClipsOutOfStep(db);
    for (const std::string& guid : guids)
        IndexClip(db, guid);
    transaction.Commit();
    return guids.size();
}

void FeedFullTextIndex(library::SqliteDb& db)
{
    // Old texts are removed first: FTS5 does not look whether a rowid it takes in is there already.
    db.ExecConstant(R"sql(
INSERT INTO search_fts (search_fts, rowid, primary_text, secondary_text)
    SELECT 'delete', id, indexed_primary, indexed_secondary FROM search_unindexed WHERE indexed_primary IS NOT NULL;
INSERT INTO search_fts (rowid, primary_text, secondary_text)
    SELECT e.id, e.primary_text, e.secondary_text FROM search_unindexed u JOIN search_entry e ON e.id = u.id;
DELETE FROM search_unindexed;
)sql");
}

std::size_t RebuildSearchTables(library::SqliteDb& db)
{
    RegisterSearchFunctions(db);
    library::SqliteTransaction transaction(db, library::SqliteTransaction::Kind::immediate);
    CreateTables(db);
    const std::size_t count = IndexEveryClip(db);
    transaction.Commit();
    return count;
}

}  // namespace workstation::search
