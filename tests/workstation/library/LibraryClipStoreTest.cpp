// The host clip service over a real library (a file, a PostgreSQL database): what the edit module
// does on a save, and what another workstation on the same file sees.

#include <gtest/gtest.h>

#include "host/KXNleEInterface.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryClipStore.h"
#include "workstation/library/LibraryStoreFixture.h"

using namespace workstation;
using namespace workstation::library;
using namespace NLE_KXIMPORTCLASS;

namespace {

// Runs the host's clip interface over a LibraryClipStore on a real library and checks the outcome
// through other stores opened on the same library. SetUp links library, clip store and global
// interface; Fetch then gets the demo clip through that chain, SaveAsTheModuleDoes changes its two
// attributes under the lock, and Stored shows what a chosen store reads. The interface is a global
// that outlives each fixture, so TearDown has to detach it before the objects it points to are
// destroyed.
const CString kInfoKey(u"775530F1-018B-486A-8923-7CC341C75EDB");
const CString kLogKey(u"9F3EABF9-D67A-4B89-9678-416DE39BF8D3");

class LibraryClipService : public LibraryStoreFixture {
protected:
    void SetUp() override
    {
        LibraryStoreFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be tested for here before the library is opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_library = Open(PlaceholderDemoClips);
        m_store = std::make_unique<LibraryClipStore>(*m_library);
        m_guid = *LibraryClipStore::GuidFromText(m_library->ListClips()[kDemoNewsClip].guid);
        g_KXNleEInterface.SetClipStore(m_store.get());
    }
    void TearDown() override
    {
        // Clip objects are released while the clip store is still attached, and only then is the
        // pointer cleared. GoogleTest calls TearDown even after a SetUp that returned early, so
        // both calls also run without a store.
        g_KXNleEInterface.ReleaseClipObjects();
        g_KXNleEInterface.SetClipStore(nullptr);
    }

    // Returns a value, so it can only record a failure and not stop the test. Callers therefore
    // check for null before they use the clip.
    CKXNleClip* Fetch()
    {
        CKXNleClip* pClip = nullptr;
        EXPECT_EQ(S_OK, g_KXNleEInterface.GetClip(m_guid, &pClip, 1, 0, 0, 0));
        return pClip;
    }

    CString Stored(LibraryStore& library, const CString& key)
    {
        // A missing attribute comes back as "(none)", which keeps it apart from one that is stored
        // empty. The library argument decides whose view is read.
        const auto value = library.ReadAttribute(LibraryClipStore::GuidText(m_guid), key.ToUtf8());
        return value ? CString(*value) : CString(u"(none)");
    }

    // The edit module's save, step by step; the result of SaveClip.
    HRESULT SaveAsTheModuleDoes(CKXNleClip* pClip, const CString& info, const CString& log)
    {
        pClip->RefreshStatus(0);
        // A refused lock request is still closed with KXLOCK_END, and the clip object keeps its
        // old attributes.
        if (pClip->SetLockMode(KXLOCK_UPDATE, 0, 0) != S_OK) {
            pClip->SetLockMode(KXLOCK_END, 0, 0);
            return KX_E_CLIPLOCKED;
        }
        pClip->m_pResItem->SetAttriReservedString(kInfoKey, info);
        pClip->m_pResItem->SetAttriReservedString(kLogKey, log);
        // The result is kept at once, because the status refresh and the unlocking still have to
        // run after a failed save and must not replace its code.
        const HRESULT hr = g_KXNleEInterface.SaveClip(pClip, 1);
        pClip->RefreshStatus(0);
        pClip->SetLockMode(KXLOCK_END, 0, 0);
        return hr;
    }

    // Members are destroyed in reverse order, so the clip store goes before the library it refers
    // to. Keep this order.
    std::unique_ptr<LibraryStore> m_library;
    std::unique_ptr<LibraryClipStore> m_store;
    GUID m_guid{};
};

TG_ON_EVERY_STORE(LibraryClipService);

}  // namespace

