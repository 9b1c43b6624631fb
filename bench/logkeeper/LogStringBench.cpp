// Building and decoding the log attribute string of large logs.

#include <benchmark/benchmark.h>

#include "logkeeper/LogString.h"

namespace {

// Entry i starts at frame i * 50 and lasts 25 frames, so entries never overlap: entry 3 runs from
// 150 to 175.
CLogDataArray MakeEntries(int nEntries)
{
    CLogDataArray entries;
    for (int i = 0; i < nEntries; ++i) {
        SLOGDATA entry;
        entry.nInPoint = i * 50;
        entry.nOutPoint = i * 50 + 25;
        // The CR LF puts a line break inside a field of every entry.
        entry.strSoundBite = u"同期声：记者现场报道\r\n第二行";
        entry.strLogNote = u"场记：远景，推近";
        entries.Add(entry);
    }
    return entries;
}

void BM_BuildLogString(benchmark::State& state)
{
    const CLogDataArray entries = MakeEntries(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CString text = FormatLogString(entries, KX_VIDEOSTANDARD_PAL_25_1);
        benchmark::DoNotOptimize(text);
    }
    // Counts entries rather than strings, so the reported rate is log entries per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DecodeLogString(benchmark::State& state)
{
    // Built once ahead of the loop, so that only the parsing is timed.
    const CString text = FormatLogString(MakeEntries(static_cast<int>(state.range(0))), KX_VIDEOSTANDARD_PAL_25_1);
    for (auto _ : state) {
        // New arrays for each pass keep one pass's entries out of the next.
        CStringArray strings;
        CLogDataArray entries;
        benchmark::DoNotOptimize(ParseLogString(text, KX_VIDEOSTANDARD_PAL_25_1, strings, entries));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_BuildLogString)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeLogString)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
