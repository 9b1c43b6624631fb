// Copying a whole library between the stores, each way: every clip, attribute, revision, kept
// value and broken lock arrives as it was, and a copy that fails or reads back otherwise leaves
// the target as it was.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "workstation/PgTestServer.h"
#include "workstation/TempFolder.h"
#include "workstation/library/LibraryCopy.h"
#include "workstation/library/OpenLibraryStore.h"
#include "workstation/library/postgres/Postgres.h"
#include "workstation/library/sqlite/Sqlite.h"

using namespace workstation;
using namespace workstation::library;

namespace {

// Fills a source library, copies it to a second one and compares the two through the public store
// interface, for each pairing of SQLite and PostgreSQL. FillSource produces the awkward content,
// ExpectSameLibrary walks clips, attributes, history and lock breaks side by side, and Spoil
// plants a database trigger that makes the target fail or alter what it is given. Source and
// target are passed around as locations and opened afresh where needed, so the checks see what was
// stored and not what a store object remembers.
enum class Store { sqlite, postgresql };
using Direction = std::pair<Store, Store>;

std::string DirectionName(const testing::TestParamInfo<Direction>& info)
{
    const auto name = [](Store store) {
        return store == Store::sqlite ? std::string("SQLite") : std::string("PostgreSQL");
    };
    return name(info.param.first) + "To" + name(info.param.second);
}

// Values no text column could hold: a NUL, lone surrogates of both kinds, and a pair.
const std::u16string kOddValue = std::u16string(u"a\0b", 3) + char16_t(0xD800) + u"x" + char16_t(0xDC00) + u"😀";
// Keys are UTF-8 while values are UTF-16. This one holds characters beyond the 16-bit range, which
// take four bytes in UTF-8 and a surrogate pair in UTF-16.
const std::string kOddKey = "键 𠀀 😀";

class LibraryCopyTest : public testing::TestWithParam<Direction> {
protected:
    void SetUp() override
    {
        // Only pairings with a PostgreSQL side need the server, so SQLite to SQLite also runs
        // without one.
        if (GetParam().first == Store::postgresql || GetParam().second == Store::postgresql)
            TG_REQUIRE_POSTGRES();
        m_from = Location(GetParam().first, "from.db");
        m_to = Location(GetParam().second, "to.db");
    }

    std::string Location(Store store, const char* file) const
    {
        // On PostgreSQL the file name is ignored and a new database is asked for on each call, so
        // the result has to be kept. On SQLite the same name gives the same path again.
        return store == Store::postgresql ? PgTestServer::Shared().NewDatabase() : (m_folder / file).string();
    }

    // Clips with odd names and values, saves that kept values (NULL for a new key, a removed
    // key), a big value, and a broken lock.
    void FillSource() const
    {
        auto library = OpenLibraryStore(m_from);
        ClipRecord plain;
        // The GUID is left empty here. The record that AddClip returns is the one whose GUID the
        // later calls use.
        plain.info = {"", "新闻 𠀀 😀 plain", 1500, 1, 2, 1, 0, 0, "/media/新闻 😀.mxf"};
        plain.attributes = {{kOddKey, kOddValue}, {"empty", u""}};
        const auto first = library->AddClip(plain);
        ClipRecord big;
        big.info = {"", "big", 25, 0x400, 0, 8, 0, 0, ""};
        // 3 << 20 is 3,145,728 characters, about 6 MB as UTF-16 and 9 MB as UTF-8, so the copy has
        // to cope with values far larger than an ordinary row.
        big.attributes = {{"big", std::u16string(3 << 20, u'大')}};
        const auto second = library->AddClip(big);
        // The lock comes first because the two saves that follow are made under it.
        ASSERT_TRUE(library->AcquireLock(first.guid));
        ASSERT_TRUE(library->SaveAttributes(first.guid, {{"new", u"added 😀"}, {"empty", kOddValue}}));
        // Replacing the set changes one key, leaves "new" as it was and drops "empty". The history
        // then has to keep a value for a key the clip no longer has.
        ASSERT_TRUE(library->ReplaceAttributes(first.guid, {{kOddKey, u"replaced"}, {"new", u"added 😀"}}));
        ASSERT_TRUE(library->AcquireLock(second.guid));
        ASSERT_TRUE(library->SaveAttributes(second.guid, {{"big", std::u16string(1 << 20, u'小')}}));
        // A second store breaks the lock that the first one still holds, which leaves the record
        // that ReadLockBreaks returns and the copy must carry over.
        ASSERT_TRUE(OpenLibraryStore(m_from)->BreakLock(second.guid));
    }

