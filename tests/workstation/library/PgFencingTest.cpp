// Fencing between workstations on a PostgreSQL library: a holder that was
// paused or cut off past its lease wakes up and saves; the save must be
// refused and the work of the editor who took the clip over must stay.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "workstation/ChildProcess.h"
#include "workstation/PgTestServer.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/postgres/PgLibraryStore.h"
#include "workstation/library/postgres/Postgres.h"

using namespace workstation;
using namespace workstation::library;
using namespace std::chrono_literals;

namespace {

constexpr auto kLease = 1500ms;

LibraryOptions ShortLease()
{
    LibraryOptions options;
    options.lockLease = kLease;
    return options;
}

enum class Cut { pause, pauseAndEndConnection };

class PgFencing : public testing::TestWithParam<Cut> {};

INSTANTIATE_TEST_SUITE_P(Ways, PgFencing, testing::Values(Cut::pause, Cut::pauseAndEndConnection),
                         [](const testing::TestParamInfo<Cut>& info) {
                             return info.param == Cut::pause ? std::string("Paused") : std::string("PausedAndCut");
                         });

}  // namespace

TEST_P(PgFencing, AHolderThatWakesAfterATakeoverCannotOverwriteTheNewWork)
{
    TG_REQUIRE_POSTGRES();
    const auto conninfo = PgTestServer::Shared().NewDatabase();
    PgLibraryStore editorB(conninfo, PlaceholderDemoClips, ShortLease());
    const auto clip = editorB.ListClips().front().guid;

    setenv("TG_LOCK_LEASE_MS", std::to_string(kLease.count()).c_str(), 1);
    ChildProcess editorA({LIBRARY_DRIVER, "fenced-save", conninfo, clip});
    const auto held = editorA.ReadLine().value_or("(no output)");
    ASSERT_EQ(0u, held.rfind("held ", 0)) << held;
    // A saves until its first save is readable, then stops.
    for (int attempt = 0; attempt < 500 && editorB.GetClip(clip)->revision == 0; ++attempt)
        std::this_thread::sleep_for(10ms);
    ASSERT_GT(editorB.GetClip(clip)->revision, 0);
    editorA.Kill(SIGSTOP);
    if (GetParam() == Cut::pauseAndEndConnection) {
        PgConnection admin(conninfo);
        EXPECT_TRUE(
            admin.Query("SELECT pg_terminate_backend($1::integer)", PgParams().Add(std::atoll(held.c_str() + 5)))
                .Bool(0, 0));
    }

    // B is refused while A's lease runs, then takes the clip over.
    LockResult takeover;
    for (int attempt = 0; attempt < 200; ++attempt) {
        takeover = editorB.AcquireLock(clip);
        if (takeover)
            break;
        ASSERT_EQ(Outcome::refused, takeover.outcome) << takeover.message;
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(takeover) << takeover.message;
    EXPECT_TRUE(takeover.tookOverStale);
    ASSERT_TRUE(editorB.SaveAttributes(clip, {{kBasicInfoAttributeKey, u"B's text"}}));
    const auto revisionB = editorB.GetClip(clip)->revision;

    editorA.Kill(SIGCONT);
    const auto outcome = editorA.ReadLine().value_or("(no output)");
    EXPECT_EQ(0u, outcome.rfind("refused", 0)) << outcome;
    EXPECT_EQ(0, editorA.Wait());
    EXPECT_EQ(u"B's text", *editorB.ReadAttribute(clip, kBasicInfoAttributeKey));
    EXPECT_EQ(revisionB, editorB.GetClip(clip)->revision);
}
