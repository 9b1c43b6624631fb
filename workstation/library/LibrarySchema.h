#pragma once

// The media library's tables, and the marks that tell a library file from
// any other SQLite file: the application id and the schema version in the
// database header.

#include <cstdint>

namespace workstation {

class SqliteDb;

inline constexpr std::int32_t kLibraryApplicationId = 0x5447'4D4C;  // "TGML"
inline constexpr std::int32_t kLibrarySchemaVersion = 1;

// Creates the tables in an empty database and marks it.
void CreateLibrarySchema(SqliteDb& db);

// Throws MediaLibraryError unless db is an intact library of this schema.
// Reads only.
void CheckLibrarySchema(SqliteDb& db);

}  // namespace workstation
