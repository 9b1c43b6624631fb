#pragma once

// The search index of an SQLite library, over a connection of its own: searches read beside a
// desk that saves, and a rebuild takes the write lock only while it runs.

#include "workstation/search/SearchIndex.h"

#include <filesystem>
#include <memory>

namespace workstation {

class SqliteDb;

class SqliteSearchIndex final : public SearchIndex {
public:
    // The library at path must exist; throws SqliteError when it cannot be opened.
    explicit SqliteSearchIndex(const std::filesystem::path& library);
    ~SqliteSearchIndex() override;

    SearchResults Search(std::string_view typed, std::size_t limit) override;
    std::size_t Rebuild() override;

private:
    std::unique_ptr<SqliteDb> m_db;
};

}  // namespace workstation
