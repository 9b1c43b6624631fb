/*
 * Defines the two wrappers that store calls run in: GuardedClip settles the clip's GUID and passes
 * on to Guarded, which holds the mutex while the body uses the connection.
 */
#pragma once

// The frame of every call of the SQLite store (see StoreCall.h), for its own sources only.

#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "workstation/library/ClipGuid.h"
#include "workstation/library/LibraryRules.h"
#include "workstation/library/StoreCall.h"
#include "workstation/library/sqlite/Sqlite.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

namespace workstation::library {

template <class Failed, class Body>
auto SqliteLibraryStore::Guarded(const Failed& failed, Body&& body) const
{
    // Not recursive: a body must not call another guarded method of the same store.
    std::lock_guard lock(m_mutex);
    return RunStoreCall<SqliteError>(failed, [&] {
        // Inside RunStoreCall, so its SqliteError is handled like one from the body.
        CheckJournalFiles();
        return body();
    });
}

template <class Body>
auto SqliteLibraryStore::GuardedClip(std::string_view guid, std::string_view doing, Body&& body) const
{
    using Result = decltype(body(std::declval<const std::string&>()));
    // Done before locking, so malformed text never waits for the connection.
    const auto canonical = NormalizeClipGuid(guid);
    if (!canonical)
        return NotAClip<Result>(guid);
    return Guarded([&] { return StorageFailure(doing, *canonical); }, [&]() -> Result { return body(*canonical); });
}

}  // namespace workstation::library
