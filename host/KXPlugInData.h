#pragma once

// The host's plug-in data record and its two lists of 32-bit values. Each
// list has an element pointer, a count and a current index; "the value of a
// list" is its element at the current index, 0 when the index is negative or
// not below the count (or the list has no elements).
//
// List 1 holds special media types (the value is the KX_SPECIAL_MEDIATYPE a
// clip's media classes are tested with), list 2 audio channel modes (the
// value is passed to CKXNleClip::GetAudioChannelCount).
//
// The pointer fields take the platform's pointer width: with 4-byte pointers
// the fields sit at the host's byte offsets (list 1: pointer 128, count 132,
// index 260; list 2: pointer 216, count 220, index 264); with 8-byte
// pointers they shift. Code reads and writes them by name.

#include "platform/Export.h"
#include "platform/WinTypes.h"

namespace NLE_KXPLUGIN {

struct SKXPlugInData {
    BYTE byReserved0[128];
    DWORD* pSpecialMediaTypes;   // list 1 elements
    int nSpecialMediaTypeCount;  // list 1 count
    BYTE byReserved1[80];
    DWORD* pAudioChannelModes;   // list 2 elements
    int nAudioChannelModeCount;  // list 2 count
    BYTE byReserved2[36];
    int nSpecialMediaTypeIndex;  // list 1 current index
    int nAudioChannelModeIndex;  // list 2 current index
    BYTE byReserved3[8];
};

#if defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 4
static_assert(offsetof(SKXPlugInData, pSpecialMediaTypes) == 128);
static_assert(offsetof(SKXPlugInData, nSpecialMediaTypeCount) == 132);
static_assert(offsetof(SKXPlugInData, pAudioChannelModes) == 216);
static_assert(offsetof(SKXPlugInData, nAudioChannelModeCount) == 220);
static_assert(offsetof(SKXPlugInData, nSpecialMediaTypeIndex) == 260);
static_assert(offsetof(SKXPlugInData, nAudioChannelModeIndex) == 264);
static_assert(sizeof(SKXPlugInData) == 276);
#endif

// The host's plug-in data; both lists empty at start.
HOST_API extern SKXPlugInData g_Kx_PlugInData;

enum KX_PLUGIN_LIST : int {
    KXPLUGIN_LIST_SPECIALMEDIATYPE = 1,
    KXPLUGIN_LIST_AUDIOCHANNELMODE = 2,
};

// The value of list nList (1 or 2) of the record; 0 for another list number.
HOST_API DWORD KXGetPlugInListValue(const SKXPlugInData& data, int nList);
inline DWORD KXGetPlugInListValue(int nList) { return KXGetPlugInListValue(g_Kx_PlugInData, nList); }

// Gives list nList (1 or 2) of g_Kx_PlugInData a copy of the values (the host
// keeps the storage) and the current index.
HOST_API void KXSetPlugInList(int nList, const DWORD* pValues, int nCount, int nIndex);

}  // namespace NLE_KXPLUGIN
