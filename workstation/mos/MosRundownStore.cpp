/*
 * Keeps the NCS's running orders in tables of the clip library's own database, and answers the
 * messages that change or ask for them. Apply reads the stored order, changes the copy in memory
 * and writes the whole order back inside one Change, while Describe only reads. The SQL sits
 * behind Tables, with one form for SQLite and one for PostgreSQL, chosen from the library given. A
 * sent story goes another way: FillClip puts its texts into the empty fields of the clips it
 * names, and RememberKept then records the fields whose own text stayed.
 */
#include "workstation/mos/MosRundownStore.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "tonggao/DateTimeText.h"
#include "tonggao/TongGaoData.h"
#include "tonggao/TongGaoXml.h"
#include "workstation/library/ClipGuid.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/postgres/PgLibraryStore.h"
#include "workstation/library/postgres/Postgres.h"
#include "workstation/library/sqlite/Sqlite.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"
#include "workstation/mos/MosMessage.h"
#include "workstation/mos/MosResponder.h"
#include "workstation/mos/MosRundowns.h"
#include "workstation/mos/MosXml.h"

namespace workstation::mos {

// The rows of the running orders, on whichever store the library is. Each Change runs in one
// transaction of the library's connection.
class MosRundownStore::Tables {
public:
    // Virtual because OpenTables hands out the SQLite or PostgreSQL form as a pointer to this
    // base, and it is deleted through that.
    virtual ~Tables() = default;
    // Runs work in one transaction; work's writes commit only when it returns normally.
    virtual void Change(const std::function<void()>& work) = 0;
    // nullopt means that the order has no row of its own; an order without stories is still
    // returned, with an empty list.
    virtual std::optional<Rundown> Read(const std::string& roId) = 0;
    // Replaces the whole order, so a story or item missing from rundown is gone afterwards. Call
    // it inside Change: it deletes before it inserts, and a failure in between would otherwise
    // leave the order partly written.
    virtual void Write(const Rundown& rundown) = 0;
    // True only when the order itself had a row. What its stories kept in clips stays until
    // RemoveKept.
    virtual bool Remove(const std::string& roId) = 0;
    virtual std::vector<std::pair<std::string, std::string>> List() = 0;  // id, slug
    virtual std::vector<ClipUse> UsesOf(const std::string& clipGuid) = 0;
    // Every item's use of a clip, and every kept story field, each with its clip as stored.
    virtual std::vector<std::pair<std::string, ClipUse>> AllUses() = 0;
    virtual std::vector<std::pair<std::string, KeptStoryField>> AllKept() = 0;
    // Replaces what the story sent to the clip kept.
    virtual void WriteKept(const std::string& clipGuid, const std::string& roId, const std::string& storyId,
                           const std::vector<KeptStoryField>& kept) = 0;
    virtual void RemoveKept(const std::string& roId) = 0;
};

namespace {

// Names the connection a Change runs on, for the reads and writes of its work, until the
// Change ends, however it ends.
template <class Connection>
class ConnectionInUse {
public:
    ConnectionInUse(Connection*& slot, Connection& connection) : m_slot(slot) { m_slot = &connection; }
    // The slot goes back to null, not to an earlier value, so one Change must not run inside
    // another on the same tables: the inner one would take the connection from the rest of the
    // outer one's work.
    ~ConnectionInUse() { m_slot = nullptr; }
    // A copy would clear the slot at its own end, while the first object's work still needs it.
    ConnectionInUse(const ConnectionInUse&) = delete;
    ConnectionInUse& operator=(const ConnectionInUse&) = delete;

private:
    Connection*& m_slot;
};

using Rows = std::vector<std::vector<std::optional<std::string>>>;

// Null stays absent, so an item with no start is told apart from one that starts at 0. Text that
// is no number makes std::stoll throw.
std::optional<std::int64_t> Number(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    return std::stoll(*text);
}

// The rows read back into a running order: the order's row, its stories, its items by position.
Rundown Assemble(const std::string& roId, const std::vector<std::optional<std::string>>& order, const Rows& stories,
                 const Rows& items)
{
    Rundown rundown;
    rundown.id = roId;
    rundown.slug = order[0].value_or("");
    rundown.air = order[1].value_or("");
    // Maps a story's ID to its place in rundown.stories. With stories A and B it holds 0 and 1,
    // and an item row naming B goes to stories[1]. Places are kept and not pointers, because
    // push_back can move the stories.
    std::map<std::string, std::size_t> index;
    // The ids are keys of their tables, never null; value_or only keeps the reading total.
    for (const auto& row : stories) {
        const std::string storyId = row[0].value_or("");
        index[storyId] = rundown.stories.size();
        rundown.stories.push_back({storyId, row[1].value_or(""), row[2].value_or(""), {}});
    }
    // The rows come in position order over the whole running order, so appending each to its story
    // keeps the items of every story in order.
    for (const auto& row : items) {
        const auto story = index.find(row[0].value_or(""));
        // An item whose story has no row is dropped from the result.
        if (story == index.end())
            continue;
        // The column order of kReadItems, the indexes here and the member order of RundownItem
        // belong together; a change to one needs the others.
        rundown.stories[story->second].items.push_back({row[1].value_or(""), row[2].value_or(""), row[3].value_or(""),
                                                        row[4].value_or(""), Number(row[5]), Number(row[6])});
    }
    return rundown;
}

// The read queries are shared by both stores. PostgreSQL takes $1 as its first parameter; SQLite
// takes it as a named one, and as the only name in the query it gets index 1, which is where
// Select binds the key.
constexpr const char* kReadOrder = "SELECT ro_slug, ro_air FROM mos_running_order WHERE ro_id = $1";
constexpr const char* kReadStories =
    "SELECT story_id, story_slug, story_num FROM mos_story WHERE ro_id = $1 ORDER BY position";
constexpr const char* kReadItems =
    "SELECT story_id, item_id, clip_guid, mos_id, item_slug, ed_start, ed_dur"
    " FROM mos_item WHERE ro_id = $1 ORDER BY position";
// Stories are joined on the order's ID as well as their own, so equal story IDs in two running
// orders do not mix. The inner joins leave out an item whose story or order row is missing.
constexpr const char* kUses =
    "SELECT r.ro_id, r.ro_slug, s.story_id, s.story_slug, i.item_id, i.ed_start, i.ed_dur"
    " FROM mos_item i JOIN mos_story s ON s.ro_id = i.ro_id AND s.story_id = i.story_id"
    " JOIN mos_running_order r ON r.ro_id = i.ro_id WHERE i.clip_guid = $1"
    " ORDER BY r.ro_slug, r.ro_id, s.position, i.position";

// As kUses, but with the clip in front, which moves each other column up by one. Items that name
// no clip are left out.
constexpr const char* kAllUses =
    "SELECT i.clip_guid, r.ro_id, r.ro_slug, s.story_id, s.story_slug, i.item_id, i.ed_start, i.ed_dur"
    " FROM mos_item i JOIN mos_story s ON s.ro_id = i.ro_id AND s.story_id = i.story_id"
    " JOIN mos_running_order r ON r.ro_id = i.ro_id WHERE i.clip_guid <> ''"
    " ORDER BY r.ro_slug, r.ro_id, s.position, i.position";
// The slugs come from the kept row itself and not from a join, so a field kept for a story whose
// running order is not stored is listed too. The oldest come first.
constexpr const char* kAllKept =
    "SELECT clip_guid, ro_id, ro_slug, story_id, story_slug, field, clip_text, story_text, sent_ms"
    " FROM mos_story_kept ORDER BY sent_ms, ro_id, story_id, field";

// Reads a row of kAllUses. Column 0 is the clip, which the caller pairs with the result, so the
// use starts at column 1.
ClipUse UseOfRow(const std::vector<std::optional<std::string>>& row)
{
    return {row[1].value_or(""), row[2].value_or(""), row[3].value_or(""), row[4].value_or(""),
            row[5].value_or(""), Number(row[6]),      Number(row[7])};
}

// Reads a row of kAllKept, again with the clip left to the caller in column 0. A null time reads
// as 0.
KeptStoryField KeptOfRow(const std::vector<std::optional<std::string>>& row)
{
    return {row[1].value_or(""), row[2].value_or(""), row[3].value_or(""), row[4].value_or(""),
            row[5].value_or(""), row[6].value_or(""), row[7].value_or(""), Number(row[8]).value_or(0)};
}

// The running orders in the library's SQLite file. Values are bound by index, and one prepared
// statement is reused for the many rows of a write.
class SqliteTables final : public MosRundownStore::Tables {
public:
    explicit SqliteTables(const library::SqliteLibraryStore& library) : m_library(library) {}

