// The clip list's rows say which running orders use each clip and which passage, as the clip's
// own timecodes, and a change another process makes to the running orders shows at the next read.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "workstation/TempFolder.h"
#include "workstation/library/ClipDocuments.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"
#include "workstation/mos/MosRundownStore.h"
#include "workstation/mos/MosXml.h"
#include "workstation/server/DeskBackend.h"
#include "workstation/server/DeskClipList.h"
#include "workstation/text/Utf16.h"

using namespace workstation::library;
using workstation::server::DeskClipList;
namespace mos = workstation::mos;
namespace text = workstation::text;

namespace {

// Reads the whole list anew at each call, so a change made between two calls can show. With no
// matching row it returns JSON null, on which contains() is false; the recorded failure is what
// keeps a check for absent uses from passing by mistake.
nlohmann::json Row(DeskClipList& list, const std::string& guid)
{
    const nlohmann::json clips = nlohmann::json::parse(*list.Text({}))["clips"];
    for (const auto& row : clips)
        if (row["guid"] == guid)
            return row;
    ADD_FAILURE() << "no row of " << guid;
    return {};
}

// Returns the store's reply as text, in which the callers look for the status. A parse error is
// recorded as a failure, but the call goes on.
std::string Apply(mos::MosRundownStore& store, const std::string& xml)
{
    const auto parsed = mos::ParseMosXml(text::Utf8ToUtf16(xml));
    EXPECT_TRUE(parsed.ok) << parsed.error;
    return store.Apply(parsed.root);
}

// The clip's GUID goes in as the objID, which ties the item to its clip. times is raw XML placed
// before the closing tag: a start, a start and a duration, or nothing for an item without a
// passage.
std::string Item(const std::string& id, const std::string& clip, const std::string& times)
{
    return "<item><itemID>" + id + "</itemID><objID>" + clip + "</objID><mosID>TGEDIT.MOS</mosID>" + times + "</item>";
}

}  // namespace

TEST(DeskClipList, ARowNamesTheRunningOrdersThatUseItsClipAndTheirPassages)
{
    TempFolder folder;
    SqliteLibraryStore desk(folder / "library.db", DemoLibraryClips);
    DeskClipList list(desk);
    ClipRecord record;
    record.info.name = "一分钟";
    // 1500 frames at 25 a second are exactly one minute, the end that a passage without a duration
    // runs to below.
    record.info.lengthFrames = 1500;
    record.info.videoStandard = kStandardPal25;
    const std::string clip = desk.AddClip(record).guid;
    EXPECT_FALSE(Row(list, clip).contains("uses"));

    // The device is another process on the same file.
    SqliteLibraryStore device(folder / "library.db");
    // The same ID that Item() writes as the mosID of each item.
    mos::MosRundownStore store(device, "TGEDIT.MOS");
    ASSERT_NE(
        std::string::npos,
        Apply(store,
              "<roCreate><roID>RO</roID><roSlug>18点新闻</roSlug><story><storyID>S1</storyID>"
              "<storySlug>城市防汛</storySlug>" +
                  Item("I1", clip, "<itemEdStart>250</itemEdStart><itemEdDur>500</itemEdDur>") +
                  Item("I2", clip, "<itemEdStart>1000</itemEdStart>") + Item("I3", clip, "") + "</story></roCreate>")
            .find("<roStatus>OK</roStatus>"));
    const nlohmann::json uses = Row(list, clip)["uses"];
    // Has to stop the test on a mismatch: indexing a const JSON array past its end is undefined.
    ASSERT_EQ(3u, uses.size());
    struct Case {
        nlohmann::json start, duration, range;
    };
    // At 25 frames a second, 250 is 10 s and 250 + 500 = 750 is 30 s, so the range ends at start
    // plus duration. The second starts at 1000, 40 s, and ends with the clip at 60 s. A nullptr
    // expects a JSON null under that key. The uses come in the order of the items.
    const Case cases[] = {
        {250, 500, "00:00:10:00-00:00:30:00"},
        {1000, nullptr, "00:00:40:00-00:01:00:00"},  // to the clip's end
        {nullptr, nullptr, nullptr},                 // no passage
    };
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ("18点新闻", uses[i]["ro"]);
        EXPECT_EQ("城市防汛", uses[i]["story"]);
        EXPECT_EQ(cases[i].start, uses[i]["start"]) << i;
        EXPECT_EQ(cases[i].duration, uses[i]["duration"]) << i;
        EXPECT_EQ(cases[i].range, uses[i]["range"]) << i;
    }

    ASSERT_NE(std::string::npos, Apply(store, "<roDelete><roID>RO</roID></roDelete>").find("OK"));
    // With its last use gone the row has no "uses" key at all, rather than an empty array. The
    // same list object sees the deletion made through the other store.
    EXPECT_FALSE(Row(list, clip).contains("uses"));
}

