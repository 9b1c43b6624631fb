/*
 * Expands a date pattern into UTF-16 text with fixed English names, independent of the process
 * locale. WcsFTime walks the pattern once and passes each character after a percent sign to
 * AppendSpecifier, which appends to a growing string. The caller's buffer receives the result only
 * when all of it fits, so it never holds a cut-off text.
 */
#include "platform/WcsFTime.h"

#include "platform/WinTypes.h"

#include <cstddef>
#include <ctime>
#include <string>

namespace {

const char* const kDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};

// nMax shortens a name: 3 turns "Monday" into "Mon".
void AppendAscii(std::u16string& out, const char* s, size_t nMax = std::string::npos) {
    for (size_t i = 0; s[i] && i < nMax; ++i) out += static_cast<char16_t>(s[i]);
}

// Decimal, at least nWidth digits with leading zeros; a minus sign first.
void AppendNumber(std::u16string& out, long long value, int nWidth) {
    const std::string digits = std::to_string(value < 0 ? -value : value);
    if (value < 0) out += u'-';
    for (int i = static_cast<int>(digits.size()); i < nWidth; ++i) out += u'0';
    AppendAscii(out, digits.c_str());
}

const char* NameOf(const char* const* names, int count, int index) {
    // An index outside the table, from a record with bad fields, gives "?" instead of a read past
    // the array.
    return index >= 0 && index < count ? names[index] : "?";
}

bool AppendSpecifier(std::u16string& out, char16_t chSpecifier, const struct tm& t) {
    const long long year = static_cast<long long>(t.tm_year) + 1900;
    switch (chSpecifier) {
    case u'Y': AppendNumber(out, year, 1); break;
    // The second modulo keeps the result positive for years below zero: -1 gives 99.
    case u'y': AppendNumber(out, ((year % 100) + 100) % 100, 2); break;
    case u'm': AppendNumber(out, t.tm_mon + 1, 2); break;
    case u'd': AppendNumber(out, t.tm_mday, 2); break;
    case u'H': AppendNumber(out, t.tm_hour, 2); break;
    // Hours 0 and 12 both show as 12, and 13 shows as 01.
    case u'I': AppendNumber(out, t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12, 2); break;
    case u'M': AppendNumber(out, t.tm_min, 2); break;
    case u'S': AppendNumber(out, t.tm_sec, 2); break;
    case u'j': AppendNumber(out, t.tm_yday + 1, 3); break;
    case u'p': AppendAscii(out, t.tm_hour < 12 ? "AM" : "PM"); break;
    case u'a': AppendAscii(out, NameOf(kDays, 7, t.tm_wday), 3); break;
    case u'A': AppendAscii(out, NameOf(kDays, 7, t.tm_wday)); break;
    case u'b': AppendAscii(out, NameOf(kMonths, 12, t.tm_mon), 3); break;
    case u'B': AppendAscii(out, NameOf(kMonths, 12, t.tm_mon)); break;
    case u'n': out += u'\n'; break;
    case u't': out += u'\t'; break;
    case u'%': out += u'%'; break;
    default: return false;
    }
    return true;
}

}  // namespace

size_t WcsFTime(WCHAR* pszBuffer, size_t nMaxSize, LPCWSTR pszFormat, const struct tm* ptm) {
    if (!pszBuffer || nMaxSize == 0) return 0;
    // Cleared before the other checks, so each later return of 0 leaves an empty text.
    pszBuffer[0] = 0;
    if (!pszFormat || !ptm) return 0;
    std::u16string out;
    for (LPCWSTR p = pszFormat; *p; ++p) {
        // A percent sign at the very end is copied as it is; this also keeps the skip below from
        // passing the terminator.
        if (*p != u'%' || !p[1]) {
            out += *p;
            continue;
        }
        if (!AppendSpecifier(out, p[1], *ptm)) out.append(p, 2);
        ++p;
    }
    // The extra one is the terminator: 10 characters need a buffer of 11.
    if (out.size() + 1 > nMaxSize) return 0;
    // copy writes no terminator, so the next line adds it.
    out.copy(pszBuffer, out.size());
    pszBuffer[out.size()] = 0;
    return out.size();
}
