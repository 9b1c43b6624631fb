// `tgedit mos` killed while it writes a running order from roCreate: after its restart the
// running order is not there at all, on a library file and on PostgreSQL, and the NCS's next
// roCreate of it is kept whole.
//
// A trigger the test adds to the library holds the device inside its transaction, after the
// running order's row and its stories are written and while its first item is, so the kill
// lands there every time and not by luck of timing.

#include "workstation/TgEditChild.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <regex>

#include "MosWire.h"
#include "workstation/PgTestServer.h"
#include "workstation/TempFolder.h"
#include "workstation/library/ClipDocuments.h"
#include "workstation/library/postgres/PgLibraryStore.h"
#include "workstation/library/sqlite/Sqlite.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

using namespace std::chrono_literals;
using namespace workstation;
using namespace workstation::library;

namespace {

const std::regex kListening(R"(listening on 127\.0\.0\.1: lower port (\d+), upper (\d+), query (\d+))");

std::string Message(int id, const std::string& body)
{
    return "<mos><mosID>TGEDIT.MOS</mosID><ncsID>NCS.TEST</ncsID><messageID>" + std::to_string(id) + "</messageID>" +
           body + "</mos>";
}

// A bulletin of ten stories, each with two items on the clip.
std::string Bulletin(const std::string& clip)
{
    std::string xml = "<roCreate><roID>RO-1800</roID><roSlug>18点新闻</roSlug>";
    for (int s = 0; s < 10; ++s) {
        xml += "<story><storyID>S-" + std::to_string(s) + "</storyID><storySlug>第" + std::to_string(s + 1) +
               "条</storySlug>";
        for (int i = 0; i < 2; ++i)
            xml += "<item><itemID>I-" + std::to_string(s) + "-" + std::to_string(i) + "</itemID><objID>" + clip +
                   "</objID><mosID>TGEDIT.MOS</mosID><itemEdStart>250</itemEdStart><itemEdDur>500</itemEdDur></item>";
        xml += "</story>";
    }
    return xml + "</roCreate>";
}

// The library under test on one store: made with the demo clips, held up inside a running
// order's transaction until told otherwise, and its mos_* rows counted.
class KilledLibrary {
public:
    virtual ~KilledLibrary() = default;
    virtual std::string Argument() const = 0;  // for --library
    virtual std::string AClip() const = 0;
    virtual void HoldInsideTransactions() = 0;
    virtual bool HeldInsideTransaction() = 0;
    virtual void AfterKill() = 0;  // the dead device's transaction gone, the hold taken away
    virtual std::int64_t Rows(const char* table) = 0;
    virtual std::string Check() { return "ok"; }
};

class SqliteKilledLibrary final : public KilledLibrary {
public:
    SqliteKilledLibrary() : m_path(m_folder / "library.db")
    {
        SqliteLibraryStore library(m_path, DemoLibraryClips);
        m_clip = library.ListClips().at(1).guid;
    }
    std::string Argument() const override { return m_path.string(); }
    std::string AClip() const override { return m_clip; }

    void HoldInsideTransactions() override
    {
        // A cross join of a few thousand rows: minutes of work for the item's insert.
        Db().ExecConstant(
            "CREATE TABLE hold_rows (n INTEGER);"
            "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 3000)"
            " INSERT INTO hold_rows SELECT n FROM c;"
            "CREATE TRIGGER hold_item AFTER INSERT ON mos_item BEGIN"
            " SELECT count(*) FROM hold_rows a, hold_rows b, hold_rows c; END;");
    }

