/*
 * Holds checks, conversions and message texts as free functions that keep no state between calls.
 * CheckNewClip is the gate for a new clip: it settles the GUID, then checks the clip's values and
 * hands each key to CheckAttributeKey, throwing at the first bad one. Byte conversion relies on
 * the machine's byte order, fixed at compile time. The wording functions build on one another, so
 * a changed phrase in one shows in those that call it.
 */
#include "workstation/library/LibraryRules.h"

#include <fcntl.h>
#include <linux/stat.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "workstation/library/ClipGuid.h"
#include "workstation/library/EditLock.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/ProcessIdentity.h"
#include "workstation/text/Utf8.h"

namespace workstation::library {

using Kind = LibraryError::Kind;

// Utf16LeBytes and FromUtf16LeBytes take code units as they lie in memory; on a big-endian machine
// they would swap the bytes of every stored value.
static_assert(std::endian::native == std::endian::little, "attribute values are stored as UTF-16LE");

// The result is a view into text, two bytes per code unit, and must not outlive it or a change to
// it.
std::span<const std::uint8_t> Utf16LeBytes(const std::u16string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size() * sizeof(char16_t)};
}

std::u16string FromUtf16LeBytes(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() % 2 != 0)
        throw LibraryError(Kind::damaged, "an attribute value in the library has an odd number of bytes");
    std::u16string text(bytes.size() / 2, u'\0');
    // Copying, unlike a cast, needs no alignment of the source bytes. An empty span may hold a
    // null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty())
        std::memcpy(text.data(), bytes.data(), bytes.size());
    return text;
}

// statx reads the flags without opening the file, so it never disturbs the locks SQLite holds.
std::optional<std::filesystem::path> UnchangeableJournalFile(const std::filesystem::path& library)
{
    for (const char* suffix : {"-shm", "-wal"}) {
        const std::filesystem::path file = library.string() + suffix;
        struct statx info {};
        // A file that cannot be examined, such as a journal that does not exist now, is passed
        // over.
        if (statx(AT_FDCWD, file.c_str(), AT_STATX_SYNC_AS_STAT, STATX_TYPE, &info) != 0)
            continue;
        const auto flags = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
        // The mask tells which attributes the file system reports at all, so a flag counts only
        // when it is both supported and set.
        if (info.stx_attributes_mask & info.stx_attributes & flags)
            return file;
    }
    return std::nullopt;
}

namespace {

constexpr size_t kMaxNameBytes = 1024;
constexpr size_t kMaxKeyBytes = 256;

// Subtracting 1 flips the lowest set bit and the zeros below it: 8 & 7 is 0, while 12 & 11 leaves
// 8. Zero would pass that test, so it is ruled out first.
bool IsSingleBit(std::uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

}  // namespace

std::string NewOwnerId()
{
    // A GUID's randomness is enough to keep owners apart.
    return NewClipGuid();
}

void CheckAttributeKey(const std::string& key)
{
    if (key.empty() || key.size() > kMaxKeyBytes || !text::IsValidUtf8(key))
        throw LibraryError(Kind::invalidClip, "an attribute key must be 1 to 256 bytes of UTF-8 text");
}

bool IsGoneHere(const ProcessIdentity& process, const ProcessIdentity& self)
{
    if (process.hostName != self.hostName)
        return false;  // nothing to judge it by
    // After another boot no process of the earlier one can be left, so the pid need not be looked
    // up. Otherwise the start ticks go with the pid, because a pid can be used again. Only a state
    // of gone counts; any other keeps the holder.
    return process.bootId != self.bootId || LocalProcessState(process.pid, process.startTicks) == ProcessState::gone;
}

std::string NotAClipGuid(std::string_view text)
{
    return "\"" + std::string(text) + "\" is not a clip GUID";
}

std::string NoSuchClip(const std::string& guid)
{
    return "the library holds no clip " + guid;
}

std::string StorageMessage(std::string_view what, const std::string& guid, const std::exception& error)
{
    return StorageFailure(what, guid) + ": " + error.what();
}

std::string StorageFailure(std::string_view what, const std::string& guid)
{
    return std::string(what) + " clip " + guid + " failed";
}

std::string StaleCopyMessage(const std::string& guid, std::int64_t read, std::int64_t now)
{
    return "clip " + guid + " was saved elsewhere since this workstation read it (revision " + std::to_string(read) +
           ", now " + std::to_string(now) + "); reload the clip, then make the changes again";
}

std::string_view FailureReasonName(FailureReason reason)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a reason is added. none leaves the switch and gets the empty name.
    switch (reason) {
    case FailureReason::none: break;
    case FailureReason::connectionLost: return "connectionLost";
    case FailureReason::outcomeUnknown: return "outcomeUnknown";
    case FailureReason::diskFull: return "diskFull";
    case FailureReason::staleCopy: return "staleCopy";
    case FailureReason::otherHolder: return "otherHolder";
    case FailureReason::lockLost: return "lockLost";
    case FailureReason::busy: return "busy";
    case FailureReason::storage: return "storage";
    }
    return {};
}

