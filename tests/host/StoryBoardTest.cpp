/*
 * Checks how the storyboard frame records the messages sent to it and how an added clip changes
 * the play range. A RecordingHost activates the frame, which is then reached through the shared
 * global pointer, as a module would do it. The second test covers a frame that has no storyboard
 * data.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/KXCommonFun.h"
#include "host/KXStoryBoardMainFrame.h"
#include "testhost/RecordingHost.h"

namespace {

TEST(StoryBoard, FrameRecordsBothMessagesWithACopyOfTheRecord)
{
    testhost::RecordingHost host;
    CKXStoryBoardMainFrame& frame = host.ActivateStoryBoard(true, 0, 1500);
    ASSERT_EQ(NLE_KXCOMMONFUN::g_pActivateStoryFrame, &frame);
    auto* pData =
        static_cast<CKXStoryBoardMainFrame*>(NLE_KXCOMMONFUN::g_pActivateStoryFrame)->GetActivateStoryBoardData();
    ASSERT_NE(pData, nullptr);
    // Starting at -1 shows that both outputs are really written.
    int nMin = -1, nMax = -1;
    pData->GetPlayMinMax(nMin, nMax, 0, 0);
    EXPECT_EQ(nMin, 0);
    EXPECT_EQ(nMax, 1500);

    NLE_KXCOMMONFUN::g_pActivateStoryFrame->SendMessage(KXSTORYBOARD_SETPLAYEND, nMax, 1);
    {
        SSTORYBOARDCLIP rec;
        std::memset(&rec, 0, sizeof rec);
        rec.guidClip = testhost::MakeGuid(5);
        rec.nInPoint = 0;
        rec.nOutPoint = 100;
        rec.dwTrackType = 2;
        // Slots start at -1 and slot 0 is then set, so the checks below can tell a copied slot
        // array from a zeroed one.
        for (int& slot : rec.nTrackSlot)
            slot = -1;
        rec.nTrackSlot[0] = 0;
        ::SendMessage(NLE_KXCOMMONFUN::g_pActivateStoryFrame->m_hWnd, KXSTORYBOARD_ADDCLIP,
                      reinterpret_cast<WPARAM>(&rec), 0);
        std::memset(&rec, 0xCD, sizeof rec);  // the sender's record is gone after the call
    }
    const auto& messages = frame.GetMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].nMessage, static_cast<UINT>(KXSTORYBOARD_SETPLAYEND));
    EXPECT_EQ(messages[0].wParam, 1500u);
    EXPECT_EQ(messages[0].lParam, 1);
    EXPECT_FALSE(messages[0].bHasRecord);
    ASSERT_TRUE(messages[1].bHasRecord);
    EXPECT_EQ(messages[1].record.guidClip, testhost::MakeGuid(5));
    EXPECT_EQ(messages[1].record.nOutPoint, 100);
    EXPECT_EQ(messages[1].record.nTrackSlot[0], 0);
    EXPECT_EQ(messages[1].record.nTrackSlot[1], -1);

    ASSERT_EQ(pData->GetClips().size(), 1u);
    pData->GetPlayMinMax(nMin, nMax, 0, 0);
    // The clip runs from 0 to 100, so the play end grows from 1500 to 1600.
    EXPECT_EQ(nMax, 1600);
}

TEST(StoryBoard, FrameWithoutStoryBoardHasNoData)
{
    testhost::RecordingHost host;
    CKXStoryBoardMainFrame& frame = host.ActivateStoryBoard(false);
    EXPECT_EQ(frame.GetActivateStoryBoardData(), nullptr);
    // A null record pointer is tolerated: the message is still logged, but without a record.
    frame.SendMessage(KXSTORYBOARD_ADDCLIP, 0, 0);
    ASSERT_EQ(frame.GetMessages().size(), 1u);
    EXPECT_FALSE(frame.GetMessages()[0].bHasRecord);
    host.DeactivateStoryBoard();
    EXPECT_EQ(NLE_KXCOMMONFUN::g_pActivateStoryFrame, nullptr);
}

}  // namespace
