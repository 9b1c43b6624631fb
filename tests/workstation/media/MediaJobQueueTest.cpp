// The media job queue over a real library and the real ffmpeg: what each job makes from the
// test media, progress to 100, and a cancel, a stop and a kill that leave no partial file; and
// tgedit's media commands and jobs on each store, as a user runs them.

#include "workstation/media/MediaJobQueue.h"

#include "workstation/TempFolder.h"
#include "workstation/TgEditChild.h"
#include "workstation/library/LibraryStoreFixture.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"
#include "workstation/media/MediaImport.h"
#include "workstation/media/MediaJobWork.h"
#include "workstation/media/MediaProbe.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace fs = std::filesystem;
using namespace workstation;
using namespace workstation::library;
using namespace workstation::media;
using namespace std::chrono_literals;

namespace {

fs::path Media(const std::string& name)
{
    return fs::path(TG_TEST_MEDIA) / name;
}

// Polls every 20 ms until the condition holds or the time is up. The condition is tried before the
// clock, so one that already holds returns at once. The long default leaves room for real
// encoding, and the steady clock is not moved by changes of the system time.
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

// The .part files anywhere below the folder; the tests expect none once the jobs have ended.
std::vector<fs::path> Temporaries(const fs::path& folder)
{
    std::vector<fs::path> found;
    // With an error code the walk ends quietly instead of throwing, so a cache folder that does
    // not exist yet gives an empty list.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->path().extension() == ".part")
            found.push_back(it->path());
    return found;
}

// A peak file in memory. Each block holds two values per channel, all channels of a block
// together, and the second value of a pair is the highest.
struct Peaks {
    std::uint32_t channels = 0, perSecond = 0, blocks = 0;
    std::vector<std::int8_t> values;
    int Max(std::uint32_t channel) const
    {
        int max = -128;
        // Starts at the channel's second value and steps over a whole block: with two channels,
        // channel 1 is read at 3, 7, 11 and so on. With no blocks the result stays -128.
        for (std::size_t i = channel * 2 + 1; i < values.size(); i += channels * 2)
            max = std::max<int>(max, values[i]);
        return max;
    }
};

// Reads the file by its layout: four letters, three 32-bit numbers, then signed bytes. It uses
// none of the code that writes the file, so a change of the format shows up here.
Peaks ReadPeaks(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    EXPECT_EQ("TGPK", std::string(magic, 4));
    Peaks peaks;
    // The numbers are stored lowest byte first and put together by hand, which gives the same
    // result on any machine. The order of the fields here is their order in the file.
    for (std::uint32_t* field : {&peaks.channels, &peaks.perSecond, &peaks.blocks}) {
        unsigned char bytes[4] = {};
        in.read(reinterpret_cast<char*>(bytes), 4);
        *field = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    }
    // Widened before multiplying, so the product is not cut to 32 bits.
    peaks.values.resize(std::size_t{peaks.blocks} * peaks.channels * 2);
    in.read(reinterpret_cast<char*>(peaks.values.data()), static_cast<std::streamsize>(peaks.values.size()));
    // A read that comes up short sets the stream's fail state, so a file with fewer blocks than
    // its header says fails here.
    EXPECT_TRUE(in) << "the file holds as many blocks as it says";
    return peaks;
}

// A library and a cache in a folder of the test's own. The queue is not a member, because each
// test decides when it starts and stops, and one leaves it to a child process.
class MediaJobQueueTest : public testing::Test {
protected:
    // Imports in this process, without tgedit. The clip the store returns carries the guid by
    // which its jobs and cache files are found. A function that returns a value cannot use ASSERT,
    // hence the EXPECT.
    ClipInfo Import(const std::string& name)
    {
        MediaImportPlan plan = PlanMediaImport(Media(name), std::nullopt);
        EXPECT_TRUE(plan.clip) << plan.error;
        return m_library.AddClip(*plan.clip);
    }
    // Asks the queue and not the library, because its status also has the time left. It is a
    // snapshot, so callers that wait must ask again each time.
    std::optional<MediaJobStatus> JobOf(MediaJobQueue& queue, const std::string& guid, MediaJobKind kind)
    {
        for (const MediaJobStatus& status : queue.Jobs())
            if (status.job.clipGuid == guid && status.job.kind == kind)
                return status;
        return std::nullopt;
    }
    // Ended means neither queued nor running, so a cancelled job counts too and callers check the
    // state themselves. Without jobs it is true at once, so clips must be imported before waiting
    // on it.
    bool AllEnded(MediaJobQueue& queue)
    {
        for (const MediaJobStatus& status : queue.Jobs())
            if (status.job.state == MediaJobState::queued || status.job.state == MediaJobState::running)
                return false;
        return true;
    }

