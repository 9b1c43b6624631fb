#pragma once

// The media library: an SQLite database file with the newsroom's clips,
// their reserved attribute strings, the values each save replaced, and the
// edit locks that give one workstation at a time the right to update a clip.
//
// Several processes may open one file at once (WAL journal, busy timeout).
// One SqliteLibraryStore object is one connection and one lock owner; its calls
// may come from any thread and are taken one at a time, so one object
// serves a whole process.
//
// Nothing in a process that holds a connection may open the library file
// by other means: closing any descriptor of a file drops every POSIX lock
// the process holds on it, and another process would then believe it is
// the last user and remove the journal under this one.
//
// Opening: a missing file is created with the seed's clips when the
// options allow it; an existing file must be a library of this or an older
// schema version, otherwise opening throws LibraryError and leaves the
// file untouched. An older library is upgraded in place after a copy of it
// is made beside it. The full page check runs only after a process that
// had the library open for writing died without closing it, or on request
// (CheckIntegrity).
//
// Reading and adding clips throw LibraryError on failure. Locking and
// saving never throw: they answer with an outcome and a message, as the
// clip service passes them on as result codes.
//
// Edit locks: AcquireLock takes the right to update a clip (granted again
// to the same owner; refused while another owner's lock is live, and
// refused when the clip was saved since the caller read it; a stale lock is
// taken over, see EditLock.h for the rule). A holder that keeps a lock
// longer than a save calls RefreshLocks well within the lease (a third of
// it, say). A save writes all given attributes in one transaction, only for
// the lock's owner and only while the path still names the file that was
// opened. Closing the library gives back every lock it holds. Granting,
// renewing and giving back a lock are committed without a flush of their
// own: a WAL library is shared only by processes of one machine, so a power
// cut that loses such a commit also ends the processes that it concerns,
// and the next save flushes it with its own.
//
// History: every save keeps the values it replaced, the last
// historyDepth versions of each attribute, so that an earlier revision of
// a clip can be read and restored.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workstation/library/EditLock.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/LibraryWatch.h"
#include "workstation/library/MediaJob.h"
#include "workstation/library/ProcessIdentity.h"
#include "workstation/library/sqlite/SqliteFileWrites.h"

namespace workstation::library {

class SqliteDb;
class WalCheckpointer;

class SqliteLibraryStore final : public LibraryStore {
public:
    // Opens the library at path, creating it with seed's clips when the file
    // does not exist. Throws LibraryError.
    explicit SqliteLibraryStore(const std::filesystem::path& path, const DemoSeed& seed = {},
                                LibraryOptions options = {});
    ~SqliteLibraryStore();
    SqliteLibraryStore(const SqliteLibraryStore&) = delete;
    SqliteLibraryStore& operator=(const SqliteLibraryStore&) = delete;

    ConcreteLibraryStore Concrete() const override { return this; }
    std::string_view StoreName() const override { return "SQLite"; }
    const std::filesystem::path& Path() const override { return m_path; }
    bool WasCreated() const override { return m_bCreated; }  // created by this open
    bool IsReadOnly() const { return m_bReadOnly; }
    // The copy made before this open upgraded an older library; empty if none.
    const std::filesystem::path& UpgradeBackup() const { return m_upgradeBackup; }
    // Whether this open ran the page check because a writer had died.
    bool CheckedAfterUncleanClose() const { return m_bCheckedOnOpen; }
    // SQLite's check of every page: "ok" or the problems found.
    std::optional<std::string> CheckIntegrity() const override;
    const std::string& OwnerId() const override { return m_ownerId; }
    const ProcessIdentity& Process() const override { return m_self; }

    std::vector<ClipInfo> ListClips() const override;  // in the order they were added
    std::vector<ClipInfo> ListClipsPage(std::size_t offset, std::size_t limit) const override;
    std::size_t CountClips() const override;
    // SQLite's data version and this connection's count of changes.
    std::optional<std::string> ChangeMark() const override;
    std::optional<ClipInfo> GetClip(std::string_view guid) const override;
    // Adds a clip and gives it back with its GUID. Throws LibraryError.
    ClipInfo AddClip(const ClipRecord& clip) override;
    // Adds every clip or, on failure, none. Throws LibraryError.
    std::vector<ClipInfo> AddClips(const std::vector<ClipRecord>& clips) override;

    // Media jobs (SqliteLibraryStoreMedia.cpp). Throw LibraryError.
    std::vector<MediaJob> ListMediaJobs() override;
    std::optional<MediaJob> TakeNextMediaJob() override;
    // Every job left running: the file is one workstation's.
    int RequeueRunningMediaJobs() override;
    void UpdateMediaJob(std::int64_t id, MediaJobState state, double progress, const std::string& message) override;
    std::optional<MediaJob> GetMediaJob(std::int64_t id) const override;

    // The clip and all its attributes as one save left them; nullopt when
    // the clip is unknown.
    std::optional<ClipRecord> ReadClip(std::string_view guid) const override;
    // nullopt when the clip is unknown.
    std::optional<ClipAttributes> ReadAttributes(std::string_view guid) const override;
    // nullopt when the clip or the key is unknown.
    std::optional<std::u16string> ReadAttribute(std::string_view guid, std::string_view key) const override;

    // Writes every staged attribute (a later one wins over an earlier one
    // with the same key) and counts a revision, all or nothing. Refused
    // unless this library holds the clip's lock, and, given the revision
    // the caller read, when the clip has been saved since.
    SaveResult SaveAttributes(std::string_view guid, const std::vector<ClipAttribute>& staged,
                              std::optional<std::int64_t> readRevision = std::nullopt) override;
    // The same, but afterwards the clip holds exactly these attributes:
    // stored keys missing from them are removed.
    SaveResult ReplaceAttributes(std::string_view guid, const ClipAttributes& attributes,
                                 std::optional<std::int64_t> readRevision = std::nullopt) override;

