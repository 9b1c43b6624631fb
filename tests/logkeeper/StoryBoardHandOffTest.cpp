/*
 * Checks what the page's add-to-storyboard button does, seen from the host side. LoadClip puts a
 * clip with three entries on the page and clears the host's records; a test then activates a
 * storyboard, clicks the button and reads the recorded boxes, media queries and frame messages.
 * The tests pin the order of the command's checks: the active frame, its storyboard, the
 * selection, then the in and out points. A full hand-off sends message 0x465 with the play end and
 * then 0x46E with the clip record.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "LogPageFixture.h"
#include "host/KXCommonFun.h"
#include "host/KXPlugInData.h"
#include "host/KXStoryBoardClip.h"

namespace logpagetest {
namespace {

using namespace NLE_KXIMPORTCLASS;
using VS = std::vector<std::string>;

// Expected box text when the active frame has no storyboard yet.
const char* const kCreateStoryBoard = "需要先创建故事板";
// Expected box text when there is a storyboard but no selected row.
const char* const kSelectEntry = "请选中需要添加到故事板的条目";

// Adds the clip setup and the shared checks to the page fixture. The host's records build up until
// they are cleared, so a test that clicks more than once clears them between rounds.
class StoryBoardHandOff : public LogPageTest {
protected:
    // A clip with entries (0, 100), (-1, 50) and (300, 200), loaded; row 0 selected.
    CKXNleClip* LoadClip(DWORD audioChannels = 2, DWORD classes = KXCLIP_CLASS_VIDEO | KXCLIP_CLASS_AUDIO)
    {
        testhost::ClipSpec clipSpec;
        // A fixed id lets a test compare the id in the sent record with a known value.
        clipSpec.guid = testhost::MakeGuid(42);
        clipSpec.audioChannels = audioChannels;
        clipSpec.classes = classes;
        CLogDataArray entries;
        for (auto [in, out] : {std::pair{0, 100}, std::pair{-1, 50}, std::pair{300, 200}}) {
            SLOGDATA e;
            e.nInPoint = in;
            e.nOutPoint = out;
            e.strSoundBite = u"bite";
            e.strLogNote = u"note";
            entries.Add(e);
        }
        // The attribute is written with 25-frame timecodes whatever the current standard is. The
        // in point -1 survives this: as an unsigned count its text is 47721:51:31:20, which reads
        // back as -1.
        clipSpec.attributes[KXLOG_ATTRIBUTE_KEY] = FormatLogString(entries, KX_VIDEOSTANDARD_PAL_25_1);
        CKXNleClip* pClip = AddAndFetch(clipSpec);
        Dlg().LoadFromClip(pClip);
        // Drops whatever adding and loading the clip recorded, so that later checks see only what
        // the click caused.
        m_host.ClearCalls();
        m_host.ClearBoxes();
        return pClip;
    }

    const std::vector<SKXStoryBoardMessage>& Sent() { return m_host.StoryBoard().GetMessages(); }

    // Returns the record of a full hand-off. It belongs to the recorded message, so use the
    // reference before the messages are cleared or another one arrives.
    const SSTORYBOARDCLIP& SentRecord()
    {
        // A full hand-off is exactly two messages with the record in the last one; a refused entry
        // leaves just the play end message.
        EXPECT_EQ(Sent().size(), 2u);
        EXPECT_TRUE(Sent().back().bHasRecord);
        return Sent().back().record;
    }

    // Expects exactly one box since the last clearing and compares all its recorded settings, not
    // just the text. The text is compared as UTF-8.
    void ExpectBox(const char* text)
    {
        ASSERT_EQ(m_host.Boxes().size(), 1u);
        const SKXMessageBox box = m_host.Boxes()[0];
        EXPECT_EQ(box.strText.ToUtf8(), text);
        EXPECT_EQ(box.enumFunction, KXMSGBOX_KXMESSAGEBOX);
        EXPECT_EQ(box.strCaption, CString(u""));
        EXPECT_EQ(box.nType, 0u);
        EXPECT_EQ(box.nExtra, 5000u);
    }

    // The page's own state after the command.
    void ExpectPageUnchanged(int nSel)
    {
        EXPECT_EQ(List().GetItemCount(), 3);
        EXPECT_EQ(Dlg().GetLogData().GetSize(), 3);
        EXPECT_EQ(List().GetCurSel(), nSel);
        // All three entries have the same sound bite, so this check holds whichever row is
        // selected.
        EXPECT_EQ(Box(IDC_EDIT_SOUNDBITE), CString(u"bite"));
    }
};

// The record's byte offsets with 4-byte pointers; every field after the clip
// pointer moves by the pointer's extra width, so the same layout is checked
// in this build whatever its pointer width.
constexpr size_t Shifted(size_t nOffset32)
{
    // With 8-byte pointers the shift is 4, so offset 12 becomes 16 and the record size 108 becomes
    // 112.
    return nOffset32 + (sizeof(void*) - 4);
}
// The first three fields, up to the pointer itself, lie before the extra width and so are not
// shifted.
static_assert(offsetof(SSTORYBOARDCLIP, dwReserved0) == 0);
static_assert(offsetof(SSTORYBOARDCLIP, dwReserved4) == 4);
static_assert(offsetof(SSTORYBOARDCLIP, pClip) == 8);
static_assert(offsetof(SSTORYBOARDCLIP, guidClip) == Shifted(12));
static_assert(offsetof(SSTORYBOARDCLIP, dwReserved28) == Shifted(28));
static_assert(offsetof(SSTORYBOARDCLIP, nInPoint) == Shifted(32));
static_assert(offsetof(SSTORYBOARDCLIP, nOutPoint) == Shifted(36));
static_assert(offsetof(SSTORYBOARDCLIP, dwReserved40) == Shifted(40));
static_assert(offsetof(SSTORYBOARDCLIP, dwReserved44) == Shifted(44));
static_assert(offsetof(SSTORYBOARDCLIP, dwReserved48) == Shifted(48));
static_assert(offsetof(SSTORYBOARDCLIP, dwTrackType) == Shifted(52));
// The slots run from 56 to 92, which is 36 bytes or nine 4-byte values: index 0 for video and 1 to
// 8 for audio.
static_assert(offsetof(SSTORYBOARDCLIP, nTrackSlot) == Shifted(56));
static_assert(offsetof(SSTORYBOARDCLIP, dwTrackFlag) == Shifted(92));
static_assert(offsetof(SSTORYBOARDCLIP, dwReserved96) == Shifted(96));
static_assert(offsetof(SSTORYBOARDCLIP, dwReserved100) == Shifted(100));
static_assert(offsetof(SSTORYBOARDCLIP, nStoryBoardAddMode) == Shifted(104));
static_assert(sizeof(SSTORYBOARDCLIP) == Shifted(108));

TEST_F(StoryBoardHandOff, NoActiveFrameDoesNothing)
{
    LoadClip();
    // States the starting point the test relies on: nothing has activated a frame yet.
    ASSERT_EQ(NLE_KXCOMMONFUN::g_pActivateStoryFrame, nullptr);
    ASSERT_TRUE(Click(IDC_BTN_ADDTOSTORYBOARD));
    EXPECT_TRUE(m_host.Boxes().empty());
    EXPECT_TRUE(Sent().empty());
    // Not even a media query is made, so the frame check comes before any work on the clip.
    EXPECT_TRUE(m_host.CallTexts({}).empty());
    ExpectPageUnchanged(0);
}

// A skinned frame of the host that is no storyboard frame; it keeps every
// application message it gets.
class COtherFrame : public ns_KXCommCtrl::CKXFrameWnd {
public:
    std::vector<UINT> m_arrUserMessages;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Window creation and painting send messages below WM_USER (0x400). Both storyboard
        // messages, 0x465 and 0x46E, lie above it and would be kept.
        if (message >= WM_USER)
            m_arrUserMessages.push_back(message);
        return ns_KXCommCtrl::CKXFrameWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(StoryBoardHandOff, AnActiveFrameThatIsNoStoryBoardFrameGetsNothing)
{
    LoadClip();
    COtherFrame other;
    // The frame gets a real window, so that a message sent to it by mistake would arrive and be
    // recorded.
    ASSERT_TRUE(other.Create(nullptr, u"other"));
    // The global points to a local object here, so it must not stay set after this test.
    NLE_KXCOMMONFUN::g_pActivateStoryFrame = &other;
    // Runs with and without a selection: the wrong kind of frame must silence the command before
    // it could ask for an entry.
    for (int nSel : {0, -1}) {
        SCOPED_TRACE(nSel);
        List().SetCurSel(nSel, 1);
        ASSERT_TRUE(Click(IDC_BTN_ADDTOSTORYBOARD));
        EXPECT_TRUE(m_host.Boxes().empty());
        EXPECT_TRUE(other.m_arrUserMessages.empty());
        EXPECT_TRUE(m_host.CallTexts({}).empty());
    }
    m_host.DeactivateStoryBoard();
    // The last round left no row selected, so row 0 is chosen again for the page check.
    List().SetCurSel(0, 1);
    ExpectPageUnchanged(0);
}

TEST_F(StoryBoardHandOff, FrameWithoutStoryBoardAsksForOneEvenWithoutASelection)
{
    LoadClip();
    // The frame is active but holds no storyboard. The same box must appear for both selections,
    // which shows that this check comes before the selection check.
    m_host.ActivateStoryBoard(false);
    for (int nSel : {0, -1}) {
        SCOPED_TRACE(nSel);
        // ExpectBox wants exactly one box, so the one from the previous round must go.
        m_host.ClearBoxes();
        List().SetCurSel(nSel, 1);
        ASSERT_TRUE(Click(IDC_BTN_ADDTOSTORYBOARD));
        ExpectBox(kCreateStoryBoard);
        EXPECT_TRUE(Sent().empty());
    }
}

TEST_F(StoryBoardHandOff, NoSelectionAsksForAnEntry)
{
    LoadClip();
    m_host.ActivateStoryBoard(true, 0, 500);
    List().SetCurSel(-1, 1);
    ASSERT_TRUE(Click(IDC_BTN_ADDTOSTORYBOARD));
    ExpectBox(kSelectEntry);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(StoryBoardHandOff, NoEntriesAndNoSelectionAsksForAnEntry)
{
    // A default clip spec carries no log attribute, so the list is empty and has no row to select.
    Dlg().LoadFromClip(AddAndFetch({}));
    m_host.ActivateStoryBoard(true, 0, 500);
    ASSERT_TRUE(Click(IDC_BTN_ADDTOSTORYBOARD));
    ExpectBox(kSelectEntry);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(StoryBoardHandOff, EntryInZeroOutHundredIsSentWithEveryField)
{
    CKXNleClip* pClip = LoadClip();
    m_host.ActivateStoryBoard(true, 10, 500);
    // An arbitrary value that must turn up unchanged in the last field of the record.
    NLE_KXCOMMONFUN::g_Kx_TotalSetData.nStoryBoardAddMode = 7;
    ASSERT_TRUE(Click(IDC_BTN_ADDTOSTORYBOARD));
    EXPECT_TRUE(m_host.Boxes().empty());

    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[0].nMessage, 0x465u);
    // The play end is the 500 given to ActivateStoryBoard above.
    EXPECT_EQ(Sent()[0].wParam, 500u);
    EXPECT_EQ(Sent()[0].lParam, 1);
    EXPECT_EQ(Sent()[1].nMessage, 0x46Eu);
    // This value differs from run to run, so it is only checked to be set; the contents are
    // checked through the recorded copy.
    EXPECT_NE(Sent()[1].wParam, 0u);
    EXPECT_EQ(Sent()[1].lParam, 0);

    const SSTORYBOARDCLIP& r = SentRecord();
    EXPECT_EQ(r.dwReserved0, 0u);
    EXPECT_EQ(r.dwReserved4, 0u);
    EXPECT_EQ(r.pClip, pClip);
    EXPECT_EQ(r.guidClip, testhost::MakeGuid(42));
    EXPECT_EQ(r.dwReserved28, 0u);
    EXPECT_EQ(r.nInPoint, 0);
    EXPECT_EQ(r.nOutPoint, 100);
    EXPECT_EQ(r.dwReserved40, 0u);
    EXPECT_EQ(r.dwReserved44, 0u);
    EXPECT_EQ(r.dwReserved48, 0u);
    EXPECT_EQ(r.dwTrackType, 2u);
    // Slot 0 is the video slot. The clip's two audio channels take slots 1 and 2 with the
    // zero-based numbers 0 and 1, and -1 marks the unused slots.
    EXPECT_EQ(r.nTrackSlot[0], 0);
    EXPECT_EQ(r.nTrackSlot[1], 0);
    EXPECT_EQ(r.nTrackSlot[2], 1);
    for (int k = 3; k <= 8; ++k)
        EXPECT_EQ(r.nTrackSlot[k], -1) << k;
    EXPECT_EQ(r.dwTrackFlag, 1u);
    EXPECT_EQ(r.dwReserved96, 0u);
    EXPECT_EQ(r.dwReserved100, 0u);
    EXPECT_EQ(r.nStoryBoardAddMode, 7);

    // The clip has video, so the first class query already succeeds and classes 4 and 8 are not
    // asked for.
    EXPECT_EQ(m_host.CallTexts({}), (VS{"IsClipInclude(1,0)", "GetAudioChannelCount(0)"}));
    ExpectPageUnchanged(0);
}

TEST_F(StoryBoardHandOff, MediaQueriesPassTheCurrentStandardAndTheirFixedArguments)
{
    NLE_KXCOMMONFUN::g_enumVideoStandard = KX_VIDEOSTANDARD_NTSC_2997DF_1;
    // An audio-only clip fails all three class queries, so each of them is made and can be
    // checked.
    LoadClip(2, KXCLIP_CLASS_AUDIO);
    m_host.ActivateStoryBoard(true, 0, 100);
    ASSERT_TRUE(Click(IDC_BTN_ADDTOSTORYBOARD));
    // The video standard and the last argument.
    EXPECT_EQ(m_host.FullCallTexts({}), (VS{"IsClipInclude(1,0)[2,0]", "IsClipInclude(4,0)[2,0]",
                                            "IsClipInclude(8,0)[2,0]", "GetAudioChannelCount(0)[0]"}));
}

TEST_F(StoryBoardHandOff, AudioChannelsFillAtMostEightSlots)
{
    struct Case {
        DWORD channels;
        int mapped;
    };
    for (Case c : {Case{0, 0}, Case{2, 2}, Case{8, 8}, Case{12, 8}}) {
        SCOPED_TRACE(c.channels);
        LoadClip(c.channels);
        m_host.ActivateStoryBoard(true, 0, 100);
        // The recorder may still hold the messages of the previous round, and SentRecord expects
        // exactly two.
        m_host.StoryBoard().ClearMessages();
        ASSERT_TRUE(Click(IDC_BTN_ADDTOSTORYBOARD));
        const SSTORYBOARDCLIP& r = SentRecord();
        // With 2 channels, slots 1 and 2 hold 0 and 1 and slot 3 onwards hold -1. With 12 channels
        // the record has room for only eight, numbered 0 to 7.
        for (int k = 1; k <= 8; ++k)
            EXPECT_EQ(r.nTrackSlot[k], k <= c.mapped ? k - 1 : -1) << k;
    }
}

TEST_F(StoryBoardHandOff, VideoSlotNeedsClassOneFourOrEight)
{
    struct Case {
        DWORD classes;
        int slot;
        VS includeCalls;
    };
    // The queries run in the order 1, 4, 8 and stop at the first match. A graphic clip is refused
    // for 1 and matches at 4, so 8 is not asked.
    const Case cases[] = {
        {KXCLIP_CLASS_VIDEO, 0, {"IsClipInclude(1,0)"}},
        {KXCLIP_CLASS_GRAPHIC, 0, {"IsClipInclude(1,0)", "IsClipInclude(4,0)"}},
        {KXCLIP_CLASS_IMAGE, 0, {"IsClipInclude(1,0)", "IsClipInclude(4,0)", "IsClipInclude(8,0)"}},
        {KXCLIP_CLASS_AUDIO, -1, {"IsClipInclude(1,0)", "IsClipInclude(4,0)", "IsClipInclude(8,0)"}},
        {0, -1, {"IsClipInclude(1,0)", "IsClipInclude(4,0)", "IsClipInclude(8,0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classes);
        LoadClip(2, c.classes);
        m_host.ActivateStoryBoard(true, 0, 100);
        m_host.StoryBoard().ClearMessages();
        ASSERT_TRUE(Click(IDC_BTN_ADDTOSTORYBOARD));
        EXPECT_EQ(SentRecord().nTrackSlot[0], c.slot);
        // The argument names the calls to leave out, so only the class queries are compared.
        EXPECT_EQ(m_host.CallTexts({KXCALL_GETAUDIOCHANNELCOUNT}), c.includeCalls);
    }
}

TEST_F(StoryBoardHandOff, PlugInListValuesGoToTheMediaQueries)
{
    LoadClip(2, KXCLIP_CLASS_AUDIO);
    const DWORD types[] = {11, 22, 33};
    const DWORD modes[] = {5, 6};
    // The last two arguments are the count and the index: index 2 of three types picks 33, and
    // index 1 of two modes on the next line picks 6.
    NLE_KXPLUGIN::KXSetPlugInList(NLE_KXPLUGIN::KXPLUGIN_LIST_SPECIALMEDIATYPE, types, 3, 2);
    NLE_KXPLUGIN::KXSetPlugInList(NLE_KXPLUGIN::KXPLUGIN_LIST_AUDIOCHANNELMODE, modes, 2, 1);
    m_host.ActivateStoryBoard(true, 0, 100);
    ASSERT_TRUE(Click(IDC_BTN_ADDTOSTORYBOARD));
    EXPECT_EQ(m_host.CallTexts({}),
              (VS{"IsClipInclude(1,33)", "IsClipInclude(4,33)", "IsClipInclude(8,33)", "GetAudioChannelCount(6)"}));

    // An index not below the count gives 0.
    NLE_KXPLUGIN::KXSetPlugInList(NLE_KXPLUGIN::KXPLUGIN_LIST_SPECIALMEDIATYPE, types, 3, 3);
    NLE_KXPLUGIN::KXSetPlugInList(NLE_KXPLUGIN::KXPLUGIN_LIST_AUDIOCHANNELMODE, modes, 2, 2);
    m_host.ClearCalls();
    ASSERT_TRUE(Click(IDC_BTN_ADDTOSTORYBOARD));
    EXPECT_EQ(m_host.CallTexts({KXCALL_ISCLIPINCLUDE}), (VS{"GetAudioChannelCount(0)"}));
    // The comparison above leaves out the class queries, so the value passed to them is checked on
    // the first recorded call.
    EXPECT_EQ(m_host.Calls()[0].nArg2, 0);
}

TEST_F(StoryBoardHandOff, InNotBelowOutAsUnsignedSendsOnlyThePlayEnd)
{
    for (int nRow : {1, 2}) {  // (-1, 50): in compares as 4294967295; (300, 200)
        SCOPED_TRACE(nRow);
        LoadClip();
        m_host.ActivateStoryBoard(true, 0, 321);
        m_host.StoryBoard().ClearMessages();
        // The row is chosen as a user would do it, and the records are cleared afterwards so that
        // only the button's effects are counted.
        ASSERT_TRUE(Choose(nRow));
        m_host.ClearCalls();
        m_host.ClearTranslations();
        ASSERT_TRUE(Click(IDC_BTN_ADDTOSTORYBOARD));
        EXPECT_EQ(m_host.Translations(), VS{"IDS_CLIPSBF_PLEASESETINOUT(2008,0)"});
        EXPECT_EQ(SetInOutMessages(), 1);
        EXPECT_EQ(m_host.Boxes().size(), 1u);
        // The play end goes out even though the entry is refused; the record does not follow.
        ASSERT_EQ(Sent().size(), 1u);
        EXPECT_EQ(Sent()[0].nMessage, 0x465u);
        EXPECT_EQ(Sent()[0].wParam, 321u);
        // The points are checked before the media queries, so a refused entry makes none.
        EXPECT_TRUE(m_host.CallTexts({}).empty());
        ExpectPageUnchanged(nRow);
    }
}

TEST_F(StoryBoardHandOff, AnEntryAddedWithInMinusOneIsRefusedHere)
{
    LoadClip();
    Mark(-1, 50);
    // Adding accepts an in point of -1 without a box; it is the hand-off that refuses it, because
    // -1 compares as the largest unsigned value.
    ASSERT_TRUE(Click(IDC_BTN_ADD));
    ASSERT_EQ(List().GetItemCount(), 4);
    EXPECT_TRUE(m_host.Boxes().empty());
    m_host.ActivateStoryBoard(true, 0, 99);
    ASSERT_TRUE(Choose(3));
    ASSERT_TRUE(Click(IDC_BTN_ADDTOSTORYBOARD));
    EXPECT_EQ(SetInOutMessages(), 1);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].nMessage, 0x465u);
}

TEST_F(StoryBoardHandOff, SelectionPastTheEntriesSendsNothing)
{
    // Rows and entries always match on the page; a row the host list holds
    // beyond them stands for a selection past the entries.
    LoadClip();
    m_host.ActivateStoryBoard(true, 0, 99);
    // The list now has four rows for three entries, so row 3 has no entry behind it.
    List().InsertItem(3, u"x", 1, 1);
    List().SetCurSel(3, 1);
    ASSERT_TRUE(Click(IDC_BTN_ADDTOSTORYBOARD));
    EXPECT_TRUE(m_host.Boxes().empty());
    // Unlike a refused in and out pair, a selection past the entries does not even send the play
    // end.
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Dlg().GetLogData().GetSize(), 3);
}

TEST_F(StoryBoardHandOff, TheStoryBoardKeepsTheAddedStretch)
{
    LoadClip();
    m_host.ActivateStoryBoard(true, 0, 1000);
    ASSERT_TRUE(Click(IDC_BTN_ADDTOSTORYBOARD));
    // Looks at the host's storyboard instead of the messages, to show that the record was usable
    // by its receiver.
    auto* pBoard = m_host.StoryBoard().GetActivateStoryBoardData();
    ASSERT_NE(pBoard, nullptr);
    ASSERT_EQ(pBoard->GetClips().size(), 1u);
    EXPECT_EQ(pBoard->GetClips()[0].nOutPoint, 100);
}

}  // namespace
}  // namespace logpagetest