TEST_P(LibraryClipService, AClipReadsAsStoredAndASaveReachesTheFile)
{
    const auto stored = m_library->ListClips()[kDemoNewsClip];
    CKXNleClip* pClip = Fetch();
    ASSERT_NE(nullptr, pClip);
    EXPECT_EQ(CString::FromUtf8(stored.name), pClip->GetName());
    EXPECT_EQ(static_cast<int>(stored.lengthFrames), pClip->GetLength());
    EXPECT_EQ(stored.audioChannels, pClip->GetAudioChannelCount(0, 0));
    CString value;
    EXPECT_EQ(0, pClip->m_pResItem->GetAttriReservedString(kInfoKey, value));
    EXPECT_EQ(CString(u"<TongGaoData/>"), value);

    // The explicit length of 6 is needed because the text holds a NUL, at which a plain literal
    // would end. It also holds a lone surrogate, so the value survives only if no step turns it
    // into strict UTF-8.
    const CString log(std::u16string(u"1\0\xD800 通稿", 6));
    EXPECT_EQ(S_OK, SaveAsTheModuleDoes(pClip, u"<TongGaoData>new</TongGaoData>", log));
    // A store opened after the save has nothing from before it, so what it returns was really
    // written to the library.
    auto other = Open();
    EXPECT_EQ(CString(u"<TongGaoData>new</TongGaoData>"), Stored(*other, kInfoKey));
    EXPECT_EQ(log, Stored(*other, kLogKey));
    EXPECT_FALSE(other->LiveLockHolder(LibraryClipStore::GuidText(m_guid))) << "the lock was given back";

    CKXNleClip* pAgain = Fetch();
    ASSERT_NE(nullptr, pAgain);
    EXPECT_EQ(0, pAgain->m_pResItem->GetAttriReservedString(kLogKey, value));
    EXPECT_EQ(log, value);
    EXPECT_EQ(S_OK, g_KXNleEInterface.m_pKXExplorerData->RefreshItem(m_guid, 1));
}

TEST_P(LibraryClipService, AnotherWorkstationsLockRefusesTheRightAndTheSave)
{
    auto otherWorkstation = Open();
    ASSERT_TRUE(otherWorkstation->AcquireLock(LibraryClipStore::GuidText(m_guid)));
    CKXNleClip* pClip = Fetch();
    ASSERT_NE(nullptr, pClip);
    EXPECT_EQ(KX_E_CLIPLOCKED, pClip->SetLockMode(KXLOCK_UPDATE, 0, 0));
    EXPECT_NE(std::string::npos, m_store->LastMessage().find("being edited")) << m_store->LastMessage();
    // Ending a request that was refused still succeeds, which is what the module's save depends on
    // when it cannot get the lock.
    EXPECT_EQ(S_OK, pClip->SetLockMode(KXLOCK_END, 0, 0));
    EXPECT_TRUE(otherWorkstation->LiveLockHolder(LibraryClipStore::GuidText(m_guid)))
        << "ending a refused request leaves the other's lock alone";

    // A save without the right is refused as well.
    pClip->m_pResItem->SetAttriReservedString(kInfoKey, u"sneaked in");
    EXPECT_EQ(KX_E_CLIPLOCKED, g_KXNleEInterface.SaveClip(pClip, 1));
    EXPECT_EQ(CString(u"<TongGaoData/>"), Stored(*otherWorkstation, kInfoKey));
}

TEST_P(LibraryClipService, AFailedSaveIsReportedAndLeavesTheOldPair)
{
    CKXNleClip* pClip = Fetch();
    ASSERT_NE(nullptr, pClip);
    const CString oldLog = Stored(*m_library, kLogKey);
    // Called after the clip is loaded and the old log is read, so only the save meets the failure.
    // Both halves are compared afterwards, because a title saved without its log would also be a
    // broken pair.
    BreakLogWrites();
    EXPECT_EQ(KX_E_SAVEFAILED, SaveAsTheModuleDoes(pClip, u"<TongGaoData>new</TongGaoData>", u"new log"));
    EXPECT_NE(std::string::npos, m_store->LastMessage().find("disk full")) << m_store->LastMessage();
    auto reader = Open();
    EXPECT_EQ(CString(u"<TongGaoData/>"), Stored(*reader, kInfoKey));
    EXPECT_EQ(oldLog, Stored(*reader, kLogKey));
}

TEST_P(LibraryClipService, TheSavedAttributesAreExactlyTheClips)
{
    const auto guid = LibraryClipStore::GuidText(m_guid);
    SKXClipInfo info;
    ASSERT_EQ(S_OK, m_store->GetClip(m_guid, info));
    // One attribute is removed and one added, to show that a save replaces the whole set: the
    // missing key must disappear from the library and not linger from the previous save.
    info.mapAttributes.erase(kLogKey);
    info.mapAttributes[u"extra"] = u"x";
    ASSERT_EQ(S_OK, m_store->SetLockMode(m_guid, KXLOCK_UPDATE));
    ASSERT_EQ(S_OK, m_store->SaveClip(info));
    EXPECT_EQ((ClipAttributes{{kBasicInfoAttributeKey, u"<TongGaoData/>"}, {"extra", u"x"}}),
              *m_library->ReadAttributes(guid));

    // The lock is still held, so the refusal comes from the key, a lone low surrogate. The count
    // of 2 afterwards shows that the failed save left the earlier set in place.
    info.mapAttributes[CString(std::u16string(1, u'\xDC00'))] = u"a key UTF-8 cannot carry";
    EXPECT_EQ(KX_E_SAVEFAILED, m_store->SaveClip(info));
    EXPECT_EQ(2u, m_library->ReadAttributes(guid)->size());
}

