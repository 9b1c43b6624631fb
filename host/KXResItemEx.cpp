#include "host/KXHostCall.h"
#include "host/KXResData.h"

CKXResItemEx::CKXResItemEx(const GUID& guidClip) : m_guidClip(guidClip) {}

CKXResItemEx::~CKXResItemEx() = default;

int CKXResItemEx::GetAttriReservedString(CString strKey, CString& strValue) {
    SKXHostCall call;
    call.enumCall = KXCALL_GETATTRIBUTE;
    call.guidClip = m_guidClip;
    call.pObject = this;
    call.strKey = strKey;
    if (HRESULT hr = KXAnnounceHostCall(call)) return hr;
    auto it = m_mapAttributes.find(strKey);
    if (it == m_mapAttributes.end()) return 1;
    strValue = it->second;
    return 0;
}

int CKXResItemEx::SetAttriReservedString(CString strKey, CString strValue) {
    SKXHostCall call;
    call.enumCall = KXCALL_SETATTRIBUTE;
    call.guidClip = m_guidClip;
    call.pObject = this;
    call.strKey = strKey;
    call.strValue = strValue;
    if (HRESULT hr = KXAnnounceHostCall(call)) return hr;
    m_mapAttributes[strKey] = std::move(strValue);
    return 0;
}
