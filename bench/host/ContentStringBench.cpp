// Content strings of a shot log with many entries: four strings per entry.

#include <benchmark/benchmark.h>

#include "host/KXResData.h"

namespace {

// Times joining an array of strings into one content string and splitting it again, over a
// repeating pattern of two timecodes, a two-line text and an empty string, so line breaks and
// empty fields are covered too.
CStringArray MakeLog(int nStrings)
{
    CStringArray arr;
    for (int i = 0; i < nStrings; ++i) {
        switch (i % 4) {
        case 0: arr.Add(u"00:01:02:03"); break;
        case 1: arr.Add(u"00:01:12:03"); break;
        case 2: arr.Add(u"同期声：记者现场报道\r\n第二行"); break;
        default: arr.Add(u""); break;
        }
    }
    return arr;
}

void BM_FormatContentString(benchmark::State& state)
{
    CStringArray arr = MakeLog(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(KXEFormatContentString(arr));
    // The argument counts strings, not log entries: 1000 strings are 250 entries, and the rate is
    // strings per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FormatContentString)->Arg(1000)->Arg(100000);

void BM_ParseContentString(benchmark::State& state)
{
    CStringArray arr = MakeLog(static_cast<int>(state.range(0)));
    CString text = KXEFormatContentString(arr);
    for (auto _ : state) {
        // A new array each pass, so that no pass starts with earlier results.
        CStringArray back;
        KXEParseContentString(text, back);
        benchmark::DoNotOptimize(back.GetSize());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseContentString)->Arg(1000)->Arg(100000);

}  // namespace
