#include "workstation/media/MediaTimecode.h"

#include "workstation/library/VideoStandardText.h"
#include "workstation/media/MediaProbe.h"
#include "workstation/media/MediaStandard.h"

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavcodec/codec_par.h>
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/macros.h>
}

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace workstation::media {

namespace {

struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

std::string Tag(const AVDictionary* tags, const char* key)
{
    const AVDictionaryEntry* entry = av_dict_get(tags, key, nullptr, 0);
    return entry && entry->value ? entry->value : "";
}

std::string ReelOf(const AVDictionary* tags)
{
    for (const char* key : {"reel_name", "reel", "tape_name", "tape"})
        if (std::string reel = Tag(tags, key); !reel.empty())
            return reel;
    return "";
}

bool IsTimecodeTrack(const AVStream& stream)
{
    return stream.codecpar->codec_type == AVMEDIA_TYPE_DATA && stream.codecpar->codec_tag == MKTAG('t', 'm', 'c', 'd');
}

// One GOP header: its label and the picture packet it came in, counted from the first read.
struct GopStamp {
    std::string label;
    std::size_t packet = 0;
};

// The group-of-pictures start code and its 25 bits: drop flag, hours, minutes, a marker bit,
// seconds, pictures.
std::optional<std::string> GopLabel(const AVPacket& packet)
{
    const std::uint8_t* data = packet.data;
    for (int i = 0; i + 7 < packet.size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1 || data[i + 3] != 0xB8)
            continue;
        const std::uint32_t bits = (std::uint32_t{data[i + 4]} << 24) | (std::uint32_t{data[i + 5]} << 16) |
                                   (std::uint32_t{data[i + 6]} << 8) | data[i + 7];
        const bool drop = (bits >> 31) & 1u;
        char label[16];
        std::snprintf(label, sizeof(label), "%02u:%02u:%02u%c%02u", (bits >> 26) & 0x1Fu, (bits >> 20) & 0x3Fu,
                      (bits >> 13) & 0x3Fu, drop ? ';' : ':', (bits >> 7) & 0x3Fu);
        return std::string(label);
    }
    return std::nullopt;
}

// The GOP headers of the first frames stored; enough to see the second GOP of any common
// structure.
constexpr int kGopPackets = 64;

std::vector<GopStamp> ReadGopStamps(AVFormatContext& input, int videoIndex)
{
    std::vector<GopStamp> stamps;
    // MPEG program and transport streams time only some pictures, not always the first: a
    // seek by time can land past the first GOP, one to the first byte cannot.
    const std::string format = input.iformat && input.iformat->name ? input.iformat->name : "";
    if (format == "mpeg" || format == "mpegts" || format == "mpegvideo")
        av_seek_frame(&input, videoIndex, 0, AVSEEK_FLAG_BYTE);
    else
        av_seek_frame(&input, videoIndex, 0, AVSEEK_FLAG_BACKWARD);
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::size_t pictures = 0;
    for (int read = 0; pictures < kGopPackets && read < 1000; ++read) {
        if (av_read_frame(&input, packet.get()) < 0)
            break;
        if (packet->stream_index == videoIndex) {
            if (auto label = GopLabel(*packet))
                stamps.push_back({*label, pictures});
            ++pictures;
        }
        av_packet_unref(packet.get());
    }
    return stamps;
}

// Each GOP holds the pictures from its label up to the next one's, in whatever order they are
// stored, so consecutive labels lie exactly as many frames apart as the pictures stored between
// them.
std::string GopJump(const std::vector<GopStamp>& stamps, FrameRate rate)
{
    const auto standard = StandardForFrameRate(rate);
    if (!standard)
        return "";
    for (std::size_t k = 1; k < stamps.size(); ++k) {
        const auto before = library::ParseLength(stamps[k - 1].label, *standard);
        const auto after = library::ParseLength(stamps[k].label, *standard);
        if (!before || !after)
            return "";
        const std::int64_t counted = std::int64_t{*after} - std::int64_t{*before};
        if (counted != static_cast<std::int64_t>(stamps[k].packet - stamps[k - 1].packet))
            return "the timecode jumps from " + stamps[k - 1].label + " to " + stamps[k].label + " within " +
                   std::to_string(stamps[k].packet - stamps[k - 1].packet) + " frames";
    }
    return "";
}

bool IsMpegVideo(const AVStream& stream)
{
    return stream.codecpar->codec_id == AV_CODEC_ID_MPEG2VIDEO || stream.codecpar->codec_id == AV_CODEC_ID_MPEG1VIDEO;
}

std::string HeaderSource(const AVFormatContext& input)
{
    const std::string format = input.iformat && input.iformat->name ? input.iformat->name : "";
    if (format.find("mxf") != std::string::npos)
        return "the MXF material package";
    if (format == "dv")
        return "the DV stream";
    return "the file's header";
}

}  // namespace

TimecodeReading ReadStartTimecode(AVFormatContext& input, int videoIndex, FrameRate pictureRate)
{
    TimecodeReading reading;
    reading.reel = ReelOf(input.metadata);
    for (unsigned i = 0; i < input.nb_streams && reading.label.empty(); ++i) {
        const AVStream& stream = *input.streams[i];
        if (!IsTimecodeTrack(stream))
            continue;
        reading.label = Tag(stream.metadata, "timecode");
        reading.source = "the timecode track";
        if (stream.avg_frame_rate.num > 0 && stream.avg_frame_rate.den > 0)
            reading.rate = {stream.avg_frame_rate.num, stream.avg_frame_rate.den};
        if (std::string reel = ReelOf(stream.metadata); !reel.empty())
            reading.reel = reel;
    }
    const AVStream* picture = videoIndex >= 0 ? input.streams[videoIndex] : nullptr;
    if (reading.label.empty() && picture) {
        reading.label = Tag(picture->metadata, "timecode");
        reading.source = "the picture stream";
    }
    if (reading.label.empty()) {
        reading.label = Tag(input.metadata, "timecode");
        reading.source = HeaderSource(input);
    }
    if (picture && reading.reel.empty())
        reading.reel = ReelOf(picture->metadata);
    if (picture && IsMpegVideo(*picture)) {
        // GOP headers count at the sequence's own rate, whatever the timestamps average.
        const FrameRate nominal = picture->r_frame_rate.num > 0 && picture->r_frame_rate.den > 0
                                      ? FrameRate{picture->r_frame_rate.num, picture->r_frame_rate.den}
                                      : pictureRate;
        const std::vector<GopStamp> stamps = ReadGopStamps(input, videoIndex);
        if (reading.label.empty() && !stamps.empty()) {
            reading.label = stamps.front().label;
            reading.source = "the MPEG-2 GOP header";
            reading.rate = nominal;
        }
        reading.problem = GopJump(stamps, nominal);
    }
    if (reading.label.empty())
        reading.source.clear();
    else if (reading.rate.num <= 0)
        reading.rate = pictureRate;
    return reading;
}

}  // namespace workstation::media
