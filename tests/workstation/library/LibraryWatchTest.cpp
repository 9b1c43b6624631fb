// Workstations that hear of each other's changes: a change that one store
// commits reaches the watch of another store on the same library, and a
// listener whose connection is cut comes back and says that everything must
// be read again.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryStoreFixture.h"
#include "workstation/library/LibraryWatch.h"
#include "workstation/library/postgres/PgLibraryListener.h"
#include "workstation/library/postgres/PgLibrarySchema.h"
#include "workstation/library/postgres/PgLibraryStore.h"

using namespace workstation;
using namespace workstation::library;
using namespace std::chrono_literals;

namespace {

// What a watch handed on, in order, and a wait for what a step must bring.
class HeardChanges {
public:
    LibraryChangeHandler Handler()
    {
        return [this](const LibraryChange& change) {
            std::lock_guard lock(m_mutex);
            m_changes.push_back(change);
            m_arrived.notify_all();
        };
    }

    std::size_t Count()
    {
        std::lock_guard lock(m_mutex);
        return m_changes.size();
    }

    // Waits (at most a generous while, for a loaded machine) for a change after the first `after`
    // that satisfies heard; that change, or none.
    std::optional<LibraryChange> WaitFor(std::size_t after, const std::function<bool(const LibraryChange&)>& heard)
    {
        std::unique_lock lock(m_mutex);
        std::optional<LibraryChange> found;
        m_arrived.wait_for(lock, 20s, [&] {
            for (std::size_t i = after; i < m_changes.size(); ++i)
                if (heard(m_changes[i])) {
                    found = m_changes[i];
                    return true;
                }
            return false;
        });
        return found;
    }

