/*
 * Checks that one library store at a time can edit a clip, and that a store without a live lock
 * writes nothing. The fixture leaves an unlocked clip with one saved pair of attributes at
 * revision 1; the tests then let several stores, or a child process, compete for it and read the
 * pair back through a fresh store. A lock ends by release, by closing the store, by being broken,
 * or by going stale, when its lease runs out or its process is gone. Time is moved by rewriting
 * the lock rows, so no test waits for a lease.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "workstation/ChildProcess.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryStoreFixture.h"
#include "workstation/library/sqlite/Sqlite.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

using namespace workstation;
using namespace workstation::library;
using namespace std::chrono_literals;

namespace {

LibraryOptions WithLease(std::chrono::milliseconds lease)
{
    LibraryOptions options;
    options.lockLease = lease;
    return options;
}

// Two keys go into one save, so a save that wrote just one of them would show against the old
// pair.
const std::vector<ClipAttribute> kOldPair = {{kBasicInfoAttributeKey, u"old info"}, {kLogAttributeKey, u"old log"}};
const std::vector<ClipAttribute> kNewPair = {{kBasicInfoAttributeKey, u"new info"}, {kLogAttributeKey, u"new log"}};
const ClipAttributes kOldAttributes = {{kBasicInfoAttributeKey, u"old info"}, {kLogAttributeKey, u"old log"}};

class EditLockTest : public LibraryStoreFixture {
protected:
    void SetUp() override
    {
        LibraryStoreFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // This store is local to SetUp: closing it gives the lock back, so each test starts with a
        // free clip at revision 1.
        auto library = Open(PlaceholderDemoClips);
        m_clip = library->ListClips().front().guid;
        ASSERT_TRUE(library->AcquireLock(m_clip));
        ASSERT_TRUE(library->SaveAttributes(m_clip, kOldPair));
    }

    // Revision 1 is SetUp's own save. A refused save must leave both the values and that number,
    // as a fresh store reads them.
    void ExpectOldPair()
    {
        auto reader = Open();
        EXPECT_EQ(kOldAttributes, *reader->ReadAttributes(m_clip));
        EXPECT_EQ(1, reader->GetClip(m_clip)->revision);
    }

    // Moves every lease's last renewal back by age, as if that much time had passed.
    void AgeLeases(std::chrono::milliseconds age, std::chrono::milliseconds lease) const
    {
        // The PostgreSQL table keeps the end of the lease, which is put at now plus lease less
        // age: a 10 s lease aged 11 s ended 1 s ago, aged 9 s it has 1 s left.
        if (OnPostgres()) {
            PgConnection(m_location)
                .Query("UPDATE clip_lock SET expires_at = now() + ($1 - $2) * interval '1 millisecond'",
                       PgParams().Add(lease.count()).Add(age.count()));
        } else {
            // Both clocks: a holder on this machine is timed by its boot clock.
            SqliteDb raw(m_location, SqliteDb::Mode::openExisting);
            // The SQLite table keeps the last renewal, so lease is not needed here; the store that
            // judges the row applies its own. With no WHERE, every lock row is aged.
            SqliteStatement backdate(raw, "UPDATE clip_lock SET heartbeat_ms = ?1, heartbeat_boot_ms = ?2");
            backdate.Bind(1, WallClockMs() - age.count()).Bind(2, BootClockMs() - age.count()).Run();
        }
    }

    std::string m_clip;
};
TG_ON_EVERY_STORE(EditLockTest);

// Lock rows written by hand, in the SQLite file's own form.
class SqliteEditLockTest : public EditLockTest {};
// Tests of a derived suite need their own instantiation; naming SQLite alone keeps their raw SQL
// away from PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Sqlite, SqliteEditLockTest, testing::Values(StoreKind::sqlite), StoreName);

}  // namespace

TEST_P(EditLockTest, OneOwnerAtATimeAndTheLoserWritesNothing)
{
    // Both stores live in one process, so ownership goes by the store's owner ID and not by the
    // pid.
    auto firstOpen = Open(), secondOpen = Open();
    LibraryStore &first = *firstOpen, &second = *secondOpen;
    ASSERT_TRUE(first.AcquireLock(m_clip));
    EXPECT_TRUE(first.AcquireLock(m_clip)) << "the owner may ask again";

    const auto refused = second.AcquireLock(m_clip);
    EXPECT_EQ(Outcome::refused, refused.outcome);
    ASSERT_TRUE(refused.holder);
    EXPECT_EQ(first.OwnerId(), refused.holder->ownerId);
    EXPECT_NE(std::string::npos, refused.message.find("being edited")) << refused.message;
    EXPECT_EQ(Outcome::refused, second.SaveAttributes(m_clip, kNewPair).outcome);
    EXPECT_FALSE(second.ReleaseLock(m_clip)) << "the loser cannot give back another's lock";
    ExpectOldPair();

    EXPECT_TRUE(first.ReleaseLock(m_clip));
    EXPECT_EQ(Outcome::refused, first.SaveAttributes(m_clip, kNewPair).outcome) << "no save without the lock";
    EXPECT_TRUE(second.AcquireLock(m_clip));
    EXPECT_TRUE(second.SaveAttributes(m_clip, kNewPair));
}

TEST_P(EditLockTest, ClosingTheLibraryGivesItsLocksBack)
{
    {
        auto holder = Open();
        ASSERT_TRUE(holder->AcquireLock(m_clip));
    }
    const auto result = Open()->AcquireLock(m_clip);
    EXPECT_TRUE(result);
    // Tells a lock given back when the block above destroyed its store from one left behind and
    // judged stale.
    EXPECT_FALSE(result.tookOverStale);
}

TEST_P(SqliteEditLockTest, LockRowsAreJudgedByTheStaleRule)
{
    // A pid that certainly ended: a child that has exited and been reaped.
    ChildProcess ended({"/bin/true"});
    // Until it is waited for, an exited child keeps its pid as a zombie and could still look
    // alive.
    ended.Wait();
    const auto self = ProcessIdentity::Current();
    const auto now = WallClockMs();
    struct Case {
        const char* what;
        std::string host, boot;
        std::int64_t pid, start, heartbeatAge;
        bool stale;
    };
    // With a lease of 10 s, an age of 0 is fresh and 11000 ms is past it. On this host a row is
    // also stale at age 0 when its pid is gone, its start time differs from the running process's,
    // or its boot ID is another.
    const Case cases[] = {
        {"another host, fresh", "elsewhere", "other-boot", 4242, 1, 0, false},
        {"another host, silent past the lease", "elsewhere", "other-boot", 4242, 1, 11000, true},
        {"this host, running process", self.hostName, self.bootId, self.pid, self.startTicks, 0, false},
        {"this host, running but silent past the lease", self.hostName, self.bootId, self.pid, self.startTicks, 11000,
         true},
        {"this host, ended process", self.hostName, self.bootId, ended.Pid(), 1, 0, true},
        {"this host, reused pid", self.hostName, self.bootId, self.pid, self.startTicks + 1, 0, true},
        {"this host before a reboot", self.hostName, "an-earlier-boot", self.pid, self.startTicks, 0, true},
    };
    SqliteLibraryStore library(m_location, {}, WithLease(10s));
    SqliteDb raw(m_location, SqliteDb::Mode::openExisting);
    for (const auto& c : cases) {
        // Replacing matters after a refused case, whose row ReleaseLock leaves in place because
        // another owner holds it. No heartbeat_boot_ms is written, so these rows are timed by the
        // wall clock.
        SqliteStatement plant(
            raw,
            "INSERT OR REPLACE INTO clip_lock (clip_guid, owner_id, host_name, boot_id, pid,"
            " process_start, acquired_ms, heartbeat_ms) VALUES (?1, 'someone-else', ?2, ?3, ?4, ?5, ?6, ?6)");
        plant.Bind(1, m_clip).Bind(2, c.host).Bind(3, c.boot).Bind(4, c.pid).Bind(5, c.start);
        plant.Bind(6, now - c.heartbeatAge).Run();

        EXPECT_EQ(!c.stale, library.LiveLockHolder(m_clip).has_value()) << c.what;
        const auto result = library.AcquireLock(m_clip);
        EXPECT_EQ(c.stale ? Outcome::ok : Outcome::refused, result.outcome) << c.what << ": " << result.message;
        EXPECT_EQ(c.stale, result.tookOverStale) << c.what;
        ASSERT_TRUE(result.holder) << c.what;
        // After a refusal this is the holder in the way; after a takeover it is the holder that
        // was displaced.
        EXPECT_EQ("someone-else", result.holder->ownerId) << c.what;
        library.ReleaseLock(m_clip);
    }
}

TEST_P(EditLockTest, AHolderThatStopsItsHeartbeatLosesTheLockAndItsSave)
{
    // Both in this process, so only the lease can tell; time passes by
    // moving the last renewal back past the lease.
    auto slowOpen = Open({}, WithLease(10s)), otherOpen = Open({}, WithLease(10s));
    LibraryStore &slow = *slowOpen, &other = *otherOpen;
    auto silence = [&](std::chrono::milliseconds age) { AgeLeases(age, 10s); };
    ASSERT_TRUE(slow.AcquireLock(m_clip));
    silence(9s);
    EXPECT_EQ(Outcome::refused, other.AcquireLock(m_clip).outcome) << "within the lease";
    silence(11s);
    // RefreshLocks gives the number of leases renewed. The lock had been silent past its lease but
    // nobody had taken it, so it can still be renewed.
    EXPECT_EQ(1, slow.RefreshLocks());
    EXPECT_EQ(Outcome::refused, other.AcquireLock(m_clip).outcome) << "the refresh renewed the lease";

    silence(11s);
    const auto takeover = other.AcquireLock(m_clip);
    EXPECT_TRUE(takeover.tookOverStale) << takeover.message;
    const auto late = slow.SaveAttributes(m_clip, kNewPair);
    EXPECT_EQ(Outcome::refused, late.outcome) << late.message;
    // The lock now belongs to the other store, so there is nothing left to renew.
    EXPECT_EQ(0, slow.RefreshLocks());
    ExpectOldPair();
}

TEST_P(EditLockTest, EveryGrantHandsOutAGreaterTokenAndRenewalsKeepIt)
{
    auto firstOpen = Open({}, WithLease(10s)), secondOpen = Open({}, WithLease(10s));
    LibraryStore &first = *firstOpen, &second = *secondOpen;
    std::vector<std::int64_t> tokens;
    // With no live holder a default token comes back, so a lost lock shows as a failed comparison
    // and no empty optional is dereferenced.
    auto tokenNow = [&] { return first.LiveLockHolder(m_clip).value_or(EditLockHolder{}).token; };
    ASSERT_TRUE(first.AcquireLock(m_clip));
    tokens.push_back(tokenNow());
    ASSERT_TRUE(first.AcquireLock(m_clip));
    EXPECT_EQ(1, first.RefreshLocks());
    EXPECT_EQ(tokens.back(), tokenNow()) << "renewing keeps the token";
    // Two ways to a new grant follow, a takeover of a stale lock and a fresh lock after a release;
    // both must raise the token.
    AgeLeases(11s, 10s);
    ASSERT_TRUE(second.AcquireLock(m_clip));
    tokens.push_back(tokenNow());
    second.ReleaseLock(m_clip);
    ASSERT_TRUE(first.AcquireLock(m_clip));
    tokens.push_back(tokenNow());
    EXPECT_LT(tokens[0], tokens[1]);
    EXPECT_LT(tokens[1], tokens[2]);

    // A lease that ran out lets no save through, even when nobody took the clip.
    AgeLeases(11s, 10s);
    // The row still names this store as the owner; just its lease ended 1 s ago.
    const auto late = first.SaveAttributes(m_clip, kNewPair);
    EXPECT_EQ(Outcome::refused, late.outcome);
    EXPECT_NE(std::string::npos, late.message.find("ran out")) << late.message;
    ExpectOldPair();
    ASSERT_TRUE(first.AcquireLock(m_clip));
    EXPECT_EQ(tokens[2], tokenNow()) << "nobody else was granted the clip meanwhile";
    EXPECT_TRUE(first.SaveAttributes(m_clip, kNewPair));
}

TEST_P(EditLockTest, AnotherProcessHoldingTheLockRefusesThisOne)
{
    ChildProcess holder({LIBRARY_DRIVER, "hold", m_location, m_clip});
    // Waiting for this line makes sure the child has the lock before this process asks for it.
    ASSERT_EQ("held", holder.ReadLine().value_or("(no output)"));
    auto opened = Open();
    LibraryStore& library = *opened;
    const auto refused = library.AcquireLock(m_clip);
    EXPECT_EQ(Outcome::refused, refused.outcome);
    ASSERT_TRUE(refused.holder);
    EXPECT_EQ(holder.Pid(), refused.holder->process.pid);
    EXPECT_EQ(Outcome::refused, library.SaveAttributes(m_clip, kNewPair).outcome);
    ExpectOldPair();

    // And the other way round.
    holder.Kill();
    holder.Wait();
    ASSERT_TRUE(library.AcquireLock(m_clip));
    ChildProcess loser({LIBRARY_DRIVER, "hold", m_location, m_clip});
    EXPECT_EQ("refused", loser.ReadLine().value_or("(no output)"));
    // The raw wait status holds the exit code in its second byte: 1 << 8 is 256, an exit with code
    // 1 and no signal.
    EXPECT_EQ(1 << 8, loser.Wait());
}

TEST_P(EditLockTest, TheLockOfAKilledHolderIsTakenOver)
{
    ChildProcess holder({LIBRARY_DRIVER, "hold", m_location, m_clip});
    ASSERT_EQ("held", holder.ReadLine().value_or("(no output)"));
    auto opened = Open();  // the default lease: only the dead pid frees the lock
    LibraryStore& library = *opened;
    ASSERT_EQ(Outcome::refused, library.AcquireLock(m_clip).outcome);
    const auto pid = holder.Pid();
    // SIGKILL cannot be caught, so the child has no chance to give the lock back, and the Wait
    // after it removes the pid.
    holder.Kill(SIGKILL);
    holder.Wait();

    EXPECT_FALSE(library.LiveLockHolder(m_clip));
    const auto result = library.AcquireLock(m_clip);
    ASSERT_TRUE(result) << result.message;
    EXPECT_TRUE(result.tookOverStale);
    ASSERT_TRUE(result.holder);
    EXPECT_EQ(pid, result.holder->process.pid);
    EXPECT_TRUE(library.SaveAttributes(m_clip, kNewPair));
}

TEST_P(EditLockTest, ABrokenLockIsRecordedAndItsHolderCanNoLongerSave)
{
    auto holderOpen = Open(), breakerOpen = Open(), nextOpen = Open();
    LibraryStore &holder = *holderOpen, &breaker = *breakerOpen, &next = *nextOpen;
    ASSERT_TRUE(holder.AcquireLock(m_clip));
    const auto token = holder.LiveLockHolder(m_clip)->token;
    const auto before = WallClockMs();

    const auto broken = breaker.BreakLock(m_clip);
    ASSERT_EQ(Outcome::ok, broken.outcome) << broken.message;
    ASSERT_TRUE(broken.holder);
    EXPECT_EQ(holder.OwnerId(), broken.holder->ownerId);
    EXPECT_EQ(token, broken.holder->token);
    EXPECT_FALSE(breaker.LiveLockHolder(m_clip));

    // Nobody holds the clip: the old holder's save is refused and writes nothing.
    EXPECT_EQ(Outcome::refused, holder.SaveAttributes(m_clip, kNewPair).outcome);
    ExpectOldPair();
    // Another editor takes the clip; the old holder stays refused, its work is kept.
    ASSERT_TRUE(next.AcquireLock(m_clip));
    // Breaking a lock does not start the tokens anew: the next grant is still greater, so the old
    // holder's number cannot match it.
    EXPECT_GT(next.LiveLockHolder(m_clip)->token, token);
    EXPECT_EQ(Outcome::refused, holder.SaveAttributes(m_clip, kNewPair).outcome);
    EXPECT_EQ(Outcome::refused, holder.AcquireLock(m_clip).outcome);
    ExpectOldPair();

    const auto breaks = Open()->ReadLockBreaks(m_clip);
    ASSERT_EQ(1u, breaks.size());
    // The holder and the breaker are stores of this one process, so the same pid is expected in
    // both texts.
    const std::string process = "process " + std::to_string(holder.Process().pid);
    EXPECT_EQ(token, breaks[0].token);
    EXPECT_NE(std::string::npos, breaks[0].holder.find("workstation " + holder.Process().hostName)) << breaks[0].holder;
    EXPECT_NE(std::string::npos, breaks[0].holder.find(process)) << breaks[0].holder;
    EXPECT_NE(std::string::npos, breaks[0].brokenBy.find(process)) << breaks[0].brokenBy;
    EXPECT_NE(std::string::npos, breaks[0].brokenBy.find("user ")) << breaks[0].brokenBy;
    // The time may come from the database server, whose clock can differ from this machine's,
    // hence 5 s of slack on either side.
    EXPECT_GE(breaks[0].brokenMs, before - 5000) << "taken by the store's clock";
    EXPECT_LE(breaks[0].brokenMs, WallClockMs() + 5000);
}

// An ok outcome without a holder means that the clip exists but had no lock; in none of the three
// cases may a record be left.
TEST_P(EditLockTest, BreakingWhereThereIsNoLockRecordsNothing)
{
    auto library = Open();
    const struct {
        const char* what;
        std::string clip;
        Outcome outcome;
    } cases[] = {
        {"a clip nobody holds", m_clip, Outcome::ok},
        {"an unknown clip", "00000000-0000-0000-0000-000000000000", Outcome::notFound},
        {"not a clip GUID", "no such clip", Outcome::notFound},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const auto broken = library->BreakLock(test.clip);
        EXPECT_EQ(test.outcome, broken.outcome) << broken.message;
        EXPECT_FALSE(broken.holder);
        EXPECT_TRUE(library->ReadLockBreaks(test.clip).empty());
    }
}

// A wall clock stepped by two minutes, either way, on this machine: a lease is timed by the boot
// clock both holders share, so a desk whose clock runs ahead cannot take a live lock, and one
// whose clock runs behind does not keep a dead one. A row that keeps no boot clock (written
// before the library kept one) is timed by the wall clock.
TEST_P(SqliteEditLockTest, LeasesOnThisMachineFollowTheBootClockNotAWallClockStep)
{
    // Shifts the wall clock alone; the boot clock stays the shared one.
    const auto shifted = [](std::chrono::milliseconds by) {
        LibraryOptions options;
        options.wallClock = [by] { return WallClockMs() + by.count(); };
        return options;
    };
    SqliteLibraryStore holder(m_location);
    SqliteLibraryStore ahead(m_location, {}, shifted(120s)), behind(m_location, {}, shifted(-120s));
    ASSERT_TRUE(holder.AcquireLock(m_clip));

    const auto refused = ahead.AcquireLock(m_clip);
    EXPECT_EQ(Outcome::refused, refused.outcome) << refused.message;
    ASSERT_TRUE(ahead.LiveLockHolder(m_clip));
    EXPECT_EQ(holder.OwnerId(), ahead.LiveLockHolder(m_clip)->ownerId);
    EXPECT_EQ(Outcome::refused, ahead.SaveAttributes(m_clip, kNewPair).outcome);
    ASSERT_EQ(1u, ahead.LiveLocks().size());
    EXPECT_TRUE(holder.SaveAttributes(m_clip, kNewPair)) << "the holder's own clock is as it was";

    // Silent past the lease on the boot clock, however fresh its wall clock says it is.
    SqliteDb raw(m_location, SqliteDb::Mode::openExisting);
    // Moves the boot heartbeat alone. For the store whose wall clock reads 120 s early, the row's
    // wall heartbeat lies about 120 s ahead, so the takeover can come from the boot clock only.
    raw.ExecConstant("UPDATE clip_lock SET heartbeat_boot_ms = heartbeat_boot_ms - 31000");
    const auto takeover = behind.AcquireLock(m_clip);
    EXPECT_TRUE(takeover.tookOverStale) << takeover.message;
    EXPECT_EQ(Outcome::refused, holder.SaveAttributes(m_clip, kOldPair).outcome);

    // No boot clock on the row: the wall clock of the one who judges decides.
    raw.ExecConstant("UPDATE clip_lock SET heartbeat_boot_ms = NULL");
    // The takeover wrote the row's wall heartbeat 120 s back. A store with the same shift sees an
    // age near 0, while the one running ahead sees 120 + 120 = 240 s.
    SqliteLibraryStore alsoBehind(m_location, {}, shifted(-120s));
    EXPECT_TRUE(alsoBehind.LiveLockHolder(m_clip)) << "a clock as far behind as the holder's";
    EXPECT_FALSE(ahead.LiveLockHolder(m_clip)) << "240 s past the heartbeat on its wall clock";
}
