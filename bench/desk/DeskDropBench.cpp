// A drop of a clip with a long log on the real edit window, through the desk tgedit serves run
// in this process over a real SQLite library file: the page's drop event is posted to the UI
// thread, the window loads the clip from the library (both pages, the log decoded into its
// list) and the answer is the whole desk state with every row of the list. The two clips of a
// size are dropped by turns, so every drop loads one; a clip object no window holds is freed.

#include "bench/desk/DeskBenchRequests.h"
#include "bench/desk/InProcessDesk.h"

namespace {

void BM_DropClipWithLog(benchmark::State& state)
{
    static bench::InProcessDesk desk;
    bench::DropLongLogClips(state, desk);
}
BENCHMARK(BM_DropClipWithLog)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
