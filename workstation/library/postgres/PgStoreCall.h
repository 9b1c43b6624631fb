#pragma once

// The frame of every call of the PostgreSQL store (see StoreCall.h), for its own sources only.

#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "workstation/library/ClipGuid.h"
#include "workstation/library/LibraryRules.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/StoreCall.h"
#include "workstation/library/postgres/PgLibraryStore.h"
#include "workstation/library/postgres/Postgres.h"

namespace workstation::library {

// The words a user reads for a failure of the server: a connection that failed, or a server that
// is shutting down, crashed or is a standby now, is a library out of reach.
inline FailureReason StoreFailureReason(const PgError& error)
{
    const auto& code = error.SqlState();
    if (error.Is(PgSqlState::connection) || error.Is(PgSqlState::readOnlyTransaction) || code.starts_with("08") ||
        code.starts_with("57P"))
        return FailureReason::connectionLost;
    if (error.Is(PgSqlState::diskFull))
        return FailureReason::diskFull;
    if (error.Is(PgSqlState::lockNotAvailable))
        return FailureReason::busy;
    return FailureReason::storage;
}

template <class Failed, class Body>
auto PgLibraryStore::Guarded(const Failed& failed, Body&& body) const
{
    std::lock_guard lock(m_mutex);
    NoticeClosedConnection();
    return RunStoreCall<PgError>(failed, std::forward<Body>(body));
}

template <class Body>
auto PgLibraryStore::GuardedClip(std::string_view guid, std::string_view doing, Body&& body) const
{
    using Result = decltype(body(std::declval<const std::string&>()));
    const auto canonical = NormalizeClipGuid(guid);
    if (!canonical)
        return NotAClip<Result>(guid);
    return Guarded([&] { return StorageFailure(doing, *canonical); }, [&]() -> Result { return body(*canonical); });
}

}  // namespace workstation::library
