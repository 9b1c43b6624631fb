#include "workstation/search/PgSearchIndexer.h"

#include "workstation/library/ClipDocuments.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryRules.h"
#include "workstation/library/Postgres.h"
#include "workstation/search/PgSearchText.h"
#include "workstation/search/SearchRows.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace workstation {

namespace {

constexpr std::int64_t kSearchTablesVersion = 3;

// Every workstation that opens the library may find the tables missing or out of step; they
// take turns under this transaction-scoped advisory lock.
constexpr const char* kTakeTurn = "SELECT pg_advisory_xact_lock(7450142251106469188)";

constexpr const char* kCreateSql = R"sql(
DROP TABLE IF EXISTS search_entry, search_clip, search_version;
CREATE TABLE search_version (version integer NOT NULL);
INSERT INTO search_version (version) VALUES (3);
CREATE TABLE search_clip (
    clip_guid text PRIMARY KEY,
    revision  bigint NOT NULL
);
CREATE TABLE search_entry (
    id               bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    clip_guid        text NOT NULL,
    entry            integer NOT NULL,
    field            text NOT NULL,
    in_frames        integer NOT NULL,
    out_frames       integer NOT NULL,
    in_text          text NOT NULL,
    out_text         text NOT NULL,
    primary_text     text NOT NULL,
    secondary_text   text NOT NULL,
    primary_tokens   text NOT NULL,
    secondary_tokens text NOT NULL,
    lexemes          tsvector NOT NULL
);
CREATE INDEX search_entry_by_clip ON search_entry (clip_guid, id);
)sql";

// Made after the rows: a GIN index built from all of them at once takes about two thirds of
// the room of one grown by as many single inserts.
constexpr const char* kIndexLexemesSql = "CREATE INDEX search_entry_lexemes ON search_entry USING gin (lexemes)";

static_assert(kSearchTablesVersion == 3, "the table text carries this version");

std::int64_t StoredVersion(PgConnection& db)
{
    if (db.Query("SELECT to_regclass('search_version') IS NOT NULL").Bool(0, 0) == false)
        return 0;
    const PgResult version = db.Query("SELECT coalesce(max(version), 0) FROM search_version");
    return version.Int(0, 0);
}

std::vector<std::string> ClipsOutOfStep(PgConnection& db)
{
    const PgResult stale = db.Query(
        "SELECT c.guid FROM clip c LEFT JOIN search_clip s ON s.clip_guid = c.guid"
        " WHERE s.revision IS DISTINCT FROM c.revision"
        " UNION SELECT s.clip_guid FROM search_clip s WHERE NOT EXISTS (SELECT 1 FROM clip c WHERE c.guid = s.clip_guid)");
    std::vector<std::string> guids;
    for (int i = 0; i < stale.Rows(); ++i)
        guids.push_back(stale.Text(i, 0));
    return guids;
}

// The rows' values as text arrays, one per column, for the statements to unnest: entry, field,
// in_frames, out_frames, in_text, out_text, primary_text, secondary_text, primary_tokens,
// secondary_tokens, lexemes.
class RowArrays {
public:
    explicit RowArrays(std::span<const SearchRow* const> rows)
    {
        m_owned.reserve(rows.size() * 6);  // never moved: the views point into them
        for (const SearchRow* row : rows) {
            const std::string* made[] = {
                &m_owned.emplace_back(std::to_string(row->entry)), &m_owned.emplace_back(std::to_string(row->in)),
                &m_owned.emplace_back(std::to_string(row->out)), &m_owned.emplace_back(SpacedSearchTokens(row->primary)),
                &m_owned.emplace_back(SpacedSearchTokens(row->secondary)),
                &m_owned.emplace_back(SearchLexemes({row->primary, row->secondary}))};
            const std::string_view values[] = {*made[0],     row->field,     *made[1], *made[2], row->inText, row->outText,
                                               row->primary, row->secondary, *made[3], *made[4], *made[5]};
            for (std::size_t c = 0; c < std::size(values); ++c)
                m_columns[c].push_back(values[c]);
        }
    }

    PgParams& AddTo(PgParams& params) const
    {
        for (const auto& column : m_columns)
            params.AddTextArray(column);
        return params;
    }

private:
    std::vector<std::string> m_owned;
    std::vector<std::string_view> m_columns[11];
};

constexpr const char* kUnnestedColumns =
    "$2::text[], $3::text[], $4::text[], $5::text[], $6::text[], $7::text[], $8::text[], $9::text[], $10::text[],"
    " $11::text[], $12::text[]) AS r(key, entry, field, in_frames, out_frames, in_text, out_text, primary_text,"
    " secondary_text, primary_tokens, secondary_tokens, lexemes)";