    void Change(const std::function<void()>& work) override
    {
        m_library.UseConnection([&](library::SqliteDb& db) {
            // Declared before the transaction and so destroyed after it: the connection stays
            // named until the transaction has committed or rolled back.
            const ConnectionInUse<library::SqliteDb> inUse(m_db, db);
            // An immediate transaction takes SQLite's write lock at the start. Apply reads an
            // order and then writes it, and no other writer can change the order between the two.
            library::SqliteTransaction transaction(db, library::SqliteTransaction::Kind::immediate);
            work();
            transaction.Commit();
        });
    }

    std::optional<Rundown> Read(const std::string& roId) override
    {
        std::optional<Rundown> read;
        Use([&](library::SqliteDb& db) {
            const Rows order = Select(db, kReadOrder, roId, 2);
            if (order.empty())
                return;
            // All three selects run in one Use, on the same connection. The counts 2, 3 and 7 are
            // the columns of each query.
            read = Assemble(roId, order[0], Select(db, kReadStories, roId, 3), Select(db, kReadItems, roId, 7));
        });
        return read;
    }

    void Write(const Rundown& rundown) override
    {
        Use([&](library::SqliteDb& db) {
            // The old rows go first, so the inserts cannot meet the keys of the order's earlier
            // version.
            RemoveRows(db, rundown.id);
            library::SqliteStatement order(
                db, "INSERT INTO mos_running_order (ro_id, ro_slug, ro_air, updated_ms) VALUES (?1, ?2, ?3, ?4)");
            order.Bind(1, rundown.id).Bind(2, rundown.slug).Bind(3, rundown.air).Bind(4, NowMs()).Run();
            library::SqliteStatement story(db,
                                           "INSERT INTO mos_story (ro_id, story_id, position, story_slug, story_num)"
                                           " VALUES (?1, ?2, ?3, ?4, ?5)",
                                           library::SqliteStatement::Kept::kept);
            library::SqliteStatement item(db,
                                          "INSERT INTO mos_item (ro_id, story_id, item_id, position, clip_guid, mos_id,"
                                          " item_slug, ed_start, ed_dur) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                                          library::SqliteStatement::Kept::kept);
            std::int64_t storyPosition = 0;
            // Counts on over the whole order and does not restart with each story: two items in
            // the first story and one in the second get 0, 1 and 2. The reads sort by this number
            // alone.
            std::int64_t itemPosition = 0;
            for (const RundownStory& s : rundown.stories) {
                story.Reset();
                story.Bind(1, rundown.id).Bind(2, s.id).Bind(3, storyPosition++).Bind(4, s.slug).Bind(5, s.num).Run();
                for (const RundownItem& i : s.items) {
                    item.Reset();
                    item.Bind(1, rundown.id).Bind(2, s.id).Bind(3, i.id).Bind(4, itemPosition++).Bind(5, i.objId);
                    item.Bind(6, i.mosId).Bind(7, i.slug);
                    // Null is bound outright, because sqlite3_reset leaves earlier bindings in
                    // place and the previous item's start would otherwise be stored again.
                    if (i.edStart)
                        item.Bind(8, *i.edStart);
                    else
                        item.BindNull(8);
                    if (i.edDur)
                        item.Bind(9, *i.edDur);
                    else
                        item.BindNull(9);
                    item.Run();
                }
            }
        });
    }

    bool Remove(const std::string& roId) override
    {
        bool removed = false;
        Use([&](library::SqliteDb& db) { removed = RemoveRows(db, roId); });
        return removed;
    }

    std::vector<std::pair<std::string, std::string>> List() override
    {
        std::vector<std::pair<std::string, std::string>> list;
        Use([&](library::SqliteDb& db) {
            library::SqliteStatement select(db, "SELECT ro_id, ro_slug FROM mos_running_order ORDER BY ro_id");
            while (select.Step())
                list.emplace_back(select.ColumnText(0), select.ColumnText(1));
        });
        return list;
    }

    std::vector<ClipUse> UsesOf(const std::string& clipGuid) override
    {
        std::vector<ClipUse> uses;
        Use([&](library::SqliteDb& db) {
            for (const auto& row : Select(db, kUses, clipGuid, 7))
                uses.push_back({*row[0], row[1].value_or(""), *row[2], row[3].value_or(""), *row[4], Number(row[5]),
                                Number(row[6])});
        });
        return uses;
    }

    std::vector<std::pair<std::string, ClipUse>> AllUses() override
    {
        std::vector<std::pair<std::string, ClipUse>> uses;
        Use([&](library::SqliteDb& db) {
            // Column 0 of kAllUses becomes the first of the pair, and UseOfRow reads the other
            // seven.
            for (const auto& row : SelectAll(db, kAllUses, 8))
                uses.emplace_back(row[0].value_or(""), UseOfRow(row));
        });
        return uses;
    }

    std::vector<std::pair<std::string, KeptStoryField>> AllKept() override
    {
        std::vector<std::pair<std::string, KeptStoryField>> kept;
        Use([&](library::SqliteDb& db) {
            for (const auto& row : SelectAll(db, kAllKept, 9))
                kept.emplace_back(row[0].value_or(""), KeptOfRow(row));
        });
        return kept;
    }

    void WriteKept(const std::string& clipGuid, const std::string& roId, const std::string& storyId,
                   const std::vector<KeptStoryField>& kept) override
    {
        Use([&](library::SqliteDb& db) {
            // Everything this story kept in this clip goes first. An empty list therefore just
            // clears the earlier rows, and a field that no longer differs does not linger.
            library::SqliteStatement(db,
                                     "DELETE FROM mos_story_kept WHERE clip_guid = ?1 AND ro_id = ?2 AND story_id = ?3")
                .Bind(1, clipGuid)
                .Bind(2, roId)
                .Bind(3, storyId)
                .Run();
            library::SqliteStatement insert(
                db,
                "INSERT INTO mos_story_kept (clip_guid, ro_id, story_id, field, ro_slug, story_slug,"
                " clip_text, story_text, sent_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                library::SqliteStatement::Kept::kept);
            for (const KeptStoryField& field : kept) {
                insert.Reset();
                insert.Bind(1, clipGuid).Bind(2, roId).Bind(3, storyId).Bind(4, field.field).Bind(5, field.roSlug);
                insert.Bind(6, field.storySlug).Bind(7, field.clipText).Bind(8, field.storyText).Bind(9, field.sentMs);
                insert.Run();
            }
        });
    }

    void RemoveKept(const std::string& roId) override
    {
        Use([&](library::SqliteDb& db) {
            library::SqliteStatement(db, "DELETE FROM mos_story_kept WHERE ro_id = ?1").Bind(1, roId).Run();
        });
    }

private:
    // Inside Change on its connection; outside, on the library's connection on its own.
    void Use(const std::function<void(library::SqliteDb&)>& work)
    {
        // This choice lets the same Read and Write serve alone or as part of a transaction: inside
        // Change they see its uncommitted writes.
        if (m_db)
            work(*m_db);
        else
            m_library.UseConnection(work);
    }

    // columns must be the number of columns the query selects, as the rows are read by index up to
    // it.
    static Rows Select(library::SqliteDb& db, const char* sql, const std::string& key, int columns)
    {
        library::SqliteStatement select(db, sql);
        select.Bind(1, key);
        return Read(select, columns);
    }

    static Rows SelectAll(library::SqliteDb& db, const char* sql, int columns)
    {
        library::SqliteStatement select(db, sql);
        return Read(select, columns);
    }

    // Steps a statement to its end, so its parameters must be bound before. Null becomes nullopt
    // and stays apart from empty text, which Number and the callers' value_or rely on.
    static Rows Read(library::SqliteStatement& select, int columns)
    {
        Rows rows;
        while (select.Step()) {
            auto& row = rows.emplace_back();
            for (int c = 0; c < columns; ++c)
                row.push_back(select.ColumnIsNull(c) ? std::nullopt : std::optional<std::string>(select.ColumnText(c)));
        }
        return rows;
    }

    // Items and stories go before the order they belong to, and the order's row goes last for a
    // second reason: Changes() is read after that delete, so the result says whether the order
    // existed and not whether it had items.
    static bool RemoveRows(library::SqliteDb& db, const std::string& roId)
    {
        library::SqliteStatement(db, "DELETE FROM mos_item WHERE ro_id = ?1").Bind(1, roId).Run();
        library::SqliteStatement(db, "DELETE FROM mos_story WHERE ro_id = ?1").Bind(1, roId).Run();
        library::SqliteStatement order(db, "DELETE FROM mos_running_order WHERE ro_id = ?1");
        order.Bind(1, roId).Run();
        return db.Changes() > 0;
    }

    const library::SqliteLibraryStore& m_library;
    // Set only while a Change runs its work, and not owned.
    library::SqliteDb* m_db = nullptr;
};

// The same tables on a PostgreSQL server. Each query's result is held as a whole and read by row
// and column, and parameters are numbered in the order they are added.
class PgTables final : public MosRundownStore::Tables {
public:
    explicit PgTables(const library::PgLibraryStore& library) : m_library(library) {}

    void Change(const std::function<void()>& work) override
    {
        m_library.UseConnection([&](library::PgConnection& db) {
            // Outlives the transaction declared after it, so m_db is valid for as long as the
            // transaction is open.
            const ConnectionInUse<library::PgConnection> inUse(m_db, db);
            library::PgTransaction transaction(db);
            work();
            transaction.Commit();
        });
    }

    std::optional<Rundown> Read(const std::string& roId) override
    {
        std::optional<Rundown> read;
        Use([&](library::PgConnection& db) {
            const Rows order = Select(db, kReadOrder, roId);
            if (order.empty())
                return;
            read = Assemble(roId, order[0], Select(db, kReadStories, roId), Select(db, kReadItems, roId));
        });
        return read;
    }

    void Write(const Rundown& rundown) override
    {
        Use([&](library::PgConnection& db) {
            RemoveRows(db, rundown.id);
            db.Query("INSERT INTO mos_running_order (ro_id, ro_slug, ro_air, updated_ms) VALUES ($1, $2, $3, $4)",
                     library::PgParams().Add(rundown.id).Add(rundown.slug).Add(rundown.air).Add(NowMs()));
            std::int64_t storyPosition = 0;
            std::int64_t itemPosition = 0;
            for (const RundownStory& s : rundown.stories) {
                db.Query(
                    "INSERT INTO mos_story (ro_id, story_id, position, story_slug, story_num) VALUES ($1, $2, $3, $4, "
                    "$5)",
                    library::PgParams().Add(rundown.id).Add(s.id).Add(storyPosition++).Add(s.slug).Add(s.num));
                for (const RundownItem& i : s.items) {
                    // Built anew for each item, since Add only appends and a reused list would
                    // grow past $9.
                    library::PgParams params;
                    params.Add(rundown.id)
                        .Add(s.id)
                        .Add(i.id)
                        .Add(itemPosition++)
                        .Add(i.objId)
                        .Add(i.mosId)
                        .Add(i.slug);
                    // An absent value still takes its place in the list. With no start and a
                    // duration of 250, $8 is null and $9 is 250; skipping the null would move 250
                    // to $8 and leave $9 without a value.
                    if (i.edStart)
                        params.Add(*i.edStart);
                    else
                        params.AddNull();
                    if (i.edDur)
                        params.Add(*i.edDur);
                    else
                        params.AddNull();
                    db.Query(
                        "INSERT INTO mos_item (ro_id, story_id, item_id, position, clip_guid, mos_id, item_slug,"
                        " ed_start, ed_dur) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
                        params);
                }
            }
        });
    }

    bool Remove(const std::string& roId) override
    {
        bool removed = false;
        Use([&](library::PgConnection& db) { removed = RemoveRows(db, roId); });
        return removed;
    }

    std::vector<std::pair<std::string, std::string>> List() override
    {
        std::vector<std::pair<std::string, std::string>> list;
        Use([&](library::PgConnection& db) {
            const auto rows = db.Query("SELECT ro_id, ro_slug FROM mos_running_order ORDER BY ro_id");
            for (int r = 0; r < rows.Rows(); ++r)
                list.emplace_back(rows.Text(r, 0), rows.Text(r, 1));
        });
        return list;
    }

    std::vector<ClipUse> UsesOf(const std::string& clipGuid) override
    {
        std::vector<ClipUse> uses;
        Use([&](library::PgConnection& db) {
            for (const auto& row : Select(db, kUses, clipGuid))
                uses.push_back({*row[0], row[1].value_or(""), *row[2], row[3].value_or(""), *row[4], Number(row[5]),
                                Number(row[6])});
        });
        return uses;
    }

    std::vector<std::pair<std::string, ClipUse>> AllUses() override
    {
        std::vector<std::pair<std::string, ClipUse>> uses;
        Use([&](library::PgConnection& db) {
            // kAllUses has no parameter, so no key is passed on.
            for (const auto& row : Select(db, kAllUses, std::nullopt))
                uses.emplace_back(row[0].value_or(""), UseOfRow(row));
        });
        return uses;
    }

    std::vector<std::pair<std::string, KeptStoryField>> AllKept() override
    {
        std::vector<std::pair<std::string, KeptStoryField>> kept;
        Use([&](library::PgConnection& db) {
            const auto rows = db.Query(kAllKept);
            for (int r = 0; r < rows.Rows(); ++r) {
                std::vector<std::optional<std::string>> row;
                // The first eight columns are text. The ninth, sent_ms, is a number and is written
                // out as text below, so that KeptOfRow can read the same kind of row as from
                // SQLite.
                for (int c = 0; c < 8; ++c)
                    row.emplace_back(rows.Text(r, c));
                row.emplace_back(std::to_string(rows.Int(r, 8)));
                kept.emplace_back(*row[0], KeptOfRow(row));
            }
        });
        return kept;
    }

    void WriteKept(const std::string& clipGuid, const std::string& roId, const std::string& storyId,
                   const std::vector<KeptStoryField>& kept) override
    {
        Use([&](library::PgConnection& db) {
            // Deletes before it inserts, like the SQLite form, so an empty list only clears. The
            // two steps are one only when called inside Change.
            db.Query("DELETE FROM mos_story_kept WHERE clip_guid = $1 AND ro_id = $2 AND story_id = $3",
                     library::PgParams().Add(clipGuid).Add(roId).Add(storyId));
            for (const KeptStoryField& field : kept)
                db.Query(
                    "INSERT INTO mos_story_kept (clip_guid, ro_id, story_id, field, ro_slug, story_slug, clip_text,"
                    " story_text, sent_ms) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
                    library::PgParams()
                        .Add(clipGuid)
                        .Add(roId)
                        .Add(storyId)
                        .Add(field.field)
                        .Add(field.roSlug)
                        .Add(field.storySlug)
                        .Add(field.clipText)
                        .Add(field.storyText)
                        .Add(field.sentMs));
        });
    }

    void RemoveKept(const std::string& roId) override
    {
        Use([&](library::PgConnection& db) {
            db.Query("DELETE FROM mos_story_kept WHERE ro_id = $1", library::PgParams().Add(roId));
        });
    }

private:
    void Use(const std::function<void(library::PgConnection&)>& work)
    {
        if (m_db)
            work(*m_db);
        else
            m_library.UseConnection(work);
    }

    // Every column as text; bigint columns come back as numbers and are written out here.
    static Rows Select(library::PgConnection& db, const char* sql, const std::optional<std::string>& key)
    {
        // A key becomes $1; without one the list stays empty, and the query must then name no
        // parameter.
        library::PgParams params;
        if (key)
            params.Add(*key);
        const auto result = db.Query(sql, params);
        Rows rows;
        for (int r = 0; r < result.Rows(); ++r) {
            auto& row = rows.emplace_back();
            for (int c = 0; c < result.Columns(); ++c) {
                // The numbers are the last two columns of every query here that names ed_start. Of
                // the seven in kReadItems and kUses these are 5 and 6, of the eight in kAllUses 6
                // and 7. A new query that names ed_start must keep its start and duration last.
                if (result.IsNull(r, c))
                    row.push_back(std::nullopt);
                else if (std::string_view(sql).find("ed_start") != std::string_view::npos && c >= result.Columns() - 2)
                    row.push_back(std::to_string(result.Int(r, c)));
                else
                    row.push_back(result.Text(r, c));
            }
        }
        return rows;
    }

    static bool RemoveRows(library::PgConnection& db, const std::string& roId)
    {
        db.Query("DELETE FROM mos_item WHERE ro_id = $1", library::PgParams().Add(roId));
        db.Query("DELETE FROM mos_story WHERE ro_id = $1", library::PgParams().Add(roId));
        // The count of this last delete alone is the answer: it tells whether the order had a row,
        // whatever its items and stories were.
        return db.Query("DELETE FROM mos_running_order WHERE ro_id = $1", library::PgParams().Add(roId)).Changed() > 0;
    }

    const library::PgLibraryStore& m_library;
    library::PgConnection* m_db = nullptr;
};

std::string Ok(const std::string& roId)
{
    return RoAckBody(roId, "OK");
}
// The NCS reads the refusal in the status of a roAck, so a failed running-order message is
// answered in the same form as one that worked.
std::string Refused(const std::string& roId, const std::string& why)
{
    return RoAckBody(roId, "NACK: " + why);
}

std::unique_ptr<MosRundownStore::Tables> OpenTables(const library::LibraryStore& library)
{
    // One overload for each kind of store. std::visit does not compile if the library gains a kind
    // that has none here, so a new store cannot be forgotten. The pointers are followed unchecked
    // and must not be null.
    struct Opener {
        std::unique_ptr<MosRundownStore::Tables> operator()(const library::SqliteLibraryStore* file) const
        {
            return std::make_unique<SqliteTables>(*file);
        }
        std::unique_ptr<MosRundownStore::Tables> operator()(const library::PgLibraryStore* server) const
        {
            return std::make_unique<PgTables>(*server);
        }
    };
    return std::visit(Opener{}, library.Concrete());
}

}  // namespace

// Keeps a reference to the library, which must outlive this store. mosId is the device's own ID,
// by which StorySend tells its items from those of other devices.
MosRundownStore::MosRundownStore(library::LibraryStore& library, std::string mosId)
    : m_library(library), m_mosId(std::move(mosId)), m_tables(OpenTables(library))
{
}

// Gathers for each clip where it is used and what stories kept in it. It opens tables of its own
// on the given library and touches no member. Several spellings of one GUID meet under one key,
// and an ID that is no GUID is passed over.
std::map<std::string, ClipRundownNotes> MosRundownStore::ReadNotes(const library::LibraryStore& library)
{
    const std::unique_ptr<Tables> tables = OpenTables(library);
    std::map<std::string, ClipRundownNotes> notes;
    // The newsroom system writes an object's ID as it likes; the library's clips go by canonical GUIDs.
    for (auto& [clip, use] : tables->AllUses())
        if (const auto guid = library::NormalizeClipGuid(clip))
            notes[*guid].uses.push_back(std::move(use));
    // No normalizing here: StorySend has already done that to the GUIDs under which kept fields
    // are stored.
    for (auto& [clip, field] : tables->AllKept())
        notes[clip].kept.push_back(std::move(field));
    return notes;
}

// Defined here, where Tables is a complete type, so that m_tables can delete it.
MosRundownStore::~MosRundownStore() = default;

std::optional<Rundown> MosRundownStore::Read(const std::string& roId) const
{
    return m_tables->Read(roId);
}

std::vector<ClipUse> MosRundownStore::UsesOf(const std::string& clipGuid) const
{
    return m_tables->UsesOf(clipGuid);
}

// Each refusal sets error and returns from the work before anything is written to the order, so
// the commit that follows changes nothing. An exception instead ends the transaction without a
// commit and reaches the caller, and no roAck is made.
std::string MosRundownStore::Apply(const MosElement& message)
{
    const std::string& name = message.name;
    const std::string roId = message.ChildText("roID");
    // Kept out of the Change below because StorySend runs Changes of its own through RememberKept,
    // and a Change must not run inside another.
    if (name == "roStorySend")
        return StorySend(message);
    std::string error;
    m_tables->Change([&] {
        if (name == "roCreate" || name == "roReplace") {
            auto rundown = ReadRundown(message, error);
            if (!rundown)
                return;
            // Looked up inside the transaction, so the test for an existing order and the write
            // that depends on it belong together.
            const auto old = m_tables->Read(roId);
            if (name == "roCreate" && old) {
                error = "the running order " + roId + " exists already; roReplace replaces it";
                return;
            }
            if (name == "roReplace" && !old) {
                error = "no running order " + roId;
                return;
            }
            // A replaced order keeps the air status set by roReadyToAir. For roCreate there is no
            // old order at this point.
            if (old)
                rundown->air = old->air;
            m_tables->Write(*rundown);
            return;
        }
        // The kept fields go in the same transaction as the order, so neither is left without the
        // other. An unknown order is refused and its kept fields are not touched.
        if (name == "roDelete") {
            if (!m_tables->Remove(roId))
                error = "no running order " + roId;
            else
                m_tables->RemoveKept(roId);
            return;
        }
        // The messages from here on change an order that must already be stored.
        auto rundown = m_tables->Read(roId);
        if (!rundown) {
            error = "no running order " + roId;
            return;
        }
        if (name == "roElementAction") {
            // A failed action may leave the copy half changed; returning here skips the Write, so
            // the stored order stays whole.
            if (!ApplyElementAction(*rundown, message, error))
                return;
        } else if (name == "roMetadataReplace") {
            // Without a roSlug element the old slug stays.
            if (const MosElement* slug = message.Child("roSlug"))
                rundown->slug = slug->Trimmed();
        } else if (name == "roReadyToAir") {
            const std::string air = message.ChildText("roAir");
            // Compared letter for letter, so "ready" is refused and the stored status stays as it
            // was.
            if (air != "READY" && air != "NOT READY") {
                error = "roAir is READY or NOT READY, not \"" + air + "\"";
                return;
            }
            rundown->air = air;
        } else {
            error = "not supported: <" + name + ">";
            return;
        }
        m_tables->Write(*rundown);
    });
    return error.empty() ? Ok(roId) : Refused(roId, error);
}

// Answers roReqAll with the ID and slug of each order, and any other message with the full content
// of the one order it names. It runs outside Change, since it writes nothing.
std::string MosRundownStore::Describe(const MosElement& message)
{
    MosXmlWriter xml;
    if (message.name == "roReqAll") {
        xml.Open("roListAll");
        for (const auto& [id, slug] : m_tables->List())
            xml.Open("ro").Element("roID", id).Element("roSlug", slug).Close("ro");
        return xml.Close("roListAll").Take();
    }
    const std::string roId = message.ChildText("roID");
    const auto rundown = m_tables->Read(roId);
    // An unknown order is answered with a roAck that carries the refusal, in place of a roList.
    if (!rundown)
        return Refused(roId, "no running order " + roId);
    xml.Open("roList").Element("roID", rundown->id).Element("roSlug", rundown->slug);
    for (const RundownStory& story : rundown->stories) {
        xml.Open("story").Element("storyID", story.id).Element("storySlug", story.slug).Element("storyNum", story.num);
        for (const RundownItem& item : story.items) {
            xml.Open("item").Element("itemID", item.id).Element("itemSlug", item.slug).Element("objID", item.objId);
            xml.Element("mosID", item.mosId);
            // An absent start or duration gets no element; writing 0 would give the NCS a value it
            // never sent.
            if (item.edStart)
                xml.Element("itemEdStart", std::to_string(*item.edStart));
            if (item.edDur)
                xml.Element("itemEdDur", std::to_string(*item.edDur));
            xml.Close("item");
        }
        xml.Close("story");
    }
    return xml.Close("roList").Take();
}

namespace {

// One story text and the clip field it belongs to. The pointer to member lets FillClip treat all
// fields in one loop. An empty value means the story has nothing for that field.
struct StoryField {
    const char* name;  // as the roAck names it
    CString TongGaoData::*field;
    std::string value;
};

// Fills the clip's empty story fields in one save under its right to update; what was filled,
// what was kept, or why nothing was. The fields kept, each with both texts, go to kept unless
// nothing could be filled at all.
std::string FillClip(library::LibraryStore& library, const std::string& guid, std::vector<StoryField> fields,
                     std::vector<KeptStoryField>& keptFields)
{
    // A lock this library's owner already holds is used and left in place; otherwise one is taken
    // here and released at the end. Releasing a lock held before would take it from whoever is
    // working on the clip under it.
    const auto holder = library.LiveLockHolder(guid);
    const bool held = holder && holder->ownerId == library.OwnerId();
    if (!held) {
        const library::LockResult lock = library.AcquireLock(guid);
        if (!lock)
            return "not filled: " + lock.message;
    }
    std::string report;
    // Read only once the lock is held, so the texts compared below and the revision saved against
    // are those of the locked clip.
    const auto clip = library.ReadClip(guid);
    if (!clip) {
        report = "not filled: the clip is no longer in the library";
    } else {
        TongGaoData data;
        bool readable = true;
        bool stored = false;
        // A clip without this attribute has no story copy yet: data stays empty, every field can
        // be filled, and the copy gets a new GUID below.
        for (const library::ClipAttribute& attribute : clip->attributes)
            if (attribute.key == library::kBasicInfoAttributeKey) {
                stored = true;
                readable = ParseTongGaoXml(data, CString(attribute.value)) == S_OK;
            }
        // The save writes the whole story copy anew from data, so going on after a failed parse
        // would lose the fields that could not be read.
        if (!readable) {
            report = "not filled: the clip's stored story copy cannot be read, and a save would replace it";
        } else {
            if (!stored)
                data.guidID = GuidFromText(CString::FromUtf8(library::NewClipGuid()));
            std::vector<std::string> filled;
            std::vector<std::string> kept;
            for (const StoryField& field : fields) {
                CString& current = data.*field.field;
                // Nothing to do when the story has no text or the clip already has the same one;
                // neither case counts as filled or kept.
                if (field.value.empty() || current.ToUtf8() == field.value)
                    continue;
                if (current.IsEmpty()) {
                    current = CString::FromUtf8(field.value);
                    filled.push_back(field.name);
                } else {
                    kept.push_back(std::string(field.name) + " \"" + current.ToUtf8() + "\" (the story has \"" +
                                   field.value + "\")");
                    // The order, story and time are left blank here, because FillClip does not
                    // know them; RememberKept sets them before the row is stored.
                    keptFields.push_back({{}, {}, {}, {}, field.name, current.ToUtf8(), field.value, 0});
                }
            }
            CString xml;
            // The copy is built and saved only when a field was filled, so a story that changes
            // nothing makes no new revision of the clip.
            if (!filled.empty() && BuildTongGaoXml(data, xml) != S_OK) {
                report = "not filled: the story copy could not be written";
            } else if (!filled.empty()) {
                // The revision passed is the one read with the texts above, which ties the save to
                // the state they were compared with.
                const library::SaveResult saved =
                    library.SaveAttributes(guid, {{library::kBasicInfoAttributeKey, xml.Str()}}, clip->info.revision);
                report = saved ? "filled" : "not filled: " + saved.message;
                if (saved)
                    for (std::size_t i = 0; i < filled.size(); ++i)
                        report += (i ? ", " : " ") + filled[i];
            } else {
                report = "nothing to fill";
            }
            // Kept fields are added to a report that did not fail, even when nothing was filled.
            // With a title filled and a column kept it reads: filled title; kept column "News"
            // (the story has "Evening").
            if (report.rfind("not filled", 0) != 0 && !kept.empty()) {
                report += "; kept";
                for (std::size_t i = 0; i < kept.size(); ++i)
                    report += (i ? ", " : " ") + kept[i];
            }
        }
    }
    if (!held)
        library.ReleaseLock(guid);
    return report;
}

// Joins the direct p children of the body, each trimmed and on a line of its own. Blank paragraphs
// leave no empty line: " A ", " " and "B" give A and B on two lines.
std::string StoryText(const MosElement& body)
{
    std::string text;
    for (const MosElement& child : body.children) {
        if (child.name != "p")
            continue;
        std::string paragraph = child.allText;
        const auto first = paragraph.find_first_not_of(" \t\r\n");
        if (first == std::string::npos)
            continue;
        // The length runs from the first to the last character that is no white space, both
        // included: two spaces, "ab" and a space give 2 and 3, so 3 - 2 + 1 = 2 characters.
        paragraph = paragraph.substr(first, paragraph.find_last_not_of(" \t\r\n") - first + 1);
        if (!text.empty())
            text += "\n";
        text += paragraph;
    }
    return text;
}

}  // namespace

// Offers the story's texts to each clip of this device that the story names, and answers with one
// roAck that has a status for every clip handled. It needs no stored running order: without one
// the clips come from the body alone and the column has no text to offer.
std::string MosRundownStore::StorySend(const MosElement& message)
{
    const std::string roId = message.ChildText("roID");
    const std::string storyId = message.ChildText("storyID");
    const std::string storySlug = message.ChildText("storySlug");
    const MosElement* body = message.Child("storyBody");
    // The clips: the story's items as the running order holds them, and those in the body.
    std::vector<std::string> clips;
    auto add = [&](const std::string& objId, const std::string& mosId) {
        // An item with no mosID is taken as this device's; one that names another device is
        // skipped.
        if (objId.empty() || (!mosId.empty() && mosId != m_mosId))
            return;
        const auto guid = library::NormalizeClipGuid(objId);
        // A clip named both in the running order and in the body is handled once, whichever way
        // its GUID is spelled.
        if (guid && std::find(clips.begin(), clips.end(), *guid) == clips.end())
            clips.push_back(*guid);
    };
    const auto rundown = m_tables->Read(roId);
    if (rundown)
        for (const RundownStory& story : rundown->stories)
            if (story.id == storyId)
                for (const RundownItem& item : story.items)
                    add(item.objId, item.mosId);
    if (body)
        for (const MosElement* item : body->ChildrenNamed("storyItem"))
            add(item->ChildText("objID"), item->ChildText("mosID"));
    if (clips.empty())
        return Refused(roId, "the story " + storyId + " names no clip of this device");

    std::vector<StoryField> fields = {
        {"title", &TongGaoData::strTongGaoTitle, storySlug},
        {"what", &TongGaoData::strWhat, body ? StoryText(*body) : std::string()},
        {"column", &TongGaoData::strBelongColumn, rundown ? rundown->slug : std::string()},
    };
    MosXmlWriter xml;
    xml.Open("roAck").Element("roID", roId);
    std::string status = "OK";
    std::string details;
    for (const std::string& guid : clips) {
        // A clip the library does not have is passed over without a status. Only when this is so
        // for all of them is the story refused below.
        if (!m_library.GetClip(guid))
            continue;
        std::vector<KeptStoryField> kept;
        const std::string report = FillClip(m_library, guid, fields, kept);
        // The words "not filled" at the start of the report are how FillClip signals failure, so
        // its texts and this test must stay in step. One failed clip makes the whole roStatus a
        // NACK, even if others were filled; the details tell them apart, and the status quotes the
        // last failure.
        if (report.rfind("not filled", 0) == 0)
            status = "NACK: " + report;
        else
            RememberKept(guid, roId, rundown ? rundown->slug : std::string(), storyId, storySlug, kept);
        details += "<storyID>";
        // The story ID and the report carry text from the NCS and the clip, and details is later
        // added raw, so both must be escaped here.
        AppendEscaped(details, storyId);
        details += "</storyID><objID>" + guid + "</objID><status>";
        AppendEscaped(details, report);
        details += "</status>";
    }
    if (details.empty())
        return Refused(roId, "the story " + storyId + " names no clip of this library");
    // roStatus stands before the details but is known only after the last clip, which is why the
    // details are gathered apart.
    xml.Element("roStatus", status).Raw(details);
    return xml.Close("roAck").Take();
}

// What the story kept in the clip, for the desk: it replaces what this story kept before, so a
// story sent again once the texts agree leaves nothing to show.
void MosRundownStore::RememberKept(const std::string& guid, const std::string& roId, const std::string& roSlug,
                                   const std::string& storyId, const std::string& storySlug,
                                   std::vector<KeptStoryField> kept)
{
    // One time for all fields of this sending, so they sort together when AllKept lists them by
    // time.
    const std::int64_t now = NowMs();
    for (KeptStoryField& field : kept) {
        field.roId = roId;
        field.roSlug = roSlug;
        field.storyId = storyId;
        field.storySlug = storySlug;
        field.sentMs = now;
    }
    // Runs with an empty list too, since that is what clears the rows of an earlier sending. The
    // Change makes the delete and the inserts one step.
    m_tables->Change([&] { m_tables->WriteKept(guid, roId, storyId, kept); });
}

}  // namespace workstation::mos
