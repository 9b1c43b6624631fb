/*
 * Keeps clips, their attributes and their edit locks in one SQLite file that several processes may
 * have open at once. The constructor builds the file if it is missing, then checks and opens it,
 * and the other methods work on that connection. GUIDs from callers are brought to canonical form
 * before a lookup, since the tables are searched by exact text. Saving needs a lock row owned by
 * this object, so AcquireLock() comes before SaveAttributes() or ReplaceAttributes(). Reads and
 * AddClip() report storage trouble by throwing MediaLibraryError, while locking and saving report
 * it in their results.
 */
#include "workstation/library/MediaLibrary.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <cstring>
#include <fstream>
#include <system_error>
#include <unistd.h>

#include <sqlite3.h>

#include "workstation/library/ClipGuid.h"
#include "workstation/library/LibrarySchema.h"
#include "workstation/library/Sqlite.h"

namespace workstation {

namespace {

using Kind = MediaLibraryError::Kind;

// Both limits count bytes, not characters, so a name in a script of three-byte characters reaches
// this one after 341 of them.
constexpr size_t kMaxNameBytes = 1024;
constexpr size_t kMaxKeyBytes = 256;

// The byte order is fixed to low byte first whatever the machine uses: U+20AC is stored as ac 20.
// A surrogate pair is simply two units, four bytes.
std::vector<std::uint8_t> ToUtf16LeBytes(const std::u16string& text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xff));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

// The inverse of ToUtf16LeBytes(): the bytes ac 20 become U+20AC again. No bytes give an empty
// text, and unpaired surrogates pass unchanged.
std::u16string FromUtf16LeBytes(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() % 2 != 0)
        throw MediaLibraryError(Kind::damaged, "an attribute value in the library has an odd number of bytes");
    std::u16string text(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return text;
}

// Walks the text one character at a time: the lead byte tells how many bytes follow, and the code
// point is gathered from them and then checked. Empty text is valid, and so is a NUL byte within
// it.
bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xe0) == 0xc0) {
            extra = 1;
            code = lead & 0x1f;
        } else if ((lead & 0xf0) == 0xe0) {
            extra = 2;
            code = lead & 0x0f;
        } else if ((lead & 0xf8) == 0xf0) {
            extra = 3;
            code = lead & 0x07;
        } else {
            // A continuation byte in the lead's place, such as 0x80, ends here, as do 0xf8 and
            // above.
            return false;
        }
        // The last byte of the character is at i + extra and must lie inside the text. A two-byte
        // lead at the very end has i + 1 equal to the size and is refused before anything past the
        // end is read.
        if (i + extra >= text.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            code = (code << 6) | (next & 0x3f);
        }
        // The smallest code point that needs each length, indexed by the number of following
        // bytes. It refuses overlong forms: c0 80 decodes to 0, below 0x80. The next line also
        // refuses surrogates and codes past the Unicode range, such as f4 90 80 80, which is
        // 0x110000.
        static constexpr std::uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (code < kMinimum[extra] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
        i += extra + 1;
    }
    return true;
}

// Clearing the lowest set bit leaves 0 for a single flag: 8 & 7 is 0, but 6 & 5 is 4. Zero would
// pass that test too, so it is excluded first.
bool IsSingleBit(std::uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

std::string NewOwnerId() {
    // A GUID's randomness is enough to keep owners apart.
    return NewClipGuid();
}

// Shared by InsertClip() and Save(), so both ways of writing an attribute accept the same keys.
// The length is tested before the text is walked.
void CheckAttributeKey(const std::string& key) {
    if (key.empty() || key.size() > kMaxKeyBytes || !IsValidUtf8(key))
        throw MediaLibraryError(Kind::invalidClip, "an attribute key must be 1 to 256 bytes of UTF-8 text");
}

// Refuses what cannot be a library before SQLite sees the file, so that
// nothing is ever written into a foreign file.
void CheckSqliteHeader(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw MediaLibraryError(Kind::storage, "cannot read " + path.string() + ": " + std::strerror(errno));
    char header[16] = {};
    file.read(header, sizeof header);
    // The literal has 15 characters and a closing NUL, and the comparison covers all 16 bytes, NUL
    // included. A file shorter than that, even an empty one, is refused by the count.
    if (file.gcount() != sizeof header || std::memcmp(header, "SQLite format 3", sizeof header) != 0)
        throw MediaLibraryError(Kind::notADatabase, path.string() + " is not a media library (not an SQLite database file)");
}

// The column numbers follow the SELECT list in kClipColumns. Changing the order there means
// changing it here.
ClipInfo ReadClipRow(const SqliteStatement& row) {
    ClipInfo info;
    info.guid = row.ColumnText(0);
    info.name = row.ColumnText(1);
    info.lengthFrames = static_cast<std::uint32_t>(row.ColumnInt(2));
    info.videoStandard = static_cast<std::uint32_t>(row.ColumnInt(3));
    info.audioChannels = static_cast<std::uint32_t>(row.ColumnInt(4));
    info.mediaClasses = static_cast<std::uint32_t>(row.ColumnInt(5));
    info.revision = row.ColumnInt(6);
    info.modifiedMs = row.ColumnInt(7);
    return info;
}

// The text ends without a space, so what a caller appends, such as " WHERE guid = ?1", has to
// begin with one.
constexpr const char* kClipColumns =
    "SELECT guid, name, length_frames, video_standard, audio_channels, media_classes, revision, modified_ms FROM clip";

// Removes the half-built file of a creation that did not finish.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : m_path(std::move(path)) {}
    // This runs after a successful creation too. If the file was linked into place, this name is a
    // second one for the same file and removing it leaves the library alone; if it was renamed,
    // there is nothing left to remove. The error_code overloads keep the destructor from throwing.
    ~TemporaryFile() {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
        std::filesystem::remove(m_path.string() + "-journal", ignored);
    }
    // A copy would remove the same file a second time, perhaps while the other object still needs
    // it.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Result cannot be deduced from the arguments, so callers name it. Its other fields keep their
// defaults.
template <class Result>
Result Answer(Outcome outcome, std::string message) {
    Result result;
    result.outcome = outcome;
    result.message = std::move(message);
    return result;
}

std::string NotAClipGuid(std::string_view text) { return "\"" + std::string(text) + "\" is not a clip GUID"; }

std::string NoSuchClip(const std::string& guid) { return "the library holds no clip " + guid; }

// The words of "what" run straight into the rest: "reading the lock of" gives "reading the lock of
// clip ... failed: ...".
std::string StorageMessage(std::string_view what, const std::string& guid, const std::exception& error) {
    return std::string(what) + " clip " + guid + " failed: " + error.what();
}

}  // namespace

MediaLibrary::MediaLibrary(const std::filesystem::path& path, const DemoSeed& seed, MediaLibraryOptions options)
    : m_path(path), m_options(std::move(options)), m_self(ProcessIdentity::Current()) {
    // The owner id is what the lock rows are matched by. Two objects given the same id in their
    // options count as one owner and share their locks.
    m_ownerId = m_options.ownerId.empty() ? NewOwnerId() : m_options.ownerId;
    if (m_path.empty()) throw MediaLibraryError(Kind::invalidPath, "no media library file was given");
    // A bare file name has an empty parent path, which stands for the current folder.
    const auto folder = m_path.parent_path().empty() ? std::filesystem::path(".") : m_path.parent_path();
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        throw MediaLibraryError(Kind::invalidPath, "the folder " + folder.string() + " of the media library does not exist");
    // With the error_code overload a missing file is an ordinary answer, not an exception.
    const auto status = std::filesystem::status(m_path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        CreateLibrary(seed);
    } else if (status.type() != std::filesystem::file_type::regular) {
        throw MediaLibraryError(Kind::invalidPath, m_path.string() + " is not a regular file");
    }
    // A library just created goes through the same checks as an old one. This also covers a
    // creation that another process won, where the file at this path is not the one built here.
    OpenLibrary();
}

