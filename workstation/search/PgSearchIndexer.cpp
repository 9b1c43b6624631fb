#include "workstation/search/PgSearchIndexer.h"

#include "workstation/library/ClipWriteObserver.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryRules.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/postgres/Postgres.h"
#include "workstation/search/PgPostingChanges.h"
#include "workstation/search/PgSearchText.h"
#include "workstation/search/SearchRows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <openssl/evp.h>
#include <openssl/types.h>

namespace workstation::search {

namespace {

constexpr std::int64_t kSearchTablesVersion = 10;

// Every workstation that opens the library may find the tables missing or out of step, and every
// search may find clips to index; they take turns to write the index, taking the turn before any
// clip's row lock.
const std::string kTakeTurn = "SELECT pg_advisory_xact_lock(" + std::to_string(kPgSearchWritersLock) + ")";
const std::string kTryTurn = "SELECT pg_try_advisory_xact_lock(" + std::to_string(kPgSearchWritersLock) + ")";

// search_pending names the clips the index has not taken in since they changed: a trigger on the
// library's clip table marks every clip made, saved or removed, by any program, and the next
// search indexes them. An open has nothing to compare, whatever the library's size.
constexpr const char* kCreateSql = R"sql(
DROP TRIGGER IF EXISTS search_clip_changed ON clip;
DROP FUNCTION IF EXISTS search_mark_clip();
DROP TABLE IF EXISTS search_entry, search_bucket, search_clip, search_pending, search_version;
CREATE TABLE search_version (version integer NOT NULL);
INSERT INTO search_version (version) VALUES (10);
CREATE TABLE search_pending (
    clip_guid text PRIMARY KEY
);
CREATE FUNCTION search_mark_clip() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO search_pending (clip_guid)
    VALUES (CASE WHEN TG_OP = 'DELETE' THEN OLD.guid ELSE NEW.guid END) ON CONFLICT DO NOTHING;
    RETURN NULL;
END
$$;
CREATE TRIGGER search_clip_changed AFTER INSERT OR DELETE OR UPDATE OF revision ON clip
    FOR EACH ROW EXECUTE FUNCTION search_mark_clip();
CREATE TABLE search_entry (
    id               bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    clip_guid        text NOT NULL,
    clip_position    bigint NOT NULL,
    row_key          bigint NOT NULL,
    entry            integer NOT NULL,
    field            text NOT NULL,
    in_frames        integer NOT NULL,
    out_frames       integer NOT NULL,
    in_text          text NOT NULL,
    out_text         text NOT NULL,
    primary_text     text NOT NULL,
    secondary_text   text NOT NULL,
    primary_tokens   text NOT NULL,
    secondary_tokens text NOT NULL
);
CREATE UNIQUE INDEX search_entry_by_clip ON search_entry (clip_guid, row_key);
CREATE INDEX search_entry_in_order ON search_entry (clip_position, (entry = 0), entry, id);
CREATE TABLE search_bucket (
    bucket   text PRIMARY KEY,
    postings bytea NOT NULL
);
ALTER TABLE search_bucket ALTER COLUMN postings SET STORAGE EXTERNAL;
)sql";

static_assert(kSearchTablesVersion == 10, "the table text carries this version");

std::int64_t StoredVersion(library::PgConnection& db)
{
    if (db.Query("SELECT to_regclass('search_version') IS NOT NULL").Bool(0, 0) == false)
        return 0;
    const library::PgResult version = db.Query("SELECT coalesce(max(version), 0) FROM search_version");
    return version.Int(0, 0);
}

std::vector<std::string> GuidsOf(const library::PgResult& result)
{
    std::vector<std::string> guids;
    for (int i = 0; i < result.Rows(); ++i)
        guids.push_back(result.Text(i, 0));
    return guids;
}

// A row's key within its clip: 64 bits of a SHA-256 of its texts (not its entry number, so a
// row that only moved keeps its key) and of how many rows of the same texts come before it.
std::vector<std::int64_t> RowKeys(const std::vector<SearchRow>& rows)
{
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::vector<std::int64_t> keys;
    keys.reserve(rows.size());
    std::unordered_map<std::string, std::int64_t> copies;
    for (const SearchRow& row : rows) {
        std::string texts;
        for (const std::string_view text :
             {std::string_view(row.field), std::string_view(row.inText), std::string_view(row.outText),
              std::string_view(row.primary), std::string_view(row.secondary)})
            texts.append(std::to_string(text.size())).append(":").append(text);
        texts.append(std::to_string(row.in)).append(",").append(std::to_string(row.out)).append(",");
        texts.append(std::to_string(copies[texts]++));
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (!sha256 || !context || !EVP_DigestInit_ex2(context.get(), sha256, nullptr) ||
            !EVP_DigestUpdate(context.get(), texts.data(), texts.size()) ||
            !EVP_DigestFinal_ex(context.get(), digest, &length))
            throw std::runtime_error("cannot compute a search row's key");
        std::uint64_t key = 0;
        for (int i = 0; i < 8; ++i)
            key = key << 8 | digest[i];
        keys.push_back(static_cast<std::int64_t>(key));
    }
    return keys;
}

// The rows' values as text arrays, one per column, for the statements to unnest: row_key, entry,
// field, in_frames, out_frames, in_text, out_text, primary_text, secondary_text, primary_tokens,
// secondary_tokens.
class RowArrays {
public:
    RowArrays(const std::vector<SearchRow>& rows, std::span<const std::int64_t> keys)
    {
        m_owned.reserve(rows.size() * 6);  // never moved: the views point into them
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const SearchRow& row = rows[r];
            const std::string* made[] = {&m_owned.emplace_back(std::to_string(keys[r])),
                                         &m_owned.emplace_back(std::to_string(row.entry)),
                                         &m_owned.emplace_back(std::to_string(row.in)),
                                         &m_owned.emplace_back(std::to_string(row.out)),
                                         &m_owned.emplace_back(SpacedSearchTokens(row.primary)),
                                         &m_owned.emplace_back(SpacedSearchTokens(row.secondary))};
            const std::string_view values[] = {*made[0],    *made[1],    row.field,     *made[2], *made[3], row.inText,
                                               row.outText, row.primary, row.secondary, *made[4], *made[5]};
            for (std::size_t c = 0; c < std::size(values); ++c)
                m_columns[c].push_back(values[c]);
        }
    }

