#pragma once

// Helpers for the date tests: calendar parts in one call, and a locale set
// for the life of an object.

#include <cstdlib>
#include <string>

#include "platform/WinTypes.h"

inline SYSTEMTIME Parts(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(mo);
    st.wDay = static_cast<WORD>(d);
    st.wHour = static_cast<WORD>(h);
    st.wMinute = static_cast<WORD>(mi);
    st.wSecond = static_cast<WORD>(s);
    return st;
}

// Sets LC_ALL, which the date text reader takes as the user's locale, and
// puts back the old value.
class CScopedLocale {
public:
    explicit CScopedLocale(const char* pszLocale)
    {
        if (const char* old = std::getenv("LC_ALL")) {
            m_strOld = old;
            m_bHadOld = true;
        }
        setenv("LC_ALL", pszLocale, 1);
    }
    ~CScopedLocale()
    {
        if (m_bHadOld)
            setenv("LC_ALL", m_strOld.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    CScopedLocale(const CScopedLocale&) = delete;
    CScopedLocale& operator=(const CScopedLocale&) = delete;

private:
    std::string m_strOld;
    bool m_bHadOld = false;
};
