#pragma once

// What every media library offers, whichever store keeps it: an SQLite
// file on one machine (SqliteLibraryStore) or a database on a PostgreSQL server
// for a newsroom (PgLibraryStore). OpenLibraryStore picks one from the
// text the user gives.
//
// Reading and adding clips throw LibraryError on failure. Locking and
// saving never throw: they answer with an outcome and a message, as the
// clip service passes them on as result codes.
//
// Edit locks: AcquireLock takes the right to update a clip and hands the
// holder a fencing token, a number that grows with every grant; renewing
// keeps it. A save writes only while the holder's token is still the
// clip's current one and its lease has not run out, in the same
// transaction as that check; otherwise it writes nothing and is refused. So
// a holder that was paused past its lease and wakes can never overwrite the
// work of the editor who took the clip over.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "workstation/library/ClipWriteObserver.h"
#include "workstation/library/EditLock.h"
#include "workstation/library/LibraryWatch.h"
#include "workstation/library/MediaJob.h"
#include "workstation/library/ProcessIdentity.h"

namespace workstation::library {

class LibraryTableRows;
class PgLibraryStore;
class SqliteLibraryStore;

struct ClipInfo {
    std::string guid;  // canonical GUID text; empty in AddClip for a new one
    std::string name;  // UTF-8
    std::uint32_t lengthFrames = 0;
    std::uint32_t videoStandard = 0;  // a single-bit video standard flag
    std::uint32_t audioChannels = 0;
    std::uint32_t mediaClasses = 0;  // bitmask of clip classes (1, 4, 8, ...)
    std::int64_t revision = 0;       // number of saves so far
    std::int64_t modifiedMs = 0;     // wall clock of the last change
    std::string mediaFile;           // the media file's path; empty for a clip without media
    // The timecode the camera gave the clip's first frame, as the file writes it ("10:00:00:00",
    // "01:00:00;00"); empty when the file gives none that can be trusted. It counts at
    // timecodeRate ("25", "30000/1001"), which may differ from the clip's standard: then it is
    // kept for the record and not applied (SourceTimecode.h).
    std::string startTimecode;
    std::string timecodeRate;
    std::string reelName;  // the reel or tape the file names; empty when it names none
};

// One save of a clip as the history remembers it.
struct ClipSave {
    std::int64_t revision = 0;  // the revision the save made
    std::int64_t savedMs = 0;
    std::vector<std::string> changedKeys;  // keys whose value it changed, added or removed
    std::string savedBy;                   // "HOST/USER" of the workstation; "" for saves of older libraries
};

struct ClipHistory {
    std::int64_t revision = 0;          // the clip's revision now
    std::int64_t oldestRestorable = 0;  // revisions from here to now can be rebuilt
    std::vector<ClipSave> saves;        // newest first
};

// A reserved attribute string: a key (UTF-8, usually a GUID text) and a
// UTF-16 value kept code unit for code unit (any unit, NUL and lone
// surrogates included).
struct ClipAttribute {
    std::string key;
    std::u16string value;
};
using ClipAttributes = std::map<std::string, std::u16string>;

// A ClipWrite's valueOf over the attributes a new clip is made with (a later one of a key wins,
// as in a save), or over values read back; the attributes must outlive it.
inline std::function<const std::u16string*(std::string_view)> ValueOfAttributes(
    const std::vector<ClipAttribute>& attributes)
{
    return [&attributes](std::string_view key) -> const std::u16string* {
        for (auto at = attributes.rbegin(); at != attributes.rend(); ++at)
            if (at->key == key)
                return &at->value;
        return nullptr;
    };
}
inline std::function<const std::u16string*(std::string_view)> ValueOfAttributes(const ClipAttributes& attributes)
{
    return [&attributes](std::string_view key) -> const std::u16string* {
        const auto found = attributes.find(std::string(key));
        return found == attributes.end() ? nullptr : &found->second;
    };
}

// A clip as a seed creates it, with its attributes.
struct ClipRecord {
    ClipInfo info;
    std::vector<ClipAttribute> attributes;
};
using DemoSeed = std::function<std::vector<ClipRecord>()>;

struct LibraryOptions {
    // How long a call waits for a library that another connection keeps busy before it fails.
    std::chrono::milliseconds busyWait{5000};
    std::chrono::milliseconds lockLease{30000};
    // How long an announcement of unsaved edits holds without a refresh (EditingRefresh).
    std::chrono::milliseconds editingExpiry{30000};
    std::string ownerId;          // empty: a random id for this open library
    bool createIfMissing = true;  // false: a missing library is an error
    bool allowReadOnly = false;   // a library that cannot be written opens read-only
    int historyDepth = 20;        // replaced values kept per clip attribute
    // The wall clock a store on this machine reads (ms since 1970); none: the system's. For
    // tests of a clock that was stepped; the PostgreSQL store times leases by the server's.
    std::function<std::int64_t()> wallClock;
    // Keeps derived data (the search index) in step with every write; none by default.
    std::shared_ptr<ClipWriteObserver> writeObserver;
};

class LibraryError : public std::runtime_error {
public:
    enum class Kind {
        invalidLocation,     // empty path, missing folder, not a regular file; no library on the server
        notADatabase,        // not a database of the store at all (an SQLite library file)
        damaged,             // a library that fails its check or lacks its tables
        notALibrary,         // an intact database of some other program
        unsupportedVersion,  // a library of another schema version
        readOnly,            // cannot be opened for writing
        invalidClip,         // bad values for a new clip
        duplicateClip,       // a clip with that GUID exists
        storage,             // the database or the file system failed
    };
    LibraryError(Kind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}
    Kind GetKind() const { return m_kind; }

private:
    Kind m_kind;
};

enum class Outcome { ok, refused, notFound, failed };

// Why a lock or a save was refused or failed, for the words a user reads (the message is the
// library's own text, for the log).
enum class FailureReason {
    none,
    connectionLost,  // the library's server cannot be reached; nothing was written
    outcomeUnknown,  // the answer to a commit was lost: whether it was written is looked up later
    diskFull,        // the library's disk (the server's) is full
    staleCopy,       // the clip was saved elsewhere since the caller read it
    otherHolder,     // another workstation holds the clip
    lockLost,        // this workstation's right to update ran out or was broken or taken over
    busy,            // another connection kept the clip busy too long
    storage,         // any other failure of the library's storage
};

struct LockResult {
    Outcome outcome = Outcome::failed;
    std::string message;
    // refused: the live holder; ok after a takeover: the stale holder.
    std::optional<EditLockHolder> holder;
    bool tookOverStale = false;
    bool staleCopy = false;  // refused: the clip was saved since the caller read it
    FailureReason reason = FailureReason::none;
    explicit operator bool() const { return outcome == Outcome::ok; }
};

// A lock broken by hand (tgedit unlock --force).
struct LockBreak {
    std::string clipGuid;
    std::int64_t token = 0;  // of the grant that was broken
    std::string holder;      // whose lock it was, as DescribeLockHolder words it
    std::string brokenBy;    // who broke it, worded the same way
    std::int64_t brokenMs = 0;
};

struct SaveResult {
    Outcome outcome = Outcome::failed;
    std::string message;
    std::int64_t revision = 0;  // the clip's revision after a save
    bool staleCopy = false;     // refused: the clip was saved since the caller read it
    FailureReason reason = FailureReason::none;
    explicit operator bool() const { return outcome == Outcome::ok; }
};

// Every kind of store there is, for code above the library that must treat each in its own way
// (a search index keeps its tables in the store's own database). A std::visit over it that
// leaves out a store fails to compile once that store is added here.
using ConcreteLibraryStore = std::variant<const SqliteLibraryStore*, const PgLibraryStore*>;

class LibraryStore {
public:
    virtual ~LibraryStore() = default;

