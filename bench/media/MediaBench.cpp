// Import's probe of one file in-process (libavformat) beside the ffprobe program on the same
// file; the proxy job (probe, ffmpeg child, progress, rename) beside a bare ffmpeg run with the
// same arguments. The proxy figures are also given as times real time (clip seconds per second).

#include "workstation/media/FfmpegProcess.h"
#include "workstation/media/MediaImport.h"
#include "workstation/media/MediaJobWork.h"
#include "workstation/media/MediaProbe.h"

#include "bench/media/RunProgram.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace workstation;
using namespace workstation::media;

namespace {

// The path of a file in the test media folder. The first call runs the script that makes the media
// and the static keeps its outcome, so later calls only join the path. A failed script ends the
// whole program.
fs::path Media(const char* name)
{
    static const bool made = std::system("'" TG_MAKE_TEST_MEDIA "' '" TG_TEST_MEDIA "'") == 0;
    if (!made)
        std::abort();
    return fs::path(TG_TEST_MEDIA) / name;
}

void BM_ProbeInProcess(benchmark::State& state)
{
    // Called ahead of the loop, so that making the media is never part of the measured time.
    const fs::path file = Media("df2997_8ch.mov");
    for (auto _ : state) {
        const MediaProbeResult probe = ProbeMediaFile(file);
        if (!probe.facts)
            state.SkipWithError(probe.error.c_str());
        benchmark::DoNotOptimize(probe);
    }
}
BENCHMARK(BM_ProbeInProcess)->Unit(benchmark::kMillisecond);

// ffprobe reading what import needs: the streams' rates, frame counts, field order, channels.
void BM_ProbeFfprobe(benchmark::State& state)
{
    const std::string file = Media("df2997_8ch.mov").string();
    for (auto _ : state)
        if (RunProgram({"ffprobe", "-v", "error", "-show_entries",
                        "stream=codec_type,avg_frame_rate,r_frame_rate,nb_frames,duration,field_order,channels", "-of",
                        "json", file}) != 0)
            state.SkipWithError("ffprobe failed");
}
BENCHMARK(BM_ProbeFfprobe)->Unit(benchmark::kMillisecond);

// Plans the import of a test file to get its clip facts without a library. The guid is set by
// hand, as the clip is not added to any store.
workstation::library::ClipInfo ClipOf(const char* name)
{
    MediaImportPlan plan = PlanMediaImport(Media(name), std::nullopt);
    if (!plan.clip)
        std::abort();
    workstation::library::ClipInfo clip = plan.clip->info;
    clip.guid = "00000000-0000-0000-0000-00000000BE0C";
    return clip;
}

double ClipSeconds(const workstation::library::ClipInfo& clip)
{
    // A frame at 30000/1001 frames per second lasts 1001/30000 s, so 300 frames give 10.01 s. This
    // holds only for clips at that rate; a file of another rate needs its own factor.
    return clip.lengthFrames * 1001.0 / 30000;
}

void BM_ProxyJob(benchmark::State& state)
{
    const workstation::library::ClipInfo clip = ClipOf("df2997_8ch.mov");
    // The process id in the name keeps runs at the same time out of each other's folder, which is
    // removed whole at the end.
    const MediaCache cache(fs::temp_directory_path() / ("tg-proxy-bench-" + std::to_string(getpid())));
    // Never set, so no job is cancelled.
    const std::atomic<bool> cancel{false};
    for (auto _ : state) {
        const MediaJobResult result = DoMediaJob(
            clip, workstation::library::MediaJobKind::proxy, cache, [](double) {}, cancel);
        if (result.kind != MediaJobResult::Kind::done)
            state.SkipWithError(result.message.c_str());
    }
    // kIsRate divides the clip seconds by the measured time: three passes over a 10.01 s clip in 6
    // s give about 5.
    state.counters["realtime_x"] =
        benchmark::Counter(ClipSeconds(clip) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    fs::remove_all(cache.Folder());
}
// Wall-clock time, because the encoding runs in a child process whose CPU time is not counted as
// the benchmark's own.
BENCHMARK(BM_ProxyJob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ProxyBareFfmpeg(benchmark::State& state)
{
    const workstation::library::ClipInfo clip = ClipOf("df2997_8ch.mov");
    const fs::path target = fs::temp_directory_path() / ("tg-proxy-bare-" + std::to_string(getpid()) + ".mp4");
    // With -nostdin ffmpeg does not read the terminal it inherits from the benchmark.
    std::vector<std::string> args{"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error"};
    for (std::string& arg : ProxyArguments(clip, target.string()))
        args.push_back(arg);
    for (auto _ : state)
        if (RunProgram(args) != 0)
            state.SkipWithError("ffmpeg failed");
    // The same formula as for the proxy job, so the two figures compare directly.
    state.counters["realtime_x"] =
        benchmark::Counter(ClipSeconds(clip) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    fs::remove(target);
}
BENCHMARK(BM_ProxyBareFfmpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