    library::PgParams& AddTo(library::PgParams& params) const
    {
        for (const auto& column : m_columns)
            params.AddTextArray(column);
        return params;
    }

private:
    std::vector<std::string> m_owned;
    std::vector<std::string_view> m_columns[11];
};

// Inserts the rows of RowArrays' eleven arrays, from parameter first on, that the condition lets
// through; they take ids in the arrays' order.
std::string InsertRowsSql(int first, const char* condition)
{
    std::string arrays;
    for (int c = 0; c < 11; ++c)
        arrays += (c == 0 ? "$" : ", $") + std::to_string(first + c) + "::text[]";
    return " INSERT INTO search_entry (clip_guid, clip_position, row_key, entry, field, in_frames, out_frames, in_text,"
           " out_text, primary_text, secondary_text, primary_tokens, secondary_tokens)"
           " SELECT $1, (SELECT position FROM clip WHERE guid = $1), r.row_key::bigint, r.entry::integer, r.field,"
           " r.in_frames::integer, r.out_frames::integer, r.in_text, r.out_text, r.primary_text, r.secondary_text,"
           " r.primary_tokens, r.secondary_tokens FROM unnest(" +
           arrays +
           ") WITH ORDINALITY AS r(row_key, entry, field, in_frames, out_frames, in_text, out_text, primary_text,"
           " secondary_text, primary_tokens, secondary_tokens, n) WHERE " +
           condition + " ORDER BY r.n";
}

// The rows a statement removed (false) and added (true), for the posting lists.
constexpr const char* kReturnedRows = " RETURNING id, primary_tokens, secondary_tokens";
constexpr const char* kRowsChanged =
    " SELECT false, id, primary_tokens, secondary_tokens FROM gone"
    " UNION ALL SELECT true, id, primary_tokens, secondary_tokens FROM added";

