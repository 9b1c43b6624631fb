#pragma once

// The media library in a PostgreSQL database, for a newsroom of many
// workstations (see PgLibrarySchema.h for the tables).
//
// One object is one connection and one lock owner; calls may come from any
// thread and are taken one at a time. Every time is the server's: a lease
// runs out by the server's clock, never by a workstation's.
//
// Every write of a clip first locks the clip's row, then checks the lease
// and the token in that same transaction: a grant, a renewal, a takeover
// and a save of one clip happen one after another, and a save whose token
// is no longer the clip's current one, or whose lease has run out, writes
// nothing. A lease is renewed by RefreshLocks, by a save and by taking the
// lock again; a lease that ran out but was not taken by anyone else is
// renewed with the same token.
//
// A lost connection is opened again before the next call; a call that fails
// with the connection answers failed. Once a new connection is open (to the
// same server or to a standby promoted meanwhile) the store renews the
// leases of the locks it held, with the same tokens; a lock another
// workstation took meanwhile, or that was broken, is lost (LostLocks) and
// never taken back by force.
//
// A save whose COMMIT got no answer may or may not be written. It is never
// sent again: once connected, the store reads the clip's row, waiting for
// any transaction still holding it, and tells written (its revision and
// values are the save's) from not written (the revision it started from).
// Until that is known the save answers failed with outcomeUnknown; when the
// save is found written, the caller's revision read before it counts as the
// save's own.

#include <cstdint>
#include <exception>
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

namespace workstation::library {

class PgConnection;

class PgLibraryStore final : public LibraryStore {
public:
    // conninfo: a libpq connection string or URI (PG* variables fill in
    // what it leaves out). An empty database becomes a library with the
    // seed's clips. Throws LibraryError.
    PgLibraryStore(const std::string& conninfo, const DemoSeed& seed = {}, LibraryOptions options = {});
    ~PgLibraryStore() override;

    ConcreteLibraryStore Concrete() const override { return this; }
    std::string_view StoreName() const override { return "PostgreSQL"; }
    const std::filesystem::path& Path() const override { return m_location; }
    bool WasCreated() const override { return m_bCreated; }
    const std::string& OwnerId() const override { return m_ownerId; }
    const ProcessIdentity& Process() const override { return m_self; }

    std::vector<ClipInfo> ListClips() const override;
    std::vector<ClipInfo> ListClipsPage(std::size_t offset, std::size_t limit) const override;
    std::size_t CountClips() const override;
    std::optional<ClipInfo> GetClip(std::string_view guid) const override;
    ClipInfo AddClip(const ClipRecord& clip) override;
    std::optional<ClipRecord> ReadClip(std::string_view guid) const override;
    std::optional<ClipAttributes> ReadAttributes(std::string_view guid) const override;
    std::optional<std::u16string> ReadAttribute(std::string_view guid, std::string_view key) const override;

    SaveResult SaveAttributes(std::string_view guid, const std::vector<ClipAttribute>& staged,
                              std::optional<std::int64_t> readRevision = std::nullopt) override;
    SaveResult ReplaceAttributes(std::string_view guid, const ClipAttributes& attributes,
                                 std::optional<std::int64_t> readRevision = std::nullopt) override;

    std::optional<ClipHistory> ReadHistory(std::string_view guid) const override;
    std::optional<ClipAttributes> AttributesAt(std::string_view guid, std::int64_t revision) const override;

    LockResult AcquireLock(std::string_view guid, std::optional<std::int64_t> readRevision = std::nullopt) override;
    bool ReleaseLock(std::string_view guid) override;
    int RefreshLocks() override;
    std::optional<EditLockHolder> LiveLockHolder(std::string_view guid) const override;
    std::vector<EditLockHolder> LiveLocks() const override;
    // Announcements of unsaved edits (PgLibraryStoreEditing.cpp).
    bool AnnounceEditing(std::string_view guid) override;
    bool WithdrawEditing() override;
    bool RefreshEditing() override;
    std::vector<EditLockHolder> LiveEditors() const override;
    LockResult BreakLock(std::string_view guid) override;
    std::vector<LockBreak> ReadLockBreaks(std::string_view guid) const override;
    std::vector<EditLockHolder> LostLocks() const override;

    std::vector<ClipInfo> AddClips(const std::vector<ClipRecord>& clips) override;

    // Media jobs (PgLibraryStoreMedia.cpp). A running job names the process that took it;
    // another workstation's running job is queued again only once it has not moved for
    // kMediaJobStaleMs, as that workstation cannot be asked.
    static constexpr std::int64_t kMediaJobStaleMs = std::int64_t{10} * 60 * 1000;
    std::vector<MediaJob> ListMediaJobs() override;
    std::optional<MediaJob> TakeNextMediaJob() override;
    int RequeueRunningMediaJobs() override;
    void UpdateMediaJob(std::int64_t id, MediaJobState state, double progress, const std::string& message) override;
    std::optional<MediaJob> GetMediaJob(std::int64_t id) const override;