TEST_P(LibraryClipService, UnknownClipsAreNotFound)
{
    const GUID unknown = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    // Starts as a non-null pointer that is never followed, so the null check below proves that
    // GetClip itself cleared it.
    CKXNleClip* pClip = reinterpret_cast<CKXNleClip*>(this);
    EXPECT_EQ(KX_E_CLIPNOTFOUND, g_KXNleEInterface.GetClip(unknown, &pClip, 1, 0, 0, 0));
    EXPECT_EQ(nullptr, pClip);
    for (const DWORD mode : {KXLOCK_UPDATE, KXLOCK_END})
        EXPECT_EQ(KX_E_CLIPNOTFOUND, m_store->SetLockMode(unknown, mode));
    EXPECT_EQ(KX_E_CLIPNOTFOUND, m_store->RefreshStatus(unknown));
    EXPECT_EQ(KX_E_CLIPNOTFOUND, m_store->RefreshItem(unknown));
    // Text is written in upper case with each field padded, so 1 becomes 0001. Reading also takes
    // lower case, but the last text is one digit short and gives no GUID.
    EXPECT_EQ("12345678-0001-0002-0304-05060708090A", LibraryClipStore::GuidText(unknown));
    EXPECT_EQ(unknown, *LibraryClipStore::GuidFromText("12345678-0001-0002-0304-05060708090a"));
    EXPECT_FALSE(LibraryClipStore::GuidFromText("12345678-0001-0002-0304-05060708090"));
}

TEST_P(LibraryClipService, ACopyReadBeforeAnotherDesksSaveCannotOverwriteIt)
{
    // Two desks load the clip; the first saves a title, then the second,
    // still showing the old record, saves a log note.
    auto secondLibrary = Open();
    LibraryClipStore secondDesk(*secondLibrary);
    SKXClipInfo stale;
    ASSERT_EQ(S_OK, secondDesk.GetClip(m_guid, stale));

    CKXNleClip* pClip = Fetch();
    ASSERT_NE(nullptr, pClip);
    ASSERT_EQ(S_OK,
              SaveAsTheModuleDoes(pClip, u"<TongGaoData>desk 1 title</TongGaoData>", Stored(*m_library, kLogKey)));

    stale.mapAttributes[kLogKey] = u"desk 2 note";
    // Nobody holds the lock by now, as the first desk gave it back. The refusal comes from the
    // second desk having read an older state.
    EXPECT_EQ(KX_E_CLIPLOCKED, secondDesk.SetLockMode(m_guid, KXLOCK_UPDATE));
    EXPECT_NE(std::string::npos, secondDesk.LastMessage().find("saved elsewhere since this workstation read it"))
        << secondDesk.LastMessage();
    EXPECT_EQ(KX_E_CLIPLOCKED, secondDesk.SaveClip(stale)) << "nor without asking for the right";
    EXPECT_EQ(CString(u"<TongGaoData>desk 1 title</TongGaoData>"), Stored(*secondLibrary, kInfoKey));
    EXPECT_NE(CString(u"desk 2 note"), Stored(*secondLibrary, kLogKey));

    // Reloaded, the second desk may save, and the first desk's copy is now the stale one.
    SKXClipInfo fresh;
    // Reading the clip again is what brings the second desk up to date; the lock request that was
    // refused above now succeeds.
    ASSERT_EQ(S_OK, secondDesk.GetClip(m_guid, fresh));
    fresh.mapAttributes[kLogKey] = u"desk 2 note";
    ASSERT_EQ(S_OK, secondDesk.SetLockMode(m_guid, KXLOCK_UPDATE));
    EXPECT_EQ(S_OK, secondDesk.SaveClip(fresh));
    EXPECT_EQ(S_OK, secondDesk.SetLockMode(m_guid, KXLOCK_END));
    // The first desk's own save did not make its copy stale, but the second desk's did. If this
    // were let through, the empty log would wipe out the second desk's note.
    EXPECT_EQ(KX_E_CLIPLOCKED, SaveAsTheModuleDoes(pClip, u"<TongGaoData>desk 1 again</TongGaoData>", u""));
    EXPECT_EQ(CString(u"desk 2 note"), Stored(*m_library, kLogKey));
    EXPECT_EQ(CString(u"<TongGaoData>desk 1 title</TongGaoData>"), Stored(*m_library, kInfoKey));
}
