#pragma once

// The framework's wide value string: UTF-16 text over std::u16string.
// Copies are independent values; the text may hold any code units,
// including embedded line breaks and surrogate pairs.

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Export.h"
#include "platform/WinTypes.h"

class PLATFORM_API CString {
public:
    CString() = default;
    CString(LPCWSTR psz) : m_str(psz ? psz : u"") {}
    CString(LPCWSTR pch, int nLength) : m_str(pch, static_cast<size_t>(nLength < 0 ? 0 : nLength)) {}
    CString(WCHAR ch, int nRepeat = 1) : m_str(static_cast<size_t>(nRepeat < 0 ? 0 : nRepeat), ch) {}
    CString(std::u16string str) : m_str(std::move(str)) {}
    CString(std::u16string_view str) : m_str(str) {}

    int GetLength() const { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    WCHAR GetAt(int nIndex) const { return m_str[static_cast<size_t>(nIndex)]; }
    void SetAt(int nIndex, WCHAR ch) { m_str[static_cast<size_t>(nIndex)] = ch; }
    WCHAR operator[](int nIndex) const { return GetAt(nIndex); }
    operator LPCWSTR() const { return m_str.c_str(); }
    LPCWSTR GetString() const { return m_str.c_str(); }

    CString& MakeUpper();
    CString& MakeLower();
    CString Left(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Right(int nCount) const;
    int Find(WCHAR ch, int nStart = 0) const;
    int Find(LPCWSTR psz, int nStart = 0) const;
    CString& Trim();

    // printf-style formatting with a wide format: %d %i %u %x %X %c %s %%,
    // with the flags '-' and '0', a width and a precision; %s takes LPCWSTR,
    // %hs and %S take a narrow (UTF-8) string; 'l' and 'h' length letters
    // are accepted on integers.
    void Format(LPCWSTR pszFormat, ...);
    void AppendFormat(LPCWSTR pszFormat, ...);

    LPWSTR GetBuffer(int nMinBufLength);
    void ReleaseBuffer(int nNewLength = -1);

    CString& operator=(LPCWSTR psz) {
        m_str = psz ? psz : u"";
        return *this;
    }
    CString& operator+=(const CString& s) {
        m_str += s.m_str;
        return *this;
    }
    CString& operator+=(LPCWSTR psz) {
        if (psz) m_str += psz;
        return *this;
    }
    CString& operator+=(WCHAR ch) {
        m_str += ch;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
    friend CString operator+(const CString& a, LPCWSTR b) { return CString(a.m_str + (b ? b : u"")); }
    friend CString operator+(LPCWSTR a, const CString& b) { return CString((a ? a : u"") + b.m_str); }

    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, LPCWSTR b) { return a.m_str == (b ? b : u""); }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, LPCWSTR b) { return !(a == b); }
    friend bool operator<(const CString& a, const CString& b) { return a.m_str < b.m_str; }
    int Compare(LPCWSTR psz) const { return m_str.compare(psz ? psz : u""); }

    // Bridges for code that lives outside the framework's wide world.
    const std::u16string& Str() const { return m_str; }
    std::string ToUtf8() const;
    static CString FromUtf8(std::string_view utf8);

private:
    std::u16string m_str;
};

// UTF-8 <-> UTF-16 conversion; unpaired surrogates become U+FFFD in UTF-8 and
// malformed UTF-8 bytes become U+FFFD in UTF-16.
PLATFORM_API std::string Utf16ToUtf8(std::u16string_view text);
PLATFORM_API std::u16string Utf8ToUtf16(std::string_view text);

// Lets tests print CString values.
PLATFORM_API void PrintTo(const CString& s, std::ostream* os);
