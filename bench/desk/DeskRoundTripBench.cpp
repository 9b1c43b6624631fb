// Round trips to the desk tgedit serves, run in this process (DeskApp: the real edit module's
// windows, the clip adjust window and the storyboard, over a real SQLite library file), spoken
// to over 127.0.0.1 as the page speaks to it: a keystroke's text event on an empty desk and
// with a clip of 100,000 log entries loaded, and a whole state read; beside them the bare peer,
// the same POST to a cpp-httplib server of the benchmark's own. The keystrokes and their peer
// run back to back and paced as typing.

#include "bench/desk/DeskBenchRequests.h"
#include "bench/desk/InProcessDesk.h"

namespace {

bench::InProcessDesk& Desk()
{
    static bench::InProcessDesk desk;
    return desk;
}

void BM_BareCppHttplibPost(benchmark::State& state)
{
    bench::BareCppHttplibPost(state);
}
BENCHMARK(BM_BareCppHttplibPost)->ArgName("paced")->Arg(0)->UseRealTime();
BENCHMARK(BM_BareCppHttplibPost)->ArgName("paced")->Arg(1)->UseManualTime()->Iterations(400);

void BM_TextEvent(benchmark::State& state)
{
    bench::TypeIntoTitle(state, Desk());
}
BENCHMARK(BM_TextEvent)->ArgNames({"entries", "paced"})->Args({0, 0})->Args({100000, 0})->UseRealTime();
BENCHMARK(BM_TextEvent)
    ->ArgNames({"entries", "paced"})
    ->Args({0, 1})
    ->Args({100000, 1})
    ->UseManualTime()
    ->Iterations(400);

void BM_WholeStateRoundTrip(benchmark::State& state)
{
    auto client = Desk().Client();
    for (auto _ : state) {
        auto res = client.Get("/api/state", Desk().Token());
        if (!res || res->status != 200) {
            state.SkipWithError("request failed");
            break;
        }
    }
}
BENCHMARK(BM_WholeStateRoundTrip)->UseRealTime();

}  // namespace
