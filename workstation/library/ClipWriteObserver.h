#pragma once

// What a library tells a component that keeps data derived from the clips' attributes in the
// same database file (the search index): every connection it opens, and every write of a clip,
// inside the transaction of that write, so the derived rows commit or roll back with the
// attributes. An exception thrown by the observer undoes the write.

#include <string_view>

namespace workstation {

class SqliteDb;

class ClipWriteObserver {
public:
    virtual ~ClipWriteObserver() = default;

    // Once per connection, before the library uses it; may create or bring up to date the
    // observer's own tables.
    virtual void OnConnectionOpened(SqliteDb& db) = 0;

    // After the attributes of the clip were added, changed or removed, before the commit.
    virtual void OnClipWritten(SqliteDb& db, std::string_view guid) = 0;
};

}  // namespace workstation
