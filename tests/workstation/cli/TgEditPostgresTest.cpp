// tgedit on a PostgreSQL library, as a user points it at a server: the
// commands work there, and whatever is wrong with the target is said
// clearly and changes nothing.

#include "workstation/PgTestServer.h"
#include "workstation/TempFolder.h"
#include "workstation/TgEditChild.h"
#include "workstation/library/postgres/Postgres.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace workstation;
using namespace workstation::library;

namespace {

// What one finished run left behind: its exit status and what it printed.
struct Run {
    int status;
    std::string output;
};

// Waits for the program to end before taking its output, so the text is complete and belongs to
// the status.
Run Tgedit(const std::vector<std::string>& args)
{
    test::TgeditChild tgedit(args);
    const int status = tgedit.Wait();
    return {status, tgedit.Output()};
}

// The relations of the public schema and the version row, if any.
std::string Picture(const std::string& conninfo)
{
    PgConnection db(conninfo);
    // The names are sorted so that two pictures of an unchanged database are equal as text.
    // Without any relation string_agg gives NULL, which coalesce turns into an empty text.
    std::string picture = db.Query(
                                "SELECT coalesce(string_agg(c.relname, ',' ORDER BY c.relname), '') FROM pg_class c"
                                " JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public'")
                              .Text(0, 0);
    // to_regclass gives NULL for a table that does not exist instead of raising an error, so the
    // version is only read where there is one.
    if (db.Query("SELECT to_regclass('tgedit_library') IS NOT NULL").Bool(0, 0))
        picture += "|" + db.Query("SELECT application || ' ' || schema_version FROM tgedit_library").Text(0, 0);
    return picture;
}

}  // namespace

TEST(TgEditOnPostgres, CommandsWorkOnAServerLibraryMadeOnlyWhenAsked)
{
    TG_REQUIRE_POSTGRES();
    const auto conninfo = PgTestServer::Shared().NewDatabase();
    // Without --create an empty database is refused, and the picture below shows that no table was
    // made on the way.
    const auto refused = Tgedit({"clips", "--library", conninfo});
    EXPECT_NE(0, refused.status);
    EXPECT_NE(std::string::npos, refused.output.find("holds no media library yet")) << refused.output;
    EXPECT_EQ("", Picture(conninfo));

    const auto clips = Tgedit({"clips", "--create", "--library", conninfo});
    ASSERT_EQ(0, clips.status) << clips.output;
    // A clip's line starts with its GUID, which is 36 characters long.
    const auto guid = clips.output.substr(0, 36);
    const auto shown = Tgedit({"show", guid, "--library", conninfo});
    EXPECT_EQ(0, shown.status) << shown.output;
    // The URI form names the same library.
    const auto folder = PgTestServer::Shared().Folder().string();
    // Takes the database name from behind the last "=", so the name has to come last in the
    // connection string. The server's folder goes into the host parameter, which libpq reads as
    // the place of a Unix socket.
    const auto uri = "postgresql://tgedit@/" + conninfo.substr(conninfo.rfind('=') + 1) + "?host=" + folder;
    EXPECT_EQ(clips.output, Tgedit({"clips", "--library", uri}).output);
    const auto check = Tgedit({"check", "--library", conninfo});
    EXPECT_NE(0, check.status);
    EXPECT_NE(std::string::npos, check.output.find("is a PostgreSQL library")) << check.output;
}

TEST(TgEditOnPostgres, BadTargetsAreClearErrorsAndChangeNothing)
{
    TG_REQUIRE_POSTGRES();
    // An empty folder given as the host holds no socket, so connecting there fails as it does with
    // a stopped server.
    TempFolder noServer;
    const auto foreign = PgTestServer::Shared().NewDatabase();
    PgConnection(foreign).ExecConstant("CREATE TABLE invoices (id integer)");
    const auto newer = PgTestServer::Shared().NewDatabase();
    ASSERT_EQ(0, Tgedit({"clips", "--create", "--library", newer}).status);
    // One above the version this tgedit has just written, so the case holds after any later change
    // of the schema.
    PgConnection(newer).ExecConstant("UPDATE tgedit_library SET schema_version = schema_version + 1");
    const struct {
        const char* what;
        std::string conninfo;
        const char* says;
    } cases[] = {
        {"a wrong connection string", "host=" + noServer.Path().string() + " nosuchoption=1",
         "invalid connection option"},
        {"a server that is down", "host=" + noServer.Path().string() + " dbname=library", "cannot connect"},
        {"a database that does not exist", PgTestServer::Shared().ConnectionTo("nowhere"), "does not exist"},
        {"a database of another program", foreign, "tables of another program"},
        {"a schema newer than this tgedit", newer, "made by a newer tgedit"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // Only these two databases can be opened to take a picture; for the other targets Picture
        // itself would fail to connect.
        const bool bReachable = test.conninfo == foreign || test.conninfo == newer;
        const auto before = bReachable ? Picture(test.conninfo) : "";
        // Even --create must not add tables to a foreign database or alter a newer one.
        const auto run = Tgedit({"clips", "--create", "--library", test.conninfo});
        EXPECT_EQ(1, run.status);
        EXPECT_NE(std::string::npos, run.output.find("tgedit: cannot open the media library")) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(test.says)) << run.output;
        if (bReachable) {
            EXPECT_EQ(before, Picture(test.conninfo));
        }
    }
}
