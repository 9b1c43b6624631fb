/*
 * Turns the page's exchange requests into calls on the clip log's readers and writers, and the
 * results into JSON. Formats, Export, Read and Add return a plain Answer and know nothing of the
 * HTTP types; the handlers set up in Register unpack the request, call one of them and pass its
 * Answer to Send. Export and Read settle the format first and the clip second, then work from the
 * clip's stored log. Only Add writes to the library. Nothing is remembered between requests, so
 * Add looks up the clip and checks the frames afresh even when they came from Read.
 */
#include "workstation/server/DeskExchangeRoutes.h"

#include "workstation/exchange/ClipExchange.h"
#include "workstation/exchange/ExchangeFormats.h"
#include "workstation/exchange/ExchangeLog.h"
#include "workstation/exchange/FrameRate.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/server/DeskLibraryFailure.h"
#include "workstation/server/DeskRequest.h"
#include "workstation/server/DeskResponse.h"
#include "workstation/server/DeskRouteTable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace workstation::server {

namespace {

using namespace exchange;
using Answer = DeskExchangeRoutes::Answer;

Answer Error(int status, const std::string& text)
{
    return {status, {{"error", text}}};
}

// Each loss by its kind, entry and text, so that the page words it in its own language; the
// message is tgedit's own wording, with the details (lines, labels, frames).
nlohmann::json LossReports(const std::vector<Loss>& losses)
{
    // Made as an array from the start, so that no losses go out as [] and not as null.
    nlohmann::json reports = nlohmann::json::array();
    for (const Loss& loss : losses)
        reports.push_back(
            {{"kind", LossKindId(loss.kind)}, {"entry", loss.entry}, {"field", loss.field}, {"message", loss.message}});
    return reports;
}

void Send(DeskResponse& res, const Answer& answer)
{
    res.status = answer.status;
    // By default dump throws on bytes that are not valid UTF-8; with replace, a stray byte in a
    // clip name or log text becomes a replacement character and the answer still goes out.
    res.SetContent(answer.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), kJsonType);
}

}  // namespace

Answer DeskExchangeRoutes::Formats() const
{
    nlohmann::json formats = nlohmann::json::array();
    for (const ExchangeFormat& format : ExchangeFormats())
        formats.push_back({{"id", format.id},
                           {"title", format.title},
                           {"extension", format.extension},
                           {"readable", format.readable}});
    return {200, formats};
}

Answer DeskExchangeRoutes::Export(const std::string& clip, const std::string& formatId, bool byteOrderMark) const
{
    const ExchangeFormat* format = FindExchangeFormat(formatId);
    if (!format)
        return Error(400, "no format \"" + formatId + "\"");
    const auto info = m_library.GetClip(clip);
    if (!info)
        return Error(404, "the library holds no clip \"" + clip + "\"");
    std::string error;
    const Exported exported = WriteFormat(*format, ReadClipLog(m_library, *info), {byteOrderMark}, error);
    // A failed write shows only in the error text, so it is tested before anything in exported is
    // used.
    if (!error.empty())
        return Error(400, error);
    return {200,
            {{"fileName", DownloadFileName(*format, info->name)},
             {"mediaType", format->mediaType},
             {"text", exported.text},
             {"losses", LossReports(exported.losses)}}};
}

Answer DeskExchangeRoutes::Read(const std::string& clip, const std::string& formatId, const std::string& fileName,
                                const std::string& file) const
{
    // The file name counts only when no format id was given: an unknown id is refused even if the
    // name's extension would have matched.
    const ExchangeFormat* format = formatId.empty() ? FormatOfFileName(fileName) : FindExchangeFormat(formatId);
    if (!format || !format->readable)
        return Error(400, "the file's format is not one that can be imported");
    const auto info = m_library.GetClip(clip);
    if (!info)
        return Error(404, "the library holds no clip \"" + clip + "\"");
    const Imported imported = ReadFormat(*format, ReadClipLog(m_library, *info), file);
    if (!imported.Ok())
        return Error(400, imported.error);
    // Frames go out as numbers and as labels in the clip's video standard. Add reads back only the
    // numbers and the two texts.
    nlohmann::json entries = nlohmann::json::array();
    for (const Entry& entry : imported.entries)
        entries.push_back({{"in", entry.in},
                           {"out", entry.out},
                           {"inText", FrameLabel(info->videoStandard, entry.in)},
                           {"outText", FrameLabel(info->videoStandard, entry.out)},
                           {"soundBite", entry.soundBite},
                           {"logNote", entry.logNote}});
    return {200, {{"format", format->id}, {"entries", entries}, {"losses", LossReports(imported.losses)}}};
}

// All or nothing: every entry is checked before the one save, so a bad entry at the end of the
// list leaves the log untouched.
Answer DeskExchangeRoutes::Add(const std::string& request)
{
    // With exceptions off, malformed JSON gives a discarded value, which is not an object and so
    // gets the 400 below.
    const nlohmann::json body = nlohmann::json::parse(request, nullptr, false);
    if (!body.is_object() || !body.contains("clip") || !body["clip"].is_string() || !body.contains("entries") ||
        !body["entries"].is_array())
        return Error(400, "the request needs the clip and its entries");
    const auto info = m_library.GetClip(body["clip"].get<std::string>());
    if (!info)
        return Error(404, "the library holds no clip \"" + body["clip"].get<std::string>() + "\"");
    std::vector<Entry> entries;
    for (const nlohmann::json& item : body["entries"]) {
        // The value is compared as 64 bits before it is narrowed, so a huge number cannot wrap
        // into range. The clip's length itself is allowed: with 100 frames, 0 and 100 pass, -1 and
        // 101 do not. A number written as 5.0 is no integer and is refused.
        const auto frame = [&](const char* name) -> std::optional<int> {
            if (!item.is_object() || !item.contains(name) || !item[name].is_number_integer())
                return std::nullopt;
            const auto value = item[name].get<std::int64_t>();
            if (value < 0 || value > info->lengthFrames)
                return std::nullopt;
            return static_cast<int>(value);
        };
        // An empty string passes, a missing one does not. The contains test must come first, as a
        // const item may not be indexed by a key it lacks.
        const auto text = [&](const char* name) -> std::optional<std::string> {
            if (!item.contains(name) || !item[name].is_string())
                return std::nullopt;
            return item[name].get<std::string>();
        };
        const auto in = frame("in"), out = frame("out");
        const auto soundBite = text("soundBite"), logNote = text("logNote");
        // An entry whose in and out are the same frame is accepted.
        if (!in || !out || *out < *in || !soundBite || !logNote)
            return Error(400, "entry " + std::to_string(entries.size() + 1) +
                                  " needs in and out frames within the clip and both texts");
        entries.push_back({*in, *out, *soundBite, *logNote});
    }
    if (entries.empty())
        return Error(400, "no entries to add");
    const library::SaveResult saved = AppendToClipLog(m_library, *info, entries);
    // A storage failure is kept apart from a refused save and answers 503 with the library's own
    // failure body.
    if (saved.outcome == library::Outcome::failed)
        return {503, LibraryFailureBody(library::LibraryError(library::LibraryError::Kind::storage, saved.message))};
    if (!saved)
        return Error(saved.outcome == library::Outcome::notFound ? 404 : 409, saved.message);
    return {200, {{"added", entries.size()}, {"revision", saved.revision}}};
}

// The handlers capture this, so the object must outlive every use of the routes.
void DeskExchangeRoutes::Register(DeskRouteTable& routes)
{
    routes.Get("/api/exchange/formats", [this](const DeskRequest&, DeskResponse& res) { Send(res, Formats()); });
    routes.Get("/api/exchange/export", [this](const DeskRequest& req, DeskResponse& res) {
        Send(res, Export(req.Param("clip"), req.Param("format"), req.Param("bom") == "1"));
    });
    routes.Post("/api/exchange/read", [this](const DeskRequest& req, DeskResponse& res) {
        Send(res, Read(req.Param("clip"), req.Param("format"), req.Param("name"), req.Body()));
    });
    routes.Post("/api/exchange/add", [this](const DeskRequest& req, DeskResponse& res) { Send(res, Add(req.Body())); });
}

}  // namespace workstation::server
