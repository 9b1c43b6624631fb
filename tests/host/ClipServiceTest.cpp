/*
 * Checks the clip service behind g_KXNleEInterface against the store that RecordingHost fills. A
 * clip goes into the store with AddClip, comes back as an object through GetClip or FetchClip, and
 * has its attributes changed on that object's m_pResItem. Such a change reaches the store only
 * through SaveClip, and only while the object holds the update lock. The tests follow that path,
 * then break it at single steps with failures and refusals ordered from the host. The service is
 * global, so a test that swaps its store has to put the old one back.
 */
#include <gtest/gtest.h>

#include "host/KXNleEInterface.h"
#include "testhost/RecordingHost.h"

namespace {

using namespace NLE_KXIMPORTCLASS;
using testhost::MakeGuid;
using Texts = std::vector<std::string>;

// CallsAreRecordedInOrder repeats this text inside an expected call name, so the two must change
// together.
const CString kLogKey = u"9F3EABF9-D67A-4B89-9678-416DE39BF8D3";

// Google Test builds a new fixture for each test, so clips, ordered failures and recorded calls
// start afresh with the host.
class ClipService : public ::testing::Test {
protected:
    testhost::RecordingHost host;
};

TEST_F(ClipService, GetClipGivesTheStoredClip)
{
    GUID guid = host.AddClip({.guid = MakeGuid(7),
                              .name = u"news",
                              .audioChannels = 4,
                              .classes = KXCLIP_CLASS_AUDIO,
                              .attributes = {{kLogKey, u"1:0:"}}});
    CKXNleClip* pClip = nullptr;
    ASSERT_EQ(g_KXNleEInterface.GetClip(guid, &pClip, 1, 0, 0, 0), S_OK);
    ASSERT_NE(pClip, nullptr);
    ASSERT_NE(pClip->m_pResItem, nullptr);
    EXPECT_EQ(pClip->GetGUID(), guid);
    EXPECT_EQ(pClip->GetName(), CString(u"news"));
    EXPECT_EQ(pClip->GetAudioChannelCount(0, 0), 4u);

    // The clip is audio only, so the video question is answered with false and the audio one with
    // true. dwClasses is compared after the second call, when it holds the class that was found.
    DWORD dwClasses = 0;
    EXPECT_FALSE(
        pClip->IsClipInclude(KXCLIP_CLASS_VIDEO, KX_VIDEOSTANDARD_PAL_25_1, dwClasses, KX_SPECIAL_MEDIATYPE_NONE, 0));
    EXPECT_TRUE(
        pClip->IsClipInclude(KXCLIP_CLASS_AUDIO, KX_VIDEOSTANDARD_PAL_25_1, dwClasses, KX_SPECIAL_MEDIATYPE_NONE, 0));
    EXPECT_EQ(dwClasses, static_cast<DWORD>(KXCLIP_CLASS_AUDIO));

    CString value;
    // The attribute getter answers 0 for success. For a key the clip lacks it answers something
    // else and leaves the caller's string as it was, so a default put there beforehand survives.
    EXPECT_EQ(pClip->m_pResItem->GetAttriReservedString(kLogKey, value), 0);
    EXPECT_EQ(value, CString(u"1:0:"));
    CString untouched(u"keep");
    EXPECT_NE(pClip->m_pResItem->GetAttriReservedString(u"no such key", untouched), 0);
    EXPECT_EQ(untouched, CString(u"keep"));
}

TEST_F(ClipService, UnknownClipOrFailureGivesNoClip)
{
    // The pointer starts out non-null and is never followed; finding null afterwards proves that
    // GetClip cleared it on failure.
    CKXNleClip* pClip = reinterpret_cast<CKXNleClip*>(&host);
    EXPECT_NE(g_KXNleEInterface.GetClip(MakeGuid(99), &pClip, 1, 0, 0, 0), S_OK);
    EXPECT_EQ(pClip, nullptr);

    GUID guid = host.AddClip({});
    // The last argument is the number of calls that fail. With 1, the GetClip below fails and the
    // FetchClip after it succeeds, which shows that the clip is still in the store.
    host.FailCall(KXCALL_GETCLIP, E_FAIL, 1);
    EXPECT_EQ(g_KXNleEInterface.GetClip(guid, &pClip, 1, 0, 0, 0), E_FAIL);
    EXPECT_EQ(pClip, nullptr);
    EXPECT_NE(host.FetchClip(guid), nullptr);
    EXPECT_EQ(g_KXNleEInterface.GetClip(guid, nullptr, 1, 0, 0, 0), E_POINTER);
}

// The service's answer for a clip it cannot give right now: success, and no clip. Only the
// number of calls asked for are answered so; the next one gives the clip again.
TEST_F(ClipService, NoClipSeamAnswersSuccessWithoutAClip)
{
    GUID guid = host.AddClip({});
    host.GiveNoClip(1);
    CKXNleClip* pClip = reinterpret_cast<CKXNleClip*>(&host);
    // S_OK alone does not promise a clip, so a caller has to test the pointer as well before using
    // it.
    EXPECT_EQ(g_KXNleEInterface.GetClip(guid, &pClip, 1, 0, 0, 0), S_OK);
    EXPECT_EQ(pClip, nullptr);
    EXPECT_EQ(g_KXNleEInterface.GetClip(guid, &pClip, 1, 0, 0, 0), S_OK);
    ASSERT_NE(pClip, nullptr);
    EXPECT_EQ(pClip->GetGUID(), guid);
}

// The order is set, lock, save. After the set the value lives on the fetched object alone, and the
// store still has no such attribute; it appears there once SaveClip has run under the lock.
TEST_F(ClipService, SaveStoresTheAttributesSetOnTheItem)
{
    GUID guid = host.AddClip({});
    CKXNleClip* pClip = host.FetchClip(guid);
    EXPECT_EQ(pClip->m_pResItem->SetAttriReservedString(kLogKey, u"4:0:0:0:0:"), 0);
    EXPECT_FALSE(host.StoredAttribute(guid, kLogKey).has_value());
    ASSERT_EQ(pClip->SetLockMode(KXLOCK_UPDATE, 0, 0), S_OK);
    EXPECT_EQ(g_KXNleEInterface.SaveClip(pClip, 1), S_OK);
    EXPECT_EQ(host.StoredAttribute(guid, kLogKey), CString(u"4:0:0:0:0:"));
}

// Two ways to lack the right: never having locked, and having locked and then ended the lock. Both
// give KX_E_CLIPLOCKED, and the store keeps "old" although the object already carries "new".
TEST_F(ClipService, SaveWithoutTheRightToUpdateIsRefused)
{
    GUID guid = host.AddClip({.attributes = {{kLogKey, u"old"}}});
    CKXNleClip* pClip = host.FetchClip(guid);
    pClip->m_pResItem->SetAttriReservedString(kLogKey, u"new");
    EXPECT_EQ(g_KXNleEInterface.SaveClip(pClip, 1), KX_E_CLIPLOCKED);
    pClip->SetLockMode(KXLOCK_UPDATE, 0, 0);
    pClip->SetLockMode(KXLOCK_END, 0, 0);
    EXPECT_EQ(g_KXNleEInterface.SaveClip(pClip, 1), KX_E_CLIPLOCKED);
    EXPECT_EQ(host.StoredAttribute(guid, kLogKey), CString(u"old"));
}

TEST_F(ClipService, FailedWritesAndSavesChangeNothing)
{
    GUID guid = host.AddClip({.attributes = {{kLogKey, u"old"}}});
    CKXNleClip* pClip = host.FetchClip(guid);
    // A single failing call: this write is refused and the item keeps "old", while the same write
    // further down goes through and leaves something for the failing save to lose.
    host.FailCall(KXCALL_SETATTRIBUTE, E_FAIL, 1);
    EXPECT_NE(pClip->m_pResItem->SetAttriReservedString(kLogKey, u"new"), 0);
    CString value;
    pClip->m_pResItem->GetAttriReservedString(kLogKey, value);
    EXPECT_EQ(value, CString(u"old"));

    pClip->m_pResItem->SetAttriReservedString(kLogKey, u"new");
    pClip->SetLockMode(KXLOCK_UPDATE, 0, 0);
    // The lock is held here, so the refusal comes from the ordered failure and not from a missing
    // right.
    host.FailCall(KXCALL_SAVECLIP, KX_E_SAVEFAILED, 1);
    EXPECT_EQ(g_KXNleEInterface.SaveClip(pClip, 1), KX_E_SAVEFAILED);
    EXPECT_EQ(host.StoredAttribute(guid, kLogKey), CString(u"old"));
    EXPECT_EQ(g_KXNleEInterface.SaveClip(nullptr, 1), E_POINTER);
}

// A refusal is tied to one clip: the free clip locks and unlocks while the taken one answers with
// the ordered code and stays unlocked in the store.
TEST_F(ClipService, LockIsGrantedOrRefused)
{
    GUID free = host.AddClip({.guid = MakeGuid(1)});
    GUID taken = host.AddClip({.guid = MakeGuid(2)});
    host.RefuseLock(taken, KX_E_CLIPLOCKED);
    CKXNleClip* pFree = host.FetchClip(free);
    CKXNleClip* pTaken = host.FetchClip(taken);

    EXPECT_EQ(pFree->SetLockMode(KXLOCK_UPDATE, 0, 0), S_OK);
    EXPECT_TRUE(host.Store().IsLocked(free));
    EXPECT_EQ(pFree->SetLockMode(KXLOCK_END, 0, 0), S_OK);
    EXPECT_FALSE(host.Store().IsLocked(free));

    EXPECT_EQ(pTaken->SetLockMode(KXLOCK_UPDATE, 0, 0), KX_E_CLIPLOCKED);
    EXPECT_FALSE(host.Store().IsLocked(taken));
    // Ordering S_OK lifts the refusal, and the same object can then take the lock without being
    // fetched again.
    host.RefuseLock(taken, S_OK);
    EXPECT_EQ(pTaken->SetLockMode(KXLOCK_UPDATE, 0, 0), S_OK);
}

TEST_F(ClipService, CallsAreRecordedInOrder)
{
    GUID guid = host.AddClip({});
    // This fetch accounts for the "GetClip" that opens the expected list; AddClip leaves no entry.
    CKXNleClip* pClip = host.FetchClip(guid);
    pClip->RefreshStatus(0);
    pClip->SetLockMode(4, 0, 0);
    pClip->m_pResItem->SetAttriReservedString(kLogKey, u"x");
    g_KXNleEInterface.SaveClip(pClip, 1);
    pClip->SetLockMode(1, 0, 0);
    CKXNleEInterface::m_pKXExplorerData->RefreshItem(guid, 1);
    EXPECT_EQ(host.CallTexts(), (Texts{"GetClip", "RefreshStatus", "SetLockMode(4)",
                                       "SetAttriReservedString(9F3EABF9-D67A-4B89-9678-416DE39BF8D3)", "SaveClip",
                                       "SetLockMode(1)", "RefreshItem"}));
    // The attribute call is made on the item and RefreshItem on the explorer data, yet both
    // records carry the clip's GUID too.
    for (const SKXHostCall& call : host.Calls())
        EXPECT_EQ(call.guidClip, guid);
}

// A refresh fetches a second object while the first is still in use: both
// stay valid, each keeps its own attributes, and a save through the first
// stores the first's.
TEST_F(ClipService, TwoObjectsOfOneClipStayValid)
{
    GUID guid = host.AddClip({.attributes = {{kLogKey, u"stored"}}});
    CKXNleClip* pFirst = host.FetchClip(guid);
    pFirst->m_pResItem->SetAttriReservedString(kLogKey, u"edited");
    ASSERT_EQ(CKXNleEInterface::m_pKXExplorerData->RefreshItem(pFirst->GetGUID(), 1), S_OK);
    CKXNleClip* pSecond = host.FetchClip(guid);
    // A fetch after the refresh gives a new object, not the first one again. That is why "edited"
    // on the first cannot show through the second, which reads "stored".
    ASSERT_NE(pSecond, pFirst);
    pFirst->SetLockMode(KXLOCK_UPDATE, 0, 0);

    CString value;
    pSecond->m_pResItem->GetAttriReservedString(kLogKey, value);
    EXPECT_EQ(value, CString(u"stored"));
    EXPECT_EQ(g_KXNleEInterface.SaveClip(pFirst, 1), S_OK);
    EXPECT_EQ(host.StoredAttribute(guid, kLogKey), CString(u"edited"));
    EXPECT_EQ(pFirst->GetGUID(), guid);
    EXPECT_EQ(g_KXNleEInterface.GetClipObjectCount(), 2);
}

// Counts before it forwards, so a save that the base store turned down would be counted as well.
class CountingStore : public CKXMemoryClipStore {
public:
    HRESULT SaveClip(const SKXClipInfo& info) override
    {
        ++nSaves;
        return CKXMemoryClipStore::SaveClip(info);
    }
    int nSaves = 0;
};

TEST_F(ClipService, AnotherStoreCanBePluggedIn)
{
    CountingStore store;
    SKXClipInfo info;
    info.guidClip = MakeGuid(42);
    store.AddClip(info);
    g_KXNleEInterface.SetClipStore(&store);
    CKXNleClip* pClip = host.FetchClip(info.guidClip);
    ASSERT_NE(pClip, nullptr);
    pClip->SetLockMode(KXLOCK_UPDATE, 0, 0);
    EXPECT_EQ(g_KXNleEInterface.SaveClip(pClip, 1), S_OK);
    EXPECT_EQ(store.nSaves, 1);
    // The lock went to the plugged-in store too, not just the save.
    EXPECT_TRUE(store.IsLocked(info.guidClip));
    // The store is a local of this test while the service is global, so it must be taken out
    // before the function returns. Null puts the service's own memory store back.
    g_KXNleEInterface.SetClipStore(nullptr);
    EXPECT_EQ(g_KXNleEInterface.GetClipStore(), &g_KXNleEInterface.GetMemoryStore());
}

}  // namespace
