#pragma once

// Small RAII layer over libpq: a connection, statements with parameters
// sent apart from the SQL text (prepared once per connection), results,
// rows streamed one at a time, notifications and a transaction that rolls
// back unless committed. Every failure throws PgError carrying the server's
// SQLSTATE.
//
// No answer is waited for forever: a server that stops answering (its machine frozen, its
// processes stopped, its network gone) fails the call once the connection's answer wait has
// passed without a byte, and the connection is closed, so the next call opens a new one.
//
// Parameters and results travel in binary form: a text or a byte string
// arrives byte for byte (a text with a NUL byte is refused by the server,
// never cut short), and integers need no parsing.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace workstation::library {

// The server's error codes (SQLSTATE) that the library tells apart; any other code is other.
enum class PgSqlState {
    connection,               // no code: the connection itself failed
    uniqueViolation,          // 23505
    untranslatableCharacter,  // 22021: text the database's encoding cannot hold
    duplicateTable,           // 42P07
    duplicateObject,          // 42710
    inFailedTransaction,      // 25P02: an earlier statement failed, the transaction is rolled back
    serializationFailure,     // 40001
    deadlockDetected,         // 40P01
    diskFull,                 // 53100: the server's disk is full
    lockNotAvailable,         // 55P03: waited longer than lock_timeout for a row another session holds
    readOnlyTransaction,      // 25006: the server is a standby (or was made read-only)
    other,
};

// The kind of a five-character code; the code of a kind (empty for connection and other).
PgSqlState PgSqlStateOf(std::string_view code);
std::string_view PgSqlStateCode(PgSqlState state);

class PgError : public std::runtime_error {
public:
    // sqlState: the server's five characters; empty when the connection itself failed.
    PgError(std::string sqlState, const std::string& message);
    PgError(PgSqlState state, const std::string& message);
    const std::string& SqlState() const { return m_sqlState; }
    PgSqlState State() const { return m_state; }
    bool Is(PgSqlState state) const { return m_state == state; }

private:
    std::string m_sqlState;
    PgSqlState m_state;
};

// The values of a statement's $1, $2, ..., in order.
class PgParams {
public:
    PgParams& Add(std::int64_t value);
    PgParams& Add(std::string_view text);
    PgParams& Add(const char* text) { return Add(std::string_view(text)); }
    PgParams& AddBytes(std::span<const std::uint8_t> bytes);
    PgParams& AddNull();
    // One-dimensional arrays, for statements that write many rows at once.
    PgParams& AddTextArray(const std::vector<std::string_view>& texts);
    PgParams& AddBytesArray(const std::vector<std::span<const std::uint8_t>>& values);

    int Count() const { return static_cast<int>(m_values.size()); }
    const std::vector<unsigned int>& Types() const { return m_types; }

private:
    friend class PgConnection;
    PgParams& Push(unsigned int type, std::string bytes, bool bNull = false);

    std::vector<std::string> m_values;
    std::vector<unsigned int> m_types;
    std::vector<bool> m_nulls;
};

class PgConnection;

class PgResult {
public:
    explicit PgResult(pg_result* result);
    PgResult(PgResult&&) noexcept = default;
    PgResult& operator=(PgResult&&) noexcept = default;

    int Rows() const;
    int Columns() const;
    // Rows changed by an INSERT, UPDATE or DELETE.
    std::int64_t Changed() const;

    bool IsNull(int row, int column) const;
    // smallint, integer or bigint columns; 0 for NULL.
    std::int64_t Int(int row, int column) const;
    bool Bool(int row, int column) const;
    std::string Text(int row, int column) const;
    std::vector<std::uint8_t> Bytes(int row, int column) const;
    std::span<const std::uint8_t> BytesView(int row, int column) const;

private:
    struct Clear {
        void operator()(pg_result* result) const;
    };
    std::unique_ptr<pg_result, Clear> m_result;
};

// A statement and its values, for statements sent together; then, if set, is called with its
// result once every answer has arrived, and may run further statements.
struct PgStatement {
    std::string sql;
    PgParams params;
    std::function<void(PgConnection&, const PgResult&)> then;
};

