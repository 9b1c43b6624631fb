// Unsaved edits announced to the other workstations on the file library: a row per open library
// and clip in clip_editing. Every write to the file moves its change mark, so announcing and
// withdrawing reach the watchers with no more than that.

#include "workstation/library/EditLock.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workstation/library/sqlite/Sqlite.h"
#include "workstation/library/sqlite/SqliteStoreCall.h"  // IWYU pragma: keep, defines Guarded and GuardedClip

namespace workstation::library {

// The clip must exist, checked inside the same transaction that writes the row. False covers both
// an unknown clip and a failed write, so a caller learns only that nothing was announced.
bool SqliteLibraryStore::AnnounceEditing(std::string_view guid)
{
    try {
        return GuardedClip(guid, "announcing the unsaved edits of", [&](const std::string& canonical) {
            // Immediate takes the write lock before the first read, so no other process can change
            // the clip between the revision check and the insert.
            SqliteTransaction transaction(*m_db, SqliteTransaction::Kind::immediate);
            if (!ReadRevision(canonical))
                return false;
            // Keeps an owner to one announced clip: announcing B after A removes A's row. Other
            // owners' rows, on either clip, stay.
            SqliteStatement others(*m_db, "DELETE FROM clip_editing WHERE owner_id = ?1 AND clip_guid <> ?2");
            others.Bind(1, m_ownerId).Bind(2, canonical).Run();
            const std::int64_t now = WallClockMs();
            // The time ?8 fills both since_ms and heartbeat_ms of a new row, but a repeat moves
            // only the heartbeat. Announced at 1000 and again at 5000, the row holds since 1000
            // and heartbeat 5000. The conflict target needs a unique key over clip and owner.
            SqliteStatement announce(*m_db,
                                     "INSERT INTO clip_editing (clip_guid, owner_id, host_name, boot_id, pid,"
                                     " process_start, user_name, since_ms, heartbeat_ms)"
                                     " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)"
                                     " ON CONFLICT (clip_guid, owner_id) DO UPDATE SET heartbeat_ms = ?8");
            announce.Bind(1, canonical).Bind(2, m_ownerId).Bind(3, m_self.hostName).Bind(4, m_self.bootId);
            announce.Bind(5, m_self.pid).Bind(6, m_self.startTicks).Bind(7, m_user).Bind(8, now).Run();
            transaction.Commit();
            return true;
        });
    } catch (const std::exception&) {
        return false;
    }
}

bool SqliteLibraryStore::WithdrawEditing()
{
    try {
        return Guarded("withdrawing the announced edits failed", [&] {
            // Goes by owner alone, so the caller need not know which clip was announced; having no
            // row to delete also counts as success.
            SqliteStatement withdraw(*m_db, "DELETE FROM clip_editing WHERE owner_id = ?1");
            withdraw.Bind(1, m_ownerId).Run();
            return true;
        });
    } catch (const std::exception&) {
        return false;
    }
}

bool SqliteLibraryStore::RefreshEditing()
{
    try {
        return Guarded("refreshing the announced edits failed", [&] {
            const SqliteDeferredSync deferred(*m_db);
            // Touches existing rows only: after a withdrawal this renews nothing, creates no row
            // and still returns true.
            SqliteStatement refresh(*m_db, "UPDATE clip_editing SET heartbeat_ms = ?2 WHERE owner_id = ?1");
            refresh.Bind(1, m_ownerId).Bind(2, WallClockMs()).Run();
            return true;
        });
    } catch (const std::exception&) {
        return false;
    }
}

// Rows that are no longer live are left out of the answer but stay in the table, as this is only a
// read.
std::vector<EditLockHolder> SqliteLibraryStore::LiveEditors() const
{
    return Guarded("reading the announced edits failed", [&] {
        SqliteStatement read(*m_db,
                             "SELECT clip_guid, owner_id, host_name, boot_id, pid, process_start, user_name,"
                             " since_ms, heartbeat_ms FROM clip_editing ORDER BY clip_guid, since_ms");
        std::vector<EditLockHolder> editors;
        // Taken once, so that every row is judged against the same moment.
        const std::int64_t now = WallClockMs();
        while (read.Step()) {
            EditLockHolder editor;
            editor.clipGuid = read.ColumnText(0);
            editor.ownerId = read.ColumnText(1);
            editor.process.hostName = read.ColumnText(2);
            editor.process.bootId = read.ColumnText(3);
            editor.process.pid = read.ColumnInt(4);
            editor.process.startTicks = read.ColumnInt(5);
            editor.user = read.ColumnText(6);
            editor.acquiredMs = read.ColumnInt(7);
            editor.heartbeatMs = read.ColumnInt(8);
            // This library's own row is listed whatever the age of its heartbeat. Another owner's
            // row must pass the rule used for edit locks, with the editing expiry in place of a
            // lock's; that is why since_ms was read into acquiredMs above.
            if (editor.ownerId == m_ownerId ||
                JudgeEditLock(editor, m_self, now, m_options.editingExpiry) == EditLockState::live)
                editors.push_back(std::move(editor));
        }
        return editors;
    });
}

}  // namespace workstation::library
