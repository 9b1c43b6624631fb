#include "workstation/exchange/ExchangeFormats.h"

#include "workstation/exchange/ExchangeReaders.h"
#include "workstation/exchange/ExchangeWriters.h"
#include "workstation/exchange/FrameRate.h"

namespace workstation::exchange {

const std::vector<ExchangeFormat>& ExchangeFormats()
{
    static const std::vector<ExchangeFormat> formats = {
        {"edl", "CMX 3600 EDL, * LOC: markers", ".edl", "text/plain", true, ".loc"},
        {"edl-markers", "CMX 3600 EDL, |C: |M: |D: markers", ".edl", "text/plain", true, ".markers"},
        {"fcpxml", "Final Cut Pro XML 1.10", ".fcpxml", "application/xml", true},
        {"otio", "OpenTimelineIO", ".otio", "application/json", true},
        {"srt", "SubRip subtitles", ".srt", "application/x-subrip", true},
        {"vtt", "WebVTT subtitles", ".vtt", "text/vtt", true},
        {"tsv", "Marker list, tab-separated", ".tsv", "text/tab-separated-values", true},
        {"csv", "Marker list, CSV", ".csv", "text/csv", true},
        {"newsml", "IPTC NewsML-G2 news item", ".xml", "application/vnd.iptc.g2.newsitem+xml", false},
        {"ninjs", "IPTC ninjs", ".json", "application/json", false},
    };
    return formats;
}

const ExchangeFormat* FindExchangeFormat(std::string_view id)
{
    for (const ExchangeFormat& format : ExchangeFormats())
        if (format.id == id)
            return &format;
    return nullptr;
}

std::string DownloadFileName(const ExchangeFormat& format, const std::string& clipName)
{
    std::string name;
    for (const char c : clipName)
        name.push_back(std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos ||
                               static_cast<unsigned char>(c) < 0x20
                           ? '_'
                           : c);
    return (name.empty() ? std::string("clip") : name) + format.nameSuffix + format.extension;
}

const ExchangeFormat* FormatOfFileName(std::string_view fileName)
{
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return nullptr;
    std::string extension(fileName.substr(dot));
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".txt")
        extension = ".tsv";
    for (const ExchangeFormat& format : ExchangeFormats())
        if (format.readable && format.extension == extension)
            return &format;
    return nullptr;
}

Exported WriteFormat(const ExchangeFormat& format, const ClipLog& clip,
                     const WriteOptions& options, std::string& error)
{
    if (!FrameRateOf(clip.standard)) {
        error = "the clip has no known video standard, so its frames have no times";
        return {};
    }
    const std::string& id = format.id;
    if (id == "edl") return WriteEdl(clip, EdlDialect::locator);
    if (id == "edl-markers") return WriteEdl(clip, EdlDialect::marker);
    if (id == "fcpxml") return WriteFcpxml(clip);
    if (id == "otio") return WriteOtio(clip);
    if (id == "srt") return WriteSrt(clip);
    if (id == "vtt") return WriteVtt(clip);
    if (id == "tsv") return WriteTsv(clip, options.byteOrderMark);
    if (id == "csv") return WriteCsv(clip, options.byteOrderMark);
    if (id == "newsml") return WriteNewsMl(clip);
    if (id == "ninjs") return WriteNinjs(clip);
    error = "no writer for " + id;
    return {};
}

Imported ReadFormat(const ExchangeFormat& format, const ClipLog& clip, std::string_view file)
{
    const std::string& id = format.id;
    if (id == "edl" || id == "edl-markers") return ReadEdl(clip, file);
    if (id == "fcpxml") return ReadFcpxml(clip, file);
    if (id == "otio") return ReadOtio(clip, file);
    if (id == "srt") return ReadSrt(clip, file);
    if (id == "vtt") return ReadVtt(clip, file);
    if (id == "tsv") return ReadTsv(clip, file);
    if (id == "csv") return ReadCsv(clip, file);
    return {{}, {}, format.title + " files are written only, not read"};
}

}  // namespace workstation::exchange