namespace {

// A limit of nullopt asks for everything from the offset to the end.
nlohmann::json Page(DeskClipList& list, std::size_t offset, std::optional<std::size_t> limit)
{
    workstation::server::DeskClipsQuery query;
    query.offset = offset;
    query.limit = limit;
    return nlohmann::json::parse(*list.Text(query));
}

// Returns the GUID the library gave the clip; the paging tests rely on clips being listed in the
// order they were added.
std::string AddNamed(SqliteLibraryStore& library, const std::string& name)
{
    ClipRecord record;
    record.info.name = name;
    record.info.lengthFrames = 25;
    record.info.videoStandard = kStandardPal25;
    return library.AddClip(record).guid;
}

}  // namespace

// A page holds the clips from its offset, at most its limit, with the library's count; an
// offset past the end gives an empty page at the end, and the rows of named clips come alone.
TEST(DeskClipList, APageIsTheSliceOfTheLibraryItsOffsetAndLimitName)
{
    TempFolder folder;
    SqliteLibraryStore desk(folder / "library.db");
    std::vector<std::string> guids;
    for (int i = 0; i < 5; ++i)
        guids.push_back(AddNamed(desk, "clip " + std::to_string(i)));
    DeskClipList list(desk);
    // rows are indexes into guids. Offset 3 with limit 10 gets the two clips left. Offset 99 is
    // sent back as 5, the count, while offset 1 with limit 0 is within the library and stays 1
    // though no row comes.
    const struct {
        std::size_t offset;
        std::optional<std::size_t> limit;
        std::vector<int> rows;
        std::size_t offsetSent;
    } cases[] = {
        {0, 2, {0, 1}, 0}, {3, 10, {3, 4}, 3}, {4, std::nullopt, {4}, 4}, {5, 2, {}, 5}, {99, 1, {}, 5}, {1, 0, {}, 1},
    };
    for (const auto& c : cases) {
        const nlohmann::json page = Page(list, c.offset, c.limit);
        std::vector<std::string> want;
        for (int i : c.rows)
            want.push_back(guids[static_cast<std::size_t>(i)]);
        std::vector<std::string> got;
        for (const auto& row : page["clips"])
            got.push_back(row["guid"]);
        EXPECT_EQ(want, got) << "offset " << c.offset;
        // The total counts the library and not the page, so it is 5 for the empty pages too.
        EXPECT_EQ(5, page["total"]);
        EXPECT_EQ(c.offsetSent, page["offset"]);
    }

    workstation::server::DeskClipsQuery named;
    // The rows come in the order named, 3 before 1, not in the library's. The GUID that no clip
    // has is passed over without a placeholder, and the total is still that of the whole library.
    named.clips = {guids[3], "00000000-0000-0000-0000-000000000000", guids[1]};
    const nlohmann::json rows = nlohmann::json::parse(*list.Text(named));
    ASSERT_EQ(2u, rows["clips"].size());
    EXPECT_EQ(guids[3], rows["clips"][0]["guid"]);
    EXPECT_EQ(guids[1], rows["clips"][1]["guid"]);
    EXPECT_EQ(5, rows["total"]);
    EXPECT_FALSE(rows.contains("offset"));
}

// A clip another process adds between two page reads shows in the next page and its count;
// nothing read before is kept.
TEST(DeskClipList, AChangeBetweenPagesShowsInTheNextPage)
{
    TempFolder folder;
    SqliteLibraryStore desk(folder / "library.db");
    for (int i = 0; i < 3; ++i)
        AddNamed(desk, "clip " + std::to_string(i));
    DeskClipList list(desk);
    // Read once before the change, so that anything the list might hold on to would show as a
    // stale total below.
    EXPECT_EQ(3, Page(list, 0, 2)["total"]);

    SqliteLibraryStore other(folder / "library.db");
    const std::string added = AddNamed(other, "added elsewhere");
    // Offset 2 holds the third clip and then the added one; before the addition this page would
    // have had a single row.
    const nlohmann::json next = Page(list, 2, 2);
    EXPECT_EQ(4, next["total"]);
    ASSERT_EQ(2u, next["clips"].size());
    EXPECT_EQ(added, next["clips"][1]["guid"]);
    EXPECT_EQ("added elsewhere", next["clips"][1]["name"]);
}
