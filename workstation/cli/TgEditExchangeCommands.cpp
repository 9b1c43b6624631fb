/*
 * Moves shot logs between a clip in the library and files in exchange formats. Both directions
 * look up the format first and the clip second, so a wrong name ends the command before any
 * conversion. Export converts the clip's log to text and sends it to standard output or to a file
 * that appears only when complete. Import converts the file against the clip's present log,
 * reports what was changed on the way, lists the entries and only then saves them in one append.
 * Losses and errors go to the error stream, which keeps exported text on the output stream clean
 * for a pipe.
 */
#include "workstation/cli/TgEditExchangeCommands.h"

#include "workstation/cli/TgEditCommands.h"
#include "workstation/cli/TgEditOptions.h"
#include "workstation/exchange/ClipExchange.h"
#include "workstation/exchange/ExchangeFormats.h"
#include "workstation/exchange/ExchangeLog.h"
#include "workstation/exchange/FrameRate.h"
#include "workstation/library/LibraryStore.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ios>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace workstation::cli {

namespace {

using namespace exchange;

// 512 shifted left by 20 is 536,870,912 bytes. The message in ReadFileWhole spells out 512 MB, so
// the two must change together.
constexpr std::uintmax_t kLargestFile = std::uintmax_t{512} << 20;
constexpr std::size_t kLossesShown = 20;

// Joins the ids in table order, as in "tsv, csv". With readableOnly the formats that can only be
// written are left out, which is the list import may offer.
std::string FormatIds(bool readableOnly)
{
    std::string ids;
    for (const ExchangeFormat& format : ExchangeFormats())
        if (!readableOnly || format.readable)
            ids += (ids.empty() ? "" : ", ") + format.id;
    return ids;
}

// A count per kind, then the first few in full: a long log can lose the same thing thousands
// of times.
void PrintLosses(const std::vector<Loss>& losses, const char* heading, std::ostream& err)
{
    if (losses.empty())
        return;
    // The map sorts by kind name, so the summary reads the same whatever order the losses came in.
    std::map<std::string, int> counts;
    for (const Loss& loss : losses)
        ++counts[LossKindName(loss.kind)];
    err << "tgedit: " << heading << ":";
    // The last kind is recognised by the address of its key, which is unique to its map node. It
    // gets no semicolon: two kinds print as "a 3; b 1".
    for (const auto& [kind, count] : counts)
        err << " " << kind << " " << count << (&kind == &counts.rbegin()->first ? "" : ";");
    err << "\n";
    // With 25 losses the first 20 are printed and the line after them says "... and 5 more"; with
    // exactly 20 that line is left out.
    for (std::size_t i = 0; i < losses.size() && i < kLossesShown; ++i)
        err << "  " << losses[i].message << "\n";
    if (losses.size() > kLossesShown)
        err << "  ... and " << losses.size() - kLossesShown << " more\n";
}

// The whole text or nothing: a temporary file beside the target, renamed over it when written.
bool WriteFileWhole(const std::filesystem::path& path, const std::string& text, std::string& error)
{
    // Keeping the temporary file in the target's own folder keeps the rename within one file
    // system, where it can replace the target in a single step. The process id separates two runs
    // that write the same target: log.csv written by process 123 goes through .log.csv.123.tmp. A
    // bare file name has an empty parent path, so both files then lie in the current folder.
    const std::filesystem::path temporary =
        path.parent_path() / ("." + path.filename().string() + "." + std::to_string(getpid()) + ".tmp");
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing flushes the buffer, and a full disk may show only then. The destructor would
        // drop that error, so the file is closed before the state is tested. The same test also
        // catches a failed open.
        file.close();
        if (!file) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            error = "cannot write " + path.string();
            return false;
        }
    }
    std::error_code ec;
    // On POSIX the rename replaces an existing target, and until then a reader sees the old
    // contents.
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// Sets text only on success and error only on failure. The size is tested before anything is read,
// so a file over the limit is never loaded into memory.
bool ReadFileWhole(const std::filesystem::path& path, std::string& text, std::string& error)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // A missing file fails in file_size; the second test turns away directories, devices and
    // pipes, which have no usable size.
    if (ec || !std::filesystem::is_regular_file(path, ec)) {
        error = "cannot read " + path.string() + ": no such file";
        return false;
    }
    if (size > kLargestFile) {
        error = path.string() + " is larger than 512 MB; no marker file is that large";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    // An empty file is accepted: inserting nothing marks content as failed, not file, and
    // content.str() still gives the empty text.
    if (!file && size > 0) {
        error = "cannot read " + path.string();
        return false;
    }
    text = content.str();
    return true;
}

// Later lines of a multi-line text line up under its first line.
std::string Indented(const std::string& text, std::size_t column)
{
    std::string result;
    for (char c : text) {
        result.push_back(c);
        if (c == '\n')
            result.append(column, ' ');
    }
    return result;
}

void PrintEntries(const library::ClipInfo& clip, const std::vector<Entry>& entries, std::ostream& out)
{
    // Numbers count the entries of this import from 1; they are not positions in the clip's log.
    int number = 0;
    for (const Entry& entry : entries) {
        out << "  " << ++number << ". " << FrameLabel(clip.videoStandard, entry.in) << " - "
            << FrameLabel(clip.videoStandard, entry.out) << "\n";
        // Both labels end at column 13, the indent of later lines: 5 spaces, three double-width
        // characters, a colon and a space make 5 + 6 + 2, and the shorter label makes 5 + 4 + 1 +
        // 3.
        if (!entry.soundBite.empty())
            out << "     同期声: " << Indented(entry.soundBite, 13) << "\n";
        if (!entry.logNote.empty())
            out << "     场记:   " << Indented(entry.logNote, 13) << "\n";
    }
}

