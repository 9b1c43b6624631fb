/*
 * Keeps a media library in one SQLite file: clips, attribute values with a history of the ones
 * saves replaced, edit locks and a session row for a process that has the library open for
 * writing. The constructor creates the file if allowed, then opens it: identity and version
 * checks, migration, connection settings, session row. A save needs AcquireLock first: the token
 * of that grant goes into both the lock row and m_tokens, and Save writes only while the two
 * agree. Save then moves the old value's reference into the history, writes the new value, prunes,
 * and raises the clip's revision, all in one transaction.
 */
#include "workstation/library/sqlite/SqliteLibraryStore.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "workstation/library/ClipGuid.h"
#include "workstation/library/ClipWriteObserver.h"
#include "workstation/library/EditLock.h"
#include "workstation/library/LibraryRules.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/LibraryTableRows.h"
#include "workstation/library/LibraryWatch.h"
#include "workstation/library/ProcessIdentity.h"
#include "workstation/library/StoreCall.h"
#include "workstation/library/StoryDocument.h"
#include "workstation/library/sqlite/Sqlite.h"
#include "workstation/library/sqlite/SqliteLibrarySchema.h"
#include "workstation/library/sqlite/SqliteStoreCall.h"  // IWYU pragma: keep, defines Guarded and GuardedClip
#include "workstation/library/sqlite/WalCheckpointer.h"

