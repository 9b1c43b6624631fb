// The readers on files from elsewhere: what each lossy step costs and how it is reported, and
// bad files (truncated, another encoding, huge numbers, negative times, entity tricks) refused
// with their line and nothing read.

#include "ExchangeTestLogs.h"

#include "workstation/exchange/ExchangeFormats.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <iterator>
#include <set>
#include <sstream>

namespace {

using namespace workstation::exchange;
using namespace exchange_test;

// One file that can be read although something in it may not fit the clip, with the entries and
// the reported changes it must give. A row with no losses shows a form that must pass without a
// report.
struct LossyCase {
    // Used as the test's name by the generator at the end of the list, so it must be unique and
    // made of letters, digits and underscores.
    std::string name;
    std::string format;
    // Decides how times become frame numbers: 00:01:00:00 is frame 1500 with kPal25, while with
    // kNtsc2997Df frame 1800 is labelled 00:01:00;02.
    std::uint32_t standard;
    std::string file;
    // In frame, out frame and two texts, the first from a name or cue text and the second from a
    // description or note. The out frame is the one after the last, so an entry may end at the
    // clip's length but not start there.
    std::vector<Entry> entries;
    // A multiset, because one file can report the same kind twice, as when both the in and the out
    // point are skipped labels. The order of the reports is not compared.
    std::multiset<LossKind> losses;
};

class LossyRead : public testing::TestWithParam<LossyCase> {};

// A loss is not an error: the read has to succeed, and each change has to show up in the list of
// losses. Entries and kinds are compared whole, so an extra report fails the test just as a
// missing one does.
TEST_P(LossyRead, TakesTheNearestEntryAndReportsEachChange)
{
    const LossyCase& c = GetParam();
    // The length matters to the rows about the clip's end. In 29.97 drop-frame an hour is 107892
    // frames, so a cue ending at one hour still fits and is not trimmed.
    const ClipLog clip = Clip(c.standard, 108000);
    // The lookup's result is dereferenced at once, so the format in a row must be a name that the
    // lookup knows.
    const Imported imported = ReadFormat(*FindExchangeFormat(c.format), clip, c.file);
    ASSERT_EQ(imported.error, "");
    EXPECT_EQ(imported.entries, c.entries);
    // Only the kinds are collected for the comparison, so the wording of a message can change
    // without touching the table.
    std::multiset<LossKind> kinds;
    for (const Loss& loss : imported.losses)
        kinds.insert(loss.kind);
    EXPECT_EQ(kinds, c.losses);
    // Whatever its wording, a report must tell the user where to look, by a line or by a marker.
    for (const Loss& loss : imported.losses)
        EXPECT_TRUE(loss.message.find("line") != std::string::npos || loss.message.find("marker") != std::string::npos)
            << loss.message;
}

const std::string kTsvHead = "Name\tDescription\tIn\tOut\tDuration\n";

// Drop-frame at 59.94 skips four labels a minute, so 00:01:00;03 becomes frame 3600 and
// 00:02:00;04 is 7204 - 8 = 7196. At 25 frames, 00:00:01:25 is held at the second's last frame,
// 49. Times in seconds go to the nearest frame: 1/3 s is 8.33, so 8. In the 29.97 SRT row, frame 1
// begins at 33.37 ms, which 033 matches, but frame 107892 begins at 3599.996 s, so only the end is
// reported. An end trimmed to the clip is not reported as off the frame too.
INSTANTIATE_TEST_SUITE_P(
    Files, LossyRead,
    testing::Values(
        LossyCase{"skipped_label_29_97",
                  "tsv",
                  kNtsc2997Df,
                  kTsvHead + "a\tb\t00:01:00;00\t00:01:00;01\t\n",
                  {{1800, 1800, "a", "b"}},
                  {LossKind::skippedLabel, LossKind::skippedLabel}},
        LossyCase{"skipped_label_59_94",
                  "csv",
                  kNtsc5994Df,
                  "Name,Description,In,Out\na,b,00:01:00;03,00:02:00;04\n",
                  {{3600, 7196, "a", "b"}},
                  {LossKind::skippedLabel}},
        LossyCase{"tenth_minute_drops_nothing",
                  "tsv",
                  kNtsc2997Df,
                  kTsvHead + "a\tb\t00:10:00;00\t00:10:00;01\t\n",
                  {{17982, 17983, "a", "b"}},
                  {}},
        LossyCase{"frame_beyond_rate",
                  "tsv",
                  kPal25,
                  kTsvHead + "a\tb\t00:00:01:25\t00:00:02:99\t\n",
                  {{49, 74, "a", "b"}},
                  {LossKind::frameBeyondRate, LossKind::frameBeyondRate}},
        LossyCase{"semicolon_on_non_drop",
                  "tsv",
                  kPal25,
                  kTsvHead + "a\tb\t00:00:01;00\t00:00:02:00\t\n",
                  {{25, 50, "a", "b"}},
                  {LossKind::semicolonNonDrop}},
        LossyCase{"duration_without_out",
                  "tsv",
                  kPal25,
                  kTsvHead + "a\tb\t00:00:01:00\t\t00:00:00:10\n",
                  {{25, 35, "a", "b"}},
                  {}},
        LossyCase{"edl_drop_frame_on_pal",
                  "edl",
                  kPal25,
                  "TITLE: x\nFCM: DROP FRAME\n001  AX V C 00:00:01:00 00:00:02:00 00:00:01:00 00:00:02:00\n",
                  {{25, 50, "", ""}},
                  {LossKind::rateDiffers}},
        LossyCase{"edl_non_drop_labels_on_29_97",
                  "edl",
                  kNtsc2997Df,
                  "TITLE: x\nFCM: NON-DROP FRAME\n001  AX V C 00:01:00:00 00:01:00:10 00:01:00:00 00:01:00:10\n"
                  "* LOC: 00:01:00:00 RED marker\n",
                  {{1800, 1810, "marker", ""}},
                  {LossKind::rateDiffers}},
        LossyCase{"edl_marker_beyond_clip",
                  "edl",
                  kPal25,
                  "TITLE: x\nFCM: NON-DROP FRAME\n001  AX V C 00:00:01:00 00:00:01:01 00:00:01:00 00:00:01:01\n"
                  " |C:ResolveColorBlue |M:far |D:999999999\n"
                  "002  AX V C 00:00:02:00 00:00:02:01 00:00:02:00 00:00:02:01\n"
                  "note |C:ResolveColorBlue |M:near |D:5\n",
                  {{25, 108000, "far", ""}, {50, 55, "near", "note"}},
                  {LossKind::trimmedToClip}},
        LossyCase{
            "fcpxml_other_rate",
            "fcpxml",
            kNtsc2997Df,
            "<fcpxml version=\"1.10\"><resources><format id=\"r1\" frameDuration=\"1/25s\"/>"
            "<asset id=\"r2\" start=\"0s\" format=\"r1\"/></resources><library><event>"
            "<asset-clip ref=\"r2\" format=\"r1\"><marker start=\"1s\" duration=\"2/25s\" value=\"v\" note=\"n\"/>"
            "</asset-clip></event></library></fcpxml>",
            {{30, 32, "v", "n"}},
            {LossKind::rateDiffers}},
        LossyCase{"fcpxml_between_frames_and_negative",
                  "fcpxml",
                  kPal25,
                  "<fcpxml version=\"1.10\"><library><event><asset-clip ref=\"r\">"
                  "<marker start=\"1/3s\" duration=\"1s\" value=\"v\"/>"
                  "<marker start=\"-1s\" duration=\"1s\" value=\"w\"/>"
                  "</asset-clip></event></library></fcpxml>",
                  {{8, 33, "v", ""}},
                  {LossKind::notOnFrame, LossKind::outsideClip}},
        LossyCase{"fcpxml_keyword_ranges_only",
                  "fcpxml",
                  kPal25,
                  "<fcpxml version=\"1.10\"><library><event><asset-clip ref=\"r\">"
                  "<keyword start=\"1s\" duration=\"1s\" value=\"k\"/></asset-clip></event></library></fcpxml>",
                  {{25, 50, "k", ""}},
                  {}},
        // The keyword ranges beside markers repeat them; only the markers are read.
        LossyCase{"fcpxml_keyword_before_marker",
                  "fcpxml",
                  kPal25,
                  "<fcpxml version=\"1.10\"><library><event><asset-clip ref=\"r\">"
                  "<keyword start=\"1/3s\" duration=\"1s\" value=\"k\"/>"
                  "<marker start=\"2s\" duration=\"1s\" value=\"m\"/>"
                  "<keyword start=\"5s\" duration=\"1s\" value=\"l\"/></asset-clip></event></library></fcpxml>",
                  {{50, 75, "m", ""}},
                  {}},
        LossyCase{"fcpxml_media_starting_at_an_hour",
                  "fcpxml",
                  kPal25,
                  "<fcpxml version=\"1.10\"><resources><asset id=\"r2\" start=\"3600s\"/></resources>"
                  "<library><event><asset-clip ref=\"r2\" start=\"3600s\">"
                  "<marker start=\"3601s\" duration=\"1s\" value=\"v\"/></asset-clip></event></library></fcpxml>",
                  {{25, 50, "v", ""}},
                  {}},
        LossyCase{"otio_rounded_rate",
                  "otio",
                  kNtsc2997Df,
                  R"({"OTIO_SCHEMA":"Clip.2","markers":[{"OTIO_SCHEMA":"Marker.2","name":"a","comment":"b",
                     "marked_range":{"start_time":{"rate":29.97,"value":1800},"duration":{"rate":29.97,"value":30}}}]})",
                  {{1800, 1830, "a", "b"}},
                  {LossKind::rateDiffers}},
        LossyCase{"otio_negative_and_huge",
                  "otio",
                  kPal25,
                  R"({"OTIO_SCHEMA":"Clip.2","markers":[
                     {"OTIO_SCHEMA":"Marker.2","marked_range":{"start_time":{"rate":25,"value":-5},"duration":{"rate":25,"value":1}}},
                     {"OTIO_SCHEMA":"Marker.2","marked_range":{"start_time":{"rate":25,"value":1e300},"duration":{"rate":25,"value":1}}},
                     {"OTIO_SCHEMA":"Marker.2","name":"ok","marked_range":{"start_time":{"rate":25,"value":5},"duration":{"rate":25,"value":-1}}}]})",
                  {},
                  {LossKind::outsideClip, LossKind::outsideClip, LossKind::outBeforeIn}},
        LossyCase{"srt_29_97_milliseconds",
                  "srt",
                  kNtsc2997Df,
                  "1\r\n00:00:00,033 --> 01:00:00,000\r\n第一行\r\n第二行\r\n\r\n",
                  {{1, 107892, "第一行\n第二行", ""}},
                  {LossKind::notOnFrame}},
        // The clip is 108000 frames long: 01:12:00 at 25 frames a second.
        LossyCase{"srt_cue_past_the_clip_end",
                  "srt",
                  kPal25,
                  "1\n01:11:59,000 --> 01:12:05,000\n尾声\n",
                  {{107975, 108000, "尾声", ""}},
                  {LossKind::trimmedToClip}},
        LossyCase{"srt_cue_after_the_clip_end",
                  "srt",
                  kPal25,
                  "1\n01:12:00,000 --> 01:12:05,000\n之后\n\n2\n00:00:01,000 --> 00:00:02,000\n之内\n",
                  {{25, 50, "之内", ""}},
                  {LossKind::outsideClip}},
        LossyCase{"srt_between_frames",
                  "srt",
                  kPal25,
                  "1\n00:00:01,010 --> 00:00:02,000\n半帧\n\n2\n00:00:03,000 --> 00:00:04,000\n整帧\n",
                  {{25, 50, "半帧", ""}, {75, 100, "整帧", ""}},
                  {LossKind::notOnFrame}},
        LossyCase{"vtt_between_frames_and_past_the_end",
                  "vtt",
                  kPal25,
                  "WEBVTT\n\n01:11:59.010 --> 01:12:00.500\n尾声\n",
                  {{107975, 108000, "尾声", ""}},
                  {LossKind::notOnFrame, LossKind::trimmedToClip}},
        LossyCase{"tsv_over_the_end",
                  "tsv",
                  kPal25,
                  kTsvHead + "a\tb\t01:11:59:00\t01:12:01:00\t\n",
                  {{107975, 108000, "a", "b"}},
                  {LossKind::trimmedToClip}},
        LossyCase{"vtt_voice_note_entities_settings",
                  "vtt",
                  kPal25,
                  "WEBVTT - 标题\n\nNOTE 场记\n第二行\n\nSTYLE\n::cue { color: red }\n\ncue-1\n"
                  "00:01.000 --> 00:00:02.000 align:start\n<v 张三>A &amp; B &lt;c&gt; <b>粗</b>&#x1F600;\n",
                  {{25, 50, "A & B <c> 粗😀", "场记\n第二行"}},
                  {}}),
    [](const auto& info) { return info.param.name; });

