#pragma once

// Automation strings and variants: BSTR (a length-prefixed UTF-16 string
// that may hold any code units) and VARIANT (a tagged value), with the small
// owning wrappers CComBSTR and CComVariant.
//
// A BSTR argument must come from SysAllocString/SysAllocStringLen (or a
// CComBSTR): callees read its length from the prefix, so a plain literal is
// not a BSTR. A null BSTR is the empty string.

#include <cstdint>
#include "platform/CString.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"

using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using VARTYPE = uint16_t;
using USHORT = uint16_t;
using SHORT = int16_t;
using INT = int32_t;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_UI4 = 19,
    VT_INT = 22,
    VT_UINT = 23,
};

#define DISP_E_BADVARTYPE ((HRESULT)0x80020008L)

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;
        ULONG ulVal;
        SHORT iVal;
        INT intVal;
        UINT uintVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
    };
};
using VARIANTARG = VARIANT;

PLATFORM_API BSTR SysAllocString(LPCOLESTR psz);
PLATFORM_API BSTR SysAllocStringLen(LPCOLESTR pch, UINT cch);
PLATFORM_API void SysFreeString(BSTR bstr);
PLATFORM_API UINT SysStringLen(BSTR bstr);

PLATFORM_API void VariantInit(VARIANTARG* pvarg);
// Frees what the variant owns (its BSTR) and leaves it VT_EMPTY.
PLATFORM_API HRESULT VariantClear(VARIANTARG* pvarg);
PLATFORM_API HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
// Converts to VT_BSTR (from empty, the integers, doubles, booleans and
// strings) or to VT_I4 (from the integers, booleans and decimal strings).
// VT_NULL converts to nothing: DISP_E_TYPEMISMATCH. wFlags is ignored.
PLATFORM_API HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt);

// An owned BSTR.
class PLATFORM_API CComBSTR {
public:
    CComBSTR() = default;
    CComBSTR(LPCOLESTR psz) : m_str(psz ? SysAllocString(psz) : nullptr) {}
    CComBSTR(const CString& str) : m_str(SysAllocStringLen(str.GetString(), static_cast<UINT>(str.GetLength()))) {}
    CComBSTR(const CComBSTR& other) : m_str(other.Copy()) {}
    CComBSTR& operator=(const CComBSTR& other) {
        if (this != &other) {
            Empty();
            m_str = other.Copy();
        }
        return *this;
    }
    ~CComBSTR() { Empty(); }

    operator BSTR() const { return m_str; }
    BSTR* operator&() { return &m_str; }
    UINT Length() const { return SysStringLen(m_str); }
    BSTR Copy() const { return m_str ? SysAllocStringLen(m_str, SysStringLen(m_str)) : nullptr; }
    void Empty() {
        SysFreeString(m_str);
        m_str = nullptr;
    }
    BSTR Detach() {
        BSTR s = m_str;
        m_str = nullptr;
        return s;
    }
    CString ToString() const { return CString(m_str ? m_str : u"", static_cast<int>(Length())); }

    BSTR m_str = nullptr;
};

// An owned VARIANT; it is a VARIANT, so it passes where one is expected.
class PLATFORM_API CComVariant : public VARIANT {
public:
    CComVariant() { VariantInit(this); }
    CComVariant(LPCOLESTR psz) {
        VariantInit(this);
        vt = VT_BSTR;
        bstrVal = SysAllocString(psz ? psz : u"");
    }
    CComVariant(const CString& str) {
        VariantInit(this);
        vt = VT_BSTR;
        bstrVal = SysAllocStringLen(str.GetString(), static_cast<UINT>(str.GetLength()));
    }
    CComVariant(LONG n) {
        VariantInit(this);
        vt = VT_I4;
        lVal = n;
    }
    // A VARIANT is copied by VariantCopy, which copies what it owns, never bit for bit.
    CComVariant(const CComVariant& other) {  // NOLINT(bugprone-copy-constructor-init)
        VariantInit(this);
        VariantCopy(this, &other);
    }
    CComVariant& operator=(const CComVariant& other) {
        if (this != &other) VariantCopy(this, &other);
        return *this;
    }
    ~CComVariant() { VariantClear(this); }

    HRESULT Clear() { return VariantClear(this); }
    HRESULT ChangeType(VARTYPE vtNew) { return VariantChangeType(this, this, 0, vtNew); }
};