namespace workstation::library {

namespace {

using Kind = LibraryError::Kind;
// The statements of saves and locks run again and again: their connection keeps them compiled.
constexpr auto kKept = SqliteStatement::Kept::kept;

// stat() reads the file's identity without opening it, so it never
// disturbs the locks SQLite holds on the file.
std::optional<SqliteLibraryStore::FileIdentity> IdentityAt(const std::filesystem::path& path,
                                                           std::uint64_t* size = nullptr)
{
    struct stat info {};
    // errno stays as stat left it when this returns nullopt, and OpenConnection builds its message
    // from it. The size is written only on success, so the caller must give its variable a value
    // first.
    if (stat(path.c_str(), &info) != 0)
        return std::nullopt;
    if (size)
        *size = static_cast<std::uint64_t>(info.st_size);
    // Device and inode tell one file from another: a new file renamed over the path has another
    // inode. A copy written into the existing file keeps both numbers, which is why
    // CheckStillAtPath also asks m_fileWrites.
    return SqliteLibraryStore::FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                                            static_cast<std::uint64_t>(info.st_ino)};
}

// Reads the columns by position, so the numbers 0 to 11 must follow the order of kClipColumns; a
// column added in the middle there would shift the fields here. The casts to 32 bits lose nothing,
// because the CHECK constraints of the clip table hold those four columns to at most 4294967295.
ClipInfo ReadClipRow(const SqliteStatement& row)
{
    ClipInfo info;
    info.guid = row.ColumnText(0);
    info.name = row.ColumnText(1);
    info.lengthFrames = static_cast<std::uint32_t>(row.ColumnInt(2));
    info.videoStandard = static_cast<std::uint32_t>(row.ColumnInt(3));
    info.audioChannels = static_cast<std::uint32_t>(row.ColumnInt(4));
    info.mediaClasses = static_cast<std::uint32_t>(row.ColumnInt(5));
    info.revision = row.ColumnInt(6);
    info.modifiedMs = row.ColumnInt(7);
    info.mediaFile = row.ColumnText(8);
    info.startTimecode = row.ColumnText(9);
    info.timecodeRate = row.ColumnText(10);
    info.reelName = row.ColumnText(11);
    return info;
}

// A count for SQL, which takes signed 64-bit numbers.
std::int64_t ClampedCount(std::size_t count)
{
    // A plain cast would turn the largest size_t into -1, which SQLite reads as no limit for LIMIT
    // and as 0 for OFFSET. Clamped, it becomes 9223372036854775807, so such an offset gives an
    // empty page and not the first one.
    return static_cast<std::int64_t>(std::min<std::size_t>(count, std::numeric_limits<std::int64_t>::max()));
}

// The text stops after the table name, so a caller appends its own WHERE or ORDER BY with a
// leading space.
constexpr const char* kClipColumns =
    "SELECT guid, name, length_frames, video_standard, audio_channels, media_classes, revision, modified_ms,"
    " media_file, start_timecode, timecode_rate, reel_name FROM clip";

// The attributes (key, value) of clip_attribute AS a, each with its stored value.
constexpr const char* kAttributeValues =
    "SELECT a.key, v.value FROM clip_attribute AS a JOIN attribute_value AS v ON v.id = a.value_id";

// A value is stored once; attributes and their history refer to it by id.
std::int64_t StoreAttributeValue(SqliteDb& db, const std::u16string& value)
{
    // The caller must refer to the new row in the same transaction. The triggers delete a value
    // only when a clip_attribute or history row that pointed to it changes or goes, so a value
    // that was never referred to would stay in the file for good.
    SqliteStatement store(db, "INSERT INTO attribute_value (value) VALUES (?1) RETURNING id", kKept);
    store.BindBlobView(1, Utf16LeBytes(value));
    store.Step();
    return store.ColumnInt(0);
}

// Removes the half-built file of a creation that did not finish.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : m_path(std::move(path)) {}
    // After a successful link only the temporary name goes, the library keeps its own name for the
    // same file; after a rename there is nothing left here and the error is ignored. The journal
    // is SQLite's rollback file, which a creation stopped by an error can leave beside the
    // database.
    ~TemporaryFile()
    {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
        std::filesystem::remove(m_path.string() + "-journal", ignored);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace

SqliteLibraryStore::SqliteLibraryStore(const std::filesystem::path& path, const DemoSeed& seed, LibraryOptions options)
    : m_path(path), m_options(std::move(options)), m_user(CurrentUserName()), m_self(ProcessIdentity::Current())
{
    // Lock, session and editing rows are found by this id alone. Two stores given the same id
    // through the options would count as one owner: each could renew the other's locks, and
    // closing one would delete the rows of both.
    m_ownerId = m_options.ownerId.empty() ? NewOwnerId() : m_options.ownerId;
    if (m_path.empty())
        throw LibraryError(Kind::invalidLocation, "no media library file was given");
    // A bare file name such as "news.db" has an empty parent path, which is_directory would not
    // accept, so the current folder stands in for it.
    const auto folder = m_path.parent_path().empty() ? std::filesystem::path(".") : m_path.parent_path();
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        throw LibraryError(Kind::invalidLocation,
                           "the folder " + folder.string() + " of the media library does not exist");
    const auto status = std::filesystem::status(m_path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        if (!m_options.createIfMissing)
            throw LibraryError(Kind::invalidLocation, "there is no media library " + m_path.string());
        CreateLibrary(seed);
    } else if (status.type() != std::filesystem::file_type::regular) {
        throw LibraryError(Kind::invalidLocation, m_path.string() + " is not a regular file");
    }
    // A library made a moment ago goes through the same opening as an old one, because the file
    // now at the path may be the one another process created first.
    OpenLibrary();
}

// Gives back what this owner holds in the file. A read-only store has nothing to give back:
// OpenConnection returns before it registers a session, and CheckStillAtPath refuses it any lock.
SqliteLibraryStore::~SqliteLibraryStore()
{
    if (!m_db || m_bReadOnly)
        return;
    // Closing the last connection to a WAL database normally copies the log into the database and
    // deletes it, which a log marked immutable or append-only does not permit. The checkpoint is
    // skipped and the rows below are left in place, since deleting them would have to write to
    // that log.
    if (UnchangeableJournalFile(m_path)) {
        m_db->SkipCheckpointOnClose();
        return;
    }
    try {
        // One transaction, so the session row never goes without the locks. A missing session row
        // tells the next open that this process closed the library properly, and the page check is
        // then not run on its account.
        SqliteTransaction transaction(*m_db, SqliteTransaction::Kind::immediate);
        SqliteStatement release(*m_db, "DELETE FROM clip_lock WHERE owner_id = ?1");
        release.Bind(1, m_ownerId).Run();
        SqliteStatement withdraw(*m_db, "DELETE FROM clip_editing WHERE owner_id = ?1");
        withdraw.Bind(1, m_ownerId).Run();
        SqliteStatement close(*m_db, "DELETE FROM library_session WHERE owner_id = ?1");
        close.Bind(1, m_ownerId).Run();
        transaction.Commit();
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): the reason is inside
        // Left behind, the locks become stale with this process and the
        // next open checks the pages.
    }
}

// The library is built under a temporary name and linked into place in one
// step: a creation that dies halfway leaves no half library behind, and
// when two processes create the same file at once, one of them wins and the
// other opens what the winner made.
void SqliteLibraryStore::CreateLibrary(const DemoSeed& seed)
{
    // The temporary file must lie in the library's own folder, because link and rename work only
    // within one file system. The process id and a new owner id keep the names of two creators
    // apart.
    TemporaryFile temporary(m_path.parent_path() / ("." + m_path.filename().string() + ".new-" +
                                                    std::to_string(getpid()) + "-" + NewOwnerId()));
    try {
        // The connection lives only inside this block, so the file is complete and closed before
        // it is linked to its real name.
        SqliteDb db(temporary.Path(), SqliteDb::Mode::create);
        CreateLibrarySchema(db);
        // The observer hears of the connection before the seed goes in, since InsertClip reports
        // each seeded clip to it on this same connection.
        if (m_options.writeObserver)
            m_options.writeObserver->OnConnectionOpened(db);
        // CreateLibrarySchema has committed its own transaction by now, so the seed gets a second
        // one. A failure between the two does no harm to the path: nothing has been linked yet,
        // and the temporary file is removed with its object.
        SqliteTransaction transaction(db, SqliteTransaction::Kind::immediate);
        if (seed) {
            for (auto record : seed())
                InsertClip(db, record.info, record.attributes);
        }
        transaction.Commit();
    } catch (const SqliteError& error) {
        throw LibraryError(Kind::storage, "cannot create the media library " + m_path.string() + ": " + error.what());
    }
    // link fails with EEXIST when the name is taken, so it cannot overwrite a library that another
    // process put there after the constructor looked.
    int linked = link(temporary.Path().c_str(), m_path.c_str());
    if (linked != 0 && errno != EEXIST) {
        // File systems without hard links: a rename that never replaces.
        linked = renameat2(AT_FDCWD, temporary.Path().c_str(), AT_FDCWD, m_path.c_str(), RENAME_NOREPLACE);
    }
    // Three outcomes: this process placed the file; another was first (EEXIST), in which case this
    // store's seed is dropped with the temporary file and the other library is opened; or a real
    // failure, which is thrown.
    if (linked == 0) {
        m_bCreated = true;
    } else if (errno != EEXIST) {
        throw LibraryError(Kind::storage,
                           "cannot create the media library " + m_path.string() + ": " + std::strerror(errno));
    }
}

// Turns whatever stops the opening into a LibraryError that names the file. Both handlers close
// the connection first, because a failure in RegisterSession comes when m_db and the checkpointer
// are already set.
void SqliteLibraryStore::OpenLibrary()
{
    try {
        OpenConnection();
    } catch (const LibraryError& error) {
        CloseConnection();
        throw LibraryError(error.GetKind(), m_path.string() + ": " + error.what());
    } catch (const SqliteError& error) {
        CloseConnection();
        // The primary code drops SQLite's finer distinctions. SQLITE_CORRUPT gives damaged,
        // SQLITE_READONLY gives readOnly, and the SQLITE_IOERR that CheckJournalFiles throws gives
        // storage. A file that proves not to be a database while its version is read comes through
        // the handler above, as ReadLibrarySchemaVersion has already made it notADatabase.
        const int code = error.PrimaryCode();
        const Kind kind = code == SQLITE_NOTADB || code == SQLITE_CORRUPT  ? Kind::damaged
                          : code == SQLITE_READONLY || code == SQLITE_PERM ? Kind::readOnly
                                                                           : Kind::storage;
        // The caller says what could not be opened; this says which file and why.
        const char* const why = kind == Kind::damaged ? " is damaged: " : ": ";
        throw LibraryError(kind, m_path.string() + why + error.what());
    }
}

// The order matters: the journal files, the identity and the size are checked before SQLite
// touches the file, then the version before anything is written, then the migration, and only then
// the settings and the session row. The connection stays in a local pointer until all checks have
// passed, so an earlier throw closes it.
void SqliteLibraryStore::OpenConnection()
{
    CheckJournalFiles();
    std::uint64_t size = 0;
    const auto before = IdentityAt(m_path, &size);
    if (!before)
        throw LibraryError(Kind::invalidLocation, std::string("cannot read the file: ") + std::strerror(errno));
    // SQLite takes an empty file for an empty database.
    if (size == 0)
        throw LibraryError(Kind::notADatabase, "not a media library (an empty file)");
    auto db = std::make_unique<SqliteDb>(m_path, SqliteDb::Mode::openExisting);
    // Set before the first statement, so that reading the version and migrating already wait for
    // another process that holds the file.
    db->SetBusyTimeout(static_cast<int>(m_options.busyWait.count()));
    // The path may have been given another file between stat and the opening. m_identity would
    // then describe a file the connection does not use, and the later comparisons in
    // CheckStillAtPath would be made against the wrong one.
    if (IdentityAt(m_path) != before)
        throw LibraryError(Kind::storage, "the file was replaced while it was opened");
    m_identity = *before;
    m_bReadOnly = db->IsReadOnly();
    if (m_bReadOnly && !m_options.allowReadOnly)
        throw LibraryError(Kind::readOnly, "the media library cannot be opened for writing");
    const auto version = ReadLibrarySchemaVersion(*db);
    // Runs before the migration and so must suit every older version. It can, because it asks only
    // for clip, clip_attribute and clip_lock and for columns they have had since the first step.
    CheckLibraryTables(*db);
    if (version < CurrentLibrarySchemaVersion()) {
        if (m_bReadOnly)
            throw LibraryError(Kind::readOnly, "the media library has schema version " + std::to_string(version) +
                                                   " and must be upgraded, but it cannot be written");
        // The path stays empty when MigrateLibrary finds nothing left to do, as when another
        // process upgraded the file after the version was read above.
        m_upgradeBackup = MigrateLibrary(*db, m_path).value_or(std::filesystem::path());
    }
    // The journal mode is stored in the database file and changing it is a write, so a read-only
    // connection takes the mode it finds.
    if (!m_bReadOnly)
        db->ExecConstant("PRAGMA journal_mode = WAL");
    // In WAL mode FULL syncs the log at each commit, so that a committed save outlasts a power
    // failure; NORMAL could lose the latest commits.
    db->ExecConstant("PRAGMA synchronous = FULL");
    // SQLite keeps this setting per connection, not in the file, and ignores a change made inside
    // a transaction. Without it the ON DELETE CASCADE clauses would do nothing and rows could
    // refer to clips or values that do not exist.
    db->ExecConstant("PRAGMA foreign_keys = ON");
    if (m_options.writeObserver && !m_bReadOnly)
        m_options.writeObserver->OnConnectionOpened(*db);
    // From here on the members are in use: RegisterSession and the checkpointer work on m_db. A
    // read-only store stops after this line, without a checkpointer, a session or a first look by
    // m_fileWrites; CheckStillAtPath turns it away before it would need that look.
    m_db = std::move(db);
    if (m_bReadOnly)
        return;
    m_checkpointer = std::make_unique<WalCheckpointer>(m_path, *m_db);
    RegisterSession();
    m_fileWrites.WrittenBehindTheLog(m_path, *m_db);  // the file as it is now, at rest
}

void SqliteLibraryStore::CloseConnection()
{
    // The checkpointer was made with this connection, so it goes before the connection closes.
    m_checkpointer.reset();
    m_db.reset();
}

// A session row left by a writer that is gone means it died with the
// library open: only then is every page checked.
void SqliteLibraryStore::RegisterSession()
{
    std::vector<std::string> gone;
    {
        SqliteStatement sessions(*m_db, "SELECT owner_id, host_name, boot_id, pid, process_start FROM library_session");
        while (sessions.Step()) {
            ProcessIdentity process;
            process.hostName = sessions.ColumnText(1);
            process.bootId = sessions.ColumnText(2);
            process.pid = sessions.ColumnInt(3);
            process.startTicks = sessions.ColumnInt(4);
            if (IsGoneHere(process, m_self))
                gone.push_back(sessions.ColumnText(0));
        }
    }
    // The check comes before the rows of the dead sessions are deleted. If it finds damage, the
    // throw leaves them in the file, and the next open checks the pages again instead of taking
    // the library for a properly closed one.
    if (!gone.empty()) {
        m_bCheckedOnOpen = true;
        const auto verdict = CheckLibraryPages(*m_db, LibraryCheck::quick);
        if (verdict != "ok")
            throw LibraryError(Kind::damaged, "the database is damaged (" + verdict + ")");
    }
    SqliteTransaction transaction(*m_db, SqliteTransaction::Kind::immediate);
    SqliteStatement forget(*m_db, "DELETE FROM library_session WHERE owner_id = ?1");
    for (const auto& owner : gone) {
        forget.Bind(1, owner).Run();
        forget.Reset();
    }
    // OR REPLACE covers an owner id given by the options that still has a row from an earlier run;
    // a plain INSERT would fail on the primary key.
    SqliteStatement add(
        *m_db,
        "INSERT OR REPLACE INTO library_session (owner_id, host_name, boot_id, pid, process_start, opened_ms)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    add.Bind(1, m_ownerId).Bind(2, m_self.hostName).Bind(3, m_self.bootId).Bind(4, m_self.pid);
    add.Bind(5, m_self.startTicks).Bind(6, WallNow()).Run();
    transaction.Commit();
}

// The methods that add clips and that take, break or save under a lock call this after they have
// begun an immediate transaction. No other connection can then commit between these tests and
// their own commit.
void SqliteLibraryStore::CheckStillAtPath() const
{
    if (m_bReadOnly)
        throw LibraryError(Kind::readOnly, "the media library " + m_path.string() + " is open read-only");
    // A deleted file gives nullopt, which is unequal to the stored identity, so deletion and
    // replacement end in the same refusal. Without this test SQLite would go on writing to the old
    // file, which no longer has a name at that path.
    if (IdentityAt(m_path) != m_identity)
        throw LibraryError(Kind::storage, "the media library " + m_path.string() +
                                              " was deleted or replaced since tgedit opened it; restart tgedit"
                                              " to work on the file now at that path");
    // The same file, but its pages written behind SQLite (a copy over it, or emptied): what the
    // connection holds of it is no longer what it holds, and a save would mix the two.
    if (m_fileWrites.WrittenBehindTheLog(m_path, *m_db))
        throw LibraryError(Kind::storage, "the media library " + m_path.string() +
                                              " was overwritten in place since tgedit opened it; restart tgedit"
                                              " to work on what the file holds now");
}

// Throws a SqliteError and not a LibraryError, so the callers treat it as they treat a failure of
// SQLite itself: OpenLibrary adds the file's name and reports a storage error, CheckIntegrity
// returns the text.
void SqliteLibraryStore::CheckJournalFiles() const
{
    if (const auto file = UnchangeableJournalFile(m_path))
        throw SqliteError(SQLITE_IOERR, "the library's journal file " + file->string() +
                                            " is marked immutable or append-only, so tgedit cannot use the library"
                                            " (lsattr shows the mark, chattr -i -a clears it)");
}

// m_mutex is held until the work returns, so a long piece of work keeps the store's other locked
// calls waiting. The reference to the connection is meant for the length of the call; one kept
// longer would be used without the mutex.
void SqliteLibraryStore::UseConnection(const std::function<void(SqliteDb&)>& work) const
{
    std::lock_guard lock(m_mutex);
    CheckJournalFiles();
    work(*m_db);
}

// Returns "ok", the first problems found, or the text of the SQLite error that stopped the check,
// so a file too broken to be checked gives an answer and not an exception. The thorough check
// reads the whole file with the mutex held.
std::optional<std::string> SqliteLibraryStore::CheckIntegrity() const
{
    std::lock_guard lock(m_mutex);
    try {
        CheckJournalFiles();
        return CheckLibraryPages(*m_db, LibraryCheck::thorough);
    } catch (const SqliteError& error) {
        return error.what();
    }
}

std::optional<std::filesystem::path> SqliteLibraryStore::DefaultMediaFolder() const
{
    // The suffix goes after the full name, extension included: "/video/news.db" gives
    // "/video/news.db.media", so two libraries that differ only in their extension get different
    // folders.
    return std::filesystem::path(m_path.string() + ".media");
}

std::unique_ptr<LibraryWatch> SqliteLibraryStore::Watch(LibraryChangeHandler onChange) const
{
    return WatchChangeMark(*this, std::move(onChange));
}

// Only the processes of this machine write the file, and a write transaction holds it alone.
void SqliteLibraryStore::UseTables(bool bWrite, const std::function<void(LibraryTableRows&)>& work)
{
    // Reads run in a deferred transaction as well, so that all the tables the work looks at come
    // from one state of the library. A write is committed only after the work returns; if the work
    // throws, the transaction ends without a commit and nothing of it stays.
    UseConnection([&](SqliteDb& db) {
        SqliteTransaction transaction(db,
                                      bWrite ? SqliteTransaction::Kind::immediate : SqliteTransaction::Kind::deferred);
        SqliteTableRows rows(db);
        work(rows);
        if (bWrite)
            transaction.Commit();
    });
}

// Needs a transaction opened by the caller, as a clip takes several inserts and a failure halfway
// must undo them all. info is also a result: it leaves with revision 0 and the time of adding.
// history_from keeps its default of 0, which matches that revision.
void SqliteLibraryStore::InsertClip(SqliteDb& db, ClipInfo& info, const std::vector<ClipAttribute>& given) const
{
    CheckNewClip(info, given);

    const auto now = WallNow();
    const std::vector<ClipAttribute> attributes = WithStoryDocument(given, now);
    info.revision = 0;
    info.modifiedMs = now;
    try {
        SqliteStatement insert(
            db,
            "INSERT INTO clip (guid, name, length_frames, video_standard, audio_channels,"
            " media_classes, revision, created_ms, modified_ms, media_file, start_timecode,"
            " timecode_rate, reel_name) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?7, ?7, ?8, ?9, ?10, ?11)");
        insert.Bind(1, info.guid).Bind(2, info.name).Bind(3, info.lengthFrames).Bind(4, info.videoStandard);
        insert.Bind(5, info.audioChannels).Bind(6, info.mediaClasses).Bind(7, now).Bind(8, info.mediaFile);
        insert.Bind(9, info.startTimecode).Bind(10, info.timecodeRate).Bind(11, info.reelName).Run();
        // Should a key come twice, the second value takes over the row of the first, and the
        // trigger attribute_value_replaced then deletes the first stored value, to which nothing
        // refers any more.
        SqliteStatement attribute(db,
                                  "INSERT INTO clip_attribute (clip_guid, key, value_id) VALUES (?1, ?2, ?3)"
                                  " ON CONFLICT (clip_guid, key) DO UPDATE SET value_id = excluded.value_id");
        for (const auto& item : attributes) {
            attribute.Bind(1, info.guid).Bind(2, item.key).Bind(3, StoreAttributeValue(db, item.value)).Run();
            attribute.Reset();
        }
        // Called inside the caller's transaction, so what the observer writes through db is
        // committed or undone together with the clip.
        if (m_options.writeObserver) {
            std::vector<std::string> keys;
            for (const auto& item : attributes)
                keys.push_back(item.key);
            m_options.writeObserver->OnClipWritten(
                db, {info.guid, 0, info.videoStandard, keys, ValueOfAttributes(attributes)});
        }
    } catch (const SqliteError& error) {
        // Code() is compared with an extended result code here: a guid that is already present
        // breaks the primary key of clip, while a failed CHECK has another code and is reported as
        // a storage error.
        if (error.Code() == SQLITE_CONSTRAINT_PRIMARYKEY)
            throw LibraryError(Kind::duplicateClip, "the library already holds a clip " + info.guid);
        throw LibraryError(Kind::storage, StorageMessage("adding", info.guid, error));
    }
}

std::vector<ClipInfo> SqliteLibraryStore::ListClips() const
{
    return Guarded("listing the clips failed", [&]() -> std::vector<ClipInfo> {
        std::vector<ClipInfo> clips;
        // clip has a text key and therefore a hidden rowid beside it. SQLite normally gives a new
        // row the number after the largest, so the clips come in the order they were added.
        SqliteStatement list(*m_db, std::string(kClipColumns) + " ORDER BY rowid");
        while (list.Step())
            clips.push_back(ReadClipRow(list));
        return clips;
    });
}

// The rowid's b-tree is walked to the offset; its pages are the table's, so a far window costs
// a walk of the rows before it and no more.
std::vector<ClipInfo> SqliteLibraryStore::ListClipsPage(std::size_t offset, std::size_t limit) const
{
    return Guarded("listing the clips failed", [&]() -> std::vector<ClipInfo> {
        std::vector<ClipInfo> clips;
        // With a limit of 50 and an offset of 100 this returns the 101st to the 150th clip; an
        // offset past the end gives an empty list. Each page is a read of its own, so a clip added
        // or deleted between two calls can shift the windows.
        SqliteStatement list(*m_db, std::string(kClipColumns) + " ORDER BY rowid LIMIT ?1 OFFSET ?2", kKept);
        list.Bind(1, ClampedCount(limit)).Bind(2, ClampedCount(offset));
        while (list.Step())
            clips.push_back(ReadClipRow(list));
        return clips;
    });
}

std::size_t SqliteLibraryStore::CountClips() const
{
    return Guarded("counting the clips failed", [&]() -> std::size_t {
        SqliteStatement count(*m_db, "SELECT count(*) FROM clip", kKept);
        count.Step();
        return static_cast<std::size_t>(count.ColumnInt(0));
    });
}

// Looked at twice a second by a watch; the check of the journal files is left to the calls that
// use them.
std::optional<std::string> SqliteLibraryStore::ChangeMark() const
{
    std::lock_guard lock(m_mutex);
    return RunStoreCall<SqliteError>("reading the library's version failed", [&]() -> std::optional<std::string> {
        // data_version moves when another connection commits but not for this connection's own
        // commits; total_changes64 counts the rows this connection changed. Together they show
        // both: from "7 120", a save made here leads to something like "7 125", a commit by
        // another process to "8 120". Only equality of two marks means anything, and only on the
        // same connection.
        SqliteStatement version(*m_db, "PRAGMA data_version");
        version.Step();
        return std::to_string(version.ColumnInt(0)) + ' ' + std::to_string(sqlite3_total_changes64(m_db->Handle()));
    });
}

std::optional<ClipInfo> SqliteLibraryStore::GetClip(std::string_view guid) const
{
    return GuardedClip(guid, "reading", [&](const std::string& canonical) -> std::optional<ClipInfo> {
        SqliteStatement get(*m_db, std::string(kClipColumns) + " WHERE guid = ?1", kKept);
        get.Bind(1, canonical);
        if (!get.Step())
            return std::nullopt;
        return ReadClipRow(get);
    });
}

ClipInfo SqliteLibraryStore::AddClip(const ClipRecord& clip)
{
    // A copy, because InsertClip fills in the revision and the time, and the caller gets these
    // back in the returned record.
    ClipInfo info = clip.info;
    return Guarded([&] { return StorageFailure("adding", info.guid); },
                   [&]() -> ClipInfo {
                       SqliteTransaction transaction(*m_db, SqliteTransaction::Kind::immediate);
                       CheckStillAtPath();
                       InsertClip(*m_db, info, clip.attributes);
                       transaction.Commit();
                       return info;
                   });
}

// All the clips are added or none: when the third of five fails, the first two are undone with it.
// An empty list writes nothing and returns an empty list.
std::vector<ClipInfo> SqliteLibraryStore::AddClips(const std::vector<ClipRecord>& clips)
{
    std::vector<ClipInfo> added;
    return Guarded([&] { return StorageFailure("adding", added.empty() ? "" : added.back().guid); },
                   [&]() -> std::vector<ClipInfo> {
                       SqliteTransaction transaction(*m_db, SqliteTransaction::Kind::immediate);
                       CheckStillAtPath();
                       for (const auto& clip : clips) {
                           // Appended before the insert, so that the message built from
                           // added.back() names the clip that failed and not the one before it.
                           // For the same reason the vector is declared outside the call.
                           added.push_back(clip.info);
                           InsertClip(*m_db, added.back(), clip.attributes);
                       }
                       transaction.Commit();
                       return added;
                   });
}

bool SqliteLibraryStore::ClipExists(const std::string& guid) const
{
    SqliteStatement exists(*m_db, "SELECT 1 FROM clip WHERE guid = ?1");
    exists.Bind(1, guid);
    return exists.Step();
}

std::optional<ClipAttributes> SqliteLibraryStore::ReadAttributes(std::string_view guid) const
{
    return GuardedClip(guid, "reading the attributes of",
                       [&](const std::string& canonical) -> std::optional<ClipAttributes> {
                           // One read transaction: the attributes of one save, never half of two.
                           SqliteTransaction snapshot(*m_db, SqliteTransaction::Kind::deferred);
                           // Tells the two empty cases apart: nullopt for a clip the library does
                           // not hold, an empty map for a clip without attributes.
                           if (!ClipExists(canonical))
                               return std::nullopt;
                           ClipAttributes attributes;
                           SqliteStatement read(*m_db, std::string(kAttributeValues) + " WHERE a.clip_guid = ?1");
                           read.Bind(1, canonical);
                           while (read.Step())
                               attributes.emplace(read.ColumnText(0), FromUtf16LeBytes(read.ColumnBytes(1)));
                           return attributes;
                       });
}

std::optional<ClipRecord> SqliteLibraryStore::ReadClip(std::string_view guid) const
{
    return GuardedClip(guid, "reading", [&](const std::string& canonical) -> std::optional<ClipRecord> {
        // The row and the attributes come from two statements. Within one transaction the revision
        // in record.info belongs to exactly these attributes, so the caller can hand it to
        // AcquireLock or a save as the revision it read.
        SqliteTransaction snapshot(*m_db, SqliteTransaction::Kind::deferred);
        ClipRecord record;
        {
            SqliteStatement get(*m_db, std::string(kClipColumns) + " WHERE guid = ?1", kKept);
            get.Bind(1, canonical);
            if (!get.Step())
                return std::nullopt;
            record.info = ReadClipRow(get);
        }
        SqliteStatement read(*m_db, std::string(kAttributeValues) + " WHERE a.clip_guid = ?1 ORDER BY a.key");
        read.Bind(1, canonical);
        while (read.Step())
            record.attributes.push_back({read.ColumnText(0), FromUtf16LeBytes(read.ColumnBytes(1))});
        return record;
    });
}

// A single statement sees a single state of the file, so no transaction is opened. An unknown clip
// and an absent key both give nullopt.
std::optional<std::u16string> SqliteLibraryStore::ReadAttribute(std::string_view guid, std::string_view key) const
{
    return GuardedClip(guid, "reading an attribute of",
                       [&](const std::string& canonical) -> std::optional<std::u16string> {
                           SqliteStatement read(
                               *m_db,
                               "SELECT v.value FROM clip_attribute AS a JOIN attribute_value AS v ON v.id = a.value_id"
                               " WHERE a.clip_guid = ?1 AND a.key = ?2");
                           read.Bind(1, canonical).Bind(2, key);
                           if (!read.Step())
                               return std::nullopt;
                           return FromUtf16LeBytes(read.ColumnBytes(0));
                       });
}

std::optional<ClipHistory> SqliteLibraryStore::ReadHistory(std::string_view guid) const
{
    return GuardedClip(guid, "reading the history of", [&](const std::string& canonical) -> std::optional<ClipHistory> {
        SqliteTransaction snapshot(*m_db, SqliteTransaction::Kind::deferred);
        ClipHistory history;
        {
            SqliteStatement clip(*m_db, "SELECT revision, history_from FROM clip WHERE guid = ?1");
            clip.Bind(1, canonical);
            if (!clip.Step())
                return std::nullopt;
            history.revision = clip.ColumnInt(0);
            history.oldestRestorable = clip.ColumnInt(1);
        }
        SqliteStatement saves(*m_db,
                              "SELECT replaced_in, replaced_ms, key, saved_by FROM clip_attribute_history"
                              " WHERE clip_guid = ?1 ORDER BY replaced_in DESC, key");
        saves.Bind(1, canonical);
        while (saves.Step()) {
            // The rows come sorted by revision, so a new entry starts whenever the number changes:
            // rows 7 a, 7 b, 5 a give save 7 with keys a and b and save 5 with key a. A revision
            // whose save changed no value has no rows and does not appear.
            const auto revision = saves.ColumnInt(0);
            if (history.saves.empty() || history.saves.back().revision != revision)
                history.saves.push_back({revision, saves.ColumnInt(1), {}, saves.ColumnText(3)});
            history.saves.back().changedKeys.push_back(saves.ColumnText(2));
        }
        return history;
    });
}

std::optional<ClipAttributes> SqliteLibraryStore::AttributesAt(std::string_view guid, std::int64_t revision) const
{
    return GuardedClip(
        guid, "reading the history of", [&](const std::string& canonical) -> std::optional<ClipAttributes> {
            SqliteTransaction snapshot(*m_db, SqliteTransaction::Kind::deferred);
            {
                SqliteStatement clip(*m_db, "SELECT revision, history_from FROM clip WHERE guid = ?1");
                clip.Bind(1, canonical);
                // Only revisions from history_from up to the current one can be rebuilt. Below
                // that, PruneHistory has dropped values they would need, and a partial answer
                // would look like a complete one.
                if (!clip.Step() || revision > clip.ColumnInt(0) || revision < clip.ColumnInt(1))
                    return std::nullopt;
            }
            ClipAttributes attributes;
            {
                SqliteStatement read(*m_db, std::string(kAttributeValues) + " WHERE a.clip_guid = ?1");
                read.Bind(1, canonical);
                while (read.Step())
                    attributes.emplace(read.ColumnText(0), FromUtf16LeBytes(read.ColumnBytes(1)));
            }
            // A key's value at that revision is the one the first later save
            // replaced, or, when no later save changed it, the current one.
            SqliteStatement older(*m_db,
                                  "SELECT h.key, v.value FROM clip_attribute_history AS h"
                                  " LEFT JOIN attribute_value AS v ON v.id = h.value_id WHERE h.clip_guid = ?1"
                                  " AND h.replaced_in = (SELECT min(replaced_in) FROM clip_attribute_history"
                                  " WHERE clip_guid = ?1 AND key = h.key AND replaced_in > ?2)");
            older.Bind(1, canonical).Bind(2, revision);
            // Example: a key was replaced in revisions 3 and 5. For revision 2 the first later
            // save is 3, and its row holds the value from before 3; for revision 4 it is 5; for
            // revision 5 there is none, and the current value read above stays. A key that was
            // removed since then comes back the same way.
            while (older.Step()) {
                // A stored value cannot be NULL, so NULL here comes from a history row without a
                // value_id: the key did not exist before that save and must not appear in the
                // result.
                if (older.ColumnIsNull(1))
                    attributes.erase(older.ColumnText(0));
                else
                    attributes[older.ColumnText(0)] = FromUtf16LeBytes(older.ColumnBytes(1));
            }
            return attributes;
        });
}

// Returns the row as it stands, without judging whether the holder is still alive; the callers do
// that. They also provide the transaction where the answer must still hold when they write.
std::optional<EditLockHolder> SqliteLibraryStore::ReadLockRow(const std::string& guid) const
{
    SqliteStatement read(*m_db,
                         "SELECT owner_id, host_name, boot_id, pid, process_start, acquired_ms, heartbeat_ms,"
                         " token, user_name, heartbeat_boot_ms FROM clip_lock WHERE clip_guid = ?1",
                         kKept);
    read.Bind(1, guid);
    if (!read.Step())
        return std::nullopt;
    EditLockHolder holder;
    holder.clipGuid = guid;
    holder.ownerId = read.ColumnText(0);
    holder.process.hostName = read.ColumnText(1);
    holder.process.bootId = read.ColumnText(2);
    holder.process.pid = read.ColumnInt(3);
    holder.process.startTicks = read.ColumnInt(4);
    holder.acquiredMs = read.ColumnInt(5);
    holder.heartbeatMs = read.ColumnInt(6);
    holder.token = read.ColumnInt(7);
    holder.user = read.ColumnText(8);
    // A lock taken before the boot clock column existed has NULL here, and the field then keeps
    // its default instead of a time of 0.
    if (!read.ColumnIsNull(9))
        holder.heartbeatBootMs = read.ColumnInt(9);
    return holder;
}

std::int64_t SqliteLibraryStore::WallNow() const
{
    // A clock given in the options also sets the times written to clips, history, sessions and
    // locks. The boot clock is not replaced by it.
    return m_options.wallClock ? m_options.wallClock() : WallClockMs();
}

// Leases of holders on this machine are timed on its boot clock: a wall clock stepped by a
// minute or two (a time server catching up, a hand set) neither ends a live lease nor keeps a
// dead one.
LeaseNow SqliteLibraryStore::LeaseTime() const
{
    return {WallNow(), BootClockMs()};
}

std::string SqliteLibraryStore::DescribeHolder(const EditLockHolder& holder) const
{
    return DescribeLockHolder(holder);
}

std::optional<SqliteLibraryStore::RevisionAndStandard> SqliteLibraryStore::ReadRevisionAndStandard(
    const std::string& guid) const
{
    SqliteStatement read(*m_db, "SELECT revision, video_standard FROM clip WHERE guid = ?1", kKept);
    read.Bind(1, guid);
    if (!read.Step())
        return std::nullopt;
    return RevisionAndStandard{read.ColumnInt(0), static_cast<std::uint32_t>(read.ColumnInt(1))};
}

std::optional<std::int64_t> SqliteLibraryStore::ReadRevision(const std::string& guid) const
{
    const auto clip = ReadRevisionAndStandard(guid);
    if (!clip)
        return std::nullopt;
    return clip->revision;
}

LockResult SqliteLibraryStore::AcquireLock(std::string_view guid, std::optional<std::int64_t> readRevision)
{
    return GuardedClip(guid, "locking", [&](const std::string& canonical) -> LockResult {
        LockResult result;
        const SqliteDeferredSync deferred(*m_db);
        // The write lock is taken before the lock row is read. When two workstations ask for the
        // same clip at once, the second waits and then reads the row the first has written, so
        // they cannot both find the clip free. The refusals below return without a commit, having
        // changed nothing.
        SqliteTransaction transaction(*m_db, SqliteTransaction::Kind::immediate);
        CheckStillAtPath();
        const auto revision = ReadRevision(canonical);
        if (!revision)
            return Answer<LockResult>(Outcome::notFound, NoSuchClip(canonical));
        // With a copy read at revision 4 and the clip now at 6, the lock is refused and staleCopy
        // tells the caller to read again; edits made on the old copy could not be saved anyway.
        // This applies even when the caller already holds the lock. Without a readRevision the
        // test is skipped.
        if (readRevision && *readRevision != *revision) {
            result = Answer<LockResult>(Outcome::refused, StaleCopyMessage(canonical, *readRevision, *revision));
            result.staleCopy = true;
            return result;
        }
        const std::int64_t boot = BootClockMs();
        const LeaseNow at{WallNow(), boot};
        const auto now = at.wallMs;
        const auto current = ReadLockRow(canonical);
        std::int64_t token = 0;
        // Asking again for a lock already held only renews its heartbeat and keeps the token, so
        // the earlier grant stays good. Writing the token to m_tokens again below also restores a
        // grant that ForgetGrant dropped while the row could not be deleted.
        if (current && current->ownerId == m_ownerId) {
            SqliteStatement renew(
                *m_db, "UPDATE clip_lock SET heartbeat_ms = ?2, heartbeat_boot_ms = ?3 WHERE clip_guid = ?1", kKept);
            renew.Bind(1, canonical).Bind(2, now).Bind(3, boot).Run();
            token = current->token;
        } else {
            if (current) {
                if (JudgeEditLock(*current, m_self, at, m_options.lockLease) == EditLockState::live) {
                    result.outcome = Outcome::refused;
                    result.message = "clip " + canonical + " is being edited on " + DescribeHolder(*current);
                    result.holder = current;
                    return result;
                }
                // The lock of a holder judged not live is replaced. result.holder then names the
                // previous holder, not this store, and the message is made from it after the
                // commit.
                result.tookOverStale = true;
                result.holder = current;
            }
            {
                // The number is raised under the write lock, so two grants cannot draw the same
                // one. If the last was 41, this grant gets 42, and a store that still remembers 41
                // for the clip is refused by Save.
                SqliteStatement next(*m_db, "UPDATE lease_token SET last = last + 1 RETURNING last", kKept);
                token = next.Step() ? next.ColumnInt(0) : 0;
            }
            SqliteStatement take(*m_db,
                                 "INSERT OR REPLACE INTO clip_lock (clip_guid, owner_id, host_name, boot_id, pid,"
                                 " process_start, acquired_ms, heartbeat_ms, token, user_name, heartbeat_boot_ms)"
                                 " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, ?8, ?9, ?10)",
                                 kKept);
            take.Bind(1, canonical).Bind(2, m_ownerId).Bind(3, m_self.hostName).Bind(4, m_self.bootId);
            take.Bind(5, m_self.pid).Bind(6, m_self.startTicks).Bind(7, now).Bind(8, token).Bind(9, m_user);
            take.Bind(10, boot).Run();
        }
        transaction.Commit();
        // Remembered only after the commit. Were it stored earlier and the commit failed, the
        // store would count on a grant that the file does not have.
        m_tokens[canonical] = token;
        result.outcome = Outcome::ok;
        if (result.tookOverStale)
            result.message = "took over the stale lock of " + DescribeHolder(*result.holder);
        return result;
    });
}

bool SqliteLibraryStore::ReleaseLock(std::string_view guid)
{
    ForgetGrant(guid);
    return GuardedClip(guid, "releasing the lock of", [&](const std::string& canonical) {
        const SqliteDeferredSync deferred(*m_db);
        SqliteStatement release(*m_db, "DELETE FROM clip_lock WHERE clip_guid = ?1 AND owner_id = ?2", kKept);
        release.Bind(1, canonical).Bind(2, m_ownerId).Run();
        // False when there was no lock or when it belongs to someone else: the owner in the WHERE
        // clause protects the lock of a workstation that has taken over the clip in the meantime.
        return m_db->Changes() > 0;
    });
}

// Even when the lock's row cannot be removed, no later save may count on the grant.
void SqliteLibraryStore::ForgetGrant(std::string_view guid)
{
    // m_tokens is keyed by the canonical form of the guid, the one AcquireLock stores, so the
    // caller's spelling must be normalized before the erase. Text that is no guid has no entry to
    // drop.
    if (const auto canonical = NormalizeClipGuid(guid)) {
        std::lock_guard lock(m_mutex);
        m_tokens.erase(*canonical);
    }
}

// -1 on failure: renewing never throws.
int SqliteLibraryStore::RefreshLocks()
{
    try {
        // One statement renews all the locks of this owner, and the result is the number of rows
        // renewed. A lock that was broken or taken over no longer has a row with this owner id and
        // is not counted, so a number below the locks the caller believes it holds shows that some
        // are lost.
        return Guarded("renewing the edit locks failed", [&] {
            const SqliteDeferredSync deferred(*m_db);
            const std::int64_t boot = BootClockMs();
            const LeaseNow at{WallNow(), boot};
            SqliteStatement renew(
                *m_db, "UPDATE clip_lock SET heartbeat_ms = ?2, heartbeat_boot_ms = ?3 WHERE owner_id = ?1", kKept);
            renew.Bind(1, m_ownerId).Bind(2, at.wallMs).Bind(3, boot).Run();
            return m_db->Changes();
        });
    } catch (const std::exception&) {
        return -1;
    }
}

std::optional<EditLockHolder> SqliteLibraryStore::LiveLockHolder(std::string_view guid) const
{
    return GuardedClip(guid, "reading the lock of", [&](const std::string& canonical) -> std::optional<EditLockHolder> {
        auto holder = ReadLockRow(canonical);
        // This store's own lock is returned without a test of its lease; another owner's lock that
        // is no longer live is reported as no lock at all.
        if (holder && holder->ownerId != m_ownerId &&
            JudgeEditLock(*holder, m_self, LeaseTime(), m_options.lockLease) != EditLockState::live)
            return std::nullopt;
        return holder;
    });
}

std::vector<EditLockHolder> SqliteLibraryStore::LiveLocks() const
{
    return Guarded("reading the edit locks failed", [&]() -> std::vector<EditLockHolder> {
        std::vector<std::string> locked;
        SqliteStatement list(*m_db, "SELECT clip_guid FROM clip_lock ORDER BY clip_guid");
        while (list.Step())
            locked.push_back(list.ColumnText(0));
        std::vector<EditLockHolder> live;
        // Each row is read again after the list, outside a transaction, so a lock released in
        // between gives no holder and is skipped.
        for (const auto& guid : locked) {
            auto holder = ReadLockRow(guid);
            if (holder && (holder->ownerId == m_ownerId ||
                           JudgeEditLock(*holder, m_self, LeaseTime(), m_options.lockLease) == EditLockState::live))
                live.push_back(std::move(*holder));
        }
        return live;
    });
}

// Removes the lock whether or not its holder is live; that decision is the caller's. A clip
// without a lock gives ok with an empty holder and leaves no record. Otherwise the deletion and
// its record in lock_break are committed together, so no lock is broken without a trace.
LockResult SqliteLibraryStore::BreakLock(std::string_view guid)
{
    return GuardedClip(guid, "breaking the lock of", [&](const std::string& canonical) -> LockResult {
        SqliteTransaction transaction(*m_db, SqliteTransaction::Kind::immediate);
        CheckStillAtPath();
        if (!ReadRevision(canonical))
            return Answer<LockResult>(Outcome::notFound, NoSuchClip(canonical));
        auto result = Answer<LockResult>(Outcome::ok, {});
        result.holder = ReadLockRow(canonical);
        if (!result.holder)
            return result;
        SqliteStatement remove(*m_db, "DELETE FROM clip_lock WHERE clip_guid = ?1");
        remove.Bind(1, canonical).Run();
        SqliteStatement record(*m_db,
                               "INSERT INTO lock_break (clip_guid, token, holder, broken_by, broken_ms)"
                               " VALUES (?1, ?2, ?3, ?4, ?5)");
        record.Bind(1, canonical).Bind(2, result.holder->token).Bind(3, DescribeLockHolder(*result.holder));
        record.Bind(4, DescribeLockBreaker(m_self, m_user)).Bind(5, WallNow()).Run();
        transaction.Commit();
        // Matters when the broken lock was this store's own. Another holder needs no notice: its
        // next Save finds no row, or a row with another token, and is refused.
        m_tokens.erase(canonical);
        return result;
    });
}

std::vector<LockBreak> SqliteLibraryStore::ReadLockBreaks(std::string_view guid) const
{
    return GuardedClip(
        guid, "reading the broken locks of", [&](const std::string& canonical) -> std::vector<LockBreak> {
            SqliteStatement read(*m_db,
                                 "SELECT token, holder, broken_by, broken_ms FROM lock_break WHERE clip_guid = ?1"
                                 " ORDER BY id DESC");
            read.Bind(1, canonical);
            std::vector<LockBreak> breaks;
            while (read.Step())
                breaks.push_back(
                    {canonical, read.ColumnInt(0), read.ColumnText(1), read.ColumnText(2), read.ColumnInt(3)});
            return breaks;
        });
}

SaveResult SqliteLibraryStore::SaveAttributes(std::string_view guid, const std::vector<ClipAttribute>& staged,
                                              std::optional<std::int64_t> readRevision)
{
    return GuardedClip(guid, "saving", [&](const std::string& canonical) {
        // Later staged values of a key win over earlier ones.
        std::map<std::string_view, const std::u16string*> last;
        for (const auto& attribute : staged)
            last[attribute.key] = &attribute.value;
        // The entries point into the caller's staged list and copy no values, so that list must
        // live until Save returns. Staging a=1, b=2, a=3 passes on a=3 and b=2; keys that were not
        // staged keep their stored values.
        std::vector<StagedValue> values;
        values.reserve(last.size());
        for (const auto& [key, value] : last)
            values.push_back({key, value});
        return Save(canonical, values, false, readRevision);
    });
}

// The given map becomes the whole content of the clip: stored keys missing from it are removed,
// and an empty map removes them all. The values are passed as pointers into the map.
SaveResult SqliteLibraryStore::ReplaceAttributes(std::string_view guid, const ClipAttributes& attributes,
                                                 std::optional<std::int64_t> readRevision)
{
    return GuardedClip(guid, "saving", [&](const std::string& canonical) {
        std::vector<StagedValue> all;
        all.reserve(attributes.size());
        for (const auto& [key, value] : attributes)
            all.push_back({key, &value});
        return Save(canonical, all, true, readRevision);
    });
}

// Keeps a reference to the value that a save at revision replaces, unless
// it equals the new one; true when it differs (an absent key counts as NULL
// and differs from every value).
bool SqliteLibraryStore::KeepReplacedValue(const std::string& guid, std::string_view key, const std::u16string* value,
                                           std::int64_t revision, std::int64_t now)
{
    // The inner SELECT yields one row in any case, with a NULL id for an absent key, and IS NOT
    // treats NULL as an ordinary value. So an absent key given a value is recorded with a NULL
    // value_id, a changed or removed value with its id, and an equal value or the removal of an
    // absent key inserts nothing. It must run before the attribute is written or deleted, while
    // clip_attribute still shows the old value.
    SqliteStatement keep(
        *m_db,
        "INSERT INTO clip_attribute_history (clip_guid, key, replaced_in, value_id, replaced_ms, saved_by)"
        " SELECT ?1, ?2, ?3, old.id, ?4, ?6 FROM"
        " (SELECT (SELECT value_id FROM clip_attribute WHERE clip_guid = ?1 AND key = ?2) AS id) AS old"
        " WHERE (SELECT value FROM attribute_value WHERE id = old.id) IS NOT ?5",
        kKept);
    keep.Bind(1, guid).Bind(2, key).Bind(3, revision).Bind(4, now).Bind(6, DescribeSaver(m_self, m_user));
    // A removal leaves ?5 unbound, which SQLite reads as NULL. Since the statement is kept and
    // used again, it must come back without the binding of an earlier call.
    if (value)
        keep.BindBlobView(5, Utf16LeBytes(*value));
    keep.Run();
    return m_db->Changes() > 0;
}

// The new value of a key takes the row of the value that pruning its history is about to drop,
// when nothing else refers to that one. SQLite rewrites a value of the same size in place and
// skips its pages that do not change; a new row would take other pages and the dropped value's
// pages would be zeroed, so every save would write the value's size twice.
std::int64_t SqliteLibraryStore::WriteValue(const std::string& guid, std::string_view key, const std::u16string& value)
{
    // Selects among the rows that PruneHistory will delete, so the limit must be computed the same
    // way in both. With a depth of 3 and replacements in 9, 7, 5 and 2, the row at offset 3 is 2,
    // and its value may be overwritten. With three rows or fewer the subquery is NULL, nothing
    // matches, and the value gets a new row.
    SqliteStatement dropped(*m_db,
                            "SELECT h.value_id FROM clip_attribute_history AS h"
                            " WHERE h.clip_guid = ?1 AND h.key = ?2 AND h.value_id IS NOT NULL AND h.replaced_in <="
                            " (SELECT replaced_in FROM clip_attribute_history WHERE clip_guid = ?1 AND key = ?2"
                            " ORDER BY replaced_in DESC LIMIT 1 OFFSET ?3)"
                            " AND NOT EXISTS (SELECT 1 FROM clip_attribute WHERE value_id = h.value_id)"
                            " AND NOT EXISTS (SELECT 1 FROM clip_attribute_history AS o"
                            " WHERE o.value_id = h.value_id AND o.id <> h.id)"
                            " ORDER BY h.replaced_in LIMIT 1",
                            kKept);
    dropped.Bind(1, guid).Bind(2, key).Bind(3, std::max(m_options.historyDepth, 1));
    if (!dropped.Step())
        return StoreAttributeValue(*m_db, value);
    const std::int64_t id = dropped.ColumnInt(0);
    // Only one row was fetched, so the select is still open; it is ended before the table it reads
    // is changed.
    dropped.Reset();
    SqliteStatement overwrite(*m_db, "UPDATE attribute_value SET value = ?2 WHERE id = ?1", kKept);
    overwrite.Bind(1, id).BindBlobView(2, Utf16LeBytes(value)).Run();
    return id;
}

// Keeps the newest historyDepth values of a key; what is dropped can no
// longer be rebuilt, so the clip's oldest restorable revision moves up.
void SqliteLibraryStore::PruneHistory(const std::string& guid, std::string_view key)
{
    // With a depth of 3 and replacements in 9, 7, 5 and 2, the row of 2 goes. The value from
    // before revision 2 is lost, while revision 2 itself can still be rebuilt from the row of 5,
    // so history_from becomes 2, the newest number deleted. A depth of 0 or less counts as 1.
    SqliteStatement prune(*m_db,
                          "DELETE FROM clip_attribute_history WHERE clip_guid = ?1 AND key = ?2 AND replaced_in <="
                          " (SELECT replaced_in FROM clip_attribute_history WHERE clip_guid = ?1 AND key = ?2"
                          " ORDER BY replaced_in DESC LIMIT 1 OFFSET ?3) RETURNING replaced_in",
                          kKept);
    prune.Bind(1, guid).Bind(2, key).Bind(3, std::max(m_options.historyDepth, 1));
    std::int64_t newest = -1;
    while (prune.Step())
        newest = std::max(newest, prune.ColumnInt(0));
    if (newest < 0)
        return;
    // history_from belongs to the whole clip, and another key may already have raised it further;
    // max keeps it from going back to a revision that key can no longer supply.
    SqliteStatement floor(*m_db, "UPDATE clip SET history_from = max(history_from, ?2) WHERE guid = ?1", kKept);
    floor.Bind(1, guid).Bind(2, newest).Run();
}

// Called by the frame of a save, whose failure wrote nothing.
SaveResult SqliteLibraryStore::Save(const std::string& guid, const std::vector<StagedValue>& staged, bool bReplaceAll,
                                    std::optional<std::int64_t> readRevision)
{
    SaveResult result;
    // The keys are checked before the write lock is taken, so a bad key is refused without making
    // other processes wait.
    for (const auto& attribute : staged)
        CheckAttributeKey(std::string(attribute.key));
    SqliteTransaction transaction(*m_db, SqliteTransaction::Kind::immediate);
    CheckStillAtPath();
    const auto clip = ReadRevisionAndStandard(guid);
    if (!clip)
        return Answer<SaveResult>(Outcome::notFound, NoSuchClip(guid));
    const auto holder = ReadLockRow(guid);
    // The row and the remembered token must agree. No row means the lock was released or broken,
    // another owner means it was taken over, no token means this store gave up the grant, and a
    // different token means the clip was granted again since.
    const auto token = m_tokens.find(guid);
    if (!holder || holder->ownerId != m_ownerId || token == m_tokens.end() || token->second != holder->token) {
        return Answer<SaveResult>(Outcome::refused,
                                  holder && holder->ownerId != m_ownerId
                                      ? "clip " + guid + " is being edited on " + DescribeHolder(*holder)
                                      : "this workstation does not hold the right to update clip " + guid);
    }
    const std::int64_t boot = BootClockMs();
    const LeaseNow at{WallNow(), boot};
    const auto now = at.wallMs;
    // Even a matching token is not enough once the lease has run out, because from then on another
    // workstation may judge the lock stale and take it. The holder has to acquire the lock again,
    // which also compares the revision.
    if (HeartbeatExpired(*holder, m_self, at, m_options.lockLease))
        return Answer<SaveResult>(Outcome::refused, LeaseRanOutMessage(guid));
    if (readRevision && *readRevision != clip->revision) {
        result = Answer<SaveResult>(Outcome::refused, StaleCopyMessage(guid, *readRevision, clip->revision));
        result.staleCopy = true;
        return result;
    }
    // The history rows carry the number of the revision that replaced the value: a save on top of
    // revision 6 writes replaced_in 7, and AttributesAt relies on this when it looks for the first
    // later save.
    const auto next = clip->revision + 1;
    std::vector<std::string> changed;
    if (bReplaceAll) {
        // The keys are collected before the loop, which deletes from the table they are read from.
        std::vector<std::string> stored;
        {
            SqliteStatement keys(*m_db, "SELECT key FROM clip_attribute WHERE clip_guid = ?1", kKept);
            keys.Bind(1, guid);
            while (keys.Step())
                stored.push_back(keys.ColumnText(0));
        }
        SqliteStatement remove(*m_db, "DELETE FROM clip_attribute WHERE clip_guid = ?1 AND key = ?2", kKept);
        for (const auto& key : stored) {
            const bool kept =
                std::any_of(staged.begin(), staged.end(), [&](const StagedValue& s) { return s.key == key; });
            if (kept || !KeepReplacedValue(guid, key, nullptr, next, now))
                continue;
            PruneHistory(guid, key);
            // The history row added just before still refers to the value, and pruning keeps at
            // least the newest row, so the trigger attribute_value_removed finds a reference and
            // does not delete the value.
            remove.Bind(1, guid).Bind(2, key).Run();
            remove.Reset();
            changed.push_back(key);
        }
    }
    SqliteStatement write(*m_db,
                          "INSERT INTO clip_attribute (clip_guid, key, value_id) VALUES (?1, ?2, ?3)"
                          " ON CONFLICT (clip_guid, key) DO UPDATE SET value_id = excluded.value_id",
                          kKept);
    for (const auto& attribute : staged) {
        // An unchanged value is neither written again nor kept twice.
        if (!KeepReplacedValue(guid, attribute.key, attribute.value, next, now))
            continue;
        // KeepReplacedValue has already put a reference to the old value into the history. Without
        // it the trigger attribute_value_replaced would delete that value as soon as this
        // statement points the key to the new one.
        write.Bind(1, guid).Bind(2, attribute.key).Bind(3, WriteValue(guid, attribute.key, *attribute.value)).Run();
        write.Reset();
        // Must follow the write above. WriteValue may have put the new value into the row of a
        // history entry that is deleted here; clip_attribute refers to that row by now, so the
        // trigger leaves it alone. Pruned earlier, the new value would be deleted with the entry.
        PruneHistory(guid, attribute.key);
        changed.emplace_back(attribute.key);
    }
    // The revision goes up even when no value differed: saving the same content at revision 6
    // gives revision 7 without history rows, and a copy read at 6 then counts as stale.
    SqliteStatement count(*m_db, "UPDATE clip SET revision = ?2, modified_ms = ?3 WHERE guid = ?1", kKept);
    count.Bind(1, guid).Bind(2, next).Bind(3, now).Run();
    // A save also counts as a heartbeat, so the lease starts anew from the time of the save.
    SqliteStatement renew(*m_db, "UPDATE clip_lock SET heartbeat_ms = ?2, heartbeat_boot_ms = ?3 WHERE clip_guid = ?1",
                          kKept);
    renew.Bind(1, guid).Bind(2, now).Bind(3, boot).Run();
    // Told even of a save that changed nothing: the observer follows the revision too.
    if (m_options.writeObserver) {
        // A key that this save removed is in the changed list, but the lookup returns null for it.
        // The lookup captures local data by reference and is valid only during the call.
        const ClipWrite write{guid, next, clip->videoStandard, changed,
                              [&](std::string_view key) -> const std::u16string* {
                                  for (const auto& item : staged)
                                      if (item.key == key)
                                          return item.value;
                                  return nullptr;
                              }};
        m_options.writeObserver->OnClipWritten(*m_db, write);
    }
    // The commit comes after the observer, so an exception from it undoes the save, and the
    // revision is returned only once it is in the file.
    transaction.Commit();
    result.outcome = Outcome::ok;
    result.revision = next;
    return result;
}

}  // namespace workstation::library
