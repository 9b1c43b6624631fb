// The date text reader: a small tokenizer (numbers, words, separators) and a
// reader of the date and time fields, with the locale's field order and
// words from DateLocaleData.

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/DateLocaleData.h"
#include "platform/OleDate.h"
#include "platform/OleDateCalc.h"
#include "platform/WinTypes.h"

using namespace ns_OleDate;

namespace {

// One piece of the text; eKind decides which of the other fields carry a value.
struct SToken {
    enum EKind { number, word, separator, blank } eKind;
    int nValue = 0;   // number
    int nDigits = 0;  // number
    char16_t chSep = 0;
    std::u16string strWord;  // case-folded
};

// With at most four digits a value stays at or below 9999, so the sum in Tokenize cannot overflow
// an int.
constexpr int kMaxDigits = 4;

bool IsBlank(UChar32 c) { return u_isUWhiteSpace(c) != 0; }
bool IsAsciiDigit(UChar32 c) { return c >= u'0' && c <= u'9'; }

// Where the word that goes on at i ends: at the first character that is no letter.
size_t WordEnd(std::u16string_view text, size_t i) {
    const size_t n = text.size();
    size_t end = i;
    while (end < n) {
        // The step is made on a copy, so the character that ends the word is not swallowed and end
        // stays in front of it.
        size_t next = end;
        UChar32 d;
        U16_NEXT(text.data(), next, n, d);
        if (!u_isUAlphabetic(d)) break;
        end = next;
    }
    return end;
}

// Splits the text; false for a character that has no place in a date, or a
// number too long to be a field.
bool Tokenize(std::u16string_view text, std::vector<SToken>& tokens) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        size_t start = i;
        UChar32 c;
        U16_NEXT(text.data(), i, n, c);
        if (IsBlank(c)) {
            // A run of blanks becomes a single token; SkipBlank relies on this when it steps over
            // just one.
            if (tokens.empty() || tokens.back().eKind != SToken::blank) tokens.push_back({SToken::blank});
        } else if (IsAsciiDigit(c)) {
            SToken t{SToken::number};
            t.nValue = c - u'0';
            t.nDigits = 1;
            while (i < n && IsAsciiDigit(text[i])) {
                // A fifth digit rejects the whole text: "20240" is not split into a year and a
                // rest.
                if (++t.nDigits > kMaxDigits) return false;
                t.nValue = t.nValue * 10 + (text[i++] - u'0');
            }
            tokens.push_back(t);
        } else if (u_isUAlphabetic(c)) {
            const size_t end = WordEnd(text, i);
            SToken t{SToken::word};
            t.strWord = FoldWord(text.substr(start, end - start));
            tokens.push_back(std::move(t));
            // So far i stood only behind the first letter; move it behind the whole word.
            i = end;
        } else if (c == u'-' || c == u'/' || c == u'.' || c == u',' || c == u':') {
            SToken t{SToken::separator};
            t.chSep = static_cast<char16_t>(c);
            tokens.push_back(t);
        } else {
            return false;
        }
    }
    return true;
}

// The digit count is kept beside the value because it decides the meaning: "24" is a short year,
// "0024" the year 24.
struct SNumber {
    int nValue;
    int nDigits;
};

struct SFields {
    std::vector<SNumber> arrDate;  // numbers of the date, in text order
    int nMonthName = 0;            // 1..12 when the month is written as a name
    // An hour of -1 means that no time was read, since 0 is a valid hour.
    int nHour = -1, nMinute = 0, nSecond = 0;
    int nAmPm = 0;  // 1 AM, 2 PM
};

// Walks the tokens once and collects the fields, without checking that they form a real date. m_i
// is the shared cursor: a method that uses several tokens leaves it on the last one, and the loop
// in Read steps past that. Tokens and locale are held by reference and must outlive the reader.
class CDateTextReader {
public:
    CDateTextReader(const std::vector<SToken>& tokens, const SDateLocale& loc) : m_tokens(tokens), m_loc(loc) {}

    bool Read(SFields& f) {
        for (m_i = 0; m_i < m_tokens.size(); ++m_i) {
            const SToken& t = m_tokens[m_i];
            bool bOk = true;
            switch (t.eKind) {
            case SToken::blank: break;
            // ReadTime consumes the colons that belong to a time, so one that turns up here is
            // stray and rejects the text. Other separators are skipped wherever they stand.
            case SToken::separator: bOk = t.chSep != u':'; break;
            case SToken::number: bOk = ReadNumber(f); break;
            case SToken::word: bOk = ReadWord(f, t); break;
            }
            if (!bOk) return false;
        }
        return true;
    }

private:
    // Null past the end, so the look-ahead helpers can ask for tokens beyond the last one.
    const SToken* At(size_t i) const { return i < m_tokens.size() ? &m_tokens[i] : nullptr; }
    bool IsSep(size_t i, char16_t ch) const {
        const SToken* t = At(i);
        return t && t->eKind == SToken::separator && t->chSep == ch;
    }
    bool IsNumber(size_t i) const {
        const SToken* t = At(i);
        return t && t->eKind == SToken::number;
    }
    size_t SkipBlank(size_t i) const {
        const SToken* t = At(i);
        return t && t->eKind == SToken::blank ? i + 1 : i;
    }
    bool IsAmPmAt(size_t i) const {
        const SToken* t = At(i);
        if (!t || t->eKind != SToken::word) return false;
        const SDateWord* w = m_loc.FindWord(t->strWord);
        return w && (w->eKind == EDateWord::am || w->eKind == EDateWord::pm);
    }

