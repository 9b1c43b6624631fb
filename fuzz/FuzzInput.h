#pragma once

// Turns fuzz bytes into the values the targets feed to the parsers.
//
// Text: bytes that start with 0xFE or 0xFF are the UTF-16LE code units that
// follow (an odd last byte is dropped); any other bytes are UTF-8, where every
// byte that is not part of a well-formed sequence becomes the unpaired low
// surrogate 0xDC00 + byte, so no input is lost and texts with broken
// surrogates are reached too. Seed files are therefore plain UTF-8 texts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/CString.h"

namespace tgfuzz {

inline std::u16string DecodeUtf16Le(const uint8_t* p, size_t n)
{
    std::u16string out;
    out.reserve(n / 2);
    for (size_t i = 0; i + 1 < n; i += 2)
        out.push_back(static_cast<char16_t>(p[i] | (p[i + 1] << 8)));
    return out;
}

inline size_t Utf8SequenceLength(const uint8_t* p, size_t n, char32_t& cp)
{
    const uint8_t b = p[0];
    size_t len = 0;
    char32_t min = 0;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        len = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (len > n)
        return 0;
    for (size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

inline std::u16string DecodeUtf8Lenient(const uint8_t* p, size_t n)
{
    std::u16string out;
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        char32_t cp = 0;
        const size_t len = Utf8SequenceLength(p + i, n - i, cp);
        if (len == 0) {
            out.push_back(static_cast<char16_t>(0xDC00 + p[i]));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

inline std::u16string FuzzText(const uint8_t* p, size_t n)
{
    if (n > 0 && (p[0] == 0xFE || p[0] == 0xFF))
        return DecodeUtf16Le(p + 1, n - 1);
    return DecodeUtf8Lenient(p, n);
}

// Reads fixed-width values off the front of the input, zeros once it is used up.
class ByteReader {
public:
    ByteReader(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}

    uint8_t Byte() { return m_n ? (--m_n, *m_p++) : 0; }
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(Byte()) << (8 * i);
        return v;
    }
    const uint8_t* Rest() const { return m_p; }
    size_t RestSize() const { return m_n; }

private:
    const uint8_t* m_p;
    size_t m_n;
};

// A failed property: prints what failed and aborts, which libFuzzer reports as a crash.
[[noreturn]] inline void Fail(const char* what, const CString& detail = CString())
{
    std::fprintf(stderr, "property failed: %s\n%s\n", what, detail.ToUtf8().c_str());
    std::abort();
}

inline void Check(bool ok, const char* what, const CString& detail = CString())
{
    if (!ok)
        Fail(what, detail);
}

}  // namespace tgfuzz
