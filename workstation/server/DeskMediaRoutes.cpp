/*
 * Serves the files made from a clip's media and reports on the jobs that make them. MediaOf hands
 * the page an address for each file present, with a capability from the session keys. ServeFile
 * takes that address back, checks the capability before it tells anything about the clip, and
 * answers with the whole file or one byte range. Register sets the keys both sides share, so it
 * must run before a request is served; until then MediaOf gives null addresses.
 */
#include "workstation/server/DeskMediaRoutes.h"

#include "workstation/library/ClipGuid.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/library/MediaJob.h"
#include "workstation/library/SourceTimecode.h"
#include "workstation/media/MediaJobQueue.h"
#include "workstation/media/MediaJobWork.h"
#include "workstation/media/MediaProbe.h"
#include "workstation/media/MediaStandard.h"
#include "workstation/server/DeskRequest.h"
#include "workstation/server/DeskResponse.h"
#include "workstation/server/DeskRouteTable.h"
#include "workstation/server/DeskSessionKeys.h"
#include "workstation/server/DeskToken.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <ios>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace workstation::server {

namespace {

// Byte ranges as a Range field gives them: first and last, -1 where the field leaves one out
// ("-5": the last five bytes, "990-": from 990 on).
using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Bytes that are not valid UTF-8 are written as the replacement character; with its default
// handler dump would throw on them and the request would get no such answer.
void Send(DeskResponse& res, int status, const nlohmann::json& body)
{
    res.status = status;
    res.SetContent(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), kJsonType);
}

// Compares with the names MediaJobKindName gives, so the kinds in the file route's pattern have to
// be spelled the same way.
std::optional<library::MediaJobKind> KindNamed(const std::string& name)
{
    for (library::MediaJobKind kind :
         {library::MediaJobKind::proxy, library::MediaJobKind::thumbnails, library::MediaJobKind::peaks})
        if (name == library::MediaJobKindName(kind))
            return kind;
    return std::nullopt;
}

