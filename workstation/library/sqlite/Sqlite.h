#pragma once

// Small RAII layer over the SQLite C interface: a connection, a prepared
// statement with bound parameters, and a transaction that rolls back unless
// committed. Every failure throws SqliteError carrying SQLite's result code.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace workstation::library {

class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message);
    int Code() const { return m_code; }  // extended result code
    int PrimaryCode() const { return m_code & 0xff; }

private:
    int m_code;
};

class SqliteDb {
public:
    // readOnly never writes, not even the journal's shared-memory index
    // when the folder does not allow it.
    enum class Mode { openExisting, create, readOnly };

    SqliteDb(const std::filesystem::path& path, Mode mode);
    SqliteDb(SqliteDb&&) noexcept = default;
    SqliteDb& operator=(SqliteDb&&) noexcept = default;

    // Runs SQL text that is a constant of the program (schema, pragmas);
    // never text built from outside input: that goes through statements.
    void ExecConstant(const char* sql);
    void SetBusyTimeout(int milliseconds);
    // The connection closes without the checkpoint the last one to close runs: for a journal
    // it must not touch (its shared memory marked immutable, where SQLite's checkpoint dies of
    // SIGBUS); the journal stays and the next open checkpoints it.
    void SkipCheckpointOnClose();
    bool IsReadOnly() const;
    int Changes() const;  // rows changed by the last statement
    // Copies the main database, as this connection sees it now, into a new
    // file at target through SQLite's backup interface.
    void BackupTo(const std::filesystem::path& target);
    sqlite3* Handle() const { return m_db.get(); }

    class StatementCache;

private:
    friend class SqliteStatement;
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    struct CacheDeleter {
        void operator()(StatementCache* cache) const;
    };
    std::unique_ptr<sqlite3, Closer> m_db;
    // Declared after m_db, so its statements are finalized before the connection closes.
    std::unique_ptr<StatementCache, CacheDeleter> m_cache;
};

class SqliteStatement {
public:
    SqliteStatement(const SqliteDb& db, std::string_view sql);
    // For SQL run again and again (every save): the compiled statement is kept by the connection
    // when this object goes, reset, and handed out again for the same text. Compiling a statement
    // that fires triggers can cost more than running it.
    enum class Kept { kept };
    SqliteStatement(SqliteDb& db, std::string_view sql, Kept);

    // Parameters are numbered from 1, as in SQL's "?1".
    SqliteStatement& Bind(int index, std::int64_t value);
    SqliteStatement& Bind(int index, std::string_view text);
    SqliteStatement& BindNull(int index);
    SqliteStatement& BindBlob(int index, const std::vector<std::uint8_t>& bytes);
    // Binds without a copy: the bytes must outlive the next Step or Reset.
    SqliteStatement& BindBlobView(int index, std::span<const std::uint8_t> bytes);

    // Steps once: true while a row is available, false when done.
    bool Step();
    // Steps to the end; for statements that return no rows.
    void Run();
    void Reset();

    std::int64_t ColumnInt(int index) const;
    std::string ColumnText(int index) const;
    std::vector<std::uint8_t> ColumnBlob(int index) const;
    // Valid until the next Step, Reset or column read of this statement.
    std::span<const std::uint8_t> ColumnBytes(int index) const;
    bool ColumnIsNull(int index) const;

private:
    struct Finalizer {
        SqliteDb::StatementCache* cache;  // where a kept statement goes back to; none: finalized
        void operator()(sqlite3_stmt* stmt) const;
    };
    sqlite3* m_db;
    std::unique_ptr<sqlite3_stmt, Finalizer> m_stmt;
};

// While it lives, commits of a connection in WAL mode skip the flush to disk that makes each
// durable on its own (synchronous NORMAL): they stay atomic and become durable with the next
// flushed commit or checkpoint. For bookkeeping that a power cut may lose because it dies with
// the processes that it describes. Made and ended outside a transaction: SQLite refuses the
// change inside one.
class SqliteDeferredSync {
public:
    explicit SqliteDeferredSync(SqliteDb& db);
    ~SqliteDeferredSync();  // back to the connection's setting before
    SqliteDeferredSync(const SqliteDeferredSync&) = delete;
    SqliteDeferredSync& operator=(const SqliteDeferredSync&) = delete;

private:
    SqliteDb& m_db;
    std::optional<std::int64_t> m_level;  // none: nothing changed
};

class SqliteTransaction {
public:
    // IMMEDIATE takes the write lock at the start, so a transaction that
    // reads and then writes never fails halfway on a lock upgrade.
    enum class Kind { deferred, immediate };

    SqliteTransaction(SqliteDb& db, Kind kind);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void Commit();

private:
    SqliteDb& m_db;
    bool m_bOpen = true;
};

}  // namespace workstation::library
