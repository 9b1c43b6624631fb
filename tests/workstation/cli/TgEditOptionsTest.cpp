/*
 * Checks the command line of tgedit without starting the program: arguments go to the parser as a
 * list of strings, and the tests read back either the parsed options or one exact error text. The
 * parser, the usage texts and the option table are compared with each other, so a change to an
 * option has to agree in all three. The last test covers the text forms of video standards, clip
 * lengths and timecodes that the commands accept. Messages and layouts are compared literally, so
 * rewording one means editing its expectation here.
 */
#include "workstation/cli/TgEditOptions.h"
#include "workstation/cli/TgEditOptionsTable.h"
#include "workstation/library/VideoStandardText.h"

#include "host/KXVideoStandard.h"

#include <gtest/gtest.h>

using workstation::cli::ParseTgEditArguments;
using workstation::cli::TgEditCommand;
using workstation::cli::TgEditOption;
using workstation::cli::TgEditUsage;
using workstation::library::FramesToTimecodeText;
using workstation::library::ParseLength;
using workstation::library::ParseVideoStandard;

// One accepted line for each way of writing arguments: a value after a space or after "=", options
// on either side of the clip, and "--" before a name that looks like an option. A result without
// options is fatal to the test, because the lines after it dereference them; the parser's error is
// printed instead.
TEST(TgEditOptions, ReadsEveryCommand)
{
    // With no command word the arguments are those of the desk, so the command must come out as
    // serve.
    auto serve = ParseTgEditArguments({"--library", "a.db", "--port=8123", "--language", "en"});
    ASSERT_TRUE(serve.options) << serve.error;
    EXPECT_EQ(serve.options->command, TgEditCommand::serve);
    EXPECT_EQ(serve.options->library, "a.db");
    EXPECT_EQ(serve.options->port, 8123);
    EXPECT_EQ(serve.options->language, "en");

    // The length is given in the timecode of a standard that comes later on the line, and must
    // still be accepted.
    auto add = ParseTgEditArguments(
        {"add-clip", "--name", "新闻", "--length", "00:01:00:00", "--standard", "pal50", "--channels", "4"});
    ASSERT_TRUE(add.options) << add.error;
    EXPECT_EQ(add.options->command, TgEditCommand::addClip);
    EXPECT_EQ(add.options->name, "新闻");
    // A standard's name is stored as its flag value: pal50 becomes 0x400.
    EXPECT_EQ(add.options->standard, 0x400u);
    EXPECT_EQ(add.options->channels, 4u);

    // The flag takes no value, so the word after --json is the clip and is not swallowed by the
    // option.
    auto show = ParseTgEditArguments({"show", "--json", "Harbour interview", "--library=x.db"});
    ASSERT_TRUE(show.options) << show.error;
    EXPECT_EQ(show.options->command, TgEditCommand::show);
    EXPECT_TRUE(show.options->json);
    EXPECT_EQ(show.options->clip, "Harbour interview");
    EXPECT_EQ(show.options->library, "x.db");

    // After "--" a leading dash no longer marks an option; without it this name would be looked up
    // as one.
    auto lock = ParseTgEditArguments({"lock", "--", "-odd name"});
    ASSERT_TRUE(lock.options) << lock.error;
    EXPECT_EQ(lock.options->clip, "-odd name");

    // Asking for help lifts the demand for a clip: "show" alone is refused in the next test, yet
    // "show --help" parses and keeps its command so that the right usage can be printed.
    auto help = ParseTgEditArguments({"show", "--help"});
    ASSERT_TRUE(help.options);
    EXPECT_TRUE(help.options->help);
    EXPECT_EQ(help.options->command, TgEditCommand::show);
}