    // Declared first because the library and the cache take their paths from it. It is also
    // destroyed last, after the store has closed its file.
    TempFolder m_folder;
    SqliteLibraryStore m_library{m_folder / "library.db"};
    MediaCache m_cache{m_folder / "cache"};
};

// What the jobs must make of a file: thumbnails only where there is a picture, peaks only where
// there is sound.
struct Made {
    const char* file;
    bool thumbnails;
    std::uint32_t channels;
    std::uint32_t soundSeconds;  // as the sound was made, apart from the picture's length
};

TEST_F(MediaJobQueueTest, EveryJobReachesOneHundredWithItsFile)
{
    // Picture with sound, sound alone, picture alone, and a long file. The long one must stay
    // fourth, since the wait below watches clips[3]. Its sound is 62 s although its picture runs
    // 62.03 s.
    const Made made[] = {{"p25_2ch.mov", true, 2, 4},
                         {"sound_8ch.wav", false, 8, 3},
                         {"i50_0ch.mov", true, 0, 0},
                         {"df2997_8ch.mov", true, 8, 62}};
    // Filled in the order of the table, so clips[i] and made[i] are the same file in the checks
    // below.
    std::vector<ClipInfo> clips;
    for (const Made& file : made)
        clips.push_back(Import(file.file));
    MediaJobQueue queue(m_library, m_cache);
    queue.Start();
    // The long file's proxy shows progress on its way, with a time left.
    bool sawProgress = false;
    // The condition also takes notes: progress between 0 and 100 is visible only while the job
    // runs, so each poll looks for it and the flag stays set once it was seen.
    ASSERT_TRUE(WaitUntil([&] {
        const auto proxy = JobOf(queue, clips[3].guid, MediaJobKind::proxy);
        if (proxy && proxy->job.state == MediaJobState::running && proxy->job.progress > 0 &&
            proxy->job.progress < 100 && proxy->secondsLeft)
            sawProgress = true;
        return AllEnded(queue);
    }));
    EXPECT_TRUE(sawProgress);
    for (const MediaJobStatus& status : queue.Jobs()) {
        EXPECT_EQ(MediaJobState::done, status.job.state) << status.job.message;
        EXPECT_EQ(100, status.job.progress);
    }
    // Finished files carry their own names by now, so nothing temporary may remain.
    EXPECT_TRUE(Temporaries(m_cache.Folder()).empty());

    for (std::size_t i = 0; i < clips.size(); ++i) {
        const ClipInfo& clip = clips[i];
        SCOPED_TRACE(made[i].file);
        // The proxy is read with the probe for media files, which shows that it is a complete file
        // and not merely there.
        const auto proxy = ProbeMediaFile(m_cache.FileOf(clip.guid, MediaJobKind::proxy));
        ASSERT_TRUE(proxy.facts) << proxy.error;
        // Bit 1 of the media classes is the picture, so a clip of sound alone must get a proxy
        // without one.
        EXPECT_EQ(clip.mediaClasses & 1u, proxy.facts->hasPicture ? 1u : 0u);
        if (proxy.facts->hasPicture) {
            EXPECT_EQ(360, proxy.facts->height);
            EXPECT_EQ(clip.lengthFrames, proxy.facts->pictureFrames) << "frame n of the proxy is frame n of the clip";
            EXPECT_FALSE(proxy.facts->interlaced);
        }
        // A proxy has two channels however many the clip has: eight become two, and a clip without
        // sound gets none.
        EXPECT_EQ(clip.audioChannels > 0 ? 2u : 0u, proxy.facts->audioChannels);
        EXPECT_EQ(made[i].thumbnails, fs::exists(m_cache.FileOf(clip.guid, MediaJobKind::thumbnails)));

        const fs::path peakFile = m_cache.FileOf(clip.guid, MediaJobKind::peaks);
        ASSERT_EQ(made[i].channels > 0, fs::exists(peakFile));
        if (made[i].channels == 0)
            continue;
        // The peaks keep all the clip's channels, unlike the proxy. At full scale 127, channel 0
        // peaks near 12.7 and channel 7 near 101.6. The tolerance of 1.5 is far below the 12.7
        // between neighbours, so exchanged channels would fail.
        const Peaks peaks = ReadPeaks(peakFile);
        EXPECT_EQ(made[i].channels, peaks.channels);
        EXPECT_EQ(static_cast<std::uint32_t>(kPeakBlocksPerSecond), peaks.perSecond);
        EXPECT_EQ(made[i].soundSeconds * kPeakBlocksPerSecond, peaks.blocks);
        // Channel k is a sine of amplitude (k+1)/10 of full scale.
        for (std::uint32_t channel = 0; channel < peaks.channels; ++channel)
            EXPECT_NEAR(12.7 * (channel + 1), peaks.Max(channel), 1.5) << "channel " << channel;
    }
}

// Both files are about a minute long, which leaves time to catch their proxy jobs while they are
// running.
TEST_F(MediaJobQueueTest, CancelAndStopLeaveNoPartialProxy)
{
    const ClipInfo cancelled = Import("df5994_2ch.mov");
    const ClipInfo stopped = Import("df2997_8ch.mov");
    const fs::path proxy = m_cache.FileOf(cancelled.guid, MediaJobKind::proxy);
    MediaJobQueue queue(m_library, m_cache);
    queue.Start();
    // Progress above 0 means that encoding is under way, so the cancel and the stop interrupt real
    // work and not a job about to begin.
    const auto running = [&](const ClipInfo& clip) {
        const auto job = JobOf(queue, clip.guid, MediaJobKind::proxy);
        return job && job->job.state == MediaJobState::running && job->job.progress > 0;
    };
    ASSERT_TRUE(WaitUntil([&] { return running(cancelled); }));
    const std::int64_t id = JobOf(queue, cancelled.guid, MediaJobKind::proxy)->job.id;
    EXPECT_TRUE(queue.Cancel(id));
    // Cancel only has to accept the request; the running job ends a little later, so the test
    // waits until the library says cancelled before it looks for files.
    ASSERT_TRUE(WaitUntil([&] { return m_library.GetMediaJob(id)->state == MediaJobState::cancelled; }));
    EXPECT_FALSE(fs::exists(proxy));
    EXPECT_FALSE(fs::exists(MediaCache::TemporaryOf(proxy)));
    EXPECT_FALSE(queue.Cancel(id)) << "a cancelled job is cancelled once";

    // The queue goes on with the next job; stopping mid-job queues it for the next start.
    ASSERT_TRUE(WaitUntil([&] { return running(stopped); }));
    // Called before the checks, so no job is still writing. Unlike a cancel, a stop puts the job
    // back to queued, and its unfinished file must be gone as well.
    queue.Stop();
    const auto job = JobOf(queue, stopped.guid, MediaJobKind::proxy);
    EXPECT_EQ(MediaJobState::queued, job->job.state);
    EXPECT_FALSE(fs::exists(m_cache.FileOf(stopped.guid, MediaJobKind::proxy)));
    EXPECT_TRUE(Temporaries(m_cache.Folder()).empty());
}

// tgedit killed mid-job: no proxy under its own name, and the next tgedit makes it whole.
TEST_F(MediaJobQueueTest, AJobKilledWithTgeditIsRedoneAtTheNextStart)
{
    // No queue is started in this process, so the jobs are run by the child alone.
    const ClipInfo clip = Import("df5994_2ch.mov");
    const fs::path proxy = m_cache.FileOf(clip.guid, MediaJobKind::proxy);
    const std::vector<std::string> serve{"--library", m_library.Path().string(), "--media-cache",
                                         m_cache.Folder().string()};
    // Reads the job from the library on each call, which is how this process sees what the child
    // has written.
    const auto proxyJob = [&] {
        for (const MediaJob& job : m_library.ListMediaJobs())
            if (job.clipGuid == clip.guid && job.kind == MediaJobKind::proxy)
                return job;
        return MediaJob{};
    };
    {
        // The braces end this child's life before the second one starts on the same library and
        // cache.
        test::TgeditChild tgedit(serve);
        ASSERT_TRUE(WaitUntil([&] { return proxyJob().state == MediaJobState::running && proxyJob().progress > 0; }))
            << tgedit.Output();
        // SIGKILL cannot be caught, so the child gets no chance to tidy up or to note anything in
        // the library. The wait makes sure it is dead before the state is read.
        tgedit.Signal(SIGKILL);
        tgedit.Wait();
    }
    // The job still says running although nobody works on it. The next start must take such a job
    // up again, or it would stay like this for good.
    EXPECT_EQ(MediaJobState::running, proxyJob().state);
    EXPECT_FALSE(fs::exists(proxy));

    test::TgeditChild tgedit(serve);
    ASSERT_TRUE(WaitUntil([&] { return proxyJob().state == MediaJobState::done; })) << tgedit.Output();
    const auto made = ProbeMediaFile(proxy);
    ASSERT_TRUE(made.facts) << made.error;
    // The full length shows that the proxy was made whole and not left where the first run was
    // killed.
    EXPECT_EQ(clip.lengthFrames, made.facts->pictureFrames);
    EXPECT_TRUE(Temporaries(m_cache.Folder()).empty());
}

// What a desk killed mid-job or mid-upload left under temporary names is gone once a queue on
// the cache starts; an upload another desk on the same cache is still receiving stays, as do
// the files under their own names.
TEST_F(MediaJobQueueTest, TemporariesLeftByAKilledDeskAreGoneAtTheStart)
{
    // A real clip, so that the temporary proxy and the peaks below have the names the cache would
    // give them.
    const ClipInfo clip = Import("p25_2ch.mov");
    const fs::path uploads = m_cache.Folder() / "uploads";
    const auto write = [](const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "left";
    };
    // Two uploads under names with a leading dot, with and without an extension, and a job's
    // temporary file.
    const fs::path left[] = {uploads / ".0123456789abcdef.mp4", uploads / ".fedcba9876543210",
                             MediaCache::TemporaryOf(m_cache.FileOf(clip.guid, MediaJobKind::proxy))};
    // An upload under its final name, a finished job's file, and a dot name like those above. Only
    // the lock taken below tells that last one from an upload left behind.
    const fs::path kept[] = {uploads / "0123456789abcdef.mp4", m_cache.FileOf(clip.guid, MediaJobKind::peaks),
                             uploads / ".coming-in.mov"};
    for (const fs::path& file : left)
        write(file);
    for (const fs::path& file : kept)
        write(file);
    // Opened without truncating, and closed on exec so that no program started by the queue
    // inherits the descriptor and with it the lock.
    const int comingIn = open(kept[2].c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(comingIn, 0);
    // Stands for the other desk. A flock lock belongs to the open file and not to the process, so
    // it also holds against the queue's own attempt from within this process.
    ASSERT_EQ(0, flock(comingIn, LOCK_EX));

    MediaJobQueue queue(m_library, m_cache);
    // The clearing belongs to the start, so a start and a stop are enough to see it.
    queue.Start();
    queue.Stop();
    for (const fs::path& file : left)
        EXPECT_FALSE(fs::exists(file)) << file;
    for (const fs::path& file : kept)
        EXPECT_TRUE(fs::exists(file)) << file;
    // Closing gives up the lock, so it comes after the checks: the upload has to count as still
    // coming in until then.
    close(comingIn);
}

// `tgedit import` adds the clip, `tgedit jobs` lists its jobs, the desk makes the files, and a
// desk killed during a job leaves no partial proxy and redoes the job at its next start.
class MediaJobsOnEveryStoreTest : public LibraryStoreFixture {
protected:
    // Runs a tgedit command to its end; its output.
    std::string Command(std::vector<std::string> args)
    {
        // The library's location is appended here, so callers give only the command. Meant for
        // commands that must succeed, since any status but 0 is a failure.
        args.insert(args.end(), {"--library", m_location});
        test::TgeditChild tgedit(args);
        EXPECT_EQ(0, tgedit.Wait()) << tgedit.Output();
        return tgedit.Output();
    }

    // Looks in the library and not in a queue, because the jobs run in a child process. A job that
    // is not found comes back as a default MediaJob.
    MediaJob JobOf(const std::string& clip, MediaJobKind kind)
    {
        for (const MediaJob& job : Open()->ListMediaJobs())
            if (job.clipGuid == clip && job.kind == kind)
                return job;
        return MediaJob{};
    }
};
TG_ON_EVERY_STORE(MediaJobsOnEveryStoreTest);

TEST_P(MediaJobsOnEveryStoreTest, ImportedClipsGetTheirFilesAndAKilledJobIsRedone)
{
    Open();  // an empty library for import to find
    const std::string imported = Command({"import", (fs::path(TG_TEST_MEDIA) / "df5994_2ch.mov").string()});
    // The output line begins with the clip's guid, which is 36 characters as text: 32 hex digits
    // and 4 hyphens. The lookup that follows fails if anything else stands there.
    const std::string guid = imported.substr(0, 36);
    const auto clip = Open()->GetClip(guid);
    ASSERT_TRUE(clip) << imported;
    // The length stored by the child must be the one this process plans for the same file,
    // whichever store kept it.
    EXPECT_EQ(PlanMediaImport(fs::path(TG_TEST_MEDIA) / "df5994_2ch.mov", std::nullopt).clip->info.lengthFrames,
              clip->lengthFrames);
    // No desk has served this library yet, so the jobs must still be waiting.
    const std::string jobs = Command({"jobs"});
    EXPECT_NE(std::string::npos, jobs.find(guid + "  proxy  queued")) << jobs;
    EXPECT_NE(std::string::npos, jobs.find(guid + "  peaks  queued")) << jobs;

    const MediaCache cache(m_folder / "cache");
    const fs::path proxy = cache.FileOf(guid, MediaJobKind::proxy);
    // Used for both desks, so the second finds the same library and cache as the one that was
    // killed.
    const std::vector<std::string> serve{"--library", m_location, "--media-cache", cache.Folder().string()};
    {
        test::TgeditChild tgedit(serve);
        // Killed only once progress is stored, so the proxy is surely unfinished work and not a
        // job that never began.
        ASSERT_TRUE(WaitUntil([&] {
            const MediaJob job = JobOf(guid, MediaJobKind::proxy);
            return job.state == MediaJobState::running && job.progress > 0;
        })) << tgedit.Output();
        tgedit.Signal(SIGKILL);
        tgedit.Wait();
    }
    // The state outlives the process in each store, and no proxy stands under its own name that
    // could be taken for a whole one.
    EXPECT_EQ(MediaJobState::running, JobOf(guid, MediaJobKind::proxy).state);
    EXPECT_FALSE(fs::exists(proxy));

    test::TgeditChild tgedit(serve);
    // Waits for the three kinds in turn. The order in which the desk makes them does not matter,
    // as a job already done passes at once.
    for (MediaJobKind kind : {MediaJobKind::proxy, MediaJobKind::thumbnails, MediaJobKind::peaks}) {
        ASSERT_TRUE(WaitUntil([&] { return JobOf(guid, kind).state == MediaJobState::done; }))
            << MediaJobKindName(kind) << "\n"
            << tgedit.Output();
        EXPECT_TRUE(fs::exists(cache.FileOf(guid, kind))) << MediaJobKindName(kind);
    }
    const auto made = ProbeMediaFile(proxy);
    ASSERT_TRUE(made.facts) << made.error;
    EXPECT_EQ(clip->lengthFrames, made.facts->pictureFrames);
    // The temporary file of the killed run must be gone too, not only replaced by a finished proxy
    // beside it.
    EXPECT_FALSE(fs::exists(MediaCache::TemporaryOf(proxy)));
}

}  // namespace
