#pragma once

// The rows of a PostgreSQL library's index that may hold a query, read from its posting lists
// with no visit to the rows themselves, and the clips marked by saves since they were indexed,
// all in the caller's snapshot.

#include "workstation/search/SearchQuery.h"

#include <cstdint>
#include <string>
#include <vector>

namespace workstation::library {
class PgConnection;
}  // namespace workstation::library

namespace workstation::search {

struct PgSearchCandidates {
    std::vector<std::string> marked;  // clips whose rows are out of date
    // So many rows that walking them in library order finds the first hits sooner than listing
    // them all; ids is then empty.
    bool many = false;
    // True when every row listed holds the query; otherwise the phrases' needles decide.
    bool exact = false;
    std::vector<std::int64_t> ids;  // ascending
};

// Throws PgError, and std::runtime_error for a damaged bucket.
PgSearchCandidates FindPgSearchCandidates(library::PgConnection& db, const SearchQuery& query);

}  // namespace workstation::search