// Each case breaks one rule and expects the whole message, which quotes the offending word as the
// user typed it.
TEST(TgEditOptions, RefusesBadArguments)
{
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // Numbers must be whole and in range: 70000 is above 65535, and "80x" fails for its tail
    // rather than being read as 80. A flag given a value, such as --json=1, counts as an unknown
    // option, and an empty --name counts as a missing one. The length "1:00" is judged by PAL 25
    // because no standard was given.
    const Case cases[] = {
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{"--port", "70000"}, "--port takes a number from 0 to 65535, not \"70000\""},
        {{"--port", "-1"}, "--port takes a number from 0 to 65535, not \"-1\""},
        {{"--port", "80x"}, "--port takes a number from 0 to 65535, not \"80x\""},
        {{"--port"}, "option --port needs a value"},
        {{"--language", "fr"}, "--language takes zh or en, not \"fr\""},
        {{"--library", ""}, "option --library needs a file name"},
        {{"--verbose"}, "unknown option --verbose"},
        {{"clips", "--port", "1"}, "unknown option --port"},
        {{"clips", "extra"}, "unexpected argument \"extra\""},
        {{"show"}, "name the clip (its GUID or its name)"},
        {{"show", "a", "b"}, "unexpected argument \"b\""},
        {{"lock", "--json", "a"}, "unknown option --json"},
        {{"add-clip", "--length", "100"}, "add-clip needs --name"},
        {{"add-clip", "--name", "x"}, "add-clip needs --length (frames, or a timecode such as 00:01:00:00)"},
        {{"add-clip", "--name", "x", "--length", "1:00"},
         "--length \"1:00\" is neither a frame count nor a timecode of PAL 25 (0x1)"},
        {{"add-clip", "--name", "x", "--length", "10", "--standard", "3"},
         "--standard takes a video standard (25, 50i, 29.97, 30, 24, 50, 59.94; pal25, "
         "ntsc2997df, ntsc30, film24, pal50, ntsc5994df; or a flag value such as 1 or 0x400), not \"3\""},
        {{"import", "a.mov", "--standard", "23.976"},
         "--standard takes a video standard (25, 50i, 29.97, 30, 24, 50, 59.94; pal25, "
         "ntsc2997df, ntsc30, film24, pal50, ntsc5994df; or a flag value such as 1 or 0x400), not \"23.976\""},
        {{"add-clip", "--name", "x", "--length", "10", "--channels", "65"},
         "--channels takes a number from 0 to 64, not \"65\""},
        {{"add-clip", "--name", "", "--length", "10"}, "add-clip needs --name"},
        {{"show", "--json=1", "a"}, "unknown option --json"},
        {{"--create=yes"}, "unknown option --create"},
        {{"export", "a"}, "export needs --format (tgedit export --help lists them)"},
        {{"export"}, "export takes the clip (its GUID or its name)"},
        {{"import-media", "a.mov", "--format", "edl"}, "unknown option --format"},
    };
    // A refusal has to leave the options empty as well as set the error, so a caller can test
    // either one.
    for (const Case& c : cases) {
        const auto parsed = ParseTgEditArguments(c.args);
        // The first argument labels a failure, so every case needs at least one.
        EXPECT_FALSE(parsed.options) << c.args.front();
        EXPECT_EQ(parsed.error, c.error);
    }
}

// First a line that sets every mos option, then short lines that show which values stand when only
// the required three are given.
TEST(TgEditMosOptions, ReadsTheDeviceTheNcsAndThePorts)
{
    // Both spellings of a value are mixed on purpose, and the general options --library and
    // --media-cache are taken beside those of the device.
    auto mos = ParseTgEditArguments({"mos", "--mos-id", "tgedit.desk", "--ncs-id=ncs.newsroom", "--ncs", "[::1]:10640",
                                     "--ncs-upper", "10700", "--lower-port", "0", "--upper-port=0", "--query-port",
                                     "12000", "--listen", "::", "--media-cache", "/srv/cache", "--library", "news.db"});
    ASSERT_TRUE(mos.options) << mos.error;
    EXPECT_EQ(mos.options->command, TgEditCommand::mos);
    const workstation::cli::TgEditMosOptions& device = mos.options->mos;
    EXPECT_EQ(device.mosId, "tgedit.desk");
    EXPECT_EQ(device.ncsId, "ncs.newsroom");
    // The brackets only separate an IPv6 address from its port: "[::1]:10640" gives the host "::1"
    // and the port 10640.
    EXPECT_EQ(device.ncsHost, "::1");
    EXPECT_EQ(device.ncsLower, 10640);
    EXPECT_EQ(device.ncsUpper, 10700);
    // Zero is a valid port for the device itself and asks for any free one. The ports of the
    // newsroom system refuse it, as the next test shows, since they name a place to connect to.
    EXPECT_EQ(device.lower, 0);
    EXPECT_EQ(device.upper, 0);
    EXPECT_EQ(device.query, 12000);
    EXPECT_EQ(device.listen, "::");
    // The media cache and the library are kept in the general options, not in the mos part.
    EXPECT_EQ(mos.options->mediaCache, "/srv/cache");
    EXPECT_EQ(mos.options->library, "news.db");

    // Without a port the NCS is on its default ones, and the device on its own.
    struct Ncs {
        const char* given;
        const char* host;
    };
    // An address with several colons and no brackets is taken whole: "fe80::1" must not be split
    // into a host and a port 1. Brackets without a port are dropped.
    for (const Ncs ncs : {Ncs{"ncs.example", "ncs.example"}, Ncs{"10.0.0.5", "10.0.0.5"}, Ncs{"fe80::1", "fe80::1"},
                          Ncs{"[fe80::1]", "fe80::1"}}) {
        auto parsed = ParseTgEditArguments({"mos", "--mos-id", "a", "--ncs-id", "b", "--ncs", ncs.given});
        ASSERT_TRUE(parsed.options) << ncs.given << ": " << parsed.error;
        EXPECT_EQ(parsed.options->mos.ncsHost, ncs.host);
        EXPECT_EQ(parsed.options->mos.ncsLower, 10540);
        // No upper port is filled in here. The usage text gives its default as the lower port plus
        // one, so whoever connects has to derive 10541 from 10540.
        EXPECT_FALSE(parsed.options->mos.ncsUpper);
        EXPECT_EQ(parsed.options->mos.lower, 10540);
        EXPECT_EQ(parsed.options->mos.upper, 10541);
        EXPECT_EQ(parsed.options->mos.query, 10542);
    }
}

