#pragma once

// Runs a library test once on each store: an SQLite file in a fresh folder
// and a fresh database of the test program's PostgreSQL server.
//
//   class MyTest : public LibraryStoreFixture {};
//   TG_ON_EVERY_STORE(MyTest);
//   TEST_P(MyTest, ...) { auto library = Open(); ... }

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "workstation/PgTestServer.h"
#include "workstation/TempFolder.h"
#include "workstation/library/OpenLibraryStore.h"
#include "workstation/library/postgres/Postgres.h"
#include "workstation/library/sqlite/Sqlite.h"

enum class StoreKind { sqlite, postgresql };

class LibraryStoreFixture : public testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        if (GetParam() == StoreKind::postgresql) {
            TG_REQUIRE_POSTGRES();
            m_location = PgTestServer::Shared().NewDatabase();
        } else {
            m_location = (m_folder / "lib.db").string();
        }
    }

    bool OnPostgres() const { return GetParam() == StoreKind::postgresql; }
    // Another open of the same library: another workstation, or a reopen.
    std::unique_ptr<workstation::library::LibraryStore> Open(const workstation::library::DemoSeed& seed = {},
                                                             workstation::library::LibraryOptions options = {}) const
    {
        return workstation::library::OpenLibraryStore(m_location, seed, std::move(options));
    }

    // From now on every write of the log attribute fails with the message
    // "disk full", as a store that runs out of room would.
    void BreakLogWrites() const
    {
        if (OnPostgres()) {
            workstation::library::PgConnection(m_location)
                .ExecConstant(
                    "CREATE FUNCTION fail_log() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                    " IF NEW.key = '9F3EABF9-D67A-4B89-9678-416DE39BF8D3' THEN RAISE EXCEPTION 'disk full'; END IF;"
                    " RETURN NEW; END $$;"
                    "CREATE TRIGGER fail_log BEFORE INSERT OR UPDATE ON clip_attribute"
                    " FOR EACH ROW EXECUTE FUNCTION fail_log();");
        } else {
            workstation::library::SqliteDb(m_location, workstation::library::SqliteDb::Mode::openExisting)
                .ExecConstant(
                    "CREATE TRIGGER fail_log_insert BEFORE INSERT ON clip_attribute"
                    " WHEN NEW.key = '9F3EABF9-D67A-4B89-9678-416DE39BF8D3' BEGIN SELECT RAISE(ABORT, 'disk full'); "
                    "END;"
                    "CREATE TRIGGER fail_log_update BEFORE UPDATE ON clip_attribute"
                    " WHEN NEW.key = '9F3EABF9-D67A-4B89-9678-416DE39BF8D3' BEGIN SELECT RAISE(ABORT, 'disk full'); "
                    "END;");
        }
    }

    void MendLogWrites() const
    {
        if (OnPostgres())
            workstation::library::PgConnection(m_location).ExecConstant("DROP TRIGGER fail_log ON clip_attribute");
        else
            workstation::library::SqliteDb(m_location, workstation::library::SqliteDb::Mode::openExisting)
                .ExecConstant("DROP TRIGGER fail_log_insert; DROP TRIGGER fail_log_update;");
    }

    TempFolder m_folder;
    std::string m_location;
};

inline std::string StoreName(const testing::TestParamInfo<StoreKind>& info)
{
    return info.param == StoreKind::postgresql ? "PostgreSQL" : "SQLite";
}

#define TG_ON_EVERY_STORE(Suite) \
    INSTANTIATE_TEST_SUITE_P(Stores, Suite, ::testing::Values(StoreKind::sqlite, StoreKind::postgresql), StoreName)