    virtual ConcreteLibraryStore Concrete() const = 0;
    // The database that keeps the library, for messages: "SQLite", "PostgreSQL".
    virtual std::string_view StoreName() const = 0;

    // Where the library is: the file, or the server and database (never a
    // password).
    virtual const std::filesystem::path& Path() const = 0;
    virtual bool WasCreated() const = 0;  // created by this open
    virtual const std::string& OwnerId() const = 0;
    virtual const ProcessIdentity& Process() const = 0;

    virtual std::vector<ClipInfo> ListClips() const = 0;  // in the order they were added
    // At most limit clips of ListClips from its offset-th on, read without the rest: for a list
    // that shows a window of a library of any size.
    virtual std::vector<ClipInfo> ListClipsPage(std::size_t offset, std::size_t limit) const = 0;
    virtual std::size_t CountClips() const = 0;
    // Differs from the last value whenever the library may have changed since (a commit of
    // this process or of another), for caches of what was read; nullopt: the store cannot tell
    // cheaply, so a cache must read again.
    virtual std::optional<std::string> ChangeMark() const { return std::nullopt; }
    virtual std::optional<ClipInfo> GetClip(std::string_view guid) const = 0;
    virtual ClipInfo AddClip(const ClipRecord& clip) = 0;
    virtual std::optional<ClipRecord> ReadClip(std::string_view guid) const = 0;
    virtual std::optional<ClipAttributes> ReadAttributes(std::string_view guid) const = 0;
    virtual std::optional<std::u16string> ReadAttribute(std::string_view guid, std::string_view key) const = 0;