// The first refusal wins: a bad value before what is missing, the options in their order.
TEST(TgEditMosOptions, RefusesBadValuesAndNamesWhatIsMissing)
{
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // The common part of the refusal, so that the cases below differ only in the option's name and
    // the quoted value.
    const std::string idRefusal = " takes a MOS ID: 1 to 128 printable characters without spaces or <>&, not ";
    // One character over the limit of 128.
    const std::string longId(129, 'x');
    // With nothing wrong in the values, the missing options are named in the order --mos-id,
    // --ncs-id, --ncs, whatever the order on the line. For --ncs there are two messages: ":5" and
    // "[::1" have no readable host, while "h:0", "h:x" and "h:" have a host but no usable port,
    // and the message then quotes the port alone.
    const Case cases[] = {
        {{"mos"}, "mos needs --mos-id, this device's MOS ID"},
        {{"mos", "--ncs", "h", "--ncs-id", "b"}, "mos needs --mos-id, this device's MOS ID"},
        {{"mos", "--mos-id", "a"}, "mos needs --ncs-id, the MOS ID of the newsroom system"},
        {{"mos", "--mos-id", "a", "--ncs-id", "b"}, "mos needs --ncs HOST[:PORT], where the newsroom system is"},
        {{"mos", "--mos-id="},
         "--mos-id takes a MOS ID: 1 to 128 printable characters without spaces or <>&, not \"\""},
        {{"mos", "--ncs-id", "a b"}, "--ncs-id" + idRefusal + "\"a b\""},
        {{"mos", "--mos-id", "a<b"}, "--mos-id" + idRefusal + "\"a<b\""},
        {{"mos", "--mos-id", "a&b"}, "--mos-id" + idRefusal + "\"a&b\""},
        {{"mos", "--mos-id", longId}, "--mos-id" + idRefusal + "\"" + longId + "\""},
        {{"mos", "--mos-id"}, "option --mos-id needs a value"},
        {{"mos", "--ncs", ":5"}, "--ncs takes the NCS's host, as HOST or HOST:PORT, not \":5\""},
        {{"mos", "--ncs", "[::1"}, "--ncs takes the NCS's host, as HOST or HOST:PORT, not \"[::1\""},
        {{"mos", "--ncs", "[::1]10540"}, "--ncs takes the NCS's host, as HOST or HOST:PORT, not \"[::1]10540\""},
        {{"mos", "--ncs", "h:0"}, "--ncs takes the NCS's lower port after the host, not \"0\""},
        {{"mos", "--ncs", "h:x"}, "--ncs takes the NCS's lower port after the host, not \"x\""},
        {{"mos", "--ncs", "h:"}, "--ncs takes the NCS's lower port after the host, not \"\""},
        {{"mos", "--ncs", "[::1]:99999"}, "--ncs takes the NCS's lower port after the host, not \"99999\""},
        {{"mos", "--ncs-upper", "0"}, "--ncs-upper takes a port number, not \"0\""},
        {{"mos", "--ncs-upper", "x"}, "--ncs-upper takes a port number, not \"x\""},
        {{"mos", "--lower-port", "70000"}, "--lower-port takes a port number (0: any free port), not \"70000\""},
        {{"mos", "--upper-port", "-1"}, "--upper-port takes a port number (0: any free port), not \"-1\""},
        {{"mos", "--query-port", "x"}, "--query-port takes a port number (0: any free port), not \"x\""},
        {{"mos", "--listen="}, "--listen takes an address of this machine"},
        {{"mos", "--media-cache="}, "option --media-cache needs a folder"},
        {{"mos", "--port", "1"}, "unknown option --port"},
        {{"mos", "--json"}, "unknown option --json"},
        {{"mos", "--mos-id", "a", "--ncs-id", "b", "--ncs", "h", "extra"}, "unexpected argument \"extra\""},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseTgEditArguments(c.args);
        // The last argument labels the failure here, since the first is "mos" in every case.
        EXPECT_FALSE(parsed.options) << c.args.back();
        EXPECT_EQ(parsed.error, c.error);
    }
}

