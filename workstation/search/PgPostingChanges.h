#pragma once

// What indexing clips changes in the PostgreSQL index's posting lists: the rows it removed and
// added, each under every key of its texts, gathered over any number of clips and then written
// as one rewrite of each bucket they touch.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace workstation::library {
class PgConnection;
}  // namespace workstation::library

namespace workstation::search {

class PgPostingChanges {
public:
    PgPostingChanges() = default;
    // Keeps only the buckets of one part of parts, split by the buckets' names, for a build of
    // all the lists in passes that each hold one part.
    PgPostingChanges(std::size_t part, std::size_t parts) : m_part(part), m_parts(parts) {}

    // A row by its id and its texts' spaced tokens.
    void Add(std::int64_t id, std::string_view primaryTokens, std::string_view secondaryTokens);
    void Remove(std::int64_t id, std::string_view primaryTokens, std::string_view secondaryTokens);

    // Rewrites the buckets, inside the caller's transaction. Writers of the index take turns, so
    // no other rewrite of the same buckets runs meanwhile. Throws PgError.
    void ApplyTo(library::PgConnection& db) const;

private:
    struct Change {
        std::vector<std::int64_t> added, removed;
    };
    void Note(std::int64_t id, std::string_view primaryTokens, std::string_view secondaryTokens, bool added);

    std::size_t m_part = 0, m_parts = 1;
    std::map<std::string, std::map<std::string, Change, std::less<>>, std::less<>> m_buckets;  // bucket, next token
};

}  // namespace workstation::search
