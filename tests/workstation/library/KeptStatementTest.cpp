// Statements kept by their connection (SqliteStatement::Kept): each use starts from a reset
// statement with nothing bound, the same text in use twice at once gets two statements, and a
// kept statement follows a change of the tables it names.

#include "workstation/TempFolder.h"
#include "workstation/library/sqlite/Sqlite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using workstation::library::SqliteDb;
using workstation::library::SqliteStatement;

constexpr auto kKept = workstation::library::SqliteStatement::Kept::kept;

std::vector<std::string> Names(workstation::library::SqliteDb& db, const char* atLeast)
{
    SqliteStatement read(db, "SELECT name FROM person WHERE name >= ?1 OR ?1 IS NULL ORDER BY name", kKept);
    if (atLeast)
        read.Bind(1, atLeast);
    std::vector<std::string> names;
    while (read.Step())
        names.push_back(read.ColumnText(0));
    return names;
}

TEST(KeptStatement, EachUseStartsAfreshAndTwoAtOnceAreApart)
{
    TempFolder folder;
    workstation::library::SqliteDb db(folder / "kept.db", SqliteDb::Mode::create);
    db.ExecConstant("CREATE TABLE person (name TEXT); INSERT INTO person VALUES ('ada'), ('bo'), ('cy');");
    {
        // Left after its first row: the next use must start from the first row again.
        workstation::library::SqliteStatement partly(
            db, "SELECT name FROM person WHERE name >= ?1 OR ?1 IS NULL ORDER BY name", kKept);
        partly.Bind(1, "bo");
        ASSERT_TRUE(partly.Step());
        EXPECT_EQ(partly.ColumnText(0), "bo");
    }
    const struct {
        const char* atLeast;
        std::vector<std::string> names;
    } cases[] = {
        {nullptr, {"ada", "bo", "cy"}},  // the binding of the use before is gone
        {"c", {"cy"}},
        {nullptr, {"ada", "bo", "cy"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(db, c.atLeast), c.names) << (c.atLeast ? c.atLeast : "(none)");

    workstation::library::SqliteStatement outer(db, "SELECT name FROM person ORDER BY name", kKept);
    ASSERT_TRUE(outer.Step());
    {
        SqliteStatement inner(db, "SELECT name FROM person ORDER BY name", kKept);
        ASSERT_TRUE(inner.Step());
        ASSERT_TRUE(inner.Step());
        EXPECT_EQ(inner.ColumnText(0), "bo");
    }
    EXPECT_EQ(outer.ColumnText(0), "ada");
    ASSERT_TRUE(outer.Step());
    EXPECT_EQ(outer.ColumnText(0), "bo");
}

TEST(KeptStatement, FollowsTablesMadeAnew)
{
    TempFolder folder;
    workstation::library::SqliteDb db(folder / "kept.db", SqliteDb::Mode::create);
    db.ExecConstant("CREATE TABLE person (name TEXT); INSERT INTO person VALUES ('ada');");
    EXPECT_EQ(Names(db, nullptr), std::vector<std::string>{"ada"});
    db.ExecConstant(
        "DROP TABLE person; CREATE TABLE person (id INTEGER PRIMARY KEY, name TEXT);"
        " INSERT INTO person (name) VALUES ('zoe');");
    EXPECT_EQ(Names(db, nullptr), std::vector<std::string>{"zoe"});
    db.ExecConstant("DROP TABLE person;");
    EXPECT_THROW(Names(db, nullptr), workstation::library::SqliteError);
}

}  // namespace
