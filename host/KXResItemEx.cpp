/*
 * Reads and writes a clip's attribute strings in the item's own map, after announcing the access
 * with the clip's GUID and the key. A non-zero announcement result is returned to the caller and
 * the map is not touched.
 */
#include "host/KXHostCall.h"
#include "host/KXResData.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <utility>

namespace {
SKXHostCall AttributeCall(KX_HOST_CALL enumCall, const CKXResItemEx* pItem, const CString& strKey) {
    SKXHostCall call;
    call.enumCall = enumCall;
    call.guidClip = pItem->GetClipGUID();
    call.pObject = pItem;
    call.strKey = strKey;
    return call;
}
}  // namespace

CKXResItemEx::CKXResItemEx(const GUID& guidClip) : m_guidClip(guidClip) {}

CKXResItemEx::~CKXResItemEx() = default;

int CKXResItemEx::GetAttriReservedString(CString strKey, CString& strValue) {
    if (HRESULT hr = KXAnnounceHostCall(AttributeCall(KXCALL_GETATTRIBUTE, this, strKey))) return hr;
    // Uses find because operator[] would insert an empty string for a missing key.
    auto it = m_mapAttributes.find(strKey);
    if (it == m_mapAttributes.end()) return 1;
    strValue = it->second;
    return 0;
}

int CKXResItemEx::SetAttriReservedString(CString strKey, CString strValue) {
    SKXHostCall call = AttributeCall(KXCALL_SETATTRIBUTE, this, strKey);
    // Copied here, since strValue is moved into the map further down.
    call.strValue = strValue;
    if (HRESULT hr = KXAnnounceHostCall(call)) return hr;
    m_mapAttributes[strKey] = std::move(strValue);
    return 0;
}