MediaLibrary::~MediaLibrary() {
    if (!m_db) return;
    try {
        // One statement frees the locks of this owner on any clip. It ends with this block, before
        // the connection it uses is closed. An exception must not leave a destructor, hence the
        // catch.
        SqliteStatement release(*m_db, "DELETE FROM clip_lock WHERE owner_id = ?1");
        release.Bind(1, m_ownerId).Run();
    } catch (const std::exception&) {
        // Left behind, the locks become stale with this process.
    }
}

// The library is built under a temporary name and linked into place in one
// step: a creation that dies halfway leaves no half library behind, and
// when two processes create the same file at once, one of them wins and the
// other opens what the winner made.
void MediaLibrary::CreateLibrary(const DemoSeed& seed) {
    // The temporary file lies in the same folder because neither a hard link nor a rename can
    // cross file systems. Process id and random part keep two creations apart, even within one
    // process.
    TemporaryFile temporary(m_path.parent_path() /
                            ("." + m_path.filename().string() + ".new-" + std::to_string(getpid()) + "-" + NewOwnerId()));
    try {
        // The connection closes at the end of this block, so the file is complete and no longer in
        // use when it gets its final name.
        SqliteDb db(temporary.Path(), SqliteDb::Mode::create);
        CreateLibrarySchema(db);
        // The observer sees the connection once the tables exist and before the first clip goes
        // in, so it can prepare for the OnClipWritten() calls that follow.
        if (m_options.writeObserver) m_options.writeObserver->OnConnectionOpened(db);
        SqliteTransaction transaction(db, SqliteTransaction::Kind::immediate);
        if (seed) {
            // The record is a copy because InsertClip() writes the GUID, revision and time into
            // its info.
            for (auto record : seed()) InsertClip(db, record.info, record.attributes);
        }
        transaction.Commit();
    } catch (const SqliteError& error) {
        throw MediaLibraryError(Kind::storage, "cannot create the media library " + m_path.string() + ": " + error.what());
    }
    // link() fails with EEXIST when the name is taken and never replaces a file, so a library made
    // by another process in the meantime is left as it is.
    int linked = link(temporary.Path().c_str(), m_path.c_str());
    if (linked != 0 && errno != EEXIST) {
        // File systems without hard links: a rename that never replaces.
        linked = renameat2(AT_FDCWD, temporary.Path().c_str(), AT_FDCWD, m_path.c_str(), RENAME_NOREPLACE);
    }
    // After a fallback, linked and errno both speak of the rename. EEXIST from either call takes
    // neither branch: m_bCreated is not set here, and the constructor goes on to open the existing
    // file.
    if (linked == 0) {
        m_bCreated = true;
    } else if (errno != EEXIST) {
        throw MediaLibraryError(Kind::storage, "cannot create the media library " + m_path.string() + ": " + std::strerror(errno));
    }
}

