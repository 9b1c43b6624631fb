#pragma once

// Rules and texts that every library store shares: what a clip and an
// attribute key may be, how values are kept as bytes, how outcomes and
// refusals are worded, and when a lock's holder counts as gone.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workstation/library/EditLock.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/ProcessIdentity.h"

namespace workstation::library {

// Values are stored as UTF-16LE, which is this machine's own order: one
// copy each way, no conversion.
std::span<const std::uint8_t> Utf16LeBytes(const std::u16string& text);
// Throws LibraryError (damaged) for an odd number of bytes.
std::u16string FromUtf16LeBytes(std::span<const std::uint8_t> bytes);

// The first journal file of an SQLite library (-shm, -wal) that is marked immutable or
// append-only. Such a file cannot take SQLite's writes: a shared-memory index that cannot grow
// is touched past its end through its mapping (SIGBUS), so the library must not be written.
std::optional<std::filesystem::path> UnchangeableJournalFile(const std::filesystem::path& library);

// Throws LibraryError (invalidClip) unless the key is 1 to 256 bytes of UTF-8.
void CheckAttributeKey(const std::string& key);
// Gives a new clip its GUID (or the canonical form of the one it has) and
// throws LibraryError (invalidClip) for bad values.
void CheckNewClip(ClipInfo& info, const std::vector<ClipAttribute>& attributes);

std::string NewOwnerId();

// A holder on this machine whose process is gone, or whose machine booted since.
bool IsGoneHere(const ProcessIdentity& process, const ProcessIdentity& self);

template <class Result>
Result Answer(Outcome outcome, std::string message)
{
    Result result;
    result.outcome = outcome;
    result.message = std::move(message);
    return result;
}

std::string NotAClipGuid(std::string_view text);
std::string NoSuchClip(const std::string& guid);
std::string StorageMessage(std::string_view what, const std::string& guid, const std::exception& error);
// StorageMessage without the reason: "reading clip G failed".
std::string StorageFailure(std::string_view what, const std::string& guid);
std::string StaleCopyMessage(const std::string& guid, std::int64_t read, std::int64_t now);
std::string LeaseRanOutMessage(const std::string& guid);
// The name of a reason as the desk's page knows it ("connectionLost"); empty for none.
std::string_view FailureReasonName(FailureReason reason);
// "workstation HOST (process PID, user NAME)"
std::string DescribeLockHolder(const EditLockHolder& holder);
// Who breaks a lock, worded as DescribeLockHolder words a holder.
std::string DescribeLockBreaker(const ProcessIdentity& process, const std::string& user);

// Who saves, as a revision's history keeps it: "HOST/USER".
std::string DescribeSaver(const ProcessIdentity& process, const std::string& user);

// The login name of this process's user.
std::string CurrentUserName();

}  // namespace workstation::library
