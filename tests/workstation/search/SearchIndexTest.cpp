#include <gtest/gtest.h>

#include "workstation/library/LibraryStoreFixture.h"
#include "workstation/search/LoggedClips.h"
#include "workstation/search/OpenSearchIndex.h"
#include "workstation/search/PgSearchCandidates.h"
#include "workstation/search/PgSearchIndexer.h"
#include "workstation/search/SqliteSearchFunctions.h"
#include "workstation/search/SqliteSearchIndexer.h"

#include <set>
#include <string>

using namespace workstation;
using namespace workstation::library;
using namespace workstation::search;
using namespace workstation::testing;

namespace {

// 汛 stands in both the title and the place, so one search must report two fields of the story; the
// reporter's name is in no other text.
TongGaoData FloodStory()
{
    TongGaoData story;
    story.strTongGaoTitle = u"城市防汛演练在滨江公园举行";
    story.strWhere = u"滨江公园防汛码头";
    story.strReporter = u"张强";
    return story;
}

// Shares no words with the other story, so a hit on it cannot come from the wrong clip.
TongGaoData HomecomingStory()
{
    TongGaoData story;
    story.strWhat = u"春节返乡高峰";
    return story;
}

// Entries are numbered from 1 in the order given. Their texts hold the hard cases: a line break
// inside 冲锋舟, full-width letters and an ideographic space, Latin and Chinese side by side, and
// words and signs that mean something in full-text query languages.
std::vector<ClipRecord> FixedClips()
{
    static const TongGaoData flood = FloodStory();
    static const TongGaoData homecoming = HomecomingStory();
    return {
        LoggedClip("防汛演练",
                   {{25, 250, u"指挥部负责人：今年汛期形势复杂，演练就是为了真正用得上。", u"同期声，中景"},
                    {400, 900, u"", u"冲锋\n舟转移被困群众"},
                    {1500, 2250, u"我们用iPhone拍摄了现场", u"ＣＣＴＶ　新闻 4K"}},
                   &flood),
        LoggedClip("街采",
                   {{0, 100, u"居民：看了演练心里更踏实了。", u"街采"},
                    {200, 300, u"He said \"OR\" NOT near* (x:y) ^z", u"AND"}},
                   &homecoming),
    };
}

// A hit as "clip#entry:field" for each text that holds a match; "#0" is the story. A hit none
// of whose texts holds a match is one the index should no longer have.
std::set<std::string> Found(SearchIndex& index, const std::string& typed)
{
    std::set<std::string> found;
    for (const SearchHit& hit : index.Search(typed, 100).hits) {
        const std::string entry = hit.clipName + "#" + std::to_string(hit.entry) + ":";
        for (const SearchHitText& text : hit.texts)
            found.insert(entry + text.field);
        if (hit.texts.empty())
            found.insert(entry + "a stale hit");
    }
    return found;
}

// Runs on both stores, each with its own indexer and index.
class SearchIndexTest : public LibraryStoreFixture {
protected:
    void SetUp() override
    {
        LibraryStoreFixture::SetUp();
        if (IsSkipped())
            return;
        m_library = Open(FixedClips, Indexed());
        m_index = OpenIndex(*m_library);
        // The fixed clips' rows start in the full-text index; the tests' saves then leave rows
        // waiting for it beside them.
        RunOnTheSqliteFile([](SqliteDb& file) { workstation::search::FeedFullTextIndex(file); });
    }

    // Runs on a connection of its own to an SQLite library, in a transaction; nothing on
    // PostgreSQL.
    template <typename Run>
    void RunOnTheSqliteFile(Run run) const
    {
        if (OnPostgres())
            return;
        SqliteDb file(m_location, SqliteDb::Mode::openExisting);
        RegisterSearchFunctions(file);
        SqliteTransaction transaction(file, SqliteTransaction::Kind::immediate);
        run(file);
        transaction.Commit();
    }