// The connection stays in a local until each step has succeeded, so a failure closes it and leaves
// m_db unset.
void MediaLibrary::OpenLibrary() {
    CheckSqliteHeader(m_path);
    try {
        auto db = std::make_unique<SqliteDb>(m_path, SqliteDb::Mode::openExisting);
        // The timeout is set first, so that the statements below wait for a busy file rather than
        // fail at once.
        db->SetBusyTimeout(static_cast<int>(m_options.busyTimeout.count()));
        // SQLite can open a file it may not write as read-only without an error, so this has to be
        // asked. Otherwise the first save would be the one to fail.
        if (db->IsReadOnly())
            throw MediaLibraryError(Kind::readOnly, "the media library cannot be opened for writing");
        CheckLibrarySchema(*db);
        // WAL mode is recorded in the file itself, which is why the schema is checked before it.
        // It lets other processes read while one writes.
        db->ExecConstant("PRAGMA journal_mode = WAL");
        // This setting and the next belong to the connection, not the file, and have to be made at
        // each opening. FULL syncs the log at every commit, so a committed save survives a power
        // failure.
        db->ExecConstant("PRAGMA synchronous = FULL");
        db->ExecConstant("PRAGMA foreign_keys = ON");
        if (m_options.writeObserver) m_options.writeObserver->OnConnectionOpened(*db);
        m_db = std::move(db);
    } catch (const MediaLibraryError& error) {
        // The kind is kept and the path put in front, as the inner messages do not say which file.
        throw MediaLibraryError(error.GetKind(), m_path.string() + ": " + error.what());
    } catch (const SqliteError& error) {
        const int code = error.PrimaryCode();
        // Codes outside these four, a busy file for instance, count as storage trouble.
        const Kind kind = code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? Kind::damaged
                          : code == SQLITE_READONLY || code == SQLITE_PERM ? Kind::readOnly
                                                                           : Kind::storage;
        // The caller says what could not be opened; this says which file and why.
        const char* const why = kind == Kind::damaged ? " is damaged: " : ": ";
        throw MediaLibraryError(kind, m_path.string() + why + error.what());
    }
}

// Expects the caller to hold a transaction, as the clip and its attributes are separate
// statements. Everything the caller supplied is checked before the first of them. On success info
// holds what was stored: canonical GUID, revision 0 and the time of writing.
void MediaLibrary::InsertClip(SqliteDb& db, ClipInfo& info, const std::vector<ClipAttribute>& attributes) const {
    if (info.guid.empty()) {
        info.guid = NewClipGuid();
    } else {
        auto canonical = NormalizeClipGuid(info.guid);
        if (!canonical) throw MediaLibraryError(Kind::invalidClip, "\"" + info.guid + "\" is not a clip GUID");
        info.guid = *canonical;
    }
    if (info.name.empty() || info.name.size() > kMaxNameBytes || !IsValidUtf8(info.name))
        throw MediaLibraryError(Kind::invalidClip, "a clip name must be 1 to 1024 bytes of UTF-8 text");
    if (!IsSingleBit(info.videoStandard))
        throw MediaLibraryError(Kind::invalidClip, "a clip's video standard must be a single flag, not " +
                                                       std::to_string(info.videoStandard));
    // One bad key refuses the clip as a whole, before its row is written.
    for (const auto& attribute : attributes) CheckAttributeKey(attribute.key);

    const auto now = WallClockMs();
    // What the caller had in these two fields is overwritten, so a new clip starts at revision 0
    // whatever record it came from.
    info.revision = 0;
    info.modifiedMs = now;
    try {
        SqliteStatement insert(db,
                               "INSERT INTO clip (guid, name, length_frames, video_standard, audio_channels,"
                               " media_classes, revision, created_ms, modified_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?7, ?7)");
        insert.Bind(1, info.guid).Bind(2, info.name).Bind(3, info.lengthFrames).Bind(4, info.videoStandard);
        insert.Bind(5, info.audioChannels).Bind(6, info.mediaClasses).Bind(7, now).Run();
        // If a key occurs twice in the list, the later value replaces the earlier one.
        SqliteStatement attribute(db,
                                  "INSERT INTO clip_attribute (clip_guid, key, value) VALUES (?1, ?2, ?3)"
                                  " ON CONFLICT (clip_guid, key) DO UPDATE SET value = excluded.value");
        for (const auto& item : attributes) {
            // The encoded bytes are a temporary that lives to the end of this statement, so Run()
            // has to stay in the same expression as the bind.
            attribute.Bind(1, info.guid).Bind(2, item.key).BindBlob(3, ToUtf16LeBytes(item.value)).Run();
            attribute.Reset();
        }
        // Called inside the transaction, so what the observer writes through db is committed or
        // dropped together with the clip.
        if (m_options.writeObserver) m_options.writeObserver->OnClipWritten(db, info.guid);
    } catch (const SqliteError& error) {
        // This is the extended code, which tells a taken GUID from other broken constraints. A
        // repeated attribute key does not raise it, since the upsert above absorbs it.
        if (error.Code() == SQLITE_CONSTRAINT_PRIMARYKEY)
            throw MediaLibraryError(Kind::duplicateClip, "the library already holds a clip " + info.guid);
        throw MediaLibraryError(Kind::storage, StorageMessage("adding", info.guid, error));
    }
}

