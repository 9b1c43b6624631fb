// The running orders in the library, on both stores: all or nothing, per clip, changed by
// element actions; and on PostgreSQL a save reaching the NCS through the library's notifications.

#include <gtest/gtest.h>

#include <cctype>

#include "MosWire.h"
#include "workstation/PgTestServer.h"
#include "workstation/TempFolder.h"
#include "workstation/library/ClipDocuments.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/postgres/PgLibraryStore.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"
#include "workstation/mos/MosDevice.h"
#include "workstation/mos/MosRundownStore.h"

using namespace std::chrono_literals;
using namespace workstation;
using namespace workstation::library;
using namespace workstation::mos;

namespace {

// A parse error is reported with EXPECT because ASSERT cannot be used in a function that returns a
// value; the test then goes on with whatever root the parser left.
MosElement Parse(const std::string& xml)
{
    auto parsed = ParseMosXml(Utf8ToUtf16(xml));
    EXPECT_TRUE(parsed.ok) << parsed.error;
    return parsed.root;
}

// The default start of 250 and duration of 500 are the numbers the tests later expect as edStart
// and edDur of a use, so changing them here breaks those checks.
std::string Item(const std::string& id, const std::string& clip, int start = 250, int duration = 500)
{
    return "<item><itemID>" + id + "</itemID><objID>" + clip + "</objID><mosID>TGEDIT.MOS</mosID><itemEdStart>" +
           std::to_string(start) + "</itemEdStart><itemEdDur>" + std::to_string(duration) + "</itemEdDur></item>";
}

// The slug is derived from the id, so story S1 is expected back as "S1 slug". Passing an empty
// items string makes a story without items.
std::string Story(const std::string& id, const std::string& items)
{
    return "<story><storyID>" + id + "</storyID><storySlug>" + id + " slug</storySlug>" + items + "</story>";
}

// A running order that does not exist gives an empty list, the same as one without stories.
std::vector<std::string> StoryIds(const std::optional<Rundown>& rundown)
{
    std::vector<std::string> ids;
    if (rundown)
        for (const auto& story : rundown->stories)
            ids.push_back(story.id);
    return ids;
}

// Runs each test on both stores; the parameter is true for PostgreSQL and false for SQLite.
class RundownStores : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            TG_REQUIRE_POSTGRES();
            m_library = std::make_unique<PgLibraryStore>(PgTestServer::Shared().NewDatabase(), DemoLibraryClips);
        } else {
            m_library = std::make_unique<SqliteLibraryStore>(m_folder / "library.db", DemoLibraryClips);
        }
        m_store = std::make_unique<MosRundownStore>(*m_library, "TGEDIT.MOS");
        // The second demo clip stands for a clip the library already knows. The call to at throws
        // if the seed ever has fewer than two clips.
        m_clip = m_library->ListClips().at(1).guid;
    }

    // Returns the acknowledgement as text, in which the tests look for the status.
    std::string Apply(const std::string& xml) { return m_store->Apply(Parse(xml)); }

    // The order of these members matters: they are destroyed in reverse, so the rundown store goes
    // before the library it was built on, and the library before the folder that holds its
    // database file.
    TempFolder m_folder;
    std::unique_ptr<LibraryStore> m_library;
    std::unique_ptr<MosRundownStore> m_store;
    std::string m_clip;
};

}  // namespace

TEST_P(RundownStores, ARunningOrderIsKeptWholeOrNotAtAll)
{
    // The second story repeats an item: nothing of the running order is kept.
    EXPECT_NE(std::string::npos,
              Apply("<roCreate><roID>RO</roID><roSlug>18点新闻</roSlug>" + Story("S1", Item("I1", m_clip)) +
                    Story("S2", Item("I2", m_clip) + Item("I2", m_clip)) + "</roCreate>")
                  .find("NACK"));
    // S1 was valid by itself and came before the faulty story, so finding it or its clip use here
    // would mean that a half-written running order was left behind.
    EXPECT_FALSE(m_store->Read("RO"));
    EXPECT_TRUE(m_store->UsesOf(m_clip).empty());

    // The same roID goes in again without the repeated item. S2 has no items and is accepted all
    // the same, so the clip has the one use from S1.
    EXPECT_NE(std::string::npos, Apply("<roCreate><roID>RO</roID><roSlug>18点新闻</roSlug>" +
                                       Story("S1", Item("I1", m_clip)) + Story("S2", "") + "</roCreate>")
                                     .find("<roStatus>OK</roStatus>"));
    const auto uses = m_store->UsesOf(m_clip);
    ASSERT_EQ(1u, uses.size());
    EXPECT_EQ("18点新闻", uses[0].roSlug);
    EXPECT_EQ("S1 slug", uses[0].storySlug);
    EXPECT_EQ(250, uses[0].edStart.value_or(-1));
    EXPECT_EQ(500, uses[0].edDur.value_or(-1));
}

