/*
 * Runs a query against a library's search index and prints the hits as text or JSON, or rebuilds
 * that index. Both commands open the index from the library on each call and keep nothing between
 * calls. Results go to out and failures to err. A std::exception thrown on the way ends as one
 * line on err and status 1.
 */
#include "workstation/cli/TgEditSearchCommands.h"

#include "workstation/cli/TgEditOptions.h"
#include "workstation/search/OpenSearchIndex.h"
#include "workstation/search/SearchIndex.h"
#include "workstation/search/SearchResultsJson.h"

#include <cstddef>
#include <exception>
#include <ostream>
#include <string>

namespace workstation::cli {

namespace {

// The cap is handed to the search itself, so it bounds the JSON output as well as the printed
// hits.
constexpr std::size_t kMaxPrintedHits = 1000;

// Matches stand in [brackets]; later lines of a text line up under its first line.
std::string MarkedText(const search::SearchHitText& text, std::size_t column)
{
    std::string marked;
    for (const auto& part : search::MarkedTextParts(text)) {
        const bool match = part["match"].get<bool>();
        if (match)
            marked += '[';
        for (char c : part["text"].get<std::string>()) {
            marked += c;
            // With column 4, the text "a\nb" prints b four spaces in. The indent also goes in when
            // a match spans lines, inside its brackets.
            if (c == '\n')
                marked.append(column, ' ');
        }
        if (match)
            marked += ']';
    }
    return marked;
}

void PrintHit(const search::SearchHit& hit, std::ostream& out)
{
    out << hit.clipName << "  " << hit.clipGuid;
    if (hit.entry > 0)
        out << "  entry " << hit.entry << "  " << hit.inText << " - " << hit.outText;
    else
        out << "  story";
    out << "\n";
    for (const search::SearchHitText& text : hit.texts) {
        const std::string label = search::SearchFieldLabel(text.field);
        out << "  " << label << ": " << MarkedText(text, 4) << "\n";
    }
}

}  // namespace

int RunSearchCommand(const library::LibraryStore& library, const TgEditOptions& options, std::ostream& out,
                     std::ostream& err)
{
    try {
        const search::SearchResults results = search::OpenSearchIndex(library)->Search(options.query, kMaxPrintedHits);
        if (options.json) {
            // The replace handler writes U+FFFD for bytes that are not valid UTF-8; the default
            // strict handler would throw, and the whole result would be lost to one bad text.
            out << search::SearchResultsJson(results).dump(2, ' ', false, nlohmann::json::error_handler_t::replace)
                << "\n";
            return 0;
        }
        for (const search::SearchHit& hit : results.hits)
            PrintHit(hit, out);
        // Finding nothing is still status 0. The JSON branch has returned by now, so these notes
        // never end up in its output.
        if (results.hits.empty())
            out << "no hits\n";
        if (results.truncated)
            out << "(only the first " << kMaxPrintedHits << " hits; a longer query finds fewer)\n";
        return 0;
    } catch (const std::exception& e) {
        err << "tgedit: searching " << library.Path() << " failed: " << e.what() << "\n";
        return 1;
    }
}

int RunReindexCommand(const library::LibraryStore& library, std::ostream& out, std::ostream& err)
{
    try {
        const std::size_t clips = search::OpenSearchIndex(library)->Rebuild();
        out << "indexed the logged text of " << clips << (clips == 1 ? " clip\n" : " clips\n");
        return 0;
    } catch (const std::exception& e) {
        err << "tgedit: rebuilding the search index of " << library.Path() << " failed: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace workstation::cli
