#pragma once

// The media library: an SQLite database file with the newsroom's clips,
// their reserved attribute strings and the edit locks that give one
// workstation at a time the right to update a clip.
//
// Several processes may open one file at once (WAL journal, busy timeout).
// One MediaLibrary object is one connection and one lock owner; it is not
// shared between threads.
//
// Opening: a missing file is created with the demo clips the seed gives
// (first open only); an existing file must be an intact library of this
// schema, otherwise opening throws MediaLibraryError and leaves the file
// untouched.
//
// Reading and adding clips throw MediaLibraryError on failure. Locking and
// saving never throw: they answer with an outcome and a message, as the
// clip service passes them on as result codes.
//
// Edit locks: AcquireLock takes the right to update a clip (granted again
// to the same owner; refused while another owner's lock is live; a stale
// lock is taken over, see workstation/EditLock.h for the rule). A holder
// that keeps a lock longer than a save calls RefreshLocks well within the
// lease (a third of it, say). SaveAttributes writes all given attributes in
// one transaction and only for the lock's owner. Closing the library gives
// back every lock it holds.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "workstation/library/ClipWriteObserver.h"
#include "workstation/library/EditLock.h"
#include "workstation/library/ProcessIdentity.h"

namespace workstation {

class SqliteDb;

struct ClipInfo {
    std::string guid;  // canonical GUID text; empty in AddClip for a new one
    std::string name;  // UTF-8
    std::uint32_t lengthFrames = 0;
    std::uint32_t videoStandard = 0;  // a single-bit video standard flag
    std::uint32_t audioChannels = 0;
    std::uint32_t mediaClasses = 0;  // bitmask of clip classes (1, 4, 8, ...)
    std::int64_t revision = 0;       // number of saves so far
    std::int64_t modifiedMs = 0;     // wall clock of the last change
};

// A reserved attribute string: a key (UTF-8, usually a GUID text) and a
// UTF-16 value kept code unit for code unit (any unit, NUL and lone
// surrogates included).
struct ClipAttribute {
    std::string key;
    std::u16string value;
};
using ClipAttributes = std::map<std::string, std::u16string>;

// A clip as a seed creates it, with its attributes.
struct ClipRecord {
    ClipInfo info;
    std::vector<ClipAttribute> attributes;
};
using DemoSeed = std::function<std::vector<ClipRecord>()>;

struct MediaLibraryOptions {
    std::chrono::milliseconds busyTimeout{5000};
    std::chrono::milliseconds lockLease{30000};
    std::string ownerId;  // empty: a random id for this open library
    // Keeps derived data (the search index) in step with every write; none by default.
    std::shared_ptr<ClipWriteObserver> writeObserver;
};

class MediaLibraryError : public std::runtime_error {
public:
    enum class Kind {
        invalidPath,         // empty path, missing folder, not a regular file
        notADatabase,        // not an SQLite file at all
        damaged,             // an SQLite file that fails its check
        notALibrary,         // an intact SQLite file of some other program
        unsupportedVersion,  // a library of another schema version
        readOnly,            // cannot be opened for writing
        invalidClip,         // bad values for a new clip
        duplicateClip,       // a clip with that GUID exists
        storage,             // SQLite or file system failure
    };
    MediaLibraryError(Kind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}
    Kind GetKind() const { return m_kind; }

private:
    Kind m_kind;
};

enum class Outcome { ok, refused, notFound, failed };

struct LockResult {
    Outcome outcome = Outcome::failed;
    std::string message;
    // refused: the live holder; ok after a takeover: the stale holder.
    std::optional<EditLockHolder> holder;
    bool tookOverStale = false;
    explicit operator bool() const { return outcome == Outcome::ok; }
};

struct SaveResult {
    Outcome outcome = Outcome::failed;
    std::string message;
    std::int64_t revision = 0;  // the clip's revision after a save
    explicit operator bool() const { return outcome == Outcome::ok; }
};

class MediaLibrary {
public:
    // Opens the library at path, creating it with seed's clips when the file
    // does not exist. Throws MediaLibraryError.
    explicit MediaLibrary(const std::filesystem::path& path, const DemoSeed& seed = {},
                          MediaLibraryOptions options = {});
    ~MediaLibrary();
    MediaLibrary(const MediaLibrary&) = delete;
    MediaLibrary& operator=(const MediaLibrary&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    bool WasCreated() const { return m_bCreated; }  // created by this open
    const std::string& OwnerId() const { return m_ownerId; }
    const ProcessIdentity& Process() const { return m_self; }

    std::vector<ClipInfo> ListClips() const;  // in the order they were added
    std::optional<ClipInfo> GetClip(std::string_view guid) const;
    // Adds a clip and gives it back with its GUID. Throws MediaLibraryError.
    ClipInfo AddClip(const ClipRecord& clip);

    // The clip and all its attributes as one save left them; nullopt when
    // the clip is unknown.
    std::optional<ClipRecord> ReadClip(std::string_view guid) const;
    // nullopt when the clip is unknown.
    std::optional<ClipAttributes> ReadAttributes(std::string_view guid) const;
    // nullopt when the clip or the key is unknown.
    std::optional<std::u16string> ReadAttribute(std::string_view guid, std::string_view key) const;

    // Writes every staged attribute (a later one wins over an earlier one
    // with the same key) and counts a revision, all or nothing. Refused
    // unless this library holds the clip's lock.
    SaveResult SaveAttributes(std::string_view guid, const std::vector<ClipAttribute>& staged);
    // The same, but afterwards the clip holds exactly these attributes:
    // stored keys missing from them are removed.
    SaveResult ReplaceAttributes(std::string_view guid, const ClipAttributes& attributes);

    LockResult AcquireLock(std::string_view guid);
    // Gives back this library's lock on the clip; false when it held none.
    bool ReleaseLock(std::string_view guid);
    // Renews the heartbeat of every lock this library holds; the number of
    // locks renewed, -1 on failure.
    int RefreshLocks();
    // The live lock on a clip, whoever holds it; stale locks count as none.
    std::optional<EditLockHolder> LiveLockHolder(std::string_view guid) const;

private:
    SaveResult Save(std::string_view guid, const std::vector<ClipAttribute>& staged, bool bReplaceAll);
    void CreateLibrary(const DemoSeed& seed);
    void OpenLibrary();
    void InsertClip(SqliteDb& db, ClipInfo& info, const std::vector<ClipAttribute>& attributes) const;
    std::optional<EditLockHolder> ReadLockRow(const std::string& guid) const;
    bool ClipExists(const std::string& guid) const;
    std::string DescribeHolder(const EditLockHolder& holder) const;

    std::filesystem::path m_path;
    MediaLibraryOptions m_options;
    std::string m_ownerId;
    ProcessIdentity m_self;
    std::unique_ptr<SqliteDb> m_db;
    bool m_bCreated = false;
};

}  // namespace workstation
