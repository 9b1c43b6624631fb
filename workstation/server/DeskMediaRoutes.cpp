/*
 * Answers the page's requests for a clip's media files, for what a clip has, and for the media
 * jobs. ServeFile goes from token to clip to cached file, settles the caching headers and ranges,
 * and then leaves the library a provider that reads the file while the answer is sent. Register
 * stores the token that ServeFile compares with. It adds the exact media pattern before the
 * catch-all, because the library takes the first route that matches.
 */
#include "workstation/server/DeskMediaRoutes.h"

#include "workstation/library/ClipGuid.h"
#include "workstation/media/MediaJobWork.h"
#include "workstation/media/MediaStandard.h"
#include "workstation/server/DeskToken.h"

#include <httplib.h>
#include <sys/stat.h>

#include <array>
#include <charconv>
#include <fstream>
#include <memory>

namespace workstation {

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";

void Send(httplib::Response& res, int status, const nlohmann::json& body)
{
    res.status = status;
    // Text that is not valid UTF-8 is written with replacement characters; by default dump would
    // throw on it.
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), kJsonType);
}

std::optional<MediaJobKind> KindNamed(const std::string& name)
{
    for (MediaJobKind kind : {MediaJobKind::proxy, MediaJobKind::thumbnails, MediaJobKind::peaks})
        if (name == MediaJobKindName(kind))
            return kind;
    return std::nullopt;
}

