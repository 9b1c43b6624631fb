// The probe of footage as it comes: one `tgedit import` of every importable file of the footage
// corpus (the real program, into a fresh library, as a user runs it) beside one `ffprobe` per
// file in a loop reading what import needs, both by turns in one benchmark so that they meet
// the machine in the same state. Figures for the batch and per file, as medians over the turns.

#include "bench/media/RunProgram.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The files a user's import takes: the corpus but its files at rates of no standard.
const std::vector<fs::path>& Corpus()
{
    static const std::vector<fs::path> files = [] {
        if (std::system("'" TG_MAKE_FOOTAGE_CORPUS "' '" TG_FOOTAGE_CORPUS "'") != 0)
            std::abort();
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(TG_FOOTAGE_CORPUS)) {
            const std::string name = entry.path().filename().string();
            if (name.front() != '.' && name != "h264_23976.mp4" && name != "h264_60.mp4")
                found.push_back(entry.path());
        }
        std::sort(found.begin(), found.end());
        return found;
    }();
    return files;
}

template <class Work>
double Seconds(Work&& work, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = work() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> times)
{
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
    return times[times.size() / 2];
}

void BM_ImportProbeBesideFfprobe(benchmark::State& state)
{
    const std::vector<fs::path>& files = Corpus();
    const fs::path folder = fs::temp_directory_path() / ("tg-import-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::vector<double> tgeditTimes, ffprobeTimes;
    int turn = 0;
    const auto import = [&] {
        // A fresh library each turn, made by the import as a user's first import makes it.
        const fs::path library = folder / ("library-" + std::to_string(turn) + ".db");
        std::vector<std::string> args{TGEDIT, "import"};
        for (const fs::path& file : files)
            args.push_back(file.string());
        args.insert(args.end(), {"--create", "--library", library.string()});
        return RunProgram(args) == 0;
    };
    const auto probe = [&] {
        for (const fs::path& file : files)
            if (RunProgram({"ffprobe", "-v", "error", "-show_entries",
                            "stream=codec_type,avg_frame_rate,r_frame_rate,nb_frames,duration,field_order,channels",
                            "-of", "json", file.string()}) != 0)
                return false;
        return true;
    };
    for (auto _ : state) {
        bool ok = true;
        // Each goes first every other turn.
        if (++turn % 2 == 0) {
            tgeditTimes.push_back(Seconds(import, ok));
            ffprobeTimes.push_back(Seconds(probe, ok));
        } else {
            ffprobeTimes.push_back(Seconds(probe, ok));
            tgeditTimes.push_back(Seconds(import, ok));
        }
        if (!ok) {
            state.SkipWithError("tgedit import or ffprobe failed");
            break;
        }
        state.SetIterationTime(tgeditTimes.back());
    }
    fs::remove_all(folder);
    if (tgeditTimes.empty())
        return;
    const double count = static_cast<double>(files.size());
    const double tgedit = Median(tgeditTimes), ffprobe = Median(ffprobeTimes);
    state.counters["files"] = count;
    state.counters["tgeditBatchMs"] = tgedit * 1e3;
    state.counters["ffprobeBatchMs"] = ffprobe * 1e3;
    state.counters["tgeditPerFileMs"] = tgedit * 1e3 / count;
    state.counters["ffprobePerFileMs"] = ffprobe * 1e3 / count;
    state.counters["ratio"] = tgedit / ffprobe;
}
BENCHMARK(BM_ImportProbeBesideFfprobe)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace
