// The media jobs as each store keeps them: one job of each kind for every clip with a media
// file, taken in order, each by one taker even with two workstations taking at once, and
// clips from media files added all together or not at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

#include "workstation/library/LibraryStoreFixture.h"

using namespace workstation;
using namespace workstation::library;

namespace {

class MediaJobRowsTest : public LibraryStoreFixture {
protected:
    // Builds a record with a name, a media file and fixed values, but no guid. A test learns the
    // guid from the ClipInfo that AddClip returns, or sets one itself when it wants two clips to
    // collide.
    static ClipRecord Clip(const std::string& name, const std::string& mediaFile)
    {
        ClipRecord record;
        record.info.name = name;
        record.info.lengthFrames = 100;
        record.info.videoStandard = 1;
        record.info.audioChannels = 2;
        record.info.mediaClasses = 5;
        record.info.mediaFile = mediaFile;
        return record;
    }
};
TG_ON_EVERY_STORE(MediaJobRowsTest);

using Row = std::tuple<std::string, MediaJobKind, MediaJobState>;

// Keeps just clip, kind and state, so that lists can be compared whole and in order without
// knowing the ids the store gave the jobs.
std::vector<Row> Rows(const std::vector<MediaJob>& jobs)
{
    std::vector<Row> rows;
    for (const MediaJob& job : jobs)
        rows.emplace_back(job.clipGuid, job.kind, job.state);
    return rows;
}

}  // namespace

TEST_P(MediaJobRowsTest, EveryClipWithMediaHasOneJobOfEachKindTakenInOrder)
{
    auto library = Open();
    const ClipInfo first = library->AddClip(Clip("first", "/media/first.mov"));
    library->AddClip(Clip("no media", ""));
    const ClipInfo second = library->AddClip(Clip("second", "/media/second.mov"));
    using K = MediaJobKind;
    using S = MediaJobState;
    // Two clips with media times three kinds makes six rows: clips in the order they were added,
    // and within a clip proxy, thumbnails, peaks. The clip without media adds none.
    const std::vector<Row> queued{{first.guid, K::proxy, S::queued},       {first.guid, K::thumbnails, S::queued},
                                  {first.guid, K::peaks, S::queued},       {second.guid, K::proxy, S::queued},
                                  {second.guid, K::thumbnails, S::queued}, {second.guid, K::peaks, S::queued}};
    EXPECT_EQ(queued, Rows(library->ListMediaJobs()));
    EXPECT_EQ(queued, Rows(Open()->ListMediaJobs())) << "listed again, nothing is added";

    const auto taken = library->TakeNextMediaJob();
    ASSERT_TRUE(taken);
    // The take itself moves the job from queued to running, and the returned copy already shows
    // it.
    EXPECT_EQ(Row(first.guid, K::proxy, S::running), Row(taken->clipGuid, taken->kind, taken->state));
    library->UpdateMediaJob(taken->id, S::running, 42, "");
    EXPECT_EQ(42, library->GetMediaJob(taken->id)->progress);
    library->UpdateMediaJob(taken->id, S::failed, 0, "ffmpeg: no such codec");
    // Read through a newly opened store, so the state and the message must have reached the
    // library and not just the first store object.
    const auto failed = Open()->GetMediaJob(taken->id);
    ASSERT_TRUE(failed);
    EXPECT_EQ(S::failed, failed->state);
    EXPECT_EQ("ffmpeg: no such codec", failed->message);
    EXPECT_FALSE(library->GetMediaJob(taken->id + 1000));

    std::vector<Row> order;
    // Runs until a take comes back empty. Of the six jobs one has failed and is not handed out
    // again, so five are left.
    while (const auto next = library->TakeNextMediaJob())
        order.emplace_back(next->clipGuid, next->kind, next->state);
    const std::vector<Row> rest{{first.guid, K::thumbnails, S::running},
                                {first.guid, K::peaks, S::running},
                                {second.guid, K::proxy, S::running},
                                {second.guid, K::thumbnails, S::running},
                                {second.guid, K::peaks, S::running}};
    EXPECT_EQ(rest, order);

    // A clip added later gets its jobs at the next take.
    const ClipInfo third = library->AddClip(Clip("third", "/media/third.mov"));
    // The earlier jobs are all running or failed by now, so the only work left to take is that of
    // the third clip.
    const auto late = library->TakeNextMediaJob();
    ASSERT_TRUE(late);
    EXPECT_EQ(third.guid, late->clipGuid);
}

TEST_P(MediaJobRowsTest, TwoWorkstationsTakingAtOnceTakeEachJobOnce)
{
    {
        // This store is closed at the end of the block, before the two workstations open theirs.
        // Ten clips with three kinds each give 30 jobs.
        auto library = Open();
        std::vector<ClipRecord> clips;
        for (int i = 0; i < 10; ++i)
            clips.push_back(Clip("clip " + std::to_string(i), "/media/" + std::to_string(i) + ".mov"));
        library->AddClips(clips);
    }
    // Two stores and four threads, so each store is shared by two takers: they compete inside one
    // store as well as between the two.
    auto one = Open(), two = Open();
    std::mutex mutex;
    std::vector<std::int64_t> taken;
    std::vector<std::thread> takers;
    for (LibraryStore* workstation : {one.get(), two.get(), one.get(), two.get()}) {
        // The pointer is captured by value because it changes with each turn of the loop; the
        // other captures may be references since the threads are joined before those locals end.
        takers.emplace_back([&, workstation] {
            while (true) {
                std::optional<MediaJob> job;
                try {
                    job = workstation->TakeNextMediaJob();
                } catch (const LibraryError&) {
                    continue;  // the file was busy for longer than its timeout: ask again
                }
                if (!job)
                    return;
                // Only the list is guarded. The take happens outside the mutex, or the takers
                // would wait for each other and never meet in the store.
                std::lock_guard lock(mutex);
                taken.push_back(job->id);
            }
        });
    }
    for (std::thread& taker : takers)
        taker.join();
    EXPECT_EQ(30u, taken.size());
    // The count alone is not enough: one job taken twice and another missed would still give 30
    // ids, but only 29 different ones.
    EXPECT_EQ(30u, std::set<std::int64_t>(taken.begin(), taken.end()).size()) << "no job taken twice";
}

TEST_P(MediaJobRowsTest, ClipsFromMediaFilesAreAddedAllOrNone)
{
    auto library = Open();
    const ClipInfo existing = library->AddClip(Clip("existing", "/media/existing.mov"));
    ClipRecord again = Clip("again", "/media/again.mov");
    // The guid of a stored clip makes the second record fail while the one before it is good, so
    // there is something to take back when AddClips throws.
    again.info.guid = existing.guid;
    EXPECT_THROW(library->AddClips({Clip("new", "/media/new.mov"), again}), LibraryError);
    ASSERT_EQ(1u, library->ListClips().size());

    const auto added = library->AddClips({Clip("a", "/media/a.mov"), Clip("b", "/media/b.mov")});
    ASSERT_EQ(2u, added.size());
    const auto clips = Open()->ListClips();
    ASSERT_EQ(3u, clips.size());
    // Clips are listed in the order they were added: "existing" at 0, "a" at 1, "b" at 2. AddClips
    // returns its infos in the order of the records, so added[1] is "b" too.
    EXPECT_EQ("/media/b.mov", clips[2].mediaFile);
    EXPECT_EQ(added[1].guid, clips[2].guid);
}
