/*
 * Wraps a SQLite connection, its statements and its transactions in owning objects that turn
 * failing result codes into SqliteError. A statement is compiled against a SqliteDb, takes its
 * bound values, is stepped, and has its columns read while a row is current. Statements of the
 * kept sort borrow from a cache owned by the connection and return to it on destruction, so they
 * must end before their SqliteDb does. Transactions and the deferred-sync guard work by running
 * SQL on the connection they refer to, and undo their effect in destructors that swallow
 * SqliteError.
 */
#include "workstation/library/sqlite/Sqlite.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::library {

namespace {

// Joins SQLite's general text for the code with the connection's own message. When both are the
// same text it is given once, and without a connection only the general text remains.
std::string Describe(sqlite3* db, int code)
{
    std::string text = sqlite3_errstr(code);
    if (db) {
        const char* detail = sqlite3_errmsg(db);
        if (detail && text != detail)
            text += std::string(": ") + detail;
    }
    return text;
}

// The connection's extended code is preferred because it is more precise; the passed code stands
// in when the connection has recorded none. Call it straight after the failing call, since a later
// call on the same connection can replace both code and message.
void Check(sqlite3* db, int code)
{
    if (code != SQLITE_OK)
        throw SqliteError(sqlite3_extended_errcode(db) ? sqlite3_extended_errcode(db) : code, Describe(db, code));
}

}  // namespace

SqliteError::SqliteError(int code, const std::string& message) : std::runtime_error(message), m_code(code) {}

void SqliteDb::Closer::operator()(sqlite3* db) const
{
    // The v2 close tolerates statements not yet finalized: the connection then lingers until the
    // last of them goes, where the plain close would refuse with SQLITE_BUSY.
    sqlite3_close_v2(db);
}

SqliteDb::SqliteDb(const std::filesystem::path& path, Mode mode)
{
    // NOMUTEX drops SQLite's per-connection lock, so two threads must not use one SqliteDb at the
    // same time.
    int flags = (mode == Mode::readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (mode == Mode::create)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    // Owned before the result is looked at, because SQLite usually hands out a handle even when
    // opening fails, and that handle holds the error text and must still be closed.
    m_db.reset(raw);
    if (rc != SQLITE_OK)
        throw SqliteError(rc, Describe(raw, rc));
    // From here on calls return extended codes: a broken UNIQUE constraint gives 2067 rather than
    // 19, and PrimaryCode gets 19 back as 2067 & 0xff.
    sqlite3_extended_result_codes(raw, 1);
}

void SqliteDb::SkipCheckpointOnClose()
{
    sqlite3_db_config(m_db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

void SqliteDb::ExecConstant(const char* sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db.get(), sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // The message is copied before its SQLite-allocated buffer is freed, and the buffer is
        // freed before the throw, so nothing leaks.
        std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw SqliteError(sqlite3_extended_errcode(m_db.get()), message);
    }
}

void SqliteDb::SetBusyTimeout(int milliseconds)
{
    Check(m_db.get(), sqlite3_busy_timeout(m_db.get(), milliseconds));
}

bool SqliteDb::IsReadOnly() const
{
    return sqlite3_db_readonly(m_db.get(), "main") == 1;
}

// Statements other than INSERT, UPDATE and DELETE leave the count as it was, so read it right
// after the change it is meant for.
int SqliteDb::Changes() const
{
    return sqlite3_changes(m_db.get());
}

void SqliteDb::BackupTo(const std::filesystem::path& target)
{
    SqliteDb copy(target, Mode::create);
    // Errors of a backup are recorded on the destination connection, which is why the failure is
    // read from the copy and not from this database.
    sqlite3_backup* backup = sqlite3_backup_init(copy.Handle(), "main", m_db.get(), "main");
    if (!backup)
        throw SqliteError(sqlite3_extended_errcode(copy.Handle()), Describe(copy.Handle(), SQLITE_ERROR));
    // A page count of -1 copies everything in one call. A busy or locked database therefore ends
    // the backup with an error; there is no retry loop.
    const int stepped = sqlite3_backup_step(backup, -1);
    // Finish runs before either result is examined, so the backup object is released on failure
    // too.
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE)
        throw SqliteError(stepped, sqlite3_errstr(stepped));
    Check(copy.Handle(), finished);
}

// The statements of a connection not in use, the most recently used first. A statement in use
// is out of the list, so the same text used twice at once gets a second statement.
class SqliteDb::StatementCache {
public:
    static constexpr std::size_t kMaxKept = 64;

    ~StatementCache()
    {
        for (auto& [sql, stmt] : m_kept)
            sqlite3_finalize(stmt);
    }

    // Hands ownership to the caller and drops the entry; null means the text has to be compiled.
    // The match is on exact text, so a difference in spacing counts as another statement.
    sqlite3_stmt* Take(std::string_view sql)
    {
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
            if (it->first == sql) {
                sqlite3_stmt* stmt = it->second;
                m_kept.erase(it);
                return stmt;
            }
        }
        return nullptr;
    }

    void GiveBack(sqlite3_stmt* stmt)
    {
        // The reset ends the statement's run, which could otherwise hold a read lock while idle.
        // Clearing the bindings frees copied values and forgets pointers bound by BindBlobView,
        // whose bytes may be gone by the next use.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        m_kept.emplace_front(sqlite3_sql(stmt), stmt);
        // Only idle statements count towards the limit: when a 65th comes back, the one unused for
        // longest is finalized.
        if (m_kept.size() > kMaxKept) {
            sqlite3_finalize(m_kept.back().second);
            m_kept.pop_back();
        }
    }

private:
    std::list<std::pair<std::string, sqlite3_stmt*>> m_kept;
};

