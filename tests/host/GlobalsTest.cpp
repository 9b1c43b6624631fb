/*
 * Exercises the globals and calls that a module shares with its host: settings, plug-in value
 * lists, translations, message boxes, clip marking and item drops. Tests on the fixture get a
 * RecordingHost, drive the shared functions, then compare return values with what the host
 * recorded. Language and plug-in lists are process-wide, so a test sets them itself before reading
 * them. The drop test at the end uses a small window that reads the payload by raw offsets, which
 * ties it to the memory layout instead of the array's own accessors.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "host/KXCommonFun.h"
#include "host/KXMessageBox.h"
#include "host/KXPlugInData.h"
#include "host/KXStoryBoardClip.h"
#include "host/KXTranslate.h"
#include "testhost/RecordingHost.h"

namespace {

using namespace NLE_KXPLUGIN;

// gtest builds a new fixture object for each test, so host is constructed before the body runs and
// destroyed after it.
class HostGlobals : public ::testing::Test {
protected:
    testhost::RecordingHost host;
};

TEST_F(HostGlobals, StartValues)
{
    // These defaults hold in any test order only if nothing set by an earlier test in the same
    // process survives into a new fixture.
    EXPECT_EQ(NLE_KXCOMMONFUN::g_enumVideoStandard, KX_VIDEOSTANDARD_PAL_25_1);
    EXPECT_EQ(NLE_KXCOMMONFUN::g_pActivateStoryFrame, nullptr);
    EXPECT_EQ(KXGetPlugInListValue(1), 0u);
    EXPECT_EQ(KXGetPlugInListValue(2), 0u);
}

TEST_F(HostGlobals, SettingsValueSitsAtByte164)
{
    // The four bytes of the pattern all differ, so a field shifted by even one byte would not read
    // back as the same number.
    NLE_KXCOMMONFUN::g_Kx_TotalSetData.nStoryBoardAddMode = 0x12345678;
    LONG raw = 0;
    std::memcpy(&raw, reinterpret_cast<const BYTE*>(&NLE_KXCOMMONFUN::g_Kx_TotalSetData) + 164, sizeof raw);
    EXPECT_EQ(raw, 0x12345678);
}

TEST_F(HostGlobals, PlugInListValueIsTheElementAtTheIndex)
{
    // Three distinct values, so a wrong index cannot produce the expected number by chance.
    const DWORD types[] = {11, 22, 33};
    struct Case {
        int index;
        DWORD expected;
    };
    // Indexes 0 and 2 are the first and last valid ones; 3 is one past the end, 7 far beyond it
    // and -1 below it. The last three give 0, so a caller cannot tell a bad index from a stored 0.
    for (Case c : {Case{0, 11}, Case{2, 33}, Case{3, 0}, Case{7, 0}, Case{-1, 0}}) {
        KXSetPlugInList(KXPLUGIN_LIST_SPECIALMEDIATYPE, types, 3, c.index);
        EXPECT_EQ(KXGetPlugInListValue(KXPLUGIN_LIST_SPECIALMEDIATYPE), c.expected) << c.index;
        // The index is kept exactly as passed, not clamped: after the fourth case the field holds
        // 7 although the list has three elements.
        EXPECT_EQ(g_Kx_PlugInData.nSpecialMediaTypeIndex, c.index);
    }
    const DWORD modes[] = {5};
    KXSetPlugInList(KXPLUGIN_LIST_AUDIOCHANNELMODE, modes, 1, 0);
    EXPECT_EQ(KXGetPlugInListValue(KXPLUGIN_LIST_AUDIOCHANNELMODE), 5u);
    EXPECT_EQ(g_Kx_PlugInData.nAudioChannelModeCount, 1);
    EXPECT_EQ(g_Kx_PlugInData.pAudioChannelModes[0], 5u);
    // A list number that matches neither list gives 0 as well.
    EXPECT_EQ(KXGetPlugInListValue(3), 0u);

    // A record the host filled by hand reads the same way.
    SKXPlugInData data{};
    DWORD values[] = {7, 8};
    data.pAudioChannelModes = values;
    data.nAudioChannelModeCount = 2;
    data.nAudioChannelModeIndex = 1;
    // List 2 reads the audio channel fields, so index 1 of {7, 8} gives 8. List 1 was left null
    // and zero by the value initialization and yields 0.
    EXPECT_EQ(KXGetPlugInListValue(data, 2), 8u);
    EXPECT_EQ(KXGetPlugInListValue(data, 1), 0u);
}

TEST(HostRecords, StoryBoardRecordKeepsItsFieldOrder)
{
    // With 8-byte pointers everything after the clip pointer moves by 4 bytes.
    const size_t shift = sizeof(void*) - 4;
    // The clip pointer starts at 8 for either pointer size. With 8-byte pointers shift is 4, so
    // guidClip lands at 16, nInPoint at 36 and nTrackSlot at 60.
    EXPECT_EQ(offsetof(SSTORYBOARDCLIP, pClip), 8u);
    EXPECT_EQ(offsetof(SSTORYBOARDCLIP, guidClip), 12u + shift);
    EXPECT_EQ(offsetof(SSTORYBOARDCLIP, nInPoint), 32u + shift);
    EXPECT_EQ(offsetof(SSTORYBOARDCLIP, nTrackSlot), 56u + shift);
    EXPECT_EQ(offsetof(SSTORYBOARDCLIP, nStoryBoardAddMode), 104u + shift);
    // The size catches a field appended at the end, which the offsets above would miss. With
    // 8-byte pointers it is 112, already a multiple of 8, so no tail padding is added.
    EXPECT_EQ(sizeof(SSTORYBOARDCLIP), 108u + shift);
}

TEST_F(HostGlobals, TranslateKnowsEveryKeyInBothLanguages)
{
    const LPCWSTR keys[] = {u"IDS_CLIP_CLIPISEDITBYOTHERORYOUNORIGHTCANNOTUPDATE",
                            u"IDS_CLIPSBF_PLEASESETINOUT",
                            u"IDS_SETDATETIMEDLG_TITLE",
                            u"IDS_SETDATE_STATIC",
                            u"IDS_SETTIME_STATIC",
                            u"IDS_CLIP_SAVEFAILED"};
    for (LPCWSTR key : keys) {
        EXPECT_TRUE(KXHasTranslation(key));
        KXSetLanguage(KXLANGUAGE_CHINESE);
        CString chinese = KXTranslate(key, 2008, 0);
        KXSetLanguage(KXLANGUAGE_ENGLISH);
        CString english = KXTranslate(key, 0, 1);
        // A missing text would come back as the key itself, so differing from the key shows that a
        // real entry was found.
        EXPECT_NE(chinese, CString(key));
        EXPECT_NE(english, CString(key));
        EXPECT_NE(chinese, english);
    }
    KXSetLanguage(KXLANGUAGE_CHINESE);
    EXPECT_EQ(KXTranslate(u"IDS_CLIP_SAVEFAILED", 2008, 0), CString(u"保存失败"));
    // Same language but other numeric arguments than the line before, and the text is still
    // Chinese: KXSetLanguage picks the language here, not those arguments.
    EXPECT_EQ(KXTranslate(u"IDS_SETDATE_STATIC", 0, 1), CString(u"设置日期"));
    KXSetLanguage(KXLANGUAGE_ENGLISH);
    EXPECT_EQ(KXTranslate(u"IDS_CLIP_SAVEFAILED", 2008, 0), CString(u"Saving failed"));
}

// Every key the module's sources hand to the translation, found in them, has
// a Chinese and an English text.
TEST_F(HostGlobals, EveryKeyTheModuleNamesIsTranslated)
{
    // Group 1 captures the name without the u prefix and quotes. The raw string needs the re
    // delimiter because the pattern itself contains a parenthesis followed by a quote, which would
    // end a plain raw string.
    const std::regex key(R"re(u"(IDS_[A-Z0-9_]+)")re");
    std::set<std::string> keys;
    // The iterator does not descend into subfolders, and it throws if a folder is missing under
    // TG_SOURCE_DIR, which the build has to define.
    for (const char* folder : {"editwnd", "basicinfo", "logkeeper", "datetimedlg", "tonggao"})
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TG_SOURCE_DIR) / folder)) {
            std::ifstream file(entry.path());
            std::stringstream text;
            text << file.rdbuf();
            const std::string source = text.str();
            for (std::sregex_iterator it(source.begin(), source.end(), key), end; it != end; ++it)
                keys.insert((*it)[1].str());
        }
    // Guards against an empty scan, where the loop below would check nothing and still pass.
    EXPECT_GE(keys.size(), 5u);
    for (const std::string& name : keys) {
        const CString strKey = CString::FromUtf8(name);
        EXPECT_TRUE(KXHasTranslation(strKey)) << name;
        KXSetLanguage(KXLANGUAGE_CHINESE);
        const CString chinese = KXTranslate(strKey, 2008, 0);
        KXSetLanguage(KXLANGUAGE_ENGLISH);
        EXPECT_NE(KXTranslate(strKey, 2008, 0), chinese) << name;
        EXPECT_NE(chinese, strKey) << name;
    }
}

TEST_F(HostGlobals, UnknownKeyGivesTheKey)
{
    EXPECT_EQ(KXTranslate(u"IDS_NO_SUCH_KEY", 2008, 0), CString(u"IDS_NO_SUCH_KEY"));
    EXPECT_EQ(KXTranslate(u"", 0, 0), CString(u""));
    EXPECT_FALSE(KXHasTranslation(u"IDS_NO_SUCH_KEY"));
}

TEST_F(HostGlobals, MessageBoxesAreRecordedAndAnswered)
{
    // Both message box functions return this answer; NLE_MessageBox also writes it through its
    // result pointer, which may be null as in the third call.
    host.SetBoxAnswer(6);
    int result = 0;
    EXPECT_EQ(NLE_KXCOMMONCONTROL::NLE_MessageBox(u"保存成功", u"", 0, nullptr, &result, u""), 6);
    EXPECT_EQ(result, 6);
    EXPECT_EQ(ns_KXCommCtrl::KXMessageBox(u"需要先创建故事板", nullptr, nullptr, 0, 5000), 6);
    NLE_KXCOMMONCONTROL::NLE_MessageBox(u"x", u"caption", 0x30, nullptr, nullptr, u"last");

    std::vector<SKXMessageBox> boxes = host.Boxes();
    // ASSERT stops the test here on a wrong count, before boxes is indexed out of range.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].enumFunction, KXMSGBOX_NLE_MESSAGEBOX);
    EXPECT_EQ(boxes[0].strText, CString(u"保存成功"));
    EXPECT_EQ(boxes[1].enumFunction, KXMSGBOX_KXMESSAGEBOX);
    // The null caption passed to KXMessageBox is recorded as an empty string.
    EXPECT_EQ(boxes[1].strCaption, CString(u""));
    EXPECT_EQ(boxes[1].nExtra, 5000u);
    EXPECT_EQ(boxes[2].strCaption, CString(u"caption"));
    EXPECT_EQ(boxes[2].nType, 0x30u);
    EXPECT_EQ(boxes[2].strLastText, CString(u"last"));
    EXPECT_EQ(host.BoxTexts(), (std::vector<std::string>{"保存成功", "需要先创建故事板", "x"}));
}

TEST(HostMessageBox, WithoutAHookTheAnswerIsOk)
{
    // An empty hook replaces whatever was installed. The test avoids the fixture so that no
    // RecordingHost supplies the answer.
    KXSetMessageBoxHook({});
    EXPECT_EQ(NLE_KXCOMMONCONTROL::NLE_MessageBox(u"t", u"", 0, nullptr, nullptr, u""), 1);
    // The history outlives the test, so it is emptied to keep this box out of later ones.
    KXClearMessageBoxHistory();
}

TEST_F(HostGlobals, ClipAdjustKeepsPointsAndPosition)
{
    CTGClipAdjust& adjust = host.ClipAdjust();
    int in = 0, out = 0;
    // Without a clip both outputs are overwritten with -1, not left at 0.
    EXPECT_EQ(adjust.GetCurClipData(in, out), nullptr);
    EXPECT_EQ(in, -1);
    EXPECT_EQ(out, -1);

    GUID guid = host.AddClip({.length = 500});
    NLE_KXIMPORTCLASS::CKXNleClip* pClip = host.FetchClip(guid);
    adjust.SetClip(pClip, pClip->GetLength());
    adjust.SetPosition(100);
    adjust.MarkIn();
    adjust.SetPosition(900);
    // 900 lies past the clip's length of 500, so the position stops at 500 and MarkOut below takes
    // that value.
    EXPECT_EQ(adjust.GetPosition(), 500);
    adjust.MarkOut();
    EXPECT_EQ(adjust.GetCurClipData(in, out), pClip);
    EXPECT_EQ(in, 100);
    EXPECT_EQ(out, 500);

    adjust.SetInOutPoint(20, 40);
    EXPECT_EQ(adjust.GetMarkIn(), 20);
    EXPECT_EQ(adjust.GetMarkOut(), 40);
    // Setting the points also moves the position to the in point.
    EXPECT_EQ(adjust.GetPosition(), 20);
    adjust.SetInOutPoint(-1, 50);
    EXPECT_EQ(adjust.GetMarkIn(), -1);
    // An in point of -1 clears the mark but leaves the position at 20.
    EXPECT_EQ(adjust.GetPosition(), 20);
    EXPECT_EQ(host.CallTexts().back(), "SetInOutPoint(-1,50)");
}

}  // namespace

#include "testhost/MessageRecorder.h"
#include "testhost/UserInput.h"

namespace {

// A window that reads a drop the way the layout says: the array's element
// pointer and count right after its table pointer, the type 16 bytes into
// the first item.
class DropReader : public testhost::MessageRecorder {
public:
    // Copies the values into members so the test can inspect them after the send has returned. The
    // 7 is an arbitrary result the sender must get back.
    LRESULT OnDrop(WPARAM, LPARAM lParam)
    {
        const auto* pInfo = reinterpret_cast<const SDROPINFO*>(lParam);
        const BYTE* pArray = reinterpret_cast<const BYTE*>(pInfo->pItems);
        const SDROPITEM* pFirst = *reinterpret_cast<SDROPITEM* const*>(pArray + sizeof(void*));
        nCount = *reinterpret_cast<const int*>(pArray + 2 * sizeof(void*));
        guid = pFirst->guidItem;
        dwType = *reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(pFirst) + 16);
        return 7;
    }
    int nCount = 0;
    GUID guid{};
    DWORD dwType = 0;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(DropReader, CWnd)
    ON_MESSAGE(WM_CLIP_ITEM_DROP_TO_CURSOR, &DropReader::OnDrop)
END_MESSAGE_MAP()

TEST(HostDrop, PayloadFollowsTheSharedLayout)
{
    DropReader target;
    // Getting 7 back shows that the drop is delivered synchronously and that the handler's result
    // reaches the caller.
    EXPECT_EQ(testhost::DropClip(&target, testhost::MakeGuid(3)), 7);
    EXPECT_EQ(target.nCount, 1);
    EXPECT_EQ(target.guid, testhost::MakeGuid(3));
    EXPECT_EQ(target.dwType, static_cast<DWORD>(KXDROPITEM_CLIP));

    SDROPITEM other{};
    other.dwItemType = 2;
    testhost::DropItems(&target, {other, other, other});
    // The count covers all three items, while dwType comes from the first one.
    EXPECT_EQ(target.nCount, 3);
    EXPECT_EQ(target.dwType, 2u);
}

}  // namespace