const char* Entries(std::size_t count)
{
    // The leading space lets the word follow a number directly: "1 entry", "0 entries".
    return count == 1 ? " entry" : " entries";
}

}  // namespace

int RunExportCommand(const library::LibraryStore& library, const TgEditOptions& options, std::ostream& out,
                     std::ostream& err)
{
    const ExchangeFormat* format = FindExchangeFormat(options.format);
    if (!format) {
        err << "tgedit: no format \"" << options.format << "\"; the formats are " << FormatIds(false) << "\n";
        return 1;
    }
    const auto clip = FindClip(library, options.clip, err);
    if (!clip)
        return 1;
    std::string error;
    // Failure is told by a filled error string, so error must still be empty when it is passed in.
    const Exported exported = WriteFormat(*format, ReadClipLog(library, *clip), {options.byteOrderMark}, error);
    if (!error.empty()) {
        err << "tgedit: cannot export \"" << clip->name << "\": " << error << "\n";
        return 1;
    }
    // Losses are a report, not a failure: the export goes on and they do not change the exit
    // status.
    PrintLosses(exported.losses, ("not carried by " + format->id).c_str(), err);
    if (options.output.empty()) {
        // The flush comes before the test of the stream, so a full disk or closed pipe behind
        // standard output gives status 1.
        out << exported.text << std::flush;
        return out ? 0 : 1;
    }
    if (!WriteFileWhole(options.output, exported.text, error)) {
        err << "tgedit: " << error << "\n";
        return 1;
    }
    return 0;
}

int RunImportLogCommand(library::LibraryStore& library, const TgEditOptions& options, std::ostream& out,
                        std::ostream& err)
{
    // A format named by the user wins over the file name, so a file with an unusual extension can
    // still be read.
    const ExchangeFormat* format = options.format.empty() ? FormatOfFileName(options.file.filename().string())
                                                          : FindExchangeFormat(options.format);
    // A format that export knows can still be refused here, because some may be write-only.
    if (!format || !format->readable) {
        err << "tgedit: "
            << (options.format.empty() ? "the file name does not tell its format; name it with --format"
                                       : "no shot-log format \"" + options.format + "\"")
            << " (" << FormatIds(true) << ")\n";
        return 1;
    }
    const auto clip = FindClip(library, options.clip, err);
    if (!clip)
        return 1;
    std::string error;
    std::string file;
    if (!ReadFileWhole(options.file, file, error)) {
        err << "tgedit: " << error << "\n";
        return 1;
    }
    const Imported imported = ReadFormat(*format, ReadClipLog(library, *clip), file);
    if (!imported.Ok()) {
        err << "tgedit: " << options.file.string() << ": " << imported.error << "; nothing added\n";
        return 1;
    }
    PrintLosses(imported.losses, "not taken as it was", err);
    const std::size_t count = imported.entries.size();
    out << (options.dryRun ? "would add " : "adding ") << count << Entries(count) << " to \"" << clip->name << "\""
        << (count > 0 ? ":" : "") << "\n";
    PrintEntries(*clip, imported.entries, out);
    // A dry run stops only here, after the full conversion, so it shows the same losses and
    // entries as a real import and fails on the same malformed files.
    if (options.dryRun) {
        out << "nothing saved (--dry-run)\n";
        return 0;
    }
    // A file without entries is a success, and leaving here avoids a save that would change
    // nothing.
    if (count == 0)
        return 0;
    // The only write of the command; every return above leaves the library as it was.
    const library::SaveResult saved = AppendToClipLog(library, *clip, imported.entries);
    if (!saved) {
        err << "tgedit: nothing added to \"" << clip->name << "\": " << saved.message << "\n";
        return 1;
    }
    out << "added " << count << Entries(count) << " to \"" << clip->name << "\" (revision " << saved.revision << ")\n";
    return 0;
}

std::string ExchangeCommandDescription(bool exporting)
{
    std::string formats;
    // Pads each id so that the titles line up in one column: "tsv" gets 11 spaces. Capping the
    // size at 13 leaves at least one space after a long id and keeps the unsigned subtraction from
    // wrapping round.
    for (const ExchangeFormat& format : ExchangeFormats())
        if (exporting || format.readable)
            formats += "  " + format.id + std::string(14 - std::min<std::size_t>(format.id.size(), 13), ' ') +
                       format.title + "\n";
    if (exporting)
        return "Writes the clip's shot log (or, for newsml and ninjs, its story copy with the log\n"
               "as parts of the video) to standard output or FILE. What a format cannot carry is\n"
               "reported on standard error. --bom starts tsv and csv files with a byte-order mark.\n"
               "\n"
               "formats:\n" +
               formats;
    return "Reads the markers of FILE and adds them to the clip's log after its entries, as the\n"
           "log page saves them, in one save under the clip's right to update. The format comes\n"
           "from the file name unless --format names it. Every change on the way (a label the\n"
           "clip's timecode skips, another frame rate, entries outside the clip, ...) is\n"
           "reported; a malformed file adds nothing. --dry-run shows what would be added.\n"
           "\n"
           "formats:\n" +
           formats;
}

}  // namespace workstation::cli