    static void ExpectSameLibrary(LibraryStore& expected, LibraryStore& actual)
    {
        const auto clips = expected.ListClips();
        const auto copied = actual.ListClips();
        ASSERT_EQ(clips.size(), copied.size());
        // Compares by position, so both libraries must also list their clips in the same order.
        for (std::size_t i = 0; i < clips.size(); ++i) {
            const auto& clip = clips[i];
            SCOPED_TRACE(clip.name);
            const auto& copy = copied[i];
            // Revision and modification time are part of the comparison, so a copy that stamped
            // its clips anew would fail.
            EXPECT_EQ(std::tie(clip.guid, clip.name, clip.lengthFrames, clip.videoStandard, clip.audioChannels,
                               clip.mediaClasses, clip.revision, clip.modifiedMs, clip.mediaFile),
                      std::tie(copy.guid, copy.name, copy.lengthFrames, copy.videoStandard, copy.audioChannels,
                               copy.mediaClasses, copy.revision, copy.modifiedMs, copy.mediaFile));
            // The maps are compared inside EXPECT_TRUE, so a mismatch is reported without printing
            // values that run to millions of characters.
            EXPECT_TRUE(*expected.ReadAttributes(clip.guid) == *actual.ReadAttributes(clip.guid));
            const auto history = *expected.ReadHistory(clip.guid);
            const auto copiedHistory = *actual.ReadHistory(clip.guid);
            EXPECT_EQ(history.oldestRestorable, copiedHistory.oldestRestorable);
            ASSERT_EQ(history.saves.size(), copiedHistory.saves.size());
            for (std::size_t s = 0; s < history.saves.size(); ++s) {
                EXPECT_EQ(history.saves[s].revision, copiedHistory.saves[s].revision);
                EXPECT_EQ(history.saves[s].savedMs, copiedHistory.saves[s].savedMs);
                EXPECT_EQ(history.saves[s].changedKeys, copiedHistory.saves[s].changedKeys);
            }
            // Rebuilds each restorable state on both sides, the current one included. With 0 as
            // the oldest and 2 as the current revision, that is 0, 1 and 2. This tests that the
            // kept values work together, beyond the list of saves compared above.
            for (auto revision = history.oldestRestorable; revision <= history.revision; ++revision)
                EXPECT_TRUE(expected.AttributesAt(clip.guid, revision) == actual.AttributesAt(clip.guid, revision))
                    << revision;
            const auto breaks = expected.ReadLockBreaks(clip.guid);
            const auto copiedBreaks = actual.ReadLockBreaks(clip.guid);
            ASSERT_EQ(breaks.size(), copiedBreaks.size());
            for (std::size_t b = 0; b < breaks.size(); ++b)
                EXPECT_EQ(std::tie(breaks[b].token, breaks[b].holder, breaks[b].brokenBy, breaks[b].brokenMs),
                          std::tie(copiedBreaks[b].token, copiedBreaks[b].holder, copiedBreaks[b].brokenBy,
                                   copiedBreaks[b].brokenMs));
        }
    }

    // From now on the target's store writes clips otherwise than told, or not at all.
    void Spoil(const std::string& how) const
    {
        // "fail" makes the insert of the key 'big' raise an error partway through the copy. Any
        // other word lets the inserts succeed but adds a zero byte to the kept values, which only
        // shows when the copy is read back.
        const bool bFail = how == "fail";
        if (GetParam().second == Store::postgresql) {
            // The history row holds the value itself here, so a trigger before the insert can
            // alter it in place.
            PgConnection(m_to).ExecConstant(
                bFail ? "CREATE FUNCTION spoil() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                        " IF NEW.key = 'big' THEN RAISE EXCEPTION 'disk full'; END IF; RETURN NEW; END $$;"
                        "CREATE TRIGGER spoil BEFORE INSERT ON clip_attribute FOR EACH ROW EXECUTE FUNCTION spoil();"
                      : "CREATE FUNCTION spoil() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                        " NEW.value := NEW.value || '\\x00'::bytea; RETURN NEW; END $$;"
                        "CREATE TRIGGER spoil BEFORE INSERT ON clip_attribute_history FOR EACH ROW EXECUTE FUNCTION "
                        "spoil();");
        } else {
            // In SQLite the history row only points to a row in attribute_value through value_id,
            // so the trigger runs after the insert and alters that row instead.
            SqliteDb(m_to, SqliteDb::Mode::openExisting)
                .ExecConstant(
                    bFail ? "CREATE TRIGGER spoil BEFORE INSERT ON clip_attribute WHEN NEW.key = 'big'"
                            " BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
                          : "CREATE TRIGGER spoil AFTER INSERT ON clip_attribute_history"
                            " BEGIN UPDATE attribute_value SET value = value || x'00' WHERE id = NEW.value_id; END;");
        }
    }

    TempFolder m_folder;
    std::string m_from;
    std::string m_to;
};

INSTANTIATE_TEST_SUITE_P(Ways, LibraryCopyTest,
                         testing::Values(Direction{Store::sqlite, Store::postgresql},
                                         Direction{Store::postgresql, Store::sqlite},
                                         Direction{Store::sqlite, Store::sqlite},
                                         Direction{Store::postgresql, Store::postgresql}),
                         DirectionName);

}  // namespace