    // None: the workstations of the library share its media jobs, so the files the jobs make
    // must be where every workstation finds them, which only the user knows.
    std::optional<std::filesystem::path> DefaultMediaFolder() const override { return std::nullopt; }
    // None: the server keeps its pages.
    std::optional<std::string> CheckIntegrity() const override { return std::nullopt; }
    // Listens to the library's notifications on a connection of its own.
    std::unique_ptr<LibraryWatch> Watch(LibraryChangeHandler onChange) const override;
    void UseTables(bool bWrite, const std::function<void(LibraryTableRows&)>& work) override;

    // What the store connects with, for another connection of this process to the same
    // database (the search index's, the change listener's). It may hold a password: never shown or stored.
    const std::string& ConnectionText() const { return m_conninfo; }

    // The server process of this store's connection (for tests that cut it).
    int ServerProcessId() const;
    // Runs work on this store's connection, one call at a time with every other, for work on
    // the whole library (a copy). Exceptions from work pass through.
    void UseConnection(const std::function<void(PgConnection&)>& work) const;

private:
    // The frame of every call (PgStoreCall.h): one call at a time on the connection,
    // failures worded as `failed` says and ended as StoreCall.h tells;
    // GuardedClip first gives text that is no clip GUID its answer and body the canonical GUID.
    template <class Failed, class Body>
    auto Guarded(const Failed& failed, Body&& body) const;
    template <class Body>
    auto GuardedClip(std::string_view guid, std::string_view doing, Body&& body) const;

    struct Staged {
        std::string_view key;
        const std::u16string* value;
    };
    struct LockRow;
    // A save whose commit got no answer, and what it wrote.
    struct UnansweredSave {
        std::int64_t from = 0;  // the revision it started from
        std::int64_t next = 0;  // the revision it made, if written
        std::map<std::string, std::u16string, std::less<>> values;
        bool bReplaceAll = false;
    };
    enum class Written { yes, no, unknown, overtaken };

    std::unique_ptr<PgConnection> Connect() const;
    // A server that was killed or ended the session has closed the connection: noticed without
    // a round trip, so the call runs on a new connection rather than failing.
    void NoticeClosedConnection() const;
    PgConnection& Db() const;
    // On a new connection: renews the held leases and looks up the saves whose answer was lost.
    void CarryOn() const;
    void RenewHeldLocks() const;
    void ResolveUnansweredSaves() const;
    Written WasWritten(const std::string& guid, const UnansweredSave& save) const;
    // A save's answer when its commit got none: resolved at once when the server is back.
    SaveResult UnansweredCommit(const std::string& guid, UnansweredSave save, const std::exception& error);
    // The revision read that the caller means: a save of its own found written counts as read.
    std::optional<std::int64_t> ReadRevisionOf(const std::string& guid, std::optional<std::int64_t> read) const;
    // Adds the clip with the given attributes and, when they hold none, a new story document;
    // gives back the attributes it stored.
    std::vector<ClipAttribute> InsertClip(ClipInfo& info, const std::vector<ClipAttribute>& given) const;
    void ObserveAddedClip(const ClipInfo& info, const std::vector<ClipAttribute>& attributes) const;
    void QueueMissingMediaJobs() const;
    std::optional<LockRow> ReadLockRow(const std::string& guid) const;
    bool IsLive(const LockRow& row) const;
    SaveResult Save(const std::string& guid, const std::vector<Staged>& staged, bool bReplaceAll,
                    std::optional<std::int64_t> readRevision);
    std::vector<std::string> WriteValues(const std::string& guid, const std::vector<Staged>& staged, bool bReplaceAll,
                                         std::int64_t next, std::int64_t now);
    void PruneHistory(const std::string& guid, const std::vector<std::string>& keys);
    ClipAttributes CurrentAttributes(const std::string& guid) const;

    std::string m_conninfo;
    std::filesystem::path m_location;
    LibraryOptions m_options;
    std::string m_ownerId;
    std::string m_user;
    ProcessIdentity m_self;
    mutable std::mutex m_mutex;
    mutable std::unique_ptr<PgConnection> m_db;
    mutable std::map<std::string, std::int64_t> m_tokens;          // clip GUID -> token of this owner's grant
    mutable std::map<std::string, EditLockHolder> m_lostLocks;     // by clip GUID
    mutable std::map<std::string, UnansweredSave> m_unanswered;    // by clip GUID, not yet looked up
    mutable std::map<std::string, UnansweredSave> m_foundWritten;  // by clip GUID
    mutable bool m_bCarryOnPending = false;  // a new connection whose leases and saves are not yet looked at
    bool m_bCreated = false;
};

}  // namespace workstation::library
