// The clip list's rows say which running orders use each clip and which passage, as the clip's
// own timecodes, and a change another process makes to the running orders shows at the next read.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "workstation/TempFolder.h"
#include "workstation/library/ClipDocuments.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"
#include "workstation/mos/MosRundownStore.h"
#include "workstation/mos/MosXml.h"
#include "workstation/server/DeskClipList.h"
#include "workstation/text/Utf16.h"

using namespace workstation::library;
using workstation::server::DeskClipList;
namespace mos = workstation::mos;
namespace text = workstation::text;

namespace {

nlohmann::json Row(DeskClipList& list, const std::string& guid)
{
    const nlohmann::json clips = nlohmann::json::parse(*list.Text({}))["clips"];
    for (const auto& row : clips)
        if (row["guid"] == guid)
            return row;
    ADD_FAILURE() << "no row of " << guid;
    return {};
}

std::string Apply(mos::MosRundownStore& store, const std::string& xml)
{
    const auto parsed = mos::ParseMosXml(text::Utf8ToUtf16(xml));
    EXPECT_TRUE(parsed.ok) << parsed.error;
    return store.Apply(parsed.root);
}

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
    record.info.lengthFrames = 1500;
    record.info.videoStandard = kStandardPal25;
    const std::string clip = desk.AddClip(record).guid;
    EXPECT_FALSE(Row(list, clip).contains("uses"));

    // The device is another process on the same file.
    SqliteLibraryStore device(folder / "library.db");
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
    ASSERT_EQ(3u, uses.size());
    struct Case {
        nlohmann::json start, duration, range;
    };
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
    EXPECT_FALSE(Row(list, clip).contains("uses"));
}
