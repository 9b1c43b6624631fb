#pragma once

// What a library tells a component that keeps data derived from the clips' attributes in the
// same database file (the search index): every connection it opens, and every write of a clip,
// inside the transaction of that write, so the derived rows commit or roll back with the
// attributes. An exception thrown by the observer undoes the write.

#include <span>
#include <string>
#include <string_view>

namespace workstation {

class PgConnection;
class SqliteDb;

class ClipWriteObserver {
public:
    virtual ~ClipWriteObserver() = default;

    // Once per connection, before the library uses it; may create or bring up to date the
    // observer's own tables.
    virtual void OnConnectionOpened(SqliteDb& db) = 0;

    // After a write of the clip's attributes, before the commit. changedKeys names the keys
    // whose value the write added, changed or removed (none for a save that changed nothing);
    // a new clip names all of its keys.
    virtual void OnClipWritten(SqliteDb& db, std::string_view guid, std::span<const std::string> changedKeys) = 0;

    // The same on a PostgreSQL library, whose derived tables belong to the database rather than
    // to a connection: once as the store opens, and after each write of a clip (a new clip
    // naming all its keys), before the commit. An observer that keeps nothing there does nothing.
    virtual void OnPgLibraryOpened(PgConnection&) {}
    virtual void OnPgClipWritten(PgConnection&, std::string_view, std::span<const std::string>) {}
};

}  // namespace workstation
