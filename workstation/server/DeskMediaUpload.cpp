/*
 * Takes a media file as the body of a POST and makes it a clip of the library. The head is checked
 * first; the body then streams into a hidden file in the cache's upload folder, which is examined,
 * written through to the disk and renamed. Only then is the clip added and the job queue woken, so
 * the library does not name a file that is still coming in. A failure on the way removes the file.
 * Where uploads are not offered, another registration refuses each one with a given reason.
 */
#include "workstation/server/DeskMediaUpload.h"

#include "workstation/library/LibraryStore.h"
#include "workstation/library/SourceTimecode.h"
#include "workstation/library/VideoStandardText.h"
#include "workstation/media/MediaImport.h"
#include "workstation/media/MediaJobQueue.h"
#include "workstation/media/MediaProbe.h"
#include "workstation/media/MediaStandard.h"
#include "workstation/server/DeskLibraryFailure.h"
#include "workstation/server/DeskRequest.h"
#include "workstation/server/DeskResponse.h"
#include "workstation/server/DeskRouteTable.h"
#include "workstation/server/DeskToken.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace workstation::server {

namespace {

using nlohmann::json;

// The file name in many of these answers comes from the sender, so bytes that are not UTF-8 are
// replaced; dump would otherwise throw on them.
void Send(DeskResponse& res, int status, const json& body)
{
    res.status = status;
    res.SetContent(body.dump(-1, ' ', false, json::error_handler_t::replace), kJsonType);
}

// The file's own name, without the folders a browser may put before it.
std::string BaseName(const std::string& name)
{
    // Both separators count, whatever system the browser runs on. A name that ends in one gives an
    // empty text, which the route refuses.
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Cuts at the last dot only: "a.b.mov" becomes "a.b". A name whose only dot comes first, such as
// ".mov", is kept whole, as the clip would otherwise have no name.
std::string ClipNameOf(const std::string& baseName)
{
    const std::size_t dot = baseName.rfind('.');
    return dot == std::string::npos || dot == 0 ? baseName : baseName.substr(0, dot);
}

// ".mov" for "Interview.MOV": short letters and digits only, so the media reader sees the kind
// of file it was; nothing else of the name reaches the file system.
std::string ExtensionOf(const std::string& baseName)
{
    const std::size_t dot = baseName.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return "";
    std::string extension = baseName.substr(dot + 1);
    // A file without a usable extension is still taken; it is just stored without one.
    if (extension.empty() || extension.size() > 10)
        return "";
    for (char& c : extension) {
        // The cast matters: isalnum and tolower are undefined for a negative char, which a byte
        // above 127 can be.
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return "";
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return "." + extension;
}

// Makes what was written into the folder (a new name, a name gone) survive a power loss.
bool SyncFolder(const std::filesystem::path& folder)
{
    // A folder is opened only to have fsync called on it: syncing a file writes its contents, but
    // not surely its entry in the folder.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

// The upload as it comes in: a file of its own, removed unless it is kept. It holds the
// file's lock while it is open, so a desk starting on the same cache leaves it alone.
class UploadFile {
public:
    explicit UploadFile(std::filesystem::path path) : m_path(std::move(path))
    {
        // O_EXCL refuses a name that already exists instead of writing over that file, and the
        // mode lets only the desk's own user read the upload.
        m_fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // A failure is kept as text, not thrown, so the caller must look at Error() before it uses
        // the file. If open failed, flock is not called and errno is still that of open.
        if (m_fd < 0 || flock(m_fd, LOCK_EX | LOCK_NB) != 0)
            m_error = std::strerror(errno);
    }
    // Only KeepAs sets m_kept, so every return of the route before it removes the partial file
    // without further code.
    ~UploadFile()
    {
        Close();
        if (!m_kept)
            unlink(m_path.c_str());
    }
    // A copy would close the same descriptor and remove the same file a second time.
    UploadFile(const UploadFile&) = delete;
    UploadFile& operator=(const UploadFile&) = delete;

    // After the first error nothing more is written and each call returns false, so the text of
    // that first error is what the route reports.
    bool Write(const char* data, std::size_t length)
    {
        while (length > 0 && m_error.empty()) {
            // One call may take only part of the data, hence the loop, and a signal may interrupt
            // it before it wrote anything, which is simply tried again.
            const ssize_t n = write(m_fd, data, length);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A write of 0 bytes sets no errno; it counts as an I/O error, as the loop might
                // otherwise never end.
                m_error = std::strerror(n < 0 ? errno : EIO);
                return false;
            }
            data += n;
            length -= static_cast<std::size_t>(n);
        }
        return m_error.empty();
    }

    // Gives the file its lasting name, its bytes and the name on the disk before the caller
    // commits a clip on it: a power loss cannot leave a clip on a short or missing file.
    bool KeepAs(const std::filesystem::path& lasting)
    {
        // The order matters: the bytes first, then the name, then the folder that holds the name.
        // Renamed before the bytes were synced, a power loss could leave the lasting name on a
        // short file. Each step is skipped once one has failed.
        if (m_error.empty() && fsync(m_fd) != 0)
            m_error = std::string("cannot write it to the disk: ") + std::strerror(errno);
        if (m_error.empty() && rename(m_path.c_str(), lasting.c_str()) != 0)
            m_error = std::strerror(errno);
        m_kept = m_error.empty();
        // The rename has already happened here, so the file must be removed under its lasting
        // name; the destructor knows only the old one.
        if (m_kept && !SyncFolder(lasting.parent_path())) {
            m_error = std::string("cannot write its folder to the disk: ") + std::strerror(errno);
            unlink(lasting.c_str());
            m_kept = false;
        }
        // Closing also gives up the lock, which is therefore held until the file has its lasting
        // name or has failed.
        Close();
        return m_kept;
    }

    const std::filesystem::path& Path() const { return m_path; }
    const std::string& Error() const { return m_error; }

private:
    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        // Makes a second call do nothing. The destructor calls this again after KeepAs, when the
        // number may already belong to another open file.
        m_fd = -1;
    }

    std::filesystem::path m_path;
    int m_fd = -1;
    std::string m_error;
    bool m_kept = false;
};

// Three outcomes: valid without a standard (the file decides), valid with one, and not valid for a
// text that names no standard.
struct StandardChoice {
    bool valid = true;
    std::optional<std::uint32_t> standard;  // none: from the file
};

// "?standard=": absent, empty or "auto" lets the file decide; else a name --standard takes.
StandardChoice StandardChoiceOf(const std::string& text)
{
    if (text.empty() || text == "auto")
        return {};
    const auto standard = library::ParseVideoStandard(text);
    return {standard.has_value(), standard};
}

// The length is written as timecode in the clip's own standard. "timecodeApplied" tells whether
// the start timecode, given as text beside it, yields a start frame.
json ClipJson(const library::ClipInfo& clip)
{
    return {{"guid", clip.guid},
            {"name", clip.name},
            {"lengthText", library::FramesToTimecodeText(clip.videoStandard, clip.lengthFrames)},
            {"standard", clip.videoStandard},
            {"standardName", library::VideoStandardName(clip.videoStandard)},
            {"channels", clip.audioChannels},
            {"startTimecode", clip.startTimecode},
            {"timecodeApplied", library::SourceStartFrames(clip).has_value()},
            {"reel", clip.reelName}};
}

}  // namespace

DeskMediaUpload::DeskMediaUpload(library::LibraryStore& library, media::MediaJobQueue& jobs, std::uint64_t maxBytes)
    : m_library(library), m_jobs(jobs), m_maxBytes(maxBytes)
{
}

std::filesystem::path DeskMediaUpload::Folder() const
{
    return m_jobs.Cache().Folder() / "uploads";
}

// Runs on the head alone, so an upload that is too long is refused before a byte of it is stored.
std::optional<Refusal> DeskMediaUpload::RefusalOf(const DeskRequest& head) const
{
    // With a transfer coding no length is declared that could be compared with the limit.
    if (!head.Values("Transfer-Encoding").empty())
        return Refusal{411, "an upload must give its length (Content-Length)"};
    for (std::string_view length : head.Values("Content-Length")) {
        std::uint64_t declared = 0;
        const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), declared);
        // A number too large for 64 bits is over every possible limit, so it gets 413 as well.
        // With a limit of 1000, "1000" passes and "1001" does not; text that is no number is not
        // judged here.
        if (error == std::errc::result_out_of_range ||
            (error == std::errc() && end == length.data() + length.size() && declared > m_maxBytes))
            return Refusal{413, "an upload may be at most " + std::to_string(m_maxBytes) + " bytes"};
    }
    return std::nullopt;
}