    // nullopt when the clip is unknown.
    std::optional<ClipHistory> ReadHistory(std::string_view guid) const override;
    // The attributes as the save that made that revision left them; nullopt
    // when the clip is unknown or the revision is not restorable.
    std::optional<ClipAttributes> AttributesAt(std::string_view guid, std::int64_t revision) const override;

    // Given the revision the caller read, refused when the clip has been
    // saved since: a copy read before another's save must not overwrite it.
    LockResult AcquireLock(std::string_view guid, std::optional<std::int64_t> readRevision = std::nullopt) override;
    // Gives back this library's lock on the clip; false when it held none.
    bool ReleaseLock(std::string_view guid) override;
    // Renews the heartbeat of every lock this library holds; the number of
    // locks renewed, -1 on failure.
    int RefreshLocks() override;
    // The live lock on a clip, whoever holds it; stale locks count as none.
    std::optional<EditLockHolder> LiveLockHolder(std::string_view guid) const override;
    std::vector<EditLockHolder> LiveLocks() const override;
    // Announcements of unsaved edits (SqliteLibraryStoreEditing.cpp).
    bool AnnounceEditing(std::string_view guid) override;
    bool WithdrawEditing() override;
    bool RefreshEditing() override;
    std::vector<EditLockHolder> LiveEditors() const override;
    LockResult BreakLock(std::string_view guid) override;
    std::vector<LockBreak> ReadLockBreaks(std::string_view guid) const override;

    // FILE.media beside the library file FILE.
    std::optional<std::filesystem::path> DefaultMediaFolder() const override;
    // Looks at the file's change mark.
    std::unique_ptr<LibraryWatch> Watch(LibraryChangeHandler onChange) const override;
    void UseTables(bool bWrite, const std::function<void(LibraryTableRows&)>& work) override;

    // Runs work on this library's connection, one call at a time with every other, for a
    // component that keeps tables of its own in the library file (the search index), since
    // nothing else in the process may open the file. Exceptions from work pass through.
    void UseConnection(const std::function<void(SqliteDb&)>& work) const;

    struct FileIdentity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool operator==(const FileIdentity&) const = default;
    };

private:
    // The frame of every call (SqliteStoreCall.h): one call at a time on the connection, after
    // the journal check, failures worded as `failed` says and ended as StoreCall.h tells;
    // GuardedClip first gives text that is no clip GUID its answer and body the canonical GUID.
    template <class Failed, class Body>
    auto Guarded(const Failed& failed, Body&& body) const;
    template <class Body>
    auto GuardedClip(std::string_view guid, std::string_view doing, Body&& body) const;

    struct StagedValue {
        std::string_view key;
        const std::u16string* value;
    };
    SaveResult Save(const std::string& guid, const std::vector<StagedValue>& staged, bool bReplaceAll,
                    std::optional<std::int64_t> readRevision);
    bool KeepReplacedValue(const std::string& guid, std::string_view key, const std::u16string* value,
                           std::int64_t revision, std::int64_t now);
    void PruneHistory(const std::string& guid, std::string_view key);
    // Stores a key's new value and gives its id; the row of a value that pruning is about to
    // drop is taken over where one is free.
    std::int64_t WriteValue(const std::string& guid, std::string_view key, const std::u16string& value);
    struct RevisionAndStandard {
        std::int64_t revision;
        std::uint32_t videoStandard;
    };
    std::optional<RevisionAndStandard> ReadRevisionAndStandard(const std::string& guid) const;
    std::optional<std::int64_t> ReadRevision(const std::string& guid) const;
    void CreateLibrary(const DemoSeed& seed);
    void OpenLibrary();
    void OpenConnection();
    void CloseConnection();
    void RegisterSession();
    // Throws LibraryError unless the path still names the opened file.
    void CheckStillAtPath() const;
    // Throws SqliteError when a journal file cannot be changed: SQLite would
    // die of SIGBUS writing to its shared memory. Runs before every use of
    // the connection.
    void CheckJournalFiles() const;
    // Adds the clip with the given attributes and, when they hold none, a new story document.
    void InsertClip(SqliteDb& db, ClipInfo& info, const std::vector<ClipAttribute>& given) const;
    std::optional<EditLockHolder> ReadLockRow(const std::string& guid) const;
    void ForgetGrant(std::string_view guid);
    bool ClipExists(const std::string& guid) const;
    void QueueMissingMediaJobs();
    std::string DescribeHolder(const EditLockHolder& holder) const;
    std::int64_t WallNow() const;
    LeaseNow LeaseTime() const;

    std::filesystem::path m_path;
    LibraryOptions m_options;
    std::string m_ownerId;
    std::string m_user;
    ProcessIdentity m_self;
    std::map<std::string, std::int64_t> m_tokens;  // clip GUID -> token of this owner's grant
    mutable std::mutex m_mutex;
    std::unique_ptr<SqliteDb> m_db;
    std::unique_ptr<WalCheckpointer> m_checkpointer;  // after m_db: goes before the connection it serves
    FileIdentity m_identity;
    mutable SqliteFileWrites m_fileWrites;  // the file as checkpoints left it; under m_mutex
    std::filesystem::path m_upgradeBackup;
    bool m_bCreated = false;
    bool m_bReadOnly = false;
    bool m_bCheckedOnOpen = false;
};

}  // namespace workstation::library
