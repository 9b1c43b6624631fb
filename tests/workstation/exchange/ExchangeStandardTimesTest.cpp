// The times every export writes for a marked passage, for a clip of each frame-rate family:
// marked frames in, each format's own timecode, milliseconds, rational seconds or frame count
// out, and the same frames read back from every format that is read. The passage crosses the
// first minute, where the drop-frame families leave labels out, and for those families a second
// one starts on the tenth minute, which keeps its labels.
//
// The table is data: what each format writes is found by the fields below (a pattern's first
// group, or a JSON pointer), and each case lists the texts it must find, format by format.

#include "ExchangeTestLogs.h"

#include "workstation/exchange/ExchangeFormats.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace workstation::exchange;
using namespace exchange_test;

// Used by the 30 and 50 cases of this table; the other standards come from the shared header.
constexpr std::uint32_t kNtsc30 = 0x00000004;
constexpr std::uint32_t kPal50 = 0x00000400;

// One time a format writes: by a pattern whose first group holds it, or by a JSON pointer.
struct TimeField {
    // Labels the field in a failure message and plays no part in the search.
    std::string name;
    // One of pattern and pointer stays empty; Found takes the pointer whenever it is set.
    std::string pattern;
    std::string pointer;
};

// The pattern needs at least one group, since Found returns the first.
TimeField Pattern(std::string name, std::string pattern)
{
    return {std::move(name), std::move(pattern), {}};
}
TimeField Pointer(std::string name, std::string pointer)
{
    return {std::move(name), {}, std::move(pointer)};
}