// A sink that fails (a full disk) still lets the rest be read, so the answer reaches a client
// that is still sending.
bool DeskMediaUpload::ReadBody(const DeskRequest& req, const Sink& sink)
{
    return req.ReadBody(sink);
}

void DeskMediaUpload::Register(DeskRouteTable& routes)
{
    DeskRouteOptions options;
    options.bodyLimit = m_maxBytes;
    // The handler reads the body itself, piece by piece, so a large file does not have to fit into
    // memory.
    options.streamsBody = true;
    options.bodyPace = kPace;
    options.headCheck = [this](const DeskRequest& head) { return RefusalOf(head); };
    routes.Post(
        kPath,
        [this](const DeskRequest& req, DeskResponse& res) {
            // For refusals before the body was read: the rest is read and thrown away, so the
            // client finishes sending and then sees the answer. If the body breaks off, the
            // connection cannot carry another request and is closed.
            const auto refuse = [&](int status, const std::string& error) {
                if (!ReadBody(req, [](const char*, std::size_t) { return true; }))
                    res.close = true;
                Send(res, status, {{"error", error}});
            };
            const std::string baseName = BaseName(req.Param("name"));
            if (baseName.empty()) {
                refuse(400, "the upload names no file (?name=FILE)");
                return;
            }
            const StandardChoice standard = StandardChoiceOf(req.Param("standard"));
            if (!standard.valid) {
                refuse(400, "the upload's standard \"" + req.Param("standard") +
                                "\" is no video standard (it takes auto, " + library::VideoStandardNamesText() + ")");
                return;
            }
            // An error here is not looked at: without the folder the upload file cannot be opened,
            // and that is reported below.
            std::error_code ec;
            // A folder made now is itself a new name in the cache's folder.
            if (std::filesystem::create_directories(Folder(), ec))
                SyncFolder(Folder().parent_path());
            const std::string id = MakeDeskToken();
            const std::string extension = ExtensionOf(baseName);
            // A leading dot marks a file still coming in.
            UploadFile upload(Folder() / ("." + id + extension));
            if (!upload.Error().empty()) {
                refuse(500, "cannot write to the media cache " + Folder().string() + ": " + upload.Error());
                return;
            }
            // False means that the body broke off, not that writing failed; a full disk shows only
            // in upload.Error(), hence the second test after this one.
            if (!ReadBody(req, [&](const char* data, std::size_t size) { return upload.Write(data, size); })) {
                res.close = true;
                Send(res, 400, {{"error", "the upload of " + baseName + " was cut off"}});
                return;
            }
            if (!upload.Error().empty()) {
                Send(res, 500,
                     {{"error", "cannot write " + baseName + " to the media cache " + Folder().string() + ": " +
                                    upload.Error()}});
                return;
            }
            // Examined under its temporary name, so a file that cannot be imported never gets a
            // lasting one and is removed on return.
            media::MediaImportPlan plan = media::PlanMediaImport(upload.Path(), standard.standard);
            if (!plan.clip) {
                // The page offers the standards itself, in its own language.
                Send(res, 422,
                     {{"error", baseName + ": " + plan.reason}, {"chooseStandard", plan.standardWouldImport}});
                return;
            }
            // The same name without the dot: ".ID.mov" becomes "ID.mov". Both lie in one folder,
            // so the rename stays on one file system and copies nothing.
            const std::filesystem::path lasting = Folder() / (id + extension);
            if (!upload.KeepAs(lasting)) {
                Send(res, 500, {{"error", "cannot keep " + baseName + " in the media cache: " + upload.Error()}});
                return;
            }
            // The plan was made from the temporary file, so the sender's name and the lasting path
            // are put in now. The path is absolute, so it does not depend on the folder the desk
            // is started in.
            plan.clip->info.name = ClipNameOf(baseName);
            plan.clip->info.mediaFile = std::filesystem::absolute(lasting).string();
            try {
                const library::ClipInfo clip = m_library.AddClip(*plan.clip);
                // Woken only after the clip is in the library; a queue woken earlier could look
                // before there is anything new.
                m_jobs.Wake();
                json answer = {{"clip", ClipJson(clip)}};
                if (!plan.conformed.empty())
                    answer["conformed"] = {
                        {"text", plan.conformed},
                        {"rate", media::FrameRateText(media::FrameRateOfStandard(clip.videoStandard))},
                        {"frames", clip.lengthFrames}};
                answer["timecode"] = plan.timecode;
                Send(res, 200, answer);
            } catch (const library::LibraryError& e) {
                // The upload object has given the file up after KeepAs, so it must be removed here
                // or it would stay without a clip. Passing ec keeps a failed removal from throwing
                // out of this handler.
                std::filesystem::remove(lasting, ec);
                // Here the library refuses the clip itself, so the sender gets 422; other kinds
                // are failures of the library and get its status.
                if (e.GetKind() == library::LibraryError::Kind::invalidClip) {
                    Send(res, 422, {{"error", "cannot add " + baseName + ": " + e.what()}});
                    return;
                }
                json failure = LibraryFailureBody(e);
                // Only "error" gains the file's name; "libraryFailure" keeps the bare reason,
                // which the page words itself.
                failure["error"] = "cannot add " + baseName + ": " + failure["error"].get<std::string>();
                Send(res, LibraryFailureStatus(e), failure);
            }
        },
        options);
}

// Stands in for the upload route at the same path, so a client learns why uploads are not taken
// instead of meeting an unknown address.
void RegisterNoUploadRoute(DeskRouteTable& routes, std::string reason)
{
    DeskRouteOptions options;
    // No declared length can pass this bound, so even a huge upload is answered with the reason
    // and not with 413.
    options.bodyLimit = std::numeric_limits<std::uint64_t>::max();
    options.streamsBody = true;
    // Refuses every head, so the empty handler below is not reached. The lambda owns the text,
    // which has to outlive this call.
    options.headCheck = [reason = std::move(reason)](const DeskRequest&) { return Refusal{503, reason}; };
    routes.Post(
        DeskMediaUpload::kPath, [](const DeskRequest&, DeskResponse&) {}, options);
}

}  // namespace workstation::server