// One file that must be refused. It has no standard of its own, since the whole table is read
// against a clip at 25 frames a second.
struct BadCase {
    std::string name;
    // Chosen by the row and not found from the content, so a file can be given to a reader it was
    // not made for, such as plain text to the EDL reader.
    std::string format;
    std::string file;
    std::string error;  // a part of the message
};

// Kept apart from LossyRead because the outcomes exclude each other: there the error must be
// empty, here it must say something and nothing else may come back.
class BadFile : public testing::TestWithParam<BadCase> {};

// Reading is all or nothing. In otio_second_marker_bad the first marker is good, yet neither it
// nor a loss may be returned once the second one fails.
TEST_P(BadFile, IsRefusedWithWhereAndNothingRead)
{
    const BadCase& c = GetParam();
    const Imported imported = ReadFormat(*FindExchangeFormat(c.format), Clip(kPal25, 90000), c.file);
    // Looks for a part of the message, so the row can pin the line number and the quoted text and
    // leave the rest open. An empty string would match any message, so a row needs a real part.
    EXPECT_NE(imported.error.find(c.error), std::string::npos) << imported.error;
    EXPECT_TRUE(imported.entries.empty());
    EXPECT_TRUE(imported.losses.empty());
}

const std::string kLaughs =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE fcpxml [\n <!ENTITY a \"aaaaaaaaaa\">\n"
    " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n]>\n"
    "<fcpxml><library><event><asset-clip><marker start=\"0s\" value=\"&c;\"/></asset-clip></event></library></fcpxml>";
// Here the entity stands for a local file. The expected message is again about the declaration, so
// the refusal does not depend on whether that file exists or can be read.
const std::string kExternal =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE fcpxml [\n <!ENTITY secret SYSTEM \"file:///etc/passwd\">\n]>\n"
    "<fcpxml><library><event><asset-clip><marker start=\"0s\" "
    "value=\"&secret;\"/></asset-clip></event></library></fcpxml>";

// The UTF-16 rows pass a length because their text holds zero bytes, where a plain literal would
// end; the SRT one also splits its literal so that the zero and the digit 1 are not read as one
// octal escape. An unclosed quote is reported on the line where it opens, not at the end of the
// file. JSON keys may come in any order, so two OTIO rows put the schema after the markers: a
// wrong schema is then what gets reported, although the marker before it is bad as well.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFile,
    testing::Values(
        BadCase{"edl_truncated", "edl",
                "TITLE: x\nFCM: NON-DROP FRAME\n001  AX V C 00:00:01:00 00:00:02:00 00:00:01:00 00:00:0",
                "line 3: \"00:00:0\" is not a timecode"},
        BadCase{"edl_latin1", "edl", "TITLE: caf\xE9\n", "line 1 is not UTF-8 text"},
        BadCase{"edl_utf16", "edl", std::string("\xFF\xFET\0I\0", 6), "UTF-16"},
        BadCase{"edl_huge_duration", "edl",
                "TITLE: x\n001  AX V C 00:00:01:00 00:00:02:00 00:00:01:00 00:00:02:00\n |C:c |M:m "
                "|D:99999999999999999999999\n",
                "line 3: the marker's duration"},
        BadCase{"edl_no_edl", "edl", "hello\n", "line 1: \"hello\" is neither an event nor a note"},
        BadCase{"edl_empty", "edl", "", "no TITLE, FCM or event line"},
        BadCase{"edl_minutes_out_of_range", "edl",
                "TITLE: x\n001  AX V C 00:61:00:00 00:00:02:00 00:00:01:00 00:00:02:00\n", "line 2"},
        BadCase{"fcpxml_truncated", "fcpxml",
                "<fcpxml version=\"1.10\"><library><event><asset-clip ref=\"r\"><marker start=\"1s\" val", "line 1"},
        BadCase{"fcpxml_latin1", "fcpxml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<fcpxml>caf\xE9</fcpxml>",
                "invalid byte"},
        BadCase{"fcpxml_billion_laughs", "fcpxml", kLaughs, "line 3: the document declares the entity \"a\""},
        BadCase{"fcpxml_external_entity", "fcpxml", kExternal, "declares the entity \"secret\""},
        BadCase{"fcpxml_huge_time", "fcpxml",
                "<fcpxml><library><event><asset-clip><marker "
                "start=\"99999999999999999999999/1s\"/></asset-clip></event></library></fcpxml>",
                "start=\"99999999999999999999999/1s\" is not a time"},
        BadCase{"fcpxml_zero_denominator", "fcpxml",
                "<fcpxml><library><event><asset-clip><marker start=\"1/0s\"/></asset-clip></event></library></fcpxml>",
                "line 1, <marker>"},
        BadCase{"fcpxml_other_root", "fcpxml", "<xmeml/>", "the root element is not <fcpxml>"},
        BadCase{"otio_truncated", "otio", "{\"OTIO_SCHEMA\": \"Clip.2\", \"markers\": [", "not JSON"},
        BadCase{"otio_number_beyond_double", "otio", "{\"OTIO_SCHEMA\": \"Clip.2\", \"x\": 1e99999}",
                "not JSON that can be read"},
        BadCase{"otio_not_a_clip", "otio", "{\"OTIO_SCHEMA\": \"Timeline.1\"}", "not an OpenTimelineIO Clip"},
        BadCase{
            "otio_bad_time", "otio",
            R"({"OTIO_SCHEMA":"Clip.2","markers":[{"OTIO_SCHEMA":"Marker.2","marked_range":{"start_time":{"rate":0,"value":1},"duration":{"rate":25,"value":1}}}]})",
            "marker 1: a time's rate must be above 0"},
        BadCase{"otio_marker_not_an_object", "otio", R"({"OTIO_SCHEMA":"Clip.2","markers":[5]})",
                "marker 1: not a Marker"},
        BadCase{"otio_marker_list_of_lists", "otio",
                R"({"OTIO_SCHEMA":"Clip.2","markers":[[{"OTIO_SCHEMA":"Marker.2"}]]})", "marker 1: not a Marker"},
        BadCase{"otio_markers_not_a_list", "otio",
                R"({"OTIO_SCHEMA":"Clip.2","markers":{"a":{"OTIO_SCHEMA":"Marker.1"}}})", "\"markers\" is not a list"},
        BadCase{
            "otio_second_marker_bad", "otio",
            R"({"markers":[{"OTIO_SCHEMA":"Marker.2","marked_range":{"start_time":{"rate":25,"value":1},"duration":{"rate":25,"value":1}}},{"OTIO_SCHEMA":"Marker.2"}],"OTIO_SCHEMA":"Clip.2"})",
            "marker 2: \"marked_range\" is missing"},
        BadCase{"otio_markers_before_another_schema", "otio", R"({"markers":[{}],"OTIO_SCHEMA":"Timeline.1"})",
                "not an OpenTimelineIO Clip"},
        BadCase{"otio_latin1", "otio", "{\"name\": \"caf\xE9\"}", "not UTF-8"},
        BadCase{"srt_truncated", "srt", "1\n00:00:01,000 --> 00:00:0", "line 2"},
        BadCase{"srt_negative", "srt", "1\n-00:00:01,000 --> 00:00:02,000\nx\n", "line 2"},
        BadCase{"srt_huge_hours", "srt", "1\n9999999999:00:00,000 --> 9999999999:00:01,000\nx\n", "line 2"},
        BadCase{"srt_utf16", "srt",
                std::string("\xFE\xFF\0"
                            "1",
                            4),
                "UTF-16"},
        BadCase{"vtt_no_signature", "vtt", "00:01.000 --> 00:02.000\nx\n", "line 1: a WebVTT file begins with WEBVTT"},
        BadCase{"vtt_truncated", "vtt", "WEBVTT\n\n00:01.000 --> 00:0", "line 3"},
        BadCase{"tsv_bad_in", "tsv", "Name\tDescription\tIn\tOut\nx\ty\tsoon\t\n", "line 2: the in point \"soon\""},
        BadCase{"tsv_negative", "tsv", "Name\tIn\nx\t-00:00:01:00\n", "line 2"},
        BadCase{"csv_unclosed_quote", "csv", "Name,In\n\"x,00:00:01:00\n",
                "line 2: the quoted field that starts here is not closed"},
        BadCase{"csv_stray_quote", "csv", "Name,In\nx\"y,00:00:01:00\n", "line 2: a quote inside a field"}),
    [](const auto& info) { return info.param.name; });

// A listener on loopback that counts who connects: the DTD a document names must not be fetched.
TEST(XmlFiles, TheDtdADocumentNamesIsNeverFetched)
{
    // Non-blocking, so that the accept at the end returns at once when nobody has connected. With
    // a blocking socket the passing case would hang.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname reads this as the room available and writes back the size it used, so it has to
    // be set beforehand.
    socklen_t size = sizeof(address);
    // The port in the zeroed address is 0, which lets the system pick a free one, so test runs
    // side by side do not collide.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // From here on the system completes incoming connections and queues them by itself, so a fetch
    // made during the read would still be waiting when accept is called.
    ASSERT_EQ(listen(listener, 4), 0);
    // Reads back the port the system picked, which the document's address needs.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/fcpxml.dtd";
    const std::string file = "<?xml version=\"1.0\"?>\n<!DOCTYPE fcpxml SYSTEM \"" + url +
                             "\">\n"
                             "<fcpxml><library><event><asset-clip><marker start=\"1s\" value=\"v\"/>"
                             "</asset-clip></event></library></fcpxml>";
    // Naming a DTD is no reason to refuse the file, unlike declaring an entity: it must read as if
    // the line were not there.
    const Imported imported = ReadFormat(*FindExchangeFormat("fcpxml"), Clip(kPal25, 90000), file);
    EXPECT_EQ(imported.error, "");
    // The marker has no duration, so its out point equals its in point: 1 s is frame 25 for both.
    EXPECT_EQ(imported.entries, (std::vector<Entry>{{25, 25, "v", ""}}));
    // A negative result means that no connection was waiting. The check comes after the read has
    // returned, when a fetch made by it would be in the queue.
    EXPECT_LT(accept(listener, nullptr, nullptr), 0);
    close(listener);
}

// Covers what spreadsheets and other programs do to plain lists: a byte order mark, other column
// titles, quoted fields and no title row at all.
TEST(TextFiles, ByteOrderMarkAndHeaderlessListsAreRead)
{
    // The mark must not become part of the first column's title, or that column would not be
    // recognised. The titles Marker Name, Comment, Start and End stand for Name, Description, In
    // and Out. Quotes keep the comma in the first field, and the doubled quote in the second
    // becomes a single one.
    const Imported csv = ReadFormat(*FindExchangeFormat("csv"), Clip(kPal25, 90000),
                                    "\xEF\xBB\xBF"
                                    "Marker Name,Comment,Start,End\r\n\"a,b\",\"c\"\"d\",00:00:01:00,00:00:02:00\r\n");
    ASSERT_EQ(csv.error, "");
    EXPECT_EQ(csv.entries, (std::vector<Entry>{{25, 50, "a,b", "c\"d"}}));
    // With no title row the first line is already an entry, and the columns are taken in the order
    // name, description, in, out.
    const Imported tsv =
        ReadFormat(*FindExchangeFormat("tsv"), Clip(kPal25, 90000), "a\tb\t00:00:01:00\t00:00:02:00\n");
    EXPECT_EQ(tsv.entries, (std::vector<Entry>{{25, 50, "a", "b"}}));
}

// An EDL's log points are its events' source times, whatever its record side: files of the
// older form (record times copied from the source) and stringouts from any start read the same.
struct EdlFormCase {
    std::string name;
    std::string file;
};

// Expected entries are not part of the parameter, because all the files must give the same ones.
class EdlForms : public testing::TestWithParam<EdlFormCase> {};

TEST_P(EdlForms, GiveTheSourceTimesAsTheLogPoints)
{
    // The clip is 90000 frames, one hour at 25 frames a second. A reader that took record times as
    // log points would put the events of the one-hour and ten-hour files at or beyond its end.
    const Imported imported = ReadFormat(*FindExchangeFormat("edl"), Clip(kPal25, 90000), GetParam().file);
    ASSERT_EQ(imported.error, "");
    // The message is only built when the check fails, and then the list has a first element to
    // show.
    EXPECT_TRUE(imported.losses.empty()) << imported.losses.front().message;
    // Source 00:00:01:00 to 00:00:10:00 is 25 to 250, and 00:00:03:00 to 00:00:08:00 is 75 to 200.
    // In the file with marker lines the lengths agree with that: 25 + 225 = 250 and 75 + 125 =
    // 200.
    EXPECT_EQ(imported.entries, (std::vector<Entry>{{25, 250, "全景", "场记"}, {75, 200, "同期声", ""}}));
}

// The source columns are the same throughout; what differs is where the record side starts and how
// the texts are carried. Locator times follow the record side, so they move with it. The last file
// has no LOC or COMMENT lines: the name comes after |M: and the note stands in front of |C:.
INSTANTIATE_TEST_SUITE_P(Files, EdlForms,
                         testing::Values(EdlFormCase{"record_copies_source",
                                                     "TITLE: x\nFCM: NON-DROP FRAME\n"
                                                     "001  AX V C 00:00:01:00 00:00:10:00 00:00:01:00 00:00:10:00\n"
                                                     "* LOC: 00:00:01:00 GREEN   全景\n* COMMENT: 场记\n"
                                                     "002  AX V C 00:00:03:00 00:00:08:00 00:00:03:00 00:00:08:00\n"
                                                     "* LOC: 00:00:03:00 GREEN   同期声\n"},
                                         EdlFormCase{"stringout_at_one_hour",
                                                     "TITLE: x\nFCM: NON-DROP FRAME\n"
                                                     "001  AX V C 00:00:01:00 00:00:10:00 01:00:00:00 01:00:09:00\n"
                                                     "* LOC: 01:00:00:00 GREEN   全景\n* COMMENT: 场记\n"
                                                     "002  AX V C 00:00:03:00 00:00:08:00 01:00:09:00 01:00:14:00\n"
                                                     "* LOC: 01:00:09:00 GREEN   同期声\n"},
                                         EdlFormCase{"stringout_at_ten_hours",
                                                     "TITLE: x\nFCM: NON-DROP FRAME\n"
                                                     "001  AX V C 00:00:01:00 00:00:10:00 10:00:00:00 10:00:09:00\n"
                                                     "* LOC: 10:00:00:00 GREEN   全景\n* COMMENT: 场记\n"
                                                     "002  AX V C 00:00:03:00 00:00:08:00 10:00:09:00 10:00:14:00\n"
                                                     "* LOC: 10:00:09:00 GREEN   同期声\n"},
                                         EdlFormCase{"markers_on_a_stringout",
                                                     "TITLE: x\nFCM: NON-DROP FRAME\n"
                                                     "001  AX V C 00:00:01:00 00:00:10:00 01:00:00:00 01:00:09:00\n"
                                                     "场记 |C:ResolveColorGreen |M:全景 |D:225\n"
                                                     "002  AX V C 00:00:03:00 00:00:08:00 01:00:09:00 01:00:14:00\n"
                                                     " |C:ResolveColorGreen |M:同期声 |D:125\n"}),
                         [](const auto& info) { return info.param.name; });

// The times stay as text, so the comparison also covers the separator, a semicolon for drop-frame
// and a colon otherwise.
struct EdlEvent {
    std::string sourceIn, sourceOut, recordIn, recordOut, locator;
};

// A small parser of its own, so that the written columns are checked without the reader under
// test. If writer and reader shared a mistake about the record side, a round trip alone would not
// show it.
std::vector<EdlEvent> EdlEvents(const std::string& text)
{
    std::vector<EdlEvent> events;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        // Splitting on white space makes the number of blanks between columns irrelevant.
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        // An event line has eight words: number, reel, track, cut, then source in and out and
        // record in and out. Title, FCM and note lines fail this test. The cast is needed because
        // isdigit must not be given a negative value, which a byte of UTF-8 text can be where char
        // is signed.
        if (w.size() == 8 && w[0].size() == 3 && std::isdigit(static_cast<unsigned char>(w[0][0])))
            events.push_back({w[4], w[5], w[6], w[7], ""});
        else if (w.size() >= 3 && w[0] == "*" && w[1] == "LOC:" && !events.empty())
            events.back().locator = w[2];
    }
    // A locator line is added to the event above it. An event without one keeps an empty locator,
    // which then differs from the expected time.
    return events;
}

