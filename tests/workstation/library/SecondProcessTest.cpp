#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <sstream>
#include <thread>

#include "workstation/ChildProcess.h"
#include "workstation/TempFolder.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/sqlite/Sqlite.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"

using namespace workstation;
using namespace workstation::library;

namespace {

std::vector<ClipAttribute> Pair(std::int64_t n)
{
    const auto text = [n](char16_t kind) {
        std::u16string value{kind, u':'};
        for (char c : std::to_string(n))
            value += static_cast<char16_t>(c);
        return value + u":" + std::u16string(2000, u'通');
    };
    return {{kBasicInfoAttributeKey, text(u'B')}, {kLogAttributeKey, text(u'L')}};
}

struct Seen {
    long long revision = -1;
    long long pair = -1;
    std::string lock;
};

std::optional<Seen> ParseSeen(const std::string& line)
{
    std::istringstream in(line);
    Seen seen;
    if (!(in >> seen.revision >> seen.pair >> seen.lock))
        return std::nullopt;
    return seen;
}

}  // namespace

// A process that holds the library while another one opens and closes it
// over and over: the other must see every save, never get the lock, and
// leave the file intact. A second connection in the saving process (as the
// desk's clip list had) must not change that.
TEST(SecondProcess, OpensAndClosesBesideASavingProcessSeeEverySaveAndNeverTheLock)
{
    TempFolder folder;
    const auto path = folder / "lib.db";
    // Patient with the other process's write lock: a loaded machine must not fail the run.
    LibraryOptions patient;
    patient.busyWait = std::chrono::seconds(30);
    SqliteLibraryStore library(path, PlaceholderDemoClips, patient);
    const auto clip = library.ListClips().front().guid;
    ASSERT_TRUE(library.AcquireLock(clip));
    ASSERT_TRUE(library.SaveAttributes(clip, Pair(1)));
    SqliteLibraryStore secondConnection(path);

    constexpr int kReopens = 120;
    ChildProcess other({LIBRARY_DRIVER, "reopen", path.string(), std::to_string(kReopens), clip});
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> saved{1};
    std::string saveError;
    std::thread saver([&] {
        for (int turn = 0; !stop; ++turn) {
            try {
                // Now and then a fresh connection opened and closed in this process.
                if (turn % 4 == 0)
                    SqliteLibraryStore(path, {}, patient).ListClips();
            } catch (const LibraryError& error) {
                saveError = error.what();
                return;
            }
            const auto result = library.SaveAttributes(clip, Pair(saved + 1));
            if (!result) {
                saveError = result.message;
                return;
            }
            saved = result.revision;
            // Paced like a user's saves, so the other process is not starved of the write lock.
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    std::vector<Seen> seen;
    while (const auto line = other.ReadLine()) {
        if (*line == "done")
            break;
        const auto parsed = ParseSeen(*line);
        ASSERT_TRUE(parsed) << *line;
        seen.push_back(*parsed);
    }
    stop = true;
    saver.join();
    EXPECT_EQ("", saveError);
    EXPECT_EQ(0, other.Wait());
    ASSERT_EQ(static_cast<size_t>(kReopens), seen.size());
    long long previous = 0;
    std::set<long long> distinct;
    for (const auto& one : seen) {
        EXPECT_GE(one.revision, previous) << "the second process saw a save undone";
        EXPECT_EQ(one.revision, one.pair) << "a torn pair";
        EXPECT_EQ("refused", one.lock) << "the lock did not hold";
        previous = one.revision;
        distinct.insert(one.revision);
    }
    EXPECT_GT(distinct.size(), 1u) << "the saves went unseen; saved " << saved << ", last seen " << previous;

    ChildProcess last({LIBRARY_DRIVER, "reopen", path.string(), "1", clip});
    const auto final = ParseSeen(last.ReadLine().value_or(""));
    ASSERT_TRUE(final);
    EXPECT_EQ(saved, final->revision);
    EXPECT_EQ(saved, final->pair);
    EXPECT_EQ("ok", library.CheckIntegrity());
    SqliteDb check(path, SqliteDb::Mode::readOnly);
    SqliteStatement integrity(check, "PRAGMA integrity_check");
    ASSERT_TRUE(integrity.Step());
    EXPECT_EQ("ok", integrity.ColumnText(0));
}