void SqliteDb::CacheDeleter::operator()(StatementCache* cache) const
{
    delete cache;
}

void SqliteStatement::Finalizer::operator()(sqlite3_stmt* stmt) const
{
    if (cache)
        cache->GiveBack(stmt);
    else
        sqlite3_finalize(stmt);
}

SqliteStatement::SqliteStatement(const SqliteDb& db, std::string_view sql)
    : m_db(db.Handle()), m_stmt(nullptr, Finalizer{})
{
    sqlite3_stmt* raw = nullptr;
    // The length is passed because a string_view need not end in NUL. Only the first statement in
    // the text is compiled; the tail is not asked for.
    const int rc = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    m_stmt.reset(raw);
    Check(m_db, rc);
}

SqliteStatement::SqliteStatement(SqliteDb& db, std::string_view sql, Kept)
    : m_db(db.Handle()), m_stmt(nullptr, Finalizer{})
{
    // The cache is made on first use, so a connection without kept statements never has one.
    if (!db.m_cache)
        db.m_cache.reset(new SqliteDb::StatementCache);
    sqlite3_stmt* raw = db.m_cache->Take(sql);
    if (!raw) {
        // PERSISTENT tells SQLite that the statement will live long, so it avoids spending its
        // small lookaside memory pool on it.
        const int rc = sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                          &raw, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(raw);
            Check(m_db, rc);
        }
    }
    // The whole pointer is replaced, not just reset, because the deleter must change as well: the
    // initial Finalizer has no cache and would finalize the statement instead of giving it back.
    m_stmt = std::unique_ptr<sqlite3_stmt, Finalizer>(raw, Finalizer{db.m_cache.get()});
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value)
{
    Check(m_db, sqlite3_bind_int64(m_stmt.get(), index, value));
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::string_view text)
{
    // TRANSIENT makes SQLite copy the text during the call, so the caller's string may go before
    // Step.
    Check(m_db, sqlite3_bind_text64(m_stmt.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index)
{
    Check(m_db, sqlite3_bind_null(m_stmt.get(), index));
    return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, const std::vector<std::uint8_t>& bytes)
{
    // A null pointer would bind SQL NULL; an empty value must stay an empty blob.
    if (bytes.empty()) {
        Check(m_db, sqlite3_bind_zeroblob(m_stmt.get(), index, 0));
    } else {
        Check(m_db, sqlite3_bind_blob64(m_stmt.get(), index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
    }
    return *this;
}

SqliteStatement& SqliteStatement::BindBlobView(int index, std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) {
        Check(m_db, sqlite3_bind_zeroblob(m_stmt.get(), index, 0));
    } else {
        Check(m_db, sqlite3_bind_blob64(m_stmt.get(), index, bytes.data(), bytes.size(), SQLITE_STATIC));
    }
    return *this;
}

bool SqliteStatement::Step()
{
    const int rc = sqlite3_step(m_stmt.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Whatever is neither a row nor the end throws, including SQLITE_BUSY once the busy timeout
    // has run out.
    throw SqliteError(sqlite3_extended_errcode(m_db), Describe(m_db, rc));
}

void SqliteStatement::Run()
{
    while (Step()) {
    }
}

// Afterwards every parameter is NULL again, so a loop must bind all of them each time round. The
// result of the reset is ignored because it only repeats an error that Step has already thrown.
void SqliteStatement::Reset()
{
    sqlite3_reset(m_stmt.get());
    sqlite3_clear_bindings(m_stmt.get());
}

std::int64_t SqliteStatement::ColumnInt(int index) const
{
    return sqlite3_column_int64(m_stmt.get(), index);
}

std::string SqliteStatement::ColumnText(int index) const
{
    const auto* text = sqlite3_column_text(m_stmt.get(), index);
    // Asked after the text, since fetching it may convert the value and change its length. Using
    // this length keeps text with an embedded NUL whole.
    const int size = sqlite3_column_bytes(m_stmt.get(), index);
    if (!text)
        return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
}

std::vector<std::uint8_t> SqliteStatement::ColumnBlob(int index) const
{
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_stmt.get(), index));
    const int size = sqlite3_column_bytes(m_stmt.get(), index);
    // SQLite gives a null pointer for a zero-length blob as well as for NULL, so both come back
    // empty; ColumnIsNull tells them apart.
    if (!data || size <= 0)
        return {};
    return std::vector<std::uint8_t>(data, data + size);
}

std::span<const std::uint8_t> SqliteStatement::ColumnBytes(int index) const
{
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_stmt.get(), index));
    const int size = sqlite3_column_bytes(m_stmt.get(), index);
    if (!data || size <= 0)
        return {};
    return {data, static_cast<size_t>(size)};
}

