#pragma once

// What a connection needs to read and write a library's search index: the tokenizer of the
// full-text index, and tg_search_holds(typed, primary, secondary), true when the two texts hold
// every phrase of the typed query as the full-text index would match them. Saved rows wait a
// while before the full-text index takes them in; a search looks for the query in those rows
// with the function.

namespace workstation::library {
class SqliteDb;
}  // namespace workstation::library

namespace workstation::search {

// Throws SqliteError.
void RegisterSearchFunctions(library::SqliteDb& db);

}  // namespace workstation::search
