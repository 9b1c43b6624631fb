/*
 * Fonts and brushes live in one process-wide table that maps a number, cast to a handle, to a
 * logical font or a colour. The functions that work on handles lock the table, look the entry up
 * and answer from it, while CFont and CBrush each hold one handle and forward to them. Stock and
 * template fonts are made on first request and then shared, so their entries refuse deletion.
 * FromHandle keeps its object inside the entry, which ties the object's life to the handle's.
 */
#include "platform/CFont.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/CObject.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

namespace {

// bFont tells which of lf and crColor counts: a brush leaves lf zeroed and a font leaves crColor
// at 0.
struct SGdiEntry {
    bool bFont = false;
    LOGFONT lf{};
    COLORREF crColor = 0;
    bool bPersistent = false;           // stock and template objects are never deleted
    std::unique_ptr<CGdiObject> pTemp;  // FromHandle's object
};

struct SGdiTable {
    // Recursive, so a thread that holds the lock may call another function here that takes it
    // again.
    std::recursive_mutex mutex;
    std::map<uintptr_t, SGdiEntry> entries;
    // Add steps by 4 before use, so the first handle is 0x20004. The number only goes up, so a
    // deleted handle finds no entry instead of a newer object.
    uintptr_t nNext = 0x20000;
    std::map<std::pair<CString, WORD>, HFONT> templateFonts;
    HFONT hGuiFont = nullptr;
    HFONT hSystemFont = nullptr;

