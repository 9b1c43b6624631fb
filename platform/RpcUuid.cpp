#include "platform/RpcUuid.h"

#include "platform/WinTypes.h"

#include <new>

namespace {

constexpr int kTextLength = 36;

// The 16 bytes of a GUID in text order: Data1, Data2 and Data3 as numbers
// (most significant digit first), then Data4 byte by byte.
void ToBytes(const UUID& u, BYTE b[16]) {
    // Data1 0x12345678 is shifted by 24, 16, 8 and 0, giving 12 34 56 78 whatever the machine's
    // byte order.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<BYTE>(u.Data1 >> (24 - 8 * i));
    b[4] = static_cast<BYTE>(u.Data2 >> 8);
    b[5] = static_cast<BYTE>(u.Data2);
    b[6] = static_cast<BYTE>(u.Data3 >> 8);
    b[7] = static_cast<BYTE>(u.Data3);
    for (int i = 0; i < 8; ++i) b[8 + i] = u.Data4[i];
}

UUID FromBytes(const BYTE b[16]) {
    UUID u{};
    // The bytes widen to DWORD before the shift, because a BYTE promotes to signed int, which
    // cannot hold a top byte of 0x80 or more shifted by 24.
    u.Data1 = (DWORD(b[0]) << 24) | (DWORD(b[1]) << 16) | (DWORD(b[2]) << 8) | b[3];
    u.Data2 = static_cast<WORD>((b[4] << 8) | b[5]);
    u.Data3 = static_cast<WORD>((b[6] << 8) | b[7]);
    for (int i = 0; i < 8; ++i) u.Data4[i] = b[8 + i];
    return u;
}

bool IsHyphenAt(int pos) { return pos == 8 || pos == 13 || pos == 18 || pos == 23; }

int HexValue(WCHAR c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

RPC_STATUS UuidToStringW(const UUID* pUuid, RPC_WSTR* pStringUuid) {
    if (!pStringUuid) return RPC_S_INVALID_ARG;
    static const char16_t digits[] = u"0123456789abcdef";
    BYTE b[16];
    ToBytes(pUuid ? *pUuid : GUID_NULL, b);
    WCHAR* text = new (std::nothrow) WCHAR[kTextLength + 1];
    if (!text) return RPC_S_OUT_OF_MEMORY;
    int byte = 0;
    for (int pos = 0; pos < kTextLength; ++pos) {
        if (IsHyphenAt(pos)) {
            text[pos] = u'-';
            continue;
        }
        text[pos] = digits[b[byte] >> 4];
        text[++pos] = digits[b[byte] & 15];
        ++byte;
    }
    text[kTextLength] = 0;
    *pStringUuid = text;
    return RPC_S_OK;
}

RPC_STATUS UuidFromStringW(const WCHAR* psz, UUID* pUuid) {
    if (!pUuid) return RPC_S_INVALID_ARG;
    if (!psz) {
        *pUuid = GUID_NULL;
        return RPC_S_OK;
    }
    BYTE b[16] = {};
    int byte = 0;
    // Each digit group has an even length, so a pair starting at pos never straddles a hyphen, and
    // the 16 pairs exactly fill b.
    for (int pos = 0; pos < kTextLength; ++pos) {
        if (psz[pos] == 0) return RPC_S_INVALID_STRING_UUID;
        if (IsHyphenAt(pos)) {
            if (psz[pos] != u'-') return RPC_S_INVALID_STRING_UUID;
            continue;
        }
        const int hi = HexValue(psz[pos]);
        const int lo = psz[pos + 1] ? HexValue(psz[pos + 1]) : -1;
        if (hi < 0 || lo < 0) return RPC_S_INVALID_STRING_UUID;
        b[byte++] = static_cast<BYTE>(hi << 4 | lo);
        ++pos;
    }
    if (psz[kTextLength] != 0) return RPC_S_INVALID_STRING_UUID;
    *pUuid = FromBytes(b);
    return RPC_S_OK;
}

RPC_STATUS RpcStringFreeW(RPC_WSTR* pString) {
    if (pString) {
        delete[] * pString;
        *pString = nullptr;
    }
    return RPC_S_OK;
}
