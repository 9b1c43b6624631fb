/*
 * Maps class ids and ProgIDs to creation functions and makes objects through them.
 * CoRegisterInprocClass fills one shared registry. CLSIDFromString parses a braced id itself and
 * hands other text to CLSIDFromProgID, which searches that registry, and CoCreateInstance fetches
 * the creation function for an id and calls it. A class must therefore be registered before its
 * ProgID resolves or an object can be made, while a braced id parses without any registration.
 */
#include "platform/Com.h"

#include "platform/ComVariant.h"
#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

// An empty strProgID marks a class registered without one.
struct SClassEntry {
    CLSID clsid;
    std::u16string strProgID;
    PFNCOCREATEINSTANCE pfnCreate;
};

// Adds 32 to A-Z only, so u'X' (88) becomes u'x' (120); accented letters compare exactly.
char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool SameProgID(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

// The process's class registry. Lookups copy what they need out under the
// lock, so a creation function never runs with the lock held.
class CComClassRegistry {
public:
    // Built on the first call, so registration that runs during static initialisation in another
    // source file still finds a constructed registry.
    static CComClassRegistry& Instance() {
        static CComClassRegistry registry;
        return registry;
    }

    void Register(REFCLSID clsid, std::u16string strProgID, PFNCOCREATEINSTANCE pfnCreate) {
        std::lock_guard lock(m_mutex);
        // Dropping the old entry first keeps at most one per CLSID, which lets RemoveLocked and
        // FindCreator stop at the first match.
        RemoveLocked(clsid);
        m_arrClasses.push_back({clsid, std::move(strProgID), pfnCreate});
    }

    bool Unregister(REFCLSID clsid) {
        std::lock_guard lock(m_mutex);
        return RemoveLocked(clsid);
    }

    std::optional<CLSID> FindProgID(std::u16string_view strProgID) const {
        std::lock_guard lock(m_mutex);
        for (const auto& entry : m_arrClasses)
            if (!entry.strProgID.empty() && SameProgID(entry.strProgID, strProgID)) return entry.clsid;
        return std::nullopt;
    }

    PFNCOCREATEINSTANCE FindCreator(REFCLSID clsid) const {
        std::lock_guard lock(m_mutex);
        for (const auto& entry : m_arrClasses)
            if (entry.clsid == clsid) return entry.pfnCreate;
        return nullptr;
    }

private:
    // The caller must hold m_mutex, which is not recursive, so locking it again here would be an
    // error.
    bool RemoveLocked(REFCLSID clsid) {
        for (auto it = m_arrClasses.begin(); it != m_arrClasses.end(); ++it) {
            if (it->clsid == clsid) {
                m_arrClasses.erase(it);
                return true;
            }
        }
        return false;
    }

    mutable std::mutex m_mutex;
    std::vector<SClassEntry> m_arrClasses;
};

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads digits from the high end: "1F" gives 1, then (1 << 4) | 15 = 31. The caller guarantees
// that pos + digits stays within text, and at most 8 digits fit in value.
bool ReadHex(std::u16string_view text, size_t pos, size_t digits, uint32_t& value) {
    value = 0;
    for (size_t i = 0; i < digits; ++i) {
        const int v = HexValue(text[pos + i]);
        if (v < 0) return false;
        value = (value << 4) | static_cast<uint32_t>(v);
    }
    return true;
}

// "{8-4-4-4-12}" with the braces, exactly 38 characters.
bool ParseBracedGuid(std::u16string_view text, GUID& guid) {
    if (text.size() != 38 || text[0] != u'{' || text[37] != u'}') return false;
    if (text[9] != u'-' || text[14] != u'-' || text[19] != u'-' || text[24] != u'-') return false;
    uint32_t v = 0;
    if (!ReadHex(text, 1, 8, v)) return false;
    guid.Data1 = v;
    if (!ReadHex(text, 10, 4, v)) return false;
    guid.Data2 = static_cast<uint16_t>(v);
    if (!ReadHex(text, 15, 4, v)) return false;
    guid.Data3 = static_cast<uint16_t>(v);
    // Two digits per byte; the step from 22 to 25 jumps the hyphen at 24, and the last byte ends
    // at 36, just before the closing brace.
    const size_t bytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, bytePos[i], 2, v)) return false;
        guid.Data4[i] = static_cast<uint8_t>(v);
    }
    return true;
}

}  // namespace

HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
    if (!lpsz || !pclsid) return E_INVALIDARG;
    const std::u16string_view text(lpsz);
    if (!text.empty() && text[0] == u'{') {
        // Text that opens with a brace is never tried as a ProgID. Parsing into a local leaves
        // *pclsid untouched when the text is malformed.
        GUID guid{};
        if (!ParseBracedGuid(text, guid)) return CO_E_CLASSSTRING;
        *pclsid = guid;
        return S_OK;
    }
    return CLSIDFromProgID(lpsz, pclsid);
}

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
    if (!lpszProgID || !lpclsid) return E_INVALIDARG;
    const std::optional<CLSID> clsid = CComClassRegistry::Instance().FindProgID(lpszProgID);
    if (!clsid) return CO_E_CLASSSTRING;
    *lpclsid = *clsid;
    return S_OK;
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
    // The out pointer is cleared before the other checks, so each later failure hands back null.
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    // CLSCTX_LOCAL_SERVER (0x4) alone fails here, while CLSCTX_ALL (0x17) contains the in-process
    // bit and passes.
    if (!(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    // The pointer is a copy, so the creation function may itself use the registry, and
    // unregistering the class after this line does not stop the call below.
    const PFNCOCREATEINSTANCE pfnCreate = CComClassRegistry::Instance().FindCreator(rclsid);
    if (!pfnCreate) return REGDB_E_CLASSNOTREG;
    const HRESULT hr = pfnCreate(riid, ppv);
    if (FAILED(hr)) *ppv = nullptr;
    return hr;
}

HRESULT OleRun(IUnknown* pUnknown) { return pUnknown ? S_OK : E_INVALIDARG; }

HRESULT CoInitialize(LPVOID /*pvReserved*/) { return S_OK; }

void CoUninitialize() {}

HRESULT CoRegisterInprocClass(REFCLSID rclsid, LPCOLESTR lpszProgID, PFNCOCREATEINSTANCE pfnCreate) {
    // A null ProgID becomes an empty one, since a string cannot be built from null.
    CComClassRegistry::Instance().Register(rclsid, lpszProgID ? lpszProgID : u"", pfnCreate);
    return S_OK;
}

HRESULT CoUnregisterInprocClass(REFCLSID rclsid) {
    return CComClassRegistry::Instance().Unregister(rclsid) ? S_OK : S_FALSE;
}
