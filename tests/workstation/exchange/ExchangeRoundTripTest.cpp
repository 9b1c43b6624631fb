// Every shot-log format written and read back: the entries come back wherever the format keeps
// them, and what the writer reports is exactly what was lost.

#include "ExchangeTestLogs.h"

#include "workstation/exchange/ExchangeFormats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

namespace {

using namespace workstation::exchange;
using namespace exchange_test;

using LossSet = std::multiset<std::pair<LossKind, int>>;

// The searched text must not be empty: an empty one is found at every position, and the loop would
// never end.
std::string Replaced(std::string text, const std::string& what, const std::string& with)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// What one text looks like after a format that holds one line, and what that costs.
std::string Flat(const std::string& text, bool tabs, int entry, LossSet& losses)
{
    // One loss per text, however many line breaks it holds. An entry with breaks in both texts
    // gets the same pair twice, which a plain set would merge into one.
    if (text.find('\n') != std::string::npos)
        losses.insert({LossKind::newlineFlattened, entry});
    if (tabs && text.find('\t') != std::string::npos)
        losses.insert({LossKind::tabFlattened, entry});
    // Each break becomes one space, so two in a row leave two spaces.
    std::string flat = Replaced(text, "\n", " ");
    return tabs ? Replaced(flat, "\t", " ") : flat;
}

std::string NoPipes(const std::string& text, int entry, LossSet& losses)
{
    if (text.find('|') != std::string::npos)
        losses.insert({LossKind::characterReplaced, entry});
    return Replaced(text, "|", "/");
}

// The entries a format gives back, and the losses its writer must report: the format table's
// promises spelt out entry by entry.
std::vector<Entry> Expected(const std::string& format, const std::vector<Entry>& entries, LossSet& losses)
{
    std::vector<Entry> expected;
    int number = 0;
    for (Entry entry : entries) {
        // Counted before any entry is skipped, so the numbers are positions in the source log,
        // from 1: after a dropped second entry the next is still 3.
        ++number;
        const bool subtitles = format == "srt" || format == "vtt";
        // Dropping comes first and skips the rest, so the lost note is not reported as well:
        // {1800, 1801, "", "d"} costs srt one entryDropped and no noteDropped.
        if (subtitles && entry.soundBite.empty()) {
            losses.insert({LossKind::entryDropped, number});
            continue;
        }
        if (format == "edl") {
            entry.soundBite = Flat(entry.soundBite, false, number, losses);
            entry.logNote = Flat(entry.logNote, false, number, losses);
        } else if (format == "edl-markers") {
            entry.logNote = NoPipes(Flat(entry.logNote, false, number, losses), number, losses);
            entry.soundBite = NoPipes(Flat(entry.soundBite, false, number, losses), number, losses);
        } else if (format == "tsv") {
            entry.soundBite = Flat(entry.soundBite, true, number, losses);
            entry.logNote = Flat(entry.logNote, true, number, losses);
        } else if (format == "srt" && !entry.logNote.empty()) {
            losses.insert({LossKind::noteDropped, number});
            entry.logNote.clear();
        }
        // Entries of fcpxml, otio, csv and vtt get here with both texts untouched, line breaks,
        // tabs and pipes included.
        expected.push_back(entry);
    }
    if (format == "vtt") {
        // Cues run in time order; each entry that starts before an earlier cue moves.
        int latest = std::numeric_limits<int>::min();
        // Walks the source entries, because the position in the expected list no longer gives the
        // entry's number once one was dropped.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].soundBite.empty())
                continue;
            // Equal starts do not count, in line with the stable sort below, which keeps their
            // order. In the 29.97 log the sixth entry starts at 0 after one at 17982, so it is
            // reported as 6 and then sorted to the front.
            if (entries[i].in < latest)
                losses.insert({LossKind::reordered, static_cast<int>(i) + 1});
            latest = std::max(latest, entries[i].in);
        }
        std::stable_sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) { return a.in < b.in; });
    }
    return expected;
}

// Leaves out the message, so its wording can change without breaking the comparison.
LossSet Kinds(const std::vector<Loss>& losses)
{
    LossSet kinds;
    for (const Loss& loss : losses)
        kinds.insert({loss.kind, loss.entry});
    return kinds;
}

// The first entry that differs, for a readable failure with 10,000 entries.
void ExpectSameEntries(const std::vector<Entry>& expected, const std::vector<Entry>& actual)
{
    // Guards the indexing below. A failed ASSERT leaves this function but not the test that called
    // it.
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Entry& e = expected[i];
        const Entry& a = actual[i];
        ASSERT_TRUE(e == a) << "entry " << i + 1 << ": expected " << e.in << "-" << e.out << " [" << e.soundBite
                            << "] [" << e.logNote << "], read " << a.in << "-" << a.out << " [" << a.soundBite << "] ["
                            << a.logNote << "]";
    }
}

class RoundTrip : public testing::TestWithParam<std::string> {};

TEST_P(RoundTrip, GivesBackWhatTheFormatKeepsAndReportsTheRest)
{
    const ExchangeFormat* format = FindExchangeFormat(GetParam());
    ASSERT_NE(format, nullptr);
    for (const TestLog& log : RoundTripLogs()) {
        SCOPED_TRACE(log.name);
        for (bool bom : {false, true}) {
            // The byte order mark is tried for the two table formats; the others run once, without
            // it.
            if (bom && format->id != "tsv" && format->id != "csv")
                continue;
            std::string error;
            const Exported exported = WriteFormat(*format, log.clip, {bom}, error);
            ASSERT_EQ(error, "");
            LossSet expectedLosses;
            const std::vector<Entry> expected = Expected(format->id, log.clip.entries, expectedLosses);
            LossSet writerLosses = Kinds(exported.losses);
            // The clip's name crosses some formats as one line; it is no entry.
            std::erase_if(writerLosses, [](const auto& loss) { return loss.second == 0; });
            // Compared as multisets: the order is free, but a loss that is missing, unfounded or
            // reported once too often fails.
            EXPECT_EQ(writerLosses, expectedLosses);

            const Imported imported = ReadFormat(*format, log.clip, exported.text);
            ASSERT_EQ(imported.error, "") << exported.text.substr(0, 2000);
            // The message is built only when the check fails, so front() is not called on an empty
            // list.
            EXPECT_TRUE(imported.losses.empty()) << imported.losses.front().message;
            ExpectSameEntries(expected, imported.entries);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ShotLogFormats, RoundTrip,
                         testing::Values("edl", "edl-markers", "fcpxml", "otio", "srt", "vtt", "tsv", "csv"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // Test names may hold letters, digits and underscores, so edl-markers
                             // becomes edl_markers.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
