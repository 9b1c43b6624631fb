/*
 * Turns tgedit's arguments into a TgEditOptions or one error text, and writes the usage text of
 * each command. ParseTgEditArguments runs a Parser over the list once: the first word that is no
 * option picks the command, options are stored through the rows of the option table, and the
 * remaining words are kept until the end. Only then are those words given their meaning, and after
 * them the required options are checked. The first error ends the reading. The usage functions
 * draw their option lines from the same table. Two further functions work out default places from
 * the environment.
 */
#include "workstation/cli/TgEditOptions.h"

#include "workstation/cli/TgEditExchangeCommands.h"
#include "workstation/cli/TgEditOptionsTable.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace workstation::cli {

namespace {

// The bare tgedit line has no word here: serve is the value TgEditOptions starts with, so "tgedit
// serve" is refused as unknown. "import" and "import-log" both begin as importLog, which
// CheckOperands may still turn into importMedia.
const std::map<std::string, TgEditCommand> kCommands = {
    {"clips", TgEditCommand::clips},
    {"add-clip", TgEditCommand::addClip},
    {"show", TgEditCommand::show},
    {"lock", TgEditCommand::lock},
    {"search", TgEditCommand::search},
    {"reindex", TgEditCommand::reindex},
    {"export", TgEditCommand::exportLog},
    {"import", TgEditCommand::importLog},
    {"import-log", TgEditCommand::importLog},
    {"import-media", TgEditCommand::importMedia},
    {"jobs", TgEditCommand::jobs},
    {"history", TgEditCommand::history},
    {"restore", TgEditCommand::restore},
    {"check", TgEditCommand::check},
    {"unlock", TgEditCommand::unlock},
    {"copy-library", TgEditCommand::copyLibrary},
    {"mos", TgEditCommand::mos},
};

// The state of one parse. Run is meant to be called once, as nothing resets the members it fills.
class Parser {
public:
    // The list is kept by reference, so it has to outlive the Parser.
    explicit Parser(const std::vector<std::string>& args) : m_args(args) {}

    TgEditArguments Run();

private:
    // Keeps the first error and drops later ones, so the checks can run on after a failure without
    // hiding its cause.
    std::string Fail(std::string error)
    {
        if (m_error.empty())
            m_error = std::move(error);
        return {};
    }
    // The value of an option given as "--name value" or "--name=value".
    std::optional<std::string> Value(const std::string& name, const std::string& arg, std::size_t& i);
    void TakeOption(const std::string& arg, std::size_t& i);
    bool TakePositional(const std::string& arg);
    void CheckComplete();
    void CheckOperands();
    void CheckOptions();
    bool IsMediaImport() const;

