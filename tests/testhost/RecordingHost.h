#pragma once

// The recording host that integration tests share (library tg_testhost).
//
// One RecordingHost at a time stands in for the host application around the
// module under test:
// - an in-memory clip library (the clip service's memory store): AddClip
//   makes a clip with a chosen GUID, attributes, audio channels and media
//   classes; StoredAttribute reads what a save stored;
// - lock behaviour: RefuseLock makes the right to update fail;
//   FailCall makes any clip service operation (SaveClip,
//   SetAttriReservedString, GetClip, ...) fail with a chosen result;
//   GiveNoClip makes GetClip succeed without a clip; RefuseFrameCreate makes
//   every skinned frame window's creation fail;
// - every host call recorded in order (Calls, CallTexts): "GetClip",
//   "RefreshItem", "RefreshStatus", "SetLockMode(4)",
//   "SetAttriReservedString(<key>)", "SaveClip", "SetInOutPoint(10,20)" ...;
// - message boxes recorded (Boxes) and answered (SetBoxAnswer);
// - every translation asked for, with its two numbers (Translations):
//   "IDS_CLIPSBF_PLEASESETINOUT(2008,0)";
// - a clip adjust window (ClipAdjust) the test marks points on;
// - a storyboard frame (ActivateStoryBoard) that records messages 0x465 and
//   0x46E with a copy of each add-to-storyboard record (StoryBoard().GetMessages());
// - actions queued for the UI thread's loop (PostAction), and WhenModal,
//   which acts in the next modal dialog while DoModal runs (UserInput.h).
//
// The constructor resets the host's globals (video standard, settings,
// plug-in lists, storyboard frame, language) and installs its hooks; the
// destructor removes them and frees every clip object handed out, so declare
// the host before the windows that borrow its clips (they go first).
//
//   testhost::RecordingHost host;
//   GUID guid = host.AddClip({.guid = testhost::MakeGuid(1), .audioChannels = 2});
//   ... drop the clip, press save ...
//   EXPECT_EQ(host.CallTexts(), (std::vector<std::string>{"GetClip", ...}));

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/KXHostCall.h"
#include "host/KXMessageBox.h"
#include "host/KXNleEInterface.h"
#include "host/KXStoryBoardMainFrame.h"
#include "host/TGClipAdjust.h"

namespace testhost {

// A GUID whose parts all derive from n: {n, n>>16 ...}; distinct for distinct n.
GUID MakeGuid(uint32_t n);

struct ClipSpec {
    GUID guid = MakeGuid(1);
    CString name = u"clip";
    int length = 1500;
    KX_VIDEO_STANDARD standard = KX_VIDEOSTANDARD_PAL_25_1;
    DWORD audioChannels = 2;
    DWORD classes = NLE_KXIMPORTCLASS::KXCLIP_CLASS_VIDEO | NLE_KXIMPORTCLASS::KXCLIP_CLASS_AUDIO;
    std::map<CString, CString> attributes;
};

class RecordingHost : public IKXHostCallHook {
public:
    RecordingHost();
    ~RecordingHost() override;
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;

    // The clip library.
    GUID AddClip(const ClipSpec& clip);
    // Fetches the clip through the clip service as a module would (recorded).
    NLE_KXIMPORTCLASS::CKXNleClip* FetchClip(const GUID& guid);
    std::optional<CString> StoredAttribute(const GUID& guid, const CString& key) const;
    NLE_KXIMPORTCLASS::CKXMemoryClipStore& Store();

    // Faults.
    void RefuseLock(const GUID& guid, HRESULT hr = KX_E_CLIPLOCKED);
    // The next `times` calls of the operation (all of them when times < 0)
    // fail with hr and do nothing.
    void FailCall(KX_HOST_CALL call, HRESULT hr = E_FAIL, int times = -1);
    // The next `times` GetClip calls return 0 and leave the clip null.
    void GiveNoClip(int times = -1) { FailCall(KXCALL_GETCLIP, KX_S_GETCLIP_NOCLIP, times); }
    // While refused, CKXFrameWnd::OnCreate returns -1 (until the host goes).
    void RefuseFrameCreate(bool bRefuse = true);
    void ClearFaults();

    // Recorded calls, in order.
    const std::vector<SKXHostCall>& Calls() const { return m_calls; }
    // The calls as texts, leaving out the ones in `skip` (by default the
    // attribute reads and the media queries, which the binding tests rarely care about).
    std::vector<std::string> CallTexts(const std::vector<KX_HOST_CALL>& skip = DefaultSkip()) const;
    static std::vector<KX_HOST_CALL> DefaultSkip();
    static std::string CallText(const SKXHostCall& call);
    // The same with the call's other fixed arguments after it:
    // "SetLockMode(4)[0,0]", "GetClip[1,0,0,0]".
    std::vector<std::string> FullCallTexts(const std::vector<KX_HOST_CALL>& skip = DefaultSkip()) const;
    void ClearCalls() { m_calls.clear(); }

    // Message boxes, in order, and the answer every box gets (IDOK = 1 by default).
    std::vector<SKXMessageBox> Boxes() const { return KXGetMessageBoxHistory(); }
    std::vector<std::string> BoxTexts() const;
    void ClearBoxes() { KXClearMessageBoxHistory(); }
    void SetBoxAnswer(int answer) { m_boxAnswer = answer; }

    // Translations asked for, in order, as "<key>(<group>,<flags>)".
    const std::vector<std::string>& Translations() const { return m_translations; }
    void ClearTranslations() { m_translations.clear(); }

    CTGClipAdjust& ClipAdjust() { return m_clipAdjust; }

    // Makes the storyboard frame the active one (g_pActivateStoryFrame);
    // with bWithStoryBoard it holds a storyboard with that play range.
    CKXStoryBoardMainFrame& ActivateStoryBoard(bool bWithStoryBoard = true, int nPlayMin = 0, int nPlayMax = 0);
    void DeactivateStoryBoard();
    CKXStoryBoardMainFrame& StoryBoard();

    // Runs the action when the UI thread's loop (a pump, a modal loop)
    // reaches it, after what was queued before.
    void PostAction(std::function<void()> action);
    // Runs the action with the innermost modal dialog once one is open; if
    // none opens within `tries` turns of the loop, the action is dropped and
    // ModalMissed() counts it.
    void WhenModal(std::function<void(HWND hDlg)> action, int tries = 100);
    int ModalMissed() const { return m_nModalMissed; }

    HRESULT OnHostCall(const SKXHostCall& call) override;

private:
    struct Fault {
        KX_HOST_CALL call;
        HRESULT hr;
        int times;
    };
    std::vector<SKXHostCall> m_calls;
    std::vector<Fault> m_faults;
    std::vector<std::string> m_translations;
    int m_boxAnswer = 1;
    int m_nModalMissed = 0;
    CTGClipAdjust m_clipAdjust;
    std::unique_ptr<CKXStoryBoardMainFrame> m_pStoryBoard;
    class ActionWindow;
    std::unique_ptr<ActionWindow> m_pActions;
};

}  // namespace testhost