// The order of rowid is the order in which the clips were added, the same that a copy of the
// library reads them in.
std::vector<ClipInfo> MediaLibrary::ListClips() const {
    try {
        std::vector<ClipInfo> clips;
        SqliteStatement list(*m_db, std::string(kClipColumns) + " ORDER BY rowid");
        while (list.Step()) clips.push_back(ReadClipRow(list));
        return clips;
    } catch (const SqliteError& error) {
        throw MediaLibraryError(Kind::storage, std::string("listing the clips failed: ") + error.what());
    }
}

// Text that is no GUID and a GUID the library does not hold give the same empty answer. Only a
// storage failure throws.
std::optional<ClipInfo> MediaLibrary::GetClip(std::string_view guid) const {
    const auto canonical = NormalizeClipGuid(guid);
    if (!canonical) return std::nullopt;
    try {
        SqliteStatement get(*m_db, std::string(kClipColumns) + " WHERE guid = ?1");
        get.Bind(1, *canonical);
        if (!get.Step()) return std::nullopt;
        return ReadClipRow(get);
    } catch (const SqliteError& error) {
        throw MediaLibraryError(Kind::storage, StorageMessage("reading", *canonical, error));
    }
}

// Works on a copy of the info and returns it filled in, so a caller that gave no GUID learns the
// new one from the result. If InsertClip() throws, Commit() is not reached and no part of the clip
// is kept.
ClipInfo MediaLibrary::AddClip(const ClipRecord& clip) {
    ClipInfo info = clip.info;
    try {
        SqliteTransaction transaction(*m_db, SqliteTransaction::Kind::immediate);
        InsertClip(*m_db, info, clip.attributes);
        transaction.Commit();
    } catch (const SqliteError& error) {
        throw MediaLibraryError(Kind::storage, StorageMessage("adding", info.guid, error));
    }
    return info;
}

// Compares the text exactly, so the GUID must already be canonical. An SqliteError passes through
// for the caller to word.
bool MediaLibrary::ClipExists(const std::string& guid) const {
    SqliteStatement exists(*m_db, "SELECT 1 FROM clip WHERE guid = ?1");
    exists.Bind(1, guid);
    return exists.Step();
}

std::optional<ClipAttributes> MediaLibrary::ReadAttributes(std::string_view guid) const {
    const auto canonical = NormalizeClipGuid(guid);
    if (!canonical) return std::nullopt;
    try {
        // One read transaction: the attributes of one save, never half of two.
        SqliteTransaction snapshot(*m_db, SqliteTransaction::Kind::deferred);
        // An unknown clip gives no value, while a known clip without attributes gives an empty
        // set.
        if (!ClipExists(*canonical)) return std::nullopt;
        ClipAttributes attributes;
        SqliteStatement read(*m_db, "SELECT key, value FROM clip_attribute WHERE clip_guid = ?1");
        read.Bind(1, *canonical);
        while (read.Step()) attributes[read.ColumnText(0)] = FromUtf16LeBytes(read.ColumnBlob(1));
        return attributes;
    } catch (const SqliteError& error) {
        throw MediaLibraryError(Kind::storage, StorageMessage("reading the attributes of", *canonical, error));
    }
}

