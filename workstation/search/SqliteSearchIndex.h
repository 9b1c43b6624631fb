#pragma once

// The search index of an SQLite library, over the library's own connection (nothing else in
// the process may open the file): searches and rebuilds take their turn with the library's
// other calls, from any thread.

#include <cstddef>
#include <string_view>
#include "workstation/search/SearchIndex.h"

namespace workstation::library {
class SqliteLibraryStore;
}  // namespace workstation::library

namespace workstation::search {

class SqliteSearchIndex final : public SearchIndex {
public:
    // Borrows the library, which must outlive the index. A library opened without the
    // search indexer gets the tokenizer now, and its index brought up to date unless it is
    // read-only. Throws SqliteError.
    explicit SqliteSearchIndex(const library::SqliteLibraryStore& library);

    SearchResults Search(std::string_view typed, std::size_t limit) override;
    std::size_t Rebuild() override;

private:
    const library::SqliteLibraryStore& m_library;
};

}  // namespace workstation::search
