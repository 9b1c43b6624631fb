// Clips added to a real library (a file, a PostgreSQL database) and saved as the edit module
// saves them, then exported to the newsroom formats: each story keeps its own ID and its true
// dates all the way.

#include "ExchangeTestLogs.h"

#include "host/KXNleEInterface.h"
#include "tonggao/TongGaoXml.h"
#include "workstation/exchange/ClipExchange.h"
#include "workstation/exchange/ExchangeFormats.h"
#include "workstation/exchange/StoryIdentity.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryClipStore.h"
#include "workstation/library/LibraryStoreFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>
#include <set>

namespace {

using namespace workstation;
using namespace workstation::library;
using namespace workstation::exchange;
using namespace NLE_KXIMPORTCLASS;

const CString kInfoKey = CString::FromUtf8(kBasicInfoAttributeKey);

// Each test gets an open library with the global g_KXNleEInterface set to a store over it, so a
// clip added through m_library can be opened and saved through the interface.
class StoryExport : public LibraryStoreFixture {
protected:
    void SetUp() override
    {
        LibraryStoreFixture::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that call alone, so it has to
        // be checked here before a library is opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_library = Open();
        m_store = std::make_unique<LibraryClipStore>(*m_library);
        g_KXNleEInterface.SetClipStore(m_store.get());
    }
    void TearDown() override
    {
        // GoogleTest runs this even when SetUp returned early. The interface holds a raw pointer,
        // so it is cleared before the members, m_store among them, are destroyed.
        g_KXNleEInterface.ReleaseClipObjects();
        g_KXNleEInterface.SetClipStore(nullptr);
    }

    // As an import adds a clip: its media's name, length and standard, no documents.
    ClipInfo Import(const char* name)
    {
        ClipRecord record;
        record.info.name = name;
        record.info.lengthFrames = 2500;
        record.info.videoStandard = kStandardPal25;
        record.info.mediaClasses = kClipClassVideo;
        return m_library->AddClip(record);
    }

    // The edit window's save: the record read from the clip's document, the title typed, the
    // record written back as its document, under the clip's right to update.
    void SaveTitle(const ClipInfo& clip, const char16_t* title)
    {
        const GUID guid = *LibraryClipStore::GuidFromText(clip.guid);
        CKXNleClip* pClip = nullptr;
        ASSERT_EQ(S_OK, g_KXNleEInterface.GetClip(guid, &pClip, 1, 0, 0, 0));
        CString stored;
        // The import stored no document under this key, yet the read has to succeed and give a
        // text that ParseTongGaoXml accepts, since the title is typed into that parsed data.
        ASSERT_EQ(0, pClip->m_pResItem->GetAttriReservedString(kInfoKey, stored));
        TongGaoData data;
        ASSERT_EQ(S_OK, ParseTongGaoXml(data, stored));
        data.strTongGaoTitle = title;
        CString xml;
        ASSERT_EQ(S_OK, BuildTongGaoXml(data, xml));
        ASSERT_EQ(S_OK, pClip->SetLockMode(KXLOCK_UPDATE, 0, 0));
        pClip->m_pResItem->SetAttriReservedString(kInfoKey, xml);
        // An EXPECT and not an ASSERT, so that the right to update is given back below even when
        // the save fails.
        EXPECT_EQ(S_OK, g_KXNleEInterface.SaveClip(pClip, 1));
        pClip->SetLockMode(KXLOCK_END, 0, 0);
    }

    std::string Export(const ClipInfo& clip, const char* format)
    {
        std::string error;
        // The clip is read again by GUID, so the caller's copy may date from before a save. The
        // format name must be a known one, because the lookup's result is dereferenced at once.
        const Exported exported = WriteFormat(*FindExchangeFormat(format),
                                              ReadClipLog(*m_library, *m_library->GetClip(clip.guid)), {}, error);
        EXPECT_EQ(error, "");
        return exported.text;
    }

    std::unique_ptr<LibraryStore> m_library;
    // Built on *m_library, so it is declared after it and destroyed first.
    std::unique_ptr<LibraryClipStore> m_store;
};

TG_ON_EVERY_STORE(StoryExport);

// Gives the first capture group of the first place that matches, so the pattern needs a group.
// Text without a match gives a marker that fails the caller's comparison with a visible value.
std::string Match(const std::string& text, const std::string& pattern)
{
    std::smatch match;
    return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : "<none>";
}

}  // namespace

TEST_P(StoryExport, TwoImportedClipsSavedFromTheDeskExportAsTwoStories)
{
    const ClipInfo first = Import("早间新闻");
    const ClipInfo second = Import("午间新闻");
    SaveTitle(first, u"早间新闻");
    SaveTitle(second, u"午间新闻");
    // An ASSERT inside SaveTitle leaves that function alone; without this check the test would go
    // on with an unsaved clip.
    if (HasFatalFailure())
        return;

    // Equal IDs fall together in a set, so two entries at the end mean that the two stories
    // differ.
    std::set<std::string> guids, uris;
    for (const ClipInfo& added : {first, second}) {
        // The copy from Import still carries the revision of the adding; the one save makes it 1.
        const ClipInfo clip = *m_library->GetClip(added.guid);
        EXPECT_EQ(clip.revision, 1);
        const ClipLog log = ReadClipLog(*m_library, clip);
        ASSERT_TRUE(log.story);
        EXPECT_NE(log.story->guid, "00000000-0000-0000-0000-000000000000");
        EXPECT_NE(log.story->guid, clip.guid) << "a story ID of its own, not the clip's";

        const std::string newsMl = Export(clip, "newsml");
        const std::string guid = Match(newsMl, "<newsItem [^>]*guid=\"([^\"]*)\"");
        EXPECT_EQ(guid, "urn:tgedit:story:" + log.story->guid);
        guids.insert(guid);
        const nlohmann::json ninjs = nlohmann::json::parse(Export(clip, "ninjs"));
        EXPECT_EQ(ninjs["uri"], guid);
        uris.insert(ninjs["uri"].get<std::string>());

        // The version is the save's, the first creation the import's.
        const ClipHistory history = *m_library->ReadHistory(clip.guid);
        ASSERT_FALSE(history.saves.empty());
        EXPECT_EQ(history.saves.front().revision, clip.revision);
        const std::string saved = UtcDateTime(history.saves.front().savedMs);
        EXPECT_EQ(Match(newsMl, "<versionCreated>([^<]*)</versionCreated>"), saved);
        EXPECT_EQ(ninjs["versioncreated"], saved);
        const std::string created = LocalDateTime(log.story->created);
        EXPECT_NE(created.substr(0, 10), "2007-07-23");
        EXPECT_EQ(Match(newsMl, "<firstCreated>([^<]*)</firstCreated>"), created);
        EXPECT_EQ(ninjs["firstcreated"], created);
    }
    EXPECT_EQ(guids.size(), 2u);
    EXPECT_EQ(uris.size(), 2u);
}
