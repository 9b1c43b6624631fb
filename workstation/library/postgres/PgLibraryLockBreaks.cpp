// Locks broken by hand on a PostgreSQL library.

#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "workstation/library/EditLock.h"
#include "workstation/library/LibraryRules.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/postgres/PgLibraryStore.h"
#include "workstation/library/postgres/PgStoreCall.h"  // IWYU pragma: keep, defines Guarded and GuardedClip
#include "workstation/library/postgres/Postgres.h"

namespace workstation::library {

// Removes a clip's lock whoever holds it and records the break. The answer is notFound for a clip
// that does not exist, and ok without a holder when the clip was not locked; otherwise it carries
// the holder that lost the lock.
LockResult PgLibraryStore::BreakLock(std::string_view guid)
{
    return GuardedClip(guid, "breaking the lock of", [&](const std::string& canonical) -> LockResult {
        auto& db = Db();
        // The delete and its lock_break row commit together, so no lock goes without a record of
        // who broke it.
        PgTransaction transaction(db);
        // The clip's row lock puts the break in line with every grant and save of the clip.
        if (db.Query("SELECT 1 FROM clip WHERE guid = $1 FOR UPDATE", PgParams().Add(canonical)).Rows() == 0)
            return Answer<LockResult>(Outcome::notFound, NoSuchClip(canonical));
        // RETURNING hands over the row as it is deleted, so the holder described is exactly the
        // one removed. The column order must match the indexes 0 to 7 read below. The epoch is in
        // seconds, so 1.5 becomes 1500 ms.
        const auto gone = db.Query(
            "DELETE FROM clip_lock WHERE clip_guid = $1 RETURNING owner_id, workstation, boot_id,"
            " pid, process_start, user_name, token, (extract(epoch FROM taken_at) * 1000)::bigint",
            PgParams().Add(canonical));
        auto result = Answer<LockResult>(Outcome::ok, {});
        if (gone.Rows() == 0)
            return result;
        EditLockHolder holder;
        holder.clipGuid = canonical;
        holder.ownerId = gone.Text(0, 0);
        holder.process.hostName = gone.Text(0, 1);
        holder.process.bootId = gone.Text(0, 2);
        holder.process.pid = gone.Int(0, 3);
        holder.process.startTicks = gone.Int(0, 4);
        holder.user = gone.Text(0, 5);
        holder.token = gone.Int(0, 6);
        holder.acquiredMs = gone.Int(0, 7);
        // Holder and breaker are kept as text, since the lock row is gone by then. The server
        // fills in id and broken_at.
        db.Query("INSERT INTO lock_break (clip_guid, token, holder, broken_by) VALUES ($1, $2, $3, $4)",
                 PgParams()
                     .Add(canonical)
                     .Add(holder.token)
                     .Add(DescribeLockHolder(holder))
                     .Add(DescribeLockBreaker(m_self, m_user)));
        transaction.Commit();
        // Forgotten only after the commit: if an earlier step throws, the lock still stands and
        // this store's entry for it must too.
        m_tokens.erase(canonical);
        result.holder = std::move(holder);
        return result;
    });
}

// Ordered by the growing id, newest break first. The clip table is not consulted, so a clip
// without breaks and an unknown clip both give an empty list.
std::vector<LockBreak> PgLibraryStore::ReadLockBreaks(std::string_view guid) const
{
    return GuardedClip(
        guid, "reading the broken locks of", [&](const std::string& canonical) -> std::vector<LockBreak> {
            const auto rows = Db().Query(
                "SELECT token, holder, broken_by, (extract(epoch FROM broken_at) * 1000)::bigint"
                " FROM lock_break WHERE clip_guid = $1 ORDER BY id DESC",
                PgParams().Add(canonical));
            std::vector<LockBreak> breaks;
            for (int i = 0; i < rows.Rows(); ++i)
                breaks.push_back({canonical, rows.Int(i, 0), rows.Text(i, 1), rows.Text(i, 2), rows.Int(i, 3)});
            return breaks;
        });
}

}  // namespace workstation::library
