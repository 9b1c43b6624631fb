#pragma once

// The search index of an SQLite library, over the library's own connection (nothing else in
// the process may open the file): searches and rebuilds take their turn with the library's
// other calls, from any thread. Unless the library is read-only, it takes in the clips written
// since (marked by the library's trigger) before each search and, in the background, soon after
// each write.

#include "workstation/search/SearchIndex.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stop_token>
#include <string_view>
#include <thread>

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
    SqliteSearchIndex(const SqliteSearchIndex&) = delete;
    SqliteSearchIndex& operator=(const SqliteSearchIndex&) = delete;

    SearchResults Search(std::string_view typed, std::size_t limit) override;
    std::size_t Rebuild() override;

private:
    void CatchUpNow();
    void CatchUpInTheBackground(const std::stop_token& stop);

    const library::SqliteLibraryStore& m_library;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::jthread m_catchUp;
};

}  // namespace workstation::search