    virtual SaveResult SaveAttributes(std::string_view guid, const std::vector<ClipAttribute>& staged,
                                      std::optional<std::int64_t> readRevision = std::nullopt) = 0;
    virtual SaveResult ReplaceAttributes(std::string_view guid, const ClipAttributes& attributes,
                                         std::optional<std::int64_t> readRevision = std::nullopt) = 0;

    virtual std::optional<ClipHistory> ReadHistory(std::string_view guid) const = 0;
    virtual std::optional<ClipAttributes> AttributesAt(std::string_view guid, std::int64_t revision) const = 0;

    virtual LockResult AcquireLock(std::string_view guid, std::optional<std::int64_t> readRevision = std::nullopt) = 0;
    virtual bool ReleaseLock(std::string_view guid) = 0;
    virtual int RefreshLocks() = 0;
    virtual std::optional<EditLockHolder> LiveLockHolder(std::string_view guid) const = 0;
    // Every lock LiveLockHolder would name, one per locked clip: for a desk that shows who
    // edits which clip.
    virtual std::vector<EditLockHolder> LiveLocks() const = 0;
    // Removes the lock on a clip, live or stale, whoever holds it, and records whose lock it
    // was, who broke it and when. ok: holder is the lock broken, none when there was none.
    // The holder's next save is refused: its token is no longer the clip's.
    virtual LockResult BreakLock(std::string_view guid) = 0;
    // The locks broken on a clip, newest first; empty for an unknown clip.
    virtual std::vector<LockBreak> ReadLockBreaks(std::string_view guid) const = 0;
    // The clips whose right to update this store held and lost while its server was away:
    // another workstation took the clip over (holder: who holds it now) or its lock was broken
    // (holder: an empty owner). A clip leaves the list once this store takes or gives up its
    // lock again.
    virtual std::vector<EditLockHolder> LostLocks() const { return {}; }

    // Unsaved edits, told to the other workstations: no lock, only news. A desk whose edit
    // window holds edits that are not saved yet announces the clip (one clip at a time: it
    // replaces this open library's earlier announcement), refreshes the announcement well
    // within LibraryOptions::editingExpiry while the edits last and withdraws it when they are
    // saved or discarded. An announcement lapses once it was not refreshed in time or when its
    // process is seen to be gone on this machine, as a lock does. Announcing and withdrawing
    // tell the watchers of the library; a refresh tells no one. The writes answer false on
    // failure and never throw: the edits go on without the news.
    virtual bool AnnounceEditing(std::string_view guid) = 0;
    virtual bool WithdrawEditing() = 0;
    virtual bool RefreshEditing() = 0;
    // Every announcement in force, this library's own among them, by clip. Throws LibraryError.
    virtual std::vector<EditLockHolder> LiveEditors() const = 0;

    // Adds every clip or, on failure, none.
    virtual std::vector<ClipInfo> AddClips(const std::vector<ClipRecord>& clips) = 0;

    // Media jobs. Every clip with a media file has one job of each kind; the ones missing are
    // queued when the jobs are listed or taken. A job is taken by one program at a time, even
    // when several workstations share the library.
    virtual std::vector<MediaJob> ListMediaJobs() = 0;
    // Marks the oldest queued job running and gives it back; nullopt when none is queued.
    virtual std::optional<MediaJob> TakeNextMediaJob() = 0;
    // Jobs left running by a program that was stopped are queued again; their number.
    virtual int RequeueRunningMediaJobs() = 0;
    virtual void UpdateMediaJob(std::int64_t id, MediaJobState state, double progress, const std::string& message) = 0;
    virtual std::optional<MediaJob> GetMediaJob(std::int64_t id) const = 0;

    // The folder for the files the media jobs make when the user names none: beside a library
    // on this machine; none for a library that many workstations share, since its files must lie
    // where every one of them reaches.
    virtual std::optional<std::filesystem::path> DefaultMediaFolder() const = 0;

    // The store's own check of every page of the library: "ok" or the problems found; nullopt
    // when the store has no pages of its own to check (a server checks its own).
    virtual std::optional<std::string> CheckIntegrity() const = 0;

    // Hears of the changes to the library (see LibraryWatch.h); the library must outlive the
    // watch.
    virtual std::unique_ptr<LibraryWatch> Watch(LibraryChangeHandler onChange) const = 0;

    // Runs work with the library's own tables inside one transaction on the store's
    // connection, one call at a time with every other: a snapshot to read, or, for bWrite, a
    // write that commits when work returns and that no other workstation's adding or removing
    // of clips runs through. Exceptions from work pass through and undo the write.
    virtual void UseTables(bool bWrite, const std::function<void(LibraryTableRows&)>& work) = 0;
};

}  // namespace workstation::library
