/*
 * Copies whole tables between an SQLite library file and a PostgreSQL library by building SQL from
 * a shared table description. A row travels as a vector of values in the order of the table's
 * columns, so what one store's ForEachRow() hands out, the other's Insert() takes as it is. Where
 * a store keeps a column differently, the small helpers below change the name or the SQL
 * expression and leave the row's shape alone. Nothing here begins or commits a transaction; the
 * caller does that around the calls.
 */
#include "workstation/library/LibraryTableRows.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "workstation/library/postgres/Postgres.h"
#include "workstation/library/sqlite/Sqlite.h"

namespace workstation::library {

namespace {

using Kind = ColumnKind;

// The SQL below is made only from these names, constants of the program.
const std::array<LibraryTable, 4> kTables = {{
    {"clip",
     {{"guid", Kind::text},
      {"name", Kind::text},
      {"length_frames", Kind::integer},
      {"video_standard", Kind::integer},
      {"audio_channels", Kind::integer},
      {"media_classes", Kind::integer},
      {"revision", Kind::integer},
      {"history_from", Kind::integer},
      {"created_ms", Kind::integer},
      {"modified_ms", Kind::integer},
      {"media_file", Kind::text},
      {"start_timecode", Kind::text},
      {"timecode_rate", Kind::text},
      {"reel_name", Kind::text}},
     "rowid",
     "position"},
    {"clip_attribute",
     {{"clip_guid", Kind::text}, {"key", Kind::text}, {"value", Kind::bytes}},
     "clip_guid, key",
     "clip_guid COLLATE \"C\", key COLLATE \"C\""},
    {"clip_attribute_history",
     {{"clip_guid", Kind::text},
      {"key", Kind::text},
      {"replaced_in", Kind::integer},
      {"value", Kind::nullableBytes},
      {"replaced_ms", Kind::integer},
      {"saved_by", Kind::text}},
     "id",
     "id"},
    {"lock_break",
     {{"clip_guid", Kind::text},
      {"token", Kind::integer},
      {"holder", Kind::text},
      {"broken_by", Kind::text},
      {"broken_ms", Kind::integer, "broken_at", "(extract(epoch FROM %s) * 1000)::bigint",
       "to_timestamp(%s / 1000.0::float8)"}},
     "id",
     "id"},
}};

// Replaces the first %s alone. With "to_timestamp(%s / 1000.0::float8)" and "c4::bigint" it gives
// "to_timestamp(c4::bigint / 1000.0::float8)". A pattern must contain %s: without it find() gives
// npos and replace() throws std::out_of_range.
std::string Substituted(const char* pattern, const std::string& value)
{
    std::string text = pattern;
    const auto at = text.find("%s");
    return text.replace(at, 2, value);
}

// The name is the shared one unless the column has its own for PostgreSQL, as broken_ms has with
// broken_at.
std::string PgName(const TableColumn& column)
{
    return column.pgName ? column.pgName : column.name;
}

// A library file keeps attribute values in a table of their own, referenced by value_id.
bool InValueTable(const TableColumn& column)
{
    return column.kind == Kind::bytes || column.kind == Kind::nullableBytes;
}

// This is the name to write to. A table may have one column of a bytes kind at most, since a
// second would also become value_id.
std::string SqliteName(const TableColumn& column)
{
    return InValueTable(column) ? "value_id" : column.name;
}

// This is the expression to read with. Inside the subquery id means attribute_value's own id, even
// where the outer table has an id too. A NULL value_id matches no row, so the subquery yields NULL
// and the reader sees a missing value.
std::string SqliteRead(const TableColumn& column)
{
    return InValueTable(column) ? "(SELECT value FROM attribute_value WHERE id = value_id)" : column.name;
}

// Both the column lists and the placeholder lists are made here, so they follow the same column
// order and stay aligned. The index lets a caller number its placeholders.
std::string Joined(const LibraryTable& table, const std::function<std::string(const TableColumn&, std::size_t)>& each)
{
    std::string text;
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        text += (i ? ", " : "") + each(table.columns[i], i);
    return text;
}

// The result is a view into the string, valid while that string lives unchanged.
std::span<const std::uint8_t> BytesOf(const std::string& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

}  // namespace

std::span<const LibraryTable> CopiedLibraryTables()
{
    return kTables;
}

std::int64_t SqliteTableRows::Count(const LibraryTable& table)
{
    SqliteStatement count(m_db, std::string("SELECT count(*) FROM ") + table.name);
    return count.Step() ? count.ColumnInt(0) : 0;
}

// The columns are selected in the table's order, so a column's index in the statement is also its
// index in the row. The rows come in sqliteOrder, which has to match what pgOrder gives in the
// other store.
void SqliteTableRows::ForEachRow(const LibraryTable& table, const std::function<void(const TableRow&)>& onRow)
{
    SqliteStatement read(m_db, "SELECT " +
                                   Joined(table, [](const TableColumn& c, std::size_t) { return SqliteRead(c); }) +
                                   " FROM " + table.name + " ORDER BY " + table.sqliteOrder);
    // One row object is filled again for each record. A callback that keeps a row has to copy it.
    TableRow row(table.columns.size());
    while (read.Step()) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            const int index = static_cast<int>(i);
            switch (table.columns[i].kind) {
            case Kind::integer: row[i] = read.ColumnInt(index); break;
            case Kind::text: row[i] = read.ColumnText(index); break;
            case Kind::nullableBytes:
                // NULL becomes monostate and an empty value becomes an empty string, so the copy
                // keeps the two apart. A value that is not NULL falls through to the plain bytes
                // case.
                if (read.ColumnIsNull(index)) {
                    row[i] = std::monostate{};
                    break;
                }
                [[fallthrough]];
            case Kind::bytes: {
                const auto bytes = read.ColumnBytes(index);
                row[i] = std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                break;
            }
            }
        }
        onRow(row);
    }
}