// The words of the command line for each command; "" for the desk.
const std::pair<const char*, TgEditCommand> kCommandWords[] = {
    {"", TgEditCommand::serve},           {"clips", TgEditCommand::clips},
    {"add-clip", TgEditCommand::addClip}, {"show", TgEditCommand::show},
    {"lock", TgEditCommand::lock},        {"search", TgEditCommand::search},
    {"reindex", TgEditCommand::reindex},  {"export", TgEditCommand::exportLog},
    {"import", TgEditCommand::importLog}, {"import-media", TgEditCommand::importMedia},
    {"jobs", TgEditCommand::jobs},        {"history", TgEditCommand::history},
    {"restore", TgEditCommand::restore},  {"check", TgEditCommand::check},
    {"unlock", TgEditCommand::unlock},    {"copy-library", TgEditCommand::copyLibrary},
    {"mos", TgEditCommand::mos},
};

// The parser and the usage texts read the same rows: a command takes exactly the options
// whose rows name it ("import" those of a media import too, until its arguments tell), and
// its usage shows each of them it lists.
TEST(TgEditOptions, EachCommandTakesAndShowsTheOptionsOfItsRows)
{
    // The rows are read from the program's own table, so a new option is covered without touching
    // this test. A new command has to be added to the words above.
    const std::vector<TgEditOption> table = workstation::cli::TgEditOptionTable();
    // Every command is tried with every option, so an option that leaks into a command that should
    // not know it is caught too.
    for (const auto& [word, command] : kCommandWords) {
        const std::string usage = TgEditUsage(command);
        for (const TgEditOption& option : table) {
            std::vector<std::string> args;
            // The desk has no word of its own, so its option stands alone on the line.
            if (*word)
                args.emplace_back(word);
            // The value x keeps an option that needs one from failing for its absence. It may be a
            // bad value, as in "--port=x", but that gives a different error from the one compared
            // below.
            args.push_back(option.argument.empty() ? option.name : option.name + "=x");
            const bool taken = option.takenBy.Has(command) ||
                               (command == TgEditCommand::importLog && option.takenBy.Has(TgEditCommand::importMedia));
            // Only the "unknown option" error matters. A known option may still be refused, as
            // "show --json" is for want of a clip, and that counts as taken.
            EXPECT_EQ(ParseTgEditArguments(args).error == "unknown option " + option.name, !taken)
                << word << " " << option.name;
            // The form in which a usage text names the option, such as "--port N", or the bare
            // name for a flag.
            const std::string shown = option.argument.empty() ? option.name : option.name + " " + option.argument;
            // An option the command takes but marks as unlisted may be missing from its usage, so
            // nothing is demanded there. The extra options that "import" takes are left out as
            // well, because only the command's own rows count here.
            if (option.takenBy.Has(command) && !option.unlisted.Has(command)) {
                EXPECT_NE(usage.find(shown), std::string::npos) << word << " " << option.name << "\n" << usage;
            }
        }
    }
}

