// Every clip the library adds without a TongGao document gets one of its own, on each store and
// on each way in: a single clip, several at once, a new library's seed. A document that comes
// with the clip is kept as it is.

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <set>

#include "tonggao/TongGaoXml.h"
#include "workstation/library/ClipDocuments.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryStoreFixture.h"

using namespace workstation;
using namespace workstation::library;

namespace {

class StoryDocument : public LibraryStoreFixture {};
TG_ON_EVERY_STORE(StoryDocument);

// Carries no attributes, so any document found after adding it was made by the library. 250 frames
// last ten seconds at 25 frames a second.
ClipRecord Plain(const char* name)
{
    ClipRecord clip;
    clip.info.name = name;
    clip.info.lengthFrames = 250;
    clip.info.videoStandard = kStandardPal25;
    return clip;
}

// Local time with the year first and zero-padded fields, so comparing the strings orders them by
// time: "09:59:59" sorts before "10:00:00".
std::string LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace

TEST_P(StoryDocument, EachNewClipHasAStoryOfItsOwnCreatedWhenItWasAdded)
{
    struct Way {
        const char* name;
        std::function<std::vector<ClipInfo>(LibraryStore&)> add;
    };
    // Each way adds two clips, so a document shared within one call would be noticed.
    const std::vector<Way> ways = {
        {"one at a time",
         [](LibraryStore& l) {
             return std::vector{l.AddClip(Plain("a")), l.AddClip(Plain("b"))};
         }},
        {"several at once",
         [](LibraryStore& l) {
             return l.AddClips({Plain("c"), Plain("d")});
         }},
    };
    // Taken before Open, because the seed clips are created while the library opens and must fall
    // inside the bounds too.
    const std::string before = LocalNow();
    auto library = Open(DemoClipDefinitions);
    std::vector<ClipInfo> clips = library->ListClips();  // the seed's
    for (const Way& way : ways) {
        const auto added = way.add(*library);
        clips.insert(clips.end(), added.begin(), added.end());
    }
    const std::string after = LocalNow();
    // Equal identifiers collapse in a set, so matching the clip count at the end proves that no
    // two clips share a story.
    std::set<std::string> stories;
    for (const ClipInfo& clip : clips) {
        SCOPED_TRACE(clip.name);
        const ClipDocuments documents = ReadClipDocuments(*library->ReadAttributes(clip.guid), clip.videoStandard);
        ASSERT_TRUE(documents.tongGaoReadable);
        const auto fields = TongGaoFieldTexts(documents.tongGao);
        // Fields are picked by position, the identifier at 0 and the creation time at 3, so this
        // depends on the order TongGaoFieldTexts returns.
        const std::string guid = fields[0].second, created = fields[3].second;
        EXPECT_NE(guid, "00000000-0000-0000-0000-000000000000");
        EXPECT_NE(guid, clip.guid);
        stories.insert(guid);
        // Both bounds are inclusive because the times have whole seconds, and a clip added within
        // the same second compares equal.
        EXPECT_GE(created, before);
        EXPECT_LE(created, after);
        EXPECT_EQ(documents.tongGao.strTongGaoTitle, CString()) << "the journalist writes the rest";
        EXPECT_FALSE(documents.hasLog);
    }
    EXPECT_EQ(stories.size(), clips.size());
}

TEST_P(StoryDocument, ADocumentThatComesWithTheClipIsKept)
{
    auto library = Open();
    ClipRecord given = Plain("given");
    // The document is an empty element beside an unrelated key. Comparing the whole set of
    // attributes afterwards shows that nothing was filled in, added or dropped.
    given.attributes = {{kBasicInfoAttributeKey, u"<TongGaoData/>"}, {"other", u"x"}};
    const ClipInfo clip = library->AddClip(given);
    EXPECT_EQ((ClipAttributes{{kBasicInfoAttributeKey, u"<TongGaoData/>"}, {"other", u"x"}}),
              *library->ReadAttributes(clip.guid));
}
