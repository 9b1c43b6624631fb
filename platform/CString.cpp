/*
 * The text operations behind CString, a printf-style formatter and the conversions between UTF-8
 * and UTF-16. Positions and lengths count UTF-16 units, so a surrogate pair counts as two and
 * Left, Mid or Right can cut it in half. Format and AppendFormat share FormatInto, which parses a
 * field, builds its text and hands it to Pad for the width. Counts out of range are clamped, while
 * a search start out of range gives -1.
 */
#include "platform/CString.h"

#include "platform/WinTypes.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Changes a to z only; accented and other letters pass through as they are.
WCHAR ToUpperAscii(WCHAR c) { return (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - 32) : c; }
WCHAR ToLowerAscii(WCHAR c) { return (c >= u'A' && c <= u'Z') ? static_cast<WCHAR>(c + 32) : c; }

struct FieldFormat {
    bool leftAlign = false;
    bool zeroPad = false;
    bool plusSign = false;
    int width = 0;
    // -1 means no precision was given, which differs from 0: "%.0s" prints nothing, "%s" the whole
    // string.
    int precision = -1;
    bool narrow = false;  // %hs, %S: a UTF-8 char string
    int longCount = 0;
};

// Brings body up to the field width and never cuts a longer one. Left alignment wins over zero
// padding.
void Pad(std::u16string& out, const std::u16string& body, const FieldFormat& field, bool numeric) {
    const int fill = field.width - static_cast<int>(body.size());
    if (fill <= 0) {
        out += body;
        return;
    }
    if (field.leftAlign) {
        out += body;
        out.append(static_cast<size_t>(fill), u' ');
    } else if (field.zeroPad && numeric) {
        // Zeros go between the sign and the digits: "-5" in "%05d" has a fill of 3 and becomes
        // "-0005".
        size_t signLen = (!body.empty() && (body[0] == u'-' || body[0] == u'+')) ? 1 : 0;
        out.append(body, 0, signLen);
        out.append(static_cast<size_t>(fill), u'0');
        out.append(body, signLen, std::u16string::npos);
    } else {
        out.append(static_cast<size_t>(fill), u' ');
        out += body;
    }
}

// Collects digits from the lowest up and then reverses them. The loop runs at least once, so 0
// gives "0". The buffer suits bases 10 and 16, which need at most 20 and 16 digits for 64 bits;
// base 2 would not fit.
std::u16string Digits(unsigned long long v, unsigned base, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char16_t buf[32];
    int n = 0;
    do {
        buf[n++] = static_cast<char16_t>(digits[v % base]);
        v /= base;
    } while (v != 0);
    std::u16string s;
    s.reserve(static_cast<size_t>(n));
    while (n > 0) s += buf[--n];
    return s;
}