TEST_P(LibraryCopyTest, EveryClipArrivesAsItWasAndTheTablesCompareEqual)
{
    FillSource();
    // An ASSERT that fails in FillSource returns only from FillSource, so the test has to stop
    // itself here.
    if (HasFatalFailure())
        return;
    auto from = OpenLibraryStore(m_from);
    auto to = OpenLibraryStore(m_to);
    std::vector<LibraryCopyProgress> reports;
    LibraryCopyOptions options;
    // The callback writes to the local list by reference, so the list must live until CopyLibrary
    // returns.
    options.onProgress = [&](const LibraryCopyProgress& progress) { reports.push_back(progress); };
    const auto copied = CopyLibrary(*from, *to, options);

    // One entry for each of four tables, in a fixed order: the first is "clip", with the two
    // clips, and the last holds the lock breaks.
    ASSERT_EQ(4u, copied.size());
    EXPECT_EQ("clip", copied[0].table);
    EXPECT_EQ(2, copied[0].rows);
    EXPECT_EQ(1, copied[3].rows) << "the broken lock";
    // A SHA-256 digest is 32 bytes, hence 64 hexadecimal digits.
    EXPECT_EQ(64u, copied[0].sha256.size());
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().total, reports.back().done);
    ExpectSameLibrary(*from, *OpenLibraryStore(m_to));

    // The copy copies back to what it came from.
    const auto again = Location(GetParam().first, "again.db");
    auto back = OpenLibraryStore(again);
    const auto copiedBack = CopyLibrary(*OpenLibraryStore(m_to), *back);
    for (std::size_t i = 0; i < copied.size(); ++i)
        EXPECT_EQ(copied[i].sha256, copiedBack[i].sha256) << copied[i].table;
}

TEST_P(LibraryCopyTest, ATargetWithClipsIsRefusedUnlessItIsToBeReplaced)
{
    FillSource();
    if (HasFatalFailure())
        return;
    auto from = OpenLibraryStore(m_from);
    ClipRecord own;
    own.info = {"", "the target's own", 10, 1, 2, 1, 0, 0, ""};
    // The temporary store is gone at the end of the statement, so the clip is in the target before
    // any copy starts.
    const auto ownClip = OpenLibraryStore(m_to)->AddClip(own);
    try {
        CopyLibrary(*from, *OpenLibraryStore(m_to));
        FAIL() << "copied over a library with clips";
    } catch (const LibraryCopyError& error) {
        EXPECT_EQ(LibraryCopyError::Kind::targetNotEmpty, error.GetKind());
        EXPECT_NE(std::string::npos, std::string(error.what()).find("holds 1 clips")) << error.what();
    }
    // The refusal must come before anything is deleted or written, so the target still holds just
    // its own clip.
    EXPECT_EQ(1u, OpenLibraryStore(m_to)->ListClips().size());

    LibraryCopyOptions replace;
    replace.replace = true;
    CopyLibrary(*from, *OpenLibraryStore(m_to), replace);
    auto to = OpenLibraryStore(m_to);
    // Replacing means more than adding: the target's own clip has to be gone, and the comparison
    // below would also fail on a leftover clip.
    EXPECT_FALSE(to->GetClip(ownClip.guid));
    ExpectSameLibrary(*from, *to);
}

TEST_P(LibraryCopyTest, ACopyThatFailsOrReadsBackOtherwiseLeavesTheTargetAsItWas)
{
    FillSource();
    if (HasFatalFailure())
        return;
    const struct {
        const char* how;
        LibraryCopyError::Kind kind;
        const char* says;
    } cases[] = {
        {"fail", LibraryCopyError::Kind::storage, "disk full"},
        {"change", LibraryCopyError::Kind::differs, "clip_attribute_history read back differs"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.how);
        // Each case gets a fresh target, since the trigger from the case before would still be in
        // the old one. On SQLite the case name doubles as the file name.
        m_to = Location(GetParam().second, test.how);
        // Opening the target once creates its tables, which must exist before Spoil can attach a
        // trigger to them.
        OpenLibraryStore(m_to);
        Spoil(test.how);
        try {
            CopyLibrary(*OpenLibraryStore(m_from), *OpenLibraryStore(m_to));
            ADD_FAILURE() << "a spoilt copy was reported as done";
        } catch (const LibraryCopyError& error) {
            EXPECT_EQ(test.kind, error.GetKind()) << error.what();
            EXPECT_NE(std::string::npos, std::string(error.what()).find(test.says)) << error.what();
            EXPECT_NE(std::string::npos, std::string(error.what()).find("nothing was written")) << error.what();
        }
        // Both kinds of failure must leave no clip behind, even the second, where all rows had
        // been written before the comparison failed.
        EXPECT_TRUE(OpenLibraryStore(m_to)->ListClips().empty());
    }
}

TEST_P(LibraryCopyTest, ALibraryIsNotCopiedOntoItself)
{
    // Two store objects are opened on one location, so comparing object addresses would not be
    // enough to notice it. The library is empty, so the refusal cannot come from the check for a
    // target that holds clips.
    auto first = OpenLibraryStore(m_from);
    try {
        CopyLibrary(*first, *OpenLibraryStore(m_from));
        FAIL() << "copied a library onto itself";
    } catch (const LibraryCopyError& error) {
        EXPECT_EQ(LibraryCopyError::Kind::sameLibrary, error.GetKind());
    }
}
