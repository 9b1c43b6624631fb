/*
 * Turns ICU's date patterns and symbol names into the tables that a date reader looks words up in.
 * BuildLocale reads the field order from the short pattern and literal words from four pattern
 * styles, then adds the locale's month, weekday and AM/PM names, and last the English ones. That
 * sequence matters, because the first entry for a word wins. DateLocaleFor builds a locale under a
 * lock and returns a reference to the cached result. Words must go through FoldWord before
 * FindWord, which compares them exactly.
 */
#include "platform/DateLocaleData.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace ns_OleDate {
namespace {

std::u16string ToU16(const icu::UnicodeString& s) {
    return std::u16string(s.getBuffer(), static_cast<size_t>(s.length()));
}

// A name as the reader meets it: case-folded, without a final abbreviation
// dot ("Jan." is met as the word "jan" followed by a dot).
std::u16string NameKey(icu::UnicodeString name) {
    // Outer spaces go first, so that a dot before them counts as final. Inner dots stay: "a.m."
    // becomes "a.m", which IsWord then refuses.
    name.trim();
    while (name.length() > 0 && name.charAt(name.length() - 1) == u'.') name.truncate(name.length() - 1);
    return ToU16(name.foldCase());
}

// Only names made of letters can match a word of the reader; "1月" cannot.
bool IsWord(const std::u16string& key) {
    // Without this test an empty name would pass the loop below and be stored as a word.
    if (key.empty()) return false;
    for (size_t i = 0; i < key.size();) {
        UChar32 c;
        // Moves i past one or two code units, so the loop header needs no increment and a
        // surrogate pair is tested as one letter.
        U16_NEXT(key.data(), i, key.size(), c);
        if (!u_isUAlphabetic(c)) return false;
    }
    return true;
}

void AddWord(SDateLocale& loc, const icu::UnicodeString& name, EDateWord eKind, int nMonth = 0) {
    std::u16string key = NameKey(name);
    // emplace keeps an existing entry, so a word met twice retains its first meaning.
    if (IsWord(key)) loc.mapWords.emplace(std::move(key), SDateWord{eKind, nMonth});
}

// Walks a date pattern: records the order of the year, month and day fields
// and collects the words of its literal text.
void ScanPattern(const icu::UnicodeString& pattern, std::string* pOrder, SDateLocale& loc) {
    // In "d 'de' MMMM" the d and M are fields; the quoted letters gather here until the closing
    // quote stores "de" as a separator.
    std::u16string word;
    auto flushWord = [&]() {
        if (!word.empty())
            AddWord(loc, icu::UnicodeString(word.data(), static_cast<int32_t>(word.size())), EDateWord::separator);
        word.clear();
    };
    bool bQuoted = false;
    for (int32_t i = 0; i < pattern.length();) {
        const UChar32 c = pattern.char32At(i);
        i += U16_LENGTH(c);
        if (c == u'\'') {
            flushWord();
            bQuoted = !bQuoted;
            continue;
        }
        // ICU reserves unquoted ASCII letters for fields, while other letters may be literal text
        // without quotes: "y年M月d日" gives YMD and the words 年, 月 and 日.
        const bool bAsciiLetter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (!bQuoted && bAsciiLetter) {
            flushWord();
            if (!pOrder) continue;
            char f = 0;
            if (c == u'y' || c == u'Y' || c == u'u' || c == u'r') f = 'Y';
            if (c == u'M' || c == u'L') f = 'M';
            if (c == u'd') f = 'D';
            // Repeated letters count once, so "dd/MM/yy" gives "DMY".
            if (f && pOrder->find(f) == std::string::npos) pOrder->push_back(f);
            continue;
        }
        if (u_isUAlphabetic(c)) {
            icu::UnicodeString one(c);
            word.append(one.getBuffer(), static_cast<size_t>(one.length()));
        } else {
            flushWord();
        }
    }
    flushWord();
}

icu::UnicodeString DatePattern(icu::DateFormat::EStyle eStyle, const icu::Locale& locale) {
    icu::UnicodeString pattern;
    std::unique_ptr<icu::DateFormat> fmt(icu::DateFormat::createDateInstance(eStyle, locale));
    // If ICU creates no format, the cast yields null and the empty pattern adds nothing.
    if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(fmt.get())) simple->toPattern(pattern);
    return pattern;
}

