/*
 * Holds the table of exchange formats and the calls that go through it: a format is found by id or
 * by file name, and its row's functions then write or read a clip's log. The writers differ in
 * signature, so small templates bring them to the one a row stores. WriteFormat checks the clip's
 * standard and ReadFormat checks for a reader before passing the call on.
 */
#include "workstation/exchange/ExchangeFormats.h"

#include "workstation/exchange/ExchangeLog.h"
#include "workstation/exchange/ExchangeReaders.h"
#include "workstation/exchange/ExchangeWriters.h"
#include "workstation/exchange/FrameRate.h"

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::exchange {

namespace {

// The writers as the table calls them, each taking of the options what its format knows of.
template <Exported (*Write)(const ClipLog&)>
Exported Plain(const ClipLog& clip, const WriteOptions&)
{
    return Write(clip);
}

// The writer is a template argument, so each instance is an ordinary function whose address fits
// FormatWriter.
template <Exported (*Write)(const ClipLog&, bool)>
Exported WithByteOrderMark(const ClipLog& clip, const WriteOptions& options)
{
    return Write(clip, options.byteOrderMark);
}

template <EdlDialect dialect>
Exported Edl(const ClipLog& clip, const WriteOptions&)
{
    return WriteEdl(clip, dialect);
}

}  // namespace

// readable is worked out here from the reader given, so a row cannot state the two differently.
ExchangeFormat::ExchangeFormat(std::string id, std::string title, std::string extension, std::string mediaType,
                               FormatWriter write, FormatReader read, std::string nameSuffix)
    : id(std::move(id)),
      title(std::move(title)),
      extension(std::move(extension)),
      mediaType(std::move(mediaType)),
      nameSuffix(std::move(nameSuffix)),
      write(write),
      read(read),
      readable(read != nullptr)
{
}

// The table is built on the first call and lives until the program ends, so pointers to its rows
// stay valid. Order counts where extensions repeat: FormatOfFileName takes the first ".edl" row,
// and ReadEdl serves both.
const std::vector<ExchangeFormat>& ExchangeFormats()
{
    static const std::vector<ExchangeFormat> formats = {
        {"edl", "CMX 3600 EDL, * LOC: markers", ".edl", "text/plain", Edl<EdlDialect::locator>, ReadEdl, ".loc"},
        {"edl-markers", "CMX 3600 EDL, |C: |M: |D: markers", ".edl", "text/plain", Edl<EdlDialect::marker>, ReadEdl,
         ".markers"},
        {"fcpxml", "Final Cut Pro XML 1.10", ".fcpxml", "application/xml", Plain<WriteFcpxml>, ReadFcpxml},
        {"otio", "OpenTimelineIO", ".otio", "application/json", Plain<WriteOtio>, ReadOtio},
        {"srt", "SubRip subtitles", ".srt", "application/x-subrip", Plain<WriteSrt>, ReadSrt},
        {"vtt", "WebVTT subtitles", ".vtt", "text/vtt", Plain<WriteVtt>, ReadVtt},
        {"tsv", "Marker list, tab-separated", ".tsv", "text/tab-separated-values", WithByteOrderMark<WriteTsv>,
         ReadTsv},
        {"csv", "Marker list, CSV", ".csv", "text/csv", WithByteOrderMark<WriteCsv>, ReadCsv},
        {"newsml", "IPTC NewsML-G2 news item", ".xml", "application/vnd.iptc.g2.newsitem+xml", Plain<WriteNewsMl>,
         nullptr},
        {"ninjs", "IPTC ninjs", ".json", "application/json", Plain<WriteNinjs>, nullptr},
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

// In the "edl" format a clip named A/B: 1 becomes A_B_ 1.loc.edl, and an empty name becomes
// clip.loc.edl. The cast to unsigned char matters: as signed char, the bytes of non-ASCII
// characters are negative and would turn into '_'.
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

// Only the text from the last dot counts, in upper or lower case: Shot.2.EDL gives ".edl". A name
// without a dot, or with a write-only format's extension such as ".json", gives nullptr.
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

// error is left as it was on success, so a caller that tests it must pass it in empty.
Exported WriteFormat(const ExchangeFormat& format, const ClipLog& clip, const WriteOptions& options, std::string& error)
{
    if (!FrameRateOf(clip.standard)) {
        error = "the clip has no known video standard, so its frames have no times";
        return {};
    }
    return format.write(clip, options);
}

Imported ReadFormat(const ExchangeFormat& format, const ClipLog& clip, std::string_view file)
{
    if (!format.read)
        return {{}, {}, format.title + " files are written only, not read"};
    return format.read(clip, file);
}

}  // namespace workstation::exchange