    std::vector<LibraryChange> All()
    {
        std::lock_guard lock(m_mutex);
        return m_changes;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<LibraryChange> m_changes;
};

bool Names(const LibraryChange& change, const std::string& clip)
{
    return std::find(change.clips.begin(), change.clips.end(), clip) != change.clips.end();
}
bool Covers(const LibraryChange& change, const std::string& clip)
{
    return change.everything || Names(change, clip);
}

ClipRecord NewClip(const std::string& name)
{
    ClipRecord record;
    record.info.name = name;
    record.info.lengthFrames = 10;
    record.info.videoStandard = 1;
    return record;
}

class LibraryWatchTest : public LibraryStoreFixture {};
TG_ON_EVERY_STORE(LibraryWatchTest);

}  // namespace

TEST_P(LibraryWatchTest, EveryKindOfChangeOfAnotherWorkstationReachesTheWatch)
{
    auto here = Open(PlaceholderDemoClips);
    auto there = Open();
    const auto clip = here->ListClips().front().guid;
    HeardChanges heard;
    const auto watch = WatchLibrary(*here, heard.Handler());
    // It starts by asking for everything, as what happened before it listened is not told.
    ASSERT_TRUE(heard.WaitFor(0, [](const LibraryChange& change) { return change.everything; }));

    const struct {
        const char* what;
        std::function<std::string()> act;  // the clip it changed
    } steps[] = {
        {"a lock",
         [&] {
             EXPECT_TRUE(there->AcquireLock(clip));
             return clip;
         }},
        {"a save",
         [&] {
             EXPECT_TRUE(there->SaveAttributes(clip, {{kLogAttributeKey, u"there"}}));
             return clip;
         }},
        {"a release",
         [&] {
             EXPECT_TRUE(there->ReleaseLock(clip));
             return clip;
         }},
        {"an announcement of unsaved edits",
         [&] {
             EXPECT_TRUE(there->AnnounceEditing(clip));
             return clip;
         }},
        {"its withdrawal",
         [&] {
             EXPECT_TRUE(there->WithdrawEditing());
             return clip;
         }},
        {"a new clip", [&] { return there->AddClip(NewClip("new")).guid; }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const auto before = heard.Count();
        const auto changed = step.act();
        const auto change = heard.WaitFor(before, [&](const LibraryChange& c) { return Covers(c, changed); });
        ASSERT_TRUE(change) << "nothing heard";
        // PostgreSQL names the clip; an SQLite file can only tell that something changed.
        EXPECT_EQ(OnPostgres(), Names(*change, changed));
    }
}

TEST_P(LibraryWatchTest, LiveLocksNameTheHoldersOfLiveLocksOnly)
{
    LibraryOptions shortLease;
    shortLease.lockLease = 1500ms;
    // An SQLite lease is judged by the reader's lease, a PostgreSQL one by the server's clock.
    auto here = Open(PlaceholderDemoClips, shortLease);
    auto there = Open({}, shortLease);
    const auto clips = here->ListClips();
    ASSERT_GE(clips.size(), 2u);
    EXPECT_TRUE(here->LiveLocks().empty());
    ASSERT_TRUE(there->AcquireLock(clips[0].guid));
    ASSERT_TRUE(here->AcquireLock(clips[1].guid));
    const auto locks = here->LiveLocks();
    ASSERT_EQ(2u, locks.size());
    const auto of = [&](const std::string& guid) {
        return *std::find_if(locks.begin(), locks.end(),
                             [&](const EditLockHolder& lock) { return lock.clipGuid == guid; });
    };
    EXPECT_EQ(there->OwnerId(), of(clips[0].guid).ownerId);
    EXPECT_FALSE(of(clips[0].guid).user.empty());
    EXPECT_EQ(here->OwnerId(), of(clips[1].guid).ownerId);
    ASSERT_TRUE(here->ReleaseLock(clips[1].guid));
    ASSERT_EQ(1u, here->LiveLocks().size());
    // A lease that ran out holds nothing any more, though its row is still there.
    for (int attempt = 0; attempt < 200 && !here->LiveLocks().empty(); ++attempt)
        std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(here->LiveLocks().empty());
}

// An announcement is no lock: several workstations announce edits to one clip, each names itself
// and its user, a workstation announces one clip at a time, and one not refreshed lapses.
TEST_P(LibraryWatchTest, LiveEditorsNameTheAnnouncementsInForceOnly)
{
    LibraryOptions shortExpiry;
    shortExpiry.editingExpiry = 1500ms;
    // As a lease: judged by the reader's expiry on SQLite, by the server's clock on PostgreSQL.
    auto here = Open(PlaceholderDemoClips, shortExpiry);
    auto there = Open({}, shortExpiry);
    const auto clips = here->ListClips();
    ASSERT_GE(clips.size(), 2u);
    EXPECT_TRUE(here->LiveEditors().empty());
    EXPECT_FALSE(there->AnnounceEditing("00000000-0000-0000-0000-000000000000")) << "no such clip";
    EXPECT_FALSE(there->AnnounceEditing("not a guid"));
    ASSERT_TRUE(there->AcquireLock(clips[0].guid));
    ASSERT_TRUE(there->AnnounceEditing(clips[0].guid));
    ASSERT_TRUE(here->AnnounceEditing(clips[0].guid)) << "a lock of another workstation stops no announcement";
    const auto of = [](const std::vector<EditLockHolder>& editors, const std::string& owner) {
        const auto found = std::find_if(editors.begin(), editors.end(),
                                        [&](const EditLockHolder& editor) { return editor.ownerId == owner; });
        return found == editors.end() ? EditLockHolder{} : *found;
    };
    auto editors = here->LiveEditors();
    ASSERT_EQ(2u, editors.size());
    EXPECT_EQ(clips[0].guid, of(editors, there->OwnerId()).clipGuid);
    EXPECT_EQ(there->Process().hostName, of(editors, there->OwnerId()).process.hostName);
    EXPECT_FALSE(of(editors, there->OwnerId()).user.empty());
    EXPECT_EQ(clips[0].guid, of(editors, here->OwnerId()).clipGuid);

    ASSERT_TRUE(there->AnnounceEditing(clips[1].guid));
    editors = here->LiveEditors();
    ASSERT_EQ(2u, editors.size());
    EXPECT_EQ(clips[1].guid, of(editors, there->OwnerId()).clipGuid) << "announcing another clip replaces it";
    ASSERT_TRUE(here->WithdrawEditing());
    ASSERT_EQ(1u, here->LiveEditors().size());

    // Refreshed, it holds past its expiry; left alone, it lapses though its row is still there.
    for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(500ms);
        ASSERT_TRUE(there->RefreshEditing());
    }
    EXPECT_EQ(1u, here->LiveEditors().size());
    for (int attempt = 0; attempt < 200 && !here->LiveEditors().empty(); ++attempt)
        std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(here->LiveEditors().empty());
}

// A workstation that closes its library takes its announcement with it.
TEST_P(LibraryWatchTest, ClosingTheLibraryWithdrawsItsAnnouncement)
{
    auto here = Open(PlaceholderDemoClips);
    const auto clip = here->ListClips().front().guid;
    auto there = Open();
    ASSERT_TRUE(there->AnnounceEditing(clip));
    ASSERT_EQ(1u, here->LiveEditors().size());
    there.reset();
    EXPECT_TRUE(here->LiveEditors().empty());
}

TEST(PgLibraryListener, AListenerCutOffComesBackAndAsksForEverything)
{
    TG_REQUIRE_POSTGRES();
    const auto conninfo = PgTestServer::Shared().NewDatabase();
    PgLibraryStore writer(conninfo, PlaceholderDemoClips);
    const auto clip = writer.ListClips().front().guid;
    HeardChanges heard;
    PgLibraryListener listener(conninfo, heard.Handler(), {50ms, 400ms});
    ASSERT_TRUE(heard.WaitFor(0, [](const LibraryChange& change) { return change.everything; }));
    const int cut = listener.ServerProcessId();
    ASSERT_NE(0, cut);

    const auto before = heard.Count();
    PgConnection admin(conninfo);
    ASSERT_TRUE(admin.Query("SELECT pg_terminate_backend($1::integer)", PgParams().Add(std::int64_t{cut})).Bool(0, 0));
    // A save while no one listens is told by the "everything" after the reconnect.
    ASSERT_TRUE(writer.AcquireLock(clip));
    ASSERT_TRUE(writer.SaveAttributes(clip, {{kLogAttributeKey, u"meanwhile"}}));
    ASSERT_TRUE(heard.WaitFor(before, [](const LibraryChange& change) { return change.everything; }));
    EXPECT_EQ(2, listener.Listens());
    EXPECT_NE(cut, listener.ServerProcessId());

    // And it listens again.
    const auto after = heard.Count();
    ASSERT_TRUE(writer.SaveAttributes(clip, {{kLogAttributeKey, u"after"}}));
    EXPECT_TRUE(heard.WaitFor(after, [&](const LibraryChange& change) { return Names(change, clip); }));
}

TEST(PgLibraryListener, RenewingALeaseSaysNothing)
{
    TG_REQUIRE_POSTGRES();
    const auto conninfo = PgTestServer::Shared().NewDatabase();
    PgLibraryStore writer(conninfo, PlaceholderDemoClips);
    const auto clips = writer.ListClips();
    ASSERT_TRUE(writer.AcquireLock(clips[0].guid));
    HeardChanges heard;
    PgLibraryListener listener(conninfo, heard.Handler());
    ASSERT_TRUE(heard.WaitFor(0, [](const LibraryChange& change) { return change.everything; }));
    const auto before = heard.Count();
    ASSERT_EQ(1, writer.RefreshLocks());
    // Notifications come in commit order: once the later lock is heard, a word about the
    // renewal would have come before it.
    ASSERT_TRUE(writer.AcquireLock(clips[1].guid));
    ASSERT_TRUE(heard.WaitFor(before, [&](const LibraryChange& change) { return Names(change, clips[1].guid); }));
    const auto all = heard.All();
    for (auto it = all.begin() + static_cast<std::ptrdiff_t>(before); it != all.end(); ++it)
        EXPECT_FALSE(Covers(*it, clips[0].guid));
}

TEST(PgLibraryListener, APayloadThatNamesNoClipMeansEverything)
{
    EXPECT_EQ(
        "0A1B2C3D-0000-4000-8000-00000000000A",
        ClipOfNotification(R"({"clip" : "0a1b2c3d-0000-4000-8000-00000000000a", "revision" : 3, "what" : "save"})"));
    for (const char* payload :
         {"", "garbage", "[]", R"({"clip": 7})", R"({"clip": "not a guid"})", R"({"revision": 3})"}) {
        SCOPED_TRACE(payload);
        EXPECT_EQ("", ClipOfNotification(payload));
    }

    TG_REQUIRE_POSTGRES();
    const auto conninfo = PgTestServer::Shared().NewDatabase();
    PgLibraryStore library(conninfo, PlaceholderDemoClips);
    HeardChanges heard;
    PgLibraryListener listener(conninfo, heard.Handler());
    ASSERT_TRUE(heard.WaitFor(0, [](const LibraryChange& change) { return change.everything; }));
    const auto before = heard.Count();
    PgConnection(conninfo).Query("SELECT pg_notify($1, $2)", PgParams().Add(kPgLibraryChannel).Add("garbage"));
    EXPECT_TRUE(heard.WaitFor(before, [](const LibraryChange& change) { return change.everything; }));
}

TEST(PgLibraryListener, ALibraryOfTheFirstVersionLearnsToTellItsChanges)
{
    TG_REQUIRE_POSTGRES();
    const auto conninfo = PgTestServer::Shared().NewDatabase();
    std::string clip;
    {
        PgLibraryStore library(conninfo, PlaceholderDemoClips);
        clip = library.ListClips().front().guid;
    }
    PgConnection(conninfo).ExecConstant(
        "DROP TRIGGER clip_notify ON clip; DROP TRIGGER clip_lock_notify ON clip_lock;"
        " DROP FUNCTION tgedit_notify_clip(); DROP FUNCTION tgedit_notify_lock(); DROP TABLE media_job;"
        " DROP TABLE mos_story_kept, mos_item, mos_story, mos_running_order; DROP FUNCTION tgedit_notify_item();"
        " ALTER TABLE clip DROP COLUMN start_timecode, DROP COLUMN timecode_rate, DROP COLUMN reel_name;"
        " ALTER TABLE clip_attribute_history DROP COLUMN saved_by; DROP TABLE clip_editing;"
        " DROP FUNCTION tgedit_notify_editing(); UPDATE tgedit_library SET schema_version = 1");
    PgLibraryStore library(conninfo);
    EXPECT_EQ(kPgLibrarySchemaVersion,
              PgConnection(conninfo).Query("SELECT schema_version FROM tgedit_library").Int(0, 0));
    HeardChanges heard;
    PgLibraryListener listener(conninfo, heard.Handler());
    ASSERT_TRUE(heard.WaitFor(0, [](const LibraryChange& change) { return change.everything; }));
    const auto before = heard.Count();
    ASSERT_TRUE(library.AcquireLock(clip));
    EXPECT_TRUE(heard.WaitFor(before, [&](const LibraryChange& change) { return Names(change, clip); }));
}