void NoteRowsChanged(const library::PgResult& changed, PgPostingChanges* changes)
{
    for (int i = 0; changes && i < changed.Rows(); ++i) {
        const std::string primary = changed.Text(i, 2), secondary = changed.Text(i, 3);
        if (changed.Bool(i, 0))
            changes->Add(changed.Int(i, 1), primary, secondary);
        else
            changes->Remove(changed.Int(i, 1), primary, secondary);
    }
}

// Brings the clip's stored rows of the documents that changed ($2: the log, $3: the story) to
// the wanted ones, in one statement that needs nothing read first: a stored row whose key a
// wanted row has is kept (under the wanted row's number, when its entry moved), the other
// stored rows are deleted, and the wanted rows of keys not stored are inserted. It returns the
// rows deleted and inserted.
const std::string& WholeSyncSql()
{
    static const std::string sql =
        std::string(
            "WITH gone AS (DELETE FROM search_entry WHERE clip_guid = $1 AND ((entry > 0 AND $2 = 1) OR (entry = 0"
            " AND $3 = 1)) AND row_key <> ALL ($4::text[]::bigint[])") +
        kReturnedRows +
        "),"
        " moved AS (UPDATE search_entry e SET entry = w.entry::integer FROM unnest($4::text[], $5::text[]) AS "
        "w(row_key, entry)"
        "  WHERE e.clip_guid = $1 AND e.row_key = w.row_key::bigint AND e.entry <> w.entry::integer),"
        " added AS (" +
        InsertRowsSql(
            4, "NOT EXISTS (SELECT 1 FROM search_entry e WHERE e.clip_guid = $1 AND e.row_key = r.row_key::bigint)") +
        kReturnedRows + ")" + kRowsChanged;
    return sql;
}

library::PgParams SyncParams(const library::ClipWrite& write, const ChangedSearchRows& rows)
{
    library::PgParams params;
    params.Add(write.guid).Add(std::int64_t{rows.log}).Add(std::int64_t{rows.story});
    return params;
}

library::PgStatement WholeSync(const library::ClipWrite& write, const ChangedSearchRows& rows,
                               const std::vector<std::int64_t>& keys)
{
    library::PgStatement statement{WholeSyncSql(), SyncParams(write, rows), {}};
    RowArrays(rows.wanted, keys).AddTo(statement.params);
    return statement;
}

enum class ClipRowLock { wait, skip };

// Indexes the clip's current documents in place of what was indexed for it, noting the rows
// changed (unless changes is null), and clears its mark; a clip that is gone leaves the index.
// Runs inside the caller's transaction, under the clip's row lock: false, and nothing done, when
// the lock is held elsewhere and not waited for.
bool IndexPgClip(library::PgConnection& db, const std::string& guid, ClipRowLock lock, PgPostingChanges* changes)
{
    // The clip's row lock puts this in line with the clip's saves on other workstations; the
    // attributes are read after it, so that a save it waited for is what they show.
    const library::PgResult clip = db.Query(
        lock == ClipRowLock::wait ? "SELECT revision, video_standard FROM clip WHERE guid = $1 FOR UPDATE"
                                  : "SELECT revision, video_standard FROM clip WHERE guid = $1 FOR UPDATE SKIP LOCKED",
        library::PgParams().Add(guid));
    if (clip.Rows() == 0) {
        if (lock == ClipRowLock::skip &&
            db.Query("SELECT 1 FROM clip WHERE guid = $1", library::PgParams().Add(guid)).Rows() > 0)
            return false;
        NoteRowsChanged(
            db.Query(
                "WITH unmarked AS (DELETE FROM search_pending WHERE clip_guid = $1)"
                " DELETE FROM search_entry WHERE clip_guid = $1 RETURNING false, id, primary_tokens, secondary_tokens",
                library::PgParams().Add(guid)),
            changes);
        return true;
    }
    const std::string keys[] = {library::kLogAttributeKey, library::kBasicInfoAttributeKey};
    const library::PgResult stored = db.Query(
        "SELECT key, value FROM clip_attribute WHERE clip_guid = $1 AND key = ANY($2::text[])",
        library::PgParams().Add(guid).AddTextArray(std::vector<std::string_view>(std::begin(keys), std::end(keys))));
    library::ClipAttributes attributes;
    for (int i = 0; i < stored.Rows(); ++i)
        attributes[stored.Text(i, 0)] = library::FromUtf16LeBytes(stored.BytesView(i, 1));
    const library::ClipWrite write{guid, clip.Int(0, 0), static_cast<std::uint32_t>(clip.Int(0, 1)), keys,
                                   library::ValueOfAttributes(attributes)};
    const ChangedSearchRows rows = ChangedSearchRowsOf(write);
    const library::PgStatement statements[] = {
        WholeSync(write, rows, RowKeys(rows.wanted)),
        {"DELETE FROM search_pending WHERE clip_guid = $1", library::PgParams().Add(guid), {}}};
    NoteRowsChanged(db.QueryTogether(statements).front(), changes);
    return true;
}