// On the record side the events follow each other from the timeline's first hour in the log's
// order, so that an editor's timeline keeps every entry, the overlapping ones and those logged
// after a later one included.
TEST(EdlRecordSide, LaysTheEventsEndToEndFromTheFirstHour)
{
    // The entries to write and, in the same order, the event that each must become.
    struct Case {
        std::uint32_t standard;
        std::vector<Entry> entries;
        std::vector<EdlEvent> events;
    };
    // Each record in is the record out before it. In the first case 225 frames last 9 s, 125 last
    // 5 s, the empty entry takes no room, and 25 last 1 s, which ends at 01:00:15:00. The entry
    // starting at frame 10 stays third: events are not sorted by source time. In the drop-frame
    // case 1800 frames from 01:00:01;00 end at 01:01:01;02, because minute 61 skips two labels.
    const std::vector<Case> cases = {
        {kPal25,
         {{25, 250, "全景", "场记"}, {75, 200, "同期声", ""}, {10, 10, "", "零长"}, {300, 325, "末尾", ""}},
         {{"00:00:01:00", "00:00:10:00", "01:00:00:00", "01:00:09:00", "01:00:00:00"},
          {"00:00:03:00", "00:00:08:00", "01:00:09:00", "01:00:14:00", "01:00:09:00"},
          {"00:00:00:10", "00:00:00:10", "01:00:14:00", "01:00:14:00", "01:00:14:00"},
          {"00:00:12:00", "00:00:13:00", "01:00:14:00", "01:00:15:00", "01:00:14:00"}}},
        {kNtsc2997Df,
         {{1800, 1830, "a", ""}, {0, 1800, "b", ""}},
         {{"00:01:00;02", "00:01:01;02", "01:00:00;00", "01:00:01;00", "01:00:00;00"},
          {"00:00:00;00", "00:01:00;02", "01:00:01;00", "01:01:01;02", "01:00:01;00"}}},
    };
    for (const Case& c : cases) {
        // Adds the standard to each failure below, which would otherwise not tell which case it
        // came from.
        SCOPED_TRACE(c.standard);
        const ClipLog clip = Clip(c.standard, 90000, c.entries);
        std::string error;
        // Writing reports a failure through the last argument, unlike reading, which carries the
        // error in its result.
        const Exported edl = WriteFormat(*FindExchangeFormat("edl"), clip, {}, error);
        ASSERT_EQ(error, "");
        const std::vector<EdlEvent> events = EdlEvents(edl.text);
        // The loop below uses one index for both lists, so the test has to stop here when their
        // sizes differ.
        ASSERT_EQ(events.size(), c.events.size()) << edl.text;
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].sourceIn, c.events[i].sourceIn) << i;
            EXPECT_EQ(events[i].sourceOut, c.events[i].sourceOut) << i;
            EXPECT_EQ(events[i].recordIn, c.events[i].recordIn) << i;
            EXPECT_EQ(events[i].recordOut, c.events[i].recordOut) << i;
            // The locator is expected at the event's record in, not at its source time, so that it
            // lies on the event in the timeline.
            EXPECT_EQ(events[i].locator, c.events[i].locator) << i;
        }
        // Both EDL forms must bring back the log unchanged, although the record side holds none of
        // the original positions.
        for (const char* format : {"edl", "edl-markers"}) {
            const Exported written = WriteFormat(*FindExchangeFormat(format), clip, {}, error);
            const Imported read = ReadFormat(*FindExchangeFormat(format), clip, written.text);
            ASSERT_EQ(read.error, "") << format;
            // Compared in order and with all texts, so the overlapping entry, the empty one with
            // only a note and those logged out of time order have to survive as they were.
            EXPECT_EQ(read.entries, c.entries) << format;
        }
    }
}

}  // namespace