    // The device holds the file's write lock: another writer is refused at once.
    bool HeldInsideTransaction() override
    {
        SqliteDb& db = Db();
        db.SetBusyTimeout(0);
        if (sqlite3_exec(db.Handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_BUSY)
            return true;
        sqlite3_exec(db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }

    void AfterKill() override
    {
        Db().SetBusyTimeout(5000);
        Db().ExecConstant("DROP TRIGGER hold_item; DROP TABLE hold_rows;");
    }

    std::int64_t Rows(const char* table) override
    {
        SqliteStatement count(Db(), (std::string("SELECT count(*) FROM ") + table).c_str());
        return count.Step() ? count.ColumnInt(0) : -1;
    }

    std::string Check() override
    {
        SqliteStatement check(Db(), "PRAGMA integrity_check");
        return check.Step() ? check.ColumnText(0) : "no answer";
    }

private:
    SqliteDb& Db()
    {
        if (!m_db)
            m_db = std::make_unique<SqliteDb>(m_path, SqliteDb::Mode::openExisting);
        return *m_db;
    }

    TempFolder m_folder;
    std::filesystem::path m_path;
    std::string m_clip;
    std::unique_ptr<SqliteDb> m_db;
};

class PgKilledLibrary final : public KilledLibrary {
public:
    PgKilledLibrary() : m_conninfo(PgTestServer::Shared().NewDatabase())
    {
        PgLibraryStore library(m_conninfo, DemoLibraryClips);
        m_clip = library.ListClips().at(1).guid;
        m_db = std::make_unique<PgConnection>(m_conninfo);
    }
    std::string Argument() const override { return m_conninfo; }
    std::string AClip() const override { return m_clip; }

    void HoldInsideTransactions() override
    {
        // The server looks for a vanished client while a statement runs, as a newsroom's
        // server would be set to; the name is the test server's own.
        const std::string database = m_conninfo.substr(m_conninfo.rfind('=') + 1);
        m_db->Query("ALTER DATABASE " + database + " SET client_connection_check_interval = '100ms'");
        m_db->ExecConstant(
            "CREATE FUNCTION hold_item() RETURNS trigger LANGUAGE plpgsql AS"
            " $$ BEGIN PERFORM pg_sleep(600); RETURN NEW; END $$;"
            "CREATE TRIGGER hold_item AFTER INSERT ON mos_item FOR EACH ROW EXECUTE FUNCTION hold_item();");
    }

    bool HeldInsideTransaction() override { return Sleepers() > 0; }

    void AfterKill() override
    {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (Sleepers() > 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(50ms);
        ASSERT_EQ(0, Sleepers()) << "the killed device's transaction is still open on the server";
        m_db->ExecConstant("DROP TRIGGER hold_item ON mos_item; DROP FUNCTION hold_item();");
    }

    std::int64_t Rows(const char* table) override
    {
        return m_db->Query(std::string("SELECT count(*) FROM ") + table).Int(0, 0);
    }

private:
    std::int64_t Sleepers()
    {
        return m_db
            ->Query(
                "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
                " AND wait_event = 'PgSleep' AND xact_start IS NOT NULL")
            .Int(0, 0);
    }

    std::string m_conninfo;
    std::string m_clip;
    std::unique_ptr<PgConnection> m_db;
};

// tgedit mos on the library, its upper port where the running orders come.
class Device {
public:
    Device(const std::string& library, const moswire::NcsPorts& ncs)
        : m_child({"mos", "--library", library, "--mos-id", "TGEDIT.MOS", "--ncs-id", "NCS.TEST", "--ncs",
                   "127.0.0.1:" + std::to_string(ncs.LowerPort()), "--ncs-upper", std::to_string(ncs.UpperPort()),
                   "--lower-port", "0", "--upper-port", "0", "--query-port", "0"})
    {
        const std::smatch ports = m_child.WaitFor(kListening);
        if (!ports.empty())
            m_upper = std::stoi(ports[2]);
    }
    int Upper() const { return m_upper; }
    test::TgeditChild& Child() { return m_child; }

private:
    test::TgeditChild m_child;
    int m_upper = 0;
};

std::string RoStatus(const std::optional<std::string>& answer)
{
    const auto status = answer ? moswire::Find(*answer, "roStatus") : std::nullopt;
    return status ? status->Trimmed() : "(no roStatus in " + answer.value_or("no answer") + ")";
}

class MosDeviceKilled : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            TG_REQUIRE_POSTGRES();
            m_library = std::make_unique<PgKilledLibrary>();
        } else {
            m_library = std::make_unique<SqliteKilledLibrary>();
        }
    }

    std::unique_ptr<KilledLibrary> m_library;
    moswire::NcsPorts m_ncs;
};

}  // namespace

TEST_P(MosDeviceKilled, DuringRoCreateLeavesNoHalfRunningOrder)
{
    KilledLibrary& library = *m_library;
    const std::string clip = library.AClip();
    library.HoldInsideTransactions();
    {
        Device device(library.Argument(), m_ncs);
        ASSERT_NE(0, device.Upper()) << device.Child().Output();
        moswire::Client ncs(device.Upper());
        ASSERT_TRUE(ncs.SendText(Message(1, Bulletin(clip))));
        // Inside the transaction, and staying there: no answer comes while it is held.
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!library.HeldInsideTransaction() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(library.HeldInsideTransaction()) << device.Child().Output();
        EXPECT_FALSE(ncs.Read(300ms)) << "the device answered the roCreate it is still writing";
        ASSERT_TRUE(library.HeldInsideTransaction());
        device.Child().Signal(SIGKILL);
        EXPECT_EQ(128 + SIGKILL, device.Child().Wait());
    }
    library.AfterKill();
    for (const char* table : {"mos_running_order", "mos_story", "mos_item"})
        EXPECT_EQ(0, library.Rows(table)) << table;
    EXPECT_EQ("ok", library.Check());

    // Restarted, the device knows no such running order, and takes the NCS's roCreate whole.
    Device device(library.Argument(), m_ncs);
    ASSERT_NE(0, device.Upper()) << device.Child().Output();
    moswire::Client ncs(device.Upper());
    ASSERT_TRUE(ncs.SendText(Message(2, "<roReq><roID>RO-1800</roID></roReq>")));
    EXPECT_EQ("NACK: no running order RO-1800", RoStatus(ncs.Read(10s)));
    ASSERT_TRUE(ncs.SendText(Message(3, Bulletin(clip))));
    EXPECT_EQ("OK", RoStatus(ncs.Read(10s)));
    EXPECT_EQ(1, library.Rows("mos_running_order"));
    EXPECT_EQ(10, library.Rows("mos_story"));
    EXPECT_EQ(20, library.Rows("mos_item"));
}

INSTANTIATE_TEST_SUITE_P(Stores, MosDeviceKilled, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });
