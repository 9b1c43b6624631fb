/*
 * Keeps clips, their attributes, the history of those attributes and the edit locks in a
 * PostgreSQL database, for one workstation at a time per store object. Calls go through Db(),
 * which opens the connection again when it is lost and then renews the held leases and looks up
 * saves whose commit got no answer. AcquireLock records a fencing token in m_tokens, and Save
 * writes only while the lock row still shows that token and an unexpired lease. Each save raises
 * the clip's revision by one and moves the replaced values into the history, from which
 * AttributesAt rebuilds older states. The maps m_tokens, m_lostLocks, m_unanswered and
 * m_foundWritten carry what the store knows of its grants and saves across a reconnection.
 */
#include "workstation/library/postgres/PgLibraryStore.h"
#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workstation/library/ClipWriteObserver.h"
#include "workstation/library/EditLock.h"
#include "workstation/library/LibraryRules.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/LibraryTableRows.h"
#include "workstation/library/LibraryWatch.h"
#include "workstation/library/ProcessIdentity.h"
#include "workstation/library/StoryDocument.h"
#include "workstation/library/postgres/PgLibraryListener.h"
#include "workstation/library/postgres/PgLibrarySchema.h"
#include "workstation/library/postgres/PgStoreCall.h"  // IWYU pragma: keep, defines Guarded and GuardedClip
#include "workstation/library/postgres/Postgres.h"

namespace workstation::library {

namespace {

using Kind = LibraryError::Kind;

// A count for SQL, which takes signed 64-bit numbers.
std::int64_t ClampedCount(std::size_t count)
{
    // The limit is compared as std::size_t, so a huge count such as the largest std::size_t
    // becomes 9223372036854775807. A plain cast would turn it into -1, and PostgreSQL refuses a
    // negative LIMIT or OFFSET.
    return static_cast<std::int64_t>(std::min<std::size_t>(count, std::numeric_limits<std::int64_t>::max()));
}

// The order of the columns is a contract with ClipFromRow, which reads them by number: a new
// column goes at the end here and gets the next index there. The text stops after the table name
// so that callers can append their own WHERE or ORDER BY.
constexpr const char* kClipColumns =
    "SELECT guid, name, length_frames, video_standard, audio_channels, media_classes, revision, modified_ms,"
    " media_file, start_timecode, timecode_rate, reel_name FROM clip";

// Keys sort by their bytes, as in the SQLite store, whatever the database's collation.
constexpr const char* kByKey = " ORDER BY key COLLATE \"C\"";

// ReadLockRow reads these columns by number. In PostgreSQL now() is the start of the transaction,
// so inside one the answer on expiry does not change from statement to statement, however long the
// transaction waits for a row. Times come back as whole milliseconds since the epoch.
constexpr const char* kLockColumns =
    "SELECT owner_id, workstation, boot_id, pid, process_start, user_name, token,"
    " (extract(epoch FROM taken_at) * 1000)::bigint, (extract(epoch FROM expires_at) * 1000)::bigint,"
    " expires_at > now() FROM clip_lock WHERE clip_guid = $1";

// Works only on rows selected with kClipColumns. The database holds the counts and flags as signed
// numbers, so they are narrowed back to the unsigned 32-bit fields they were widened from in
// InsertClip.
ClipInfo ClipFromRow(const PgResult& row, int index)
{
    ClipInfo info;
    info.guid = row.Text(index, 0);
    info.name = row.Text(index, 1);
    info.lengthFrames = static_cast<std::uint32_t>(row.Int(index, 2));
    info.videoStandard = static_cast<std::uint32_t>(row.Int(index, 3));
    info.audioChannels = static_cast<std::uint32_t>(row.Int(index, 4));
    info.mediaClasses = static_cast<std::uint32_t>(row.Int(index, 5));
    info.revision = row.Int(index, 6);
    info.modifiedMs = row.Int(index, 7);
    info.mediaFile = row.Text(index, 8);
    info.startTimecode = row.Text(index, 9);
    info.timecodeRate = row.Text(index, 10);
    info.reelName = row.Text(index, 11);
    return info;
}

// Two arrays of equal length, where keys[i] belongs to values[i]; the SQL pairs them again with
// unnest. Both hold views and own nothing, so the items they were made from must outlive the query
// that sends them.
struct StagedArrays {
    std::vector<std::string_view> keys;
    std::vector<std::span<const std::uint8_t>> values;
};

// The value function must return a reference to a string that lives on in the items, because only
// a view of its bytes is kept. This is why the callers' lambdas spell out a reference as their
// return type: a lambda with a deduced type would return a copy, and the view would point into a
// string already gone.
template <class Items, class Key, class Value>
StagedArrays ArraysOf(const Items& items, Key key, Value value)
{
    StagedArrays arrays;
    for (const auto& item : items) {
        arrays.keys.push_back(key(item));
        arrays.values.push_back(Utf16LeBytes(value(item)));
    }
    return arrays;
}

}  // namespace

// What one row of clip_lock says, whether or not its lease still runs. Readers decide for
// themselves with bUnexpired or IsLive.
struct PgLibraryStore::LockRow {
    EditLockHolder holder;
    bool bUnexpired = false;  // by the server's clock
};

// Connects first, then prepares the schema, since the seed's InsertClip already works through
// m_db. Failures leave as LibraryError: a PgError becomes the kind storage, while a LibraryError
// keeps its kind and only gains the location in front of its message.
PgLibraryStore::PgLibraryStore(const std::string& conninfo, const DemoSeed& seed, LibraryOptions options)
    : m_conninfo(conninfo), m_options(std::move(options)), m_user(CurrentUserName()), m_self(ProcessIdentity::Current())
{
    // Lock rows are compared by this id, so it decides which leases count as this store's own. Two
    // stores opened with the same given id would each see the other's lease as theirs in
    // AcquireLock.
    m_ownerId = m_options.ownerId.empty() ? NewOwnerId() : m_options.ownerId;
    try {
        m_db = Connect();
    } catch (const PgError& error) {
        throw LibraryError(Kind::storage,
                           std::string("cannot connect to the PostgreSQL media library: ") + error.what());
    }
    m_location = "postgresql://" + m_db->Describe();
    try {
        m_bCreated = PreparePgLibrarySchema(*m_db, m_options.createIfMissing, [&] {
            if (!seed)
                return;
            // Each record is taken by copy because InsertClip writes the revision and the server's
            // time into the info it is given. InsertClip is used rather than AddClip since a
            // transaction is already open here.
            for (auto record : seed())
                InsertClip(record.info, record.attributes);
        });
        // Told only once the schema is ready, so the seeded clips were not announced to the
        // observer one by one.
        if (m_options.writeObserver)
            m_options.writeObserver->OnPgLibraryOpened(*m_db);
    } catch (const LibraryError& error) {
        throw LibraryError(error.GetKind(), m_location.string() + ": " + error.what());
    } catch (const PgError& error) {
        throw LibraryError(Kind::storage, m_location.string() + ": " + error.what());
    }
}

PgLibraryStore::~PgLibraryStore()
{
    // Uses m_db directly and not Db(), so that closing a store never opens a new connection just
    // to tidy up. The rows are found by owner, which also covers a lease missing from m_tokens. An
    // exception must not leave a destructor, as that would end the program.
    try {
        if (m_db && m_db->IsOk()) {
            m_db->Query("DELETE FROM clip_lock WHERE owner_id = $1", PgParams().Add(m_ownerId));
            m_db->Query("DELETE FROM clip_editing WHERE owner_id = $1", PgParams().Add(m_ownerId));
        }
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): the reason is inside
        // Left behind, the leases run out.
    }
}

// A holder stopped inside a transaction would keep the clip's row locked
// and every other workstation waiting; the server ends such a session once
// it has idled in a transaction for a lease, which ends its lease as well.
std::unique_ptr<PgConnection> PgLibraryStore::Connect() const
{
    // The lower bound of 1000 ms matters because PostgreSQL reads 0 as no timeout: a lease of
    // 30000 ms gives 30000, a lease of 0 gives 1000. The last argument of set_config, false, makes
    // the setting last for the session and not just for one transaction, so it has to be made
    // again on every new connection.
    auto connection = std::make_unique<PgConnection>(m_conninfo);
    connection->Query("SELECT set_config('idle_in_transaction_session_timeout', $1, false)",
                      PgParams().Add(std::to_string(std::max<std::int64_t>(m_options.lockLease.count(), 1000))));
    // Every statement of the library looks rows up by their keys, so one plan serves all values.
    // Left to choose, the server comes to plan some of a save's statements anew for each save,
    // as its statistics change, and planning them costs about as much as running them.
    connection->ExecConstant("SET plan_cache_mode = force_generic_plan");
    // A row another session holds is waited for as long as the library is let be busy; the
    // server's answer is waited for longer, so a long wait for a row is never taken for a
    // server that is gone.
    const auto busyWait = std::max<std::int64_t>(m_options.busyWait.count(), 100);
    // PostgreSQL takes 0 to mean waiting without end, which the minimum of 100 ms rules out. A
    // busy wait of 5000 ms gives a lock_timeout of 5000 and an answer wait of 10000, or the
    // connection's default where that is longer.
    connection->Query("SELECT set_config('lock_timeout', $1, false)", PgParams().Add(std::to_string(busyWait)));
    connection->SetAnswerWait(
        static_cast<int>(std::max<std::int64_t>(busyWait * 2, PgConnection::kDefaultAnswerWaitMs)));
    return connection;
}

// At the start of a call only: a connection is never changed inside one.
void PgLibraryStore::NoticeClosedConnection() const
{
    // The result is not used here: the next Db() asks m_db->IsOk() and opens a new connection if
    // that says no.
    m_db->PeerStillThere();
}

// Gives the connection to work on, after replacing a lost one and doing the carrying on that a new
// one needs. When connecting fails, m_db stays as it was and the PgError has the state connection,
// so the next call simply tries again.
PgConnection& PgLibraryStore::Db() const
{
    if (!m_db->IsOk()) {
        try {
            m_db = Connect();
        } catch (const PgError& error) {
            throw PgError(
                PgSqlState::connection,
                std::string("the connection to the library is lost and cannot be opened again: ") + error.what());
        }
        m_bCarryOnPending = true;
    }
    // Only the first use of a call opens a connection, before any transaction: a carrying on
    // that fails is tried again by the next call.
    if (m_bCarryOnPending) {
        // Cleared before CarryOn and not after it, because CarryOn reaches ReadLockRow and
        // CurrentAttributes, which call Db() themselves; with the flag still set they would start
        // the carrying on again without end.
        m_bCarryOnPending = false;
        try {
            CarryOn();
        } catch (...) {
            m_bCarryOnPending = true;
            throw;
        }
    }
    return *m_db;
}

// The leases come first: looking up a save can wait for a row up to the lock timeout, and leases
// not yet renewed would go on running out meanwhile.
void PgLibraryStore::CarryOn() const
{
    RenewHeldLocks();
    ResolveUnansweredSaves();
}

// A grant the server no longer knows (a standby that never heard of it) is taken again unless
// its lock was broken meanwhile; a grant another workstation took is theirs.
void PgLibraryStore::RenewHeldLocks() const
{
    // Each held grant ends in one of three ways: renewed with its token, taken again under a new
    // token, or moved to m_lostLocks. The loop advances the iterator itself because the last way
    // erases the entry it stands on.
    for (auto held = m_tokens.begin(); held != m_tokens.end();) {
        const auto& [guid, token] = *held;
        // Owner and token must both match, so a later grant is not mistaken for this one. The
        // expiry is not tested: a lease that ran out during the outage still counts as held if
        // nobody has taken the row over.
        const auto renewed = m_db->Query(
                                     "UPDATE clip_lock SET expires_at = now() + $4 * interval '1 millisecond'"
                                     " WHERE clip_guid = $1 AND owner_id = $2 AND token = $3",
                                     PgParams().Add(guid).Add(m_ownerId).Add(token).Add(m_options.lockLease.count()))
                                 .Changed();
        if (renewed > 0) {
            ++held;
            continue;
        }
        // A row found here belongs to another grant and is left alone. With no row, lock_break
        // tells a lock that someone broke by hand, which stays lost, from one this server never
        // had.
        const auto row = ReadLockRow(guid);
        if (!row &&
            m_db->Query("SELECT 1 FROM lock_break WHERE clip_guid = $1 AND token = $2", PgParams().Add(guid).Add(token))
                    .Rows() == 0) {
            // The clip must still exist, and a workstation that gets its row in first wins through
            // DO NOTHING; in both cases no row comes back and the grant counts as lost.
            const auto taken = m_db->Query(
                "INSERT INTO clip_lock (clip_guid, token, owner_id, workstation, boot_id, pid, process_start,"
                " user_name, taken_at, expires_at) SELECT $1, nextval('lease_token'), $3, $4, $5, $6, $7, $8,"
                " now(), now() + $2 * interval '1 millisecond' WHERE EXISTS (SELECT 1 FROM clip WHERE guid = $1)"
                " ON CONFLICT (clip_guid) DO NOTHING RETURNING token",
                PgParams()
                    .Add(guid)
                    .Add(m_options.lockLease.count())
                    .Add(m_ownerId)
                    .Add(m_self.hostName)
                    .Add(m_self.bootId)
                    .Add(m_self.pid)
                    .Add(m_self.startTicks)
                    .Add(m_user));
            if (taken.Rows() > 0) {
                // Save compares tokens, so the new one has to replace the old: if token 41 was
                // held and the sequence now gives 57, keeping 41 would make the next save be
                // refused.
                held->second = taken.Int(0, 0);
                ++held;
                continue;
            }
        }
        // The holder is filled in only if a row was read, so an entry may name the clip and nobody
        // else.
        EditLockHolder lost;
        if (row)
            lost = row->holder;
        lost.clipGuid = guid;
        // Recorded before the erase below, since guid refers to the key inside the very entry that
        // is erased.
        m_lostLocks[guid] = std::move(lost);
        held = m_tokens.erase(held);
    }
}

void PgLibraryStore::ResolveUnansweredSaves() const
{
    // An unknown outcome keeps its entry for a later attempt. A written save moves to
    // m_foundWritten, where ReadRevisionOf finds it; the other outcomes are just dropped. If a
    // lookup throws, the entries not yet settled remain.
    for (auto save = m_unanswered.begin(); save != m_unanswered.end();) {
        const Written written = WasWritten(save->first, save->second);
        if (written == Written::unknown) {
            ++save;
            continue;
        }
        if (written == Written::yes)
            m_foundWritten[save->first] = save->second;
        save = m_unanswered.erase(save);
    }
}

// Reading the row for share waits for a transaction that still holds it (a commit that waits
// for its standby), so what is read is final; a wait that runs out leaves it unknown.
PgLibraryStore::Written PgLibraryStore::WasWritten(const std::string& guid, const UnansweredSave& save) const
{
    try {
        PgTransaction transaction(*m_db);
        const auto clip = m_db->Query("SELECT revision FROM clip WHERE guid = $1 FOR SHARE", PgParams().Add(guid));
        // Take a save that went from revision 7 to 8. Finding 7, or no clip, means it was not
        // written. Finding 9 means others have saved since. Finding 8 proves nothing yet, because
        // another workstation may have made its own 8, so the values are compared as well.
        if (clip.Rows() == 0 || clip.Int(0, 0) == save.from)
            return Written::no;
        if (clip.Int(0, 0) != save.next)
            return Written::overtaken;
        const auto stored = CurrentAttributes(guid);
        for (const auto& [key, value] : save.values) {
            const auto found = stored.find(key);
            if (found == stored.end() || found->second != value)
                return Written::overtaken;
        }
        // After a full replace the stored keys must be exactly the saved ones. Each saved key was
        // found above, so an equal count is enough to show that there is no other.
        if (save.bReplaceAll && stored.size() != save.values.size())
            return Written::overtaken;
        return Written::yes;
    } catch (const PgError& error) {
        // A broken connection or a row still held by someone leaves the question open. Any other
        // error is a real failure of the lookup and goes to the caller.
        if (!m_db->IsOk() || error.Is(PgSqlState::lockNotAvailable))
            return Written::unknown;
        throw;
    }
}

// Translates the revision a caller read into the one its own save produced. If a save from 7 to 8
// got no answer and was later found written, the caller still says 7; this returns 8, so that its
// next save is not refused as stale because of its own change. Any other revision, or none, passes
// through unchanged.
std::optional<std::int64_t> PgLibraryStore::ReadRevisionOf(const std::string& guid,
                                                           std::optional<std::int64_t> read) const
{
    const auto found = m_foundWritten.find(guid);
    if (read && found != m_foundWritten.end() && *read == found->second.from)
        return found->second.next;
    return read;
}

// Answers for a save whose commit lost the connection. The save is filed in m_unanswered first,
// because Db() settles the filed saves when it reconnects. The answer is then read from the two
// maps: m_foundWritten is asked first, then m_unanswered, whose entry means the outcome is still
// open.
SaveResult PgLibraryStore::UnansweredCommit(const std::string& guid, UnansweredSave save, const std::exception& error)
{
    // Copied out before the save is moved into the map; the result needs it later.
    const auto next = save.next;
    m_unanswered[guid] = std::move(save);
    try {
        Db();
        // Db() looked the save up already when it opened a new connection.
        if (m_unanswered.contains(guid))
            ResolveUnansweredSaves();
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): the reason is inside
        // Still away: looked up once it is back.
    }
    const std::string what = StorageMessage("saving", guid, error);
    if (m_foundWritten.contains(guid)) {
        SaveResult result;
        result.outcome = Outcome::ok;
        result.revision = next;
        return result;
    }
    SaveResult result;
    result.outcome = Outcome::failed;
    if (m_unanswered.contains(guid)) {
        result.reason = FailureReason::outcomeUnknown;
        result.message = what +
                         "; the server did not answer the commit, whether the save was written is looked up "
                         "once the library is back";
    } else {
        result.reason = FailureReason::connectionLost;
        result.message = what + "; the server did not answer the commit and the save was not written";
    }
    return result;
}

// The id belongs to the connection of the moment. Db() may open a new one here, and then the
// number differs from that of an earlier call.
int PgLibraryStore::ServerProcessId() const
{
    std::lock_guard lock(m_mutex);
    return Db().ServerProcessId();
}

// Lends the connection out for work that spans many tables. The mutex is held until the work
// returns, so other threads' calls that need it wait for that long.
void PgLibraryStore::UseConnection(const std::function<void(PgConnection&)>& work) const
{
    std::lock_guard lock(m_mutex);
    NoticeClosedConnection();
    // Work on the whole library may keep the server busy for long.
    constexpr int kWholeLibraryAnswerWaitMs = 10 * 60 * 1000;
    auto& db = Db();
    // The connection serves later calls too, so its usual wait is put back both after the work and
    // when the work throws. Otherwise each later call could take ten minutes to notice a silent
    // server.
    const int answerWait = db.AnswerWait();
    db.SetAnswerWait(kWholeLibraryAnswerWaitMs);
    try {
        work(db);
    } catch (...) {
        db.SetAnswerWait(answerWait);
        throw;
    }
    db.SetAnswerWait(answerWait);
}

// Locks found lost when a connection was opened again. An entry stays until the clip is locked
// again by AcquireLock or given up by ReleaseLock, so asking twice gives the same answer.
std::vector<EditLockHolder> PgLibraryStore::LostLocks() const
{
    std::lock_guard lock(m_mutex);
    std::vector<EditLockHolder> lost;
    for (const auto& [guid, holder] : m_lostLocks)
        lost.push_back(holder);
    return lost;
}

// The listener gets the connection string and not m_db, so it does not depend on the store's mutex
// or on the reconnecting done in Db().
std::unique_ptr<LibraryWatch> PgLibraryStore::Watch(LibraryChangeHandler onChange) const
{
    return std::make_unique<PgLibraryListener>(m_conninfo, std::move(onChange));
}

void PgLibraryStore::UseTables(bool bWrite, const std::function<void(LibraryTableRows&)>& work)
{
    // Reading uses one snapshot for all the tables. Writing uses read committed, where each
    // statement sees what was committed before it began, so the statements after the table lock
    // see the state as it was when the lock was granted. EXCLUSIVE mode still lets others read
    // plainly, but their SELECT FOR UPDATE waits, which holds up AcquireLock and Save.
    UseConnection([&](PgConnection& db) {
        PgTransaction transaction(
            db, bWrite ? PgTransaction::Isolation::readCommitted : PgTransaction::Isolation::repeatableRead);
        // No other workstation adds or removes a clip while the target is filled.
        if (bWrite)
            db.ExecConstant("LOCK TABLE clip, lock_break IN EXCLUSIVE MODE");
        PgTableRows rows(db);
        work(rows);
        if (bWrite)
            transaction.Commit();
    });
}

// Sends two INSERT statements and opens no transaction itself, so the caller must have one open;
// otherwise a failure in the second would leave a clip without attributes. It sets the revision
// and the modified time in info, and returns the attributes as stored, including what
// WithStoryDocument made of the given ones.
std::vector<ClipAttribute> PgLibraryStore::InsertClip(ClipInfo& info, const std::vector<ClipAttribute>& given) const
{
    CheckNewClip(info, given);
    std::vector<ClipAttribute> attributes = WithStoryDocument(given, WallClockMs());
    info.revision = 0;
    try {
        auto& db = Db();
        // The server's clock is used, as for saves, so times from different workstations can be
        // compared. Since now() stands still within a transaction, created_ms and modified_ms are
        // equal for a new clip.
        info.modifiedMs =
            db.Query(
                  "INSERT INTO clip (guid, name, length_frames, video_standard, audio_channels, media_classes,"
                  " created_ms, modified_ms, media_file, start_timecode, timecode_rate, reel_name) VALUES ($1, $2, $3, "
                  "$4,"
                  " $5, $6, (extract(epoch FROM now()) * 1000)::bigint, (extract(epoch FROM now()) * 1000)::bigint,"
                  " $7, $8, $9, $10)"
                  " RETURNING modified_ms",
                  PgParams()
                      .Add(info.guid)
                      .Add(info.name)
                      .Add(std::int64_t{info.lengthFrames})
                      .Add(std::int64_t{info.videoStandard})
                      .Add(std::int64_t{info.audioChannels})
                      .Add(std::int64_t{info.mediaClasses})
                      .Add(info.mediaFile)
                      .Add(info.startTimecode)
                      .Add(info.timecodeRate)
                      .Add(info.reelName))
                .Int(0, 0);
        // A later attribute of the same key wins, as in a save.
        std::map<std::string_view, const std::u16string*> last;
        // The map holds views and pointers into attributes, which therefore must not change until
        // the insert is done. Keeping one entry per key also matters to the server, where clip and
        // key together are unique.
        for (const auto& attribute : attributes)
            last[attribute.key] = &attribute.value;
        const auto arrays = ArraysOf(
            last, [](const auto& item) { return item.first; },
            [](const auto& item) -> const std::u16string& { return *item.second; });
        // The two arrays are unpacked side by side into rows, so any number of attributes takes a
        // single statement.
        db.Query(
            "INSERT INTO clip_attribute (clip_guid, key, value)"
            " SELECT $1, key, value FROM unnest($2::text[], $3::bytea[]) AS staged(key, value)",
            PgParams().Add(info.guid).AddTextArray(arrays.keys).AddBytesArray(arrays.values));
    } catch (const PgError& error) {
        // A guid that is already taken gets a kind of its own, so that callers can tell it from a
        // failing server.
        if (error.Is(PgSqlState::uniqueViolation))
            throw LibraryError(Kind::duplicateClip, "the library already holds a clip " + info.guid);
        throw LibraryError(Kind::storage, StorageMessage("adding", info.guid, error));
    }
    return attributes;
}

// Called in the transaction that added the clip.
void PgLibraryStore::ObserveAddedClip(const ClipInfo& info, const std::vector<ClipAttribute>& attributes) const
{
    if (!m_options.writeObserver)
        return;
    std::vector<std::string> keys;
    for (const auto& attribute : attributes)
        keys.push_back(attribute.key);
    // A new clip is reported at revision 0 with the keys of its attributes as the changed ones.
    const ClipWrite write{info.guid, 0, info.videoStandard, keys, ValueOfAttributes(attributes)};
    std::vector<PgStatement> alongside;
    m_options.writeObserver->OnPgClipWritten(Db(), write, alongside);
    // These statements run in the caller's open transaction, so what the observer adds is
    // committed together with the clip.
    if (!alongside.empty())
        Db().QueryTogether(alongside);
}

std::vector<ClipInfo> PgLibraryStore::ListClips() const
{
    return Guarded("listing the clips failed", [&]() -> std::vector<ClipInfo> {
        std::vector<ClipInfo> clips;
        // The rows are handed over in pieces, each a result of its own, which is why the index is
        // 0 each time. An empty library gives an empty list.
        Db().Stream(std::string(kClipColumns) + " ORDER BY position", {},
                    [&](const PgResult& row) { clips.push_back(ClipFromRow(row, 0)); });
        return clips;
    });
}

// Through the index on position, which the offset walks without reading the rows before it.
std::vector<ClipInfo> PgLibraryStore::ListClipsPage(std::size_t offset, std::size_t limit) const
{
    return Guarded("listing the clips failed", [&]() -> std::vector<ClipInfo> {
        std::vector<ClipInfo> clips;
        // An offset past the last clip gives an empty page and no error. Pages are separate
        // queries, so clips added or removed between two of them can shift the rows.
        const auto rows = Db().Query(std::string(kClipColumns) + " ORDER BY position LIMIT $1 OFFSET $2",
                                     PgParams().Add(ClampedCount(limit)).Add(ClampedCount(offset)));
        for (int row = 0; row < rows.Rows(); ++row)
            clips.push_back(ClipFromRow(rows, row));
        return clips;
    });
}

std::size_t PgLibraryStore::CountClips() const
{
    return Guarded("counting the clips failed", [&]() -> std::size_t {
        return static_cast<std::size_t>(Db().Query("SELECT count(*) FROM clip").Int(0, 0));
    });
}

std::optional<ClipInfo> PgLibraryStore::GetClip(std::string_view guid) const
{
    return GuardedClip(guid, "reading", [&](const std::string& canonical) -> std::optional<ClipInfo> {
        const auto row = Db().Query(std::string(kClipColumns) + " WHERE guid = $1", PgParams().Add(canonical));
        if (row.Rows() == 0)
            return std::nullopt;
        return ClipFromRow(row, 0);
    });
}

ClipInfo PgLibraryStore::AddClip(const ClipRecord& clip)
{
    // A copy, because InsertClip fills in the revision and the server's time; the caller gets this
    // completed info back.
    ClipInfo info = clip.info;
    return Guarded([&] { return StorageFailure("adding", info.guid); },
                   [&]() -> ClipInfo {
                       PgTransaction transaction(Db());
                       // InsertClip runs before the body of ObserveAddedClip, and info is passed
                       // by reference, so the observer sees the clip as it was stored. Commit is
                       // reached only when both have succeeded.
                       ObserveAddedClip(info, InsertClip(info, clip.attributes));
                       transaction.Commit();
                       return info;
                   });
}

// Reads without a transaction of its own. Its callers open one, so that the attributes match the
// revision or the existence check they read beside them.
ClipAttributes PgLibraryStore::CurrentAttributes(const std::string& guid) const
{
    ClipAttributes attributes;
    const auto rows = Db().Query("SELECT key, value FROM clip_attribute WHERE clip_guid = $1", PgParams().Add(guid));
    for (int i = 0; i < rows.Rows(); ++i)
        attributes.emplace(rows.Text(i, 0), FromUtf16LeBytes(rows.BytesView(i, 1)));
    return attributes;
}

std::optional<ClipAttributes> PgLibraryStore::ReadAttributes(std::string_view guid) const
{
    return GuardedClip(guid, "reading the attributes of",
                       [&](const std::string& canonical) -> std::optional<ClipAttributes> {
                           // One snapshot: the attributes of one save, never half of two.
                           PgTransaction snapshot(Db(), PgTransaction::Isolation::repeatableRead);
                           // Separates a clip that does not exist, which gives no value, from one
                           // without attributes, which gives an empty map.
                           if (Db().Query("SELECT 1 FROM clip WHERE guid = $1", PgParams().Add(canonical)).Rows() == 0)
                               return std::nullopt;
                           return CurrentAttributes(canonical);
                       });
}

std::optional<ClipRecord> PgLibraryStore::ReadClip(std::string_view guid) const
{
    return GuardedClip(guid, "reading", [&](const std::string& canonical) -> std::optional<ClipRecord> {
        // The revision and the attributes come from the same snapshot, so the revision can later
        // be handed to a lock or a save as the one this copy was read at.
        PgTransaction snapshot(Db(), PgTransaction::Isolation::repeatableRead);
        const auto clip = Db().Query(std::string(kClipColumns) + " WHERE guid = $1", PgParams().Add(canonical));
        if (clip.Rows() == 0)
            return std::nullopt;
        ClipRecord record;
        record.info = ClipFromRow(clip, 0);
        const auto rows = Db().Query(std::string("SELECT key, value FROM clip_attribute WHERE clip_guid = $1") + kByKey,
                                     PgParams().Add(canonical));
        for (int i = 0; i < rows.Rows(); ++i)
            record.attributes.push_back({rows.Text(i, 0), FromUtf16LeBytes(rows.BytesView(i, 1))});
        return record;
    });
}

std::optional<std::u16string> PgLibraryStore::ReadAttribute(std::string_view guid, std::string_view key) const
{
    return GuardedClip(
        guid, "reading an attribute of", [&](const std::string& canonical) -> std::optional<std::u16string> {
            // One statement is consistent by itself, so no snapshot is needed. A missing clip and
            // a missing key give the same answer, none.
            try {
                const auto row = Db().Query("SELECT value FROM clip_attribute WHERE clip_guid = $1 AND key = $2",
                                            PgParams().Add(canonical).Add(key));
                if (row.Rows() == 0)
                    return std::nullopt;
                return FromUtf16LeBytes(row.BytesView(0, 0));
            } catch (const PgError& error) {
                // A key PostgreSQL cannot hold as text is a key no clip has.
                if (error.Is(PgSqlState::untranslatableCharacter))
                    return std::nullopt;
                throw;
            }
        });
}

std::optional<ClipHistory> PgLibraryStore::ReadHistory(std::string_view guid) const
{
    return GuardedClip(guid, "reading the history of", [&](const std::string& canonical) -> std::optional<ClipHistory> {
        PgTransaction snapshot(Db(), PgTransaction::Isolation::repeatableRead);
        const auto clip =
            Db().Query("SELECT revision, history_from FROM clip WHERE guid = $1", PgParams().Add(canonical));
        if (clip.Rows() == 0)
            return std::nullopt;
        ClipHistory history;
        history.revision = clip.Int(0, 0);
        history.oldestRestorable = clip.Int(0, 1);
        const auto saves = Db().Query(
            "SELECT replaced_in, replaced_ms, key, saved_by FROM clip_attribute_history WHERE clip_guid = $1"
            " ORDER BY replaced_in DESC, key COLLATE \"C\"",
            PgParams().Add(canonical));
        for (int i = 0; i < saves.Rows(); ++i) {
            const auto revision = saves.Int(i, 0);
            // The rows come sorted by revision, so the rows of one save stand together: (8, a),
            // (8, b), (7, a) become save 8 with a and b, then save 7 with a. Time and user are
            // taken from the first row, since WriteValues gives them alike to each row of a save.
            // A save that changed nothing left no rows and does not appear.
            if (history.saves.empty() || history.saves.back().revision != revision)
                history.saves.push_back({revision, saves.Int(i, 1), {}, saves.Text(i, 3)});
            history.saves.back().changedKeys.push_back(saves.Text(i, 2));
        }
        return history;
    });
}

// Starts from the current values and undoes later saves. Say a key was x, save 5 made it y and
// save 8 made it z; the history then holds x under 5 and y under 8. For revision 6 the first later
// row is 8, giving y; for 4 it is 5, giving x; for 8 there is none, and the current z stays.
std::optional<ClipAttributes> PgLibraryStore::AttributesAt(std::string_view guid, std::int64_t revision) const
{
    return GuardedClip(
        guid, "reading the history of", [&](const std::string& canonical) -> std::optional<ClipAttributes> {
            PgTransaction snapshot(Db(), PgTransaction::Isolation::repeatableRead);
            const auto clip =
                Db().Query("SELECT revision, history_from FROM clip WHERE guid = $1", PgParams().Add(canonical));
            // Below history_from some replaced values have been pruned, so the state cannot be put
            // together; above the current revision there is none. Both ends of the range are
            // allowed.
            if (clip.Rows() == 0 || revision > clip.Int(0, 0) || revision < clip.Int(0, 1))
                return std::nullopt;
            auto attributes = CurrentAttributes(canonical);
            // A key's value at that revision is the one the first later save
            // replaced, or, when no later save changed it, the current one.
            const auto older = Db().Query(
                "SELECT DISTINCT ON (key) key, value FROM clip_attribute_history"
                " WHERE clip_guid = $1 AND replaced_in > $2 ORDER BY key, replaced_in",
                PgParams().Add(canonical).Add(revision));
            // DISTINCT ON keeps the first row of each key in the sort order, which is the earliest
            // save after the wanted revision.
            for (int i = 0; i < older.Rows(); ++i) {
                // NULL was kept when a save added the key, so at the wanted revision the key did
                // not exist yet.
                if (older.IsNull(i, 1))
                    attributes.erase(older.Text(i, 0));
                else
                    attributes[older.Text(i, 0)] = FromUtf16LeBytes(older.BytesView(i, 1));
            }
            return attributes;
        });
}

// Returns the row even when its lease has run out, and takes no lock on it. Callers that act on
// the answer hold the clip's row lock, or check again in their own statement.
std::optional<PgLibraryStore::LockRow> PgLibraryStore::ReadLockRow(const std::string& guid) const
{
    const auto row = Db().Query(kLockColumns, PgParams().Add(guid));
    if (row.Rows() == 0)
        return std::nullopt;
    LockRow lock;
    auto& holder = lock.holder;
    holder.clipGuid = guid;
    holder.ownerId = row.Text(0, 0);
    holder.process.hostName = row.Text(0, 1);
    holder.process.bootId = row.Text(0, 2);
    holder.process.pid = row.Int(0, 3);
    holder.process.startTicks = row.Int(0, 4);
    holder.user = row.Text(0, 5);
    holder.token = row.Int(0, 6);
    holder.acquiredMs = row.Int(0, 7);
    // The table keeps only the expiry, so the last renewal is worked out backwards: an expiry at
    // 100000 with a lease of 30000 gives 70000. This uses the store's own lease length, so it is
    // exact only for holders that use the same.
    holder.heartbeatMs = row.Int(0, 8) - m_options.lockLease.count();
    lock.bUnexpired = row.Bool(0, 9);
    return lock;
}

// A lock stops others only if both tests pass. The second lets a lock be taken over before its
// lease ends when IsGoneHere reports the holder's process as gone.
bool PgLibraryStore::IsLive(const LockRow& row) const
{
    return row.bUnexpired && !IsGoneHere(row.holder.process, m_self);
}

// Refuses a stale copy first, then renews the store's own lock, refuses if another holder is live,
// or takes a free or stale lock under a new token. A stale copy therefore neither gains nor
// extends a lease. Without a read revision that test is skipped.
LockResult PgLibraryStore::AcquireLock(std::string_view guid, std::optional<std::int64_t> readRevision)
{
    return GuardedClip(guid, "locking", [&](const std::string& canonical) -> LockResult {
        LockResult result;
        auto& db = Db();
        PgTransaction transaction(db);
        // The clip's row lock puts every grant and save of the clip in line.
        const auto clip = db.Query("SELECT revision FROM clip WHERE guid = $1 FOR UPDATE", PgParams().Add(canonical));
        if (clip.Rows() == 0)
            return Answer<LockResult>(Outcome::notFound, NoSuchClip(canonical));
        readRevision = ReadRevisionOf(canonical, readRevision);
        if (readRevision && *readRevision != clip.Int(0, 0)) {
            auto stale =
                Answer<LockResult>(Outcome::refused, StaleCopyMessage(canonical, *readRevision, clip.Int(0, 0)));
            stale.staleCopy = true;
            stale.reason = FailureReason::staleCopy;
            return stale;
        }
        const auto current = ReadLockRow(canonical);
        const PgParams lease = PgParams().Add(canonical).Add(m_options.lockLease.count());
        std::int64_t token = 0;
        // A lock already held keeps its token, so locking twice does no harm to saves under way.
        // This also revives an own lease that ran out without being taken over.
        if (current && current->holder.ownerId == m_ownerId) {
            db.Query("UPDATE clip_lock SET expires_at = now() + $2 * interval '1 millisecond' WHERE clip_guid = $1",
                     lease);
            token = current->holder.token;
        } else {
            if (current && IsLive(*current)) {
                result.outcome = Outcome::refused;
                result.message = "clip " + canonical + " is being edited on " + DescribeLockHolder(current->holder);
                result.holder = current->holder;
                result.reason = FailureReason::otherHolder;
                return result;
            }
            // Someone's row is there but no longer live. The former holder goes into the result so
            // that the user can be told whose lock was taken.
            if (current) {
                result.tookOverStale = true;
                result.holder = current->holder;
            }
            // One statement covers both a free clip and a stale row, which it overwrites. The new
            // token shuts the former holder out: its saves still carry the old one and are
            // refused.
            token =
                db.Query(
                      "INSERT INTO clip_lock (clip_guid, token, owner_id, workstation, boot_id, pid, process_start,"
                      " user_name, taken_at, expires_at) VALUES ($1, nextval('lease_token'), $3, $4, $5, $6, $7, $8,"
                      " now(), now() + $2 * interval '1 millisecond') ON CONFLICT (clip_guid) DO UPDATE SET"
                      " token = excluded.token, owner_id = excluded.owner_id, workstation = excluded.workstation,"
                      " boot_id = excluded.boot_id, pid = excluded.pid, process_start = excluded.process_start,"
                      " user_name = excluded.user_name, taken_at = excluded.taken_at, expires_at = excluded.expires_at"
                      " RETURNING token",
                      PgParams()
                          .Add(canonical)
                          .Add(m_options.lockLease.count())
                          .Add(m_ownerId)
                          .Add(m_self.hostName)
                          .Add(m_self.bootId)
                          .Add(m_self.pid)
                          .Add(m_self.startTicks)
                          .Add(m_user))
                    .Int(0, 0);
        }
        // The maps change only after the commit, so a commit that fails leaves no token for a
        // grant the server never made.
        transaction.Commit();
        m_tokens[canonical] = token;
        m_lostLocks.erase(canonical);
        result.outcome = Outcome::ok;
        if (result.tookOverStale)
            result.message = "took over the stale lock of " + DescribeLockHolder(*result.holder);
        return result;
    });
}

bool PgLibraryStore::ReleaseLock(std::string_view guid)
{
    return GuardedClip(guid, "releasing the lock of", [&](const std::string& canonical) {
        // Forgotten before Db() is called, since a reconnection there would otherwise renew or
        // retake the very lock being given up. The delete asks for the owner, so a lock that has
        // passed to another workstation stays, and the answer is false.
        m_tokens.erase(canonical);
        m_lostLocks.erase(canonical);
        return Db().Query("DELETE FROM clip_lock WHERE clip_guid = $1 AND owner_id = $2",
                          PgParams().Add(canonical).Add(m_ownerId))
                   .Changed() > 0;
    });
}

// -1 on failure: renewing never throws.
int PgLibraryStore::RefreshLocks()
{
    try {
        return Guarded("renewing the edit locks failed", [&] {
            // Renews by owner in one statement, without looking at tokens, and returns the number
            // of leases renewed, 0 when none is held. The expiry is not tested, so a lease that
            // ran out but was not taken over runs again.
            return static_cast<int>(Db().Query("UPDATE clip_lock SET expires_at = now() + $2 * interval '1 millisecond'"
                                               " WHERE owner_id = $1",
                                               PgParams().Add(m_ownerId).Add(m_options.lockLease.count()))
                                        .Changed());
        });
    } catch (const std::exception&) {
        return -1;
    }
}

std::optional<EditLockHolder> PgLibraryStore::LiveLockHolder(std::string_view guid) const
{
    return GuardedClip(guid, "reading the lock of", [&](const std::string& canonical) -> std::optional<EditLockHolder> {
        const auto row = ReadLockRow(canonical);
        // The store's own lock is reported even when its lease has run out, while a stranger's
        // must pass IsLive.
        if (!row || (row->holder.ownerId != m_ownerId && !IsLive(*row)))
            return std::nullopt;
        return row->holder;
    });
}

std::vector<EditLockHolder> PgLibraryStore::LiveLocks() const
{
    return Guarded("reading the edit locks failed", [&]() -> std::vector<EditLockHolder> {
        // One snapshot, so that a lock handed over meanwhile is named once.
        PgTransaction snapshot(Db(), PgTransaction::Isolation::repeatableRead);
        const auto locked = Db().Query("SELECT clip_guid FROM clip_lock ORDER BY clip_guid");
        std::vector<EditLockHolder> live;
        for (int i = 0; i < locked.Rows(); ++i) {
            auto row = ReadLockRow(locked.Text(i, 0));
            // The same rule as in LiveLockHolder: own locks count regardless of their lease.
            if (row && (row->holder.ownerId == m_ownerId || IsLive(*row)))
                live.push_back(std::move(row->holder));
        }
        return live;
    });
}

SaveResult PgLibraryStore::SaveAttributes(std::string_view guid, const std::vector<ClipAttribute>& staged,
                                          std::optional<std::int64_t> readRevision)
{
    return GuardedClip(guid, "saving", [&](const std::string& canonical) {
        // Later staged values of a key win over earlier ones.
        std::map<std::string_view, const std::u16string*> last;
        // Staging a=1, b=2, a=3 leaves a=3 and b=2. WriteValues depends on each key being there
        // once, and the entries point into the caller's list, which lives until Save returns.
        for (const auto& attribute : staged)
            last[attribute.key] = &attribute.value;
        std::vector<Staged> values;
        values.reserve(last.size());
        for (const auto& [key, value] : last)
            values.push_back({key, value});
        return Save(canonical, values, false, readRevision);
    });
}

// Makes the given attributes the whole set: stored keys that are missing here are removed and
// their values kept in the history. An empty map therefore removes every attribute of the clip.
SaveResult PgLibraryStore::ReplaceAttributes(std::string_view guid, const ClipAttributes& attributes,
                                             std::optional<std::int64_t> readRevision)
{
    return GuardedClip(guid, "saving", [&](const std::string& canonical) {
        std::vector<Staged> all;
        all.reserve(attributes.size());
        for (const auto& [key, value] : attributes)
            all.push_back({key, &value});
        return Save(canonical, all, true, readRevision);
    });
}

// Writes the staged values that differ from the stored ones, each after
// keeping the value it replaces (NULL for a new key), and, replacing all,
// removes the stored keys not staged, keeping their values. The changed
// keys.
std::vector<std::string> PgLibraryStore::WriteValues(const std::string& guid, const std::vector<Staged>& staged,
                                                     bool bReplaceAll, std::int64_t next, std::int64_t now)
{
    // The staged keys must be unique, as PostgreSQL fails an upsert that touches one row twice.
    // With a=1 and b=2 stored and a=1, b=3, c=4 staged for revision 8, only b and c are written,
    // and the history gets b with 2 and c with NULL under 8. IS DISTINCT FROM is needed so that a
    // missing key, whose old value is NULL, counts as changed.
    const auto arrays = ArraysOf(
        staged, [](const Staged& item) { return item.key; },
        [](const Staged& item) -> const std::u16string& { return *item.value; });
    // One statement: every part reads the values as they were before it.
    const auto written = Db().Query(
        "WITH staged AS (SELECT key, value FROM unnest($2::text[], $3::bytea[]) AS s(key, value)),"
        " changed AS (SELECT s.key, s.value, a.value AS old_value FROM staged s"
        "  LEFT JOIN clip_attribute a ON a.clip_guid = $1 AND a.key = s.key WHERE a.value IS DISTINCT FROM s.value),"
        " kept AS (INSERT INTO clip_attribute_history (clip_guid, key, replaced_in, value, replaced_ms, saved_by)"
        "  SELECT $1, key, $4, old_value, $5, $6 FROM changed)"
        " INSERT INTO clip_attribute (clip_guid, key, value) SELECT $1, key, value FROM changed"
        " ON CONFLICT (clip_guid, key) DO UPDATE SET value = excluded.value RETURNING key",
        PgParams()
            .Add(guid)
            .AddTextArray(arrays.keys)
            .AddBytesArray(arrays.values)
            .Add(next)
            .Add(now)
            .Add(DescribeSaver(m_self, m_user)));
    std::vector<std::string> changed;
    for (int i = 0; i < written.Rows(); ++i)
        changed.push_back(written.Text(i, 0));
    if (bReplaceAll) {
        // Runs after the upsert, whose keys are spared because they are all in the list. Against
        // an empty list the condition holds for each row, so everything goes. The values reach the
        // history from the rows the DELETE returns.
        const auto removed = Db().Query(
            "WITH gone AS (DELETE FROM clip_attribute WHERE clip_guid = $1 AND key <> ALL ($2::text[]) RETURNING key, "
            "value)"
            " INSERT INTO clip_attribute_history (clip_guid, key, replaced_in, value, replaced_ms, saved_by)"
            " SELECT $1, key, $3, value, $4, $5 FROM gone RETURNING key",
            PgParams().Add(guid).AddTextArray(arrays.keys).Add(next).Add(now).Add(DescribeSaver(m_self, m_user)));
        for (int i = 0; i < removed.Rows(); ++i)
            changed.push_back(removed.Text(i, 0));
    }
    return changed;
}

