/*
 * Checks the exported functions that construct and destroy the two trim dialogs in memory the
 * caller provides. Each test constructs a dialog in raw storage, checks its defaults, makes its
 * members hold data and destroys it without freeing the storage.
 */
#include "logkeeper/StoryBoardTrimExports.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

namespace {

template <class T>
struct Storage {
    // Raw bytes with the alignment of T; no constructor or destructor of T runs unless an exported
    // function calls it.
    alignas(T) unsigned char bytes[sizeof(T)];
};

TEST(StoryBoardTrimExports, TwoFrameTrimIsMadeWithDefaultsAndDestroyedInPlace)
{
    auto storage = std::make_unique<Storage<CKXStoryBoardTwoFrameTrim>>();
    CKXStoryBoardTwoFrameTrim* p = KXStoryBoardTwoFrameTrimDefaultConstruct(storage->bytes);
    ASSERT_EQ(static_cast<void*>(p), static_cast<void*>(storage->bytes));
    EXPECT_EQ(p->m_nTrimMode, 0);
    EXPECT_EQ(p->GetSafeHwnd(), nullptr);
    EXPECT_TRUE(p->IsKindOf(RUNTIME_CLASS(ns_KXCommCtrl::CKXDialog)));
    // Storage the destructor must give back (the leak checker watches it).
    for (DWORD i = 0; i < 100; ++i)
        p->m_arrFrames.Add(i);
    p->m_editFrame2.SetValue(7);
    KXStoryBoardTwoFrameTrimDestruct(p);
}

TEST(StoryBoardTrimExports, FourFrameTrimIsMadeWithDefaultsAndDestroyedInPlace)
{
    auto storage = std::make_unique<Storage<CKXStoryBoardFourFrameTrim>>();
    CKXStoryBoardFourFrameTrim* p = KXStoryBoardFourFrameTrimDefaultConstruct(storage->bytes);
    ASSERT_EQ(static_cast<void*>(p), static_cast<void*>(storage->bytes));
    EXPECT_EQ(p->m_nTrimMode, 0);
    EXPECT_EQ(p->GetSafeHwnd(), nullptr);
    for (DWORD i = 0; i < 100; ++i)
        p->m_arrFrames.Add(i);
    p->m_editFrame5.SetValue(3);
    KXStoryBoardFourFrameTrimDestruct(p);
    // The storage may take another object after the destructor ran.
    p = KXStoryBoardFourFrameTrimDefaultConstruct(storage->bytes);
    // The first object held 100 frames in the same bytes, so a size of 0 shows that the
    // constructor set the array up afresh.
    EXPECT_EQ(p->m_arrFrames.GetSize(), 0);
    KXStoryBoardFourFrameTrimDestruct(p);
}

}  // namespace
