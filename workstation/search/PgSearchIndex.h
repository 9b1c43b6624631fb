#pragma once

// The search index of a PostgreSQL library, on a connection of its own: searches may come from
// any thread and are taken one at a time. Opening it builds or brings up to date the index's
// tables, for a library that was written without the indexer.

#include "workstation/search/SearchIndex.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace workstation::library {
class PgConnection;
}  // namespace workstation::library

namespace workstation::search {

class PgSearchIndex final : public SearchIndex {
public:
    // conninfo: the library's connection string or URI. Throws PgError.
    explicit PgSearchIndex(const std::string& conninfo);
    ~PgSearchIndex() override;

    SearchResults Search(std::string_view typed, std::size_t limit) override;
    std::size_t Rebuild() override;

private:
    SearchResults SearchNow(std::string_view typed, std::size_t limit);

    std::mutex m_mutex;
    std::unique_ptr<library::PgConnection> m_db;
};

}  // namespace workstation::search
