// Unsaved edits announced to the other workstations on the PostgreSQL store: a row per open
// library and clip in clip_editing, lapsing at expires_at by the server's clock. Its trigger tells
// the listeners when a row comes or goes; a refresh, which only moves expires_at, tells no one.

#include "workstation/library/EditLock.h"
#include "workstation/library/LibraryRules.h"
#include "workstation/library/postgres/PgLibraryStore.h"

#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workstation/library/postgres/PgStoreCall.h"  // IWYU pragma: keep, defines Guarded and GuardedClip
#include "workstation/library/postgres/Postgres.h"

namespace workstation::library {

// Gives true only when a row for this clip now stands in clip_editing. Anything thrown on the way
// becomes false, so a caller learns that the announcement failed but not why.
bool PgLibraryStore::AnnounceEditing(std::string_view guid)
{
    try {
        return GuardedClip(guid, "announcing the unsaved edits of", [&](const std::string& canonical) {
            auto& db = Db();
            PgTransaction transaction(db);
            // An owner announces one clip at a time. Its rows for other clips go in the same
            // transaction, so listeners see the move from one clip to the next as one change. The
            // delete is committed even if the insert below finds no clip.
            db.Query("DELETE FROM clip_editing WHERE owner_id = $1 AND clip_guid <> $2",
                     PgParams().Add(m_ownerId).Add(canonical));
            // Selecting from clip makes a guid the library does not hold insert nothing. A
            // repeated announcement meets the conflict and moves only expires_at, so since keeps
            // the time of the first one.
            const auto announced = db.Query(
                "INSERT INTO clip_editing (clip_guid, owner_id, workstation, boot_id, pid, process_start,"
                " user_name, since, expires_at)"
                " SELECT guid, $2, $3, $4, $5, $6, $7, now(), now() + $8 * interval '1 millisecond'"
                " FROM clip WHERE guid = $1"
                " ON CONFLICT (clip_guid, owner_id) DO UPDATE SET expires_at = excluded.expires_at",
                PgParams()
                    .Add(canonical)
                    .Add(m_ownerId)
                    .Add(m_self.hostName)
                    .Add(m_self.bootId)
                    .Add(m_self.pid)
                    .Add(m_self.startTicks)
                    .Add(m_user)
                    .Add(m_options.editingExpiry.count()));
            transaction.Commit();
            // A fresh insert and a conflict update both count as 1; 0 means there was no such
            // clip.
            return announced.Changed() > 0;
        });
    } catch (const std::exception&) {
        return false;
    }
}

// Removes whatever this owner announced, without naming a clip. True means the server ran the
// delete, even if there was no row to remove.
bool PgLibraryStore::WithdrawEditing()
{
    try {
        return Guarded("withdrawing the announced edits failed", [&] {
            Db().Query("DELETE FROM clip_editing WHERE owner_id = $1", PgParams().Add(m_ownerId));
            return true;
        });
    } catch (const std::exception&) {
        return false;
    }
}

// Only extends rows that exist: with nothing announced it changes nothing and still gives true. A
// row already past expires_at but not yet deleted becomes live again.
bool PgLibraryStore::RefreshEditing()
{
    try {
        return Guarded("refreshing the announced edits failed", [&] {
            Db().Query(
                "UPDATE clip_editing SET expires_at = now() + $2 * interval '1 millisecond'"
                " WHERE owner_id = $1",
                PgParams().Add(m_ownerId).Add(m_options.editingExpiry.count()));
            return true;
        });
    } catch (const std::exception&) {
        return false;
    }
}

// Unlike the calls above it lets a failure through, so an empty list means nobody is editing, not
// that the server could not be asked.
std::vector<EditLockHolder> PgLibraryStore::LiveEditors() const
{
    return Guarded("reading the announced edits failed", [&] {
        const auto rows = Db().Query(
            "SELECT clip_guid, owner_id, workstation, boot_id, pid, process_start, user_name,"
            " (extract(epoch FROM since) * 1000)::bigint, expires_at > now()"
            " FROM clip_editing ORDER BY clip_guid, since");
        std::vector<EditLockHolder> editors;
        for (int i = 0; i < rows.Rows(); ++i) {
            EditLockHolder editor;
            editor.clipGuid = rows.Text(i, 0);
            editor.ownerId = rows.Text(i, 1);
            editor.process.hostName = rows.Text(i, 2);
            editor.process.bootId = rows.Text(i, 3);
            editor.process.pid = rows.Int(i, 4);
            editor.process.startTicks = rows.Int(i, 5);
            editor.user = rows.Text(i, 6);
            editor.acquiredMs = rows.Int(i, 7);
            const bool unexpired = rows.Bool(i, 8);
            // The owner's own row counts even when it has lapsed. A row of someone else must be
            // unexpired, and its process must not be known here to be gone, which drops a crashed
            // neighbour before its row expires.
            if (editor.ownerId == m_ownerId || (unexpired && !IsGoneHere(editor.process, m_self)))
                editors.push_back(std::move(editor));
        }
        return editors;
    });
}

}  // namespace workstation::library