void FormatInto(std::u16string& out, LPCWSTR fmt, va_list args) {
    for (const char16_t* p = fmt; *p; ++p) {
        if (*p != u'%') {
            out += *p;
            continue;
        }
        ++p;
        if (*p == u'%') {
            out += u'%';
            continue;
        }
        FieldFormat field;
        // Flags may come in any order. A 0 is a flag only here: in "%-10d" it follows the 1 and
        // belongs to the width.
        for (;; ++p) {
            if (*p == u'-')
                field.leftAlign = true;
            else if (*p == u'0')
                field.zeroPad = true;
            else if (*p == u'+')
                field.plusSign = true;
            else
                break;
        }
        if (*p == u'*') {
            // The width argument comes before the value, so it must be fetched first.
            field.width = va_arg(args, int);
            ++p;
        } else {
            while (*p >= u'0' && *p <= u'9') field.width = field.width * 10 + (*p++ - u'0');
        }
        if (*p == u'.') {
            ++p;
            // A dot without digits means precision 0.
            field.precision = 0;
            while (*p >= u'0' && *p <= u'9') field.precision = field.precision * 10 + (*p++ - u'0');
        }
        // The letter h matters only to %s; for integers it changes nothing, as short values arrive
        // as int anyway.
        for (;; ++p) {
            if (*p == u'l')
                ++field.longCount;
            else if (*p == u'h')
                field.narrow = true;
            else
                break;
        }
        std::u16string body;
        switch (*p) {
        case u'd':
        case u'i': {
            // The type read must match what the caller passed, since a wrong size would also shift
            // the arguments after it. Two l letters select long long, one selects long.
            long long v = field.longCount >= 2   ? va_arg(args, long long)
                          : field.longCount == 1 ? va_arg(args, long)
                                                 : va_arg(args, int);
            // Negating in unsigned arithmetic keeps the lowest long long valid, whose magnitude
            // does not fit the signed type.
            unsigned long long mag =
                v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
            body = Digits(mag, 10, false);
            // Precision zeros go in before the sign: -5 in "%.3d" becomes "005" and then "-005".
            if (field.precision >= 0 && static_cast<int>(body.size()) < field.precision)
                body.insert(0, static_cast<size_t>(field.precision) - body.size(), u'0');
            if (v < 0)
                body.insert(0, 1, u'-');
            else if (field.plusSign)
                body.insert(0, 1, u'+');
            // A given precision turns the 0 flag off, so 7 in "%05.3d" is padded with spaces to "
            // 007".
            Pad(out, body, field, field.precision < 0);
            break;
        }
        case u'u':
        case u'x':
        case u'X': {
            unsigned long long v = field.longCount >= 2   ? va_arg(args, unsigned long long)
                                   : field.longCount == 1 ? va_arg(args, unsigned long)
                                                          : va_arg(args, unsigned int);
            body = Digits(v, *p == u'u' ? 10 : 16, *p == u'X');
            if (field.precision >= 0 && static_cast<int>(body.size()) < field.precision)
                body.insert(0, static_cast<size_t>(field.precision) - body.size(), u'0');
            Pad(out, body, field, field.precision < 0);
            break;
        }
        case u'c':
            body = static_cast<char16_t>(va_arg(args, int));
            Pad(out, body, field, false);
            break;
        case u'S': field.narrow = true; [[fallthrough]];
        case u's': {
            if (field.narrow) {
                const char* s = va_arg(args, const char*);
                // Decoded before it is measured, so precision and width count UTF-16 units here
                // too, not bytes.
                body = Utf8ToUtf16(s ? s : "(null)");
            } else {
                LPCWSTR s = va_arg(args, LPCWSTR);
                body = s ? s : u"(null)";
            }
            // The cut happens after the whole argument was copied, so the string needs its
            // terminator even when a precision is given.
            if (field.precision >= 0 && static_cast<int>(body.size()) > field.precision)
                body.resize(static_cast<size_t>(field.precision));
            Pad(out, body, field, false);
            break;
        }
        // The format ended inside a field. Returning here keeps the loop's ++p from stepping past
        // the terminator.
        case 0: return;
        default:
            // An unknown letter is printed with its percent sign, and no value is fetched for it.
            out += u'%';
            out += *p;
            break;
        }
    }
}

}  // namespace

CString& CString::MakeUpper() {
    std::transform(m_str.begin(), m_str.end(), m_str.begin(), ToUpperAscii);
    return *this;
}

CString& CString::MakeLower() {
    std::transform(m_str.begin(), m_str.end(), m_str.begin(), ToLowerAscii);
    return *this;
}

CString CString::Left(int nCount) const {
    // A negative count gives an empty string and one beyond the end gives the whole text.
    nCount = std::clamp(nCount, 0, GetLength());
    return CString(m_str.substr(0, static_cast<size_t>(nCount)));
}

// The full length is more than what remains after nFirst; the other overload clamps it.
CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

CString CString::Mid(int nFirst, int nCount) const {
    // The start is clamped first because the limit for the count depends on it: Mid(3, 10) of
    // "hello" gets a count of 2 and returns "lo".
    nFirst = std::clamp(nFirst, 0, GetLength());
    nCount = std::clamp(nCount, 0, GetLength() - nFirst);
    return CString(m_str.substr(static_cast<size_t>(nFirst), static_cast<size_t>(nCount)));
}

CString CString::Right(int nCount) const {
    nCount = std::clamp(nCount, 0, GetLength());
    return CString(m_str.substr(m_str.size() - static_cast<size_t>(nCount)));
}

