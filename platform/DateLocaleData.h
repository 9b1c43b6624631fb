#pragma once

// What the date text reader needs to know about a locale: the order of day,
// month and year in a numeric date, and the words it may meet (month names,
// AM/PM texts, weekday names, the words a locale writes between the parts of
// a date such as 年 月 日). Read once per locale from ICU's locale data and
// kept for the life of the process. Internal to the platform library.

#include <string>
#include <string_view>
#include <unordered_map>

namespace ns_OleDate {

enum class EDateWord { month, am, pm, weekday, separator };

struct SDateWord {
    EDateWord eKind;
    int nMonth;  // 1..12 for month names
};

struct SDateLocale {
    char szOrder[4] = "YMD";                                 // numeric date order, letters Y M D
    std::unordered_map<std::u16string, SDateWord> mapWords;  // keys case-folded

    const SDateWord* FindWord(std::u16string_view folded) const;
};

// The locale of the process: LC_ALL, else LC_TIME, else LANG, without the
// encoding and modifier ("de_DE.UTF-8" is "de_DE"); "C", "POSIX" or nothing
// is "en_US_POSIX".
std::string ProcessLocaleName();

// The data of a locale, built on first use and cached; safe from any thread.
const SDateLocale& DateLocaleFor(const std::string& strLocale);

// Case-folded copy of a word, for comparisons that ignore case.
std::u16string FoldWord(std::u16string_view word);

}  // namespace ns_OleDate
