/*
 * Does one media job: probes the clip's file, runs ffmpeg on it and leaves a proxy, a thumbnail
 * strip or a waveform peak file in the cache. For proxies and thumbnails ffmpeg writes the file
 * and its standard output carries progress lines; for peaks the standard output carries the
 * samples, which PeakCollector reduces here. The result goes to a temporary name and is renamed
 * once complete, or removed on failure or cancel. Proxies and thumbnails take their length from
 * the clip's record, not from the probe, so that they match the clip's frames.
 */
#include "workstation/media/MediaJobWork.h"

#include "workstation/library/LibraryStore.h"
#include "workstation/library/MediaJob.h"
#include "workstation/media/FfmpegProcess.h"
#include "workstation/media/MediaCache.h"
#include "workstation/media/MediaInputs.h"
#include "workstation/media/MediaProbe.h"
#include "workstation/media/MediaStandard.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ios>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace workstation::media {

namespace {

using Result = MediaJobResult;

struct Source {
    std::string file;
    MediaFacts facts;
    FrameRate rate;      // the clip's standard's rate
    double seconds = 0;  // the clip's length
    std::uint32_t frames = 0;
};

std::string RateText(FrameRate rate)
{
    return std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

// "key=value" lines of -progress: out_time_us is how far the output has come.
std::function<void(std::span<const char>)> ProgressReader(double seconds, const std::function<void(double)>& progress)
{
    // std::function copies what it holds, so the splitter is shared: each copy must go on with the
    // same unfinished line.
    auto splitter = std::make_shared<LineSplitter>([seconds, progress](const std::string& line) {
        if (!line.starts_with("out_time_us=") || seconds <= 0)
            return;
        // 12 is the length of the key with its equals sign, and the value is in microseconds:
        // 5000000 in a 20-second clip is 25%.
        const double done = std::atof(line.c_str() + 12) / 1e6;
        progress(std::clamp(done / seconds * 100, 0.0, 99.0));
    });
    return [splitter](std::span<const char> bytes) { (*splitter)(bytes); };
}

std::string PictureFilters(const Source& source, const std::string& rest)
{
    // yadif reads neighbouring frames, which the rate filter may drop or repeat, so it comes
    // first. deint=interlaced leaves frames not marked as interlaced as they are.
    std::string filters = source.facts.interlaced ? "yadif=deint=interlaced," : "";
    return filters + "fps=" + RateText(source.rate) + "," + rest;
}

std::vector<std::string> ProxyArgs(const Source& source, const std::string& target)
{
    // ffmpeg runs with -nostdin and cannot ask, so without -y a leftover temporary would make it
    // give up.
    std::vector<std::string> args{"-y"};
    const std::vector<std::string> input = FfmpegInputArgs(source.file);
    args.insert(args.end(), input.begin(), input.end());
    // A key frame falls on each tenth frame and there are no B-frames, so a seek decodes few
    // pictures; scene-cut detection is off so that the spacing stays regular. With a timescale of
    // 30000 at 30000/1001, a frame lasts exactly 1001 ticks. A width of -2 keeps the shape with an
    // even number, which yuv420p needs: 1920x1080 becomes 640x360.
    if (source.facts.hasPicture) {
        // The rate filter ends at the last frame's start, so a file whose frames come late (a
        // phone's) or a duration counted in another rate can leave it short of the clip: the
        // last picture is held until the clip's length, and nothing is made past it.
        args.insert(args.end(), {"-map",
                                 "0:v:0",
                                 "-vf",
                                 PictureFilters(source, "tpad=stop_mode=clone:stop=-1,scale=-2:360,format=yuv420p"),
                                 "-frames:v",
                                 std::to_string(source.frames),
                                 "-c:v",
                                 "libx264",
                                 "-preset",
                                 "veryfast",
                                 "-crf",
                                 "23",
                                 "-g",
                                 "10",
                                 "-bf",
                                 "0",
                                 "-sc_threshold",
                                 "0",
                                 "-video_track_timescale",
                                 std::to_string(source.rate.num)});
    } else {
        args.push_back("-vn");
    }
    if (source.facts.audioChannels > 0)
        args.insert(args.end(), {"-map", "0:a:0", "-c:a", "aac", "-b:a", "128k", "-ac", "2", "-ar", "48000"});
    // The format is named because the target ends in .part, from which ffmpeg could not tell it.
    // faststart moves the index to the front, so playback can begin before the whole file has been
    // read.
    args.insert(args.end(), {"-movflags", "+faststart", "-progress", "pipe:1", "-nostats", "-f", "mp4", target});
    return args;
}

std::vector<std::string> ThumbnailArgs(const Source& source, const std::string& target)
{
    // Exactly kThumbnails pictures over the clip's length: a rate of kThumbnails per length.
    const long long millis = std::max(1LL, static_cast<long long>(source.seconds * 1000));
    // For 20 seconds the rate is kThumbnails * 1000 / 20000 pictures a second. The floor of one
    // millisecond above keeps the divisor from being zero.
    const std::string rate = std::to_string(kThumbnails * 1000LL) + "/" + std::to_string(millis);
    // tile joins the pictures into one row, which is why a single output frame is asked for below.
    const std::string strip = "fps=" + rate + ":round=down,scale=-2:72,tile=" + std::to_string(kThumbnails) + "x1";
    std::string filters = source.facts.interlaced ? "yadif=deint=interlaced," : "";
    std::vector<std::string> args{"-y"};
    const std::vector<std::string> input = FfmpegInputArgs(source.file);
    args.insert(args.end(), input.begin(), input.end());
    args.insert(args.end(), {"-map", "0:v:0", "-vf", filters + strip, "-frames:v", "1", "-q:v", "4", "-progress",
                             "pipe:1", "-nostats", "-f", "image2", "-c:v", "mjpeg", target});
    return args;
}

std::vector<std::string> PeakArgs(const Source& source)
{
    std::vector<std::string> args = FfmpegInputArgs(source.file);
    // Two streams give [0:a:0][0:a:1]amerge=inputs=2[sound], so the channels of all streams come
    // interleaved in one output.
    if (source.facts.audioStreams > 1) {
        std::string graph;
        for (std::uint32_t i = 0; i < source.facts.audioStreams; ++i)
            graph += "[0:a:" + std::to_string(i) + "]";
        graph += "amerge=inputs=" + std::to_string(source.facts.audioStreams) + "[sound]";
        args.insert(args.end(), {"-filter_complex", graph, "-map", "[sound]"});
    } else {
        args.insert(args.end(), {"-map", "0:a:0"});
    }
    args.insert(args.end(), {"-ar", "48000", "-c:a", "pcm_s16le", "-f", "s16le", "pipe:1"});
    return args;
}

// Min and max per block and channel, from interleaved 16-bit samples as they come.
class PeakCollector {
public:
    PeakCollector(std::uint32_t channels, std::uint32_t samplesPerBlock)
        : m_channels(channels), m_perBlock(samplesPerBlock), m_block(std::size_t{channels} * 2)
    {
        Reset();
    }
    void Add(std::span<const char> bytes)
    {
        for (char byte : bytes) {
            // A chunk can end in the middle of a sample or a frame, so the half sample and the
            // channel position last between calls.
            m_sample[m_have++] = static_cast<unsigned char>(byte);
            if (m_have < 2)
                continue;
            m_have = 0;
            // Low byte first: 0x18 and 0xFC make 0xFC18, which is -1000 as a signed number and
            // scales to -3.
            const auto value = static_cast<std::int16_t>(m_sample[0] | (m_sample[1] << 8));
            // 32767 gives 127 and -32768 gives -127, so the result fits a signed byte.
            const auto scaled = static_cast<std::int8_t>(value / 258);  // 32767 / 127
            auto& min = m_block[std::size_t{m_channel} * 2];
            auto& max = m_block[std::size_t{m_channel} * 2 + 1];
            min = std::min(min, scaled);
            max = std::max(max, scaled);
            if (++m_channel == m_channels) {
                m_channel = 0;
                ++m_frames;
                if (++m_inBlock == m_perBlock)
                    Flush();
            }
        }
    }
    void Finish()
    {
        // A last block with fewer samples still gets its peaks; sound that ends exactly on a block
        // adds no empty one.
        if (m_inBlock > 0)
            Flush();
    }
    std::uint64_t Frames() const { return m_frames; }
    const std::vector<std::int8_t>& Peaks() const { return m_peaks; }

private:
    void Reset()
    {
        for (std::uint32_t c = 0; c < m_channels; ++c) {
            // The limits start crossed over, so the first sample of a block sets both min and max.
            m_block[std::size_t{c} * 2] = std::numeric_limits<std::int8_t>::max();
            m_block[std::size_t{c} * 2 + 1] = std::numeric_limits<std::int8_t>::min();
        }
        m_inBlock = 0;
    }
    void Flush()
    {
        m_peaks.insert(m_peaks.end(), m_block.begin(), m_block.end());
        Reset();
    }

    std::uint32_t m_channels;
    std::uint32_t m_perBlock;
    std::vector<std::int8_t> m_block;
    std::vector<std::int8_t> m_peaks;
    unsigned char m_sample[2] = {};
    int m_have = 0;
    std::uint32_t m_channel = 0;
    std::uint32_t m_inBlock = 0;
    std::uint64_t m_frames = 0;
};

void PutNumber(std::ofstream& out, std::uint32_t value)
{
    // Low byte first on any machine: 1000 is written as E8 03 00 00.
    const std::array<char, 4> bytes = {static_cast<char>(value), static_cast<char>(value >> 8),
                                       static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    out.write(bytes.data(), 4);
}

bool WritePeaks(const std::filesystem::path& file, std::uint32_t channels, const std::vector<std::int8_t>& peaks)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write("TGPK", 4);
    PutNumber(out, channels);
    PutNumber(out, kPeakBlocksPerSecond);
    // Two channels with 400 values make 400 / 4 = 100 blocks. channels must not be zero;
    // DoMediaJob returns before this for a clip without sound.
    PutNumber(out, static_cast<std::uint32_t>(peaks.size() / (std::size_t{channels} * 2)));
    out.write(reinterpret_cast<const char*>(peaks.data()), static_cast<std::streamsize>(peaks.size()));
    // close writes out what is still buffered, so a full disk shows up in the state tested after
    // it.
    out.close();
    return static_cast<bool>(out);
}

Result FromOutcome(const FfmpegOutcome& outcome)
{
    if (outcome.cancelled)
        return {Result::Kind::cancelled, "cancelled"};
    return {Result::Kind::failed, outcome.message};
}

Result MakePeaks(const Source& source, const std::filesystem::path& temporary,
                 const std::function<void(double)>& progress, const std::atomic<bool>& cancel)
{
    const std::uint32_t channels = source.facts.audioChannels;
    PeakCollector collector(channels, 48000 / kPeakBlocksPerSecond);
    // Ten seconds are 480000 frames, so 120000 read make 25%. The minimum of one guards against a
    // zero duration.
    const double expected = std::max(1.0, source.facts.durationSeconds * 48000);
    const FfmpegOutcome outcome = RunFfmpeg(
        PeakArgs(source),
        [&](std::span<const char> bytes) {
            collector.Add(bytes);
            progress(std::min(99.0, static_cast<double>(collector.Frames()) / expected * 100));
        },
        cancel);
    if (!outcome.completed)
        return FromOutcome(outcome);
    // Reached only on exit status 0, so sound cut short by a failure is never written as peaks.
    collector.Finish();
    if (!WritePeaks(temporary, channels, collector.Peaks()))
        return {Result::Kind::failed, "cannot write " + temporary.string()};
    return {Result::Kind::done, ""};
}

std::optional<Source> SourceOf(const library::ClipInfo& clip, std::string& error)
{
    const MediaProbeResult probe = ProbeMediaFile(clip.mediaFile);
    if (!probe.facts) {
        error = clip.mediaFile + ": " + probe.error;
        return std::nullopt;
    }
    Source source{clip.mediaFile, *probe.facts, FrameRateOfStandard(clip.videoStandard), 0, clip.lengthFrames};
    // A rate of zero or less must stop here, because the next step divides by it.
    if (source.rate.num <= 0) {
        error = "the clip has no known video standard";
        return std::nullopt;
    }
    // 86 frames at 30000/1001 last 86 * 1001 / 30000 = 2.87 seconds.
    source.seconds = static_cast<double>(clip.lengthFrames) * source.rate.den / source.rate.num;
    return source;
}

}  // namespace

std::vector<std::string> ProxyArguments(const library::ClipInfo& clip, const std::string& target)
{
    std::string error;
    const auto source = SourceOf(clip, error);
    return source ? ProxyArgs(*source, target) : std::vector<std::string>{};
}

MediaJobResult DoMediaJob(const library::ClipInfo& clip, library::MediaJobKind kind, const MediaCache& cache,
                          const std::function<void(double)>& progress, const std::atomic<bool>& cancel)
{
    std::string error;
    const auto found = SourceOf(clip, error);
    if (!found)
        return {Result::Kind::failed, error};
    const Source& source = *found;

    // Nothing to draw: a clip without picture has no thumbnails, one without sound no peaks.
    if ((kind == library::MediaJobKind::thumbnails && !source.facts.hasPicture) ||
        (kind == library::MediaJobKind::peaks && source.facts.audioChannels == 0))
        return {Result::Kind::done, ""};

    const std::filesystem::path target = cache.FileOf(clip.guid, kind);
    const std::filesystem::path temporary = MediaCache::TemporaryOf(target);
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec)
        return {Result::Kind::failed, "cannot make the folder " + target.parent_path().string() + ": " + ec.message()};

    Result result;
    if (kind == library::MediaJobKind::peaks) {
        result = MakePeaks(source, temporary, progress, cancel);
    } else {
        const auto args = kind == library::MediaJobKind::proxy ? ProxyArgs(source, temporary.string())
                                                               : ThumbnailArgs(source, temporary.string());
        const FfmpegOutcome outcome = RunFfmpeg(args, ProgressReader(source.seconds, progress), cancel);
        result = outcome.completed ? Result{Result::Kind::done, ""} : FromOutcome(outcome);
    }
    if (result.kind == Result::Kind::done) {
        // The temporary lies in the same folder, so the rename replaces an older file in one step
        // and a reader never meets half a file.
        std::filesystem::rename(temporary, target, ec);
        if (ec)
            result = {Result::Kind::failed, "cannot rename " + temporary.string() + ": " + ec.message()};
    }
    // Covers a failed rename too; an error from the removal is ignored, so the first reason is the
    // one reported.
    if (result.kind != Result::Kind::done)
        std::filesystem::remove(temporary, ec);
    else
        progress(100);
    return result;
}

}  // namespace workstation::media
