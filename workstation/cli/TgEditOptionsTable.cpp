/*
 * Holds tgedit's options as one table of rows: who takes an option, who requires it, how its value
 * is stored and checked, and what help says of it. The parser finds a row by name and command,
 * calls its store function, and asks for missing and wrong values once all arguments are read. The
 * usage line and the option list are laid out from the same rows. Store functions share one
 * contract: they give the refusal as text, or an empty string when they take the value. The order
 * of the rows matters, both for the help and for which missing option is reported first.
 */
#include "workstation/cli/TgEditOptionsTable.h"

#include "workstation/cli/TgEditMosOptions.h"
#include "workstation/cli/TgEditOptions.h"
#include "workstation/library/VideoStandardText.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace workstation::cli {

namespace {

using Store = std::function<std::string(TgEditOptions&, const std::string&)>;

// The most columns a usage line may fill, its indent included and the line break not.
constexpr std::size_t kUsageWidth = 80;
// The option of 19 columns quoted here, with two spaces after it, just fits the 21.
constexpr std::size_t kHelpColumn = 21;  // "  --media-cache DIR  " and the help's later lines

// One function serves every bool field through a pointer to member. The lambda copies that
// pointer, so it stays valid after Flag returns. The value is ignored, as the parser passes an
// empty one for options without an argument.
Store Flag(bool TgEditOptions::*field)
{
    return [field](TgEditOptions& options, const std::string&) {
        options.*field = true;
        return std::string();
    };
}

// Takes any text, even an empty one. For an option the command requires, missing then treats the
// empty text as not given.
Store Text(std::string TgEditOptions::*field)
{
    return [field](TgEditOptions& options, const std::string& value) {
        options.*field = value;
        return std::string();
    };
}

// An empty path would quietly mean the default; it is refused instead.
Store Path(std::filesystem::path TgEditOptions::*field, std::string ifEmpty)
{
    // The field is set before the value is judged. That does no harm to a run, as a refusal makes
    // the parser give an error in place of the options.
    return [field, ifEmpty](TgEditOptions& options, const std::string& value) {
        options.*field = value;
        return value.empty() ? ifEmpty : std::string();
    };
}

// The limit is inclusive: with a max of 64 the value 64 is stored, while 65 gives the refusal and
// leaves the field as it was.
Store Number(std::uint32_t TgEditOptions::*field, std::uint32_t max, std::string refusal)
{
    return [field, max, refusal](TgEditOptions& options, const std::string& value) {
        const auto number = ParseTgEditNumber(value, max);
        if (!number)
            return refusal + ", not \"" + value + "\"";
        options.*field = *number;
        return std::string();
    };
}

std::string StorePort(TgEditOptions& options, const std::string& value)
{
    // 65535 is the highest TCP port, so the cast to int below cannot lose anything. 0 passes and
    // keeps its meaning of any free port.
    const auto port = ParseTgEditNumber(value, 65535);
    if (!port)
        return "--port takes a number from 0 to 65535, not \"" + value + "\"";
    options.port = static_cast<int>(*port);
    return {};
}

std::string StoreLanguage(TgEditOptions& options, const std::string& value)
{
    options.language = value;
    // The comparison is exact, so "EN" is refused. The conditional covers both comparisons, as ||
    // binds tighter than ?:.
    return value == "zh" || value == "en" ? std::string() : "--language takes zh or en, not \"" + value + "\"";
}

// Given at all, even refused, the standard makes "import" a media import.
std::string StoreStandard(TgEditOptions& options, const std::string& value)
{
    options.standardGiven = true;
    const auto standard = library::ParseVideoStandard(value);
    if (!standard)
        return "--standard takes a video standard (" + library::VideoStandardNamesText() + "), not \"" + value + "\"";
    options.standard = *standard;
    return {};
}

// The field lies in options.mos, so the pointer is to a member of TgEditMosOptions. The name is
// used only in the refusal and has to be kept equal to the row's own.
Store MosId(std::string TgEditMosOptions::*field, std::string name)
{
    return [field, name](TgEditOptions& options, const std::string& value) {
        return StoreMosId(options.mos.*field, name, value);
    };
}

// The device's own ports may be 0, any free one.
Store MosPort(std::uint16_t TgEditMosOptions::*field, std::string name)
{
    return [field, name](TgEditOptions& options, const std::string& value) {
        return StoreMosPort(options.mos.*field, name, value, true);
    };
}

// Fits StoreNcsAddress, which knows only the MOS options, to the signature the table needs. One
// value may set two fields: "ncs1:10550" gives the host ncs1 and the lower port 10550.
std::string StoreNcs(TgEditOptions& options, const std::string& value)
{
    return StoreNcsAddress(options.mos, value);
}

std::string StoreNcsUpper(TgEditOptions& options, const std::string& value)
{
    // Read into a local first, because ncsUpper is an optional and must stay empty when the value
    // is refused; empty stands for the lower port + 1. The false refuses 0, which is no port to
    // connect to.
    std::uint16_t upper = 0;
    std::string error = StoreMosPort(upper, "--ncs-upper", value, false);
    if (error.empty())
        options.mos.ncsUpper = upper;
    return error;
}

std::string StoreListen(TgEditOptions& options, const std::string& value)
{
    // Only an empty value is refused here, since it would stand for the default address; whether
    // the text is an address is not tested at this point.
    options.mos.listen = value;
    return value.empty() ? "--listen takes an address of this machine" : std::string();
}

// The length is read in the standard, which may come after it.
std::string CheckLength(const TgEditOptions& options)
{
    // Runs from the row's check, after all options are stored, so "--length 00:01:00:00 --standard
    // 30" and the reverse order are judged alike. An empty length is left to the row's missing.
    if (options.length.empty() || library::ParseLength(options.length, options.standard))
        return {};
    return "--length \"" + options.length + "\" is neither a frame count nor a timecode of " +
           library::VideoStandardName(options.standard);
}

// The options every command takes lead the bare tgedit line, which stands for every command
// too ("tgedit COMMAND [--library FILE] ..."), and end each command's line.
std::vector<const TgEditOption*> ListedFor(const std::vector<TgEditOption>& table, TgEditCommand command)
{
    // The result points into the table, so the caller's table has to outlive it. Within each of
    // the two groups the rows keep the table's order.
    std::vector<const TgEditOption*> own, shared;
    for (const TgEditOption& option : table)
        if (option.takenBy.Has(command))
            (option.takenBy.IsEvery() ? shared : own).push_back(&option);
    // References, so that the insert below extends the right vector: for serve the shared rows
    // come first, for clips --json comes before --library.
    std::vector<const TgEditOption*>& first = command == TgEditCommand::serve ? shared : own;
    std::vector<const TgEditOption*>& last = command == TgEditCommand::serve ? own : shared;
    first.insert(first.end(), last.begin(), last.end());
    return first;
}

// Brackets mark what may be left out: serve shows "[--port N]", while mos shows "--mos-id ID"
// bare, as it requires it.
std::string UsageWord(const TgEditOption& option, TgEditCommand command)
{
    const std::string word = option.argument.empty() ? option.name : option.name + " " + option.argument;
    return option.requiredBy.Has(command) ? word : "[" + word + "]";
}

// The first line gets no indent, as the caller has already brought it to the column. A help text
// should not end in a line break, or the indent would trail after it.
std::string Indented(const std::string& text, std::size_t column)
{
    std::string result;
    for (const char c : text) {
        result.push_back(c);
        if (c == '\n')
            result.append(column, ' ');
    }
    return result;
}

// The options every command takes, and those of serve.
std::vector<TgEditOption> ServeOptions()
{
    using C = TgEditCommand;
    // The set that marks a row as shared. ListedFor separates such rows from a command's own by
    // IsEvery.
    const TgEditCommandSet every = TgEditCommandSet::Every();
    // Fields are named in the order the row type declares them, which C++ requires of designated
    // initializers. Rows that are unlisted for every command and have no help, such as --help and
    // --create, are parsed but never shown. --library has two help entries for serve, the second
    // with an argument text of its own.
    return {
        {.name = "--help", .argument = "", .takenBy = every, .store = Flag(&TgEditOptions::help), .unlisted = every},
        {.name = "-h", .argument = "", .takenBy = every, .store = Flag(&TgEditOptions::help), .unlisted = every},
        // copy-library names both of its libraries as arguments.
        {.name = "--library",
         .argument = "FILE",
         .takenBy = every,
         .store = Path(&TgEditOptions::library, "option --library needs a file name"),
         .unlisted = {C::copyLibrary},
         .help = {{{C::serve}, "the media library (default: " + DefaultLibraryPath().string() + ")"},
                  {{C::serve},
                   "a newsroom's library on a PostgreSQL server: any libpq connection\n"
                   "string or URI (\"host=... dbname=...\"); PG* variables give the rest",
                   "postgresql://HOST/DATABASE"}}},
        {.name = "--create",
         .argument = "",
         .takenBy = every,
         .store = Flag(&TgEditOptions::create),
         .unlisted = every},
        {.name = "--port",
         .argument = "N",
         .takenBy = {C::serve},
         .store = StorePort,
         .help = {{{C::serve},
                   "the port to serve on (default: the port of the last run on\n"
                   "this library when it is free, else any free port)"}}},
        {.name = "--language",
         .argument = "zh|en",
         .takenBy = {C::serve},
         .store = StoreLanguage,
         .help = {{{C::serve},
                   "the language of the page (its own texts) and of the texts the\n"
                   "edit module asks the host to translate (the date dialog's caption\n"
                   "and labels, save failures); the module's windows keep the texts\n"
                   "of their templates (default: zh)"}}},
        {.name = "--web-root",
         .argument = "DIR",
         .takenBy = {C::serve},
         .store = Path(&TgEditOptions::webRoot, "--web-root takes a folder"),
         .help = {{{C::serve},
                   "serve the page's files from DIR instead of those built into\n"
                   "tgedit, read as they are asked for (for developing the page)"}}},
    };
}

// The options of the commands that add, show, trade and copy clips.
std::vector<TgEditOption> ClipOptions()
{
    using C = TgEditCommand;
    // A row without help, such as --json, shows on the usage line but not in the option list. The
    // defaults quoted in the help, 2 channels and class 1, are set in TgEditOptions, so the two
    // have to be changed together. --standard has one help entry per command, as import counts in
    // it only when the file's rate does not serve.
    return {
        // add-clip also takes the name as its argument.
        {.name = "--name",
         .argument = "NAME",
         .takenBy = {C::addClip},
         .store = Text(&TgEditOptions::name),
         .requiredBy = {C::addClip},
         .missing = [](const TgEditOptions& options) { return options.name.empty(); }},
        {.name = "--length",
         .argument = "LENGTH",
         .takenBy = {C::addClip},
         .store = Text(&TgEditOptions::length),
         .requiredBy = {C::addClip},
         .missing = [](const TgEditOptions& options) { return options.length.empty(); },
         .missingHint = " (frames, or a timecode such as 00:01:00:00)",
         .check = CheckLength,
         .help = {{{C::addClip}, "frames, or a timecode such as 00:01:30:00 in the standard"}}},
        {.name = "--standard",
         .argument = "S",
         .takenBy = {C::addClip, C::importMedia},
         .store = StoreStandard,
         .help = {{{C::addClip},
                   "a rate (25, 29.97, 30, 24, 50, 59.94), a name (pal25,\n"
                   "ntsc2997df, ntsc30, film24, pal50, ntsc5994df) or a flag\n"
                   "value (1, 0x400, ...) (default: pal25)"},
                  {{C::importMedia},
                   "a rate: 25 (or 50i), 29.97, 30, 24, 50, 59.94; or a name:\n"
                   "pal25, ntsc2997df, ntsc30, film24, pal50, ntsc5994df; each the\n"
                   "first standard of its family; or a flag value (1, 0x400, ...)"}}},
        {.name = "--channels",
         .argument = "N",
         .takenBy = {C::addClip},
         .store = Number(&TgEditOptions::channels, 64, "--channels takes a number from 0 to 64"),
         .help = {{{C::addClip}, "audio channels, 0 to 64 (default: 2)"}}},
        {.name = "--classes",
         .argument = "N",
         .takenBy = {C::addClip},
         .store = Number(&TgEditOptions::classes, 0xFFFFFFFFu, "--classes takes a number"),
         .help = {{{C::addClip}, "media class bits (default: 1, picture)"}}},
        {.name = "--json",
         .argument = "",
         .takenBy = {C::clips, C::show, C::search},
         .store = Flag(&TgEditOptions::json)},
        {.name = "--force", .argument = "", .takenBy = {C::unlock}, .store = Flag(&TgEditOptions::force)},
        {.name = "--replace", .argument = "", .takenBy = {C::copyLibrary}, .store = Flag(&TgEditOptions::replace)},
        // On import the file name tells the format unless this names it.
        {.name = "--format",
         .argument = "F",
         .takenBy = {C::exportLog, C::importLog},
         .store = Text(&TgEditOptions::format),
         .requiredBy = {C::exportLog},
         .missing = [](const TgEditOptions& options) { return options.format.empty(); },
         .missingHint = " (tgedit export --help lists them)"},
        {.name = "--output",
         .argument = "FILE",
         .takenBy = {C::exportLog},
         .store = Path(&TgEditOptions::output, "option --output needs a file name")},
        {.name = "--bom", .argument = "", .takenBy = {C::exportLog}, .store = Flag(&TgEditOptions::byteOrderMark)},
        {.name = "--dry-run", .argument = "", .takenBy = {C::importLog}, .store = Flag(&TgEditOptions::dryRun)},
    };
}

// The options of the MOS device.
std::vector<TgEditOption> MosOptions()
{
    using C = TgEditCommand;
    // The three required rows stand first, so a bare "tgedit mos" is told of --mos-id before the
    // others. The ports in the help repeat the initial values in TgEditMosOptions and have to be
    // kept equal to them. --upper-port and --query-port have no help entry of their own, so the
    // argument text of --lower-port names them.
    return {
        {.name = "--mos-id",
         .argument = "ID",
         .takenBy = {C::mos},
         .store = MosId(&TgEditMosOptions::mosId, "--mos-id"),
         .requiredBy = {C::mos},
         .missing = [](const TgEditOptions& options) { return options.mos.mosId.empty(); },
         .missingHint = ", this device's MOS ID",
         .help = {{{C::mos}, "this device's MOS ID"}}},
        {.name = "--ncs-id",
         .argument = "ID",
         .takenBy = {C::mos},
         .store = MosId(&TgEditMosOptions::ncsId, "--ncs-id"),
         .requiredBy = {C::mos},
         .missing = [](const TgEditOptions& options) { return options.mos.ncsId.empty(); },
         .missingHint = ", the MOS ID of the newsroom system",
         .help = {{{C::mos}, "the NCS's MOS ID; messages naming any other pair are refused"}}},
        {.name = "--ncs",
         .argument = "HOST[:LOWER]",
         .takenBy = {C::mos},
         .store = StoreNcs,
         .requiredBy = {C::mos},
         .missing = [](const TgEditOptions& options) { return options.mos.ncsHost.empty(); },
         .missingHint = " HOST[:PORT], where the newsroom system is",
         .help = {{{C::mos}, "the NCS; the device connects to its lower port (default 10540)"}}},
        {.name = "--ncs-upper",
         .argument = "N",
         .takenBy = {C::mos},
         .store = StoreNcsUpper,
         .help = {{{C::mos}, "the NCS's upper port (default: its lower port + 1)"}}},
        // The device's three ports share one entry, under the first of them.
        {.name = "--lower-port",
         .argument = "N",
         .takenBy = {C::mos},
         .store = MosPort(&TgEditMosOptions::lower, "--lower-port"),
         .help = {{{C::mos},
                   "the device's own ports (default 10540, 10541, 10542; 0: any\n"
                   "free port, printed at the start)",
                   "N, --upper-port N, --query-port N"}}},
        {.name = "--upper-port",
         .argument = "N",
         .takenBy = {C::mos},
         .store = MosPort(&TgEditMosOptions::upper, "--upper-port")},
        {.name = "--query-port",
         .argument = "N",
         .takenBy = {C::mos},
         .store = MosPort(&TgEditMosOptions::query, "--query-port")},
        {.name = "--listen",
         .argument = "ADDRESS",
         .takenBy = {C::mos},
         .store = StoreListen,
         .help = {{{C::mos},
                   "the address the ports are bound to (default: the address of\n"
                   "this machine that reaches the NCS, 127.0.0.1 for an NCS on\n"
                   "this machine; 0.0.0.0 or :: for every network). Whatever it\n"
                   "is, only the NCS's own addresses may connect."}}},
    };
}

// Where the media files are kept.
TgEditOption MediaCacheOption()
{
    using C = TgEditCommand;
    // One field serves both commands, and the help entry is chosen by command, so each reads only
    // its own meaning of the folder.
    return {.name = "--media-cache",
            .argument = "DIR",
            .takenBy = {C::serve, C::mos},
            .store = Path(&TgEditOptions::mediaCache, "option --media-cache needs a folder"),
            .help = {{{C::serve},
                      "where the proxies, thumbnails and waveform peaks of media\n"
                      "clips are kept (default: LIBRARY.media beside the library)"},
                     {{C::mos},
                      "where the proxies are, for objProxyPath (default: beside the\n"
                      "library, as the desk keeps them)"}}};
}

// Takes the rows by value and moves them on, which spares copying their strings and functions.
void AppendOptions(std::vector<TgEditOption>& table, std::vector<TgEditOption> more)
{
    table.insert(table.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

// Gives the number only when the whole text is one within the limit, and nothing otherwise.
std::optional<std::uint32_t> ParseTgEditNumber(const std::string& text, std::uint32_t max)
{
    std::uint32_t value = 0;
    // from_chars reads decimal digits without regard to locale and skips no spaces. For an
    // unsigned type it takes no sign, so "-1" and "+1" both fail.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Each test catches another case: 4294967296 overflows and sets the error, "12x" stops before
    // the end of the text, and 65 with a max of 64 is read well but is too large.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > max)
        return std::nullopt;
    return value;
}

std::vector<TgEditOption> TgEditOptionTable()
{
    // Every call builds a new table, and the help of --library reads the environment as it does
    // so. Pointers to rows are good only for the table they were taken from.
    std::vector<TgEditOption> table = ServeOptions();
    AppendOptions(table, ClipOptions());
    AppendOptions(table, MosOptions());
    // Last, so that it ends the own options of both serve and mos.
    table.push_back(MediaCacheOption());
    return table;
}

const TgEditOption* FindTgEditOption(const std::vector<TgEditOption>& table, std::string_view name,
                                     TgEditCommand command)
{
    // The word import stands for importLog until all arguments are read, so the rows of
    // importMedia are accepted for it as well: without this "import a.mov --standard 25" would
    // fail on an unknown option. The reverse does not hold, and "import-media a.mov --dry-run" is
    // refused. Names have to match in full.
    for (const TgEditOption& option : table)
        if (option.name == name && (option.takenBy.Has(command) || (command == TgEditCommand::importLog &&
                                                                    option.takenBy.Has(TgEditCommand::importMedia))))
            return &option;
    return nullptr;
}

std::string TgEditUsageLine(TgEditCommand command, std::string_view word, std::string_view operands)
{
    std::string usage = "usage: tgedit ";
    // The bare tgedit line has no word. Its space belongs to the prefix, so that later lines start
    // under the first operand or option.
    if (!word.empty())
        (usage += word) += ' ';
    // For mos the prefix "usage: tgedit mos " makes this 18.
    const std::size_t indent = usage.size();
    std::vector<std::string> words;
    // The operands go in as one word, so a line break never falls between FROM and TO.
    if (!operands.empty())
        words.emplace_back(operands);
    // Named, not passed as a temporary, because the loop uses pointers into it.
    const std::vector<TgEditOption> table = TgEditOptionTable();
    for (const TgEditOption* option : ListedFor(table, command))
        if (!option->unlisted.Has(command))
            words.push_back(UsageWord(*option, command));
    // The position in usage where the current line begins, so that the size less this is the
    // line's width so far.
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The 1 is the space before the word. For mos the first line stands at 76 columns after
        // "[--ncs-upper N]"; a space and the 16 of "[--lower-port N]" would make 93, so that
        // option starts a new line. The first word never breaks, however long it is.
        if (i > 0 && usage.size() - lineStart + 1 + words[i].size() > kUsageWidth) {
            usage += '\n';
            // Taken after the line break but before the indent, so that the indent counts towards
            // the width.
            lineStart = usage.size();
            usage.append(indent, ' ');
        } else if (i > 0) {
            usage += ' ';
        }
        usage += words[i];
    }
    // With no words at all the prefix's own space would be left at the end of the line.
    while (!usage.empty() && usage.back() == ' ')
        usage.pop_back();
    return usage + "\n";
}

std::string TgEditOptionList(TgEditCommand command)
{
    std::string list;
    const std::vector<TgEditOption> table = TgEditOptionTable();
    for (const TgEditOption* option : ListedFor(table, command))
        for (const TgEditOptionHelp& help : option->help) {
            // A row may have several entries, and all of those for this command are printed, in
            // their order.
            if (!help.commands.Has(command))
                continue;
            const std::string& argument = help.argument.empty() ? option->argument : help.argument;
            const std::string shown = "  " + option->name + (argument.empty() ? "" : " " + argument);
            list += shown;
            if (shown.size() + 2 <= kHelpColumn)
                list.append(kHelpColumn - shown.size(), ' ');
            else
                list += "\n" + std::string(kHelpColumn, ' ');
            // The list is already at the help column here in both cases, so only the later lines
            // of the text need the indent.
            list += Indented(help.text, kHelpColumn) + "\n";
        }
    return list;
}

}  // namespace workstation::cli