std::string LeaseRanOutMessage(const std::string& guid)
{
    return "the edit lock of this workstation on clip " + guid +
           " ran out before the save; nothing was written;"
           " take the clip again, then save";
}

std::string DescribeLockHolder(const EditLockHolder& holder)
{
    std::string text = "workstation " + holder.process.hostName + " (process " + std::to_string(holder.process.pid);
    if (!holder.user.empty())
        text += ", user " + holder.user;
    return text + ")";
}

std::string DescribeSaver(const ProcessIdentity& process, const std::string& user)
{
    return process.hostName + "/" + user;
}

std::string DescribeLockBreaker(const ProcessIdentity& process, const std::string& user)
{
    // Only the process and user are filled in, as DescribeLockHolder reads nothing else.
    EditLockHolder breaker;
    breaker.process = process;
    breaker.user = user;
    return DescribeLockHolder(breaker);
}

std::string CurrentUserName()
{
    // An unset or empty USER falls through to the account entry of the effective user, and without
    // an entry to a text such as "user 1000".
    if (const char* user = std::getenv("USER"); user && *user)
        return user;
    if (const passwd* entry = getpwuid(geteuid()))
        return entry->pw_name;
    return "user " + std::to_string(geteuid());
}

// Changes info.guid before the other checks run, so a caller that catches the error may find a
// GUID filled in or respelled.
void CheckNewClip(ClipInfo& info, const std::vector<ClipAttribute>& attributes)
{
    if (info.guid.empty()) {
        info.guid = NewClipGuid();
    } else {
        auto canonical = NormalizeClipGuid(info.guid);
        if (!canonical)
            throw LibraryError(Kind::invalidClip, "\"" + info.guid + "\" is not a clip GUID");
        info.guid = *canonical;
    }
    if (info.name.empty() || info.name.size() > kMaxNameBytes || !text::IsValidUtf8(info.name))
        throw LibraryError(Kind::invalidClip, "a clip name must be 1 to 1024 bytes of UTF-8 text");
    if (!IsSingleBit(info.videoStandard))
        throw LibraryError(Kind::invalidClip,
                           "a clip's video standard must be a single flag, not " + std::to_string(info.videoStandard));
    // These may be empty, unlike the name; the limit counts bytes, not characters.
    for (const std::string* text : {&info.startTimecode, &info.timecodeRate, &info.reelName})
        if (text->size() > kMaxNameBytes || !text::IsValidUtf8(*text))
            throw LibraryError(Kind::invalidClip,
                               "a clip's start timecode, its rate and its reel name must be at most 1024 bytes of "
                               "UTF-8 text");
    for (const auto& attribute : attributes)
        CheckAttributeKey(attribute.key);
}

}  // namespace workstation::library
