#pragma once

// The media library's tables, the marks that tell a library file from any
// other SQLite file (the application id and the schema version in the
// database header), and the chain of steps that builds them.
//
// Every library, new or old, is the result of the same chain: a new file
// runs every step from the first, an older library the steps after its
// version. A change to the tables is a new step at the end of the list in
// LibrarySchema.cpp; a step is never edited once it has shipped.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace workstation::library {

class SqliteDb;

inline constexpr std::int32_t kLibraryApplicationId = 0x5447'4D4C;  // "TGML"

struct LibrarySchemaStep {
    std::int32_t version;  // the schema version once the step has run
    const char* what;      // for the migration's message
    void (*apply)(SqliteDb& db);
};

// The whole chain, in order; the last step's version is the current one.
std::span<const LibrarySchemaStep> LibrarySchemaSteps();
std::int32_t CurrentLibrarySchemaVersion();

// Builds the current tables in an empty database, in one transaction.
void CreateLibrarySchema(SqliteDb& db);

// The schema version of an SQLite file that carries the library's mark.
// Throws LibraryError: notADatabase when SQLite cannot read the file,
// notALibrary for another program's database, unsupportedVersion for a
// library made by a newer program. Reads only the header.
std::int32_t ReadLibrarySchemaVersion(SqliteDb& db);

// Reads the first row of every table and index of the library, which
// touches their root pages: enough to refuse a file whose structure is
// broken without reading the whole file. Throws LibraryError.
void CheckLibraryTables(SqliteDb& db);

// Brings a library of an older version to the current one: first a copy
// of the file as it is, made through SQLite beside it, then every later
// step, all in one transaction. Another process migrating at the same time
// is waited for. Returns the copy's path, nullopt when nothing was to do.
// Throws LibraryError.
std::optional<std::filesystem::path> MigrateLibrary(SqliteDb& db, const std::filesystem::path& path);

// SQLite's check of every page: "ok", or the first problems found. The quick check does not
// compare indexes with their tables, so a clip missing from the GUID index passes it; the
// thorough one, for a check the user asked for, catches that too.
enum class LibraryCheck { quick, thorough };
std::string CheckLibraryPages(SqliteDb& db, LibraryCheck depth);

}  // namespace workstation::library
