/*
 * Turns a path into either a filled MediaFacts or a sentence saying why the file is refused. The
 * checks run from cheap to costly: the file system's answer, opening the container, its stream
 * headers, the first frames' timestamps, then the packets near the end. The first problem found
 * ends the probe. All steps share one open AVFormatContext, and those that read packets move its
 * position, so each seeks to its own starting point first.
 */
#include "workstation/media/MediaProbe.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstdio>
#include <memory>
#include <system_error>

namespace workstation {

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

MediaProbeResult Refuse(std::string error) { return {std::nullopt, std::move(error)}; }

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

double Seconds(std::int64_t value, AVRational base) { return static_cast<double>(value) * av_q2d(base); }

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

// The container's average rate is the frame rate; the base rate libavformat guesses from the
// timestamps agrees with it for steady material, is twice it for interlaced material timed per
// field, and differs otherwise when frames come irregularly.
void ReadPicture(const AVFormatContext& input, const AVStream& stream, MediaFacts& facts)
{
    const AVCodecParameters& codec = *stream.codecpar;
    AVRational rate = stream.avg_frame_rate;
    const AVRational base = stream.r_frame_rate;
    // Without a usable average rate the base rate stands in, so the comparison below finds them
    // equal and reports no variable rate.
    if (rate.num <= 0 || rate.den <= 0)
        rate = base;
    facts.hasPicture = true;
    facts.interlaced = IsInterlaced(codec);
    facts.rate = {rate.num, rate.den};
    // Interlaced material at 25 with a base rate of 50 is timed per field and stays steady; the
    // same pair in progressive material is marked variable.
    if (rate.num > 0 && base.num > 0 && av_cmp_q(rate, base) != 0) {
        const bool fieldTimed = facts.interlaced && av_cmp_q(av_mul_q(rate, {2, 1}), base) == 0;
        facts.variableRate = !fieldTimed;
    }
    facts.width = codec.width;
    facts.height = codec.height;
    facts.durationSeconds = StreamSeconds(input, stream);
    // Without a stored frame count it is worked out from the length: 10 s at 30000/1001 is 299.7,
    // rounded to 300.
    if (stream.nb_frames > 0)
        facts.pictureFrames = static_cast<std::uint32_t>(stream.nb_frames);
    else if (rate.num > 0)
        facts.pictureFrames =
            static_cast<std::uint32_t>(std::llround(facts.durationSeconds * av_q2d(rate)));
}

// Some containers give one nominal rate whatever the frames do; the timestamps of the first
// frames show whether they come at one steady step.
bool FramesComeSteadily(AVFormatContext& input, int videoIndex)
{
    av_seek_frame(&input, videoIndex, 0, AVSEEK_FLAG_BACKWARD);
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::vector<std::int64_t> times;
    // Bounded both ways: 48 picture timestamps are enough, and 1000 packets of whatever stream end
    // the search where picture packets are rare.
    for (int read = 0; times.size() < 48 && read < 1000 && av_read_frame(&input, packet.get()) >= 0; ++read) {
        if (packet->stream_index == videoIndex && packet->pts != AV_NOPTS_VALUE)
            times.push_back(packet->pts);
        av_packet_unref(packet.get());
    }
    // Fewer than three timestamps give at most one step, with nothing to compare it to.
    if (times.size() < 3)
        return true;
    std::sort(times.begin(), times.end());  // frames are stored in decoding order
    std::vector<std::int64_t> steps;
    for (std::size_t i = 1; i < times.size(); ++i)
        steps.push_back(times[i] - times[i - 1]);
    std::vector<std::int64_t> sorted = steps;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    // The median step, which a few odd gaps do not shift as they would a mean.
    const std::int64_t typical = sorted[sorted.size() / 2];
    // A tenth of the step, but at least one tick, since coarse time bases round: 30 frames per
    // second in milliseconds gives steps of 33 and 34, within the slack of 3.
    const std::int64_t slack = std::max<std::int64_t>(1, typical / 10);
    return std::all_of(steps.begin(), steps.end(),
                       [&](std::int64_t step) { return std::abs(step - typical) <= slack; });
}

// The header may promise more than the file holds: a copy that stopped early keeps its index.
// Reading the packets of the last seconds shows whether the media data reaches the end.
std::optional<std::string> TruncationProblem(AVFormatContext& input, double expectedSeconds)
{
    if (expectedSeconds <= 0)
        return std::nullopt;
    const double from = std::max(0.0, expectedSeconds - 2.0);
    // Stream -1 makes the seek target count in AV_TIME_BASE units; the backward flag lands at or
    // before it.
    av_seek_frame(&input, -1, static_cast<std::int64_t>(from * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD);
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    double reached = 0;
    int status = 0;
    while ((status = av_read_frame(&input, packet.get())) >= 0) {
        const AVStream& stream = *input.streams[packet->stream_index];
        const bool media = stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO ||
                           stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
        // Kept in status so that a damaged packet ends the loop below with the same message as a
        // failed read.
        if (media && (packet->flags & AV_PKT_FLAG_CORRUPT))
            status = AVERROR_INVALIDDATA;
        if (media && packet->pts != AV_NOPTS_VALUE) {
            // Timestamps need not begin at 0, so the stream's start is taken off before comparing
            // with a length.
            const std::int64_t start = stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
            reached = std::max(reached, Seconds(packet->pts - start + packet->duration, stream.time_base));
        }
        av_packet_unref(packet.get());
        if (status < 0)
            break;
    }
    // AVERROR_EOF is the normal end of the loop; another negative code means damage.
    if (status < 0 && status != AVERROR_EOF)
        return "the file is damaged near its end (" + AvErrorText(status) + ")";
    // Half a second of slack: containers round their durations.
    if (reached + 0.5 < expectedSeconds) {
        char text[120];
        std::snprintf(text, sizeof(text),
                      "the file is cut short: its header gives %.2f s, its media data ends before", expectedSeconds);
        return std::string(text);
    }
    return std::nullopt;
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
    // This level holds for the whole process, not just this probe; FFmpeg's errors are reported
    // through the returned text instead.
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* opened = nullptr;
    if (const int status = avformat_open_input(&opened, path.c_str(), nullptr, nullptr); status < 0)
        return Refuse("it is not a media file FFmpeg can read (" + AvErrorText(status) + ")");
    // Owned only from here on: when avformat_open_input fails it leaves no context to close.
    Input input(opened);
    if (const int status = avformat_find_stream_info(input.get(), nullptr); status < 0)
        return Refuse("the file is damaged: its streams cannot be read (" + AvErrorText(status) + ")");

    MediaFacts facts;
    double soundSeconds = 0;
    int videoIndex = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream& stream = *input->streams[i];
        const AVCodecParameters& codec = *stream.codecpar;
        // Only the first real video stream counts. Cover art is stored as a video stream too, and
        // without the disposition test a song would seem to have a picture.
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
    // With a picture its length rules; otherwise the longest sound stream gives the duration.
    if (!facts.hasPicture)
        facts.durationSeconds = soundSeconds;
    if (facts.hasPicture && facts.pictureFrames == 0)
        return Refuse("the picture stream holds no frames");
    // Skipped when the rates already differ, as reading frames could not change the answer.
    if (facts.hasPicture && !facts.variableRate && !FramesComeSteadily(*input, videoIndex))
        facts.variableRate = true;
    if (auto problem = TruncationProblem(*input, facts.durationSeconds))
        return Refuse(*problem);
    return {facts, ""};
}

}  // namespace workstation