// The value of an attribute, and of a kept one, goes into attribute_value first; the row then
// refers to it by its id (NULL for a kept value that did not exist).
void SqliteTableRows::Insert(const LibraryTable& table, const std::vector<TableRow>& rows)
{
    // For clip_attribute this gives "INSERT INTO clip_attribute (clip_guid, key, value_id) VALUES
    // (?1, ?2, ?3)".
    SqliteStatement insert(
        m_db, std::string("INSERT INTO ") + table.name + " (" +
                  Joined(table, [](const TableColumn& c, std::size_t) { return SqliteName(c); }) + ") VALUES (" +
                  Joined(table, [](const TableColumn&, std::size_t i) { return "?" + std::to_string(i + 1); }) + ")");
    // RETURNING hands back the new id in the same step that inserts the value, so no second query
    // is needed to learn it.
    SqliteStatement keep(m_db, "INSERT INTO attribute_value (value) VALUES (?1) RETURNING id");
    for (const auto& row : rows) {
        insert.Reset();
        for (std::size_t i = 0; i < row.size(); ++i) {
            // SQLite numbers parameters from 1 but result columns from 0, hence the shift that
            // ForEachRow() does not have.
            const int index = static_cast<int>(i + 1);
            const auto& value = row[i];
            if (const auto* number = std::get_if<std::int64_t>(&value)) {
                // Integers are recognised by what the value holds. Texts and byte strings are both
                // std::string, so from here on the column's kind has to decide. A NULL in a text
                // column throws std::bad_variant_access.
                insert.Bind(index, *number);
            } else if (table.columns[i].kind == Kind::text) {
                insert.Bind(index, std::get<std::string>(value));
            } else if (std::holds_alternative<std::monostate>(value)) {
                insert.BindNull(index);
            } else {
                keep.Reset();
                // The bytes are bound as a view into the caller's row, which stays in place until
                // the step below has run.
                keep.BindBlobView(1, BytesOf(std::get<std::string>(value)));
                if (!keep.Step())
                    throw SqliteError(0, "a value was not kept");
                // The id has to be read before the next keep.Reset(). Two equal values get two
                // rows in attribute_value, as nothing here looks for one already kept.
                insert.Bind(index, keep.ColumnInt(0));
            }
        }
        insert.Run();
    }
}

void SqliteTableRows::RemoveAll()
{
    // The values go last, after the rows that refer to them by value_id. The attribute tables are
    // not named, so their rows have to go with their clips.
    m_db.ExecConstant("DELETE FROM clip; DELETE FROM lock_break; DELETE FROM attribute_value;");
}

std::int64_t PgTableRows::Count(const LibraryTable& table)
{
    return m_db.Query(std::string("SELECT count(*) FROM ") + table.name).Int(0, 0);
}

// A column with a pgRead pattern is converted by the server: broken_at is selected as
// "(extract(epoch FROM broken_at) * 1000)::bigint" and arrives as whole milliseconds, the same
// integer that a library file holds.
void PgTableRows::ForEachRow(const LibraryTable& table, const std::function<void(const TableRow&)>& onRow)
{
    const auto columns = Joined(table, [](const TableColumn& c, std::size_t) {
        return c.pgRead ? Substituted(c.pgRead, PgName(c)) : PgName(c);
    });
    // The callback gets this same object for each row and has to copy what it keeps.
    TableRow values(table.columns.size());
    m_db.Stream("SELECT " + columns + " FROM " + table.name + " ORDER BY " + table.pgOrder, {},
                [&](const PgResult& row) {
                    // Stream() hands over one row at a time, so the row index is 0 throughout.
                    for (std::size_t i = 0; i < values.size(); ++i) {
                        const int index = static_cast<int>(i);
                        switch (table.columns[i].kind) {
                        case Kind::integer: values[i] = row.Int(0, index); break;
                        case Kind::text: values[i] = row.Text(0, index); break;
                        case Kind::nullableBytes:
                            if (row.IsNull(0, index)) {
                                values[i] = std::monostate{};
                                break;
                            }
                            [[fallthrough]];
                        case Kind::bytes: {
                            const auto bytes = row.BytesView(0, index);
                            values[i] = std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                            break;
                        }
                        }
                    }
                    onRow(values);
                });
}