// Usage lines wrap at 80 columns under the first argument; required options have no
// brackets; help starts in column 22, or on the next line after a long option.
TEST(TgEditUsage, LinesAndOptionListsAreLaidOutAsWritten)
{
    // Compared whole, as the example of both wrapping rules. The first line is exactly 80 columns
    // wide: 23 up to the first argument, then 57 of options. Adding " [--classes N]" would make
    // 94, so it goes to the next line, indented by those same 23 columns.
    EXPECT_EQ(TgEditUsage(TgEditCommand::addClip),
              "usage: tgedit add-clip --name NAME --length LENGTH [--standard S] [--channels N]\n"
              "                       [--classes N] [--library FILE]\n"
              "\n"
              "Adds a clip and prints its GUID.\n"
              "  --length LENGTH    frames, or a timecode such as 00:01:30:00 in the standard\n"
              "  --standard S       a rate (25, 29.97, 30, 24, 50, 59.94), a name (pal25,\n"
              "                     ntsc2997df, ntsc30, film24, pal50, ntsc5994df) or a flag\n"
              "                     value (1, 0x400, ...) (default: pal25)\n"
              "  --channels N       audio channels, 0 to 64 (default: 2)\n"
              "  --classes N        media class bits (default: 1, picture)\n");
    const std::string serve = TgEditUsage(TgEditCommand::serve);
    // Without a command word the options start at column 14, and so does the wrapped line. The
    // first line ends at 77, and " [--media-cache DIR]" would not fit.
    EXPECT_TRUE(
        serve.starts_with("usage: tgedit [--library FILE] [--port N] [--language zh|en] [--web-root DIR]\n"
                          "              [--media-cache DIR]\n"
                          "       tgedit COMMAND [--library FILE] ...   (COMMAND --help for each)\n"))
        << serve;
    // The name runs past the column where help starts, so its text begins on a line of its own.
    EXPECT_NE(serve.find("  --library postgresql://HOST/DATABASE\n"
                         "                     a newsroom's library on a PostgreSQL server: any libpq connection\n"),
              std::string::npos)
        << serve;
    const std::string import = TgEditUsage(TgEditCommand::importLog);
    // One help text serves both kinds of import, as the parser cannot tell them apart from the
    // word alone. The log import comes first, followed by its other name.
    EXPECT_TRUE(
        import.starts_with("usage: tgedit import CLIP FILE [--format F] [--dry-run] [--library FILE]\n"
                           "       tgedit import-log CLIP FILE ...   (the same)\n"))
        << import;
    // The media import has a usage line of its own further down, hence the search instead of a
    // comparison with the start.
    EXPECT_NE(import.find("\nusage: tgedit import FILE... [--standard S] [--library FILE]\n"), std::string::npos)
        << import;
    // The blank line straight after shows that the usage fits on one line: --format is required
    // and has no brackets, the rest are optional.
    EXPECT_TRUE(TgEditUsage(TgEditCommand::exportLog)
                    .starts_with("usage: tgedit export CLIP --format F [--output FILE] [--bom] [--library FILE]\n\n"));
    // Both libraries are positional here, so no --library option is listed.
    EXPECT_TRUE(
        TgEditUsage(TgEditCommand::copyLibrary).starts_with("usage: tgedit copy-library FROM TO [--replace]\n\n"));
    // The device's three ports share one entry, which starts on the next line.
    const std::string mos = TgEditUsage(TgEditCommand::mos);
    EXPECT_TRUE(
        mos.starts_with("usage: tgedit mos --mos-id ID --ncs-id ID --ncs HOST[:LOWER] [--ncs-upper N]\n"
                        "                  [--lower-port N] [--upper-port N] [--query-port N]\n"
                        "                  [--listen ADDRESS] [--media-cache DIR] [--library FILE]\n"
                        "\n"
                        "Runs the library's MOS device"))
        << mos;
    EXPECT_NE(mos.find("workstation's saves.\n"
                       "  --mos-id ID        this device's MOS ID\n"),
              std::string::npos)
        << mos;
    // The joined names run far past column 22, which moves their help to the next line. Each name
    // is still written out with its N, as the test of the rows looks for exactly that text.
    EXPECT_NE(mos.find("  --ncs-upper N      the NCS's upper port (default: its lower port + 1)\n"
                       "  --lower-port N, --upper-port N, --query-port N\n"
                       "                     the device's own ports (default 10540, 10541, 10542; 0: any\n"
                       "                     free port, printed at the start)\n"
                       "  --listen ADDRESS   the address the ports are bound to"),
              std::string::npos)
        << mos;
    // Nothing may follow the last option, so the end of the text is compared.
    EXPECT_TRUE(
        mos.ends_with("  --media-cache DIR  where the proxies are, for objProxyPath (default: beside the\n"
                      "                     library, as the desk keeps them)\n"))
        << mos;
}

