/*
 * Allocates length-prefixed strings (BSTR) and manages the VARIANT values that may own them.
 * NewBstr makes each string block, and SysFreeString and SysStringLen step back from the text
 * pointer to reach the block's start. VariantChangeType converts through ToBstr or ToI4 into a
 * temporary, then replaces the destination. VT_BSTR is the one type whose contents are freed or
 * duplicated here; other values are copied as they are.
 */
#include "platform/ComVariant.h"

#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

// A BSTR points just past a 32-bit byte count and is followed by a
// terminator, so it reads as a C string too.
struct BstrHeader {
    // Excludes the terminator: "abc" stores 6.
    uint32_t cbBytes;
};

// Null means the length was too large or memory ran out; a length of 0 still yields a real, empty
// string. With a null pch the text is zero-filled for the caller to write into.
BSTR NewBstr(LPCOLESTR pch, UINT cch) {
    // Keeps the header, text and terminator together within 32 bits, so neither the stored byte
    // count nor the block size can wrap.
    if (cch > (std::numeric_limits<uint32_t>::max() - sizeof(BstrHeader)) / sizeof(OLECHAR) - 1) return nullptr;
    // Three characters take 4 + (3 + 1) * 2 = 12 bytes.
    const size_t cb = sizeof(BstrHeader) + (static_cast<size_t>(cch) + 1) * sizeof(OLECHAR);
    auto* p = static_cast<unsigned char*>(std::malloc(cb));
    if (!p) return nullptr;
    const BstrHeader header{static_cast<uint32_t>(cch * sizeof(OLECHAR))};
    std::memcpy(p, &header, sizeof header);
    auto* str = reinterpret_cast<BSTR>(p + sizeof(BstrHeader));
    if (pch && cch)
        std::memcpy(str, pch, cch * sizeof(OLECHAR));
    else if (cch)
        std::memset(str, 0, cch * sizeof(OLECHAR));
    str[cch] = 0;
    return str;
}

BSTR BstrFromAscii(const char* text) {
    std::u16string wide;
    // Going through unsigned char keeps a byte above 127 from being sign-extended into a wrong
    // character.
    for (const char* p = text; *p; ++p) wide += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// On success out is a new string that the caller owns; an unsupported type leaves out unwritten.
HRESULT ToBstr(const VARIANT& src, BSTR& out) {
    char buf[64];
    switch (src.vt) {
    case VT_EMPTY: out = SysAllocStringLen(u"", 0); break;
    // Copying by stored length keeps embedded zeros, and a null string counts as length 0 and
    // becomes an empty one.
    case VT_BSTR: out = SysAllocStringLen(src.bstrVal, SysStringLen(src.bstrVal)); break;
    case VT_I2:
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(src.iVal));
        out = BstrFromAscii(buf);
        break;
    case VT_I4:
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(src.lVal));
        out = BstrFromAscii(buf);
        break;
    case VT_INT:
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(src.intVal));
        out = BstrFromAscii(buf);
        break;
    case VT_UI4:
        std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(src.ulVal));
        out = BstrFromAscii(buf);
        break;
    case VT_UINT:
        std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(src.uintVal));
        out = BstrFromAscii(buf);
        break;
    case VT_R8:
        // Fifteen significant digits hide binary rounding noise: 0.1 prints as "0.1" and 2.0 as
        // "2".
        std::snprintf(buf, sizeof buf, "%.15g", src.dblVal);
        out = BstrFromAscii(buf);
        break;
    case VT_BOOL: out = BstrFromAscii(src.boolVal ? "-1" : "0"); break;
    case VT_NULL: return DISP_E_TYPEMISMATCH;
    default: return DISP_E_BADVARTYPE;
    }
    return out ? S_OK : E_OUTOFMEMORY;
}