    // The time and an AM/PM text close the date: its fields must stand together.
    void CloseDate(const SFields& f) {
        // Only a date that has begun is closed. "10:30 1/2/2024" still reads its date after the
        // time, while "1/2 10:30 2024" is refused.
        if (!f.arrDate.empty() || f.nMonthName) m_bDateClosed = true;
    }

    bool ReadNumber(SFields& f) {
        const SToken& t = m_tokens[m_i];
        // The time test comes first, as otherwise the hour would be stored as a date number. The
        // colon and the minutes must follow without blanks.
        if (IsSep(m_i + 1, u':') && IsNumber(m_i + 2)) return ReadTime(f);
        // Only the hour is taken here; the cursor stays on it, and Read reaches the AM/PM word
        // later and records it through ApplyWord.
        if (f.nHour < 0 && !f.nAmPm && IsAmPmAt(SkipBlank(m_i + 1))) {  // "9 PM"
            if (t.nDigits > 2) return false;
            f.nHour = t.nValue;
            CloseDate(f);
            return true;
        }
        if (m_bDateClosed || f.arrDate.size() >= 3) return false;
        f.arrDate.push_back({t.nValue, t.nDigits});
        return true;
    }

    bool ReadTime(SFields& f) {
        if (f.nHour >= 0) return false;
        const SToken& h = m_tokens[m_i];
        const SToken& m = m_tokens[m_i + 2];
        // The hour may have one or two digits, the minutes need two: "9:05" is read, "9:5" is not.
        if (h.nDigits > 2 || m.nDigits != 2) return false;
        f.nHour = h.nValue;
        f.nMinute = m.nValue;
        // The cursor now stands on the minutes, so the same offsets 1 and 2 look for the seconds.
        m_i += 2;
        if (IsSep(m_i + 1, u':') && IsNumber(m_i + 2)) {
            const SToken& s = m_tokens[m_i + 2];
            if (s.nDigits != 2) return false;
            f.nSecond = s.nValue;
            m_i += 2;
        }
        CloseDate(f);
        return true;
    }

    // Scripts without spaces run words together ("日星期一"): a word that is
    // not known as a whole is read as the longest known words in a row.
    bool ReadWord(SFields& f, const SToken& t) {
        if (const SDateWord* w = m_loc.FindWord(t.strWord)) return ApplyWord(f, *w);
        const std::u16string_view word = t.strWord;
        for (size_t pos = 0; pos < word.size();) {
            const SDateWord* w = nullptr;
            // The longest piece is tried first and shortened from its end. If len falls to 0, w is
            // null and the word is refused; otherwise pos moves on by at least one, so the loop
            // ends.
            size_t len = word.size() - pos;
            while (len > 0 && !(w = m_loc.FindWord(word.substr(pos, len)))) --len;
            if (!w || !ApplyWord(f, *w)) return false;
            pos += len;
        }
        return true;
    }

    bool ApplyWord(SFields& f, const SDateWord& w) {
        switch (w.eKind) {
        case EDateWord::month:
            // A second month name is refused, and so is one that follows a closed date.
            if (f.nMonthName || m_bDateClosed) return false;
            f.nMonthName = w.nMonth;
            return true;
        case EDateWord::am:
        case EDateWord::pm:
            if (f.nAmPm) return false;
            f.nAmPm = w.eKind == EDateWord::am ? 1 : 2;
            CloseDate(f);
            return true;
        // A weekday is accepted but not compared with the date.
        case EDateWord::weekday:
        case EDateWord::separator: return true;
        }
        return false;
    }

    const std::vector<SToken>& m_tokens;
    const SDateLocale& m_loc;
    size_t m_i = 0;
    bool m_bDateClosed = false;
};

// One or two digits are placed in 1930 to 2029: 29 gives 2029, 30 gives 1930. Longer numbers stand
// as written.
int FullYear(const SNumber& n) {
    if (n.nDigits >= 3) return n.nValue;
    return n.nValue < 30 ? 2000 + n.nValue : 1900 + n.nValue;
}