// A standard is one flag bit, given as a number, a name or a rate; a length is a frame count or a
// timecode read in that standard.
TEST(VideoStandardText, StandardsAndLengths)
{
    EXPECT_EQ(ParseVideoStandard("1"), 1u);
    EXPECT_EQ(ParseVideoStandard("0x400"), 0x400u);
    EXPECT_EQ(ParseVideoStandard("ntsc2997df"), 2u);
    // No bit at all is no standard, just as two bits are none.
    EXPECT_EQ(ParseVideoStandard("0"), std::nullopt);
    EXPECT_EQ(ParseVideoStandard("0x80"), std::nullopt) << "an unused bit";
    EXPECT_EQ(ParseVideoStandard("3"), std::nullopt) << "two bits";
    EXPECT_EQ(ParseVideoStandard("pal"), std::nullopt);

    // The rates users know name the first standard of their family, as the short names do.
    const std::pair<const char*, std::uint32_t> rates[] = {
        {"25", KX_VIDEOSTANDARD_PAL_25_1},         {"50i", KX_VIDEOSTANDARD_PAL_25_1},
        {"29.97", KX_VIDEOSTANDARD_NTSC_2997DF_1}, {"30", KX_VIDEOSTANDARD_NTSC_30_1},
        {"24", KX_VIDEOSTANDARD_FILM_24_1},        {"50", KX_VIDEOSTANDARD_PAL_50_1},
        {"59.94", KX_VIDEOSTANDARD_NTSC_5994DF_1},
    };
    // The rates are looked up as words, not as flag values: 25 is 0x19, which has three bits set
    // and could not name a standard as a number.
    for (const auto& [text, standard] : rates)
        EXPECT_EQ(ParseVideoStandard(text), standard) << text;
    // Near misses are refused, not rounded: a trailing zero, a missing point or a trailing space
    // is enough.
    for (const char* text : {"23.976", "60", "29.970", "25p ", "2997", "16x"})
        EXPECT_EQ(ParseVideoStandard(text), std::nullopt) << text;
    // 16 is 0x10, a single bit, and no rate has that name, so it is read as a flag.
    EXPECT_EQ(ParseVideoStandard("16"), KX_VIDEOSTANDARD_PAL_25_3) << "a flag value stays one";

    struct Case {
        const char* text;
        std::uint32_t standard;
        // Empty when the text is to be refused.
        std::optional<std::uint32_t> frames;
    };
    // In PAL 25, ten seconds are 10 x 25 = 250 frames and 100 hours are 9000000. In drop-frame,
    // the labels ;00 and ;01 are skipped at the start of minute one, so frame 60 x 30 = 1800 is
    // 00:01:00;02 and 00:01:00;00 does not exist. A colon is accepted for drop-frame, but a
    // semicolon is refused for PAL. The last number does not fit in 32 bits.
    const Case cases[] = {
        {"250", 1, 250},
        {"00:00:10:00", 1, 250},
        {"00:01:00;02", 2, 1800},
        {"00:01:00:02", 2, 1800},
        {"100:00:00:00", 1, 9000000},
        {"00:00:00:25", 1, std::nullopt},
        {"00:60:00:00", 1, std::nullopt},
        {"00:01:00;00", 2, std::nullopt},
        {"00:01:00;02", 1, std::nullopt},
        {"00:00:10;00", 1, std::nullopt},
        {"00:00:10", 1, std::nullopt},
        {"ab:cd:ef:gh", 1, std::nullopt},
        {"-5", 1, std::nullopt},
        {"", 1, std::nullopt},
        {"99999999999", 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseLength(c.text, c.standard), c.frames) << c.text;
    // The way back from the drop-frame cases above: of the two accepted spellings, the semicolon
    // is the one written.
    EXPECT_EQ(FramesToTimecodeText(2, 1800), "00:01:00;02");
    EXPECT_EQ(FramesToTimecodeText(0x80, 1800), "");
}
