// Clips from media files and their media jobs on the PostgreSQL store: a row per clip and kind
// in media_job. Several workstations take jobs from the same table; a job is taken with its
// row locked and skipped by the others, so each is done once.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "workstation/library/LibraryStore.h"
#include "workstation/library/MediaJob.h"
#include "workstation/library/ProcessIdentity.h"
#include "workstation/library/postgres/PgLibraryStore.h"
#include "workstation/library/postgres/PgStoreCall.h"  // IWYU pragma: keep, defines Guarded and GuardedClip
#include "workstation/library/postgres/Postgres.h"

namespace workstation::library {

namespace {

// JobFromRow reads these columns by position, and TakeNextMediaJob repeats the same list after
// RETURNING. A change to the order has to be made in all three places.
constexpr const char* kJobColumns = "SELECT id, clip_guid, kind, state, progress, message, updated_ms FROM media_job";
// clock_timestamp() moves on during a transaction, where now() would stay at its start. Taking the
// server's clock keeps times written by different workstations comparable.
constexpr const char* kNowMs = "(extract(epoch FROM clock_timestamp()) * 1000)::bigint";

// Turns a stored name back into its enum value by comparing it with the name of each candidate. A
// name that matches none gives the first candidate, so an unknown kind reads as proxy and an
// unknown state as queued. The list must not be empty.
template <typename Enum>
Enum FromName(const std::string& name, const char* (*nameOf)(Enum), std::initializer_list<Enum> values)
{
    for (Enum value : values)
        if (name == nameOf(value))
            return value;
    return *values.begin();
}

MediaJob JobFromRow(const PgResult& row, int index)
{
    MediaJob job;
    job.id = row.Int(index, 0);
    job.clipGuid = row.Text(index, 1);
    job.kind = FromName(row.Text(index, 2), MediaJobKindName,
                        {MediaJobKind::proxy, MediaJobKind::thumbnails, MediaJobKind::peaks});
    job.state = FromName(row.Text(index, 3), MediaJobStateName,
                         {MediaJobState::queued, MediaJobState::running, MediaJobState::done, MediaJobState::failed,
                          MediaJobState::cancelled});
    job.progress = static_cast<double>(row.Int(index, 4));
    job.message = row.Text(index, 5);
    job.updatedMs = row.Int(index, 6);
    return job;
}

}  // namespace

// All clips go in within one transaction, so a failure at the third of five leaves none of them in
// the library. InsertClip works on the copy in added, which is also what the caller gets back, and
// it runs before ObserveAddedClip.
std::vector<ClipInfo> PgLibraryStore::AddClips(const std::vector<ClipRecord>& clips)
{
    std::vector<ClipInfo> added;
    return Guarded("adding the clips failed", [&]() -> std::vector<ClipInfo> {
        PgTransaction transaction(Db());
        for (const ClipRecord& clip : clips) {
            added.push_back(clip.info);
            ObserveAddedClip(added.back(), InsertClip(added.back(), clip.attributes));
        }
        transaction.Commit();
        return added;
    });
}

// Called with the mutex held, in a transaction. Two workstations queueing at once insert the
// same rows; the second one's are left out.
void PgLibraryStore::QueueMissingMediaJobs() const
{
    // Pairs each clip that has a media file with the three kinds and keeps the pairs without a
    // row. A row in any state counts, so a failed or cancelled job is not queued again here. With
    // a clip that has no jobs before one whose proxy is done, five rows are added: three for the
    // first, then thumbnails and peaks for the second.
    Db().Query(std::string("INSERT INTO media_job (clip_guid, kind, state, created_ms, updated_ms)"
                           " SELECT clip.guid, kinds.kind, 'queued', ") +
               kNowMs + ", " + kNowMs +
               " FROM clip, (VALUES ('proxy', 1), ('thumbnails', 2), ('peaks', 3)) AS kinds (kind, rank)"
               " WHERE clip.media_file <> '' AND NOT EXISTS (SELECT 1 FROM media_job"
               "  WHERE media_job.clip_guid = clip.guid AND media_job.kind = kinds.kind)"
               " ORDER BY clip.position, kinds.rank ON CONFLICT (clip_guid, kind) DO NOTHING");
}

// Missing jobs are queued first, so a clip added a moment ago is already in the list. Stream hands
// over results of a single row, hence the fixed index 0.
std::vector<MediaJob> PgLibraryStore::ListMediaJobs()
{
    return Guarded("cannot list the media jobs", [&]() -> std::vector<MediaJob> {
        PgTransaction transaction(Db());
        QueueMissingMediaJobs();
        std::vector<MediaJob> jobs;
        Db().Stream(std::string(kJobColumns) + " ORDER BY id", {},
                    [&](const PgResult& row) { jobs.push_back(JobFromRow(row, 0)); });
        transaction.Commit();
        return jobs;
    });
}

std::optional<MediaJob> PgLibraryStore::TakeNextMediaJob()
{
    return Guarded("cannot take the media jobs", [&]() -> std::optional<MediaJob> {
        PgTransaction transaction(Db());
        QueueMissingMediaJobs();
        // The inner select locks the queued row with the lowest id and passes over rows others
        // have locked, so two workstations asking at once get different jobs. The process identity
        // written here is what RequeueRunningMediaJobs later checks.
        const auto taken = Db().Query(
            std::string("UPDATE media_job SET state = 'running', progress = 0, message = '', updated_ms = ") + kNowMs +
                ", workstation = $1, boot_id = $2, pid = $3, process_start = $4"
                " WHERE id = (SELECT id FROM media_job WHERE state = 'queued' ORDER BY id LIMIT 1"
                "  FOR UPDATE SKIP LOCKED)"
                " RETURNING id, clip_guid, kind, state, progress, message, updated_ms",
            PgParams().Add(m_self.hostName).Add(m_self.bootId).Add(m_self.pid).Add(m_self.startTicks));
        // Committed even when no job was taken, as the rows queued above must stay. Once the lock
        // is released, the state 'running' keeps others off the job.
        transaction.Commit();
        if (taken.Rows() == 0)
            return std::nullopt;
        return JobFromRow(taken, 0);
    });
}

// What this machine left running (its process is gone), and what has not moved for so long
// that the workstation running it must have gone.
int PgLibraryStore::RequeueRunningMediaJobs()
{
    return Guarded("cannot queue the media jobs", [&]() -> int {
        PgTransaction transaction(Db());
        // FOR UPDATE holds the running rows until the commit, so a progress update from a worker
        // waits and cannot slip in between the check and the requeue.
        const auto running =
            Db().Query(std::string("SELECT id, workstation = $1 AND boot_id = $2, pid, process_start, updated_ms < ") +
                           kNowMs + " - $3 FROM media_job WHERE state = 'running' FOR UPDATE",
                       PgParams().Add(m_self.hostName).Add(m_self.bootId).Add(kMediaJobStaleMs));
        int requeued = 0;
        for (int i = 0; i < running.Rows(); ++i) {
            // Process ids and start times mean something only on the same machine since the same
            // boot, so both names must match. A job from before a restart of this machine is not
            // ours and waits until it is stale.
            const bool ours = running.Bool(i, 1);
            const bool stale = running.Bool(i, 4);
            // A stale job is requeued whoever runs it. A fresh one is requeued only if its process
            // ran here and is gone; fresh jobs of other workstations are left alone.
            if (!stale && !(ours && LocalProcessState(running.Int(i, 2), running.Int(i, 3)) == ProcessState::gone))
                continue;
            Db().Query(std::string("UPDATE media_job SET state = 'queued', progress = 0, updated_ms = ") + kNowMs +
                           " WHERE id = $1",
                       PgParams().Add(running.Int(i, 0)));
            ++requeued;
        }
        transaction.Commit();
        return requeued;
    });
}

// Also moves updated_ms, which keeps a running job from counting as stale, so a long job has to
// report now and then. The fraction of progress is cut off, 57.9 being stored as 57. An unknown id
// changes nothing and raises no error.
void PgLibraryStore::UpdateMediaJob(std::int64_t id, MediaJobState state, double progress, const std::string& message)
{
    return Guarded("cannot update the media jobs", [&] {
        Db().Query(
            std::string("UPDATE media_job SET state = $2, progress = $3, message = $4, updated_ms = ") + kNowMs +
                " WHERE id = $1",
            PgParams().Add(id).Add(MediaJobStateName(state)).Add(static_cast<std::int64_t>(progress)).Add(message));
    });
}

// Reads one job without queueing missing ones; an id with no row gives nullopt.
std::optional<MediaJob> PgLibraryStore::GetMediaJob(std::int64_t id) const
{
    return Guarded("cannot read the media jobs", [&]() -> std::optional<MediaJob> {
        const auto row = Db().Query(std::string(kJobColumns) + " WHERE id = $1", PgParams().Add(id));
        if (row.Rows() == 0)
            return std::nullopt;
        return JobFromRow(row, 0);
    });
}

}  // namespace workstation::library