// The info and the attributes are read in one transaction, so the revision returned belongs to
// these attributes even if another process saves in between. The attributes come sorted by key.
std::optional<ClipRecord> MediaLibrary::ReadClip(std::string_view guid) const {
    const auto canonical = NormalizeClipGuid(guid);
    if (!canonical) return std::nullopt;
    try {
        SqliteTransaction snapshot(*m_db, SqliteTransaction::Kind::deferred);
        ClipRecord record;
        {
            SqliteStatement get(*m_db, std::string(kClipColumns) + " WHERE guid = ?1");
            get.Bind(1, *canonical);
            if (!get.Step()) return std::nullopt;
            record.info = ReadClipRow(get);
        }
        SqliteStatement read(*m_db, "SELECT key, value FROM clip_attribute WHERE clip_guid = ?1 ORDER BY key");
        read.Bind(1, *canonical);
        while (read.Step()) record.attributes.push_back({read.ColumnText(0), FromUtf16LeBytes(read.ColumnBlob(1))});
        return record;
    } catch (const SqliteError& error) {
        throw MediaLibraryError(Kind::storage, StorageMessage("reading", *canonical, error));
    }
}

// One statement sees one state of the file, so no transaction is needed. A bad GUID, an unknown
// clip and a missing key all give no value; a stored empty text gives an empty string.
std::optional<std::u16string> MediaLibrary::ReadAttribute(std::string_view guid, std::string_view key) const {
    const auto canonical = NormalizeClipGuid(guid);
    if (!canonical) return std::nullopt;
    try {
        SqliteStatement read(*m_db, "SELECT value FROM clip_attribute WHERE clip_guid = ?1 AND key = ?2");
        read.Bind(1, *canonical).Bind(2, key);
        if (!read.Step()) return std::nullopt;
        return FromUtf16LeBytes(read.ColumnBlob(0));
    } catch (const SqliteError& error) {
        throw MediaLibraryError(Kind::storage, StorageMessage("reading an attribute of", *canonical, error));
    }
}

// Returns the row as it stands and does not judge whether the lock is stale. AcquireLock() and
// LiveLockHolder() pass it to JudgeEditLock(), while Save() looks at the owner alone.
std::optional<EditLockHolder> MediaLibrary::ReadLockRow(const std::string& guid) const {
    SqliteStatement read(*m_db,
                         "SELECT owner_id, host_name, boot_id, pid, process_start, acquired_ms, heartbeat_ms"
                         " FROM clip_lock WHERE clip_guid = ?1");
    read.Bind(1, guid);
    if (!read.Step()) return std::nullopt;
    EditLockHolder holder;
    holder.clipGuid = guid;
    holder.ownerId = read.ColumnText(0);
    holder.process.hostName = read.ColumnText(1);
    holder.process.bootId = read.ColumnText(2);
    holder.process.pid = read.ColumnInt(3);
    holder.process.startTicks = read.ColumnInt(4);
    holder.acquiredMs = read.ColumnInt(5);
    holder.heartbeatMs = read.ColumnInt(6);
    return holder;
}

std::string MediaLibrary::DescribeHolder(const EditLockHolder& holder) const {
    return "workstation " + holder.process.hostName + " (process " + std::to_string(holder.process.pid) + ")";
}