bool SqliteStatement::ColumnIsNull(int index) const
{
    return sqlite3_column_type(m_stmt.get(), index) == SQLITE_NULL;
}

SqliteDeferredSync::SqliteDeferredSync(SqliteDb& db) : m_db(db)
{
    // With a rollback journal, NORMAL could let a power cut damage the file.
    SqliteStatement mode(m_db, "PRAGMA journal_mode", SqliteStatement::Kept::kept);
    // Leaving here keeps m_level empty, which tells the destructor that there is nothing to
    // restore.
    if (!mode.Step() || mode.ColumnText(0) != "wal")
        return;
    SqliteStatement level(m_db, "PRAGMA synchronous", SqliteStatement::Kept::kept);
    m_level = level.Step() ? level.ColumnInt(0) : 2;
    m_db.ExecConstant("PRAGMA synchronous = NORMAL");
}

SqliteDeferredSync::~SqliteDeferredSync()
{
    if (!m_level)
        return;
    try {
        // A number that SQLite itself gave.
        m_db.ExecConstant(("PRAGMA synchronous = " + std::to_string(*m_level)).c_str());
    } catch (const SqliteError&) {  // NOLINT(bugprone-empty-catch): the reason is inside
        // The pragma touches no file; SQLite refuses it only inside a transaction, and the
        // guard is made and ended outside one.
    }
}

SqliteTransaction::SqliteTransaction(SqliteDb& db, Kind kind) : m_db(db)
{
    // If BEGIN throws, the object was never constructed and its destructor does not run, so no
    // ROLLBACK is sent for a transaction that did not start.
    m_db.ExecConstant(kind == Kind::immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

SqliteTransaction::~SqliteTransaction()
{
    if (!m_bOpen)
        return;
    try {
        m_db.ExecConstant("ROLLBACK");
    } catch (const SqliteError&) {  // NOLINT(bugprone-empty-catch): the reason is inside
        // A failed statement may already have rolled the transaction back.
    }
}

void SqliteTransaction::Commit()
{
    m_db.ExecConstant("COMMIT");
    // Reached only when COMMIT succeeded. After a failed one, such as a busy database, the flag
    // stays set, so the caller can try again or let the destructor roll back.
    m_bOpen = false;
}

}  // namespace workstation::library
