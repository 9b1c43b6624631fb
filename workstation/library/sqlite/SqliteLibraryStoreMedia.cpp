// The media jobs of the library's clips: a row per clip and kind in media_job, taken by the
// desk's job queue one at a time.

#include "workstation/library/EditLock.h"
#include "workstation/library/MediaJob.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "workstation/library/sqlite/Sqlite.h"
#include "workstation/library/sqlite/SqliteStoreCall.h"  // IWYU pragma: keep, defines Guarded and GuardedClip

namespace workstation::library {

namespace {

// Both arrays are indexed by enumerator value, so their order must match MediaJobKind and
// MediaJobState. The texts are what the table stores, and the SQL below repeats some of them as
// literals; a changed name has to change there and in existing rows too.
constexpr std::array kKindNames = {"proxy", "thumbnails", "peaks"};
constexpr std::array kStateNames = {"queued", "running", "done", "failed", "cancelled"};

template <typename Enum, std::size_t N>
Enum FromName(const std::array<const char*, N>& names, const std::string& name)
{
    for (std::size_t i = 0; i < N; ++i)
        if (name == names[i])
            return static_cast<Enum>(i);
    // A text not in the array reads as the first enumerator instead of failing.
    return static_cast<Enum>(0);
}

// The column order is the contract with ReadJobRow, which reads by index; callers append their own
// WHERE and ORDER BY.
constexpr const char* kJobColumns = "SELECT id, clip_guid, kind, state, progress, message, updated_ms FROM media_job";

// The statement must stand on a row, that is, its last Step returned true.
MediaJob ReadJobRow(const SqliteStatement& row)
{
    MediaJob job;
    job.id = row.ColumnInt(0);
    job.clipGuid = row.ColumnText(1);
    job.kind = FromName<MediaJobKind>(kKindNames, row.ColumnText(2));
    job.state = FromName<MediaJobState>(kStateNames, row.ColumnText(3));
    job.progress = static_cast<double>(row.ColumnInt(4));
    job.message = row.ColumnText(5);
    job.updatedMs = row.ColumnInt(6);
    return job;
}

}  // namespace

const char* MediaJobKindName(MediaJobKind kind)
{
    // The index is not checked, so the value must be an enumerator that has a name in the array.
    return kKindNames[static_cast<std::size_t>(kind)];
}
const char* MediaJobStateName(MediaJobState state)
{
    return kStateNames[static_cast<std::size_t>(state)];
}

// Called with the mutex held.
void SqliteLibraryStore::QueueMissingMediaJobs()
{
    // Pairs each clip that has a media file with the three kinds and inserts only the pairs
    // without a row, so it can run before every listing or taking. A clip with just a proxy row
    // gains thumbnails and peaks. A row in any state counts, so failed or cancelled jobs are not
    // queued again. Insertion goes by clip, then rank, because jobs are listed and taken by id.
    SqliteStatement queue(*m_db,
                          "INSERT INTO media_job (clip_guid, kind, state, created_ms, updated_ms)"
                          " SELECT clip.guid, kinds.kind, 'queued', ?1, ?1 FROM clip,"
                          " (SELECT 'proxy' AS kind, 1 AS rank UNION ALL SELECT 'thumbnails', 2"
                          "  UNION ALL SELECT 'peaks', 3) AS kinds"
                          " WHERE clip.media_file <> '' AND NOT EXISTS (SELECT 1 FROM media_job"
                          "  WHERE media_job.clip_guid = clip.guid AND media_job.kind = kinds.kind)"
                          " ORDER BY clip.rowid, kinds.rank");
    queue.Bind(1, WallClockMs()).Run();
}

std::vector<MediaJob> SqliteLibraryStore::ListMediaJobs()
{
    return Guarded("cannot list the media jobs", [&]() -> std::vector<MediaJob> {
        // Listing writes too, hence the immediate transaction; the list then includes the jobs
        // just queued.
        SqliteTransaction transaction(*m_db, SqliteTransaction::Kind::immediate);
        QueueMissingMediaJobs();
        std::vector<MediaJob> jobs;
        SqliteStatement list(*m_db, std::string(kJobColumns) + " ORDER BY id");
        while (list.Step())
            jobs.push_back(ReadJobRow(list));
        transaction.Commit();
        return jobs;
    });
}

std::optional<MediaJob> SqliteLibraryStore::TakeNextMediaJob()
{
    return Guarded("cannot take the media jobs", [&]() -> std::optional<MediaJob> {
        // Holding the write lock from the start keeps two processes from choosing the same queued
        // row before either marks it running.
        SqliteTransaction transaction(*m_db, SqliteTransaction::Kind::immediate);
        QueueMissingMediaJobs();
        SqliteStatement next(*m_db, std::string(kJobColumns) + " WHERE state = 'queued' ORDER BY id LIMIT 1");
        // Leaving without a commit loses nothing: had the insert above added a row, it would be
        // queued and found here.
        if (!next.Step())
            return std::nullopt;
        MediaJob job = ReadJobRow(next);
        // The copy gets the same values as the update below, so the caller sees the row as stored
        // without a second read.
        job.state = MediaJobState::running;
        job.progress = 0;
        job.message.clear();
        job.updatedMs = WallClockMs();
        SqliteStatement take(*m_db,
                             "UPDATE media_job SET state = 'running', progress = 0, message = '',"
                             " updated_ms = ?2 WHERE id = ?1");
        take.Bind(1, job.id).Bind(2, job.updatedMs).Run();
        transaction.Commit();
        return job;
    });
}

int SqliteLibraryStore::RequeueRunningMediaJobs()
{
    return Guarded("cannot queue the media jobs", [&]() -> int {
        // Takes every running row, whoever started it, so it belongs before any job is at work; a
        // job in progress would be queued a second time. The message is kept until the job is
        // taken again.
        SqliteStatement requeue(*m_db,
                                "UPDATE media_job SET state = 'queued', progress = 0, updated_ms = ?1"
                                " WHERE state = 'running'");
        requeue.Bind(1, WallClockMs()).Run();
        // Read while the mutex is still held, before another call on this connection can replace
        // the count.
        return m_db->Changes();
    });
}

void SqliteLibraryStore::UpdateMediaJob(std::int64_t id, MediaJobState state, double progress,
                                        const std::string& message)
{
    return Guarded("cannot update the media jobs", [&] {
        // An unknown id changes no row and raises no error, and the job's present state is not
        // compared with the new one.
        SqliteStatement update(*m_db,
                               "UPDATE media_job SET state = ?2, progress = ?3, message = ?4, updated_ms = ?5"
                               " WHERE id = ?1");
        // Progress is stored as a whole number, cut towards zero: 42.9 is kept and read back as
        // 42.
        update.Bind(1, id).Bind(2, MediaJobStateName(state)).Bind(3, static_cast<std::int64_t>(progress));
        update.Bind(4, message).Bind(5, WallClockMs()).Run();
    });
}

std::optional<MediaJob> SqliteLibraryStore::GetMediaJob(std::int64_t id) const
{
    return Guarded("cannot read the media jobs", [&]() -> std::optional<MediaJob> {
        SqliteStatement read(*m_db, std::string(kJobColumns) + " WHERE id = ?1");
        read.Bind(1, id);
        if (!read.Step())
            return std::nullopt;
        return ReadJobRow(read);
    });
}

}  // namespace workstation::library
