#pragma once

// Fonts and brushes. A font handle names a logical font of the process's
// font table; FromHandle gives a temporary object for a handle that lives as
// long as the font (never deleted by the caller).

#include "platform/CObject.h"
#include "platform/Export.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

class PLATFORM_API CGdiObject : public CObject {
    DECLARE_DYNAMIC(CGdiObject)
public:
    CGdiObject() = default;
    ~CGdiObject() override;

    HGDIOBJ m_hObject = nullptr;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    BOOL Attach(HGDIOBJ hObject);
    HGDIOBJ Detach();
    BOOL DeleteObject();

private:
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
};

class PLATFORM_API CFont : public CGdiObject {
    DECLARE_DYNAMIC(CFont)
public:
    CFont() = default;
    ~CFont() override = default;

    static CFont* FromHandle(HFONT hFont);
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }

    BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
    // nPointSize in tenths of a point.
    int GetLogFont(LOGFONT* pLogFont) const;
};

class PLATFORM_API CBrush : public CGdiObject {
    DECLARE_DYNAMIC(CBrush)
public:
    CBrush() = default;
    explicit CBrush(COLORREF crColor);
    ~CBrush() override = default;

    static CBrush* FromHandle(HBRUSH hBrush);
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }

    BOOL CreateSolidBrush(COLORREF crColor);
    COLORREF GetColor() const;
};

PLATFORM_API HFONT CreateFontIndirect(const LOGFONT* lpLogFont);
PLATFORM_API HBRUSH CreateSolidBrush(COLORREF crColor);
// Deletes a font or brush; stock objects and template fonts stay.
PLATFORM_API BOOL DeleteObject(HGDIOBJ hObject);
// Fills a LOGFONT for a font handle; returns the bytes written (0: no font).
PLATFORM_API int GetObject(HGDIOBJ hObject, int nCount, LPVOID lpObject);
// DEFAULT_GUI_FONT, SYSTEM_FONT: fonts of the process that are never deleted.
PLATFORM_API HGDIOBJ GetStockObject(int nIndex);
// The colour of a brush (0 for an unknown one).
PLATFORM_API COLORREF AfxGetBrushColor(HBRUSH hBrush);

// The font of a dialog template's face and size (cached, never deleted).
PLATFORM_API HFONT AfxGetTemplateFont(LPCWSTR lpszFaceName, WORD wPointSize);

// System colours (fixed values).
PLATFORM_API COLORREF GetSysColor(int nIndex);
