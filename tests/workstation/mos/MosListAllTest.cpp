// The listing of a whole library given in parts: together they are one well-formed mosListAll.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "workstation/TempFolder.h"
#include "workstation/library/ClipDocuments.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/sqlite/SqliteLibraryStore.h"
#include "workstation/mos/MosFraming.h"
#include "workstation/mos/MosListAll.h"
#include "workstation/mos/MosMessage.h"
#include "workstation/mos/MosXml.h"

using namespace workstation;
using namespace workstation::library;
using namespace workstation::mos;

namespace {

// What a receiver makes of the listing: the messages that came out whole, and how many pieces the
// sender handed over to produce them.
struct Given {
    std::vector<std::u16string> messages;
    std::size_t parts = 0;
};

// Drains the listing through a single frame reader, which keeps an unfinished message between
// feeds. A listing cut into several parts therefore still comes out as one entry in messages,
// while parts counts the calls to Next.
Given Listing(const LibraryStore& library, std::size_t objectsPerPart)
{
    MosListAllParts parts(library, {"TGEDIT.MOS", "NCS.TEST"}, "7", {}, objectsPerPart);
    MosFrameReader reader(1 << 20);
    Given given;
    while (!parts.Done()) {
        const std::string bytes = parts.Next();
        // MOS text travels as UTF-16, two bytes to a unit, so an odd size would mean that a unit
        // was split between two parts.
        EXPECT_EQ(0u, bytes.size() % 2) << "a part ends inside a code unit";
        ++given.parts;
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        EXPECT_EQ(MosFrameReader::Status::ok, reader.Feed(std::span(data, bytes.size()), given.messages));
    }
    // After the last part the reader must hold no leftover bytes; otherwise the closing tag never
    // came or something followed it.
    EXPECT_EQ(0u, reader.Pending());
    return given;
}

}  // namespace

TEST(MosListAllParts, ThePartsMakeOneMessageWithEveryClipOnceInOrder)
{
    TempFolder folder;
    const SqliteLibraryStore library(folder / "library.db", DemoLibraryClips);
    const std::vector<ClipInfo> clips = library.ListClips();
    // With at least five clips, one and two objects per part really do cut the listing into
    // several parts.
    ASSERT_GE(clips.size(), 5u);
    struct Case {
        std::size_t objectsPerPart;
        // The number of clips divided by objectsPerPart, rounded up: five clips at two per part
        // give (5 + 1) / 2 = 3. The 256 case expects a single part, so it holds only while the
        // demo library has no more than 256 clips.
        std::size_t parts;
    };
    // One part holds the head with the first objects and the last the close.
    const Case cases[] = {{1, clips.size()}, {2, (clips.size() + 1) / 2}, {clips.size(), 1}, {256, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.objectsPerPart);
        const Given given = Listing(library, c.objectsPerPart);
        EXPECT_EQ(c.parts, given.parts);
        ASSERT_EQ(1u, given.messages.size());
        const MosParsed parsed = ParseMosXml(given.messages.front());
        ASSERT_TRUE(parsed.ok) << parsed.error;
        std::string error;
        const auto envelope = ReadEnvelope(parsed.root, error);
        ASSERT_TRUE(envelope) << error;
        EXPECT_EQ("7", envelope->messageId);
        ASSERT_EQ("mosListAll", envelope->elements.front()->name);
        const auto objects = envelope->elements.front()->ChildrenNamed("mosObj");
        // Must stop the test on a mismatch, since the loop below indexes objects by the clip's
        // position.
        ASSERT_EQ(clips.size(), objects.size());
        for (std::size_t i = 0; i < clips.size(); ++i)
            EXPECT_EQ(clips[i].guid, objects[i]->ChildText("objID"));
    }
}

// The store is opened without the demo clips. Done must not be true from the start even then: one
// part still comes, with a mosListAll element that has no children.
TEST(MosListAllParts, AnEmptyLibraryGivesAnEmptyListing)
{
    TempFolder folder;
    const SqliteLibraryStore library(folder / "library.db");
    const Given given = Listing(library, 256);
    EXPECT_EQ(1u, given.parts);
    ASSERT_EQ(1u, given.messages.size());
    const MosParsed parsed = ParseMosXml(given.messages.front());
    ASSERT_TRUE(parsed.ok) << parsed.error;
    ASSERT_NE(nullptr, parsed.root.Child("mosListAll"));
    EXPECT_TRUE(parsed.root.Child("mosListAll")->children.empty());
}
