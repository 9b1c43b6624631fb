/*
 * Checks that a clip's attributes can be rebuilt as they stood at an earlier revision, that the
 * configured depth limits how far back that goes, and that a copy read before another store's save
 * can neither take the lock nor save. The fixture adds one clip at revision 0 and takes its lock,
 * which the saves in the tests rely on. A successful save raises the revision by one, and the
 * tests check history and rebuilt states against those numbers.
 */
#include <gtest/gtest.h>

#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryRules.h"
#include "workstation/library/LibraryStoreFixture.h"
#include "workstation/library/ProcessIdentity.h"

using namespace workstation;
using namespace workstation::library;

namespace {

class ClipHistoryTest : public LibraryStoreFixture {
protected:
    void SetUp() override
    {
        LibraryStoreFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        LibraryOptions options;
        // m_depth is read here and not in a constructor, so a derived fixture can set it in its
        // own constructor, which runs before SetUp.
        options.historyDepth = m_depth;
        m_library = Open(DemoSeed{}, options);
        ClipRecord clip;
        clip.info.name = "history";
        clip.info.videoStandard = kStandardPal25;
        clip.attributes = {{kBasicInfoAttributeKey, u"info 0"}};
        m_clip = m_library->AddClip(clip).guid;
        EXPECT_TRUE(m_library->AcquireLock(m_clip));
    }

    int m_depth = 20;
    std::unique_ptr<LibraryStore> m_library;
    std::string m_clip;
};

class ShortClipHistoryTest : public ClipHistoryTest {
protected:
    ShortClipHistoryTest() { m_depth = 2; }
};

TG_ON_EVERY_STORE(ClipHistoryTest);
TG_ON_EVERY_STORE(ShortClipHistoryTest);

}  // namespace

TEST_P(ClipHistoryTest, EveryRevisionCanBeRebuiltAndRestored)
{
    // The state after each save, revision 0 being the clip as added.
    const std::vector<ClipAttributes> states = {
        {{kBasicInfoAttributeKey, u"info 0"}},
        {{kBasicInfoAttributeKey, u"info 1"}, {kLogAttributeKey, u"log 1"}},
        {{kBasicInfoAttributeKey, u"info 1"}, {kLogAttributeKey, u"log 2"}},
        {{kLogAttributeKey, u"log 2"}},  // info removed
        {{kLogAttributeKey, u"log 2"}},  // nothing changed
        {{kBasicInfoAttributeKey, u""}, {kLogAttributeKey, std::u16string(u"\xD800\0", 2)}},
    };
    // ReplaceAttributes drops a key that the new state leaves out, which is how the info goes at
    // revision 3. The last state's log holds an unpaired surrogate and a NUL, so values must come
    // back unit for unit.
    for (size_t i = 1; i < states.size(); ++i)
        ASSERT_TRUE(m_library->ReplaceAttributes(m_clip, states[i]));

    for (size_t i = 0; i < states.size(); ++i) {
        const auto rebuilt = m_library->AttributesAt(m_clip, static_cast<std::int64_t>(i));
        ASSERT_TRUE(rebuilt) << "revision " << i;
        EXPECT_EQ(states[i], *rebuilt) << "revision " << i;
    }
    EXPECT_FALSE(m_library->AttributesAt(m_clip, 6));
    EXPECT_FALSE(m_library->AttributesAt(m_clip, -1));

    const auto history = m_library->ReadHistory(m_clip);
    // The save that changed nothing still took revision 4, which is why five saves end at 5
    // although four are listed.
    EXPECT_EQ(5, history->revision);
    EXPECT_EQ(0, history->oldestRestorable);
    std::vector<std::int64_t> revisions;
    for (const auto& save : history->saves)
        revisions.push_back(save.revision);
    EXPECT_EQ((std::vector<std::int64_t>{5, 3, 2, 1}), revisions) << "the save that changed nothing is not listed";
    // The list is newest first, so index 1 is revision 3, where the info was removed: a removal
    // counts as a changed key.
    EXPECT_EQ((std::vector<std::string>{kBasicInfoAttributeKey}), history->saves[1].changedKeys);
    // Each save names the workstation and the user that made it, also one that removed a key.
    const std::string saver = m_library->Process().hostName + "/" + CurrentUserName();
    ASSERT_FALSE(m_library->Process().hostName.empty());
    for (const auto& save : history->saves)
        EXPECT_EQ(saver, save.savedBy) << "revision " << save.revision;

    // Restoring is a save of its own, so it can be undone in turn.
    ASSERT_TRUE(m_library->ReplaceAttributes(m_clip, *m_library->AttributesAt(m_clip, 2)));
    EXPECT_EQ(states[2], *m_library->ReadAttributes(m_clip));
    EXPECT_EQ(states[5], *m_library->AttributesAt(m_clip, 5));
}

TEST_P(ShortClipHistoryTest, OnlyTheLastVersionsOfEachAttributeAreKept)
{
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(m_library->SaveAttributes(m_clip, {{kLogAttributeKey, u"log " + std::u16string(1, u'0' + i)}}));
    const auto history = m_library->ReadHistory(m_clip);
    // Of five saves, 4 and 5 remain. Undoing 5 gives log 4 and undoing 4 gives log 3, so revision
    // 3 can be rebuilt and 2 cannot.
    ASSERT_EQ(2u, history->saves.size());
    // Two replaced values and the current one: three versions.
    EXPECT_EQ(3, history->oldestRestorable);
    EXPECT_FALSE(m_library->AttributesAt(m_clip, 2));
    EXPECT_EQ(u"log 3", m_library->AttributesAt(m_clip, 3)->at(kLogAttributeKey));
    EXPECT_EQ(u"info 0", m_library->AttributesAt(m_clip, 3)->at(kBasicInfoAttributeKey));
}

TEST_P(ClipHistoryTest, ACopyReadBeforeAnotherSaveIsRefusedTheRightAndTheSave)
{
    const auto read = m_library->GetClip(m_clip)->revision;
    auto opened = Open();
    LibraryStore& other = *opened;
    m_library->ReleaseLock(m_clip);
    ASSERT_TRUE(other.AcquireLock(m_clip, read));
    ASSERT_TRUE(other.SaveAttributes(m_clip, {{kBasicInfoAttributeKey, u"newer work"}}, read));
    other.ReleaseLock(m_clip);

    // The clip is free now, so the refusal comes from the revision alone: read is 0 and the clip
    // stands at 1.
    const auto lock = m_library->AcquireLock(m_clip, read);
    EXPECT_EQ(Outcome::refused, lock.outcome);
    EXPECT_NE(std::string::npos, lock.message.find("saved elsewhere since this workstation read it")) << lock.message;
    // Without a revision the lock is granted, so the next refusal shows that the save makes its
    // own check even for the lock's owner.
    ASSERT_TRUE(m_library->AcquireLock(m_clip));
    EXPECT_EQ(Outcome::refused, m_library->SaveAttributes(m_clip, {{kLogAttributeKey, u"stale"}}, read).outcome);
    EXPECT_EQ(u"newer work", *m_library->ReadAttribute(m_clip, kBasicInfoAttributeKey));
    EXPECT_FALSE(m_library->ReadAttribute(m_clip, kLogAttributeKey));
    EXPECT_TRUE(m_library->SaveAttributes(m_clip, {{kLogAttributeKey, u"fresh"}}, read + 1));
}