struct PgNotification {
    std::string channel;
    std::string payload;
};

class PgConnection {
public:
    static constexpr int kDefaultAnswerWaitMs = 10000;

    // conninfo: a libpq connection string ("host=... dbname=...") or URI
    // ("postgresql://..."); what it leaves out comes from the PG*
    // environment variables. Throws PgError when no session opens.
    //
    // Unless the text says otherwise the connection gives up connecting after a few seconds,
    // and over TCP sends keepalives and gives up on data the peer does not acknowledge
    // (tcp_user_timeout), so a server whose machine is gone is noticed within seconds. A text
    // that names several servers (a primary and its standbys) connects only to the one that
    // takes writes (target_session_attrs=read-write), whichever that is now.
    explicit PgConnection(const std::string& conninfo);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // SQL text that is a constant of the program (schema, LISTEN on a fixed
    // channel); values never go into it, they go through Query.
    void ExecConstant(const char* sql);
    PgResult Query(std::string_view sql, const PgParams& params = {});
    // Calls onRow for each row as it arrives, so a long result is never
    // held whole; returns the number of rows.
    std::int64_t Stream(std::string_view sql, const PgParams& params,
                        const std::function<void(const PgResult& row)>& onRow);
    // Sends the statements at once and then reads their answers, in one round trip, as the
    // server runs them one after another (inside the caller's transaction, if one is open).
    // The results in order; the first failure throws once every answer is read, and the
    // statements after it are not run.
    std::vector<PgResult> QueryTogether(std::span<const PgStatement> statements);

    // How long a call waits without hearing from the server before it gives the connection up.
    void SetAnswerWait(int milliseconds) { m_answerWaitMs = milliseconds; }
    int AnswerWait() const { return m_answerWaitMs; }

    // Notifications that arrived so far, without waiting.
    std::vector<PgNotification> TakeNotifications();
    // Waits up to timeoutMs for input (a notification); false on timeout.
    bool WaitForInput(int timeoutMs);
    int Socket() const;
    bool IsOk() const;
    // For a connection that is not listening, between calls: false, and the connection closed,
    // once the server has sent anything unasked (it ends the session: a server killed or shut
    // down, a session terminated), without waiting.
    bool PeerStillThere();
    int ServerProcessId() const;
    std::string Describe() const;  // user@host/database

    pg_conn* Handle() const { return m_conn.get(); }

private:
    struct Finish {
        void operator()(pg_conn* conn) const;
    };
    friend class PgTransaction;
    const std::string& Prepared(std::string_view sql, const PgParams& params);
    // After a statement was sent: waits, up to the answer wait at a time, until its next
    // result can be taken without blocking; gives the connection up and throws otherwise.
    void AwaitResult();
    // The next result of the statement sent, or null once all are in.
    pg_result* NextResult();
    // Every result of the statement sent; the last, or the first failure, checked.
    pg_result* LastResult();
    [[noreturn]] void Abandon(const std::string& why);
    [[noreturn]] void ThrowConnectionError();

    std::unique_ptr<pg_conn, Finish> m_conn;
    int m_answerWaitMs = kDefaultAnswerWaitMs;
    std::map<std::string, std::string, std::less<>> m_statements;  // SQL text -> statement name
};

class PgTransaction {
public:
    enum class Isolation { readCommitted, repeatableRead, serializable };

    explicit PgTransaction(PgConnection& connection, Isolation isolation = Isolation::readCommitted);
    ~PgTransaction();
    PgTransaction(const PgTransaction&) = delete;
    PgTransaction& operator=(const PgTransaction&) = delete;

    void Commit();

private:
    PgConnection& m_connection;
    bool m_bOpen = true;
};

// The hosts a connection text names (host or hostaddr, or PGHOST when it names none); a
// text libpq cannot read names none.
int PgHostCount(const std::string& conninfo);

// True when text names a PostgreSQL library rather than a file:
// a postgresql:// or postgres:// URI, or a key=value connection string.
bool IsPostgresConnectionText(std::string_view text);

}  // namespace workstation::library
