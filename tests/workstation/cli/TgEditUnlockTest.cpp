// tgedit unlock on either store: without --force it names the holder and changes nothing; with
// it the lock is broken, the holder learns it has lost the clip, and the history records it.

#include "workstation/PgTestServer.h"
#include "workstation/TempFolder.h"
#include "workstation/TgEditChild.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/EditLock.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <string>
#include <vector>

namespace {

// Plays out a contest over one clip between separate tgedit processes: one child takes the lock
// and stays running while others try to unlock it, first without and then with --force.
// UnlockBreaksTheLockOf holds the whole course and takes only the library's name, so both tests
// run the same steps on a file and on a PostgreSQL database. The order matters, since each step
// relies on the lock state the one before it left.
struct Ran {
    int status;
    std::string output;
};

Ran Tgedit(std::vector<std::string> args, const std::string& library)
{
    args.insert(args.end(), {"--library", library});
    test::TgeditChild child(args);
    const int status = child.Wait();
    return {status, child.Output()};
}

void UnlockBreaksTheLockOf(const std::string& library)
{
    const std::string guid = Tgedit({"clips", "--create"}, library).output.substr(0, 36);
    EXPECT_EQ("nobody holds the right to update", Tgedit({"unlock", guid}, library).output.substr(0, 32));

    test::TgeditChild holder({"lock", guid, "--library", library});
    ASSERT_FALSE(holder.WaitFor(std::regex("holding the right to update")).empty()) << holder.Output();
    const std::string pid = std::to_string(holder.Pid());
    const std::string process = "(process " + pid;

    const Ran named = Tgedit({"unlock", guid}, library);
    EXPECT_EQ(1, named.status);
    EXPECT_NE(std::string::npos, named.output.find("is being edited on workstation")) << named.output;
    EXPECT_NE(std::string::npos, named.output.find(process)) << named.output;
    EXPECT_NE(std::string::npos, named.output.find("--force")) << named.output;

    const Ran broken = Tgedit({"unlock", guid, "--force"}, library);
    EXPECT_EQ(0, broken.status) << broken.output;
    EXPECT_NE(std::string::npos, broken.output.find("broke the lock of workstation")) << broken.output;
    EXPECT_NE(std::string::npos, broken.output.find(process)) << broken.output;
    // The holder finds its lock gone at its next renewal and stops.
    EXPECT_EQ(1, holder.Wait());
    EXPECT_NE(std::string::npos, holder.Output().find("was lost")) << holder.Output();

    const Ran history = Tgedit({"history", guid}, library);
    EXPECT_EQ(0, history.status) << history.output;
    EXPECT_TRUE(std::regex_search(history.output, std::regex("lock broken [0-9-]+ [0-9:]+: the lock of workstation .*"
                                                             "process " +
                                                             pid + ".* by workstation ")))
        << history.output;
}

}  // namespace

TEST(TgEditUnlock, OnALibraryFile)
{
    TempFolder folder;
    UnlockBreaksTheLockOf((folder / "library.db").string());
}

TEST(TgEditUnlock, OnAPostgresLibrary)
{
    TG_REQUIRE_POSTGRES();
    UnlockBreaksTheLockOf(PgTestServer::Shared().NewDatabase());
}

// A desk whose wall clock runs two minutes ahead of the machine's own, against a live `tgedit
// lock` on the same machine: it can neither take the clip nor save it, and unlock names the real
// holder; nothing is broken.
TEST(TgEditUnlock, ADeskWhoseClockRunsAheadCannotTakeALiveLock)
{
    TempFolder folder;
    const std::string library = (folder.Path() / "lib.db").string();
    const std::string guid = Tgedit({"clips", "--create"}, library).output.substr(0, 36);
    test::TgeditChild holder({"lock", guid, "--library", library});
    ASSERT_FALSE(holder.WaitFor(std::regex("holding the right to update")).empty()) << holder.Output();

    workstation::library::LibraryOptions ahead;
    ahead.wallClock = [] { return workstation::library::WallClockMs() + 120000; };
    workstation::library::SqliteLibraryStore desk(library, {}, ahead);
    const auto refused = desk.AcquireLock(guid);
    EXPECT_EQ(workstation::library::Outcome::refused, refused.outcome) << refused.message;
    EXPECT_EQ(workstation::library::Outcome::refused,
              desk.SaveAttributes(guid, {{workstation::library::kBasicInfoAttributeKey, u"written over the holder"}})
                  .outcome);
    const auto named = desk.LiveLockHolder(guid);
    ASSERT_TRUE(named);
    EXPECT_EQ(holder.Pid(), named->process.pid);
    EXPECT_TRUE(desk.ReadLockBreaks(guid).empty());

    const Ran unlock = Tgedit({"unlock", guid}, library);
    EXPECT_EQ(1, unlock.status);
    EXPECT_NE(std::string::npos, unlock.output.find("(process " + std::to_string(holder.Pid()))) << unlock.output;
    holder.Signal(SIGINT);
    EXPECT_EQ(0, holder.Wait()) << holder.Output();
}
