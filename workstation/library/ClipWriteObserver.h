#pragma once

// What a library tells a component that keeps data derived from the clips' attributes in the
// same database file (the search index): every connection it opens, and every write of a clip,
// inside the transaction of that write, so the derived rows commit or roll back with the
// attributes. An exception thrown by the observer undoes the write.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace workstation::library {

class PgConnection;
struct PgStatement;
class SqliteDb;

// A write of a clip as an observer sees it: enough to follow the write without reading the clip
// back.
struct ClipWrite {
    std::string_view guid;
    std::int64_t revision = 0;  // the clip's revision once written; 0 for a new clip
    std::uint32_t videoStandard = 0;
    // The keys whose value the write added, changed or removed (none for a save that changed
    // nothing); a new clip names all of its keys.
    std::span<const std::string> changedKeys;
    // A changed key's value as written; nullptr for a removed key.
    std::function<const std::u16string*(std::string_view key)> valueOf;
};

class ClipWriteObserver {
public:
    virtual ~ClipWriteObserver() = default;

    // Once per connection, before the library uses it; may create or bring up to date the
    // observer's own tables.
    virtual void OnConnectionOpened(SqliteDb& db) = 0;

    // After a write of the clip's attributes and its revision, before the commit.
    virtual void OnClipWritten(SqliteDb& db, const ClipWrite& write) = 0;

    // The same on a PostgreSQL library, whose derived tables belong to the database rather than
    // to a connection: once as the store opens, and after each write of a clip, before the
    // commit. Statements the observer puts in alongside go to the server with the write's last
    // statement, in one round trip. An observer that keeps nothing there does nothing.
    virtual void OnPgLibraryOpened(PgConnection&) {}
    virtual void OnPgClipWritten(PgConnection&, const ClipWrite&, std::vector<PgStatement>& /*alongside*/) {}
};

}  // namespace workstation::library
