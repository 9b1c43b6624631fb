/*
 * Wraps libpq in owning types: parameters are encoded in binary, sent with a prepared statement,
 * and come back as a PgResult that decodes binary columns. Statements are sent without blocking
 * and awaited in AwaitResult, which gives up on a silent server. Each call reads its results to
 * the end, because libpq takes no new statement before that. Failures surface as PgError, where an
 * empty SQLSTATE stands for a lost connection. The cache of prepared names belongs to one server
 * session and is cleared whenever that session is dropped. PgTransaction rolls back unless Commit
 * was called.
 */
#include "workstation/library/postgres/Postgres.h"

#include <poll.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <libpq-fe.h>
#include <postgres_ext.h>
#include <sys/poll.h>

namespace workstation::library {

namespace {

// Type ids of the server's built-in types (pg_type.oid), fixed since forever.
constexpr Oid kBoolOid = 16;
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kTextOid = 25;
constexpr Oid kByteaArrayOid = 1001;
constexpr Oid kTextArrayOid = 1009;

// libpq ends its messages with a newline, which would show up inside a longer text. A null pointer
// gives an empty string.
std::string Trimmed(const char* text)
{
    std::string message = text ? text : "";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return message;
}

// The binary protocol wants the highest byte first whatever the machine uses: 258 is appended as
// 00 00 01 02.
void AppendBigEndian32(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xff));
}

// The cast to unsigned char matters: a byte of 0x80 or more would otherwise be widened as a
// negative number and set all the higher bits. Size may be at most 8.
std::uint64_t ReadBigEndian(const char* bytes, int size)
{
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

// The binary form of a one-dimensional array without NULLs.
template <class Items>
std::string ArrayBytes(Oid elementType, const Items& items)
{
    std::string out;
    // An empty array has zero dimensions and no size or lower bound, so it ends after these 12
    // bytes. A text array holding just "ab" takes 26: 12 for the header, 8 for size and bound, 4
    // for the length and 2 for the text.
    AppendBigEndian32(out, items.empty() ? 0 : 1);  // dimensions
    AppendBigEndian32(out, 0);                      // no NULL elements
    AppendBigEndian32(out, elementType);
    if (!items.empty()) {
        AppendBigEndian32(out, static_cast<std::uint32_t>(items.size()));
        AppendBigEndian32(out, 1);  // lower bound
    }
    for (const auto& item : items) {
        AppendBigEndian32(out, static_cast<std::uint32_t>(item.size()));
        out.append(reinterpret_cast<const char*>(item.data()), item.size());
    }
    return out;
}

// An error that libpq raises itself, such as a broken connection, carries no SQLSTATE; the empty
// code then makes the PgError a connection error. The texts belong to the result, so this must run
// before the result is cleared.
PgError ResultError(const PGresult* result, PGconn* conn)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* message = result ? PQresultErrorMessage(result) : nullptr;
    if (!message || !*message)
        message = PQerrorMessage(conn);
    return PgError(state ? state : "", Trimmed(message));
}

// A result that must have succeeded; throws the server's error otherwise.
PgResult Checked(PGresult* raw, PGconn* conn)
{
    // Takes ownership of raw: it ends up in the returned PgResult or is cleared before the throw.
    // No result at all counts as a fatal error.
    const auto status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE)
        return PgResult(raw);
    PgError error = ResultError(raw, conn);
    PQclear(raw);
    throw error;
}

// Without a processor of its own a connection prints the server's notices to stderr.
void IgnoreNotice(void*, const char*) {}

}  // namespace

namespace {

struct NamedSqlState {
    PgSqlState state;
    std::string_view code;
};

// Searched in both directions, by code and by state. The states connection and other are not
// listed, so they have no code.
constexpr NamedSqlState kNamedSqlStates[] = {
    {PgSqlState::uniqueViolation, "23505"},     {PgSqlState::untranslatableCharacter, "22021"},
    {PgSqlState::duplicateTable, "42P07"},      {PgSqlState::duplicateObject, "42710"},
    {PgSqlState::inFailedTransaction, "25P02"}, {PgSqlState::serializationFailure, "40001"},
    {PgSqlState::deadlockDetected, "40P01"},    {PgSqlState::diskFull, "53100"},
    {PgSqlState::lockNotAvailable, "55P03"},    {PgSqlState::readOnlyTransaction, "25006"},
};

}  // namespace

