#pragma once

// The frame of every call of the PostgreSQL store (see StoreCall.h), for its own sources only.

#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "workstation/library/ClipGuid.h"
#include "workstation/library/LibraryRules.h"
#include "workstation/library/StoreCall.h"
#include "workstation/library/postgres/PgLibraryStore.h"
#include "workstation/library/postgres/Postgres.h"

namespace workstation::library {

template <class Failed, class Body>
auto PgLibraryStore::Guarded(const Failed& failed, Body&& body) const
{
    std::lock_guard lock(m_mutex);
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
