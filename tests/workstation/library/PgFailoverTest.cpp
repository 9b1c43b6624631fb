// A library on a primary with a synchronous standby, and the primary lost: a save whose COMMIT
// got no answer is looked up, never sent again nor reported saved when it is not; leases and
// fencing tokens hold across the promotion of the standby.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <string>
#include <thread>

#include "workstation/PgPairServer.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/postgres/PgLibraryStore.h"
#include "workstation/library/postgres/Postgres.h"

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

// The backend of the session whose COMMIT waits for the standby, once there is one.
int CommitWaitingForStandby(const std::string& primary)
{
    PgConnection admin(primary);
    for (auto until = std::chrono::steady_clock::now() + 15s; std::chrono::steady_clock::now() < until;) {
        const auto waiting = admin.Query("SELECT pid FROM pg_stat_activity WHERE wait_event = 'SyncRep'");
        if (waiting.Rows() > 0)
            return static_cast<int>(waiting.Int(0, 0));
        std::this_thread::sleep_for(20ms);
    }
    return 0;
}

std::int64_t RevisionOn(const std::string& server, const std::string& clip)
{
    PgConnection db(server);
    return db.Query("SELECT revision FROM clip WHERE guid = $1", PgParams().Add(clip)).Int(0, 0);
}

// Saves until the library takes the save (the promoted standby answers), at most for the time given.
SaveResult SaveOnceBack(PgLibraryStore& store, const std::string& clip, const std::u16string& text,
                        std::optional<std::int64_t> read, std::chrono::seconds within)
{
    SaveResult saved;
    for (auto until = std::chrono::steady_clock::now() + within; std::chrono::steady_clock::now() < until;) {
        saved = store.SaveAttributes(clip, {{kBasicInfoAttributeKey, text}}, read);
        if (saved || saved.outcome == Outcome::refused)
            return saved;
        std::this_thread::sleep_for(200ms);
    }
    return saved;
}

enum class Lost { answerOnly, primaryToo };

class PgUnansweredCommit : public testing::TestWithParam<Lost> {};

INSTANTIATE_TEST_SUITE_P(Ways, PgUnansweredCommit, testing::Values(Lost::answerOnly, Lost::primaryToo),
                         [](const testing::TestParamInfo<Lost>& info) {
                             return info.param == Lost::answerOnly ? std::string("SessionCutAfterCommit")
                                                                   : std::string("PrimaryKilledAfterCommit");
                         });

}  // namespace

// The commit waits for the stopped standby: the server has COMMIT, the desk has no answer. Cut
// then, the session's commit stands on the primary (and reaches the standby once it runs);
// with the primary killed and the standby promoted, it never happened.
TEST_P(PgUnansweredCommit, IsLookedUpAfterTheReconnectAndNeverSentAgain)
{
    PgPairServer pair;
    TG_REQUIRE_PG_PAIR(pair);
    PgLibraryStore store(pair.Both(), PlaceholderDemoClips);
    const auto clip = store.ListClips().front().guid;
    ASSERT_TRUE(store.AcquireLock(clip));
    ASSERT_TRUE(store.SaveAttributes(clip, {{kBasicInfoAttributeKey, u"before"}}));
    const auto before = store.GetClip(clip)->revision;

    ASSERT_TRUE(pair.StopStandby());
    auto saving = std::async(std::launch::async, [&] {
        return store.SaveAttributes(clip, {{kBasicInfoAttributeKey, u"unanswered"}}, before);
    });
    const int backend = CommitWaitingForStandby(pair.Primary());
    ASSERT_NE(0, backend) << "the commit never waited for the standby";

    if (GetParam() == Lost::answerOnly) {
        PgConnection(pair.Primary())
            .Query("SELECT pg_terminate_backend($1::integer)", PgParams().Add(std::int64_t{backend}));
        ASSERT_TRUE(pair.StartStandby());
        const auto result = saving.get();
        ASSERT_TRUE(result) << result.message;
        EXPECT_EQ(before + 1, result.revision);
        EXPECT_EQ(u"unanswered", *store.ReadAttribute(clip, kBasicInfoAttributeKey));
        // Nothing was written twice, and the standby holds it too.
        EXPECT_EQ(before + 1, store.GetClip(clip)->revision);
        for (auto until = std::chrono::steady_clock::now() + 10s;
             RevisionOn(pair.Standby(), clip) != before + 1 && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(50ms);
        EXPECT_EQ(before + 1, RevisionOn(pair.Standby(), clip));
        return;
    }

    pair.SignalPrimary(SIGKILL);
    ASSERT_TRUE(pair.StartStandby());
    ASSERT_TRUE(pair.Promote());
    const auto result = saving.get();
    EXPECT_FALSE(result) << "a save whose commit never reached the standby is reported saved";
    EXPECT_TRUE(result.reason == FailureReason::outcomeUnknown || result.reason == FailureReason::connectionLost)
        << result.message;
    // The promoted standby never heard of that commit: the same edit, from the same revision
    // read, goes through once, as the only save since.
    const auto again = SaveOnceBack(store, clip, u"again", before, 15s);
    ASSERT_TRUE(again) << again.message;
    EXPECT_EQ(before + 1, again.revision);
    EXPECT_EQ(u"again", *store.ReadAttribute(clip, kBasicInfoAttributeKey));
    const auto history = store.ReadHistory(clip);
    ASSERT_TRUE(history);
    EXPECT_EQ(before + 1, history->revision);
}

// A holder that says nothing across the failover, past its lease, finds its clip taken over on
// the promoted standby: its save is refused and the lock named lost; a holder that goes on
// keeps its grant with the same token.
TEST(PgFailover, LeasesAndFencingTokensHoldAcrossThePromotion)
{
    PgPairServer pair;
    TG_REQUIRE_PG_PAIR(pair);
    PgLibraryStore editorA(pair.Both(), PlaceholderDemoClips, ShortLease());
    PgLibraryStore editorB(pair.Both(), {}, ShortLease());
    const auto clips = editorA.ListClips();
    ASSERT_GE(clips.size(), 2u);
    const auto& clip = clips[0].guid;
    const auto& kept = clips[1].guid;
    ASSERT_TRUE(editorA.AcquireLock(clip));
    ASSERT_TRUE(editorA.SaveAttributes(clip, {{kBasicInfoAttributeKey, u"A before"}}));
    ASSERT_TRUE(editorB.AcquireLock(kept));
    const auto keptToken = editorB.LiveLockHolder(kept)->token;

    pair.SignalPrimary(SIGKILL);
    ASSERT_TRUE(pair.Promote());

    // B goes on: its grant is renewed with the same token; A's clip is refused while A's lease
    // runs, then taken over.
    LockResult takeover;
    for (auto until = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < until;) {
        takeover = editorB.AcquireLock(clip);
        if (takeover)
            break;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(takeover) << takeover.message;
    EXPECT_TRUE(takeover.tookOverStale);
    EXPECT_EQ(keptToken, editorB.LiveLockHolder(kept)->token);
    ASSERT_TRUE(editorB.SaveAttributes(kept, {{kBasicInfoAttributeKey, u"B kept"}}));
    ASSERT_TRUE(editorB.SaveAttributes(clip, {{kBasicInfoAttributeKey, u"B's work"}}));
    const auto revisionB = editorB.GetClip(clip)->revision;

    // A wakes.
    const auto late = editorA.SaveAttributes(clip, {{kBasicInfoAttributeKey, u"A late"}});
    EXPECT_EQ(Outcome::refused, late.outcome) << late.message;
    EXPECT_EQ(FailureReason::lockLost, late.reason);
    const auto lost = editorA.LostLocks();
    ASSERT_EQ(1u, lost.size());
    EXPECT_EQ(clip, lost[0].clipGuid);
    EXPECT_EQ(editorB.OwnerId(), lost[0].ownerId);
    EXPECT_EQ(u"B's work", *editorB.ReadAttribute(clip, kBasicInfoAttributeKey));
    EXPECT_EQ(revisionB, editorB.GetClip(clip)->revision);
}

// A server that stops answering (every process stopped, its sockets open) fails a call once the
// answer wait has passed, and the store works on the promoted standby after.
TEST(PgFailover, ACallToASilentPrimaryEndsAndTheNextOneWorksOnThePromotedStandby)
{
    PgPairServer pair;
    TG_REQUIRE_PG_PAIR(pair);
    LibraryOptions options = ShortLease();
    options.busyWait = 1000ms;  // the answer wait is then the least, 10 s
    PgLibraryStore store(pair.Both(), PlaceholderDemoClips, options);
    const auto clip = store.ListClips().front().guid;
    ASSERT_TRUE(store.AcquireLock(clip));

    pair.SignalPrimary(SIGSTOP);
    const auto stopped = std::chrono::steady_clock::now();
    const auto silent = store.SaveAttributes(clip, {{kBasicInfoAttributeKey, u"to nobody"}});
    const auto waited = std::chrono::steady_clock::now() - stopped;
    EXPECT_FALSE(silent);
    EXPECT_EQ(FailureReason::connectionLost, silent.reason) << silent.message;
    EXPECT_LT(waited, 20s);

    ASSERT_TRUE(pair.Promote());
    const auto promoted = std::chrono::steady_clock::now();
    const auto saved = SaveOnceBack(store, clip, u"on the standby", std::nullopt, 20s);
    EXPECT_TRUE(saved) << saved.message;
    EXPECT_LT(std::chrono::steady_clock::now() - promoted, 20s);
    EXPECT_EQ(u"on the standby", *store.ReadAttribute(clip, kBasicInfoAttributeKey));
    pair.SignalPrimary(SIGCONT);
}