// The first entry's times (and the clip's frame counting where the format names it).
const std::map<std::string, std::vector<TimeField>>& FieldsByFormat()
{
    // Matches a line that opens with a three-digit event number, then three more columns and the
    // space after them, so that the source in comes next. Source out, record in and record out
    // follow, and a pattern reaches its column by skipping those before it: record out skips
    // three.
    static const std::string event = R"(\n\d{3}\s+\S+\s+\S+\s+\S+\s+)";
    // The order of the fields matters: the texts in Cases are matched to them by position.
    // Patterns in which a closing bracket is followed by a quote need the re delimiter, because
    // that pair would end a plain raw string early. The tsv and csv patterns begin with a line
    // break, which keeps them off the first line of the table.
    static const std::map<std::string, std::vector<TimeField>> fields = {
        {"edl",
         {Pattern("counting", R"(FCM: ([A-Z -]+))"), Pattern("source in", event + R"((\S+))"),
          Pattern("source out", event + R"(\S+\s+(\S+))"),
          Pattern("record out", event + R"(\S+\s+\S+\s+\S+\s+(\S+))")}},
        {"edl-markers",
         {Pattern("counting", R"(FCM: ([A-Z -]+))"), Pattern("source in", event + R"((\S+))"),
          Pattern("source out", event + R"(\S+\s+(\S+))"), Pattern("duration", R"(\|D:(\d+))")}},
        {"fcpxml",
         {Pattern("frame", R"re(frameDuration="([^"]+)")re"), Pattern("counting", R"re(tcFormat="([^"]+)")re"),
          Pattern("start", R"re(<marker start="([^"]+)")re"),
          Pattern("duration", R"re(<marker start="[^"]+" duration="([^"]+)")re")}},
        {"otio",
         {Pointer("rate", "/metadata/tgedit/rate"), Pointer("start", "/markers/0/marked_range/start_time/value"),
          Pointer("duration", "/markers/0/marked_range/duration/value")}},
        {"srt", {Pattern("start", R"((\S+) --> )"), Pattern("end", R"( --> (\S+))")}},
        {"vtt", {Pattern("start", R"((\S+) --> )"), Pattern("end", R"( --> (\S+))")}},
        {"tsv",
         {Pattern("in", R"(\n[^\t\n]*\t[^\t\n]*\t([^\t\n]+))"),
          Pattern("out", R"(\n[^\t\n]*\t[^\t\n]*\t[^\t\n]+\t([^\t\n]+))"),
          Pattern("duration", R"(\n[^\t\n]*\t[^\t\n]*\t[^\t\n]+\t[^\t\n]+\t([^\t\n]+))")}},
        {"csv",
         {Pattern("in", R"(\n[^,\n]*,[^,\n]*,([^,\n]+))"), Pattern("out", R"(\n[^,\n]*,[^,\n]*,[^,\n]+,([^,\n]+))"),
          Pattern("duration", R"(\n[^,\n]*,[^,\n]*,[^,\n]+,[^,\n]+,([^,\r\n]+))")}},
        {"newsml",
         {Pattern("start", R"re(<timeDelim start="([^"]+)")re"), Pattern("end", R"re(<timeDelim [^>]*end="([^"]+)")re"),
          Pattern("unit", R"re(<timeDelim [^>]*timeunit="([^"]+)")re")}},
        {"ninjs", {Pointer("in", "/associations/part1/altids/in"), Pointer("out", "/associations/part1/altids/out")}},
    };
    return fields;
}

// A missing value comes back as a text that names the pointer or pattern, so the comparison fails
// with the reason in it.
std::string Found(const std::string& text, const TimeField& field)
{
    if (!field.pointer.empty()) {
        // The false turns a parse error into a discarded value instead of an exception.
        const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
        const nlohmann::json::json_pointer pointer(field.pointer);
        // Has to come before at(), which throws when the pointer leads nowhere.
        if (document.is_discarded() || !document.contains(pointer))
            return "(no " + field.pointer + ")";
        const nlohmann::json& value = document.at(pointer);
        // dump() would put quotes round a string. For a number it also shows the type: a
        // floating-point value gives 1499.0 and an integer 1499, so the otio cases hold the writer
        // to floating point as well.
        return value.is_string() ? value.get<std::string>() : value.dump();
    }
    std::smatch match;
    // Finds the leftmost match, which is why the fields describe the first entry of the text.
    if (!std::regex_search(text, match, std::regex(field.pattern)))
        return "(no match of " + field.pattern + ")";
    return match[1];
}

struct Case {
    std::string family;
    std::uint32_t standard;
    // The passage runs from in up to but not including out: 1499 to 1502 is the three frames 1499,
    // 1500 and 1501.
    int in;
    int out;
    // The texts stand in the order of the fields in FieldsByFormat; a missing format or a
    // different number of texts fails the test.
    std::map<std::string, std::vector<std::string>> expected;  // format: its fields' texts
};

const std::vector<Case>& Cases()
{
    // Milliseconds and fractions follow real time, not the label. Frame 1799 at 30000/1001 starts
    // at 1799 * 1001 / 30000 = 60.0266 s, so srt has 00:01:00,027 although the label still shows
    // 59 seconds. Fractions are in lowest terms: three frames are 3003/30000 = 1001/10000 s, and
    // at 24 they are 3/24 = 1/8 s. The edl record out is one hour plus the three frames of the
    // passage.
    static const std::vector<Case> cases = {
        {"25",
         kPal25,
         1499,
         1502,
         {{"edl", {"NON-DROP FRAME", "00:00:59:24", "00:01:00:02", "01:00:00:03"}},
          {"edl-markers", {"NON-DROP FRAME", "00:00:59:24", "00:01:00:02", "3"}},
          {"fcpxml", {"1/25s", "NDF", "1499/25s", "3/25s"}},
          {"otio", {"25", "1499.0", "3.0"}},
          {"srt", {"00:00:59,960", "00:01:00,080"}},
          {"vtt", {"00:00:59.960", "00:01:00.080"}},
          {"tsv", {"00:00:59:24", "00:01:00:02", "00:00:00:03"}},
          {"csv", {"00:00:59:24", "00:01:00:02", "00:00:00:03"}},
          {"newsml", {"00:00:59:24", "00:01:00:02", "timeCode"}},
          {"ninjs", {"00:00:59:24", "00:01:00:02"}}}},
        {"29.97 drop-frame",
         kNtsc2997Df,
         1799,
         1802,
         {{"edl", {"DROP FRAME", "00:00:59;29", "00:01:00;04", "01:00:00;03"}},
          {"edl-markers", {"DROP FRAME", "00:00:59;29", "00:01:00;04", "3"}},
          {"fcpxml", {"1001/30000s", "DF", "1800799/30000s", "1001/10000s"}},
          {"otio", {"30000/1001", "1799.0", "3.0"}},
          {"srt", {"00:01:00,027", "00:01:00,127"}},
          {"vtt", {"00:01:00.027", "00:01:00.127"}},
          {"tsv", {"00:00:59;29", "00:01:00;04", "00:00:00;03"}},
          {"csv", {"00:00:59;29", "00:01:00;04", "00:00:00;03"}},
          {"newsml", {"00:00:59;29", "00:01:00;04", "timeCodeDropFrame"}},
          {"ninjs", {"00:00:59;29", "00:01:00;04"}}}},
        // The tenth minute's label starts at 599999.4 ms of real time; the out's 600099.5 ms
        // rounds up.
        {"29.97 drop-frame, tenth minute",
         kNtsc2997Df,
         17982,
         17985,
         {{"edl", {"DROP FRAME", "00:10:00;00", "00:10:00;03", "01:00:00;03"}},
          {"edl-markers", {"DROP FRAME", "00:10:00;00", "00:10:00;03", "3"}},
          {"fcpxml", {"1001/30000s", "DF", "2999997/5000s", "1001/10000s"}},
          {"otio", {"30000/1001", "17982.0", "3.0"}},
          {"srt", {"00:09:59,999", "00:10:00,100"}},
          {"vtt", {"00:09:59.999", "00:10:00.100"}},
          {"tsv", {"00:10:00;00", "00:10:00;03", "00:00:00;03"}},
          {"csv", {"00:10:00;00", "00:10:00;03", "00:00:00;03"}},
          {"newsml", {"00:10:00;00", "00:10:00;03", "timeCodeDropFrame"}},
          {"ninjs", {"00:10:00;00", "00:10:00;03"}}}},
        {"30",
         kNtsc30,
         1799,
         1802,
         {{"edl", {"NON-DROP FRAME", "00:00:59:29", "00:01:00:02", "01:00:00:03"}},
          {"edl-markers", {"NON-DROP FRAME", "00:00:59:29", "00:01:00:02", "3"}},
          {"fcpxml", {"1/30s", "NDF", "1799/30s", "1/10s"}},
          {"otio", {"30", "1799.0", "3.0"}},
          {"srt", {"00:00:59,967", "00:01:00,067"}},
          {"vtt", {"00:00:59.967", "00:01:00.067"}},
          {"tsv", {"00:00:59:29", "00:01:00:02", "00:00:00:03"}},
          {"csv", {"00:00:59:29", "00:01:00:02", "00:00:00:03"}},
          {"newsml", {"00:00:59:29", "00:01:00:02", "timeCode"}},
          {"ninjs", {"00:00:59:29", "00:01:00:02"}}}},
        {"24",
         kFilm24,
         1439,
         1442,
         {{"edl", {"NON-DROP FRAME", "00:00:59:23", "00:01:00:02", "01:00:00:03"}},
          {"edl-markers", {"NON-DROP FRAME", "00:00:59:23", "00:01:00:02", "3"}},
          {"fcpxml", {"1/24s", "NDF", "1439/24s", "1/8s"}},
          {"otio", {"24", "1439.0", "3.0"}},
          {"srt", {"00:00:59,958", "00:01:00,083"}},
          {"vtt", {"00:00:59.958", "00:01:00.083"}},
          {"tsv", {"00:00:59:23", "00:01:00:02", "00:00:00:03"}},
          {"csv", {"00:00:59:23", "00:01:00:02", "00:00:00:03"}},
          {"newsml", {"00:00:59:23", "00:01:00:02", "timeCode"}},
          {"ninjs", {"00:00:59:23", "00:01:00:02"}}}},
        {"50",
         kPal50,
         2999,
         3002,
         {{"edl", {"NON-DROP FRAME", "00:00:59:49", "00:01:00:02", "01:00:00:03"}},
          {"edl-markers", {"NON-DROP FRAME", "00:00:59:49", "00:01:00:02", "3"}},
          {"fcpxml", {"1/50s", "NDF", "2999/50s", "3/50s"}},
          {"otio", {"50", "2999.0", "3.0"}},
          {"srt", {"00:00:59,980", "00:01:00,040"}},
          {"vtt", {"00:00:59.980", "00:01:00.040"}},
          {"tsv", {"00:00:59:49", "00:01:00:02", "00:00:00:03"}},
          {"csv", {"00:00:59:49", "00:01:00:02", "00:00:00:03"}},
          {"newsml", {"00:00:59:49", "00:01:00:02", "timeCode"}},
          {"ninjs", {"00:00:59:49", "00:01:00:02"}}}},
        {"59.94 drop-frame",
         kNtsc5994Df,
         3599,
         3602,
         {{"edl", {"DROP FRAME", "00:00:59;59", "00:01:00;06", "01:00:00;03"}},
          {"edl-markers", {"DROP FRAME", "00:00:59;59", "00:01:00;06", "3"}},
          {"fcpxml", {"1001/60000s", "DF", "3602599/60000s", "1001/20000s"}},
          {"otio", {"60000/1001", "3599.0", "3.0"}},
          {"srt", {"00:01:00,043", "00:01:00,093"}},
          {"vtt", {"00:01:00.043", "00:01:00.093"}},
          {"tsv", {"00:00:59;59", "00:01:00;06", "00:00:00;03"}},
          {"csv", {"00:00:59;59", "00:01:00;06", "00:00:00;03"}},
          {"newsml", {"00:00:59;59", "00:01:00;06", "timeCodeDropFrame"}},
          {"ninjs", {"00:00:59;59", "00:01:00;06"}}}},
        {"59.94 drop-frame, tenth minute",
         kNtsc5994Df,
         35964,
         35967,
         {{"edl", {"DROP FRAME", "00:10:00;00", "00:10:00;03", "01:00:00;03"}},
          {"edl-markers", {"DROP FRAME", "00:10:00;00", "00:10:00;03", "3"}},
          {"fcpxml", {"1001/60000s", "DF", "2999997/5000s", "1001/20000s"}},
          {"otio", {"60000/1001", "35964.0", "3.0"}},
          {"srt", {"00:09:59,999", "00:10:00,049"}},
          {"vtt", {"00:09:59.999", "00:10:00.049"}},
          {"tsv", {"00:10:00;00", "00:10:00;03", "00:00:00;03"}},
          {"csv", {"00:10:00;00", "00:10:00;03", "00:00:00;03"}},
          {"newsml", {"00:10:00;00", "00:10:00;03", "timeCodeDropFrame"}},
          {"ninjs", {"00:10:00;00", "00:10:00;03"}}}},
    };
    return cases;
}

ClipLog MarkedClip(const Case& c)
{
    // The length is 216000 frames, well beyond the latest out of the cases, 35967. The sound bite
    // must not be empty, or srt and vtt would drop the entry and have no times to find.
    ClipLog clip = Clip(c.standard, 60 * 60 * 60, {{c.in, c.out, "同期声", "场记"}});
    // The story has to exist before its title can be set through it.
    clip.story = StoryCopy{};
    clip.story->title = "标题";
    return clip;
}

TEST(ExchangeStandardTimes, EveryFormatWritesTheMarkedFramesOfEachFamily)
{
    for (const Case& c : Cases()) {
        const ClipLog clip = MarkedClip(c);
        // Walks the program's own format list, so a format added there fails here until
        // FieldsByFormat and the cases know it.
        for (const ExchangeFormat& format : ExchangeFormats()) {
            SCOPED_TRACE(c.family + ", " + format.id);
            const auto fields = FieldsByFormat().find(format.id);
            ASSERT_NE(fields, FieldsByFormat().end()) << "the table has no fields for this format";
            const auto expected = c.expected.find(format.id);
            ASSERT_NE(expected, c.expected.end()) << "the case has no times for this format";
            // The loop below uses one index for both lists.
            ASSERT_EQ(fields->second.size(), expected->second.size());

            std::string error;
            const Exported exported = WriteFormat(format, clip, {}, error);
            ASSERT_EQ(error, "");
            // The checks inside are EXPECT, so one run shows all the wrong fields of a format.
            for (std::size_t i = 0; i < fields->second.size(); ++i)
                EXPECT_EQ(Found(exported.text, fields->second[i]), expected->second[i])
                    << fields->second[i].name << " in\n"
                    << exported.text;
        }
    }
}

TEST(ExchangeStandardTimes, EveryReadFormatGivesBackTheMarkedFrames)
{
    for (const Case& c : Cases()) {
        const ClipLog clip = MarkedClip(c);
        for (const ExchangeFormat& format : ExchangeFormats()) {
            if (!format.readable)
                continue;
            SCOPED_TRACE(c.family + ", " + format.id);
            std::string error;
            const Exported exported = WriteFormat(format, clip, {}, error);
            ASSERT_EQ(error, "");
            // The millisecond formats ask the most of the reader: 00:09:59,999 is 599999 * 30 /
            // 1001 = 17981.99 frames at 29.97 and has to become 17982, where cutting off the
            // fraction would give 17981.
            const Imported imported = ReadFormat(format, clip, exported.text);
            ASSERT_TRUE(imported.Ok()) << imported.error;
            // Guards the index 0 below, and catches a passage that is lost or read twice.
            ASSERT_EQ(imported.entries.size(), 1u);
            EXPECT_EQ(imported.entries[0].in, c.in);
            EXPECT_EQ(imported.entries[0].out, c.out);
            // Covers the losses of reading alone. What the writer could not keep, such as the note
            // in srt, is in exported.losses and is not checked here.
            EXPECT_TRUE(imported.losses.empty())
                << LossKindName(imported.losses[0].kind) << ": " << imported.losses[0].message;
        }
    }
}

}  // namespace
