// Processes that die in the middle of a save, and processes that fight
// over the same clips, against one real library: a file, or a database on
// a PostgreSQL server.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "workstation/ChildProcess.h"
#include "workstation/TempFolder.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryStoreFixture.h"
#include "workstation/library/postgres/Postgres.h"
#include "workstation/library/sqlite/Sqlite.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

using namespace workstation;
using namespace workstation::library;
using namespace std::chrono_literals;

namespace {

// Clips whose pair is numbered 0, as the driver writes them.
DemoSeed NumberedClips(int count)
{
    // The returned function holds its own copy of the count, so it can still be called after
    // NumberedClips has returned. Both halves start with number 0, so ExpectWholePairs accepts a
    // clip that was never saved as long as its revision is 0.
    return [count] {
        std::vector<ClipRecord> clips;
        for (int i = 0; i < count; ++i) {
            ClipRecord clip;
            clip.info.name = "clip " + std::to_string(i);
            clip.info.lengthFrames = 1000;
            clip.info.videoStandard = kStandardPal25;
            clip.attributes = {{kBasicInfoAttributeKey, u"B:0:"}, {kLogAttributeKey, u"L:0:"}};
            clips.push_back(clip);
        }
        return clips;
    };
}

// Reads the digits between the tag and the next colon. For tag B, "B:12:x" gives 12, while
// "L:12:x" (wrong tag) and "B:12" (no closing colon) both give -1, so a cut-off value is not
// mistaken for a number.
long long Number(const std::u16string& value, char16_t tag)
{
    if (value.size() < 3 || value[0] != tag || value[1] != u':')
        return -1;
    long long n = 0;
    size_t i = 2;
    for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9'; ++i)
        n = n * 10 + (value[i] - u'0');
    return i < value.size() && value[i] == u':' ? n : -1;
}

// A new library of numbered clips; their GUIDs.
std::vector<std::string> CreateNumberedLibrary(const std::string& location, int count)
{
    // The seed records carry no GUIDs, so they are read back from the list. The store is a local
    // and goes away on return, before the tests start their driver processes on the same location.
    auto library = OpenLibraryStore(location, NumberedClips(count));
    std::vector<std::string> clips;
    for (const auto& clip : library->ListClips())
        clips.push_back(clip.guid);
    return clips;
}

// SQLite's check of the file; a PostgreSQL server keeps its own pages whole.
std::string IntegrityCheck(const std::string& location)
{
    // On PostgreSQL the answer is a constant, so "ok" there shows only that the server still
    // accepts a new connection and answers a query.
    if (IsPostgresConnectionText(location))
        return PgConnection(location).Query("SELECT 'ok'::text").Text(0, 0);
    SqliteDb db(location, SqliteDb::Mode::openExisting);
    SqliteStatement check(db, "PRAGMA integrity_check");
    // SQLite answers with the single row "ok", or with rows that describe the damage. The first
    // row is enough to tell them apart, and it appears in the failure text of the calling test.
    return check.Step() ? check.ColumnText(0) : "(no answer)";
}

// Counts lock rows in the table itself, whether their holders are live or not, which
// LiveLockHolder does not show. A count that returns no row gives -1, so it cannot pass for an
// empty table.
long long LockRows(const std::string& location)
{
    if (IsPostgresConnectionText(location))
        return PgConnection(location).Query("SELECT count(*) FROM clip_lock").Int(0, 0);
    SqliteDb db(location, SqliteDb::Mode::openExisting);
    SqliteStatement count(db, "SELECT count(*) FROM clip_lock");
    return count.Step() ? count.ColumnInt(0) : -1;
}

// Every clip holds a whole pair, both halves numbered with its revision.
void ExpectWholePairs(LibraryStore& library, const std::string& when)
{
    // An ASSERT that fails in here ends only this function. The failure is recorded, but the
    // calling test carries on with its next statement.
    for (const auto& listed : library.ListClips()) {
        const auto clip = library.ReadClip(listed.guid);
        ASSERT_TRUE(clip) << when;
        ASSERT_EQ(2u, clip->attributes.size()) << when << ": clip " << listed.name;
        ClipAttributes attributes;
        for (const auto& attribute : clip->attributes)
            attributes[attribute.key] = attribute.value;
        // Halves numbered 3 and 3 on a clip at revision 3 pass; 3 and 2 are a torn save. Two
        // unreadable halves would both give -1 and match each other, and the comparison with the
        // revision below is what catches them.
        const auto info = Number(attributes[kBasicInfoAttributeKey], u'B');
        const auto log = Number(attributes[kLogAttributeKey], u'L');
        ASSERT_EQ(info, log) << when << ": clip " << listed.name << " holds halves of two saves";
        ASSERT_EQ(clip->info.revision, info) << when << ": clip " << listed.name;
    }
}

// The drivers work through the library itself, or through the host clip
// service in the edit module's order of calls, on each store.
class DriverMode : public testing::TestWithParam<std::tuple<bool, StoreKind>> {
protected:
    // Only settles the location. The library itself comes into being when the test calls
    // CreateNumberedLibrary, so each test starts from its own numbered clips.
    void SetUp() override
    {
        if (std::get<1>(GetParam()) == StoreKind::postgresql) {
            TG_REQUIRE_POSTGRES();
            path = PgTestServer::Shared().NewDatabase();
        } else {
            path = (m_folder / "lib.db").string();
        }
    }
    std::vector<std::string> Driver(const std::string& mode, const std::string& location,
                                    const std::string& argument) const
    {
        // The order is program, optional "--service", mode, location, argument. The tests append
        // the clip GUIDs after that, so nothing else may be added at the end here.
        std::vector<std::string> arguments = {LIBRARY_DRIVER};
        if (std::get<0>(GetParam()))
            arguments.push_back("--service");
        arguments.insert(arguments.end(), {mode, location, argument});
        return arguments;
    }
    std::string ModeName() const
    {
        return std::string(std::get<0>(GetParam()) ? "through the clip service" : "through the library") +
               (std::get<1>(GetParam()) == StoreKind::postgresql ? " on PostgreSQL" : " on SQLite");
    }