// The whole text must be one number: "12" gives 12, while "12a", "-1", an empty text and a value
// over 64 bits give nothing.
std::optional<std::uint64_t> Number(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The HTTP library cuts the ranges out of the provider and writes their Content-Range, but
// neither sets 206 nor holds the ranges to the file's size. Each range must start inside the
// file (or be a suffix of at least one byte) and is cut at its end; false when one cannot be met.
bool FitRanges(httplib::Ranges& ranges, std::uint64_t size)
{
    // The index of the last byte, -1 for an empty file, so no range with a start fits an empty
    // file.
    const auto last = static_cast<ssize_t>(size) - 1;
    for (auto& [first, end] : ranges) {
        // A suffix range comes with a negative first and its length in end. For 1000 bytes,
        // "bytes=-200" is {-1, 200} and becomes {800, 999}; a suffix longer than the file starts
        // at 0.
        if (first < 0) {
            if (end <= 0 || size == 0)
                return false;
            first = std::max<ssize_t>(0, last + 1 - end);
            end = last;
        } else {
            if (first > last)
                return false;
            // An open end comes as -1. For 1000 bytes, {500, -1} becomes {500, 999}, and {900,
            // 5000} becomes {900, 999}.
            end = end < 0 ? last : std::min(end, last);
        }
    }
    return true;
}

std::string HttpDate(std::time_t time)
{
    // HTTP dates are given in GMT whatever the machine's time zone, hence gmtime_r.
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[64];
    std::strftime(text, sizeof(text), "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

}  // namespace

DeskMediaRoutes::DeskMediaRoutes(const LibraryStore& library, MediaJobQueue& jobs)
    : m_library(library), m_jobs(jobs)
{
}

// Nothing comes back both for text that is no GUID and for a clip the library does not hold; the
// route answers both with 404.
std::optional<nlohmann::json> DeskMediaRoutes::MediaOf(const std::string& clip) const
{
    const auto guid = NormalizeClipGuid(clip);
    const auto info = guid ? m_library.GetClip(*guid) : std::nullopt;
    if (!info)
        return std::nullopt;
    const FrameRate rate = FrameRateOfStandard(info->videoStandard);
    // The rate goes out as a two-number array, numerator then denominator, so the page gets it
    // without rounding.
    nlohmann::json json{{"clip", info->guid},
                        {"hasMedia", !info->mediaFile.empty()},
                        {"frames", info->lengthFrames},
                        {"rate", {rate.num, rate.den}},
                        {"picture", (info->mediaClasses & 1u) != 0},
                        {"channels", info->audioChannels},
                        {"thumbnailCount", kThumbnails}};
    for (MediaJobKind kind : {MediaJobKind::proxy, MediaJobKind::thumbnails, MediaJobKind::peaks}) {
        struct stat file {};
        // A clip without a media file reports null for each kind, even if the cache still holds a
        // file under its GUID; ServeFile refuses such a clip too.
        const bool present = !info->mediaFile.empty() &&
                             stat(m_jobs.Cache().FileOf(info->guid, kind).c_str(), &file) == 0;
        // The version changes when a job makes the file again, so the page asks anew.
        json[MediaJobKindName(kind)] =
            present ? nlohmann::json(std::to_string(file.st_mtime) + "-" + std::to_string(file.st_size))
                    : nlohmann::json(nullptr);
    }
    return json;
}

nlohmann::json DeskMediaRoutes::Jobs() const
{
    nlohmann::json list = nlohmann::json::array();
    for (const MediaJobStatus& status : m_jobs.Jobs()) {
        const MediaJob& job = status.job;
        list.push_back({{"id", job.id},
                        {"clip", job.clipGuid},
                        {"kind", MediaJobKindName(job.kind)},
                        {"state", MediaJobStateName(job.state)},
                        {"progress", job.progress},
                        {"secondsLeft", status.secondsLeft ? nlohmann::json(*status.secondsLeft) : nlohmann::json(nullptr)},
                        {"message", job.message}});
    }
    return {{"jobs", list}};
}

void DeskMediaRoutes::ServeFile(const httplib::Request& req, httplib::Response& res) const
{
    // A token in the query wins over the header, even when it is empty. The check comes before the
    // lookup, so a caller without the token cannot learn which clips exist.
    const std::string token = req.has_param("token") ? req.get_param_value("token") : req.get_header_value("X-TG-Token");
    if (!TokensEqual(m_token, token)) {
        Send(res, 401, {{"error", "missing or wrong token"}});
        return;
    }
    const auto guid = NormalizeClipGuid(req.matches[1].str());
    const auto kind = KindNamed(req.matches[2].str());
    const auto clip = guid ? m_library.GetClip(*guid) : std::nullopt;
    if (!clip || !kind || clip->mediaFile.empty()) {
        Send(res, 404, {{"error", "no such media"}});
        return;
    }
    const std::filesystem::path file = m_jobs.Cache().FileOf(clip->guid, *kind);
    // Shared, because the provider below runs after this method has returned and must keep the
    // file open until the answer is sent.
    auto stream = std::make_shared<std::ifstream>(file, std::ios::binary);
    struct stat facts {};
    if (!*stream || stat(file.c_str(), &facts) != 0) {
        Send(res, 404, {{"error", std::string("the clip's ") + MediaJobKindName(*kind) + " is not made yet"}});
        return;
    }
    const auto size = static_cast<std::uint64_t>(facts.st_size);
    // The same time and size as the version in MediaOf, here in the quotes an ETag needs.
    const std::string etag = "\"" + std::to_string(facts.st_mtime) + "-" + std::to_string(size) + "\"";
    res.set_header("ETag", etag);
    res.set_header("Last-Modified", HttpDate(facts.st_mtime));
    // set_header adds a header and does not replace one, so without the erase both values would be
    // sent.
    res.headers.erase("Cache-Control");  // the server's default is no-store
    res.set_header("Cache-Control", "private, max-age=3600");
    res.set_header("Accept-Ranges", "bytes");
    // Decided before the ranges: a page that holds the current file needs no bytes, whichever
    // range it asked for.
    if (req.get_header_value("If-None-Match") == etag) {
        res.status = 304;
        return;
    }
    // The routes take the request as the library's own; it reads the ranges from it again.
    auto& ranges = const_cast<httplib::Request&>(req).ranges;
    if (!FitRanges(ranges, size)) {
        ranges.clear();  // else the library would cut this answer by them
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
    // ranges above is a reference to these same ranges, so the library cuts the answer by the
    // fitted values.
    res.status = req.ranges.empty() ? 200 : 206;
    // The library calls the provider again with a new offset until the length is sent. Each call
    // gives at most 64 KB: 150000 bytes go out as 65536, 65536 and 18928.
    res.set_content_provider(
        static_cast<std::size_t>(size), MediaCache::ContentTypeOf(*kind),
        [stream](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            std::array<char, 65536> buffer;
            stream->seekg(static_cast<std::streamoff>(offset));
            const auto want = static_cast<std::streamsize>(std::min(length, buffer.size()));
            stream->read(buffer.data(), want);
            const auto got = stream->gcount();
            // Reading nothing, as when the file has become shorter, returns false and ends the
            // answer; otherwise the library would keep asking for the same bytes.
            return got > 0 && sink.write(buffer.data(), static_cast<std::size_t>(got));
        });
}

void DeskMediaRoutes::Register(httplib::Server& server, const std::string& token)
{
    m_token = token;
    server.Get(R"(/media/([0-9A-Fa-f-]{36})/(proxy|thumbnails|peaks))",
               [this](const httplib::Request& req, httplib::Response& res) { ServeFile(req, res); });
    // Takes what the pattern above did not match, such as an unknown kind, and answers it in JSON
    // like the other errors.
    server.Get("/media(/.*)?", [](const httplib::Request&, httplib::Response& res) {
        Send(res, 404, {{"error", "no such media"}});
    });
    server.Get("/api/media", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string clip = req.get_param_value("clip");
        if (auto media = MediaOf(clip))
            Send(res, 200, *media);
        else
            Send(res, 404, {{"error", "the library holds no clip \"" + clip + "\""}});
    });
    server.Get("/api/media/jobs", [this](const httplib::Request&, httplib::Response& res) { Send(res, 200, Jobs()); });
    // Eighteen digits at most always fit a signed 64-bit id, so the cast below cannot overflow.
    server.Post(R"(/api/media/jobs/(\d{1,18})/cancel)", [this](const httplib::Request& req, httplib::Response& res) {
        const auto id = Number(req.matches[1].str());
        if (id && m_jobs.Cancel(static_cast<std::int64_t>(*id)))
            Send(res, 200, {{"cancelled", *id}});
        else
            Send(res, 409, {{"error", "the job is neither queued nor running"}});
    });
}

}  // namespace workstation