// Rows go as one array per column, unnested in their order; integers travel as text and a NULL
// as a flag beside an empty value.
void PgTableRows::Insert(const LibraryTable& table, const std::vector<TableRow>& rows)
{
    // Without rows there is nothing to unnest, and no statement is sent.
    if (rows.empty())
        return;
    const std::size_t n = table.columns.size();
    std::string arrays, names, selected;
    PgParams params;
    // These vectors own or view the data behind the parameters and live until the query has run.
    // The outer ones get their full size here, so adding to one column never moves another's.
    std::vector<std::vector<std::string>> numbers(n);
    std::vector<std::vector<std::string_view>> texts(n), flags(n);
    std::vector<std::vector<std::span<const std::uint8_t>>> bytes(n);
    int parameter = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& column = table.columns[i];
        const auto c = "c" + std::to_string(i);
        std::string value = c;
        for (const auto& row : rows) {
            if (column.kind == Kind::integer) {
                // A value of another type than the column's kind throws here, before anything is
                // sent.
                numbers[i].push_back(std::to_string(std::get<std::int64_t>(row[i])));
            } else if (column.kind == Kind::text) {
                texts[i].push_back(std::get<std::string>(row[i]));
            } else {
                const bool bNull = std::holds_alternative<std::monostate>(row[i]);
                bytes[i].push_back(bNull ? std::span<const std::uint8_t>{} : BytesOf(std::get<std::string>(row[i])));
                if (column.kind == Kind::nullableBytes)
                    flags[i].push_back(bNull ? "n" : "v");
            }
        }
        // Placeholders are numbered as they are handed out, so each call must pair with one Add
        // call on params in the same order. In clip_attribute_history the value takes $4 and its
        // flags $5, which makes replaced_ms $6.
        const auto next = [&] { return "$" + std::to_string(++parameter); };
        if (column.kind == Kind::integer) {
            // The views are taken once the column's strings are complete. Taken while numbers[i]
            // was still growing, they could dangle when the vector moved its strings.
            texts[i].assign(numbers[i].begin(), numbers[i].end());
            params.AddTextArray(texts[i]);
            arrays += (i ? ", " : "") + next() + "::text[]";
            value = c + "::bigint";
        } else if (column.kind == Kind::text) {
            params.AddTextArray(texts[i]);
            arrays += (i ? ", " : "") + next() + "::text[]";
        } else {
            params.AddBytesArray(bytes[i]);
            arrays += (i ? ", " : "") + next() + "::bytea[]";
        }
        names += (i ? ", " : "") + c;
        // A nullable column brings a second array. For column 3 the names are c3 and f3, and the
        // selected value is "CASE WHEN f3 = 'n' THEN NULL ELSE c3 END", so an empty value flagged
        // "v" stays empty.
        if (column.kind == Kind::nullableBytes) {
            params.AddTextArray(flags[i]);
            arrays += ", " + next() + "::text[]";
            names += ", f" + std::to_string(i);
            value = "CASE WHEN f" + std::to_string(i) + " = 'n' THEN NULL ELSE " + c + " END";
        }
        // The pattern is applied last, around the cast: broken_ms goes in as
        // "to_timestamp(c4::bigint / 1000.0::float8)".
        if (column.pgWrite)
            value = Substituted(column.pgWrite, value);
        selected += (i ? ", " : "") + value;
    }
    // The ordinality column ord numbers the unnested rows from 1, and sorting by it inserts them
    // in the caller's order. The position and id columns that pgOrder reads by are not written
    // here, so the order of insertion is what has to carry over.
    m_db.Query(std::string("INSERT INTO ") + table.name + " (" +
                   Joined(table, [](const TableColumn& c, std::size_t) { return PgName(c); }) + ") SELECT " + selected +
                   " FROM unnest(" + arrays + ") WITH ORDINALITY AS r(" + names + ", ord) ORDER BY ord",
               params);
}

void PgTableRows::RemoveAll()
{
    // There is no value table to empty, because this store keeps attribute values in the attribute
    // rows themselves.
    m_db.ExecConstant("DELETE FROM clip; DELETE FROM lock_break;");
}

}  // namespace workstation::library