    const std::vector<std::string>& m_args;
    // Built once for the parse. The row TakeOption looks up is a pointer into it, so it must not
    // change while options are read.
    const std::vector<TgEditOption> m_table = TgEditOptionTable();
    TgEditOptions m_options;
    // Tells a command word that was read from the serve that m_options starts with.
    bool m_commandGiven = false;
    // The word as it was typed, for messages such as "add-clip needs --name".
    std::string m_commandWord;
    // The words after the command, without the options and their values.
    std::vector<std::string> m_positional;
    std::string m_error;
};

// "import" takes media files, or a clip and the marker file to add to its log. It is a log
// import when a log option is given, or when there are two arguments and the first names no
// file; media options, a file first, or any other count make it a media import.
bool Parser::IsMediaImport() const
{
    // Of the two imports only the log import takes these options, so they settle the question
    // before any count or file is looked at: "import A.mov marks.csv --dry-run" is a log import
    // even when A.mov exists.
    if (m_options.dryRun || !m_options.format.empty())
        return false;
    // With --standard, "import a.mov b.mov" adds two clips even when a.mov is not there. A single
    // word, or three, cannot be a clip and its marker file.
    if (m_options.standardGiven || m_positional.size() != 2)
        return true;
    std::error_code ec;
    // The error code keeps exists from throwing, and a path that cannot be examined counts as no
    // file. A clip whose name is also a file in the working folder is therefore taken for media,
    // unless --format or --dry-run says otherwise.
    return std::filesystem::exists(m_positional.front(), ec);
}

// Used alone for import-media and again after the log half of import's help, so its wording has to
// fit both places.
std::string MediaImportUsage()
{
    return TgEditUsageLine(TgEditCommand::importMedia, "import", "FILE...") +
           "       tgedit import-media FILE ...   (the same)\n"
           "\n"
           "Adds a clip for each media file and prints it. The clip keeps the file's path;\n"
           "its length, video standard and audio channels come from the file. A picture of\n"
           "25 frames per second (25p, 50i) takes the PAL 25 standard, 29.97 and 59.94 the\n"
           "drop-frame ones, 30, 24 and 50 their own. A picture of a variable frame rate (a\n"
           "phone's) is conformed to the standard its average rate is nearest, and says so.\n"
           "Another rate is refused unless --standard names the standard to count the clip\n"
           "in; sound without picture is counted in frames of --standard, else of PAL 25.\n"
           "When any file cannot be read, no clip is added. A desk serving the library then\n"
           "makes each clip's proxy, thumbnails and waveform (tgedit jobs lists them).\n" +
           TgEditOptionList(TgEditCommand::importMedia);
}

std::optional<std::string> Parser::Value(const std::string& name, const std::string& arg, std::size_t& i)
{
    // TakeOption cut the name at the first '=', so a longer argument has its '=' right after the
    // name: "--ncs=host:10540" has a name of 5 characters, and the value starts at position 6.
    // "--name=" gives an empty value and leaves the next argument alone.
    if (arg.size() > name.size() && arg[name.size()] == '=')
        return arg.substr(name.size() + 1);
    if (i + 1 >= m_args.size()) {
        Fail("option " + name + " needs a value");
        return std::nullopt;
    }
    // Moving the caller's index past the value keeps Run from reading it again as an argument. The
    // value is taken whatever it looks like: after "--name --json" the name is "--json".
    return m_args[++i];
}

// A flag given a value ("--json=1") is no option tgedit knows.
void Parser::TakeOption(const std::string& arg, std::size_t& i)
{
    // Without a '=' find gives npos, and the whole argument is the name.
    const std::string name = arg.substr(0, arg.find('='));
    // The command is the one known so far, and before the command word that is serve. "--library x
    // clips" works because every command takes --library, while "--name x add-clip" is refused, as
    // serve does not take --name.
    const TgEditOption* option = FindTgEditOption(m_table, name, m_options.command);
    if (!option || (option->argument.empty() && name != arg)) {
        Fail("unknown option " + name);
        return;
    }
    std::string value;
    if (!option->argument.empty()) {
        const auto given = Value(name, arg, i);
        if (!given)
            return;
        value = *given;
    }
    // A store function may have changed the options even when it refuses. Run then gives the error
    // in their place, unless help was asked for.
    if (std::string error = option->store(m_options, value); !error.empty())
        Fail(std::move(error));
}

// The first word names the command, even after "--". The others are only collected, since an
// option that follows can still change what they mean. An unknown command gives false, but it is
// m_error that stops Run.
bool Parser::TakePositional(const std::string& arg)
{
    if (!m_commandGiven && m_positional.empty()) {
        const auto it = kCommands.find(arg);
        if (it == kCommands.end()) {
            Fail("unknown command \"" + arg + "\"");
            return false;
        }
        m_options.command = it->second;
        m_commandGiven = true;
        m_commandWord = arg;
        return true;
    }
    m_positional.push_back(arg);
    return true;
}

void Parser::CheckComplete()
{
    // Operands come first: they can supply add-clip's name, which would otherwise be reported as
    // missing, and they can turn importLog into importMedia, which changes the rows that apply.
    CheckOperands();
    CheckOptions();
}

// What a command requires of its options, once the operands are read (add-clip may be given
// its name as one).
void Parser::CheckOptions()
{
    // Read only now, since CheckOperands may have changed it.
    const auto command = m_options.command;
    for (const TgEditOption& option : m_table) {
        if (!option.takenBy.Has(command))
            continue;
        // A row with requiredBy must have missing as well, which is called here without a test. A
        // missing value is not checked any further. The loop runs on after a failure, but Fail
        // keeps the first error, so the table's order decides which option is named: a bare
        // add-clip is told of --name, not of --length.
        if (option.requiredBy.Has(command) && option.missing(m_options))
            Fail(m_commandWord + " needs " + option.name + option.missingHint);
        else if (option.check)
            if (std::string error = option.check(m_options); !error.empty())
                Fail(std::move(error));
    }
}

// The branches that return judge their operands themselves; commands without such a branch reach
// the common count at the end.
void Parser::CheckOperands()
{
    const auto command = m_options.command;
    const bool takesClip = command == TgEditCommand::show || command == TgEditCommand::lock ||
                           command == TgEditCommand::history || command == TgEditCommand::restore ||
                           command == TgEditCommand::unlock;
    // For restore this sets the clip, and its own branch below reads the revision.
    if (takesClip) {
        if (m_positional.empty())
            Fail("name the clip (its GUID or its name)");
        else
            m_options.clip = m_positional.front();
    }
    // Has to stand before the log branch, which refuses any count but two. The local command still
    // says importLog after the change, so without the return that branch would run all the same.
    if (command == TgEditCommand::importLog && IsMediaImport()) {
        m_options.command = TgEditCommand::importMedia;
        m_options.files.assign(m_positional.begin(), m_positional.end());
        return;
    }
    if (command == TgEditCommand::importMedia) {
        if (m_positional.empty())
            Fail("import needs one or more media files");
        m_options.files.assign(m_positional.begin(), m_positional.end());
        return;
    }
    if (command == TgEditCommand::exportLog || command == TgEditCommand::importLog) {
        const bool exporting = command == TgEditCommand::exportLog;
        // An export names only the clip, as its output file is an option; an import names the clip
        // first and then the file.
        const std::size_t wanted = exporting ? 1 : 2;
        if (m_positional.size() != wanted)
            Fail(exporting ? "export takes the clip (its GUID or its name)"
                           : "import takes the clip (its GUID or its name) and the file to read");
        else {
            m_options.clip = m_positional[0];
            if (!exporting)
                m_options.file = m_positional[1];
        }
        return;
    }
    if (command == TgEditCommand::restore) {
        // With no operand at all the message about naming the clip is already kept, so this one
        // shows for one operand or for more than two.
        if (m_positional.size() != 2) {
            Fail("restore takes the clip and the revision to bring back (tgedit history CLIP lists them)");
        } else if (const auto version = ParseTgEditNumber(m_positional[1], 0x7FFFFFFFu)) {
            // ParseTgEditNumber takes plain digits up to 2147483647, so "-1" and "3x" are refused,
            // and the initial -1 can only mean that no revision was read.
            m_options.version = *version;
        } else {
            Fail("the revision to restore is a number, not \"" + m_positional[1] + "\"");
        }
        return;
    }
    if (command == TgEditCommand::copyLibrary) {
        if (m_positional.size() != 2) {
            Fail("copy-library takes the library to copy and the library to copy it to");
        } else {
            m_options.copyFrom = m_positional[0];
            m_options.copyTo = m_positional[1];
        }
        return;
    }
    if (command == TgEditCommand::search) {
        // Several words are refused, not joined: search red car has three words with the command
        // and so two operands, search "red car" has one.
        if (m_positional.size() != 1)
            Fail("search takes one text to look for; put a text of several words in quotes");
        else
            m_options.query = m_positional.front();
        return;
    }
    if (command == TgEditCommand::addClip) {
        // The operand stands in for --name, which then passes as given in CheckOptions. When
        // --name has already set a name, an operand is refused as unexpected.
        if (m_options.name.empty() && !m_positional.empty())
            m_options.name = m_positional.front();
        else if (!m_positional.empty())
            Fail("unexpected argument \"" + m_positional.front() + "\"");
        return;
    }
    // Also the index of the first operand too many: "show A B" allows 1 and names B, "clips A"
    // allows 0 and names A.
    const std::size_t allowed = takesClip ? 1 : 0;
    if (m_positional.size() > allowed)
        Fail("unexpected argument \"" + m_positional[allowed] + "\"");
}

TgEditArguments Parser::Run()
{
    // After "--" every argument is a word, so a clip called "-b" can be named with "show -- -b". A
    // lone "-" is a word too, as an option has at least one character after its dash.
    bool optionsEnded = false;
    // TakeOption moves i on when the value is the next argument.
    for (std::size_t i = 0; i < m_args.size() && m_error.empty(); ++i) {
        const std::string& arg = m_args[i];
        if (!optionsEnded && arg == "--")
            optionsEnded = true;
        else if (!optionsEnded && arg.size() > 1 && arg[0] == '-')
            TakeOption(arg, i);
        else
            TakePositional(arg);
    }
    // Help needs no complete command, so "add-clip --help" is not told to give a name. It also
    // leaves import at importLog, whose usage covers both kinds of import.
    if (!m_options.help && m_error.empty())
        CheckComplete();
    // Help wins only over an error that comes after it, as the loop stops at the first one: "show
    // --help --bogus" gives the options with help set, "show --bogus --help" gives the error.
    if (!m_error.empty() && !m_options.help)
        return {std::nullopt, m_error};
    return {m_options, ""};
}

// The program itself: how it serves the desk, and its commands.
std::string ServeUsage()
{
    // The list of commands below is written by hand, so a new word in kCommands needs its line
    // here. The desk's folder is worked out from the environment at each call, so the text names
    // the one in force.
    const TgEditCommand command = TgEditCommand::serve;
    return TgEditUsageLine(command, "", "") +
           "       tgedit COMMAND [--library FILE] ...   (COMMAND --help for each)\n"
           "\n"
           "Opens the media library (created with demo clips when the file does not exist),\n"
           "serves the TongGao desk on 127.0.0.1 and prints the address to open in a browser.\n"
           "Runs until Ctrl-C or SIGTERM.\n"
           "\n" +
           TgEditOptionList(command) +
           "\n"
           "The port and the desk key are remembered for each library in " +
           DeskAddressFolder().string() +
           "\n"
           "(one file of mode 0600 per library), so a page left open reconnects after a\n"
           "restart; the token is new at every start. A damaged file, or one of another\n"
           "owner or mode, is replaced; without it an open page asks for the new address.\n"
           "\n"
           "commands:\n"
           "  clips              list the library's clips\n"
           "  add-clip           add a clip to the library\n"
           "  show CLIP          print a clip's TongGao information and log\n"
           "  lock CLIP          hold a clip's right to update, as another editor would\n"
           "  search TEXT        find logged text: soundbites, log notes and story fields\n"
           "  reindex            build the library's search index anew\n"
           "  export CLIP        write a clip's log or story copy for an editor or newsroom\n"
           "  import CLIP FILE   add the entries of an editor's marker file to a clip's log\n"
           "  import FILE...     add a clip for each media file (also: import-media)\n"
           "  jobs               list the proxy, thumbnail and waveform jobs of media clips\n"
           "  history CLIP       list the saves of a clip that can be brought back\n"
           "  restore CLIP REV   bring back a clip's attributes as revision REV left them\n"
           "  check              check every page of the library file\n"
           "  unlock CLIP        name who holds a clip's right to update; --force breaks it\n"
           "  copy-library FROM TO  copy a whole library, file or PostgreSQL, and verify it\n"
           "  mos                the library's MOS device for the newsroom system\n"
           "\n"
           "Only tgedit serving, or a command given --create, makes a library that does not\n"
           "exist; the other commands refuse a missing file.\n";
}

// The commands that read, change or trade a clip and its log.
std::string ClipCommandUsage(TgEditCommand command)
{
    // A command without a case here gives an empty text, so TgEditUsage must send it elsewhere.
    switch (command) {
    case TgEditCommand::clips:
        // TgEditUsageLine and TgEditOptionList each pick their rows by the command they are given,
        // so both need the same one. The quoted word is only printed.
        return TgEditUsageLine(command, "clips", "") +
               "\n"
               "Lists the library's clips: GUID, name, length as timecode, video standard and\n"
               "audio channels. --json prints one JSON object instead, with each clip's start\n"
               "timecode and reel as its media file recorded them.\n" +
               TgEditOptionList(command);
    case TgEditCommand::addClip:
        return TgEditUsageLine(command, "add-clip", "") +
               "\n"
               "Adds a clip and prints its GUID.\n" +
               TgEditOptionList(command);
    case TgEditCommand::show:
        return TgEditUsageLine(command, "show", "CLIP") +
               "\n"
               "Prints the clip's TongGao fields and its log entries with their timecodes.\n"
               "CLIP is the clip's GUID or its name. --json prints one JSON object instead.\n" +
               TgEditOptionList(command);
    case TgEditCommand::lock:
        return TgEditUsageLine(command, "lock", "CLIP") +
               "\n"
               "Takes the clip's right to update and holds it until Ctrl-C or SIGTERM, as\n"
               "another editor's workstation would, so that a save on the desk is refused.\n" +
               TgEditOptionList(command);
    case TgEditCommand::search:
        return TgEditUsageLine(command, "search", "TEXT") +
               "\n"
               "Prints each log entry and story field that holds every word of TEXT: the clip,\n"
               "the entry with its in and out timecodes, and the text with the matches in\n"
               "[brackets]. Chinese characters match where they stand together as typed; case\n"
               "and full-width letters do not matter; quotes and other signs are only text.\n"
               "--json prints one JSON object instead.\n" +
               TgEditOptionList(command);
    case TgEditCommand::reindex:
        return TgEditUsageLine(command, "reindex", "") +
               "\n"
               "Builds the search index anew from every clip's log and story. Every save keeps\n"
               "the index in step; this is for a library whose index is in doubt.\n" +
               TgEditOptionList(command);
    case TgEditCommand::exportLog:
        return TgEditUsageLine(command, "export", "CLIP") + "\n" + ExchangeCommandDescription(true) +
               TgEditOptionList(command);
    case TgEditCommand::importLog:
        // Both imports are described, since help is answered before the operands can tell which
        // one is meant.
        return TgEditUsageLine(command, "import", "CLIP FILE") +
               "       tgedit import-log CLIP FILE ...   (the same)\n"
               "\n" +
               ExchangeCommandDescription(false) + TgEditOptionList(command) + "\n" + MediaImportUsage();
    case TgEditCommand::importMedia: return MediaImportUsage();
    case TgEditCommand::jobs:
        return TgEditUsageLine(command, "jobs", "") +
               "\n"
               "Lists the proxy, thumbnail and waveform jobs of the library's media clips: clip,\n"
               "kind, state and progress. A desk serving the library does them in turn.\n" +
               TgEditOptionList(command);
    default: break;
    }
    return {};
}

// The commands that keep the library: its history, locks, copies and its MOS device.
std::string LibraryCommandUsage(TgEditCommand command)
{
    // A command moved between this switch and the one in ClipCommandUsage has to move in
    // TgEditUsage too, or its usage comes out empty.
    switch (command) {
    case TgEditCommand::history:
        return TgEditUsageLine(command, "history", "CLIP") +
               "\n"
               "Lists the clip's saves, newest first, with the time and what each changed, and\n"
               "the revisions that tgedit restore can bring back. Every save keeps the values it\n"
               "replaced: the last 20 versions of each attribute.\n" +
               TgEditOptionList(command);
    case TgEditCommand::restore:
        return TgEditUsageLine(command, "restore", "CLIP REVISION") +
               "\n"
               "Brings back the clip's attributes (TongGao information, log, ...) as the save\n"
               "that made REVISION left them. The restore is a save of its own: what it\n"
               "replaces stays in the history. Refused while another editor holds the clip.\n" +
               TgEditOptionList(command);
    case TgEditCommand::unlock:
        return TgEditUsageLine(command, "unlock", "CLIP") +
               "\n"
               "Names the workstation, process and user that hold the clip's right to update.\n"
               "--force breaks that lock, for an editor who is away or a workstation that is\n"
               "gone: the holder's next save is refused, and tgedit history CLIP shows who\n"
               "broke which lock when.\n" +
               TgEditOptionList(command);
    case TgEditCommand::copyLibrary:
        return TgEditUsageLine(command, "copy-library", "FROM TO") +
               "\n"
               "Copies every clip of the library FROM into the library TO, each a library file\n"
               "or a PostgreSQL connection string (postgresql://...): names, attributes byte\n"
               "for byte, revisions, the history of saves and the locks broken. Edit locks are\n"
               "not copied, and media jobs and the search index are made anew in TO. The copy\n"
               "is one transaction on TO, compared with FROM before it commits: on any failure\n"
               "TO is left as it was. TO is made when it does not exist; a TO that holds clips\n"
               "is refused unless --replace is given, which removes them.\n" +
               TgEditOptionList(command);
    case TgEditCommand::mos:
        // The list shows the device's own options and --media-cache. --library has no help entry
        // for mos, so it stands on the usage line only.
        return TgEditUsageLine(command, "mos", "") +
               "\n"
               "Runs the library's MOS device (MOS 2.8, profiles 0, 1, 2 and 4) for the newsroom\n"
               "system (NCS) until Ctrl-C or SIGTERM: the clips are its objects, sent to the NCS\n"
               "within a second of every save, import or removal; running orders the NCS sends are\n"
               "kept in the library per clip, and a story it sends fills the clip's empty story\n"
               "fields. One device serves a whole library; on PostgreSQL it follows every\n"
               "workstation's saves.\n" +
               TgEditOptionList(command);
    case TgEditCommand::check:
        return TgEditUsageLine(command, "check", "") +
               "\n"
               "Checks every page of the library file and prints \"ok\" or the problems found.\n"
               "tgedit does this by itself only after a tgedit died with the library open.\n" +
               TgEditOptionList(command);
    default: break;
    }
    return {};
}

}  // namespace