// Takes plain digits only: from_chars reads neither a sign nor leading spaces for an unsigned
// type, and a number past 64 bits is an error. "12x" is refused too, because reading stops before
// the end of the text.
std::optional<std::uint64_t> Number(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "bytes=0-99", "bytes=990-", "bytes=-5" and lists of them; std::nullopt for a field that is
// none of these, or a range that ends before it starts.
std::optional<Ranges> ParseRanges(std::string_view field)
{
    constexpr std::string_view kUnit = "bytes=";
    if (!field.starts_with(kUnit))
        return std::nullopt;
    field.remove_prefix(kUnit.size());
    Ranges ranges;
    while (true) {
        // Without a further comma this is npos, and substr then takes all that is left as the last
        // range.
        const std::size_t comma = field.find(',');
        std::string_view range = field.substr(0, comma);
        // Only spaces before a range are skipped; one after it stays in the text and makes Number
        // refuse the field.
        while (!range.empty() && range.front() == ' ')
            range.remove_prefix(1);
        const std::size_t dash = range.find('-');
        if (dash == std::string_view::npos)
            return std::nullopt;
        const std::string_view first = range.substr(0, dash), last = range.substr(dash + 1);
        const auto firstValue = first.empty() ? std::optional<std::uint64_t>() : Number(first);
        const auto lastValue = last.empty() ? std::optional<std::uint64_t>() : Number(last);
        // Refuses "-", where both sides are missing, "a-5", where a side is given but is no
        // number, and "5-2", which ends before it starts. One bad range spoils the whole field.
        if ((first.empty() && last.empty()) || (!first.empty() && !firstValue) || (!last.empty() && !lastValue) ||
            (firstValue && lastValue && *firstValue > *lastValue))
            return std::nullopt;
        ranges.emplace_back(firstValue ? static_cast<std::int64_t>(*firstValue) : -1,
                            lastValue ? static_cast<std::int64_t>(*lastValue) : -1);
        if (comma == std::string_view::npos)
            return ranges;
        field.remove_prefix(comma + 1);
    }
}

// Each range must start inside the file (or be a suffix of at least one byte) and is cut at
// its end; false when one cannot be met.
bool FitRanges(Ranges& ranges, std::uint64_t size)
{
    // The offset of the last byte, -1 for an empty file, so that no start can lie inside it.
    const auto last = static_cast<std::int64_t>(size) - 1;
    for (auto& [first, end] : ranges) {
        if (first < 0) {
            if (end <= 0 || size == 0)
                return false;
            // A suffix counts back from the end: of 1000 bytes "-5" gives 995 to 999. A suffix
            // longer than the file starts at 0 instead of before it.
            first = std::max<std::int64_t>(0, last + 1 - end);
            end = last;
        } else {
            if (first > last)
                return false;
            // Of 1000 bytes, both "990-" and "990-5000" end at 999.
            end = end < 0 ? last : std::min(end, last);
        }
    }
    // An empty list passes, which is how ServeFile lets a request without a Range field through.
    return true;
}

// HTTP wants its dates in GMT, hence gmtime_r and not the local time: 0 gives "Thu, 01 Jan 1970
// 00:00:00 GMT". The caller's own tm is filled, so I/O threads and workers do not share a buffer
// as they would with gmtime.
std::string HttpDate(std::time_t time)
{
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[64];
    std::strftime(text, sizeof(text), "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

}  // namespace

DeskMediaRoutes::DeskMediaRoutes(const library::LibraryStore& library, media::MediaJobQueue& jobs)
    : m_library(library), m_jobs(jobs)
{
}

// A malformed GUID and a clip the library does not hold both give std::nullopt, which the route
// answers with 404.
std::optional<nlohmann::json> DeskMediaRoutes::MediaOf(const std::string& clip) const
{
    const auto guid = library::NormalizeClipGuid(clip);
    const auto info = guid ? m_library.GetClip(*guid) : std::nullopt;
    if (!info)
        return std::nullopt;
    const media::FrameRate rate = media::FrameRateOfStandard(info->videoStandard);
    // The rate goes out as a pair, numerator and denominator, so a rate such as 30000/1001 reaches
    // the page without rounding. "picture" is the lowest bit of the clip's media classes.
    nlohmann::json json{{"clip", info->guid},
                        {"hasMedia", !info->mediaFile.empty()},
                        {"frames", info->lengthFrames},
                        {"rate", {rate.num, rate.den}},
                        {"picture", (info->mediaClasses & 1u) != 0},
                        {"channels", info->audioChannels},
                        {"thumbnailCount", media::kThumbnails}};
    // The viewer labels frame n of the clip start + n when the file's start timecode applies.
    const auto start = library::SourceStartFrames(*info);
    // Null when the start timecode does not apply; its text is still given below, so the page can
    // show it without counting from it.
    json["sourceStart"] = start ? nlohmann::json(*start) : nlohmann::json(nullptr);
    json["startTimecode"] = info->startTimecode;
    json["reel"] = info->reelName;
    for (library::MediaJobKind kind :
         {library::MediaJobKind::proxy, library::MediaJobKind::thumbnails, library::MediaJobKind::peaks}) {
        // Zeroed because the version is built from it even when stat was never called; the version
        // is then "0-0" and goes nowhere, as present is false.
        struct stat file {};
        const bool present =
            !info->mediaFile.empty() && stat(m_jobs.Cache().FileOf(info->guid, kind).c_str(), &file) == 0;
        // The version changes when a job makes the file again, so the page asks anew.
        const std::string version = std::to_string(file.st_mtime) + "-" + std::to_string(file.st_size);
        json[library::MediaJobKindName(kind)] = present ? nlohmann::json(version) : nlohmann::json(nullptr);
        // An address needs the file and the keys; without the second test FileAddress would go
        // through an empty m_keys.
        json["urls"][library::MediaJobKindName(kind)] =
            present && m_keys ? nlohmann::json(FileAddress(info->guid, kind, version)) : nlohmann::json(nullptr);
    }
    return json;
}

nlohmann::json DeskMediaRoutes::Jobs() const
{
    // Made an array at once, so that no jobs give [] and not null.
    nlohmann::json list = nlohmann::json::array();
    for (const media::MediaJobStatus& status : m_jobs.Jobs()) {
        const library::MediaJob& job = status.job;
        list.push_back(
            {{"id", job.id},
             {"clip", job.clipGuid},
             {"kind", library::MediaJobKindName(job.kind)},
             {"state", library::MediaJobStateName(job.state)},
             {"progress", job.progress},
             {"secondsLeft", status.secondsLeft ? nlohmann::json(*status.secondsLeft) : nlohmann::json(nullptr)},
             {"message", job.message}});
    }
    return {{"jobs", list}};
}

// The version makes a file made again a new address, so no cache answers with the old one.
std::string DeskMediaRoutes::FileAddress(const std::string& guid, library::MediaJobKind kind,
                                         const std::string& version) const
{
    // The same expiry goes into the capability and, readable, into the address, because MayServe
    // has to hand it back to the check. The version is not part of the capability, and ServeFile
    // does not look at it.
    const std::int64_t expiry = DeskSessionKeys::CapabilityExpiry();
    const char* name = library::MediaJobKindName(kind);
    return "/media/" + guid + "/" + name + "?v=" + version + "&exp=" + std::to_string(expiry) +
           "&cap=" + m_keys->Capability(guid, name, expiry);
}

// A capability names the clip as the library spells its GUID, which the page was given.
bool DeskMediaRoutes::MayServe(const DeskRequest& req, const std::string& guid, const std::string& kind) const
{
    // A token header decides alone: if it is wrong or given twice the request is refused, even
    // when the address carries a good capability.
    if (req.HeaderCount("X-TG-Token") != 0)
        return req.HeaderCount("X-TG-Token") == 1 && TokensEqual(m_keys->Token(), req.Header("X-TG-Token"));
    // Each parameter must come exactly once, so there is no question which of two values was
    // checked.
    return req.ParamCount("exp") == 1 && req.ParamCount("cap") == 1 &&
           m_keys->CheckCapability(guid, kind, req.Param("exp"), req.Param("cap"));
}

// Answers in a fixed order: permission (401), the clip and its kind (404), the file (404), an
// unchanged copy (304), the range (416), and then the bytes.
void DeskMediaRoutes::ServeFile(const DeskRequest& req, DeskResponse& res) const
{
    const auto guid = library::NormalizeClipGuid(req.Match(1));
    const auto kind = KindNamed(req.Match(2));
    const auto clip = guid ? m_library.GetClip(*guid) : std::nullopt;
    // This comes before the 404s, so a caller without permission gets 401 whether or not the clip
    // exists. For a known clip the library's spelling is checked, so an address in other letter
    // case still fits its capability.
    if (!MayServe(req, clip ? clip->guid : req.Match(1), req.Match(2))) {
        Send(res, 401, {{"error", "missing, wrong or expired capability"}});
        return;
    }
    // Both optionals are dereferenced further down, so this test has to stay ahead of that.
    if (!clip || !kind || clip->mediaFile.empty()) {
        Send(res, 404, {{"error", "no such media"}});
        return;
    }
    const std::filesystem::path file = m_jobs.Cache().FileOf(clip->guid, *kind);
    // Shared with the source given to SetSource, so the open stream lives as long as that source
    // does, after this method has returned; a lambda holding an ifstream itself could not be
    // copied.
    auto stream = std::make_shared<std::ifstream>(file, std::ios::binary);
    struct stat facts {};
    if (!*stream || stat(file.c_str(), &facts) != 0) {
        Send(res, 404, {{"error", std::string("the clip's ") + library::MediaJobKindName(*kind) + " is not made yet"}});
        return;
    }
    const auto size = static_cast<std::uint64_t>(facts.st_size);
    // Built from the same time and size as MediaOf's version, so both change together when the
    // file is made again.
    const std::string etag = "\"" + std::to_string(facts.st_mtime) + "-" + std::to_string(size) + "\"";
    // These fields are set before the early returns below, so the 304 and 416 answers carry them
    // too.
    res.SetHeader("ETag", etag);
    res.SetHeader("Last-Modified", HttpDate(facts.st_mtime));
    res.SetHeader("Cache-Control", "private, max-age=3600");  // the server's default is no-store
    res.SetHeader("Accept-Ranges", "bytes");
    if (req.Header("If-None-Match") == etag) {
        res.status = 304;
        return;
    }
    const std::string field = req.Header("Range");
    // No field gives an empty list and in the end the whole file; a field that cannot be parsed
    // gives std::nullopt and is answered 416, like a range outside the file.
    std::optional<Ranges> ranges = field.empty() ? Ranges() : ParseRanges(field);
    if (!ranges || !FitRanges(*ranges, size)) {
        res.status = 416;
        res.SetHeader("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
    // A video element asks for one range at a time; several are answered with the whole file,
    // as a server may.
    std::uint64_t first = 0, length = size;
    res.status = 200;
    if (ranges->size() == 1) {
        first = static_cast<std::uint64_t>(ranges->front().first);
        // Both ends are included, hence the 1: "bytes=0-99" of 1000 bytes gives a length of 100
        // and "bytes 0-99/1000".
        length = static_cast<std::uint64_t>(ranges->front().second) - first + 1;
        res.status = 206;
        res.SetHeader("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(first + length - 1) +
                                           "/" + std::to_string(size));
    }
    res.SetSource(
        length, media::MediaCache::ContentTypeOf(*kind),
        [stream, first](std::uint64_t offset, char* buffer, std::size_t capacity) -> std::optional<std::size_t> {
            // A read that reached the end of the file leaves the stream in a failed state, in
            // which seekg would do nothing.
            stream->clear();
            // The offset counts from the start of the range, not of the file. Each call seeks for
            // itself and does not rely on where the last one stopped.
            stream->seekg(static_cast<std::streamoff>(first + offset));
            stream->read(buffer, static_cast<std::streamsize>(capacity));
            const auto got = stream->gcount();
            // Nothing read, for example because the file has become shorter since its size was
            // taken, is reported as a failure; fewer bytes than asked are passed on as they are.
            if (got <= 0)
                return std::nullopt;
            return static_cast<std::size_t>(got);
        });
}

void DeskMediaRoutes::Register(DeskRouteTable& routes, std::shared_ptr<DeskSessionKeys> keys)
{
    // Set before the routes are added, because their handlers use the keys without a test. The
    // handlers also hold this object's address, so it must outlive the table's use of them.
    m_keys = std::move(keys);
    routes.GetMatching(R"(/media/([0-9A-Fa-f-]{36})/(proxy|thumbnails|peaks))",
                       [this](const DeskRequest& req, DeskResponse& res) { ServeFile(req, res); });
    // Its pattern covers the file route above as well, so it is added after that one and takes
    // what is left under /media.
    routes.GetMatching("/media(/.*)?", [](const DeskRequest&, DeskResponse& res) {
        Send(res, 404, {{"error", "no such media"}});
    });
    routes.Get("/api/media", [this](const DeskRequest& req, DeskResponse& res) {
        const std::string clip = req.Param("clip");
        if (auto media = MediaOf(clip))
            Send(res, 200, *media);
        else
            Send(res, 404, {{"error", "the library holds no clip \"" + clip + "\""}});
    });
    routes.Get("/api/media/jobs", [this](const DeskRequest&, DeskResponse& res) { Send(res, 200, Jobs()); });
    // At most 18 digits always fit a signed 64-bit number, so the cast for Cancel cannot turn an
    // id negative.
    routes.PostMatching(R"(/api/media/jobs/(\d{1,18})/cancel)", [this](const DeskRequest& req, DeskResponse& res) {
        const auto id = Number(req.Match(1));
        if (id && m_jobs.Cancel(static_cast<std::int64_t>(*id)))
            Send(res, 200, {{"cancelled", *id}});
        else
            Send(res, 409, {{"error", "the job is neither queued nor running"}});
    });
}

}  // namespace workstation::server