    // A transaction of another workstation's, rolled back when it goes. A closed connection
    // alone would not do: the server ends its transaction, and frees its locks, only some time
    // after the client has gone, so the next search might still find them held.
    struct HeldTransaction {
        std::unique_ptr<PgConnection> db;
        explicit HeldTransaction(std::unique_ptr<PgConnection> connection) : db(std::move(connection)) {}
        HeldTransaction(const HeldTransaction&) = delete;
        HeldTransaction& operator=(const HeldTransaction&) = delete;
        ~HeldTransaction()
        {
            if (db)
                db->ExecConstant("ROLLBACK");
        }
    };

    // Every clip's row locked, as a save under way on each holds its clip's.
    std::unique_ptr<HeldTransaction> HoldEveryClipRow() const
    {
        auto held = std::make_unique<HeldTransaction>(std::make_unique<PgConnection>(m_location));
        held->db->ExecConstant("BEGIN");
        held->db->Query("SELECT guid FROM clip FOR UPDATE");
        return held;
    }

    // The turn to write the index taken, as by another workstation indexing.
    std::unique_ptr<HeldTransaction> HoldTheIndexWritersTurn() const
    {
        auto held = std::make_unique<HeldTransaction>(std::make_unique<PgConnection>(m_location));
        held->db->ExecConstant("BEGIN");
        held->db->Query("SELECT pg_advisory_xact_lock($1)", PgParams().Add(kPgSearchWritersLock));
        return held;
    }

    LibraryOptions Indexed() const
    {
        LibraryOptions options;
        options.writeObserver = OnPostgres() ? MakePgSearchIndexer() : MakeSqliteSearchIndexer();
        return options;
    }

    static std::unique_ptr<SearchIndex> OpenIndex(LibraryStore& library) { return OpenSearchIndex(library); }

    // Gives the first clip of that name, or an empty string if there is none; the tests keep names
    // unique.
    std::string Guid(const std::string& name) const
    {
        for (const ClipInfo& clip : m_library->ListClips())
            if (clip.name == name)
                return clip.guid;
        return {};
    }

    // A save without the lock is refused, and a lock left held would stop the other library's next
    // save. A failed ASSERT returns from this function only: the calling test goes on, and its
    // searches then fail as well.
    static void SaveLog(LibraryStore& library, const std::string& guid, const std::vector<LoggedEntry>& entries)
    {
        ASSERT_TRUE(library.AcquireLock(guid));
        ASSERT_TRUE(library.SaveAttributes(guid, {{kLogAttributeKey, LogAttribute(entries)}}));
        library.ReleaseLock(guid);
    }

    void SaveLog(const std::string& name, const std::vector<LoggedEntry>& entries)
    {
        SaveLog(*m_library, Guid(name), entries);
    }

    // Declared before the index, so the index is closed first and does not outlive the library it
    // was opened on.
    std::unique_ptr<LibraryStore> m_library;
    std::unique_ptr<SearchIndex> m_index;
};

TG_ON_EVERY_STORE(SearchIndexTest);

using Hits = std::set<std::string>;

}  // namespace

