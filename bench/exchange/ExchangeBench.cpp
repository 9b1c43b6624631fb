// Export and import of a log of 10,000 and 100,000 entries in every exchange format (the cost
// should grow with the entries: ten times the entries, at most eleven times the time), and the
// EDL and SubRip writers beside their bare peers: an fprintf loop writing the same lines into
// memory from the same entries.

#include "workstation/exchange/ExchangeFormats.h"
#include "workstation/exchange/FrameRate.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

using namespace workstation::exchange;

// Benchmarks are registered by name while static objects are initialized: for each listed format
// an export run and, where the format is readable, an import run, then the two fprintf peers. All
// of them take their entries from one cache of clips keyed by entry count, so writers, readers and
// peers of a size work on identical data. Fetching the log, looking up the format and producing
// the text to import stay ahead of the timed loops.
constexpr std::uint32_t kPal25 = 0x00000001;

// A PAL clip of 11 hours with a soundbite and a note on every entry.
const ClipLog& Log(int entries)
{
    // Later insertions into a std::map leave references to its elements valid, so a benchmark may
    // hold the returned log while another size is added. The fill has no lock: calls must not
    // overlap.
    static std::map<int, ClipLog> logs;
    ClipLog& log = logs[entries];
    if (log.entries.empty()) {
        log.guid = "0F5C1A2B-3D4E-4F50-8162-738495A6B7C8";
        log.name = "港口采访";
        log.standard = kPal25;
        log.lengthFrames = 1000000;
        StoryCopy story;
        story.who = "张三";
        log.story = story;
        // Entries are 5 frames long and start 9 apart, so they never overlap. With 100,000 entries
        // the last runs from 899991 to 899996, inside the 1,000,000 frames of the clip; a larger
        // count or step needs a longer clip.
        for (int i = 0; i < entries; ++i)
            log.entries.push_back({i * 9, i * 9 + 5, "同期声：港口今天恢复了通航 " + std::to_string(i),
                                   "场记：中景 " + std::to_string(i)});
    }
    return log;
}

// Must stay above kRegistered, whose initializer walks this list: objects of one source file are
// initialized in order of declaration. Every id has to be known to FindExchangeFormat, since the
// results are dereferenced unchecked.
const std::vector<std::string> kFormats = {"edl", "edl-markers", "fcpxml", "otio",   "srt",
                                           "vtt", "tsv",         "csv",    "newsml", "ninjs"};

void Export(benchmark::State& state, const std::string& id)
{
    const ClipLog& log = Log(static_cast<int>(state.range(0)));
    const ExchangeFormat& format = *FindExchangeFormat(id);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string error;
        const Exported exported = WriteFormat(format, log, {}, error);
        bytes = exported.text.size();
        benchmark::DoNotOptimize(exported.text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void Import(benchmark::State& state, const std::string& id)
{
    const ClipLog& log = Log(static_cast<int>(state.range(0)));
    const ExchangeFormat& format = *FindExchangeFormat(id);
    std::string error;
    // Written once, untimed, from the same log that is later handed to the reader.
    const std::string file = WriteFormat(format, log, {}, error).text;
    for (auto _ : state) {
        const Imported imported = ReadFormat(format, log, file);
        // Only the number of entries is compared, which is cheap enough to sit in the timed loop;
        // changed texts or times would pass.
        if (imported.entries.size() != log.entries.size())
            state.SkipWithError("the import lost entries");
        benchmark::DoNotOptimize(imported.entries.data());
    }
}

// The labels of the PAL clip, as a bare loop would make them.
void Label(char* text, std::size_t size, int frames)
{
    // At 25 frames a second an hour is 90000 frames and a minute 1500. Frame 899991 gives 9 hours,
    // 599 % 60 = 59 minutes, 35999 % 60 = 59 seconds and 16 frames: 09:59:59:16.
    std::snprintf(text, size, "%02d:%02d:%02d:%02d", frames / 90000, frames / 1500 % 60, frames / 25 % 60, frames % 25);
}

void EdlPeer(benchmark::State& state)
{
    const ClipLog& log = Log(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        char* buffer = nullptr;
        std::size_t size = 0;
        FILE* out = open_memstream(&buffer, &size);
        std::fprintf(out, "TITLE: %s\nFCM: NON-DROP FRAME\n", log.name.c_str());
        int number = 0;
        for (const Entry& entry : log.entries) {
            char in[32], outLabel[32];
            Label(in, sizeof(in), entry.in);
            Label(outLabel, sizeof(outLabel), entry.out);
            std::fprintf(out,
                         "\n%03d  AX       V     C        %s %s %s %s\n* FROM CLIP NAME: %s\n"
                         "* LOC: %s GREEN   %s\n* COMMENT: %s\n",
                         ++number, in, outLabel, in, outLabel, log.name.c_str(), in, entry.soundBite.c_str(),
                         entry.logNote.c_str());
        }
        // The stream sets buffer and size when flushed or closed, so the close must come before
        // buffer is read; the memory then belongs to the caller, who frees it on each pass.
        std::fclose(out);
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
    }
}

void SrtPeer(benchmark::State& state)
{
    const ClipLog& log = Log(static_cast<int>(state.range(0)));
    const FrameRate rate = *FrameRateOf(log.standard);
    for (auto _ : state) {
        char* buffer = nullptr;
        std::size_t size = 0;
        FILE* out = open_memstream(&buffer, &size);
        int number = 0;
        for (const Entry& entry : log.entries) {
            // Milliseconds split by division: 35999640 prints as 09:59:59,640.
            const long long a = FrameToMilliseconds(rate, entry.in), b = FrameToMilliseconds(rate, entry.out);
            std::fprintf(out, "%d\n%02lld:%02lld:%02lld,%03lld --> %02lld:%02lld:%02lld,%03lld\n%s\n\n", ++number,
                         a / 3600000, a / 60000 % 60, a / 1000 % 60, a % 1000, b / 3600000, b / 60000 % 60,
                         b / 1000 % 60, b % 1000, entry.soundBite.c_str());
        }
        std::fclose(out);
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
    }
}

const bool kRegistered = [] {
    for (const std::string& id : kFormats) {
        benchmark::RegisterBenchmark(("Export/" + id).c_str(), Export, id)
            ->Arg(10000)
            ->Arg(100000)
            ->Unit(benchmark::kMillisecond);
        if (FindExchangeFormat(id)->readable)
            benchmark::RegisterBenchmark(("Import/" + id).c_str(), Import, id)
                ->Arg(10000)
                ->Arg(100000)
                ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("FprintfPeer/edl", EdlPeer)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FprintfPeer/srt", SrtPeer)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
