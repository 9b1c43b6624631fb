/*
 * Packs an array of strings into one text and unpacks it again: a count, then each string behind
 * its length in UTF-16 units, with a colon after each number. The strings "abc" and "" become
 * 2:3:abc0: in this form. Lengths, not separators, mark where a string ends, so strings may hold
 * colons or digits without escaping.
 */
#include <cstddef>
#include <string>
#include <utility>

#include "host/KXResData.h"
#include "platform/CArray.h"
#include "platform/CString.h"
#include "platform/WinTypes.h"

namespace {

// Nine digits keep a value at or below 999,999,999, so ReadNumber cannot overflow even a 32-bit
// size_t.
constexpr int kMaxDigits = 9;

void AppendNumber(std::u16string& out, size_t n) {
    // Twenty digits hold the largest 64-bit value; they are produced lowest first and appended in
    // reverse.
    char16_t digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<char16_t>(u'0' + n % 10);
        n /= 10;
    } while (n);
    while (count) out.push_back(digits[--count]);
}

size_t NumberLength(size_t n) {
    size_t len = 1;
    while (n >= 10) {
        n /= 10;
        ++len;
    }
    return len;
}

// Reads "<digits>:" at pos; false (pos unchanged) when the text does not hold one.
bool ReadNumber(const std::u16string& text, size_t& pos, size_t& value) {
    size_t p = pos;
    size_t v = 0;
    int digits = 0;
    while (p < text.size() && text[p] >= u'0' && text[p] <= u'9') {
        if (++digits > kMaxDigits) return false;
        v = v * 10 + static_cast<size_t>(text[p] - u'0');
        ++p;
    }
    if (digits == 0 || p >= text.size() || text[p] != u':') return false;
    // Each number has one spelling: 0: is read, 02: is refused.
    if (digits > 1 && text[pos] == u'0') return false;
    pos = p + 1;
    value = v;
    return true;
}

}  // namespace

CString KXEFormatContentString(CStringArray& arrStrings) {
    const int n = arrStrings.GetSize();
    if (n == 0) return CString();
    size_t total = NumberLength(static_cast<size_t>(n)) + 1;
    for (int i = 0; i < n; ++i) {
        size_t len = arrStrings[i].Str().size();
        total += NumberLength(len) + 1 + len;
    }
    std::u16string out;
    out.reserve(total);
    AppendNumber(out, static_cast<size_t>(n));
    out.push_back(u':');
    for (int i = 0; i < n; ++i) {
        const std::u16string& s = arrStrings[i].Str();
        AppendNumber(out, s.size());
        out.push_back(u':');
        out.append(s);
    }
    return CString(std::move(out));
}

LONG KXEParseContentString(CString& strText, CStringArray& arrStrings) {
    arrStrings.RemoveAll();
    const std::u16string& text = strText.Str();
    if (text.empty()) return 0;
    size_t pos = 0;
    size_t count = 0;
    if (!ReadNumber(text, pos, count)) return -1;
    for (size_t i = 0; i < count; ++i) {
        size_t len = 0;
        if (!ReadNumber(text, pos, len)) return -1;
        // pos is at most the text size here, so the subtraction cannot wrap.
        if (len > text.size() - pos) return -1;
        arrStrings.Add(CString(std::u16string_view(text).substr(pos, len)));
        pos += len;
    }
    // Text left after the last string is a failure. After a failure the array keeps the strings
    // read so far.
    return pos == text.size() ? 0 : -1;
}