// Writes out only on success. True becomes -1, matching the "-1" that ToBstr produces.
HRESULT ToI4(const VARIANT& src, LONG& out) {
    switch (src.vt) {
    case VT_EMPTY: out = 0; return S_OK;
    case VT_I2: out = src.iVal; return S_OK;
    case VT_I4: out = src.lVal; return S_OK;
    case VT_INT: out = src.intVal; return S_OK;
    case VT_BOOL: out = src.boolVal ? -1 : 0; return S_OK;
    case VT_UI4:
    case VT_UINT: {
        const ULONG u = src.vt == VT_UI4 ? src.ulVal : src.uintVal;
        if (u > static_cast<ULONG>(std::numeric_limits<LONG>::max())) return DISP_E_OVERFLOW;
        out = static_cast<LONG>(u);
        return S_OK;
    }
    case VT_BSTR: {
        const std::string text =
            Utf16ToUtf8(std::u16string_view(src.bstrVal ? src.bstrVal : u"", SysStringLen(src.bstrVal)));
        if (text.empty()) return DISP_E_TYPEMISMATCH;
        char* end = nullptr;
        // strtoll sets errno on overflow but never resets it, so a stale ERANGE would otherwise be
        // taken for a failure of this call.
        errno = 0;
        const long long v = std::strtoll(text.c_str(), &end, 10);
        while (*end == ' ') ++end;
        // Trailing spaces were skipped above, so "12 " gives 12, while "12.5" stops at the point
        // and is rejected.
        if (*end) return DISP_E_TYPEMISMATCH;
        // ERANGE catches numbers too big for long long; the comparisons catch those that fit it
        // but not LONG, such as 3000000000.
        if (errno == ERANGE || v < std::numeric_limits<LONG>::min() || v > std::numeric_limits<LONG>::max())
            return DISP_E_OVERFLOW;
        out = static_cast<LONG>(v);
        return S_OK;
    }
    case VT_NULL: return DISP_E_TYPEMISMATCH;
    default: return DISP_E_BADVARTYPE;
    }
}

}  // namespace

BSTR SysAllocString(LPCOLESTR psz) {
    if (!psz) return nullptr;
    // Measures up to the first zero, so text with embedded zeros needs SysAllocStringLen instead.
    return SysAllocStringLen(psz, static_cast<UINT>(std::char_traits<char16_t>::length(psz)));
}

BSTR SysAllocStringLen(LPCOLESTR pch, UINT cch) { return NewBstr(pch, cch); }

void SysFreeString(BSTR bstr) {
    // The block begins at the header, and that address is what malloc returned. Only strings made
    // by NewBstr may be passed.
    if (bstr) std::free(reinterpret_cast<unsigned char*>(bstr) - sizeof(BstrHeader));
}

UINT SysStringLen(BSTR bstr) {
    if (!bstr) return 0;
    BstrHeader header;
    std::memcpy(&header, reinterpret_cast<unsigned char*>(bstr) - sizeof(BstrHeader), sizeof header);
    return header.cbBytes / sizeof(OLECHAR);
}

// Overwrites without freeing, so it suits uninitialised memory; a variant that owns a string needs
// VariantClear.
void VariantInit(VARIANTARG* pvarg) {
    if (!pvarg) return;
    std::memset(static_cast<void*>(pvarg), 0, sizeof(VARIANT));
    pvarg->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* pvarg) {
    if (!pvarg) return E_INVALIDARG;
    if (pvarg->vt == VT_BSTR) SysFreeString(pvarg->bstrVal);
    VariantInit(pvarg);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
    if (!pvargDest || !pvargSrc) return E_INVALIDARG;
    if (pvargDest == pvargSrc) return S_OK;
    // Until the string is duplicated below, this bitwise copy shares the source's pointer and must
    // not be cleared.
    VARIANT copy = *pvargSrc;
    if (pvargSrc->vt == VT_BSTR && pvargSrc->bstrVal) {
        copy.bstrVal = SysAllocStringLen(pvargSrc->bstrVal, SysStringLen(pvargSrc->bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
    }
    // The old value goes only after the allocation has succeeded, so running out of memory leaves
    // the destination intact.
    VariantClear(pvargDest);
    *pvargDest = copy;
    return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT /*wFlags*/, VARTYPE vt) {
    if (!pvargDest || !pvarSrc) return E_INVALIDARG;
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = S_OK;
    switch (vt) {
    case VT_BSTR:
        result.vt = VT_BSTR;
        hr = ToBstr(*pvarSrc, result.bstrVal);
        break;
    case VT_I4:
        result.vt = VT_I4;
        hr = ToI4(*pvarSrc, result.lVal);
        break;
    // Any other target type works only when the source already has it, and is then a plain copy.
    default: hr = pvarSrc->vt == vt ? VariantCopy(&result, pvarSrc) : DISP_E_TYPEMISMATCH; break;
    }
    // A failed conversion leaves no string in result, so there is nothing to free, and the
    // destination keeps its old value.
    if (FAILED(hr)) return hr;
    // The source may be the destination: it is cleared only once the result exists.
    VariantClear(pvargDest);
    *pvargDest = result;
    return S_OK;
}
