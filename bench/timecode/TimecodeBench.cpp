// Timecode formatting and parsing per rate family, side by side with
// FFmpeg's libavutil for the same counts and texts.

#include "logkeeper/Timecode.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/timecode.h>
}

namespace {

// Times the project's conversions between frame counts and timecode texts beside libavutil's, for
// one rate family per run. The benchmark argument picks a row of the family table, whose standard
// goes to the project's functions and whose rate and flags go to libavutil. Counts come from a
// generator with a fixed seed, and the parsing runs take texts formatted from those counts, so
// both sides work on equal input. All of that is prepared before the timed loops, which then cycle
// through it by index.
struct BenchFamily {
    const char* name;
    KX_VIDEO_STANDARD standard;
    AVRational rate;
    int flags;
    uint32_t framesPerDay;
};

// A row's position is its benchmark argument, so a row added or removed also changes the
// DenseRange bounds at the end. The last column is 24 times the frames of one hour; drop-frame at
// 29.97 skips 2 numbers in 54 of the 60 minutes, so 108000 - 108 = 107892.
const BenchFamily kFamilies[] = {
    {"25", KX_VIDEOSTANDARD_PAL_25_1, {25, 1}, 0, 24 * 90000},
    {"29.97df", KX_VIDEOSTANDARD_NTSC_2997DF_1, {30000, 1001}, AV_TIMECODE_FLAG_DROPFRAME, 24 * 107892},
    {"30", KX_VIDEOSTANDARD_NTSC_30_1, {30, 1}, 0, 24 * 108000},
    {"24", KX_VIDEOSTANDARD_FILM_24_1, {24, 1}, 0, 24 * 86400},
    {"50", KX_VIDEOSTANDARD_PAL_50_1, {50, 1}, 0, 24 * 180000},
    {"59.94df", KX_VIDEOSTANDARD_NTSC_5994DF_1, {60000, 1001}, AV_TIMECODE_FLAG_DROPFRAME, 24 * 215784},
};

// The loops wrap their index with & (kCounts - 1), which equals a modulo only for a power of two:
// 4097 & 4095 = 1.
constexpr size_t kCounts = 4096;  // a power of two, cycled through

// The same counts below 24 hours for every run.
std::vector<uint32_t> Counts(const BenchFamily& family)
{
    std::mt19937 random(4242);
    // Both bounds are inclusive, hence the - 1: the last 25 fps count is 2159999, one frame before
    // 24 hours.
    std::uniform_int_distribution<uint32_t> below(0, family.framesPerDay - 1);
    std::vector<uint32_t> counts(kCounts);
    for (uint32_t& n : counts)
        n = below(random);
    return counts;
}

std::vector<CString> Texts(const BenchFamily& family)
{
    std::vector<CString> texts;
    for (uint32_t n : Counts(family)) {
        CString text;
        FramesToTimecode(family.standard, n, text);
        texts.push_back(text);
    }
    return texts;
}

const BenchFamily& FamilyOf(benchmark::State& state)
{
    const BenchFamily& family = kFamilies[state.range(0)];
    state.SetLabel(family.name);
    return family;
}

// As the log page calls it: a new, empty string for every count.
void BM_FramesToTimecode(benchmark::State& state)
{
    const BenchFamily& family = FamilyOf(state);
    const std::vector<uint32_t> counts = Counts(family);
    size_t i = 0;
    for (auto _ : state) {
        CString text;
        FramesToTimecode(family.standard, counts[i++ & (kCounts - 1)], text);
        benchmark::DoNotOptimize(text.GetString());
    }
}

// One string written again and again, without allocation.
void BM_FramesToTimecodeReused(benchmark::State& state)
{
    const BenchFamily& family = FamilyOf(state);
    const std::vector<uint32_t> counts = Counts(family);
    CString text;
    size_t i = 0;
    for (auto _ : state) {
        FramesToTimecode(family.standard, counts[i++ & (kCounts - 1)], text);
        benchmark::DoNotOptimize(text.GetString());
    }
}

void BM_AvTimecodeMakeString(benchmark::State& state)
{
    const BenchFamily& family = FamilyOf(state);
    const std::vector<uint32_t> counts = Counts(family);
    AVTimecode tc;
    // With start frame 0, the count passed in the loop is the frame number since midnight.
    if (av_timecode_init(&tc, family.rate, family.flags, 0, nullptr) != 0) {
        state.SkipWithError("av_timecode_init failed");
        return;
    }
    char buf[AV_TIMECODE_STR_SIZE];
    size_t i = 0;
    for (auto _ : state) {
        // The cast to int loses nothing, as the largest day in the table has 24 * 215784 = 5178816
        // frames.
        av_timecode_make_string(&tc, buf, static_cast<int>(counts[i++ & (kCounts - 1)]));
        benchmark::DoNotOptimize(buf);
        benchmark::ClobberMemory();
    }
}

void BM_TimecodeToFrames(benchmark::State& state)
{
    const BenchFamily& family = FamilyOf(state);
    const std::vector<CString> texts = Texts(family);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(TimecodeToFrames(texts[i++ & (kCounts - 1)], family.standard));
}

void BM_AvTimecodeInitFromString(benchmark::State& state)
{
    const BenchFamily& family = FamilyOf(state);
    std::vector<std::string> texts;
    // Converted ahead of the loop, so the UTF-8 conversion isn't timed as part of libavutil's
    // parsing.
    for (const CString& text : Texts(family))
        texts.push_back(text.ToUtf8());
    AVTimecode tc;
    size_t i = 0;
    for (auto _ : state) {
        av_timecode_init_from_string(&tc, family.rate, texts[i++ & (kCounts - 1)].c_str(), nullptr);
        benchmark::DoNotOptimize(tc.start);
    }
}

// DenseRange includes both ends, so 0 to 5 runs each of the six families.
BENCHMARK(BM_FramesToTimecode)->DenseRange(0, 5);
BENCHMARK(BM_FramesToTimecodeReused)->DenseRange(0, 5);
BENCHMARK(BM_AvTimecodeMakeString)->DenseRange(0, 5);
BENCHMARK(BM_TimecodeToFrames)->DenseRange(0, 5);
BENCHMARK(BM_AvTimecodeInitFromString)->DenseRange(0, 5);

}  // namespace