void InsertRows(PgConnection& db, const std::string& guid, std::span<const SearchRow* const> rows)
{
    if (rows.empty())
        return;
    PgParams params;
    params.AddTextArray(std::vector<std::string_view>(rows.size(), guid));
    db.Query(std::string("INSERT INTO search_entry (clip_guid, entry, field, in_frames, out_frames, in_text, out_text,"
                         " primary_text, secondary_text, primary_tokens, secondary_tokens, lexemes)"
                         " SELECT r.key, r.entry::integer, r.field, r.in_frames::integer, r.out_frames::integer,"
                         " r.in_text, r.out_text, r.primary_text, r.secondary_text, r.primary_tokens,"
                         " r.secondary_tokens, r.lexemes::tsvector FROM unnest($1::text[], ") +
                 kUnnestedColumns,
             RowArrays(rows).AddTo(params));
}

// Writes the rows over the stored rows of the ids, one for one.
void RewriteRows(PgConnection& db, const std::vector<std::string>& ids, std::span<const SearchRow* const> rows)
{
    if (rows.empty())
        return;
    PgParams params;
    params.AddTextArray({ids.begin(), ids.end()});
    db.Query(std::string("UPDATE search_entry e SET entry = r.entry::integer, field = r.field,"
                         " in_frames = r.in_frames::integer, out_frames = r.out_frames::integer, in_text = r.in_text,"
                         " out_text = r.out_text, primary_text = r.primary_text, secondary_text = r.secondary_text,"
                         " primary_tokens = r.primary_tokens, secondary_tokens = r.secondary_tokens,"
                         " lexemes = r.lexemes::tsvector FROM unnest($1::text[], ") +
                 kUnnestedColumns + " WHERE e.id = r.key::bigint",
             RowArrays(rows).AddTo(params));
}

// The clip's rows of the documents that changed: its log entries, its story fields, or both.
// Read in the order of the index by clip, so that the server walks the index itself and marks
// there the versions that every save leaves behind as gone, rather than visit them all again.
std::vector<SearchRow> StoredRows(PgConnection& db, const std::string& guid, bool log, bool story)
{
    const PgResult read = db.Query(
        "SELECT id, entry, field, in_frames, out_frames, in_text, out_text, primary_text, secondary_text"
        " FROM search_entry WHERE clip_guid = $1 AND ((entry > 0 AND $2 = 1) OR (entry = 0 AND $3 = 1)) ORDER BY id",
        PgParams().Add(guid).Add(std::int64_t{log}).Add(std::int64_t{story}));
    std::vector<SearchRow> rows;
    rows.reserve(static_cast<std::size_t>(read.Rows()));
    for (int i = 0; i < read.Rows(); ++i)
        rows.push_back({read.Int(i, 0), static_cast<int>(read.Int(i, 1)), read.Text(i, 2),
                        static_cast<int>(read.Int(i, 3)), static_cast<int>(read.Int(i, 4)), read.Text(i, 5),
                        read.Text(i, 6), read.Text(i, 7), read.Text(i, 8)});
    return rows;
}

std::vector<std::string> NumbersText(const std::vector<std::int64_t>& numbers)
{
    std::vector<std::string> texts;
    texts.reserve(numbers.size());
    for (const std::int64_t number : numbers)
        texts.push_back(std::to_string(number));
    return texts;
}

std::vector<std::string_view> Views(const std::vector<std::string>& texts)
{
    return {texts.begin(), texts.end()};
}

// Each kind of change is one statement over arrays, however many rows it touches. A changed
// entry's row is written over rather than replaced by a new one: the clip's entry in the
// index by clip then stays the same, and the server clears the versions it replaced from
// there as its pages fill, so reading a clip's rows stays quick however often it is saved.
void SyncRows(PgConnection& db, const std::string& guid, const std::vector<SearchRow>& wanted,
              const std::vector<SearchRow>& stored)
{
    const SearchRowChanges changes = PlanSearchRowChanges(wanted, stored);
    if (!changes.renumbered.empty()) {
        std::vector<std::int64_t> ids, entries;
        for (const auto& [id, entry] : changes.renumbered) {
            ids.push_back(id);
            entries.push_back(entry);
        }
        const auto idTexts = NumbersText(ids), entryTexts = NumbersText(entries);
        db.Query("UPDATE search_entry e SET entry = r.entry::integer FROM unnest($1::text[], $2::text[]) AS r(id, entry)"
                 " WHERE e.id = r.id::bigint",
                 PgParams().AddTextArray(Views(idTexts)).AddTextArray(Views(entryTexts)));
    }
    const std::size_t rewritten = std::min(changes.removed.size(), changes.added.size());
    const auto removedIds = NumbersText(changes.removed);
    const std::span<const SearchRow* const> added(changes.added);
    RewriteRows(db, {removedIds.begin(), removedIds.begin() + static_cast<std::ptrdiff_t>(rewritten)},
                added.first(rewritten));
    if (removedIds.size() > rewritten) {
        const std::vector<std::string_view> gone(removedIds.begin() + static_cast<std::ptrdiff_t>(rewritten), removedIds.end());
        db.Query("DELETE FROM search_entry WHERE id = ANY($1::text[]::bigint[])", PgParams().AddTextArray(gone));
    }
    InsertRows(db, guid, added.subspan(rewritten));
}