// "23505" gives uniqueViolation, a code missing from the table gives other, and an empty code
// means the error did not come from the server.
PgSqlState PgSqlStateOf(std::string_view code)
{
    if (code.empty())
        return PgSqlState::connection;
    for (const auto& named : kNamedSqlStates)
        if (named.code == code)
            return named.state;
    return PgSqlState::other;
}

std::string_view PgSqlStateCode(PgSqlState state)
{
    for (const auto& named : kNamedSqlStates)
        if (named.state == state)
            return named.code;
    return {};
}

// m_state is worked out from the member, as the parameter has been moved from by then, so
// m_sqlState has to be declared before m_state.
PgError::PgError(std::string sqlState, const std::string& message)
    : std::runtime_error(message), m_sqlState(std::move(sqlState)), m_state(PgSqlStateOf(m_sqlState))
{
}

// For errors raised on this side. The state is kept as given, because other has an empty code and
// would turn into connection if it were derived from that.
PgError::PgError(PgSqlState state, const std::string& message)
    : std::runtime_error(message), m_sqlState(PgSqlStateCode(state)), m_state(state)
{
}

// The three lists run in parallel: entry i of each describes parameter $i+1.
PgParams& PgParams::Push(unsigned int type, std::string bytes, bool bNull)
{
    m_types.push_back(type);
    m_values.push_back(std::move(bytes));
    m_nulls.push_back(bNull);
    return *this;
}

// Integers are sent as int8 whatever their size, high half first, so -1 becomes eight bytes of ff.
PgParams& PgParams::Add(std::int64_t value)
{
    std::string bytes;
    const auto unsignedValue = static_cast<std::uint64_t>(value);
    AppendBigEndian32(bytes, static_cast<std::uint32_t>(unsignedValue >> 32));
    AppendBigEndian32(bytes, static_cast<std::uint32_t>(unsignedValue & 0xffffffffu));
    return Push(kInt8Oid, std::move(bytes));
}

PgParams& PgParams::Add(std::string_view text)
{
    return Push(kTextOid, std::string(text));
}