// The list starts after the program's name, as the first word is looked up as a command. The
// Parser lives only for this one expression, well within the life of args.
TgEditArguments ParseTgEditArguments(const std::vector<std::string>& args)
{
    return Parser(args).Run();
}

std::string TgEditUsage(TgEditCommand command)
{
    // There is no default, so a compiler can warn when a new command is left out. Such a command
    // needs a word in kCommands, a case in one of the two usage functions and a case here.
    switch (command) {
    case TgEditCommand::serve: return ServeUsage();
    case TgEditCommand::clips:
    case TgEditCommand::addClip:
    case TgEditCommand::show:
    case TgEditCommand::lock:
    case TgEditCommand::search:
    case TgEditCommand::reindex:
    case TgEditCommand::exportLog:
    case TgEditCommand::importLog:
    case TgEditCommand::importMedia:
    case TgEditCommand::jobs: return ClipCommandUsage(command);
    case TgEditCommand::history:
    case TgEditCommand::restore:
    case TgEditCommand::unlock:
    case TgEditCommand::copyLibrary:
    case TgEditCommand::mos:
    case TgEditCommand::check: return LibraryCommandUsage(command);
    }
    // Reached only with a value that is none of the enumerators.
    return {};
}

std::filesystem::path DefaultLibraryPath()
{
    namespace fs = std::filesystem;
    // The pointer is tested before it is read. An empty or relative value is passed over, as the
    // XDG base directory specification asks: XDG_DATA_HOME=data falls back to HOME.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data && fs::path(data).is_absolute())
        return fs::path(data) / "tgedit" / "library.db";
    const char* home = std::getenv("HOME");
    // Without a HOME the path is relative and depends on the working folder. The path is only put
    // together here; no folder is made.
    return fs::path(home && *home ? home : ".") / ".local" / "share" / "tgedit" / "library.db";
}

std::filesystem::path DeskAddressFolder()
{
    namespace fs = std::filesystem;
    // A relative XDG_RUNTIME_DIR counts as unset, like XDG_DATA_HOME above.
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run && fs::path(run).is_absolute())
        return fs::path(run) / "tgedit";
    // With HOME=/home/u and neither XDG variable set this is /home/u/.local/share/tgedit/desk. It
    // follows the default library even when --library names another one.
    return DefaultLibraryPath().parent_path() / "desk";
}

}  // namespace workstation::cli