// Creates the tables anew and fills them from every clip; the number of clips.
std::size_t CreateAndFill(PgConnection& db)
{
    db.ExecConstant(kCreateSql);
    const PgResult all = db.Query("SELECT guid FROM clip ORDER BY position");
    const std::string both[] = {kLogAttributeKey, kBasicInfoAttributeKey};
    for (int i = 0; i < all.Rows(); ++i)
        IndexPgClip(db, all.Text(i, 0), both);
    db.ExecConstant(kIndexLexemesSql);
    return static_cast<std::size_t>(all.Rows());
}

}  // namespace

void PreparePgSearchTables(PgConnection& db)
{
    if (StoredVersion(db) == kSearchTablesVersion && ClipsOutOfStep(db).empty())
        return;
    PgTransaction transaction(db);
    db.Query(kTakeTurn);
    // Looked at again in turn: another workstation may have done it meanwhile.
    if (StoredVersion(db) != kSearchTablesVersion) {
        CreateAndFill(db);
    } else {
        const std::string both[] = {kLogAttributeKey, kBasicInfoAttributeKey};
        for (const std::string& guid : ClipsOutOfStep(db))
            IndexPgClip(db, guid, both);
    }
    transaction.Commit();
}

void IndexPgClip(PgConnection& db, std::string_view guidView, std::span<const std::string> changedKeys)
{
    const std::string guid(guidView);
    auto changed = [&](const char* key) { return std::find(changedKeys.begin(), changedKeys.end(), key) != changedKeys.end(); };
    const bool logChanged = changed(kLogAttributeKey);
    const bool storyChanged = changed(kBasicInfoAttributeKey);
    std::vector<std::string_view> keys;
    if (logChanged)
        keys.push_back(kLogAttributeKey);
    if (storyChanged)
        keys.push_back(kBasicInfoAttributeKey);
    // One round trip takes the clip's row lock (which puts this in line with the clip's saves on
    // other workstations), notes the revision the rows will show and reads the documents that
    // changed; the one that did not is neither read again nor its rows touched.
    const PgResult clip = db.Query(
        "WITH c AS (SELECT revision, video_standard FROM clip WHERE guid = $1 FOR UPDATE),"
        " seen AS (INSERT INTO search_clip (clip_guid, revision) SELECT $1, revision FROM c"
        "  ON CONFLICT (clip_guid) DO UPDATE SET revision = excluded.revision)"
        " SELECT c.video_standard, a.key, a.value FROM c"
        " LEFT JOIN clip_attribute a ON a.clip_guid = $1 AND a.key = ANY($2::text[])",
        PgParams().Add(guid).AddTextArray(keys));
    if (clip.Rows() == 0) {
        db.Query("DELETE FROM search_entry WHERE clip_guid = $1", PgParams().Add(guid));
        db.Query("DELETE FROM search_clip WHERE clip_guid = $1", PgParams().Add(guid));
        return;
    }
    if (keys.empty())
        return;
    ClipAttributes attributes;
    for (int i = 0; i < clip.Rows(); ++i) {
        if (!clip.IsNull(i, 1))
            attributes[clip.Text(i, 1)] = FromUtf16LeBytes(clip.BytesView(i, 2));
    }
    const auto wanted = SearchRowsOf(ReadClipDocuments(attributes, static_cast<std::uint32_t>(clip.Int(0, 0))));
    SyncRows(db, guid, wanted, StoredRows(db, guid, logChanged, storyChanged));
}

std::size_t RebuildPgSearchTables(PgConnection& db)
{
    PgTransaction transaction(db);
    db.Query(kTakeTurn);
    const std::size_t count = CreateAndFill(db);
    transaction.Commit();
    return count;
}

}  // namespace workstation
