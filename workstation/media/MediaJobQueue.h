#pragma once
// The desk's media jobs, done one at a time on a thread of their own so the UI thread never
// waits for one. The library keeps each job's state, so `tgedit jobs` and a restart see them:
// a job that was running when tgedit stopped or was killed is queued again at the next start.
// Progress is written to the library at most once a second; the page reads it, with the time
// left, from Jobs().

#include "workstation/library/LibraryStore.h"
#include "workstation/library/MediaJob.h"
#include "workstation/media/MediaCache.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace workstation::media {

struct MediaJobStatus {
    library::MediaJob job;
    std::optional<double> secondsLeft;  // while running, once there is progress to go by
};

class MediaJobQueue {
public:
    // The library must outlive the queue.
    MediaJobQueue(library::LibraryStore& library, MediaCache cache);
    ~MediaJobQueue();
    MediaJobQueue(const MediaJobQueue&) = delete;
    MediaJobQueue& operator=(const MediaJobQueue&) = delete;

    // Queues again what a stopped program left running, and starts the thread.
    void Start();
    // Stops the running job, leaving it queued for the next start, and ends the thread.
    void Stop();
    // Looks for new jobs now rather than at the next poll.
    void Wake();

    // A queued or running job ends cancelled, its files unwritten; false when it was neither.
    bool Cancel(std::int64_t id);
    std::vector<MediaJobStatus> Jobs();
    const MediaCache& Cache() const { return m_cache; }

private:
    void Run();
    void RunJob(const library::MediaJob& job);
    void ReportProgress(const library::MediaJob& job, double percent);

    library::LibraryStore& m_library;
    MediaCache m_cache;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_woken = false;
    std::optional<std::int64_t> m_runningId;
    double m_runningProgress = 0;
    std::chrono::steady_clock::time_point m_runningSince;
    std::chrono::steady_clock::time_point m_lastWritten;
    std::atomic<bool> m_cancel{false};
    bool m_cancelAsked = false;
    std::thread m_thread;
};

}  // namespace workstation::media