    TempFolder m_folder;
    std::string path;  // the library's location
};

// GoogleTest accepts only letters, digits and underscores in these names, and they must differ
// within a suite. The four results are Library, ClipService, LibraryOnPostgreSQL and
// ClipServiceOnPostgreSQL.
std::string ModeTestName(const testing::TestParamInfo<std::tuple<bool, StoreKind>>& info)
{
    return std::string(std::get<0>(info.param) ? "ClipService" : "Library") +
           (std::get<1>(info.param) == StoreKind::postgresql ? "OnPostgreSQL" : "");
}

const auto kEveryDriverOnEveryStore =
    testing::Combine(testing::Bool(), testing::Values(StoreKind::sqlite, StoreKind::postgresql));

}  // namespace

// GoogleTest groups and instantiates parameterised tests by fixture class, so an empty subclass is
// enough to give these tests a suite of their own.
class KillDuringSave : public DriverMode {};
INSTANTIATE_TEST_SUITE_P(Drivers, KillDuringSave, kEveryDriverOnEveryStore, ModeTestName);

// Each round starts a saver, kills it at a random moment and then inspects the library left
// behind. The library is never recreated, so damage from one kill would also be met by the rounds
// that follow.
TEST_P(KillDuringSave, EveryClipKeepsItsOldOrItsNewPair)
{
    const auto clips = CreateNumberedLibrary(path, 3);
    auto arguments = Driver("save-loop", path, "20000");
    arguments.insert(arguments.end(), clips.begin(), clips.end());

    constexpr int kKills = 150;
    // The fixed seed repeats the same sequence of draws on each run. Where a kill lands in a save
    // still varies with scheduling and with the current window.
    std::mt19937 random(20261222);
    long long lastRevisions = 0, killsThatLandedAfterASave = 0;
    // Kill moments are drawn from a window that widens while kills keep
    // landing before any save (a slow, loaded or instrumented build) and
    // narrows again once they land after saves.
    long long windowUs = 20000;
    const auto start = std::chrono::steady_clock::now();
    for (int kill = 0; kill < kKills; ++kill) {
        {
            ChildProcess saver(arguments);
            // Waiting for this line keeps the process's start-up time out of the random delay. If
            // the saver ends without printing, the comparison shows "(no output)" instead of
            // reading an empty optional.
            ASSERT_EQ("saving", saver.ReadLine().value_or("(no output)"));
            std::this_thread::sleep_for(std::chrono::microseconds(random() % windowUs));
            saver.Kill(SIGKILL);
            // Proves the saver died from the signal. One that had already exited by itself, with
            // whatever code, has a termination signal of 0 and fails here, so it is not counted as
            // a kill.
            ASSERT_EQ(SIGKILL, WTERMSIG(saver.Wait())) << "kill " << kill;
        }
        // This is the first connection after the kill, so on SQLite any journal the dead saver
        // left behind is dealt with here, before the library store opens the file.
        ASSERT_EQ("ok", IntegrityCheck(path)) << "kill " << kill;
        auto checker = OpenLibraryStore(path);
        ExpectWholePairs(*checker, "after kill " + std::to_string(kill));
        long long revisions = 0;
        for (const auto& clip : checker->ListClips()) {
            revisions += clip.revision;
            // Only asks that no live holder is reported. The killed process had no chance to
            // release anything, so its lock row may still be in the table.
            ASSERT_FALSE(checker->LiveLockHolder(clip.guid)) << "a killed saver's lock is still live";
        }
        // The sum of all revisions grows with each committed save. If it was 9 after the last kill
        // and is 10 now, this saver committed one save before it died.
        if (revisions > lastRevisions) {
            ++killsThatLandedAfterASave;
            // From 80000 the window narrows to 60000, then 45000, and stops at 20000 microseconds.
            // In the other direction 20000 reaches the cap of 320000 after four doublings.
            windowUs = std::max<long long>(20000, windowUs * 3 / 4);
        } else {
            windowUs = std::min<long long>(320000, windowUs * 2);
        }
        lastRevisions = revisions;
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "[ figures  ] " << ModeName() << ": " << kKills << " kills, integrity ok after each, " << lastRevisions
              << " saves committed in all, " << killsThatLandedAfterASave << " kills followed new saves, " << seconds
              << " s\n";
    // With 150 kills, at least 16 must follow a new save. Otherwise the checks above could pass
    // merely because nothing was being written.
    EXPECT_GT(killsThatLandedAfterASave, kKills / 10) << "the savers hardly ever got to save";
}

namespace {

// The fields start at zero, so a count that a driver leaves out of its line reads as 0.
struct DriverCounts {
    long long saves = 0, refused = 0, unlockedRefused = 0, unlockedWritten = 0, failed = 0;
    std::map<std::string, long long> savesPerClip;
};

// Splits the line at white space and each word at its first "=": "saves=12" gives the name "saves"
// and the value 12. Words without "=" are skipped, and a name that is not one of the five counters
// is taken as a clip's GUID. A value that does not start with a number makes std::stoll throw.
DriverCounts ParseCounts(const std::string& line)
{
    DriverCounts counts;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        const auto equals = word.find('=');
        if (equals == std::string::npos)
            continue;
        const auto name = word.substr(0, equals);
        const long long value = std::stoll(word.substr(equals + 1));
        if (name == "saves")
            counts.saves = value;
        else if (name == "refused")
            counts.refused = value;
        else if (name == "unlocked_refused")
            counts.unlockedRefused = value;
        else if (name == "unlocked_written")
            counts.unlockedWritten = value;
        else if (name == "failed")
            counts.failed = value;
        else
            counts.savesPerClip[name] = value;
    }
    return counts;
}

}  // namespace

