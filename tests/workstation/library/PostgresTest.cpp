/*
 * Runs the PostgreSQL client wrapper against a live server, covering value encoding, error states,
 * transactions, streaming, batches and notifications, and checks how connection texts are
 * recognised. The fixture takes a database from the shared test server and opens one connection to
 * it; a test that needs another connection opens its own from the stored text. Expected failures
 * run as lambdas through helpers that turn a thrown PgError into a value to compare. Several tests
 * go on using the connection after an error, because recovery is part of what they check.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "workstation/PgTestServer.h"
#include "workstation/TempFolder.h"
#include "workstation/library/postgres/Postgres.h"

using namespace workstation;
using namespace workstation::library;

namespace {

std::vector<std::uint8_t> EveryByte()
{
    std::vector<std::uint8_t> bytes;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int value = 0; value < 256; ++value)
        bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

// Gives the server's SQLSTATE as text, or a marker in parentheses when the PgError carries none or
// nothing was thrown. The markers cannot equal a real code, so one comparison covers every
// outcome. Exceptions of other types pass through and fail the test.
std::string SqlStateOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const PgError& error) {
        return error.SqlState().empty() ? "(connection)" : error.SqlState();
    }
    return "(no error)";
}

class Postgres : public testing::Test {
protected:
    void SetUp() override
    {
        TG_REQUIRE_POSTGRES();
        m_conninfo = PgTestServer::Shared().NewDatabase();
        m_connection = std::make_unique<PgConnection>(m_conninfo);
    }
    PgConnection& Db() { return *m_connection; }

    // Kept after connecting so that a test can open a second connection to the same database.
    std::string m_conninfo;
    std::unique_ptr<PgConnection> m_connection;
};

}  // namespace

TEST_F(Postgres, ValuesTravelByteForByte)
{
    const std::string texts[] = {"", "通稿 'quoted' \"double\" \\ back", "'); DROP TABLE x; --",
                                 std::string(100000, 'x')};
    // The three cases are no bytes, each byte value once, and 3 << 20 = 3145728 zero bytes. With
    // four texts and four numbers that makes 48 round trips.
    const std::vector<std::uint8_t> byteCases[] = {{}, EveryByte(), std::vector<std::uint8_t>(3 << 20, 0)};
    const std::int64_t numbers[] = {0, -1, std::numeric_limits<std::int64_t>::min(),
                                    std::numeric_limits<std::int64_t>::max()};
    for (const auto& text : texts) {
        for (const auto& bytes : byteCases) {
            for (const auto number : numbers) {
                // The last column has the server compare two parameters holding the same number,
                // which also yields a boolean to read back.
                const auto row = Db().Query("SELECT $1::text, $2::bytea, $3::bigint, $3::bigint = $4::bigint",
                                            PgParams().Add(text).AddBytes(bytes).Add(number).Add(number));
                ASSERT_EQ(1, row.Rows());
                EXPECT_EQ(text, row.Text(0, 0));
                EXPECT_EQ(bytes, row.Bytes(0, 1));
                EXPECT_EQ(number, row.Int(0, 2));
                EXPECT_TRUE(row.Bool(0, 3));
            }
        }
    }
    // Narrower integer columns read back with their sign.
    const auto narrow = Db().Query("SELECT (-2)::smallint, (-70000)::integer, NULL::bigint IS NULL");
    // Two bytes widened without their sign would read 65534 here; -70000 below does not fit 16
    // bits, so it needs the full integer width.
    EXPECT_EQ(-2, narrow.Int(0, 0));
    EXPECT_EQ(-70000, narrow.Int(0, 1));
    EXPECT_TRUE(narrow.Bool(0, 2));
    // A text that PostgreSQL cannot store is refused, never cut at the NUL.
    EXPECT_EQ("22021", SqlStateOf([&] { Db().Query("SELECT $1::text", PgParams().Add(std::string_view("a\0b", 3))); }));
}

TEST_F(Postgres, ArraysCarryManyRowsInOneStatement)
{
    // Covers no rows, one row, and four rows with an empty text, a non-ASCII text and a repeated
    // key, which must stay two rows.
    const std::vector<std::vector<std::string_view>> keyCases = {{}, {"one"}, {"a", "", "通稿", "a"}};
    for (const auto& keys : keyCases) {
        // The bytes live here and the views only point at them, so this vector must outlive the
        // query.
        std::vector<std::vector<std::uint8_t>> values;
        std::vector<std::span<const std::uint8_t>> views;
        // Value i is i * 7 bytes long and filled with i, giving lengths 0, 7, 14 and 21 for four
        // keys, so a shifted or swapped value shows up.
        for (size_t i = 0; i < keys.size(); ++i)
            values.push_back(std::vector<std::uint8_t>(i * 7, static_cast<std::uint8_t>(i)));
        for (const auto& value : values)
            views.push_back(value);
        // unnest pairs the two arrays by position, and the ordinality column gives ORDER BY the
        // input order, which SQL would not otherwise promise.
        const auto rows =
            Db().Query("SELECT k, v FROM unnest($1::text[], $2::bytea[]) WITH ORDINALITY AS t(k, v, n) ORDER BY n",
                       PgParams().AddTextArray(keys).AddBytesArray(views));
        ASSERT_EQ(static_cast<int>(keys.size()), rows.Rows());
        for (int i = 0; i < rows.Rows(); ++i) {
            EXPECT_EQ(keys[i], rows.Text(i, 0));
            EXPECT_EQ(values[i], rows.Bytes(i, 1));
        }
    }
}

// Returns the error's kind and also checks that it agrees with translating the error's own
// SQLSTATE text. When nothing is thrown it records a failure, since returning other alone would
// let a case that expects other pass.
PgSqlState StateOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const PgError& error) {
        EXPECT_EQ(error.State(), PgSqlStateOf(error.SqlState())) << error.what();
        return error.State();
    }
    ADD_FAILURE() << "no error";
    return PgSqlState::other;
}

TEST_F(Postgres, TheServersStatesThatTheLibraryTellsApartHaveKinds)
{
    Db().ExecConstant("CREATE TABLE item (name text PRIMARY KEY); CREATE TYPE mood AS ENUM ('calm')");
    Db().Query("INSERT INTO item VALUES ($1)", PgParams().Add("first"));
    // The lambdas run only in the loop below and rely on the table, row and type created above.
    // They run outside a transaction, so one failure does not spoil the next case.
    const struct {
        const char* name;
        std::function<void()> action;
        PgSqlState state;
    } cases[] = {
        {"a duplicate key", [&] { Db().Query("INSERT INTO item VALUES ($1)", PgParams().Add("first")); },
         PgSqlState::uniqueViolation},
        {"a NUL in text", [&] { Db().Query("SELECT $1::text", PgParams().Add(std::string_view("a\0b", 3))); },
         PgSqlState::untranslatableCharacter},
        {"a table made twice", [&] { Db().ExecConstant("CREATE TABLE item (name text)"); }, PgSqlState::duplicateTable},
        {"a type made twice", [&] { Db().ExecConstant("CREATE TYPE mood AS ENUM ('calm')"); },
         PgSqlState::duplicateObject},
        {"a code the library does not name", [&] { Db().Query("SELEKT 1"); }, PgSqlState::other},
        {"no server", [] { PgConnection("host=127.0.0.1 port=1 dbname=none connect_timeout=5"); },
         PgSqlState::connection},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.state, StateOf(c.action)) << c.name;
    // Each named kind keeps its code, both ways.
    for (const auto state : {PgSqlState::uniqueViolation, PgSqlState::untranslatableCharacter,
                             PgSqlState::duplicateTable, PgSqlState::duplicateObject, PgSqlState::inFailedTransaction,
                             PgSqlState::serializationFailure, PgSqlState::deadlockDetected}) {
        EXPECT_EQ(5u, PgSqlStateCode(state).size());
        EXPECT_EQ(state, PgSqlStateOf(PgSqlStateCode(state)));
    }
    // 42601 is the syntax error code, a real state without a kind of its own here, so it falls to
    // other.
    EXPECT_EQ(PgSqlState::other, PgSqlStateOf("42601"));
}

TEST_F(Postgres, FailuresCarryTheServersStateAndTransactionsWriteAllOrNothing)
{
    Db().ExecConstant("CREATE TABLE item (name text PRIMARY KEY)");
    Db().Query("INSERT INTO item VALUES ($1)", PgParams().Add("first"));
    EXPECT_EQ("23505", SqlStateOf([&] { Db().Query("INSERT INTO item VALUES ($1)", PgParams().Add("first")); }));
    EXPECT_EQ("42601", SqlStateOf([&] { Db().Query("SELEKT 1"); }));
    {
        // Leaves its scope without Commit, so the destructor has to roll the insert back.
        PgTransaction dropped(Db());
        Db().Query("INSERT INTO item VALUES ($1)", PgParams().Add("rolled back"));
    }
    {
        // COMMIT after a failed statement rolls back; that must not read as success.
        PgTransaction failed(Db());
        // This insert succeeds, yet it must vanish with the transaction that the duplicate key
        // below aborts.
        Db().Query("INSERT INTO item VALUES ($1)", PgParams().Add("before the failure"));
        EXPECT_EQ("23505", SqlStateOf([&] { Db().Query("INSERT INTO item VALUES ($1)", PgParams().Add("first")); }));
        // 25P02 is the state for a transaction that has already failed; Commit has to throw it.
        EXPECT_EQ("25P02", SqlStateOf([&] { failed.Commit(); }));
    }
    {
        PgTransaction kept(Db());
        EXPECT_EQ(1, Db().Query("INSERT INTO item VALUES ($1)", PgParams().Add("committed")).Changed());
        kept.Commit();
    }
    // A single ordered string shows exactly which rows survived: neither the dropped nor the
    // failed transaction left one.
    const auto names = Db().Query("SELECT string_agg(name, ',' ORDER BY name) FROM item");
    EXPECT_EQ("committed,first", names.Text(0, 0));
}

TEST_F(Postgres, LongResultsStreamRowByRowAndAFailureMidwayLeavesTheConnectionUsable)
{
    // The divisor reaches zero at g = 700, so a limit of 600 runs clean (the last row is 100 /
    // 100) and a limit of 1000 fails partway.
    const char* const numbers = "SELECT g, 100 / (700 - g) FROM generate_series(1, $1::bigint) AS g";
    std::int64_t sum = 0;
    // Stream returns the number of rows and hands the callback one row at a time. The ASSERT
    // inside leaves only the lambda, not the test.
    EXPECT_EQ(600, Db().Stream(numbers, PgParams().Add(600), [&](const PgResult& row) {
        ASSERT_EQ(1, row.Rows());
        sum += row.Int(0, 0);
    }));
    EXPECT_EQ(600 * 601 / 2, sum);
    // Division by zero at row 700, after rows went out already.
    std::int64_t seen = 0;
    EXPECT_EQ("22012",
              SqlStateOf([&] { Db().Stream(numbers, PgParams().Add(1000), [&](const PgResult&) { ++seen; }); }));
    // At most the 699 rows before the failing one can have reached the callback.
    EXPECT_LT(seen, 700);
    // A reader that gives up midway.
    EXPECT_THROW(Db().Stream(numbers, PgParams().Add(600), [](const PgResult&) { throw std::runtime_error("enough"); }),
                 PgError);
    // Works only if both broken streams were fully cleared from the connection. The reader's
    // runtime_error above came out as a PgError.
    EXPECT_EQ(42, Db().Query("SELECT $1::bigint", PgParams().Add(42)).Int(0, 0));
}

TEST_F(Postgres, StatementsSentTogetherAnswerInOrderAndAFailureStopsTheRestAndLeavesTheConnectionUsable)
{
    Db().ExecConstant("CREATE TABLE item (name text PRIMARY KEY)");
    std::vector<std::string> thens;
    // The callback appends the name the server returned, so thens records which statements were
    // answered and in what order.
    auto insert = [&](const char* name) {
        return PgStatement{"INSERT INTO item VALUES ($1) RETURNING name", PgParams().Add(name),
                           [&](PgConnection&, const PgResult& row) { thens.push_back(row.Text(0, 0)); }};
    };
    // The middle statement has no parameters and an empty callback. It counts 1 because it runs
    // after "a" and before "b".
    const std::vector<PgStatement> two = {insert("a"), {"SELECT count(*) FROM item", {}, {}}, insert("b")};
    const auto results = Db().QueryTogether(two);
    ASSERT_EQ(3u, results.size());
    EXPECT_EQ(1, results[1].Int(0, 0));  // each statement sees the ones before it
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), thens);
    {
        PgTransaction transaction(Db());
        // "c" is valid, "a" is a duplicate and "d" comes after the failure. Even the callback for
        // "c" must not run, and its row goes with the uncommitted transaction.
        const std::vector<PgStatement> failing = {insert("c"), insert("a"), insert("d")};
        EXPECT_EQ("23505", SqlStateOf([&] { Db().QueryTogether(failing); }));
    }
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), thens);  // nothing is answered after a failure
    const auto names = Db().Query("SELECT string_agg(name, ',' ORDER BY name) FROM item");
    EXPECT_EQ("a,b", names.Text(0, 0));
}

TEST_F(Postgres, NotificationsArriveOnTheListeningConnection)
{
    PgConnection listener(m_conninfo);
    listener.ExecConstant("LISTEN tgedit_test");
    EXPECT_TRUE(listener.TakeNotifications().empty());
    // pg_notify is used because the NOTIFY statement takes no parameters. Outside a transaction
    // block the message goes out as soon as the statement commits.
    Db().Query("SELECT pg_notify('tgedit_test', $1)", PgParams().Add("clip 1"));
    std::vector<PgNotification> arrived;
    // Loopback delivery is quick; the bound only keeps a broken server from hanging the test.
    for (int attempt = 0; attempt < 50 && arrived.empty(); ++attempt) {
        listener.WaitForInput(100);
        arrived = listener.TakeNotifications();
    }
    ASSERT_EQ(1u, arrived.size());
    EXPECT_EQ("tgedit_test", arrived[0].channel);
    EXPECT_EQ("clip 1", arrived[0].payload);
}

TEST(PostgresConnection, UnreachableOrWrongTargetsAreClearErrors)
{
    TG_REQUIRE_POSTGRES();
    // A host that starts with a slash is a socket directory to libpq, and an empty folder holds no
    // socket, hence the missing file message.
    TempFolder empty;
    const struct {
        std::string conninfo;
        std::string expected;  // part of the message
    } cases[] = {
        {"host=" + empty.Path().string() + " port=5432 user=tgedit dbname=x", "No such file or directory"},
        {PgTestServer::Shared().ConnectionTo("no_such_database"), "\"no_such_database\" does not exist"},
        {"nosuchkeyword=1", "invalid connection option \"nosuchkeyword\""},
        {"postgresql://[broken", "IPv6 host address"},
    };
    for (const auto& test : cases) {
        try {
            // Construction itself must throw; reaching the next line counts as a failure.
            PgConnection connection(test.conninfo);
            ADD_FAILURE() << test.conninfo << " connected";
        } catch (const PgError& error) {
            EXPECT_NE(std::string::npos, std::string(error.what()).find(test.expected)) << error.what();
        }
    }
}

TEST(PostgresConnection, ConnectionTextsAreToldFromFilePaths)
{
    // An equals sign alone does not make a connection text: "/home/editor/a=b.db" and
    // "notakeyword=1" are refused, while "dbname" is recognised even with spaces around it.
    const struct {
        const char* text;
        bool bPostgres;
    } cases[] = {
        {"postgresql://newsroom.example/library", true},
        {"postgres://user@host/db", true},
        {"postgresql://", true},
        {"host=db.newsroom dbname=library", true},
        {"  dbname = library", true},
        {"service=newsroom", true},
        {"library.db", false},
        {"/home/editor/a=b.db", false},
        {"notakeyword=1", false},
        {"", false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(test.bPostgres, IsPostgresConnectionText(test.text)) << test.text;
}