// ICU hands its names out as a first element and a count.
std::span<const icu::UnicodeString> SymbolSpan(const icu::UnicodeString* pFirst, int32_t nCount) {
    if (pFirst == nullptr || nCount <= 0) return {};
    return {pFirst, static_cast<std::size_t>(nCount)};
}

void AddSymbols(SDateLocale& loc, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(locale, status);
    if (U_FAILURE(status)) return;
    using DFS = icu::DateFormatSymbols;
    for (auto eContext : {DFS::FORMAT, DFS::STANDALONE}) {
        for (auto eWidth : {DFS::WIDE, DFS::ABBREVIATED}) {
            int32_t n = 0;
            const icu::UnicodeString* pMonths = symbols.getMonths(n, eContext, eWidth);
            const auto months = SymbolSpan(pMonths, n);
            // Some calendars have a thirteenth month; the limit keeps nMonth within 1 to 12.
            for (std::size_t i = 0; i < months.size() && i < 12; ++i)
                AddWord(loc, months[i], EDateWord::month, static_cast<int>(i) + 1);
            const icu::UnicodeString* pDays = symbols.getWeekdays(n, eContext, eWidth);
            const auto days = SymbolSpan(pDays, n);
            // ICU numbers weekdays from 1 (Sunday), so element 0 names no day.
            for (std::size_t i = 1; i < days.size(); ++i) AddWord(loc, days[i], EDateWord::weekday);
        }
    }
    int32_t n = 0;
    const icu::UnicodeString* pAmPm = symbols.getAmPmStrings(n);
    const auto ampm = SymbolSpan(pAmPm, n);
    if (ampm.size() >= 2) {
        AddWord(loc, ampm[0], EDateWord::am);
        AddWord(loc, ampm[1], EDateWord::pm);
    }
}

std::unique_ptr<SDateLocale> BuildLocale(const std::string& strLocale) {
    auto loc = std::make_unique<SDateLocale>();
    const icu::Locale locale(strLocale.c_str());
    std::string order;
    ScanPattern(DatePattern(icu::DateFormat::kShort, locale), &order, *loc);
    for (auto eStyle : {icu::DateFormat::kMedium, icu::DateFormat::kLong, icu::DateFormat::kFull})
        ScanPattern(DatePattern(eStyle, locale), nullptr, *loc);
    // An incomplete order leaves the default "YMD". The copy writes three letters and no
    // terminator; the fourth element is already zero from the initializer.
    if (order.size() == 3) order.copy(loc->szOrder, 3);
    AddSymbols(*loc, locale);
    // English names are understood everywhere; the locale's own come first.
    if (std::string(locale.getLanguage()) != "en") AddSymbols(*loc, icu::Locale("en_US"));
    return loc;
}

}  // namespace

const SDateWord* SDateLocale::FindWord(std::u16string_view folded) const {
    auto it = mapWords.find(std::u16string(folded));
    return it == mapWords.end() ? nullptr : &it->second;
}

std::string ProcessLocaleName() {
    const char* value = nullptr;
    for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
        value = std::getenv(var);
        if (value && *value) break;
        // An empty variable counts as unset, also when it is the last one tried.
        value = nullptr;
    }
    std::string name = value ? value : "";
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return "en_US_POSIX";
    return name;
}

const SDateLocale& DateLocaleFor(const std::string& strLocale) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<SDateLocale>> cache;
    // Held during the build too, so threads asking for the same new locale build it once. Entries
    // are never removed, which keeps the returned reference valid after unlocking.
    std::lock_guard<std::mutex> lock(mutex);
    auto& entry = cache[strLocale];
    if (!entry) entry = BuildLocale(strLocale);
    return *entry;
}

std::u16string FoldWord(std::u16string_view word) {
    // Unlike NameKey, this keeps a final dot, so the caller must pass the word without it.
    icu::UnicodeString s(word.data(), static_cast<int32_t>(word.size()));
    return ToU16(s.foldCase());
}

}  // namespace ns_OleDate
