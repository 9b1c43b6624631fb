// The log page's hand-off of the selected entry to the active storyboard.

#include "host/IKXClipStore.h"
#include "host/KXCommonFun.h"
#include "host/KXMessageBox.h"
#include "host/KXNleClip.h"
#include "host/KXPlugInData.h"
#include "host/KXStoryBoardClip.h"
#include "host/KXStoryBoardData.h"
#include "host/KXStoryBoardMainFrame.h"
#include "logkeeper/LogData.h"
#include "logkeeper/LogKeeperDlg.h"
#include "platform/CObject.h"
#include "platform/CWnd.h"
#include "platform/WinTypes.h"

using namespace NLE_KXIMPORTCLASS;

namespace {

constexpr int kAudioTrackSlots = 8;

// The record before the page fills it: -1 in every track slot and the two
// fixed ones.
SSTORYBOARDCLIP StartRecord() {
    SSTORYBOARDCLIP record{};
    record.guidClip = GUID_NULL;
    for (int& nSlot : record.nTrackSlot) nSlot = -1;
    record.dwTrackFlag = 1;
    record.nStoryBoardAddMode = 1;
    return record;
}

bool IncludesVideoTrackClass(CKXNleClip* pClip) {
    const auto enumMediaType = static_cast<KX_SPECIAL_MEDIATYPE>(
        NLE_KXPLUGIN::KXGetPlugInListValue(NLE_KXPLUGIN::KXPLUGIN_LIST_SPECIALMEDIATYPE));
    const KXCLIP_CLASS classes[] = {KXCLIP_CLASS_VIDEO, KXCLIP_CLASS_GRAPHIC, KXCLIP_CLASS_IMAGE};
    DWORD dwClasses = 0;
    for (KXCLIP_CLASS enumClass : classes)
        if (pClip->IsClipInclude(enumClass, NLE_KXCOMMONFUN::g_enumVideoStandard, dwClasses, enumMediaType, 0))
            return true;
    return false;
}

}  // namespace

void CLogKeeperDlg::OnBtnAddToStoryBoard() {
    CWnd* pActiveFrame = NLE_KXCOMMONFUN::g_pActivateStoryFrame;
    if (!pActiveFrame || !pActiveFrame->IsKindOf(RUNTIME_CLASS(CKXStoryBoardMainFrame))) return;
    auto* pFrame = static_cast<CKXStoryBoardMainFrame*>(pActiveFrame);

    NLE_KXSTORYBOARDDATA::CKXStoryBoardData* pBoard = pFrame->GetActivateStoryBoardData();
    if (!pBoard) {
        ns_KXCommCtrl::KXMessageBox(u"需要先创建故事板", nullptr, nullptr, 0, 5000);
        return;
    }
    const int nSel = GetSelectedRow();
    if (nSel < 0) {
        ns_KXCommCtrl::KXMessageBox(u"请选中需要添加到故事板的条目", nullptr, nullptr, 0, 5000);
        return;
    }
    if (m_arrLogData.GetSize() == 0 || nSel >= m_arrLogData.GetSize() || !m_pClip) return;

    int nLower = 0;
    int nUpper = 0;
    pBoard->GetPlayMinMax(nLower, nUpper, 0, 0);
    ::SendMessage(pFrame->GetSafeHwnd(), KXSTORYBOARD_SETPLAYEND, static_cast<WPARAM>(nUpper), 1);

    SSTORYBOARDCLIP record = StartRecord();
    const SLOGDATA& entry = m_arrLogData[nSel];
    const int nIn = entry.nInPoint;
    const int nOut = entry.nOutPoint;
    // Compared as unsigned values, so an entry with a negative in point is
    // refused here although the log took it.
    if (static_cast<UINT>(nIn) >= static_cast<UINT>(nOut)) {
        ShowSetInOutMessage();
        return;
    }

    record.pClip = m_pClip;
    record.guidClip = m_pClip->GetGUID();
    record.nInPoint = nIn;
    record.nOutPoint = nOut;
    record.dwReserved48 = 0;
    record.dwTrackType = 2;
    record.dwTrackFlag = 1;
    record.dwReserved100 = 0;

    if (IncludesVideoTrackClass(m_pClip)) record.nTrackSlot[0] = 0;

    const DWORD dwChannelMode = NLE_KXPLUGIN::KXGetPlugInListValue(NLE_KXPLUGIN::KXPLUGIN_LIST_AUDIOCHANNELMODE);
    const DWORD dwChannels = m_pClip->GetAudioChannelCount(dwChannelMode, 0);
    // At most eight audio channels are mapped, channel k - 1 to slot k.
    for (DWORD k = 1; k <= kAudioTrackSlots && k <= dwChannels; ++k) record.nTrackSlot[k] = static_cast<int>(k - 1);

    record.nStoryBoardAddMode = NLE_KXCOMMONFUN::g_Kx_TotalSetData.nStoryBoardAddMode;

    // Sent, not posted: the frame is done with the record before it goes.
    ::SendMessage(pFrame->GetSafeHwnd(), KXSTORYBOARD_ADDCLIP, reinterpret_cast<WPARAM>(&record), 0);
}
