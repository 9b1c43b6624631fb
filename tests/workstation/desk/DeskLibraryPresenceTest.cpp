// What the desk shows of other workstations, read from a real library through another store
// on it: the holder of a clip, gone when it gives the clip back or its lease runs out unheard,
// and the library's revision of the edit window's clip.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "workstation/PgTestServer.h"
#include "workstation/TempFolder.h"
#include "workstation/desk/DeskEditingAnnouncer.h"
#include "workstation/desk/DeskLibraryPresence.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/postgres/PgLibraryStore.h"
#include "workstation/library/postgres/Postgres.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

using namespace workstation;
using namespace workstation::library;
using namespace workstation::desk;
using namespace std::chrono_literals;

namespace {

// The part as it is after the presence told the desk of its next change.
class PartWatcher {
public:
    std::function<void()> Handler()
    {
        return [this] {
            std::lock_guard lock(m_mutex);
            ++m_told;
            m_changed.notify_all();
        };
    }

    // Waits (a generous while) for a part that satisfies want; the last part seen.
    nlohmann::json WaitFor(DeskLibraryPresence& presence, const std::string& loaded, std::optional<std::int64_t> read,
                           const std::function<bool(const nlohmann::json&)>& want)
    {
        nlohmann::json part = nlohmann::json::parse(presence.PartText(loaded, read));
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (!want(part) && std::chrono::steady_clock::now() < until) {
            std::unique_lock lock(m_mutex);
            const int told = m_told;
            m_changed.wait_for(lock, 200ms, [&] { return m_told != told; });
            lock.unlock();
            part = nlohmann::json::parse(presence.PartText(loaded, read));
        }
        return part;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_told = 0;
};

LibraryOptions WithLease(std::chrono::milliseconds lease)
{
    LibraryOptions options;
    options.lockLease = lease;
    return options;
}

}  // namespace

TEST(DeskLibraryPresence, NamesTheHolderUntilItGivesTheClipBackOrItsLeaseRunsOut)
{
    TempFolder folder;
    const auto file = folder / "lib.db";
    SqliteLibraryStore here(file, PlaceholderDemoClips, WithLease(1500ms));
    SqliteLibraryStore there(file, {}, WithLease(1500ms));
    const auto clips = here.ListClips();
    PartWatcher watcher;
    DeskLibraryPresence presence(here, watcher.Handler());
    const auto holds = [](const std::string& guid) {
        return [guid](const nlohmann::json& part) { return part["holders"].contains(guid); };
    };
    const auto free = [](const std::string& guid) {
        return [guid](const nlohmann::json& part) { return !part["holders"].contains(guid); };
    };

    // Taken and given back, each change told.
    ASSERT_TRUE(there.AcquireLock(clips[0].guid));
    presence.Heard({false, {clips[0].guid}});
    auto part = watcher.WaitFor(presence, "", std::nullopt, holds(clips[0].guid));
    ASSERT_TRUE(part["holders"].contains(clips[0].guid)) << part.dump();
    EXPECT_FALSE(part["holders"][clips[0].guid]["workstation"].get<std::string>().empty());
    EXPECT_FALSE(part["holders"][clips[0].guid]["user"].get<std::string>().empty());
    ASSERT_TRUE(there.ReleaseLock(clips[0].guid));
    presence.Heard({false, {clips[0].guid}});
    part = watcher.WaitFor(presence, "", std::nullopt, free(clips[0].guid));
    EXPECT_FALSE(part["holders"].contains(clips[0].guid)) << part.dump();

    // This desk's own lock is no other workstation's.
    ASSERT_TRUE(here.AcquireLock(clips[1].guid));
    ASSERT_TRUE(there.AcquireLock(clips[0].guid));
    presence.Heard({true, {}});
    part = watcher.WaitFor(presence, "", std::nullopt, holds(clips[0].guid));
    EXPECT_EQ(1u, part["holders"].size()) << part.dump();

    // A holder that stops renewing tells no one: its lease running out clears it all the same.
    part = watcher.WaitFor(presence, "", std::nullopt, free(clips[0].guid));
    EXPECT_FALSE(part["holders"].contains(clips[0].guid)) << part.dump();
}

TEST(DeskLibraryPresence, GivesTheLibrarysRevisionOfTheLoadedClip)
{
    TempFolder folder;
    const auto file = folder / "lib.db";
    SqliteLibraryStore here(file, PlaceholderDemoClips);
    SqliteLibraryStore there(file);
    const auto clip = here.ListClips().front().guid;
    PartWatcher watcher;
    DeskLibraryPresence presence(here, watcher.Handler());
    EXPECT_TRUE(nlohmann::json::parse(presence.PartText("", std::nullopt))["loaded"].is_null());
    auto part = nlohmann::json::parse(presence.PartText(clip, 0));
    EXPECT_EQ(clip, part["loaded"]["clip"]);
    EXPECT_EQ(0, part["loaded"]["stored"]);

    ASSERT_TRUE(there.AcquireLock(clip));
    ASSERT_TRUE(there.SaveAttributes(clip, {{kLogAttributeKey, u"there"}}));
    const auto changes = part["changes"].get<std::int64_t>();
    presence.Heard({false, {clip}});
    part = watcher.WaitFor(presence, clip, 0, [](const nlohmann::json& p) { return p["loaded"]["stored"] == 1; });
    EXPECT_EQ(1, part["loaded"]["stored"]) << part.dump();
    EXPECT_EQ(0, part["loaded"]["read"]);
    EXPECT_GT(part["changes"].get<std::int64_t>(), changes);
    // Once this desk has read the new revision, its copy is the library's.
    EXPECT_EQ(1, nlohmann::json::parse(presence.PartText(clip, 1))["loaded"]["stored"]);
}

// While the watch has lost the server the part says so; once it is back, a lock another
// workstation took meanwhile is named with the clip's name and who holds it now.
TEST(DeskLibraryPresence, SaysTheServerIsGoneAndNamesALockTakenOverMeanwhile)
{
    TG_REQUIRE_POSTGRES();
    const auto conninfo = PgTestServer::Shared().NewDatabase();
    PgLibraryStore here(conninfo, PlaceholderDemoClips, WithLease(1500ms));
    PgLibraryStore there(conninfo, {}, WithLease(1500ms));
    const auto clip = here.ListClips().front();
    ASSERT_TRUE(here.AcquireLock(clip.guid));
    PartWatcher watcher;
    DeskLibraryPresence presence(here, watcher.Handler());
    EXPECT_TRUE(watcher.WaitFor(presence, "", std::nullopt,
                                [](const auto& part) { return part["reachable"] == true; })["reachable"]);

    presence.Heard({false, {}, true});
    EXPECT_EQ(false, watcher.WaitFor(presence, "", std::nullopt,
                                     [](const auto& part) { return part["reachable"] == false; })["reachable"]);
    // Cut off past its lease, this desk's lock is taken over.
    PgConnection(conninfo).Query("SELECT pg_terminate_backend($1::integer)",
                                 PgParams().Add(std::int64_t{here.ServerProcessId()}));
    std::this_thread::sleep_for(1700ms);
    ASSERT_TRUE(there.AcquireLock(clip.guid));

    presence.Heard({true, {}});
    const auto part =
        watcher.WaitFor(presence, "", std::nullopt, [](const auto& part) { return !part["lostLocks"].empty(); });
    EXPECT_EQ(true, part["reachable"]);
    ASSERT_EQ(1u, part["lostLocks"].size()) << part;
    EXPECT_EQ(clip.guid, part["lostLocks"][0]["clip"]);
    EXPECT_EQ(clip.name, part["lostLocks"][0]["name"]);
    EXPECT_EQ(there.Process().hostName, part["lostLocks"][0]["workstation"]);
    // Taken again, the clip is this desk's once more and no longer named.
    ASSERT_TRUE(there.ReleaseLock(clip.guid));
    ASSERT_TRUE(here.AcquireLock(clip.guid));
    presence.Heard({true, {}});
    EXPECT_TRUE(watcher
                    .WaitFor(presence, "", std::nullopt,
                             [](const auto& part) { return part["lostLocks"].empty(); })["lostLocks"]
                    .empty());
}

// Another workstation's unsaved edits, as its announcer tells them: named while they last, with
// the others' on the same clip, and gone when it withdraws or stops; this desk's own are no
// other workstation's.
TEST(DeskLibraryPresence, NamesWhoHasUnsavedEditsUntilTheyAreGone)
{
    TempFolder folder;
    const auto file = folder / "lib.db";
    SqliteLibraryStore here(file, PlaceholderDemoClips);
    SqliteLibraryStore there(file);
    SqliteLibraryStore third(file);
    const auto clips = here.ListClips();
    PartWatcher watcher;
    DeskLibraryPresence presence(here, watcher.Handler());
    const auto editors = [](const std::string& guid, std::size_t count) {
        return [guid, count](const nlohmann::json& part) {
            return count == 0 ? !part["editors"].contains(guid)
                              : part["editors"].contains(guid) && part["editors"][guid].size() == count;
        };
    };
    DeskEditingAnnouncer ownEdits(here);
    ownEdits.Editing(clips[0].guid);
    auto announcer = std::make_unique<DeskEditingAnnouncer>(there);
    announcer->Editing(clips[0].guid);
    presence.Heard({true, {}});
    auto part = watcher.WaitFor(presence, "", std::nullopt, editors(clips[0].guid, 1));
    ASSERT_EQ(1u, part["editors"][clips[0].guid].size()) << part.dump();
    const auto& editor = part["editors"][clips[0].guid][0];
    EXPECT_EQ(there.Process().hostName, editor["workstation"]);
    EXPECT_FALSE(editor["user"].get<std::string>().empty());
    EXPECT_GT(editor["since"].get<std::int64_t>(), 0);

    DeskEditingAnnouncer thirdEdits(third);
    thirdEdits.Editing(clips[0].guid);
    presence.Heard({true, {}});
    part = watcher.WaitFor(presence, "", std::nullopt, editors(clips[0].guid, 2));
    EXPECT_EQ(2u, part["editors"][clips[0].guid].size()) << part.dump();

    // Edits of another clip replace those of the first; none, and stopping, end them.
    announcer->Editing(clips[1].guid);
    presence.Heard({true, {}});
    part = watcher.WaitFor(presence, "", std::nullopt, editors(clips[1].guid, 1));
    EXPECT_EQ(1u, part["editors"][clips[0].guid].size()) << part.dump();
    thirdEdits.Editing("");
    announcer.reset();
    presence.Heard({true, {}});
    part = watcher.WaitFor(presence, "", std::nullopt, [](const nlohmann::json& p) { return p["editors"].empty(); });
    EXPECT_TRUE(part["editors"].empty()) << part.dump();
    EXPECT_EQ(1u, here.LiveEditors().size()) << "this desk's own edits are still announced";
}