int CString::Find(WCHAR ch, int nStart) const {
    if (nStart < 0 || nStart > GetLength()) return -1;
    size_t pos = m_str.find(ch, static_cast<size_t>(nStart));
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(LPCWSTR psz, int nStart) const {
    // A start equal to the length is allowed; an empty psz is found there, other text is not.
    if (!psz || nStart < 0 || nStart > GetLength()) return -1;
    size_t pos = m_str.find(psz, static_cast<size_t>(nStart));
    return pos == std::u16string::npos ? -1 : static_cast<int>(pos);
}

CString& CString::Trim() {
    // Only these four characters are trimmed, not other Unicode spaces.
    auto isSpace = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    size_t b = 0, e = m_str.size();
    while (b < e && isSpace(m_str[b])) ++b;
    while (e > b && isSpace(m_str[e - 1])) --e;
    m_str = m_str.substr(b, e - b);
    return *this;
}

void CString::Format(LPCWSTR pszFormat, ...) {
    // Built apart from m_str, so an argument may point into this string's own text, as in
    // s.Format(u"%s!", s.GetString()).
    std::u16string out;
    va_list args;
    va_start(args, pszFormat);
    FormatInto(out, pszFormat, args);
    va_end(args);
    m_str = std::move(out);
}

void CString::AppendFormat(LPCWSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    FormatInto(m_str, pszFormat, args);
    va_end(args);
}

LPWSTR CString::GetBuffer(int nMinBufLength) {
    // Grows the text with zero units and never shrinks it. GetLength counts those units until
    // ReleaseBuffer cuts the string to its real size.
    if (nMinBufLength > GetLength()) m_str.resize(static_cast<size_t>(nMinBufLength));
    return m_str.data();
}

void CString::ReleaseBuffer(int nNewLength) {
    // A negative length means up to the first zero unit, so text with embedded zeros needs its
    // length passed.
    if (nNewLength < 0) nNewLength = static_cast<int>(std::char_traits<char16_t>::length(m_str.c_str()));
    m_str.resize(static_cast<size_t>(nNewLength));
}

std::string CString::ToUtf8() const { return Utf16ToUtf8(m_str); }
CString CString::FromUtf8(std::string_view utf8) { return CString(Utf8ToUtf16(utf8)); }

std::string Utf16ToUtf8(std::u16string_view text) {
    // Written through a pointer into room for the longest result, then cut to size: appending
    // byte by byte checks the capacity for each byte.
    std::string out(text.size() * 3, '\0');
    // Three bytes per unit are enough: a single unit needs at most 3, and a surrogate pair takes 4
    // for its two units.
    char* at = out.data();
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c < 0x80) {
            *at++ = static_cast<char>(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Joins the pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The low
            // half is then skipped, or it would be read again as unpaired.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x800) {
            *at++ = static_cast<char>(0xC0 | (c >> 6));
            *at++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *at++ = static_cast<char>(0xE0 | (c >> 12));
            *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *at++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *at++ = static_cast<char>(0xF0 | (c >> 18));
            *at++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *at++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out.resize(static_cast<size_t>(at - out.data()));
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough for any input, since no sequence yields more units than it has bytes; four bytes give
    // two units.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        uint32_t c;
        size_t len;
        if (b < 0x80) {
            c = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            len = 4;
        } else {
            // A continuation byte without a lead, or a byte from F8 up, cannot start a sequence.
            out += u'\uFFFD';
            ++i;
            continue;
        }
        // A sequence the text ends inside is as broken as any other: its lead byte is replaced
        // and what follows it is read again, so nothing after it is lost.
        if (i + len > text.size()) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cb = static_cast<unsigned char>(text[i + k]);
            if ((cb & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (cb & 0x3F);
        }
        // Indexed by sequence length: the smallest value that needs that many bytes. C0 AF decodes
        // to 0x2F, below the 0x80 required for two bytes, and is rejected as overlong.
        static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!ok || c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += u'\uFFFD';
            // Moves on by one byte, not len, so good text after a bad lead survives: C3 41 gives
            // U+FFFD and then "A".
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            // Splits into a pair: 0x1F600 leaves 0xF600, whose upper bits 0x3D give D83D and lower
            // ten bits 0x200 give DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += len;
    }
    return out;
}

void PrintTo(const CString& s, std::ostream* os) { *os << '"' << s.ToUtf8() << '"'; }