// The cases build on each other: each action applies to the order the one before it left, so they
// cannot be rearranged or removed singly. From A B C, moving C before A gives C A B, inserting D
// before A gives C D A B, and swapping C with B gives B D A C. The first DELETE names A and the
// unknown Z, and is refused without removing A. The next one removes A alone, leaving B D C.
TEST_P(RundownStores, ElementActionsChangeTheOrderOrNothing)
{
    Apply("<roCreate><roID>RO</roID><roSlug>R</roSlug>" + Story("A", "") + Story("B", "") + Story("C", "") +
          "</roCreate>");
    struct Case {
        std::string action;
        std::vector<std::string> stories;  // after it
        bool ok;
    };
    const Case cases[] = {
        {"<roElementAction operation=\"MOVE\"><roID>RO</roID><element_target><storyID>A</storyID></element_target>"
         "<element_source><storyID>C</storyID></element_source></roElementAction>",
         {"C", "A", "B"},
         true},
        {"<roElementAction operation=\"INSERT\"><roID>RO</roID><element_target><storyID>A</storyID></element_target>"
         "<element_source>" +
             Story("D", Item("I1", m_clip)) + "</element_source></roElementAction>",
         {"C", "D", "A", "B"},
         true},
        {"<roElementAction operation=\"SWAP\"><roID>RO</roID><element_source><storyID>C</storyID><storyID>B</storyID>"
         "</element_source></roElementAction>",
         {"B", "D", "A", "C"},
         true},
        {"<roElementAction operation=\"DELETE\"><roID>RO</roID><element_source><storyID>A</storyID><storyID>Z</storyID>"
         "</element_source></roElementAction>",
         {"B", "D", "A", "C"},
         false},
        {"<roElementAction operation=\"DELETE\"><roID>RO</roID><element_source><storyID>A</storyID></element_source>"
         "</roElementAction>",
         {"B", "D", "C"},
         true},
        {"<roElementAction operation=\"REPLACE\"><roID>RO</roID><element_target><storyID>D</storyID><itemID>I1</itemID>"
         "</element_target><element_source>" +
             Item("I9", m_clip, 0, 100) + "</element_source></roElementAction>",
         {"B", "D", "C"},
         true},
    };
    for (const Case& c : cases) {
        const std::string ack = Apply(c.action);
        EXPECT_EQ(c.ok, ack.find("<roStatus>OK</roStatus>") != std::string::npos) << c.action << "\n" << ack;
        // Checked for the refused action too, where the order must equal that of the previous
        // case.
        EXPECT_EQ(c.stories, StoryIds(m_store->Read("RO"))) << c.action;
    }
    // The last action replaced an item inside story D, which the story order cannot show. The
    // clip's single use proves it: I1 is gone and I9 has its place with a duration of 100.
    const auto uses = m_store->UsesOf(m_clip);
    ASSERT_EQ(1u, uses.size());
    EXPECT_EQ("I9", uses[0].itemId);
    EXPECT_EQ(100, uses[0].edDur.value_or(-1));
}

