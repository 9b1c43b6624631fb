// Cost of reading and writing date texts: the writer's own form, a locale
// form that needs the locale's words, and formatting.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/OleDate.h"
#include "tonggao/DateTimeText.h"

namespace {

void ReadText(benchmark::State& state, const char* pszLocale, LPCWSTR pszText)
{
    // Done before the loop so that the change is not timed. It replaces any LC_ALL already set and
    // stays in force for benchmarks run later in the process.
    setenv("LC_ALL", pszLocale, 1);
    DATE date = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(VarDateFromStr(pszText, LOCALE_USER_DEFAULT, 0, &date));
        benchmark::DoNotOptimize(date);
    }
}

void BM_ReadWriterForm(benchmark::State& state)
{
    ReadText(state, "zh_CN.UTF-8", u"2007-07-23 08:05:09");
}
void BM_ReadChineseForm(benchmark::State& state)
{
    // 下午 means afternoon, so this text names 20:05:09, twelve hours later than the other two
    // forms.
    ReadText(state, "zh_CN.UTF-8", u"2007年7月23日星期一 下午8:05:09");
}
void BM_ReadGermanForm(benchmark::State& state)
{
    ReadText(state, "de_DE.UTF-8", u"23. Juli 2007 08:05:09");
}

void BM_WriteText(benchmark::State& state)
{
    // Counted in days from 30 December 1899: 39286 is 23 July 2007, and 0.3369097222 of 86400
    // seconds is 29109, or 08:05:09.
    const DateTimeValue dtv{39286.3369097222, DateTimeValue::valid};
    for (auto _ : state)
        benchmark::DoNotOptimize(DateTimeToText(dtv, u"%Y-%m-%d %H:%M:%S"));
}

}  // namespace

BENCHMARK(BM_ReadWriterForm);
BENCHMARK(BM_ReadChineseForm);
BENCHMARK(BM_ReadGermanForm);
BENCHMARK(BM_WriteText);
