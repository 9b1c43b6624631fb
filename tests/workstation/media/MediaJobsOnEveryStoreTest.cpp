// tgedit's media commands and jobs on each store, as a user runs them: `tgedit import` adds
// the clip, `tgedit jobs` lists its jobs, the desk makes the files, and a desk killed during a
// job leaves no partial proxy and redoes the job at its next start.

#include "workstation/TgEditChild.h"
#include "workstation/library/LibraryStoreFixture.h"
#include "workstation/media/MediaCache.h"
#include "workstation/media/MediaImport.h"
#include "workstation/media/MediaProbe.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace fs = std::filesystem;
using namespace workstation;
using namespace std::chrono_literals;

namespace {

// Tests done before it looks at the clock, so a condition that already holds gives true at once,
// even with a timeout of zero. The clock is read only between polls: a slow done can overrun the
// timeout by its own length and one 20 ms sleep.
bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds timeout = 120s)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

class MediaJobsOnEveryStoreTest : public LibraryStoreFixture {
protected:
    // Runs a tgedit command to its end; its output.
    std::string Command(std::vector<std::string> args)
    {
        // The location goes after the caller's words, so the command name stays first.
        args.insert(args.end(), {"--library", m_location});
        test::TgeditChild tgedit(args);
        EXPECT_EQ(0, tgedit.Wait()) << tgedit.Output();
        return tgedit.Output();
    }

    // Asks the store again on each call, because the jobs are changed by the tgedit process.
    // Without a match it gives a default MediaJob, which can be told from a found one by its
    // clipGuid.
    MediaJob JobOf(const std::string& clip, MediaJobKind kind)
    {
        for (const MediaJob& job : Open()->ListMediaJobs())
            if (job.clipGuid == clip && job.kind == kind)
                return job;
        return MediaJob{};
    }
};
TG_ON_EVERY_STORE(MediaJobsOnEveryStoreTest);

}  // namespace

TEST_P(MediaJobsOnEveryStoreTest, ImportedClipsGetTheirFilesAndAKilledJobIsRedone)
{
    Open();  // an empty library for import to find
    const std::string imported =
        Command({"import", (fs::path(TG_TEST_MEDIA) / "df5994_2ch.mov").string()});
    // The output begins with the new clip's GUID, 36 characters in its text form.
    const std::string guid = imported.substr(0, 36);
    const auto clip = Open()->GetClip(guid);
    ASSERT_TRUE(clip) << imported;
    EXPECT_EQ(PlanMediaImport(fs::path(TG_TEST_MEDIA) / "df5994_2ch.mov", std::nullopt).clip->info.lengthFrames,
              clip->lengthFrames);
    const std::string jobs = Command({"jobs"});
    EXPECT_NE(std::string::npos, jobs.find(guid + "  proxy  queued")) << jobs;
    EXPECT_NE(std::string::npos, jobs.find(guid + "  peaks  queued")) << jobs;

    const MediaCache cache(m_folder / "cache");
    const fs::path proxy = cache.FileOf(guid, MediaJobKind::proxy);
    const std::vector<std::string> serve{"--library", m_location, "--media-cache", cache.Folder().string()};
    {
        test::TgeditChild tgedit(serve);
        // Progress above 0 puts the kill in the middle of the work. A proxy finished between two
        // polls would not be seen running and the wait would run out, so the test media must take
        // longer than that.
        ASSERT_TRUE(WaitUntil([&] {
            const MediaJob job = JobOf(guid, MediaJobKind::proxy);
            return job.state == MediaJobState::running && job.progress > 0;
        })) << tgedit.Output();
        // SIGKILL cannot be caught, so the desk gets no chance to tidy up or to record a state.
        // Wait lets it be gone before the store and the cache are looked at.
        tgedit.Signal(SIGKILL);
        tgedit.Wait();
    }
    // The dead desk's job still reads running, and the next desk has to take it up from that
    // state.
    EXPECT_EQ(MediaJobState::running, JobOf(guid, MediaJobKind::proxy).state);
    EXPECT_FALSE(fs::exists(proxy));

    test::TgeditChild tgedit(serve);
    for (MediaJobKind kind : {MediaJobKind::proxy, MediaJobKind::thumbnails, MediaJobKind::peaks}) {
        ASSERT_TRUE(WaitUntil([&] { return JobOf(guid, kind).state == MediaJobState::done; }))
            << MediaJobKindName(kind) << "\n" << tgedit.Output();
        EXPECT_TRUE(fs::exists(cache.FileOf(guid, kind))) << MediaJobKindName(kind);
    }
    // A proxy cut off by the kill would hold fewer frames; equal counts show it was made whole.
    const auto made = ProbeMediaFile(proxy);
    ASSERT_TRUE(made.facts) << made.error;
    EXPECT_EQ(clip->lengthFrames, made.facts->pictureFrames);
    EXPECT_FALSE(fs::exists(MediaCache::TemporaryOf(proxy)));
}