void ExpectTheFixedQueries(SearchIndex& index)
{
    struct Case {
        const char* typed;
        Hits hits;
    } const cases[] = {
        {"舟", {"防汛演练#2:logNote"}},
        {"汛", {"防汛演练#1:soundBite", "防汛演练#0:strTongGaoTitle", "防汛演练#0:strWhere"}},
        {"演练", {"防汛演练#1:soundBite", "防汛演练#0:strTongGaoTitle", "街采#1:soundBite"}},
        {"踏实了", {"街采#1:soundBite"}},
        {"练演", {}},
        {"锋我", {}},  // 锋 before 我 shares a bucket with 锋 before 舟 in the PostgreSQL index
        {"冲锋舟", {"防汛演练#2:logNote"}},
        {"冲，锋舟", {"防汛演练#2:logNote"}},  // punctuation separates nothing within a phrase
        {"汛期 用得", {"防汛演练#1:soundBite"}},
        {"演练 街采", {"街采#1:soundBite", "街采#1:logNote"}},
        {"汛 没有的词", {}},
        {"iPhone拍摄", {"防汛演练#3:soundBite"}},
        {"IPHONE", {"防汛演练#3:soundBite"}},
        {"cctv新闻", {"防汛演练#3:logNote"}},
        {"ＣＣＴＶ", {"防汛演练#3:logNote"}},
        {"4k", {"防汛演练#3:logNote"}},
        {"返乡", {"街采#0:strWhat"}},
        {"张强", {"防汛演练#0:strReporter"}},
        {"\"OR\"", {"街采#2:soundBite"}},
        {"NOT", {"街采#2:soundBite"}},
        {"near*", {"街采#2:soundBite"}},
        {"x:y", {"街采#2:soundBite"}},
        {"^z", {"街采#2:soundBite"}},
        {"AND", {"街采#2:logNote"}},
        {"-踏实", {"街采#1:soundBite"}},
        {"\"", {}},
        {"*", {}},
        {")(", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hits, Found(index, c.typed)) << c.typed;
}

TEST_P(SearchIndexTest, QueriesFindTheEntriesAndStoryFieldsThatHoldEveryPhrase)
{
    ExpectTheFixedQueries(*m_index);
}

// Rows that wait for the full-text index (SQLite), or clips marked by a save and not indexed
// yet (PostgreSQL, where every clip's row is held as if a save were under way on each), are
// looked through one by one, with the same results.
TEST_P(SearchIndexTest, QueriesFindTheSameInTextsThatWaitForTheIndex)
{
    RunOnTheSqliteFile([](SqliteDb& file) {
        file.ExecConstant(
            "INSERT INTO search_unindexed (id, indexed_primary, indexed_secondary)"
            " SELECT id, primary_text, secondary_text FROM search_entry");
    });
    std::unique_ptr<HeldTransaction> held;
    if (OnPostgres()) {
        PgConnection(m_location).ExecConstant("INSERT INTO search_pending SELECT guid FROM clip");
        held = HoldEveryClipRow();
    }
    ExpectTheFixedQueries(*m_index);
}

// A search indexes the clips saved since the last one, except a clip being saved at that moment,
// whose texts it reads as they stand: the index's rows of that clip are from before the save.
TEST_P(SearchIndexTest, AClipSavedButNotYetIndexedIsFoundAsItStands)
{
    if (!OnPostgres())
        GTEST_SKIP() << "an SQLite library's save writes the clip's rows";
    SaveLog("街采", {{0, 100, u"居民：台风来临前加固了堤坝。", u"街采 演练"}});
    {
        const auto held = HoldEveryClipRow();
        EXPECT_EQ((Hits{"街采#1:soundBite"}), Found(*m_index, "堤坝"));
        EXPECT_EQ(Hits{}, Found(*m_index, "踏实"));
        EXPECT_EQ((Hits{"街采#1:logNote"}), Found(*m_index, "演练 街采"));
    }
    EXPECT_EQ((Hits{"街采#1:soundBite"}), Found(*m_index, "堤坝"));
    EXPECT_EQ(Hits{}, Found(*m_index, "踏实"));
    PgConnection db(m_location);
    EXPECT_EQ(0, db.Query("SELECT count(*) FROM search_pending").Int(0, 0));
    // The old row has left the lists, not only the table.
    EXPECT_TRUE(FindPgSearchCandidates(db, ParseSearchQuery("踏实")).ids.empty());
    EXPECT_EQ(1u, FindPgSearchCandidates(db, ParseSearchQuery("堤坝")).ids.size());
}

// A search does not wait while another workstation writes the index: it reads the clips still
// marked as they stand, and a later search indexes them.
TEST_P(SearchIndexTest, ASearchDoesNotWaitForAnotherWorkstationWritingTheIndex)
{
    if (!OnPostgres())
        GTEST_SKIP() << "an SQLite library's save writes the clip's rows";
    SaveLog("街采", {{0, 100, u"居民：台风来临前加固了堤坝。", u"街采 演练"}});
    const auto marks = [&] { return PgConnection(m_location).Query("SELECT count(*) FROM search_pending").Int(0, 0); };
    {
        const auto held = HoldTheIndexWritersTurn();
        EXPECT_EQ((Hits{"街采#1:soundBite"}), Found(*m_index, "堤坝"));
        EXPECT_EQ(Hits{}, Found(*m_index, "踏实"));
        EXPECT_EQ(1, marks());
    }
    EXPECT_EQ((Hits{"街采#1:soundBite"}), Found(*m_index, "堤坝"));
    EXPECT_EQ(0, marks());
}

TEST_P(SearchIndexTest, AHitCarriesItsClipTimecodesAndMarkedText)
{
    const SearchResults results = m_index->Search("冲锋舟", 10);
    ASSERT_EQ(1u, results.hits.size());
    const SearchHit& hit = results.hits[0];
    EXPECT_EQ(Guid("防汛演练"), hit.clipGuid);
    EXPECT_EQ(2, hit.entry);
    EXPECT_EQ(400, hit.inFrames);
    EXPECT_EQ(900, hit.outFrames);
    // At 25 frames a second, 400 frames are 16 seconds and 900 are 36.
    EXPECT_EQ("00:00:16:00", hit.inText);
    EXPECT_EQ("00:00:36:00", hit.outText);
    ASSERT_EQ(1u, hit.texts.size());
    EXPECT_EQ("冲锋\n舟转移被困群众", hit.texts[0].text);
    // Marks count UTF-8 bytes: three for each of the three characters and one for the line break
    // between them make 10. The match runs across the break and is marked in one piece.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 10}}), hit.texts[0].marks);
    EXPECT_FALSE(results.truncated);
}

TEST_P(SearchIndexTest, TheLimitCutsTheHitsAndSaysSo)
{
    const SearchResults results = m_index->Search("汛", 2);
    EXPECT_EQ(2u, results.hits.size());
    EXPECT_TRUE(results.truncated);
}

// In library order, a clip's story after its log, whether the full-text index holds a row yet
// or not: the first clip's log was saved a moment ago, the second clip's rows are indexed.
TEST_P(SearchIndexTest, HitsComeInLibraryOrderWhereverTheyAreHeld)
{
    SaveLog("防汛演练", {{0, 1, u"", u"演练开始"}, {5, 9, u"", u"演练结束"}});
    const auto held = OnPostgres() ? HoldEveryClipRow() : nullptr;
    auto order = [&](std::size_t limit) {
        const SearchResults results = m_index->Search("演练", limit);
        std::vector<std::string> hits;
        for (const SearchHit& hit : results.hits)
            hits.push_back(hit.clipName + "#" + std::to_string(hit.entry));
        return std::make_pair(hits, results.truncated);
    };
    using Order = std::pair<std::vector<std::string>, bool>;
    EXPECT_EQ((Order{{"防汛演练#1", "防汛演练#2", "防汛演练#0", "街采#1"}, false}), order(10));
    EXPECT_EQ((Order{{"防汛演练#1", "防汛演练#2", "防汛演练#0"}, true}), order(3));
}

TEST_P(SearchIndexTest, TheIndexFollowsEachSaveWithNoStaleHits)
{
    SaveLog("街采", {{0, 100, u"居民：台风来临前加固了堤坝。", u"街采"}});
    EXPECT_EQ((Hits{"街采#1:soundBite"}), Found(*m_index, "堤坝"));
    // The old log held 踏实 in its first entry and near in its second: one entry was rewritten, the
    // other removed.
    EXPECT_EQ(Hits{}, Found(*m_index, "踏实"));
    EXPECT_EQ(Hits{}, Found(*m_index, "near"));

    // An empty log takes its entries out of the index but leaves the story, which is another
    // attribute.
    SaveLog("街采", {});
    EXPECT_EQ(Hits{}, Found(*m_index, "堤坝"));
    EXPECT_EQ((Hits{"街采#0:strWhat"}), Found(*m_index, "返乡"));

    const std::string guid = Guid("防汛演练");
    ASSERT_TRUE(m_library->AcquireLock(guid));
    // Unlike SaveAttributes, which leaves the attributes it is not given, this drops the story
    // along with the log.
    ASSERT_TRUE(m_library->ReplaceAttributes(guid, {}));
    EXPECT_EQ(Hits{}, Found(*m_index, "张强"));
    EXPECT_EQ(Hits{}, Found(*m_index, "冲锋舟"));
}

TEST_P(SearchIndexTest, HitsFollowTheEntriesWhenOneBeforeThemIsDeletedOrOneIsChanged)
{
    const std::vector<LoggedEntry> twoAndThree = {{400, 900, u"", u"冲锋\n舟转移被困群众"},
                                                  {1500, 2250, u"我们用iPhone拍摄了现场", u"ＣＣＴＶ　新闻 4K"}};
    // Without the first entry, 2 becomes 1 and 3 becomes 2. The texts are the same as before, so
    // an index that compared texts alone would keep the old numbers.
    SaveLog("防汛演练", twoAndThree);
    EXPECT_EQ((Hits{"防汛演练#1:logNote"}), Found(*m_index, "冲锋舟"));
    EXPECT_EQ((Hits{"防汛演练#2:soundBite"}), Found(*m_index, "iphone"));
    EXPECT_EQ((Hits{"防汛演练#0:strTongGaoTitle", "防汛演练#0:strWhere"}), Found(*m_index, "汛"));

    // Changes the soundbite of the second entry and leaves its note, so cctv must still be found
    // beside the new text.
    SaveLog("防汛演练", {twoAndThree[0], {1500, 2250, u"我们用无人机拍摄了现场", u"ＣＣＴＶ　新闻 4K"}});
    EXPECT_EQ(Hits{}, Found(*m_index, "iphone"));
    EXPECT_EQ((Hits{"防汛演练#2:soundBite"}), Found(*m_index, "无人机"));
    EXPECT_EQ((Hits{"防汛演练#2:logNote"}), Found(*m_index, "cctv"));
    EXPECT_EQ((Hits{"防汛演练#1:logNote"}), Found(*m_index, "冲锋舟"));
}

// Every entry moved (the clip's head trimmed), one of them also renumbered, one rewritten: each
// hit shows its entry's new number and timecodes, and the rewritten text only.
TEST_P(SearchIndexTest, HitsShowTheNewTimecodesWhenEveryEntryMoves)
{
    SaveLog("防汛演练", {{10, 235, u"指挥部负责人：今年汛期形势复杂，演练就是为了真正用得上。", u"同期声，中景"},
                         {1485, 2235, u"我们用iPhone拍摄了现场", u"ＣＣＴＶ　新闻 4K"},
                         {2500, 2600, u"", u"冲锋\n舟靠岸"}});
    const struct {
        const char* typed;
        int entry, in, out;
        const char* inText;
    } cases[] = {
        {"指挥部", 1, 10, 235, "00:00:00:10"},
        {"iphone", 2, 1485, 2235, "00:00:59:10"},
        {"冲锋舟", 3, 2500, 2600, "00:01:40:00"},
    };
    for (const auto& c : cases) {
        const SearchResults results = m_index->Search(c.typed, 10);
        ASSERT_EQ(1u, results.hits.size()) << c.typed;
        const SearchHit& hit = results.hits[0];
        EXPECT_EQ(c.entry, hit.entry) << c.typed;
        EXPECT_EQ(c.in, hit.inFrames) << c.typed;
        EXPECT_EQ(c.out, hit.outFrames) << c.typed;
        EXPECT_EQ(c.inText, hit.inText) << c.typed;
    }
    EXPECT_EQ(Hits{}, Found(*m_index, "被困"));
    EXPECT_EQ((Hits{"防汛演练#1:logNote"}), Found(*m_index, "中景"));
    // Once it has taken the saved rows in, the full-text index holds the tokens of the rows'
    // texts as they now stand, no more: the same as an index built anew from them.
    RunOnTheSqliteFile([](SqliteDb& file) {
        workstation::search::FeedFullTextIndex(file);
        file.ExecConstant("CREATE VIRTUAL TABLE temp.search_terms USING fts5vocab(main, search_fts, instance)");
        auto terms = [&] {
            std::vector<std::string> all;
            SqliteStatement read(file, "SELECT term, doc, col, offset FROM temp.search_terms ORDER BY 1, 2, 3, 4");
            while (read.Step())
                all.push_back(read.ColumnText(0) + " " + read.ColumnText(1) + " " + read.ColumnText(2) + " " +
                              read.ColumnText(3));
            return all;
        };
        const std::vector<std::string> kept = terms();
        file.ExecConstant("INSERT INTO search_fts (search_fts) VALUES ('rebuild')");
        EXPECT_EQ(terms(), kept);
        EXPECT_FALSE(kept.empty());
    });
}

TEST_P(SearchIndexTest, ARefusedSaveLeavesTheIndexAsItWas)
{
    const std::string guid = Guid("街采");
    // No lock was taken, so the save is refused, and the index must not have taken up the text on
    // the way.
    EXPECT_FALSE(m_library->SaveAttributes(guid, {{kLogAttributeKey, LogAttribute({{0, 1, u"堤坝", u""}})}}));
    EXPECT_EQ(Hits{}, Found(*m_index, "堤坝"));
    EXPECT_EQ((Hits{"街采#1:soundBite"}), Found(*m_index, "踏实"));
}

TEST_P(SearchIndexTest, ClipsWrittenWithoutTheIndexAreIndexedOnTheNextOpen)
{
    // Saved here first, then elsewhere without the index: the open must not take the first
    // save's rows for the last.
    SaveLog("街采", {{0, 1, u"", u"闸门"}});
    SaveLog("防汛演练", {{0, 1, u"", u"冲锋舟靠岸"}});
    // Searched here, so that no save's mark is left to tell of the save elsewhere.
    EXPECT_EQ((Hits{"街采#1:logNote"}), Found(*m_index, "闸门"));
    {
        const auto unindexed = Open();
        const std::string guid = Guid("街采");
        ASSERT_TRUE(unindexed->AcquireLock(guid));
        ASSERT_TRUE(unindexed->SaveAttributes(guid, {{kLogAttributeKey, LogAttribute({{0, 1, u"堤坝", u""}})}}));
        unindexed->AddClip(LoggedClip("新闻", {{0, 1, u"", u"暴雨预警"}}));
    }
    const auto reopenedLibrary = Open({}, Indexed());
    const auto reopenedIndex = OpenIndex(*reopenedLibrary);
    SearchIndex& reopened = *reopenedIndex;
    EXPECT_EQ((Hits{"街采#1:soundBite"}), Found(reopened, "堤坝"));
    EXPECT_EQ((Hits{"新闻#1:logNote"}), Found(reopened, "暴雨"));
    EXPECT_EQ(Hits{}, Found(reopened, "踏实"));
    EXPECT_EQ(Hits{}, Found(reopened, "闸门"));
    EXPECT_EQ((Hits{"防汛演练#1:logNote"}), Found(reopened, "冲锋舟"));
    EXPECT_EQ((Hits{"街采#1:soundBite"}), Found(*m_index, "堤坝"));
}

TEST_P(SearchIndexTest, AClipRemovedElsewhereLeavesTheIndexOnTheNextOpen)
{
    const std::string guid = Guid("街采");
    m_index.reset();
    m_library.reset();
    // Removed by another program, straight from the table, as no tgedit command does.
    const std::string remove = "DELETE FROM clip_attribute WHERE clip_guid = '" + guid +
                               "'; DELETE FROM clip_lock WHERE clip_guid = '" + guid +
                               "'; DELETE FROM clip WHERE guid = '" + guid + "'";
    const std::string count = "SELECT count(*) FROM search_entry WHERE clip_guid = '" + guid + "'";
    std::int64_t rows = -1;
    if (OnPostgres()) {
        workstation::library::PgConnection db(m_location);
        db.ExecConstant(remove.c_str());
        const auto reopenedLibrary = Open({}, Indexed());
        EXPECT_EQ(Hits{}, Found(*OpenIndex(*reopenedLibrary), "踏实"));
        rows = db.Query(count).Int(0, 0);
    } else {
        {
            workstation::library::SqliteDb db(m_location, workstation::library::SqliteDb::Mode::openExisting);
            db.ExecConstant(remove.c_str());
        }
        const auto reopenedLibrary = Open({}, Indexed());
        EXPECT_EQ(Hits{}, Found(*OpenIndex(*reopenedLibrary), "踏实"));
        workstation::library::SqliteDb db(m_location, workstation::library::SqliteDb::Mode::openExisting);
        workstation::library::SqliteStatement read(db, count);
        ASSERT_TRUE(read.Step());
        rows = read.ColumnInt(0);
    }
    EXPECT_EQ(0, rows);
}

TEST_P(SearchIndexTest, ASaveIsFoundAfterTheProgramStoppedBeforeItsIndexCaughtUp)
{
    // The library written with the indexer attached but no search index open, as when tgedit
    // stops right after a commit, before the index has taken the save in.
    m_index.reset();
    SaveLog("街采", {{0, 1, u"水位", u"堤坝加固"}});
    m_library.reset();
    const auto reopenedLibrary = Open({}, Indexed());
    const auto reopened = OpenIndex(*reopenedLibrary);
    EXPECT_EQ((Hits{"街采#1:logNote"}), Found(*reopened, "加固"));
    EXPECT_EQ(Hits{}, Found(*reopened, "踏实"));
}

TEST_P(SearchIndexTest, RebuildIndexesEveryClipAgain)
{
    EXPECT_EQ(2u, m_index->Rebuild());
    EXPECT_EQ((Hits{"防汛演练#2:logNote"}), Found(*m_index, "冲锋舟"));
    // After a rebuild the index must still follow an ordinary save.
    SaveLog("街采", {{0, 100, u"堤坝", u""}});
    EXPECT_EQ((Hits{"街采#1:soundBite"}), Found(*m_index, "堤坝"));
}

TEST_P(SearchIndexTest, ASaveOnAnotherWorkstationIsFoundHereAndItsRemovedTermsAreNot)
{
    // The fixture's library and index stay open meanwhile, so the hits below must come from what
    // the other one wrote to the store.
    const auto other = Open({}, Indexed());
    SaveLog(*other, Guid("街采"), {{0, 100, u"另一台工作站记下的堤坝", u""}});
    EXPECT_EQ((Hits{"街采#1:soundBite"}), Found(*m_index, "堤坝"));
    EXPECT_EQ(Hits{}, Found(*m_index, "踏实"));
    other->AddClip(LoggedClip("新闻", {{0, 1, u"", u"暴雨预警"}}));
    EXPECT_EQ((Hits{"新闻#1:logNote"}), Found(*m_index, "暴雨"));
}

// Saves by turns, one swapping two entries without changing their texts, must not leave the
// index's rows of one for the other's.
TEST_P(SearchIndexTest, SavesOfOneClipByTurnsOnTwoWorkstationsLeaveNoStaleHits)
{
    const auto other = Open({}, Indexed());
    const std::string guid = Guid("街采");
    SaveLog(*m_library, guid, {{0, 100, u"先说堤坝", u""}, {200, 300, u"再说闸门", u""}});
    SaveLog(*other, guid, {{200, 300, u"再说闸门", u""}, {0, 100, u"先说堤坝", u""}});
    // The first two entries equal what this library saved last, while the store holds them
    // swapped. An indexer that trusted its own memory would skip them and leave 堤坝 at entry 2.
    SaveLog(*m_library, guid, {{0, 100, u"先说堤坝", u""}, {200, 300, u"再说闸门", u""}, {400, 500, u"最后", u""}});
    EXPECT_EQ((Hits{"街采#1:soundBite"}), Found(*m_index, "堤坝"));
    EXPECT_EQ((Hits{"街采#2:soundBite"}), Found(*m_index, "闸门"));

    SaveLog(*other, guid, {{0, 100, u"另一台改过", u""}});
    // Again the first entry matches this library's last save, but the other one has since
    // rewritten it and cut the log to one entry, so both have to be written.
    SaveLog(*m_library, guid, {{0, 100, u"先说堤坝", u""}, {200, 300, u"这台又改", u""}});
    EXPECT_EQ((Hits{"街采#1:soundBite"}), Found(*m_index, "堤坝"));
    EXPECT_EQ((Hits{"街采#2:soundBite"}), Found(*m_index, "又改"));
    EXPECT_EQ(Hits{}, Found(*m_index, "另一台"));
    EXPECT_EQ(Hits{}, Found(*m_index, "闸门"));
    EXPECT_EQ(Hits{}, Found(*m_index, "最后"));
}

// More entries than one statement of the index writes, all changed by the second save.
TEST_P(SearchIndexTest, EveryEntryOfALongLogIsFoundAfterEachSave)
{
    // Entry i runs from frame 10i to 10i + 5, and its note ends in its number. The digits are
    // ASCII, so they can be widened to UTF-16 one by one.
    auto log = [](const std::u16string& note) {
        std::vector<LoggedEntry> entries;
        for (unsigned i = 1; i <= 1200; ++i) {
            const std::string number = std::to_string(i);
            entries.push_back({i * 10, i * 10 + 5, u"", note + std::u16string(number.begin(), number.end())});
        }
        return entries;
    };
    SaveLog("街采", log(u"记录"));
    // A number is matched as a whole word: 记录1 must not find 记录10 or 记录1200.
    EXPECT_EQ((Hits{"街采#1:logNote"}), Found(*m_index, "记录1"));
    EXPECT_EQ((Hits{"街采#1200:logNote"}), Found(*m_index, "记录1200"));

    SaveLog("街采", log(u"改过"));
    EXPECT_EQ(Hits{}, Found(*m_index, "记录1200"));
    // An entry from the middle, besides the last one, so that a batch left out between the ends
    // would show.
    EXPECT_EQ((Hits{"街采#777:logNote"}), Found(*m_index, "改过777"));
    EXPECT_EQ((Hits{"街采#1200:logNote"}), Found(*m_index, "改过1200"));
}

// Tables of another version (an older tgedit's) are made anew from the clips as the library opens.
TEST_P(SearchIndexTest, IndexTablesOfAnotherVersionAreBuiltAgainOnOpen)
{
    const char* outdate = "UPDATE search_version SET version = 1; DELETE FROM search_entry;";
    if (OnPostgres()) {
        PgConnection(m_location).ExecConstant(outdate);
    } else {
        SqliteDb file(m_location, SqliteDb::Mode::openExisting);
        workstation::search::RegisterSearchFunctions(file);
        file.ExecConstant(outdate);
    }
    EXPECT_EQ(Hits{}, Found(*m_index, "冲锋舟"));
    const auto reopenedLibrary = Open({}, Indexed());
    EXPECT_EQ((Hits{"防汛演练#2:logNote"}), Found(*OpenIndex(*reopenedLibrary), "冲锋舟"));
}

// Symbols are found as themselves on either store, and a query of punctuation alone finds nothing.
TEST_P(SearchIndexTest, EmojiAndOtherSymbolsAreFoundAsThemselves)
{
    SaveLog("街采", {{0, 100, u"记者：点赞👍🏽，一家👨‍👩‍👧都来了", u"©新华社 🇨🇳"},
                     {200, 300, u"温度≥30℃，①号码头", u"x≠y ∑ 😀😀"}});
    struct Case {
        const char* typed;
        Hits hits;
    } const cases[] = {
        {"👍", {"街采#1:soundBite"}},
        {"👍🏽", {"街采#1:soundBite"}},
        {"👍🏿", {}},
        {"赞👍", {"街采#1:soundBite"}},
        {"👨‍👩‍👧", {"街采#1:soundBite"}},
        {"👨", {}},
        {"©", {"街采#1:logNote"}},
        {"🇨🇳", {"街采#1:logNote"}},
        {"≥30", {"街采#2:soundBite"}},
        {"①", {"街采#2:soundBite"}},
        {"30°C", {"街采#2:soundBite"}},
        {"≠", {"街采#2:logNote"}},
        {"∑ 😀", {"街采#2:logNote"}},
        {"😀😀", {"街采#2:logNote"}},
        {"，：", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hits, Found(*m_index, c.typed)) << c.typed;
}