// Keeps the newest historyDepth values of each changed key; what is dropped
// can no longer be rebuilt, so the clip's oldest restorable revision moves up.
void PgLibraryStore::PruneHistory(const std::string& guid, const std::vector<std::string>& keys)
{
    std::vector<std::string_view> views(keys.begin(), keys.end());
    // With a depth of 3 and a key replaced in 9, 7, 5 and 2, the offset lands on 2, and that row
    // and older ones go. Revision 2 can still be rebuilt from the row of 5, but 1 cannot, so
    // history_from becomes 2 unless another key had already moved it higher. With three rows or
    // fewer the inner query gives NULL and nothing is deleted. The depth counts as at least 1.
    Db().Query(
        "WITH pruned AS (DELETE FROM clip_attribute_history h WHERE h.clip_guid = $1 AND h.key = ANY ($2::text[])"
        "  AND h.replaced_in <= (SELECT o.replaced_in FROM clip_attribute_history o WHERE o.clip_guid = $1"
        "  AND o.key = h.key ORDER BY o.replaced_in DESC LIMIT 1 OFFSET $3) RETURNING replaced_in)"
        " UPDATE clip SET history_from = GREATEST(history_from, (SELECT max(replaced_in) FROM pruned))"
        " WHERE guid = $1 AND EXISTS (SELECT 1 FROM pruned)",
        PgParams().Add(guid).AddTextArray(views).Add(std::int64_t{std::max(m_options.historyDepth, 1)}));
}

// Called by the frame of a save, whose failure wrote nothing unless it came while committing.
SaveResult PgLibraryStore::Save(const std::string& guid, const std::vector<Staged>& staged, bool bReplaceAll,
                                std::optional<std::int64_t> readRevision)
{
    for (const auto& attribute : staged)
        CheckAttributeKey(std::string(attribute.key));
    auto& db = Db();
    // Done before the transaction below is opened, because WasWritten begins its own on the same
    // connection.
    if (m_unanswered.contains(guid))
        ResolveUnansweredSaves();
    PgTransaction transaction(db);
    // The clip's row lock keeps the lease as checked below until the commit.
    const auto clip = db.Query(
        "SELECT revision, (extract(epoch FROM now()) * 1000)::bigint, video_standard FROM clip"
        " WHERE guid = $1 FOR UPDATE",
        PgParams().Add(guid));
    if (clip.Rows() == 0)
        return Answer<SaveResult>(Outcome::notFound, NoSuchClip(guid));
    const auto revision = clip.Int(0, 0);
    // The server's time in milliseconds, used for both the history rows and the clip, so that one
    // save bears one time.
    const auto now = clip.Int(0, 1);
    const auto row = ReadLockRow(guid);
    const auto token = m_tokens.find(guid);
    // The owner alone is not enough: a grant may have been lost and given out again since. If this
    // store remembers token 41 and the row shows 57, the right it remembers is no longer the one
    // in force.
    if (!row || row->holder.ownerId != m_ownerId || token == m_tokens.end() || token->second != row->holder.token) {
        const bool bOther = row && row->holder.ownerId != m_ownerId;
        auto refused = Answer<SaveResult>(
            Outcome::refused, bOther ? "clip " + guid + " is being edited on " + DescribeLockHolder(row->holder)
                                     : "this workstation does not hold the right to update clip " + guid);
        // otherHolder is for a store that had no grant it knows of while someone else has the
        // lock. If it had one, or if nobody else holds the clip, the reason is lockLost.
        refused.reason = bOther && token == m_tokens.end() && !m_lostLocks.contains(guid) ? FailureReason::otherHolder
                                                                                          : FailureReason::lockLost;
        return refused;
    }
    // Refused even if nobody has taken the lock yet, since any workstation may do so now.
    // AcquireLock renews the lease under the same token, after which the save can be tried again.
    if (!row->bUnexpired) {
        auto refused = Answer<SaveResult>(Outcome::refused, LeaseRanOutMessage(guid));
        refused.reason = FailureReason::lockLost;
        return refused;
    }
    // The lookup above could not settle the earlier save. A further save would move the revision
    // on and leave WasWritten nothing clear to compare with, so this one is turned away first.
    if (m_unanswered.contains(guid)) {
        auto pending = Answer<SaveResult>(Outcome::failed, "an earlier save of clip " + guid +
                                                               " got no answer and is not yet known to be written"
                                                               " or not; nothing was written");
        pending.reason = FailureReason::outcomeUnknown;
        return pending;
    }
    readRevision = ReadRevisionOf(guid, readRevision);
    if (readRevision && *readRevision != revision) {
        auto stale = Answer<SaveResult>(Outcome::refused, StaleCopyMessage(guid, *readRevision, revision));
        stale.staleCopy = true;
        stale.reason = FailureReason::staleCopy;
        return stale;
    }
    // The revision rises even when no value differs; the list of changed keys is then empty and
    // the history gets no row for that number.
    const auto next = revision + 1;
    const auto changed = WriteValues(guid, staged, bReplaceAll, next, now);
    if (!changed.empty())
        PruneHistory(guid, changed);
    // The observer's statements go with the last one, in the same round trip.
    std::vector<PgStatement> statements{
        {"WITH renewed AS (UPDATE clip_lock SET expires_at = now() + $4 * interval '1 millisecond'"
         " WHERE clip_guid = $1) UPDATE clip SET revision = $2, modified_ms = $3 WHERE guid = $1",
         PgParams().Add(guid).Add(next).Add(now).Add(m_options.lockLease.count())}};
    if (m_options.writeObserver) {
        const ClipWrite write{guid, next, static_cast<std::uint32_t>(clip.Int(0, 2)), changed,
                              [&](std::string_view key) -> const std::u16string* {
                                  for (const auto& item : staged)
                                      if (item.key == key)
                                          return item.value;
                                  // A key removed by a full replace is among the changed keys but
                                  // was not staged, so the observer gets null for it.
                                  return nullptr;
                              }};
        m_options.writeObserver->OnPgClipWritten(db, write, statements);
    }
    // The first statement makes two updates: PostgreSQL carries out a data-changing WITH part even
    // if nothing reads it, so each save also extends the lease by a full term.
    db.QueryTogether(statements);
    try {
        transaction.Commit();
    } catch (const std::exception& error) {
        // If the connection still works, the server did answer and the error is an ordinary
        // failure. If it is gone, the commit may or may not have taken effect, and only a later
        // look at the clip can tell.
        if (m_db->IsOk())
            throw;
        UnansweredSave unanswered{revision, next, {}, bReplaceAll};
        // The staged entries only point at the caller's data, so the values are copied; the lookup
        // may happen long after this call has returned.
        for (const auto& item : staged)
            unanswered.values.emplace(std::string(item.key), *item.value);
        return UnansweredCommit(guid, std::move(unanswered), error);
    }
    // The caller now gets the new revision directly, so the translation kept for an earlier
    // unanswered save is no longer needed.
    m_foundWritten.erase(guid);
    SaveResult result;
    result.outcome = Outcome::ok;
    result.revision = next;
    return result;
}

}  // namespace workstation::library