// Takes the clip's lock for this owner, or renews it if already held, so calling it twice does no
// harm. A stale lock of another owner is replaced and reported in tookOverStale and holder. A live
// one gives a refusal with its holder.
LockResult MediaLibrary::AcquireLock(std::string_view guid) {
    LockResult result;
    const auto canonical = NormalizeClipGuid(guid);
    if (!canonical) return Answer<LockResult>(Outcome::notFound, NotAClipGuid(guid));
    try {
        // An immediate transaction takes SQLite's write lock before the row is read. With a
        // deferred one, two processes could both read the clip as free before either wrote.
        SqliteTransaction transaction(*m_db, SqliteTransaction::Kind::immediate);
        if (!ClipExists(*canonical)) return Answer<decltype(result)>(Outcome::notFound, NoSuchClip(*canonical));
        const auto now = WallClockMs();
        const auto current = ReadLockRow(*canonical);
        // For a lock already held the heartbeat alone moves, and acquired_ms keeps the time it was
        // first taken.
        if (current && current->ownerId == m_ownerId) {
            SqliteStatement renew(*m_db, "UPDATE clip_lock SET heartbeat_ms = ?2 WHERE clip_guid = ?1");
            renew.Bind(1, *canonical).Bind(2, now).Run();
        } else {
            if (current) {
                if (JudgeEditLock(*current, m_self, now, m_options.lockLease) == EditLockState::live) {
                    result.outcome = Outcome::refused;
                    result.message = "clip " + *canonical + " is being edited on " + DescribeHolder(*current);
                    result.holder = current;
                    return result;
                }
                result.tookOverStale = true;
                result.holder = current;
            }
            // REPLACE serves both cases, a clip without a lock row and one with a stale row. The
            // single ?7 sets the acquired and heartbeat times to the same moment.
            SqliteStatement take(*m_db,
                                 "INSERT OR REPLACE INTO clip_lock (clip_guid, owner_id, host_name, boot_id, pid,"
                                 " process_start, acquired_ms, heartbeat_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7)");
            take.Bind(1, *canonical).Bind(2, m_ownerId).Bind(3, m_self.hostName).Bind(4, m_self.bootId);
            take.Bind(5, m_self.pid).Bind(6, m_self.startTicks).Bind(7, now).Run();
        }
        transaction.Commit();
        result.outcome = Outcome::ok;
        if (result.tookOverStale) result.message = "took over the stale lock of " + DescribeHolder(*result.holder);
    } catch (const std::exception& error) {
        // tookOverStale and holder may have been set before the failure. Starting from a fresh
        // result keeps them from claiming a takeover that was not committed.
        result = LockResult{};
        result.outcome = Outcome::failed;
        result.message = StorageMessage("locking", *canonical, error);
    }
    return result;
}

// The owner is part of the condition, so a lock that another owner has since taken over is not
// removed. False covers a bad GUID, a lock not held here and a storage failure alike.
bool MediaLibrary::ReleaseLock(std::string_view guid) {
    const auto canonical = NormalizeClipGuid(guid);
    if (!canonical) return false;
    try {
        SqliteStatement release(*m_db, "DELETE FROM clip_lock WHERE clip_guid = ?1 AND owner_id = ?2");
        release.Bind(1, *canonical).Bind(2, m_ownerId).Run();
        return m_db->Changes() > 0;
    } catch (const SqliteError&) {
        return false;
    }
}

// Returns how many locks this owner still has. A lock that was taken over no longer matches, so
// with three taken and one lost the answer is 2. A failure gives -1, to be told from 0.
int MediaLibrary::RefreshLocks() {
    try {
        SqliteStatement renew(*m_db, "UPDATE clip_lock SET heartbeat_ms = ?2 WHERE owner_id = ?1");
        renew.Bind(1, m_ownerId).Bind(2, WallClockMs()).Run();
        return m_db->Changes();
    } catch (const SqliteError&) {
        return -1;
    }
}

std::optional<EditLockHolder> MediaLibrary::LiveLockHolder(std::string_view guid) const {
    const auto canonical = NormalizeClipGuid(guid);
    if (!canonical) return std::nullopt;
    try {
        auto holder = ReadLockRow(*canonical);
        // Our own lock is returned without being judged. A stale lock of another owner is reported
        // as none, but its row stays until AcquireLock() replaces it.
        if (holder && holder->ownerId != m_ownerId &&
            JudgeEditLock(*holder, m_self, WallClockMs(), m_options.lockLease) != EditLockState::live)
            return std::nullopt;
        return holder;
    } catch (const SqliteError& error) {
        throw MediaLibraryError(Kind::storage, StorageMessage("reading the lock of", *canonical, error));
    }
}

// Keys that are not in the staged list keep their stored values.
SaveResult MediaLibrary::SaveAttributes(std::string_view guid, const std::vector<ClipAttribute>& staged) {
    return Save(guid, staged, false);
}

