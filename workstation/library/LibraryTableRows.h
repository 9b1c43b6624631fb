#pragma once

// The rows of a library's own tables as both stores keep them, for copying a whole library:
// each table's columns in one order, each row as the values of those columns, read in an order
// that both stores give alike (clips as they were added, attributes by clip and key bytes, the
// replaced values and broken locks as they were written).

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace workstation::library {

class PgConnection;
class SqliteDb;

// NULL, an integer, or a text or byte string.
using TableValue = std::variant<std::monostate, std::int64_t, std::string>;
using TableRow = std::vector<TableValue>;

enum class ColumnKind { integer, text, bytes, nullableBytes };

struct TableColumn {
    const char* name;
    ColumnKind kind;
    // The column of the PostgreSQL store when it is kept there in another form (a time rather
    // than milliseconds): its name, and the SQL that reads it as, and writes it from, the value
    // (%s stands for the column or the value).
    const char* pgName = nullptr;
    const char* pgRead = nullptr;
    const char* pgWrite = nullptr;
};

struct LibraryTable {
    const char* name;
    std::vector<TableColumn> columns;
    const char* sqliteOrder;
    const char* pgOrder;
};

// The tables a copy carries, parents first.
std::span<const LibraryTable> CopiedLibraryTables();

// One store's tables inside a transaction its caller holds.
class LibraryTableRows {
public:
    virtual ~LibraryTableRows() = default;
    virtual std::int64_t Count(const LibraryTable& table) = 0;
    virtual void ForEachRow(const LibraryTable& table, const std::function<void(const TableRow&)>& onRow) = 0;
    virtual void Insert(const LibraryTable& table, const std::vector<TableRow>& rows) = 0;
    // Removes every clip (with all that hangs on it) and every record of a broken lock.
    virtual void RemoveAll() = 0;
};

class SqliteTableRows final : public LibraryTableRows {
public:
    explicit SqliteTableRows(SqliteDb& db) : m_db(db) {}
    std::int64_t Count(const LibraryTable& table) override;
    void ForEachRow(const LibraryTable& table, const std::function<void(const TableRow&)>& onRow) override;
    void Insert(const LibraryTable& table, const std::vector<TableRow>& rows) override;
    void RemoveAll() override;

private:
    SqliteDb& m_db;
};

class PgTableRows final : public LibraryTableRows {
public:
    explicit PgTableRows(PgConnection& db) : m_db(db) {}
    std::int64_t Count(const LibraryTable& table) override;
    void ForEachRow(const LibraryTable& table, const std::function<void(const TableRow&)>& onRow) override;
    void Insert(const LibraryTable& table, const std::vector<TableRow>& rows) override;
    void RemoveAll() override;

private:
    PgConnection& m_db;
};

}  // namespace workstation::library
