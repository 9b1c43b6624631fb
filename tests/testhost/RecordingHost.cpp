/*
 * Collects host calls and translations and answers message boxes through three hooks that point
 * back at one RecordingHost. OnHostCall is the centre: it logs to m_calls, then consults m_faults
 * for a planted failure, and the text methods later format that log. Clips, plug-in lists and the
 * active storyboard frame live in globals, so construction and destruction both run ResetGlobals.
 * Queued actions travel separately, through a hidden window's messages.
 */
#include "testhost/RecordingHost.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "host/KXCommonFun.h"
#include "host/KXFrameWnd.h"
#include "host/KXPlugInData.h"
#include "host/KXTranslate.h"
#include "platform/MessageQueue.h"
#include "platform/WndClass.h"

namespace testhost {

using namespace NLE_KXIMPORTCLASS;

// Data1 carries all of n, which alone keeps the GUIDs distinct. MakeGuid(1) gives Data1 1, Data2
// 0, Data3 7 and Data4 1 to 8.
GUID MakeGuid(uint32_t n)
{
    GUID guid{};
    guid.Data1 = n;
    guid.Data2 = static_cast<uint16_t>(n >> 16);
    guid.Data3 = static_cast<uint16_t>(n * 7u);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<uint8_t>(n + static_cast<uint32_t>(i));
    return guid;
}

namespace {
// Runs before the hooks go in and after they come out, so one host's leftovers don't reach the
// next.
void ResetGlobals()
{
    NLE_KXCOMMONFUN::g_enumVideoStandard = KX_VIDEOSTANDARD_PAL_25_1;
    NLE_KXCOMMONFUN::g_pActivateStoryFrame = nullptr;
    NLE_KXCOMMONFUN::g_Kx_TotalSetData = {};
    // Must follow the clearing of the whole struct, which would otherwise overwrite this mode.
    NLE_KXCOMMONFUN::g_Kx_TotalSetData.nStoryBoardAddMode = 1;
    NLE_KXPLUGIN::KXSetPlugInList(NLE_KXPLUGIN::KXPLUGIN_LIST_SPECIALMEDIATYPE, nullptr, 0, 0);
    NLE_KXPLUGIN::KXSetPlugInList(NLE_KXPLUGIN::KXPLUGIN_LIST_AUDIOCHANNELMODE, nullptr, 0, 0);
    KXSetLanguage(KXLANGUAGE_CHINESE);
    g_KXNleEInterface.SetClipStore(nullptr);
    g_KXNleEInterface.GetMemoryStore().RemoveAll();
    g_KXNleEInterface.ReleaseClipObjects();
    KXClearMessageBoxHistory();
    ns_KXCommCtrl::CKXFrameWnd::RefuseCreate(FALSE);
}
}  // namespace

// A hidden window whose message runs the next queued action.
class RecordingHost::ActionWindow : public CWnd {
public:
    static constexpr UINT kRunAction = WM_APP + 0x2A0;

    ActionWindow() { CreateEx(0, AfxRegisterWndClass(0), u"actions", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr); }
    ~ActionWindow() override
    {
        if (m_hWnd)
            DestroyWindow();
    }