// Indexes the clips, writing the posting lists after every so many, so that the changes of a
// large import are never all held at once; how many were indexed.
std::size_t IndexPgClips(library::PgConnection& db, const std::vector<std::string>& guids, ClipRowLock lock)
{
    constexpr std::size_t kClipsPerWrite = 1000;
    PgPostingChanges changes;
    std::size_t indexed = 0;
    for (const std::string& guid : guids) {
        if (!IndexPgClip(db, guid, lock, &changes))
            continue;
        if (++indexed % kClipsPerWrite == 0) {
            changes.ApplyTo(db);
            changes = {};
        }
    }
    changes.ApplyTo(db);
    return indexed;
}

// Writes every posting list from the rows, in passes over them that each build the buckets of
// one part. Each bucket is written once: a bucket rewritten in the same transaction would leave
// its old versions taking room in the table after they are vacuumed.
void BuildPostingLists(library::PgConnection& db)
{
    // One pass holds the lists of about this many rows, a few hundred bytes each.
    constexpr std::int64_t kRowsPerPass = 250000;
    const std::int64_t rows = db.Query("SELECT count(*) FROM search_entry").Int(0, 0);
    const auto parts = static_cast<std::size_t>(rows / kRowsPerPass + 1);
    for (std::size_t part = 0; part < parts; ++part) {
        PgPostingChanges changes(part, parts);
        db.Stream("SELECT id, primary_tokens, secondary_tokens FROM search_entry", {},
                  [&](const library::PgResult& row) { changes.Add(row.Int(0, 0), row.Text(0, 1), row.Text(0, 2)); });
        changes.ApplyTo(db);
    }
}

// Creates the tables anew and fills them from every clip; the number of clips.
std::size_t CreateAndFill(library::PgConnection& db)
{
    db.ExecConstant(kCreateSql);
    const std::vector<std::string> guids = GuidsOf(db.Query("SELECT guid FROM clip ORDER BY position"));
    for (const std::string& guid : guids)
        IndexPgClip(db, guid, ClipRowLock::wait, nullptr);
    BuildPostingLists(db);
    return guids.size();
}

}  // namespace

void PreparePgSearchTables(library::PgConnection& db)
{
    if (StoredVersion(db) == kSearchTablesVersion)
        return;
    library::PgTransaction transaction(db);
    db.Query(kTakeTurn);
    // Looked at again in turn: another workstation may have done it meanwhile.
    if (StoredVersion(db) != kSearchTablesVersion)
        CreateAndFill(db);
    transaction.Commit();
}

std::size_t CatchUpPgSearchTables(library::PgConnection& db)
{
    if (!db.Query("SELECT EXISTS (SELECT 1 FROM search_pending)").Bool(0, 0))
        return 0;
    library::PgTransaction transaction(db);
    // A search does not wait for another workstation's turn: it reads the clips still marked
    // as they stand.
    if (!db.Query(kTryTurn).Bool(0, 0))
        return 0;
    const std::size_t indexed = IndexPgClips(
        db, GuidsOf(db.Query("SELECT clip_guid FROM search_pending ORDER BY clip_guid")), ClipRowLock::skip);
    transaction.Commit();
    return indexed;
}

std::size_t RebuildPgSearchTables(library::PgConnection& db)
{
    library::PgTransaction transaction(db);
    db.Query(kTakeTurn);
    const std::size_t count = CreateAndFill(db);
    transaction.Commit();
    return count;
}

}  // namespace workstation::search