// What the desk reads of the running orders: each clip's uses by its canonical GUID however the
// NCS wrote it, and the story fields a story sent found filled, replaced by the next sending of
// that story and gone with the running order.
TEST_P(RundownStores, TheDeskReadsEachClipsUsesAndTheFieldsAStoryKept)
{
    // The clip gets only a name, a length and a standard, so its story fields are empty and the
    // first story sent has something to fill.
    ClipRecord record;
    record.info.name = "空白素材";
    record.info.lengthFrames = 1500;
    record.info.videoStandard = kStandardPal25;
    const std::string blank = m_library->AddClip(record).guid;
    std::string lower = blank;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char may hold.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The blank clip is used twice, once under its lower-case GUID in S1 and once as the library
    // wrote it in S2. Both uses must be found under the one key.
    ASSERT_NE(std::string::npos, Apply("<roCreate><roID>RO</roID><roSlug>18点新闻</roSlug>" +
                                       Story("S1", Item("I1", lower) + Item("I2", m_clip, 0, 100)) +
                                       Story("S2", Item("I3", blank, 1000, 100)) + "</roCreate>")
                                     .find("<roStatus>OK</roStatus>"));
    auto notes = MosRundownStore::ReadNotes(*m_library);
    ASSERT_EQ(2u, notes[blank].uses.size());
    EXPECT_EQ("S1 slug", notes[blank].uses[0].storySlug);
    EXPECT_EQ(250, notes[blank].uses[0].edStart.value_or(-1));
    EXPECT_EQ("S2 slug", notes[blank].uses[1].storySlug);
    EXPECT_EQ(1u, notes[m_clip].uses.size());
    EXPECT_TRUE(notes[blank].kept.empty());

    // Sends story S1 of the same running order every time, so each call replaces what the previous
    // one left for that story.
    const auto send = [&](const std::string& slug, const std::string& text) {
        return Apply("<roStorySend><roID>RO</roID><storyID>S1</storyID><storySlug>" + slug +
                     "</storySlug><storyBody><p>" + text + "</p></storyBody></roStorySend>");
    };
    send("城市防汛", "演练");  // fills the blank clip's empty fields: nothing kept
    EXPECT_TRUE(MosRundownStore::ReadNotes(*m_library)[blank].kept.empty());
    // The clip's title was filled by the first sending and is not overwritten. The new slug
    // differs from it, so the field is kept with both texts, the clip's and the story's.
    send("城市防汛（改）", "演练");
    notes = MosRundownStore::ReadNotes(*m_library);
    ASSERT_EQ(1u, notes[blank].kept.size());
    const KeptStoryField& kept = notes[blank].kept[0];
    EXPECT_EQ("title", kept.field);
    EXPECT_EQ("城市防汛", kept.clipText);
    EXPECT_EQ("城市防汛（改）", kept.storyText);
    EXPECT_EQ("18点新闻", kept.roSlug);
    EXPECT_EQ("城市防汛（改）", kept.storySlug);
    send("城市防汛", "演练");  // the story agrees with the clip again
    EXPECT_TRUE(MosRundownStore::ReadNotes(*m_library)[blank].kept.empty());

    // Brings the kept field back, so that the deletion below has uses and a kept field to remove.
    send("城市防汛（改）", "演练");
    EXPECT_NE(std::string::npos, Apply("<roDelete><roID>RO</roID></roDelete>").find("<roStatus>OK</roStatus>"));
    // The whole result is empty, not just the blank clip's entry: no clip has a use or a kept
    // field once the only running order is gone.
    EXPECT_TRUE(MosRundownStore::ReadNotes(*m_library).empty());
}

// The names end up in the test names, where only letters, digits and underscores are allowed.
INSTANTIATE_TEST_SUITE_P(Stores, RundownStores, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

// Two stores share one database: the device listens on the first and the save goes through the
// second. The device is never told directly, so the message can reach the NCS only if the change
// travels through the database.
TEST(MosDeviceOnPostgres, ASaveOnAnotherWorkstationReachesTheNcs)
{
    TG_REQUIRE_POSTGRES();
    const auto conninfo = PgTestServer::Shared().NewDatabase();
    PgLibraryStore deviceLibrary(conninfo, DemoLibraryClips);
    // Declared before the device so that it outlives it: the device is destroyed first, while the
    // ports it connects to are still being served.
    moswire::NcsPorts ncs;
    MosDeviceOptions options;
    options.identity = {"TGEDIT.MOS", "NCS.TEST"};
    options.ncsHost = "127.0.0.1";
    options.ncsPorts = {static_cast<std::uint16_t>(ncs.LowerPort()), static_cast<std::uint16_t>(ncs.UpperPort()), 0};
    options.ports = {0, 0, 0};
    MosDevice device(deviceLibrary, options);
    // Opened without the demo clips, as the first store has already put them into the shared
    // database.
    PgLibraryStore workstation(conninfo);
    // Read before the save, because the expected objRev is this revision plus one.
    const ClipInfo clip = workstation.ListClips().at(1);
    ASSERT_TRUE(workstation.AcquireLock(clip.guid));
    ASSERT_TRUE(workstation.SaveAttributes(clip.guid, {{kLogAttributeKey, u""}}));
    // WaitFor looks only at messages from the lower port, and returns as soon as one matches or
    // after ten seconds with nothing. A message that came before the call is found as well.
    const auto sent = ncs.WaitFor("<objRev>" + std::to_string(clip.revision + 1) + "</objRev>", 10s);
    ASSERT_TRUE(sent);
    EXPECT_NE(std::string::npos, sent->find(clip.guid));
}