    // Posts one message per queued action; each kRunAction takes a single action from the front,
    // so they start in the order queued.
    void Post(std::function<void()> action)
    {
        {
            std::lock_guard lock(m_mutex);
            m_actions.push_back(std::move(action));
        }
        ::PostMessage(m_hWnd, kRunAction, 0, 0);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kRunAction)
            return CWnd::WindowProc(message, wParam, lParam);
        std::function<void()> action;
        {
            std::lock_guard lock(m_mutex);
            if (m_actions.empty())
                return 0;
            action = std::move(m_actions.front());
            m_actions.pop_front();
        }
        // The lock is already released here: the action may call Post again, as WhenModal does, or
        // run a nested loop that re-enters WindowProc, and one thread can't lock a std::mutex
        // twice.
        action();
        return 0;
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_actions;
};

RecordingHost::RecordingHost()
{
    ResetGlobals();
    KXSetHostCallHook(this);
    KXSetMessageBoxHook([this](const SKXMessageBox&) { return m_boxAnswer; });
    KXSetTranslateHook([this](const CString& strKey, DWORD dwGroup, int nFlags) {
        m_translations.push_back(strKey.ToUtf8() + "(" + std::to_string(dwGroup) + "," + std::to_string(nFlags) + ")");
    });
}

RecordingHost::~RecordingHost()
{
    // Actions still queued are dropped first, since they may capture the host. The global frame
    // pointer is cleared before its frame is deleted, and the hooks, which hold this, come out
    // before the members they write to are destroyed.
    m_pActions.reset();
    DeactivateStoryBoard();
    m_pStoryBoard.reset();
    KXSetHostCallHook(nullptr);
    KXSetMessageBoxHook({});
    KXSetTranslateHook({});
    ResetGlobals();
}

GUID RecordingHost::AddClip(const ClipSpec& clip)
{
    SKXClipInfo info;
    info.guidClip = clip.guid;
    info.strName = clip.name;
    info.nLength = clip.length;
    info.enumVideoStandard = clip.standard;
    info.dwAudioChannels = clip.audioChannels;
    info.dwClipClasses = clip.classes;
    info.mapAttributes = clip.attributes;
    Store().AddClip(info);
    return clip.guid;
}

CKXNleClip* RecordingHost::FetchClip(const GUID& guid)
{
    // Null comes back whenever GetClip leaves the pointer unset, whether it failed or not; the
    // result code is dropped.
    CKXNleClip* pClip = nullptr;
    g_KXNleEInterface.GetClip(guid, &pClip, 1, 0, 0, 0);
    return pClip;
}

// An unknown clip and a missing key both give nullopt, while an attribute stored as empty text
// gives an empty string.
std::optional<CString> RecordingHost::StoredAttribute(const GUID& guid, const CString& key) const
{
    auto info = g_KXNleEInterface.GetMemoryStore().FindClip(guid);
    if (!info)
        return std::nullopt;
    auto it = info->mapAttributes.find(key);
    if (it == info->mapAttributes.end())
        return std::nullopt;
    return it->second;
}

CKXMemoryClipStore& RecordingHost::Store()
{
    return g_KXNleEInterface.GetMemoryStore();
}

void RecordingHost::RefuseLock(const GUID& guid, HRESULT hr)
{
    Store().RefuseLock(guid, hr);
}

void RecordingHost::FailCall(KX_HOST_CALL call, HRESULT hr, int times)
{
    m_faults.push_back({call, hr, times});
}

void RecordingHost::ClearFaults()
{
    m_faults.clear();
}

void RecordingHost::RefuseFrameCreate(bool bRefuse)
{
    ns_KXCommCtrl::CKXFrameWnd::RefuseCreate(bRefuse);
}

// The call is logged before faults are checked, so failed calls show up in Calls() too. With a
// count of 2, times goes 2, 1, 0: two calls return hr, then the spent entry is passed over and a
// later entry for the same call can take over. A negative count is never lowered, so that fault
// lasts until ClearFaults.
HRESULT RecordingHost::OnHostCall(const SKXHostCall& call)
{
    m_calls.push_back(call);
    for (Fault& fault : m_faults) {
        if (fault.call != call.enumCall || fault.times == 0)
            continue;
        if (fault.times > 0)
            --fault.times;
        return fault.hr;
    }
    return S_OK;
}

// Built on first use and kept until the host goes; this alone doesn't make the frame the active
// one.
CKXStoryBoardMainFrame& RecordingHost::StoryBoard()
{
    if (!m_pStoryBoard) {
        m_pStoryBoard = std::make_unique<CKXStoryBoardMainFrame>();
        m_pStoryBoard->CreateFrame();
    }
    return *m_pStoryBoard;
}

CKXStoryBoardMainFrame& RecordingHost::ActivateStoryBoard(bool bWithStoryBoard, int nPlayMin, int nPlayMax)
{
    CKXStoryBoardMainFrame& frame = StoryBoard();
    if (bWithStoryBoard)
        frame.NewStoryBoard(nPlayMin, nPlayMax);
    else
        frame.CloseStoryBoard();
    NLE_KXCOMMONFUN::g_pActivateStoryFrame = &frame;
    return frame;
}

void RecordingHost::DeactivateStoryBoard()
{
    NLE_KXCOMMONFUN::g_pActivateStoryFrame = nullptr;
}

void RecordingHost::PostAction(std::function<void()> action)
{
    if (!m_pActions)
        m_pActions = std::make_unique<ActionWindow>();
    m_pActions->Post(std::move(action));
}

// Each miss posts a new attempt at the back of the queue, so actions queued meanwhile run in
// between. With tries 3 the dialog is looked for three times, and the third miss raises
// m_nModalMissed. Values of 1 or less still give one look.
void RecordingHost::WhenModal(std::function<void(HWND hDlg)> action, int tries)
{
    PostAction([this, action = std::move(action), tries]() mutable {
        HWND hDlg = AfxGetModalDialog();
        if (hDlg) {
            action(hDlg);
        } else if (tries > 1) {
            WhenModal(std::move(action), tries - 1);
        } else {
            ++m_nModalMissed;
        }
    });
}

std::vector<KX_HOST_CALL> RecordingHost::DefaultSkip()
{
    return {KXCALL_GETATTRIBUTE, KXCALL_ISCLIPINCLUDE, KXCALL_GETAUDIOCHANNELCOUNT};
}

std::string RecordingHost::CallText(const SKXHostCall& call)
{
    std::string text = CString(KXHostCallName(call.enumCall)).ToUtf8();
    switch (call.enumCall) {
    case KXCALL_SETLOCKMODE:
    case KXCALL_GETAUDIOCHANNELCOUNT: text += "(" + std::to_string(call.nArg1) + ")"; break;
    case KXCALL_ISCLIPINCLUDE:
    case KXCALL_GETCURCLIPDATA:
    case KXCALL_SETINOUTPOINT: text += "(" + std::to_string(call.nArg1) + "," + std::to_string(call.nArg2) + ")"; break;
    case KXCALL_GETATTRIBUTE:
    case KXCALL_SETATTRIBUTE: text += "(" + call.strKey.ToUtf8() + ")"; break;
    default: break;
    }
    return text;
}

namespace {
bool IsSkipped(const std::vector<KX_HOST_CALL>& skip, const SKXHostCall& call)
{
    return std::find(skip.begin(), skip.end(), call.enumCall) != skip.end();
}
}  // namespace

std::vector<std::string> RecordingHost::CallTexts(const std::vector<KX_HOST_CALL>& skip) const
{
    std::vector<std::string> texts;
    for (const SKXHostCall& call : m_calls) {
        if (!IsSkipped(skip, call))
            texts.push_back(CallText(call));
    }
    return texts;
}

std::vector<std::string> RecordingHost::FullCallTexts(const std::vector<KX_HOST_CALL>& skip) const
{
    std::vector<std::string> texts;
    for (const SKXHostCall& call : m_calls) {
        if (IsSkipped(skip, call))
            continue;
        // A call without further arguments still gets its brackets, so its text ends in "[]".
        std::string text = CallText(call) + "[";
        for (size_t i = 0; i < call.arrOtherArgs.size(); ++i)
            text += (i ? "," : "") + std::to_string(call.arrOtherArgs[i]);
        texts.push_back(text + "]");
    }
    return texts;
}

std::vector<std::string> RecordingHost::BoxTexts() const
{
    std::vector<std::string> texts;
    for (const SKXMessageBox& box : Boxes())
        texts.push_back(box.strText.ToUtf8());
    return texts;
}

}  // namespace testhost
