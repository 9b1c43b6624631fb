#pragma once

// The search index of whichever store keeps the library.

#include "workstation/search/SearchIndex.h"

#include <memory>

namespace workstation::library {
class LibraryStore;
}  // namespace workstation::library

namespace workstation::search {

// A library file's index shares the library's connection, a PostgreSQL library's has its own;
// either borrows the library, which must outlive it. Throws SqliteError or PgError.
std::unique_ptr<SearchIndex> OpenSearchIndex(const library::LibraryStore& library);

}  // namespace workstation::search
