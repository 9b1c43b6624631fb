/*
 * Runs media jobs one by one on a worker thread, which takes the next queued job from the library,
 * hands it to DoMediaJob and writes back how it ended. One mutex guards the running job's id,
 * progress and flags, and is also held while a job is taken, cancelled or finished, so Cancel
 * meets a job either before or after such a step. It is not held during the work itself, which
 * watches the atomic m_cancel. Stop, which the destructor also calls, waits for the thread.
 */
#include "workstation/media/MediaJobQueue.h"

#include "workstation/library/LibraryStore.h"
#include "workstation/library/MediaJob.h"
#include "workstation/media/MediaCache.h"
#include "workstation/media/MediaJobWork.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace workstation::media {

namespace {

constexpr auto kPoll = std::chrono::seconds(1);
constexpr auto kProgressWrites = std::chrono::seconds(1);

// Whether another process writes the file now: it holds the file's lock (an upload coming in
// to a desk on the same library).
bool InUse(const std::filesystem::path& file)
{
    // O_NONBLOCK keeps open from waiting on a named pipe, and O_NOFOLLOW refuses a symbolic link.
    // A file that cannot be opened counts as not in use.
    const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Only EWOULDBLOCK means that another holds the lock; if the lock is won here, close gives it
    // up again.
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return locked;
}

// What a program that was stopped mid-job or mid-upload left under temporary names.
void RemoveTemporaries(const std::filesystem::path& folder)
{
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
        return;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec) && MediaCache::IsTemporary(it->path()) && !InUse(it->path()))
            std::filesystem::remove(it->path(), ec);
}

}  // namespace

MediaJobQueue::MediaJobQueue(library::LibraryStore& library, MediaCache cache)
    : m_library(library), m_cache(std::move(cache))
{
}

MediaJobQueue::~MediaJobQueue()
{
    Stop();
}

void MediaJobQueue::Start()
{
    if (m_thread.joinable())
        return;
    // Both steps come before the thread starts, while this queue has no running job that they
    // could requeue or whose temporary they could delete.
    m_library.RequeueRunningMediaJobs();
    RemoveTemporaries(m_cache.Folder());
    m_stopping = false;
    m_thread = std::thread([this] { Run(); });
}

void MediaJobQueue::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        // m_cancelAsked is left alone: it is how RunJob tells a stop, which queues the job again,
        // from a user's cancel.
        m_stopping = true;
        m_cancel = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void MediaJobQueue::Wake()
{
    {
        std::lock_guard lock(m_mutex);
        // The predicate of the wait in Run looks at this flag; a notification alone would count as
        // spurious and the thread would sleep on until the poll time.
        m_woken = true;
    }
    m_wake.notify_all();
}

bool MediaJobQueue::Cancel(std::int64_t id)
{
    std::lock_guard lock(m_mutex);
    // For a running job this only raises the flags; RunJob writes the end state once the work has
    // stopped.
    if (m_runningId == id) {
        m_cancelAsked = true;
        m_cancel = true;
        return true;
    }
    // This queue's thread takes jobs under the same mutex, so it cannot start a job found queued
    // here before it is marked cancelled.
    const auto job = m_library.GetMediaJob(id);
    if (!job || job->state != library::MediaJobState::queued)
        return false;
    m_library.UpdateMediaJob(id, library::MediaJobState::cancelled, 0, "cancelled");
    return true;
}

std::vector<MediaJobStatus> MediaJobQueue::Jobs()
{
    std::vector<MediaJobStatus> jobs;
    for (library::MediaJob& job : m_library.ListMediaJobs())
        jobs.push_back({std::move(job), std::nullopt});
    std::lock_guard lock(m_mutex);
    for (MediaJobStatus& status : jobs) {
        if (status.job.id != m_runningId)
            continue;
        // The list was read before the lock, so it may still show this job as queued or with an
        // older figure.
        status.job.state = library::MediaJobState::running;
        status.job.progress = m_runningProgress;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_runningSince).count();
        // 25% after 30 seconds gives 30 * 75 / 25 = 90 seconds left. Below 1% there is no
        // estimate, which also avoids dividing by zero.
        if (m_runningProgress >= 1)
            status.secondsLeft = elapsed * (100 - m_runningProgress) / m_runningProgress;
    }
    return jobs;
}

void MediaJobQueue::Run()
{
    while (true) {
        std::optional<library::MediaJob> job;
        {
            std::unique_lock lock(m_mutex);
            // Checked under the same lock that clears m_cancel below, so a stop cannot be wiped
            // out by a new job's reset.
            if (m_stopping)
                return;
            try {
                job = m_library.TakeNextMediaJob();
            } catch (const library::LibraryError&) {  // NOLINT(bugprone-empty-catch): the reason is inside
                // The library is busy or gone for a moment; try again at the next poll.
            }
            if (!job) {
                m_wake.wait_for(lock, kPoll, [this] { return m_stopping || m_woken; });
                m_woken = false;
                continue;
            }
            m_runningId = job->id;
            m_runningProgress = 0;
            m_runningSince = m_lastWritten = std::chrono::steady_clock::now();
            m_cancel = false;
            m_cancelAsked = false;
        }
        RunJob(*job);
    }
}

void MediaJobQueue::RunJob(const library::MediaJob& job)
{
    const auto clip = m_library.GetClip(job.clipGuid);
    MediaJobResult result{MediaJobResult::Kind::failed, "the clip has no media file"};
    if (clip && !clip->mediaFile.empty())
        result = DoMediaJob(
            *clip, job.kind, m_cache, [&](double percent) { ReportProgress(job, percent); }, m_cancel);
    std::lock_guard lock(m_mutex);
    // Clearing the id and writing the end state under one lock keeps Cancel from looking at the
    // job between the two.
    m_runningId.reset();
    try {
        if (result.kind == MediaJobResult::Kind::done)
            m_library.UpdateMediaJob(job.id, library::MediaJobState::done, 100, "");
        else if (result.kind == MediaJobResult::Kind::failed)
            m_library.UpdateMediaJob(job.id, library::MediaJobState::failed, 0, result.message);
        else if (m_cancelAsked)
            m_library.UpdateMediaJob(job.id, library::MediaJobState::cancelled, 0, "cancelled");
        else  // stopped with the program: the next start does it again
            m_library.UpdateMediaJob(job.id, library::MediaJobState::queued, 0, "");
    } catch (const library::LibraryError&) {  // NOLINT(bugprone-empty-catch): the reason is inside
        // Left running in the library, so the next start queues it again.
    }
}

void MediaJobQueue::ReportProgress(const library::MediaJob& job, double percent)
{
    std::lock_guard lock(m_mutex);
    // Jobs() reads this figure, so it is kept fresh even when the library write is skipped.
    m_runningProgress = percent;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastWritten < kProgressWrites)
        return;
    m_lastWritten = now;
    try {
        m_library.UpdateMediaJob(job.id, library::MediaJobState::running, percent, "");
    } catch (const library::LibraryError&) {  // NOLINT(bugprone-empty-catch): the reason is inside
        // A progress figure that missed the library is replaced by the next one.
    }
}

}  // namespace workstation::media