PgParams& PgParams::AddBytes(std::span<const std::uint8_t> bytes)
{
    return Push(kByteaOid, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Type 0 leaves it to the server to work out the type from where the parameter stands in the
// statement.
PgParams& PgParams::AddNull()
{
    return Push(0, {}, true);
}

// The elements are copied into the encoded array at once, so the views need to last only for this
// call.
PgParams& PgParams::AddTextArray(const std::vector<std::string_view>& texts)
{
    return Push(kTextArrayOid, ArrayBytes(kTextOid, texts));
}

PgParams& PgParams::AddBytesArray(const std::vector<std::span<const std::uint8_t>>& values)
{
    return Push(kByteaArrayOid, ArrayBytes(kByteaOid, values));
}

void PgResult::Clear::operator()(pg_result* result) const
{
    PQclear(result);
}

PgResult::PgResult(pg_result* result) : m_result(result) {}

int PgResult::Rows() const
{
    return PQntuples(m_result.get());
}

int PgResult::Columns() const
{
    return PQnfields(m_result.get());
}

// libpq gives the count as text, "3" after an insert of three rows, and an empty text for commands
// that have none, which reads as 0.
std::int64_t PgResult::Changed() const
{
    const char* count = PQcmdTuples(m_result.get());
    return count && *count ? std::strtoll(count, nullptr, 10) : 0;
}

bool PgResult::IsNull(int row, int column) const
{
    return PQgetisnull(m_result.get(), row, column) == 1;
}

// NULL reads as 0, so a caller that must tell the two apart asks IsNull first. Only int2, int4 and
// int8 are taken; a numeric column throws, and a query has to cast it to bigint.
std::int64_t PgResult::Int(int row, int column) const
{
    if (IsNull(row, column))
        return 0;
    const char* bytes = PQgetvalue(m_result.get(), row, column);
    const int size = PQgetlength(m_result.get(), row, column);
    const Oid type = PQftype(m_result.get(), column);
    if ((type == kInt2Oid && size == 2) || (type == kInt4Oid && size == 4) || (type == kInt8Oid && size == 8)) {
        const auto raw = ReadBigEndian(bytes, size);
        // Moving the value to the top and back down copies its sign bit. An int2 of ff fe reads as
        // 65534; shifted by 48 each way it becomes -2.
        const int unusedBits = 64 - 8 * size;
        // Sign-extends the narrower types.
        return static_cast<std::int64_t>(raw << unusedBits) >> unusedBits;
    }
    throw PgError(PgSqlState::other, "column " + std::to_string(column) + " of a result is not an integer");
}

// The column type is checked before NULL, so a wrong query fails even on a NULL; a NULL boolean
// reads as false.
bool PgResult::Bool(int row, int column) const
{
    if (PQftype(m_result.get(), column) != kBoolOid)
        throw PgError(PgSqlState::other, "column " + std::to_string(column) + " of a result is not a boolean");
    return !IsNull(row, column) && PQgetvalue(m_result.get(), row, column)[0] != 0;
}

// Takes the raw bytes by their length and does not check the type: an integer column would give
// its binary form, not digits. NULL gives an empty string.
std::string PgResult::Text(int row, int column) const
{
    return std::string(PQgetvalue(m_result.get(), row, column),
                       static_cast<size_t>(PQgetlength(m_result.get(), row, column)));
}

// The span points into the result's own memory and is valid only as long as this PgResult lives;
// Bytes makes a copy that outlasts it.
std::span<const std::uint8_t> PgResult::BytesView(int row, int column) const
{
    return {reinterpret_cast<const std::uint8_t*>(PQgetvalue(m_result.get(), row, column)),
            static_cast<size_t>(PQgetlength(m_result.get(), row, column))};
}

std::vector<std::uint8_t> PgResult::Bytes(int row, int column) const
{
    const auto view = BytesView(row, column);
    return {view.begin(), view.end()};
}

void PgConnection::Finish::operator()(pg_conn* conn) const
{
    PQfinish(conn);
}

namespace {

// What a connection carries unless the caller's text or the PG* variables say otherwise: a
// server that takes no connection gives up after a few seconds, and over TCP a peer that
// went away without closing is noticed within seconds, not after the kernel's two hours.
struct ConnectDefault {
    const char* keyword;
    // The variable that replaces the default when it is set; null where there is none to look for.
    const char* environment;
    const char* value;
};

// An idle connection is probed after 5 s and then every 2 s, so by these keepalive settings three
// lost probes end it after about 11 s. tcp_user_timeout is in milliseconds and limits how long
// sent data may stay unacknowledged.
constexpr ConnectDefault kConnectDefaults[] = {
    {"connect_timeout", "PGCONNECT_TIMEOUT", "3"},
    {"keepalives", nullptr, "1"},
    {"keepalives_idle", nullptr, "5"},
    {"keepalives_interval", nullptr, "2"},
    {"keepalives_count", nullptr, "3"},
    {"tcp_user_timeout", nullptr, "10000"},
};

// One more than the commas, so "a,b,c" is 3 and an empty entry between commas counts too.
int CountHosts(const char* list)
{
    if (!list || !*list)
        return 0;
    int hosts = 1;
    for (const char* at = list; *at; ++at)
        hosts += *at == ',' ? 1 : 0;
    return hosts;
}

}  // namespace

// Gives 0 for a text libpq cannot parse. PGHOST is looked at only when the text itself names no
// host.
int PgHostCount(const std::string& conninfo)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
    PQfreemem(error);
    if (!options)
        return 0;
    int hosts = 0;
    for (auto* option = options; option->keyword; ++option) {
        const std::string_view keyword = option->keyword;
        // host and hostaddr describe the same servers side by side, so the longer list counts, not
        // the sum: two hosts with their two addresses are 2.
        if (keyword == "host" || keyword == "hostaddr")
            hosts = std::max(hosts, CountHosts(option->val));
    }
    PQconninfoFree(options);
    return hosts ? hosts : CountHosts(std::getenv("PGHOST"));
}

PgConnection::PgConnection(const std::string& conninfo)
{
    // The defaults come first: the caller's text, expanded as a whole (URI or key=value),
    // overrides them. What it leaves out libpq takes from PG* variables and its defaults.
    std::vector<const char*> keywords, values;
    for (const auto& preset : kConnectDefaults) {
        // A keyword passed here would beat the environment variable, so the default is left out
        // when the variable is set.
        if (preset.environment && std::getenv(preset.environment))
            continue;
        keywords.push_back(preset.keyword);
        values.push_back(preset.value);
    }
    // LISTEN and every write fail on a standby: of several servers, only the primary will do.
    if (PgHostCount(conninfo) > 1 && !std::getenv("PGTARGETSESSIONATTRS")) {
        // Placed before dbname so that a target_session_attrs in the caller's text still wins.
        keywords.push_back("target_session_attrs");
        values.push_back("read-write");
    }
    keywords.push_back("dbname");
    values.push_back(conninfo.c_str());
    keywords.push_back("fallback_application_name");
    values.push_back("tgedit");
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // The last argument makes libpq expand dbname as a whole connection text. The lists end in
    // null, and the call blocks until a server is reached or given up on.
    m_conn.reset(PQconnectdbParams(keywords.data(), values.data(), 1));
    // Null means only that memory ran out. A refused connection still gives an object, whose
    // status and message are read below.
    if (!m_conn)
        throw PgError(PgSqlState::connection, "out of memory opening a PostgreSQL connection");
    if (PQstatus(m_conn.get()) != CONNECTION_OK)
        throw PgError(PgSqlState::connection, Trimmed(PQerrorMessage(m_conn.get())));
    PQsetNoticeProcessor(m_conn.get(), IgnoreNotice, nullptr);
}

void PgConnection::Abandon(const std::string& why)
{
    // Closing tells a server that still reads to end the session (and roll back what it held).
    m_conn.reset();
    // Prepared names live in the server session, so a later session would not know them.
    m_statements.clear();
    throw PgError(PgSqlState::connection, why);
}

void PgConnection::ThrowConnectionError()
{
    const std::string message = m_conn ? Trimmed(PQerrorMessage(m_conn.get())) : "the connection is closed";
    throw PgError(PgSqlState::connection, message.empty() ? "the connection to the server was lost" : message);
}

// Returns once the statement is fully sent and PQgetResult will not block. Reading goes on while
// sending, as a server whose own output is stuck might otherwise stop taking input.
void PgConnection::AwaitResult()
{
    pg_conn* conn = m_conn.get();
    if (!conn)
        ThrowConnectionError();
    for (;;) {
        const int unsent = PQflush(conn);
        if (unsent < 0)
            ThrowConnectionError();
        if (unsent == 0 && !PQisBusy(conn))
            return;
        pollfd wanted{PQsocket(conn), static_cast<short>(POLLIN | (unsent ? POLLOUT : 0)), 0};
        // The limit applies to each wait, not to the whole statement: a slow answer that keeps
        // arriving in pieces is not cut off.
        const int ready = poll(&wanted, 1, m_answerWaitMs);
        if (ready == 0)
            Abandon("the server has not answered for " + std::to_string(m_answerWaitMs / 1000) +
                    " s; the connection was given up");
        if (ready < 0 && errno != EINTR)
            ThrowConnectionError();
        // Errors and hang-ups are read as well, so that libpq notices them and has a message.
        // After a signal revents is still 0 and the loop waits again.
        if ((wanted.revents & (POLLIN | POLLERR | POLLHUP)) && !PQconsumeInput(conn))
            ThrowConnectionError();
    }
}

pg_result* PgConnection::NextResult()
{
    AwaitResult();
    return PQgetResult(m_conn.get());
}

// Reads until libpq reports the end, then gives the first failure if there was one, else the last
// success. The caller owns what it gets, which is null if nothing came.
pg_result* PgConnection::LastResult()
{
    PGresult* last = nullptr;
    PGresult* failure = nullptr;
    try {
        while (PGresult* raw = NextResult()) {
            const auto status = PQresultStatus(raw);
            if (!failure && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
                failure = raw;
                continue;
            }
            PQclear(last);
            last = raw;
        }
    } catch (...) {
        // Waiting for the next result can throw, and the ones held so far have no owner but this
        // function.
        PQclear(last);
        PQclear(failure);
        throw;
    }
    if (failure) {
        PQclear(last);
        return failure;
    }
    return last;
}

PgConnection::~PgConnection() = default;

// Goes by the simple protocol without preparing or parameters, and drops the result once it is
// checked.
void PgConnection::ExecConstant(const char* sql)
{
    if (!m_conn || !PQsendQuery(m_conn.get(), sql))
        ThrowConnectionError();
    Checked(LastResult(), m_conn.get());
}

// The text alone is the key, so the same text must come with the same parameter types each time;
// the first call settles them. A name is entered only after the server accepted the statement, and
// the count gives tg1, tg2 and so on without repeats.
const std::string& PgConnection::Prepared(std::string_view sql, const PgParams& params)
{
    if (const auto found = m_statements.find(sql); found != m_statements.end())
        return found->second;
    std::string name = "tg" + std::to_string(m_statements.size() + 1);
    const std::string text(sql);
    if (!m_conn || !PQsendPrepare(m_conn.get(), name.c_str(), text.c_str(), params.Count(), params.Types().data()))
        ThrowConnectionError();
    Checked(LastResult(), m_conn.get());
    return m_statements.emplace(text, std::move(name)).first->second;
}

namespace {

// Holds pointers into the PgParams, which must outlive the send. Every parameter goes in binary,
// format 1.
struct WireParams {
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;

    WireParams(const std::vector<std::string>& bytes, const std::vector<bool>& nulls)
    {
        for (size_t i = 0; i < bytes.size(); ++i) {
            // A null pointer is what makes SQL NULL. An empty text keeps a valid pointer with
            // length 0 and so stays an empty text.
            values.push_back(nulls[i] ? nullptr : bytes[i].data());
            lengths.push_back(static_cast<int>(bytes[i].size()));
            formats.push_back(1);
        }
    }
};

}  // namespace

PgResult PgConnection::Query(std::string_view sql, const PgParams& params)
{
    const auto& name = Prepared(sql, params);
    const WireParams wire(params.m_values, params.m_nulls);
    // The final 1 asks for binary results, which Int and Bool rely on.
    if (!PQsendQueryPrepared(m_conn.get(), name.c_str(), params.Count(), wire.values.data(), wire.lengths.data(),
                             wire.formats.data(), 1))
        ThrowConnectionError();
    return Checked(LastResult(), m_conn.get());
}

// Hands rows over as they arrive, so a large result never sits in memory whole. onRow must not run
// another statement on this connection, and rows it got before a failure are not taken back.
std::int64_t PgConnection::Stream(std::string_view sql, const PgParams& params,
                                  const std::function<void(const PgResult& row)>& onRow)
{
    const auto& name = Prepared(sql, params);
    const WireParams wire(params.m_values, params.m_nulls);
    if (!PQsendQueryPrepared(m_conn.get(), name.c_str(), params.Count(), wire.values.data(), wire.lengths.data(),
                             wire.formats.data(), 1))
        ThrowConnectionError();
    // Works only between sending the statement and fetching its first result.
    PQsetSingleRowMode(m_conn.get());
    std::int64_t rows = 0;
    std::optional<PgError> failure;
    // Every result is read to the end, even after a failure, so the
    // connection is ready for the next statement.
    while (PGresult* raw = NextResult()) {
        if (failure) {
            PQclear(raw);
            continue;
        }
        try {
            PgResult result = Checked(raw, m_conn.get());
            // The stream ends with a result that has no rows and another status, so it is not
            // counted or passed on. raw is still valid here because result owns it.
            if (PQresultStatus(raw) == PGRES_SINGLE_TUPLE) {
                ++rows;
                onRow(result);
            }
        } catch (const PgError& error) {
            failure = error;
        } catch (const std::exception& error) {
            // An exception from onRow is held back like a server error until the rest is read, and
            // then reaches the caller as a PgError with the same message.
            failure = PgError(PgSqlState::other, error.what());
        }
    }
    if (failure)
        throw *failure;
    return rows;
}

std::vector<PgResult> PgConnection::QueryTogether(std::span<const PgStatement> statements)
{
    // Statements are prepared before the pipeline starts: preparing waits for its answer.
    std::vector<const std::string*> names;
    // These pointers lead into m_statements, so its entries must stay in place while later ones
    // are added.
    for (const auto& statement : statements)
        names.push_back(&Prepared(statement.sql, statement.params));
    pg_conn* conn = m_conn.get();
    if (!conn || !PQenterPipelineMode(conn))
        throw PgError(PgSqlState::connection, Trimmed(PQerrorMessage(conn)));
    std::size_t sent = 0;
    // Stops at the first statement that cannot be sent; sent then tells how many answers to
    // expect.
    for (; sent < statements.size(); ++sent) {
        const PgParams& params = statements[sent].params;
        const WireParams wire(params.m_values, params.m_nulls);
        if (!PQsendQueryPrepared(conn, names[sent]->c_str(), params.Count(), wire.values.data(), wire.lengths.data(),
                                 wire.formats.data(), 1))
            break;
    }
    std::optional<PgError> failure;
    if (sent < statements.size())
        failure = PgError(PgSqlState::connection, Trimmed(PQerrorMessage(conn)));
    std::vector<PgResult> results;
    // Every answer is read, up to the end the sync marks, so the connection leaves the
    // pipeline ready for the next statement.
    if (PQpipelineSync(conn)) {
        for (std::size_t answered = 0; answered < sent; ++answered) {
            while (PGresult* raw = NextResult()) {
                // After an error the server skips everything up to the sync. If the second of
                // three fails, the third comes back as aborted, and the error thrown at the end is
                // the second's.
                if (PQresultStatus(raw) == PGRES_PIPELINE_ABORTED) {
                    PQclear(raw);
                    continue;
                }
                try {
                    results.push_back(Checked(raw, conn));
                } catch (const PgError& error) {
                    if (!failure)
                        failure = error;
                }
            }
        }
        while (PGresult* raw = NextResult()) {
            const bool bSynced = PQresultStatus(raw) == PGRES_PIPELINE_SYNC;
            PQclear(raw);
            if (bSynced)
                break;
        }
        // Results are matched to statements by index further down, so a missing one must count as
        // a failure.
        if (!failure && results.size() != sent)
            failure = PgError(PgSqlState::connection, Trimmed(PQerrorMessage(conn)));
    } else if (!failure) {
        failure = PgError(PgSqlState::connection, Trimmed(PQerrorMessage(conn)));
    }
    if (!PQexitPipelineMode(conn) && !failure)
        failure = PgError(PgSqlState::connection, Trimmed(PQerrorMessage(conn)));
    if (failure)
        throw *failure;
    // The follow-ups run in statement order after the pipeline is left, so they may use the
    // connection themselves. None of them runs if any statement failed.
    for (std::size_t i = 0; i < statements.size(); ++i)
        if (statements[i].then)
            statements[i].then(*this, results[i]);
    return results;
}

// Takes what has arrived without waiting for more; WaitForInput is the call that waits. A
// notification without a payload gives an empty text.
std::vector<PgNotification> PgConnection::TakeNotifications()
{
    std::vector<PgNotification> arrived;
    if (!PQconsumeInput(m_conn.get()))
        throw PgError(PgSqlState::connection, Trimmed(PQerrorMessage(m_conn.get())));
    while (PGnotify* notify = PQnotifies(m_conn.get())) {
        arrived.push_back({notify->relname, notify->extra ? notify->extra : ""});
        PQfreemem(notify);
    }
    return arrived;
}

// Also true when the connection has closed, which TakeNotifications then reports by throwing. A
// timeout and a failed poll both give false.
bool PgConnection::WaitForInput(int timeoutMs)
{
    pollfd wanted{Socket(), POLLIN, 0};
    return poll(&wanted, 1, timeoutMs) > 0;
}

// Meant for an idle session that listens to nothing, since a notification would also count as
// input and end it.
bool PgConnection::PeerStillThere()
{
    if (!IsOk())
        return false;
    // A server sends an idle session nothing unasked but the reason it ends it (its end
    // following a moment later), so any input at all means the session is over.
    pollfd wanted{Socket(), POLLIN, 0};
    if (poll(&wanted, 1, 0) == 0)
        return true;
    m_conn.reset();
    m_statements.clear();
    return false;
}

int PgConnection::Socket() const
{
    return PQsocket(m_conn.get());
}

// Tells what libpq knows from its last use of the connection, without asking the server. A closed
// connection is not ok.
bool PgConnection::IsOk() const
{
    return PQstatus(m_conn.get()) == CONNECTION_OK;
}

int PgConnection::ServerProcessId() const
{
    return PQbackendPID(m_conn.get());
}

std::string PgConnection::Describe() const
{
    const char* host = PQhost(m_conn.get());
    return std::string(PQuser(m_conn.get())) + "@" + (host ? host : "") + ":" + PQport(m_conn.get()) + "/" +
           PQdb(m_conn.get());
}

PgTransaction::PgTransaction(PgConnection& connection, Isolation isolation) : m_connection(connection)
{
    // Indexed by the value of Isolation, so the order here must follow that enum.
    static constexpr const char* kBegin[] = {"BEGIN ISOLATION LEVEL READ COMMITTED",
                                             "BEGIN ISOLATION LEVEL REPEATABLE READ",
                                             "BEGIN ISOLATION LEVEL SERIALIZABLE"};
    m_connection.ExecConstant(kBegin[static_cast<int>(isolation)]);
}

// Runs the rollback for a scope left by an exception or an early return. Nothing is sent over a
// connection already known to be broken, and no error leaves the destructor.
PgTransaction::~PgTransaction()
{
    if (!m_bOpen || !m_connection.IsOk())
        return;
    try {
        m_connection.ExecConstant("ROLLBACK");
    } catch (const PgError&) {  // NOLINT(bugprone-empty-catch): the reason is inside
        // A lost connection has rolled back already.
    }
}

void PgTransaction::Commit()
{
    // Cleared before sending, so the destructor sends no ROLLBACK even if the commit fails. When
    // the connection breaks while waiting, the caller cannot tell whether the server committed.
    m_bOpen = false;
    if (!m_connection.m_conn || !PQsendQuery(m_connection.Handle(), "COMMIT"))
        m_connection.ThrowConnectionError();
    PGresult* raw = m_connection.LastResult();
    // COMMIT of a transaction that failed earlier answers ROLLBACK, not an error.
    const bool bRolledBack =
        raw && PQresultStatus(raw) == PGRES_COMMAND_OK && std::strcmp(PQcmdStatus(raw), "COMMIT") != 0;
    // Frees the result on failure, so the command tag had to be read above. A real error is thrown
    // from here before the rollback case is looked at.
    Checked(raw, m_connection.Handle());
    if (bRolledBack)
        throw PgError(PgSqlState::inFailedTransaction, "the transaction was rolled back by an earlier failure");
}

// Tells a connection text from a file path: either a URI, or a first keyword that libpq knows, as
// in "host=db1 dbname=clips". A path without an equals sign is never one.
bool IsPostgresConnectionText(std::string_view text)
{
    if (text.starts_with("postgresql://") || text.starts_with("postgres://"))
        return true;
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        return false;
    // Only the part before the first equals sign is tested, and blanks around it are allowed, so "
    // host = db1" still counts.
    auto keyword = text.substr(0, equals);
    while (!keyword.empty() && (keyword.front() == ' ' || keyword.front() == '\t'))
        keyword.remove_prefix(1);
    while (!keyword.empty() && (keyword.back() == ' ' || keyword.back() == '\t'))
        keyword.remove_suffix(1);
    // The keywords libpq itself knows, so a file named "a=b.db" stays a file.
    static const std::set<std::string, std::less<>> kKeywords = [] {
        std::set<std::string, std::less<>> names;
        PQconninfoOption* options = PQconndefaults();
        for (auto* option = options; option && option->keyword; ++option)
            names.insert(option->keyword);
        PQconninfoFree(options);
        return names;
    }();
    return kKeywords.contains(keyword);
}

}  // namespace workstation::library
