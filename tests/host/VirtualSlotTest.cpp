// The host classes whose virtual operations a module calls by slot keep
// them in the order the module expects. Under the Itanium C++ ABI a pointer
// to a virtual member function holds 1 + the byte offset of its slot in the
// virtual table, which gives each operation's slot index.

#include <gtest/gtest.h>

#include <cstring>

#include "host/KXNleClip.h"
#include "host/KXTimeEdit.h"

namespace {

template <class PMF>
long VirtualSlot(PMF pmf)
{
    static_assert(sizeof(PMF) == 2 * sizeof(void*));
    ptrdiff_t raw = 0;
    std::memcpy(&raw, &pmf, sizeof raw);
    EXPECT_EQ(raw % static_cast<ptrdiff_t>(sizeof(void*)), 1) << "not a virtual function";
    return static_cast<long>((raw - 1) / static_cast<ptrdiff_t>(sizeof(void*)));
}

using NLE_KXIMPORTCLASS::CKXNleClip;
using ns_KXExWndCtrl::CKXTimeEdit;

TEST(VirtualSlots, ClipLockAndStatusFollowItsFirstVirtual)
{
    // The first virtual is the destructor, which takes two slots (complete
    // and deleting destructor).
    EXPECT_EQ(VirtualSlot(&CKXNleClip::SetLockMode), 2);
    EXPECT_EQ(VirtualSlot(&CKXNleClip::RefreshStatus), 3);
}

// A module reads the resource item straight after the clip's virtual table
// pointer, so it must be the first data member.
TEST(VirtualSlots, ClipResourceItemIsTheFirstDataMember)
{
    const CKXNleClip clip(nullptr, NLE_KXIMPORTCLASS::SKXClipInfo{});
    const char* pClip = reinterpret_cast<const char*>(&clip);
    const char* pMember = reinterpret_cast<const char*>(&clip.m_pResItem);
    EXPECT_EQ(pMember - pClip, static_cast<ptrdiff_t>(sizeof(void*)));
    CKXResItemEx* pFirst = nullptr;
    std::memcpy(&pFirst, pClip + sizeof(void*), sizeof pFirst);
    EXPECT_EQ(pFirst, clip.m_pResItem);
    EXPECT_NE(pFirst, nullptr);
}

TEST(VirtualSlots, TimeEditOwnVirtualsComeInOrderAfterTheWindows)
{
    long nCreate = VirtualSlot(&CKXTimeEdit::CreateTimeEdit);
    EXPECT_GT(nCreate, VirtualSlot(&CWnd::DoDataExchange));
    EXPECT_GT(nCreate, VirtualSlot(&CWnd::WindowProc));
    EXPECT_EQ(VirtualSlot(&CKXTimeEdit::SetTimeEditStyle), nCreate + 1);
    EXPECT_EQ(VirtualSlot(&CKXTimeEdit::SetCurrentTime), nCreate + 2);
    EXPECT_EQ(VirtualSlot(&CKXTimeEdit::GetCurrentTimeText), nCreate + 3);
    EXPECT_EQ(VirtualSlot(&CKXTimeEdit::GetCurrentTimeValue), nCreate + 4);
}

}  // namespace
