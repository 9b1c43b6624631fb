/*
 * Holds the host's shared globals and the two plug-in value lists. KXSetPlugInList copies a
 * caller's values into storage kept here and points g_Kx_PlugInData at the copy.
 * KXGetPlugInListValue reads the selected entry of whichever record it is given, so it also works
 * on a record other than the global one.
 */
#include "host/KXCommonFun.h"

#include <vector>

#include "host/KXCommonData.h"
#include "host/KXPlugInData.h"
#include "host/KXVideoStandard.h"
#include "platform/WinTypes.h"

namespace NLE_KXCOMMONFUN {

KX_VIDEO_STANDARD g_enumVideoStandard = KX_VIDEOSTANDARD_PAL_25_1;
CWnd* g_pActivateStoryFrame = nullptr;

namespace {
NLE_KXCOMMONDATA::SKXTotalSetData InitialTotalSetData() {
    NLE_KXCOMMONDATA::SKXTotalSetData data{};
    data.nStoryBoardAddMode = 1;
    return data;
}
}  // namespace

NLE_KXCOMMONDATA::SKXTotalSetData g_Kx_TotalSetData = InitialTotalSetData();

}  // namespace NLE_KXCOMMONFUN

namespace NLE_KXPLUGIN {

SKXPlugInData g_Kx_PlugInData{};

namespace {
std::vector<DWORD>& ListStorage(int nList) {
    // nList counts from 1. The vectors are static so that pointers published from them outlive the
    // call.
    static std::vector<DWORD> arrLists[2];
    return arrLists[nList - 1];
}

DWORD ListValue(const DWORD* pValues, int nCount, int nIndex) {
    // With a count of 3, index 2 reads the last value, while 3 or -1 gives 0, the same result as a
    // stored 0.
    if (!pValues || nIndex < 0 || nIndex >= nCount) return 0;
    return pValues[nIndex];
}
}  // namespace

DWORD KXGetPlugInListValue(const SKXPlugInData& data, int nList) {
    if (nList == KXPLUGIN_LIST_SPECIALMEDIATYPE)
        return ListValue(data.pSpecialMediaTypes, data.nSpecialMediaTypeCount, data.nSpecialMediaTypeIndex);
    if (nList == KXPLUGIN_LIST_AUDIOCHANNELMODE)
        return ListValue(data.pAudioChannelModes, data.nAudioChannelModeCount, data.nAudioChannelModeIndex);
    return 0;
}

void KXSetPlugInList(int nList, const DWORD* pValues, int nCount, int nIndex) {
    if (nList != KXPLUGIN_LIST_SPECIALMEDIATYPE && nList != KXPLUGIN_LIST_AUDIOCHANNELMODE) return;
    std::vector<DWORD>& storage = ListStorage(nList);
    // Null values or a count of zero or less empty the list. The assignment may move the storage,
    // so the pointer is taken and published after it.
    storage.assign(pValues, pValues + (pValues && nCount > 0 ? nCount : 0));
    DWORD* pData = storage.empty() ? nullptr : storage.data();
    int nSize = static_cast<int>(storage.size());
    if (nList == KXPLUGIN_LIST_SPECIALMEDIATYPE) {
        g_Kx_PlugInData.pSpecialMediaTypes = pData;
        g_Kx_PlugInData.nSpecialMediaTypeCount = nSize;
        g_Kx_PlugInData.nSpecialMediaTypeIndex = nIndex;
    } else {
        g_Kx_PlugInData.pAudioChannelModes = pData;
        g_Kx_PlugInData.nAudioChannelModeCount = nSize;
        g_Kx_PlugInData.nAudioChannelModeIndex = nIndex;
    }
}

}  // namespace NLE_KXPLUGIN