// Assigns the date numbers to year, month and day.
bool ResolveDate(const SFields& f, const SDateLocale& loc, int& y, int& mo, int& d) {
    const auto& nums = f.arrDate;
    // A copy, because the cases below change it. It must contain an 'M', or the erase for a month
    // name would throw.
    std::string order = loc.szOrder;
    if (f.nMonthName) {
        // Beside a month name exactly a day and a year are needed. With 'M' removed, the order
        // "MDY" becomes "DY", so 5 and 24 give day 5 of 2024.
        if (nums.size() != 2) return false;
        order.erase(order.find('M'), 1);
        // A number of three or four digits is the year wherever it stands.
        if (nums[0].nDigits >= 3 && nums[1].nDigits >= 3) return false;
        if (nums[0].nDigits >= 3) order = "YD";
        if (nums[1].nDigits >= 3) order = "DY";
        mo = f.nMonthName;
    } else {
        if (nums.size() != 3) return false;
        // A long first number can only be the year, so "2024/3/5" is read as year, month, day in
        // any locale.
        if (nums[0].nDigits >= 3) order = "YMD";
    }
    for (size_t k = 0; k < nums.size(); ++k) {
        const SNumber& n = nums[k];
        switch (order[k]) {
        case 'Y': y = FullYear(n); break;
        case 'M':
            // A number of three or more digits is never a month or a day, even if its value is
            // small, as in "003".
            if (n.nDigits > 2) return false;
            mo = n.nValue;
            break;
        case 'D':
            if (n.nDigits > 2) return false;
            d = n.nValue;
            break;
        default:  // the orders above name only Y, M and D
            break;
        }
    }
    return IsRealDate(y, mo, d);
}

// Turns the hour into the 24-hour form: 12 AM gives 0, 12 PM stays 12, 3 PM gives 15. With an
// AM/PM mark, hours outside 1 to 12 are refused, so "13 PM" fails.
bool ResolveTime(const SFields& f, int& h) {
    h = f.nHour;
    if (f.nAmPm) {
        if (h < 1 || h > 12) return false;
        if (f.nAmPm == 1 && h == 12) h = 0;
        if (f.nAmPm == 2 && h < 12) h += 12;
    }
    return IsRealTime(h, f.nMinute, f.nSecond);
}

int Digits(char16_t c) { return c >= u'0' && c <= u'9' ? c - u'0' : -1; }

// The form the module writes, "YYYY-MM-DD HH:MM:SS", read without the
// locale's help; false when the text is not exactly that form.
bool ReadWriterForm(std::u16string_view s, DATE& date, bool& bReal) {
    // The length check comes first because the loop indexes s up to the 19 characters of the mask.
    if (s.size() != 19) return false;
    static const char16_t mask[] = u"dddd-dd-dd dd:dd:dd";
    int v[6] = {};
    int field = 0;
    for (size_t i = 0; i < 19; ++i) {
        if (mask[i] == u'd') {
            const int digit = Digits(s[i]);
            if (digit < 0) return false;
            v[field] = v[field] * 10 + digit;
        } else if (s[i] != mask[i]) {
            return false;
        } else {
            // Each matched punctuation mark or blank moves on to the next of the six numbers.
            ++field;
        }
    }
    // The form and the values are reported apart: "2024-02-30 00:00:00" returns true with bReal
    // false, and the caller then refuses it without trying the locale's reading.
    bReal = IsRealDate(v[0], v[1], v[2]) && IsRealTime(v[3], v[4], v[5]);
    if (bReal) date = DateFromParts(v[0], v[1], v[2], v[3], v[4], v[5]);
    return true;
}

}  // namespace

// Tries the fixed form first, then tokens, fields and finally the resolved values. *pdateOut is
// written only on success.
HRESULT VarDateFromStr(LPCWSTR strIn, LCID lcid, ULONG /*dwFlags*/, DATE* pdateOut) {
    if (!strIn || !pdateOut) return E_INVALIDARG;
    if (lcid != LOCALE_USER_DEFAULT && lcid != LOCALE_SYSTEM_DEFAULT) return E_INVALIDARG;
    const std::u16string_view text(strIn);

    bool bReal = false;
    DATE date = 0.0;
    if (ReadWriterForm(text, date, bReal)) {
        if (!bReal) return DISP_E_TYPEMISMATCH;
        *pdateOut = date;
        return S_OK;
    }

    std::vector<SToken> tokens;
    if (!Tokenize(text, tokens)) return DISP_E_TYPEMISMATCH;
    const SDateLocale& loc = DateLocaleFor(ProcessLocaleName());
    SFields f;
    if (!CDateTextReader(tokens, loc).Read(f)) return DISP_E_TYPEMISMATCH;

    const bool bHasDate = !f.arrDate.empty() || f.nMonthName;
    const bool bHasTime = f.nHour >= 0;
    if (!bHasDate && !bHasTime) return DISP_E_TYPEMISMATCH;
    // An AM/PM mark without an hour says nothing, even beside a complete date.
    if (f.nAmPm && !bHasTime) return DISP_E_TYPEMISMATCH;

    // Text with only a time keeps 30 December 1899, day zero of an OLE date, so 6:00 comes out as
    // 0.25. Text with only a date gets midnight.
    int y = 1899, mo = 12, d = 30, h = 0;
    if (bHasDate && !ResolveDate(f, loc, y, mo, d)) return DISP_E_TYPEMISMATCH;
    if (bHasTime && !ResolveTime(f, h)) return DISP_E_TYPEMISMATCH;
    *pdateOut = DateFromParts(y, mo, d, h, f.nMinute, f.nSecond);
    return S_OK;
}