    HGDIOBJ Add(SGdiEntry entry) {
        nNext += 4;
        entries.emplace(nNext, std::move(entry));
        return reinterpret_cast<HGDIOBJ>(nNext);
    }
    // The caller holds the lock. The pointer stays good while other entries come and go, since
    // std::map does not move its nodes, but not past the erasure of this one.
    SGdiEntry* Find(HGDIOBJ h) {
        auto it = entries.find(reinterpret_cast<uintptr_t>(h));
        return it == entries.end() ? nullptr : &it->second;
    }
};

// Allocated once and not freed, so a static CFont or CBrush destroyed at exit still finds a live
// table.
SGdiTable& Gdi() {
    static SGdiTable* p = new SGdiTable;
    return *p;
}

LOGFONT MakeLogFont(LPCWSTR pszFace, int nPointSize) {
    LOGFONT lf{};
    // Converts points to pixels at 96 per inch: 9 points give -(9 * 96 / 72) = -12. The negative
    // sign asks for character height instead of cell height.
    lf.lfHeight = -MulDiv(nPointSize, 96, 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    // Stops one unit short of the array, so the zeroed lf supplies the terminator even for an
    // overlong name.
    for (int i = 0; pszFace && pszFace[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = pszFace[i];
    return lf;
}

HFONT AddPersistentFont(SGdiTable& gdi, const LOGFONT& lf) {
    SGdiEntry e;
    e.bFont = true;
    e.lf = lf;
    e.bPersistent = true;
    return static_cast<HFONT>(gdi.Add(std::move(e)));
}

// The object that stands for a handle of the table, made on first use and
// living as long as the handle.
template <class T>
T* TemporaryObject(HGDIOBJ h, bool bFont) {
    SGdiTable& gdi = Gdi();
    std::lock_guard lock(gdi.mutex);
    SGdiEntry* p = gdi.Find(h);
    // A handle of the other kind counts as unknown, which is what makes the cast to T at the end
    // valid.
    if (!p || p->bFont != bFont) return nullptr;
    if (!p->pTemp) {
        auto pObject = std::make_unique<T>();
        pObject->m_hObject = h;
        p->pTemp = std::move(pObject);
    }
    return static_cast<T*>(p->pTemp.get());
}

}  // namespace

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)

HFONT CreateFontIndirect(const LOGFONT* lpLogFont) {
    if (!lpLogFont) return nullptr;
    SGdiTable& gdi = Gdi();
    std::lock_guard lock(gdi.mutex);
    SGdiEntry e;
    e.bFont = true;
    e.lf = *lpLogFont;
    // A caller's name may fill the whole array, so the last unit is forced to be the terminator.
    e.lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(gdi.Add(std::move(e)));
}

HBRUSH CreateSolidBrush(COLORREF crColor) {
    SGdiTable& gdi = Gdi();
    std::lock_guard lock(gdi.mutex);
    SGdiEntry e;
    e.crColor = crColor;
    return static_cast<HBRUSH>(gdi.Add(std::move(e)));
}

BOOL DeleteObject(HGDIOBJ hObject) {
    SGdiTable& gdi = Gdi();
    // Declared outside the locked block, so the object is destroyed after the mutex is released.
    std::unique_ptr<CGdiObject> pTemp;
    {
        std::lock_guard lock(gdi.mutex);
        SGdiEntry* p = gdi.Find(hObject);
        if (!p || p->bPersistent) return FALSE;
        pTemp = std::move(p->pTemp);
        gdi.entries.erase(reinterpret_cast<uintptr_t>(hObject));
    }
    // The entry is already gone; without this the object's destructor would try to delete the same
    // handle again.
    if (pTemp) pTemp->m_hObject = nullptr;
    return TRUE;
}

int GetObject(HGDIOBJ hObject, int nCount, LPVOID lpObject) {
    SGdiTable& gdi = Gdi();
    std::lock_guard lock(gdi.mutex);
    SGdiEntry* p = gdi.Find(hObject);
    // A buffer too small for a whole LOGFONT gets nothing instead of a partial copy.
    if (!p || !p->bFont || !lpObject || nCount < static_cast<int>(sizeof(LOGFONT))) return 0;
    std::memcpy(lpObject, &p->lf, sizeof(LOGFONT));
    return sizeof(LOGFONT);
}

HGDIOBJ GetStockObject(int nIndex) {
    SGdiTable& gdi = Gdi();
    std::lock_guard lock(gdi.mutex);
    if (nIndex == DEFAULT_GUI_FONT) {
        if (!gdi.hGuiFont) gdi.hGuiFont = AddPersistentFont(gdi, MakeLogFont(u"MS Shell Dlg", 8));
        return gdi.hGuiFont;
    }
    if (nIndex == SYSTEM_FONT) {
        if (!gdi.hSystemFont) gdi.hSystemFont = AddPersistentFont(gdi, MakeLogFont(u"System", 10));
        return gdi.hSystemFont;
    }
    return nullptr;
}

COLORREF AfxGetBrushColor(HBRUSH hBrush) {
    SGdiTable& gdi = Gdi();
    std::lock_guard lock(gdi.mutex);
    SGdiEntry* p = gdi.Find(hBrush);
    return p && !p->bFont ? p->crColor : 0;
}

HFONT AfxGetTemplateFont(LPCWSTR lpszFaceName, WORD wPointSize) {
    SGdiTable& gdi = Gdi();
    std::lock_guard lock(gdi.mutex);
    // The key owns a copy of the face name and compares it exactly, so "Arial" and "ARIAL" get
    // separate fonts.
    auto key = std::make_pair(CString(lpszFaceName), wPointSize);
    auto it = gdi.templateFonts.find(key);
    if (it != gdi.templateFonts.end()) return it->second;
    HFONT hFont = AddPersistentFont(gdi, MakeLogFont(lpszFaceName, wPointSize));
    gdi.templateFonts.emplace(key, hFont);
    return hFont;
}

COLORREF GetSysColor(int nIndex) {
    switch (nIndex) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_BTNSHADOW: return RGB(160, 160, 160);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_ACTIVECAPTION: return RGB(153, 180, 209);
    case COLOR_BACKGROUND: return RGB(0, 0, 0);
    default: return RGB(192, 192, 192);
    }
}

// Destroying the object deletes its handle too; call Detach first if the handle must live on.
CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    // A handle already held is not overwritten, as it would then have no owner.
    if (m_hObject || !hObject) return FALSE;
    m_hObject = hObject;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    // The member is cleared even when the call below refuses, as it does for a stock font: the
    // result is FALSE, yet the object no longer holds the handle.
    HGDIOBJ h = Detach();
    return ::DeleteObject(h);
}

CFont* CFont::FromHandle(HFONT hFont) { return TemporaryObject<CFont>(hFont, true); }

// A null lpLogFont yields a null handle, which Attach turns into FALSE.
BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) { return Attach(::CreateFontIndirect(lpLogFont)); }

int CFont::GetLogFont(LOGFONT* pLogFont) const { return ::GetObject(m_hObject, sizeof(LOGFONT), pLogFont); }

CBrush::CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }

CBrush* CBrush::FromHandle(HBRUSH hBrush) { return TemporaryObject<CBrush>(hBrush, false); }

BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }

COLORREF CBrush::GetColor() const { return AfxGetBrushColor(static_cast<HBRUSH>(m_hObject)); }