class Contention : public DriverMode {};
INSTANTIATE_TEST_SUITE_P(Drivers, Contention, kEveryDriverOnEveryStore, ModeTestName);

TEST_P(Contention, TwoThenEightProcessesLoseNoUpdate)
{
    const auto clips = CreateNumberedLibrary(path, 3);
    // Kept across both rounds because they share one library. A clip saved 40 times by two
    // processes and 90 times by eight must end at revision 130.
    std::map<std::string, long long> expectedRevision;
    for (const int processes : {2, 8}) {
        std::vector<std::unique_ptr<ChildProcess>> drivers;
        for (int i = 0; i < processes; ++i) {
            // The first driver works on one clip only, the others on all three:
            // the same clip and different clips at the same time.
            auto arguments = Driver("contend", path, "1500");
            if (i == 0)
                arguments.push_back(clips[0]);
            else
                arguments.insert(arguments.end(), clips.begin(), clips.end());
            // All drivers are started before the first result is read, so that they run at the
            // same time.
            drivers.push_back(std::make_unique<ChildProcess>(arguments));
        }
        DriverCounts total;
        for (auto& driver : drivers) {
            const auto line = driver->ReadLine();
            ASSERT_TRUE(line) << "a driver ended without its counts";
            const auto counts = ParseCounts(*line);
            EXPECT_EQ(0, driver->Wait());
            total.saves += counts.saves;
            total.refused += counts.refused;
            total.unlockedRefused += counts.unlockedRefused;
            total.unlockedWritten += counts.unlockedWritten;
            total.failed += counts.failed;
            for (const auto& [clip, n] : counts.savesPerClip)
                expectedRevision[clip] += n;
        }
        EXPECT_EQ(0, total.failed);
        EXPECT_EQ(0, total.unlockedWritten) << "a save without the lock was written";
        // Asks for one refused save without the lock for each refused lock request. With no
        // unlocked save written, every refusal was then tested and held.
        EXPECT_EQ(total.refused, total.unlockedRefused);
        EXPECT_GT(total.saves, 0);
        // A round without a single refusal would have had no contention, and its other results
        // would say nothing about it.
        EXPECT_GT(total.refused, 0) << "the processes never met";

        ASSERT_EQ("ok", IntegrityCheck(path));
        // Stricter than the check after a kill: these drivers ended by themselves, so even the
        // lock rows must be gone.
        EXPECT_EQ(0, LockRows(path)) << "a lock outlived its holder";
        auto checker = OpenLibraryStore(path);
        ExpectWholePairs(*checker, std::to_string(processes) + " processes");
        // The revision must equal the number of saves the drivers reported. A lower one means that
        // a reported save did not count, a higher one that a save went unreported.
        for (const auto& clip : checker->ListClips())
            EXPECT_EQ(expectedRevision[clip.guid], clip.revision) << "updates of " << clip.name << " were lost";
        std::cout << "[ figures  ] " << ModeName() << ", " << processes << " processes for 1.5 s: " << total.saves
                  << " saves written whole, " << total.refused << " lock requests refused, " << total.unlockedRefused
                  << " saves without the lock refused, 0 lost\n";
    }
}

