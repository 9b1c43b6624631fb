#include "workstation/media/MediaProbe.h"

#include "workstation/media/MediaInputs.h"
#include "workstation/media/MediaTimecode.h"

extern "C" {
#include <libavcodec/codec_par.h>
#include <libavcodec/defs.h>
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/rational.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace workstation::media {

namespace {

// avformat_close_input wants the address of the pointer so that it can null it; here that is the
// deleter's own copy.
struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// av_strerror fills the buffer with a generic text even for a code it does not know, so the result
// can go straight into a message.
std::string AvErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

MediaProbeResult Refuse(std::string error)
{
    return {std::nullopt, std::move(error)};
}

// The file system's verdict first, so a missing file or a folder is named as such and not as
// something FFmpeg cannot read.
std::optional<std::string> PathProblem(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    // With the error_code overloads nothing here throws; failures come back as text like the other
    // refusals.
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // Tested before ec, which may also be set for a missing path and would give the vaguer
    // message.
    if (status.type() == fs::file_type::not_found)
        return "there is no such file";
    if (ec)
        return "the file cannot be looked at (" + ec.message() + ")";
    if (status.type() == fs::file_type::directory)
        return "it is a folder, not a media file";
    if (status.type() != fs::file_type::regular)
        return "it is not a regular file";
    // On failure file_size returns the largest value, not 0, so such a file goes on to the trial
    // open below.
    if (fs::file_size(path, ec) == 0)
        return "the file is empty";
    // Status alone does not show whether this process may read the file, so it is opened once and
    // closed again.
    if (FILE* file = std::fopen(path.c_str(), "rb"))
        std::fclose(file);
    else
        return "the file cannot be read (" + std::generic_category().message(errno) + ")";
    return std::nullopt;
}

// The kind of file FFmpeg would take it for, from its first bytes, when that kind names other
// files: a playlist is named as such, not as a file FFmpeg cannot read.
std::optional<std::string> ListingFormatOf(const std::filesystem::path& path)
{
    std::vector<unsigned char> head(std::size_t{64} * 1024 + AVPROBE_PADDING_SIZE, 0);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    const std::size_t got = std::fread(head.data(), 1, head.size() - AVPROBE_PADDING_SIZE, file);
    std::fclose(file);
    const std::string name = path.string();
    AVProbeData probe{};
    probe.filename = name.c_str();
    probe.buf = head.data();
    probe.buf_size = static_cast<int>(got);
    const AVInputFormat* format = av_probe_input_format(&probe, 1);
    if (!format || av_match_list(format->name, kListingFormats, ',') <= 0)
        return std::nullopt;
    return std::string(format->long_name ? format->long_name : format->name) + " (" + format->name + ")";
}

// Opens the file itself with the lists applied; the error of FFmpeg's open, or 0.
int OpenMediaInput(const std::filesystem::path& path, AVFormatContext*& opened)
{
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", kMediaProtocols, 0);
    av_dict_set(&options, "format_whitelist", kMediaFormats, 0);
    // FFmpeg replaces the options with those it did not use, which are freed here.
    const int status = avformat_open_input(&opened, MediaInputUrl(path.string()).c_str(), nullptr, &options);
    av_dict_free(&options);
    return status;
}

double Seconds(std::int64_t value, AVRational base)
{
    return static_cast<double>(value) * av_q2d(base);
}

// The stream's own length in its time base, else the container's in AV_TIME_BASE units, else 0,
// which callers take as unknown.
double StreamSeconds(const AVFormatContext& input, const AVStream& stream)
{
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        return Seconds(stream.duration, stream.time_base);
    if (input.duration != AV_NOPTS_VALUE && input.duration > 0)
        return static_cast<double>(input.duration) / AV_TIME_BASE;
    return 0;
}

// An unknown field order counts as progressive.
bool IsInterlaced(const AVCodecParameters& codec)
{
    return codec.field_order != AV_FIELD_UNKNOWN && codec.field_order != AV_FIELD_PROGRESSIVE;
}

// Containers store rates as ratios of their own time bases (2997/100, 1000000000/33366667 ...);
// one part in five thousand is the same rate and still keeps 29.97 apart from 30.
bool SameRate(AVRational a, AVRational b)
{
    return std::abs(av_q2d(a) - av_q2d(b)) < av_q2d(b) / 5000;
}

// The container's average rate is the frame rate; the base rate libavformat guesses from the
// timestamps agrees with it for steady material, is twice it for interlaced material timed per
// field, and differs otherwise when frames come irregularly.
void ReadPicture(const AVFormatContext& input, const AVStream& stream, MediaFacts& facts)
{
    const AVCodecParameters& codec = *stream.codecpar;
    AVRational rate = stream.avg_frame_rate;
    const AVRational base = stream.r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = base;
    facts.hasPicture = true;
    facts.interlaced = IsInterlaced(codec);
    facts.rate = {rate.num, rate.den};
    if (rate.num > 0 && base.num > 0 && !SameRate(rate, base)) {
        const bool fieldTimed = facts.interlaced && SameRate(av_mul_q(rate, {2, 1}), base);
        facts.variableRate = !fieldTimed;
    }
    facts.width = codec.width;
    facts.height = codec.height;
    facts.durationSeconds = StreamSeconds(input, stream);
    if (stream.nb_frames > 0)
        facts.pictureFrames = static_cast<std::uint32_t>(stream.nb_frames);
    else if (rate.num > 0)
        facts.pictureFrames = static_cast<std::uint32_t>(std::llround(facts.durationSeconds * av_q2d(rate)));
}

// Only the picture's packets are read while the scan lasts; the rest of the file is read again
// afterwards.
class PictureOnly {
public:
    PictureOnly(AVFormatContext& input, int videoIndex) : m_input(input)
    {
        for (unsigned i = 0; i < input.nb_streams; ++i) {
            m_kept.push_back(input.streams[i]->discard);
            if (static_cast<int>(i) != videoIndex)
                input.streams[i]->discard = AVDISCARD_ALL;
        }
    }
    ~PictureOnly()
    {
        for (unsigned i = 0; i < m_input.nb_streams; ++i)
            m_input.streams[i]->discard = m_kept[i];
    }
    PictureOnly(const PictureOnly&) = delete;
    PictureOnly& operator=(const PictureOnly&) = delete;

private:
    AVFormatContext& m_input;
    std::vector<AVDiscard> m_kept;
};

// Frames are stored in decoding order. With reordered frames (B-frames, open GOPs) a frame
// stored later may be shown earlier, so the presentation times of the first packets read have
// holes at their end; a decoder holds at most this many frames back.
constexpr std::size_t kReorderDepth = 16;
constexpr std::size_t kJudgedFrames = 48;

struct FrameTiming {
    bool steady = true;
    AVRational average{0, 1};  // over the frames read; 0/1 when too few
};

// Some containers give one nominal rate whatever the frames do; the timestamps of the first
// frames show whether they come at one steady step, and at what rate on average.
FrameTiming ReadFrameTiming(AVFormatContext& input, int videoIndex)
{
    av_seek_frame(&input, videoIndex, 0, AVSEEK_FLAG_BACKWARD);
    std::vector<std::int64_t> times;
    bool wholeStream = false;
    {
        const PictureOnly only(input, videoIndex);
        std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
        for (int read = 0; times.size() < kJudgedFrames + kReorderDepth && read < 1000; ++read) {
            if (av_read_frame(&input, packet.get()) < 0) {
                wholeStream = true;
                break;
            }
            if (packet->stream_index == videoIndex && packet->pts != AV_NOPTS_VALUE)
                times.push_back(packet->pts);
            av_packet_unref(packet.get());
        }
    }
    std::sort(times.begin(), times.end());
    // Past the reorder depth from the last packet read, every earlier frame has been read.
    if (!wholeStream)
        times.resize(times.size() > kReorderDepth ? times.size() - kReorderDepth : 0);
    FrameTiming timing;
    if (times.size() < 3 || times.back() <= times.front())
        return timing;
    const AVRational base = input.streams[videoIndex]->time_base;
    av_reduce(&timing.average.num, &timing.average.den, static_cast<std::int64_t>(times.size() - 1) * base.den,
              (times.back() - times.front()) * base.num, 1 << 30);
    std::vector<std::int64_t> steps;
    for (std::size_t i = 1; i < times.size(); ++i)
        steps.push_back(times[i] - times[i - 1]);
    std::vector<std::int64_t> sorted = steps;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const std::int64_t typical = sorted[sorted.size() / 2];
    const std::int64_t slack = std::max<std::int64_t>(1, typical / 10);
    timing.steady =
        std::all_of(steps.begin(), steps.end(), [&](std::int64_t step) { return std::abs(step - typical) <= slack; });
    return timing;
}

// A variable rate's average: the container's frame count over its duration where it counts
// its frames, else the frames read over the time they span.
FrameRate AverageRate(const AVStream& stream, const MediaFacts& facts, const FrameTiming& timing)
{
    AVRational average = timing.average;
    if (stream.nb_frames > 0 && facts.durationSeconds > 0)
        average = av_d2q(static_cast<double>(stream.nb_frames) / facts.durationSeconds, 1 << 20);
    if (average.num <= 0)
        return facts.rate;
    return {average.num, average.den};
}

struct TailReading {
    std::optional<std::string> problem;
    double pictureEnd = 0;  // where the picture's last frame ends, from its start; 0 if unknown
};

// The header may promise more than the file holds: a copy that stopped early keeps its index.
// Reading the packets of the last seconds shows whether the media data reaches the end, and
// where the picture ends, for containers that give no picture length of their own.
TailReading ReadTail(AVFormatContext& input, double expectedSeconds, int videoIndex, FrameRate rate)
{
    TailReading tail;
    if (expectedSeconds <= 0)
        return tail;
    const double from = std::max(0.0, expectedSeconds - 2.0);
    av_seek_frame(&input, -1, static_cast<std::int64_t>(from * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD);
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    double reached = 0;
    int status = 0;
    while ((status = av_read_frame(&input, packet.get())) >= 0) {
        const AVStream& stream = *input.streams[packet->stream_index];
        const bool media =
            stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO || stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
        if (media && (packet->flags & AV_PKT_FLAG_CORRUPT))
            status = AVERROR_INVALIDDATA;
        if (media && packet->pts != AV_NOPTS_VALUE) {
            const std::int64_t start = stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
            std::int64_t duration = packet->duration;
            // Some containers time only where a frame starts; it lasts one frame of the rate.
            if (duration <= 0 && packet->stream_index == videoIndex && rate.num > 0)
                duration = av_rescale_q(1, {rate.den, rate.num}, stream.time_base);
            const double end = Seconds(packet->pts - start + duration, stream.time_base);
            reached = std::max(reached, end);
            if (packet->stream_index == videoIndex)
                tail.pictureEnd = std::max(tail.pictureEnd, end);
        }
        av_packet_unref(packet.get());
        if (status < 0)
            break;
    }
    if (status < 0 && status != AVERROR_EOF) {
        tail.problem = "the file is damaged near its end (" + AvErrorText(status) + ")";
    } else if (reached + 0.5 < expectedSeconds) {
        // Half a second of slack: containers round their durations.
        char text[120];
        std::snprintf(text, sizeof(text), "the file is cut short: its header gives %.2f s, its media data ends before",
                      expectedSeconds);
        tail.problem = std::string(text);
    }
    return tail;
}

bool HasOwnLength(const AVStream& stream)
{
    return stream.nb_frames > 0 || (stream.duration != AV_NOPTS_VALUE && stream.duration > 0);
}

}  // namespace

// 30000/1001 is rounded to "29.970" and loses its last zero; a whole rate such as 120 has no point
// and keeps its zeros.
std::string FrameRateText(FrameRate rate)
{
    if (rate.num <= 0 || rate.den <= 0)
        return "unknown";
    const double value = static_cast<double>(rate.num) / rate.den;
    char text[32];
    if (rate.num % rate.den == 0)
        std::snprintf(text, sizeof(text), "%d", rate.num / rate.den);
    else
        std::snprintf(text, sizeof(text), "%.3f", std::floor(value * 1000 + 0.5) / 1000);
    std::string result = text;
    if (result.find('.') != std::string::npos) {
        while (result.back() == '0')
            result.pop_back();
    }
    return result;
}

MediaProbeResult ProbeMediaFile(const std::filesystem::path& path)
{
    if (auto problem = PathProblem(path))
        return Refuse(*problem);
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* opened = nullptr;
    if (const int status = OpenMediaInput(path, opened); status < 0) {
        if (const auto format = ListingFormatOf(path))
            return Refuse("FFmpeg takes it for " + *format +
                          ", which names other files to read: tgedit imports media files only, never a playlist or"
                          " a list of other files");
        return Refuse("it is not a media file FFmpeg can read (" + AvErrorText(status) + ")");
    }
    Input input(opened);
    if (const int status = avformat_find_stream_info(input.get(), nullptr); status < 0)
        return Refuse("the file is damaged: its streams cannot be read (" + AvErrorText(status) + ")");

    MediaFacts facts;
    double soundSeconds = 0;
    int videoIndex = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream& stream = *input->streams[i];
        const AVCodecParameters& codec = *stream.codecpar;
        if (codec.codec_type == AVMEDIA_TYPE_VIDEO && !facts.hasPicture &&
            !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            ReadPicture(*input, stream, facts);
            videoIndex = static_cast<int>(i);
        } else if (codec.codec_type == AVMEDIA_TYPE_AUDIO && codec.ch_layout.nb_channels > 0) {
            facts.audioChannels += static_cast<std::uint32_t>(codec.ch_layout.nb_channels);
            ++facts.audioStreams;
            soundSeconds = std::max(soundSeconds, StreamSeconds(*input, stream));
        }
    }
    if (!facts.hasPicture && facts.audioChannels == 0)
        return Refuse("the file holds neither picture nor sound");
    if (!facts.hasPicture)
        facts.durationSeconds = soundSeconds;
    if (facts.hasPicture && facts.pictureFrames == 0)
        return Refuse("the picture stream holds no frames");
    if (facts.hasPicture) {
        const FrameTiming timing = ReadFrameTiming(*input, videoIndex);
        facts.variableRate = facts.variableRate || !timing.steady;
        if (facts.variableRate)
            facts.rate = AverageRate(*input->streams[videoIndex], facts, timing);
    }
    facts.timecode = ReadStartTimecode(*input, videoIndex, facts.rate);
    const TailReading tail = ReadTail(*input, facts.durationSeconds, videoIndex, facts.rate);
    if (tail.problem)
        return Refuse(*tail.problem);
    // The file's duration counts its longest stream, which is often the sound.
    if (facts.hasPicture && !HasOwnLength(*input->streams[videoIndex]) && tail.pictureEnd > 0) {
        facts.durationSeconds = tail.pictureEnd;
        facts.pictureFrames =
            static_cast<std::uint32_t>(std::llround(tail.pictureEnd * facts.rate.num / facts.rate.den));
    }
    return {facts, ""};
}

}  // namespace workstation::media