// The given set becomes the clip's whole set: stored keys missing from it are removed, and an
// empty set leaves the clip without attributes.
SaveResult MediaLibrary::ReplaceAttributes(std::string_view guid, const ClipAttributes& attributes) {
    std::vector<ClipAttribute> all;
    all.reserve(attributes.size());
    for (const auto& [key, value] : attributes) all.push_back({key, value});
    return Save(guid, all, true);
}

SaveResult MediaLibrary::Save(std::string_view guid, const std::vector<ClipAttribute>& staged, bool bReplaceAll) {
    SaveResult result;
    const auto canonical = NormalizeClipGuid(guid);
    if (!canonical) return Answer<SaveResult>(Outcome::notFound, NotAClipGuid(guid));
    try {
        // The keys are checked before the transaction begins, so a bad one is found without
        // holding up other writers.
        for (const auto& attribute : staged) CheckAttributeKey(attribute.key);
        // The owner check and the writes share one immediate transaction. No other process can
        // take over the lock between them.
        SqliteTransaction transaction(*m_db, SqliteTransaction::Kind::immediate);
        if (!ClipExists(*canonical)) return Answer<decltype(result)>(Outcome::notFound, NoSuchClip(*canonical));
        const auto holder = ReadLockRow(*canonical);
        // A missing lock row refuses the save as well. Age is not judged: our own lock still
        // counts after a long pause, so long as nobody has replaced it.
        if (!holder || holder->ownerId != m_ownerId) {
            result.outcome = Outcome::refused;
            result.message = holder ? "clip " + *canonical + " is being edited on " + DescribeHolder(*holder)
                                    : "this workstation does not hold the right to update clip " + *canonical;
            return result;
        }
        const auto now = WallClockMs();
        // The old attributes go in the same transaction as the new ones arrive, so a failure
        // further down leaves the old set in place.
        if (bReplaceAll) {
            SqliteStatement clear(*m_db, "DELETE FROM clip_attribute WHERE clip_guid = ?1");
            clear.Bind(1, *canonical).Run();
        }
        SqliteStatement write(*m_db,
                              "INSERT INTO clip_attribute (clip_guid, key, value) VALUES (?1, ?2, ?3)"
                              " ON CONFLICT (clip_guid, key) DO UPDATE SET value = excluded.value");
        for (const auto& attribute : staged) {
            write.Bind(1, *canonical).Bind(2, attribute.key).BindBlob(3, ToUtf16LeBytes(attribute.value)).Run();
            write.Reset();
        }
        // The revision rises once per save, not per attribute: three staged values take a clip
        // from 4 to 5, and an empty list does the same. RETURNING gives the new number without
        // another read.
        SqliteStatement count(*m_db,
                              "UPDATE clip SET revision = revision + 1, modified_ms = ?2 WHERE guid = ?1 RETURNING revision");
        count.Bind(1, *canonical).Bind(2, now);
        result.revision = count.Step() ? count.ColumnInt(0) : 0;
        // After its one row the statement is still open, and SQLite refuses to commit while a
        // writing statement is pending. The reset ends it.
        count.Reset();
        // A save also counts as a sign of life for the lock, with the same time that goes into
        // modified_ms.
        SqliteStatement renew(*m_db, "UPDATE clip_lock SET heartbeat_ms = ?2 WHERE clip_guid = ?1");
        renew.Bind(1, *canonical).Bind(2, now).Run();
        // This comes before the commit, so the observer's own writes stand or fall with the save.
        if (m_options.writeObserver) m_options.writeObserver->OnClipWritten(*m_db, *canonical);
        transaction.Commit();
        result.outcome = Outcome::ok;
    } catch (const std::exception& error) {
        // The new revision may already be in the result although the transaction failed, so it is
        // cleared along with the rest.
        result = SaveResult{};
        result.outcome = Outcome::failed;
        result.message = StorageMessage("saving", *canonical, error) + "; nothing was written";
    }
    return result;
}

}  // namespace workstation