TEST_P(Contention, ContendersKilledMidwayHoldNothingAndBreakNothing)
{
    const auto clips = CreateNumberedLibrary(path, 2);
    constexpr int kProcesses = 6, kKilled = 3;
    std::vector<std::unique_ptr<ChildProcess>> drivers;
    for (int i = 0; i < kProcesses; ++i) {
        // The first three would run for 60 seconds, so they are still busy when the kill comes at
        // 0.7 s. The others run for 2 seconds and so go on for about 1.3 s over the same clips,
        // meeting whatever locks the dead ones left.
        auto arguments = Driver("contend", path, i < kKilled ? "60000" : "2000");
        arguments.insert(arguments.end(), clips.begin(), clips.end());
        drivers.push_back(std::make_unique<ChildProcess>(arguments));
    }
    std::this_thread::sleep_for(700ms);
    for (int i = 0; i < kKilled; ++i) {
        drivers[i]->Kill(SIGKILL);
        // Collects the dead process before the survivors' results and the library are examined.
        drivers[i]->Wait();
    }
    DriverCounts survivors;
    for (int i = kKilled; i < kProcesses; ++i) {
        const auto line = drivers[i]->ReadLine();
        ASSERT_TRUE(line) << "a surviving driver ended without its counts";
        const auto counts = ParseCounts(*line);
        EXPECT_EQ(0, drivers[i]->Wait());
        survivors.saves += counts.saves;
        survivors.failed += counts.failed;
        survivors.unlockedWritten += counts.unlockedWritten;
    }
    EXPECT_EQ(0, survivors.failed);
    EXPECT_EQ(0, survivors.unlockedWritten);
    ASSERT_EQ("ok", IntegrityCheck(path));
    auto checker = OpenLibraryStore(path);
    ExpectWholePairs(*checker, "after the kills");
    long long revisions = 0;
    for (const auto& clip : checker->ListClips()) {
        revisions += clip.revision;
        EXPECT_FALSE(checker->LiveLockHolder(clip.guid)) << "a killed contender's lock is still live";
    }
    // The killed contenders' saves are in the revisions, but their counts were never printed. With
    // 200 saves reported and revisions summing to 260, 60 came from them, so only a smaller sum
    // would mean a loss.
    EXPECT_GE(revisions, survivors.saves);
    std::cout << "[ figures  ] " << ModeName() << ": " << kKilled << " of " << kProcesses
              << " contenders killed at 0.7 s; survivors wrote " << survivors.saves << " saves, " << revisions
              << " in all, every pair whole\n";
}
