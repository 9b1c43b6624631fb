/*
 * Makes index rows from a clip's log and story, plans how stored rows become the wanted ones, and
 * turns rows that a search found into an ordered, limited and marked list of hits.
 * ChangedSearchRowsOf builds its rows through SearchRowsOf, so a save and a full reading of a clip
 * give rows of the same shape. Rows are matched by their content and not by entry number, which
 * lets an entry move without its text being indexed again.
 */
#include "workstation/search/SearchRows.h"

#include "workstation/library/ClipDocuments.h"
#include "workstation/library/ClipWriteObserver.h"
#include "workstation/library/DemoClips.h"
#include "workstation/library/LibraryStore.h"
#include "workstation/search/SearchIndex.h"
#include "workstation/search/SearchQuery.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace workstation::search {

namespace {

// Dates, codes and statuses are left out.
const char* const kStoryFields[] = {"strTongGaoTitle", "strTongGaoID",    "strWhere",      "strWhat",   "strWhy",
                                    "strWho",          "strBelongColumn", "strBelongUser", "strEditor", "strReporter"};

// Covers the same fields as SameText, leaving out id and entry. The two must change together: if
// the hash took in a field that SameText ignores, rows of equal text would no longer meet in
// PlanSearchRowChanges.
std::size_t TextHash(const SearchRow& row)
{
    std::size_t hash = std::hash<int>()(row.in) ^ (std::hash<int>()(row.out) << 1);
    for (const std::string* text : {&row.field, &row.inText, &row.outText, &row.primary, &row.secondary})
        hash = hash * 1000003 ^ std::hash<std::string>()(*text);
    return hash;
}

}  // namespace

std::vector<SearchRow> SearchRowsOf(library::ClipDocuments&& documents)
{
    std::vector<SearchRow> rows;
    rows.reserve(documents.log.size());
    for (size_t i = 0; i < documents.log.size(); ++i) {
        library::LogLine& line = documents.log[i];
        // An entry without texts makes no row but still counts: if the second of three is empty,
        // the rows are numbered 1 and 3.
        if (!line.soundBite.empty() || !line.logNote.empty())
            rows.push_back({0, static_cast<int>(i + 1), "", line.inFrames, line.outFrames, std::move(line.inText),
                            std::move(line.outText), std::move(line.soundBite), std::move(line.logNote)});
    }
    if (!documents.tongGaoReadable)
        return rows;
    const auto fields = library::TongGaoFieldTexts(documents.tongGao);
    // Story rows come in the order of kStoryFields, whatever the document's own order, with their
    // text in primary and no timecodes.
    for (const char* wanted : kStoryFields) {
        for (const auto& [name, text] : fields)
            if (name == wanted && !text.empty())
                rows.push_back({0, 0, name, 0, 0, "", "", text, ""});
    }
    return rows;
}

ChangedSearchRows ChangedSearchRowsOf(const library::ClipWrite& write)
{
    ChangedSearchRows rows;
    library::ClipAttributes attributes;
    for (const std::string& key : write.changedKeys) {
        const bool isLog = key == library::kLogAttributeKey;
        if (!isLog && key != library::kBasicInfoAttributeKey)
            continue;
        (isLog ? rows.log : rows.story) = true;
        if (const std::u16string* value = write.valueOf(key))
            attributes[key] = *value;
    }
    if (rows.log || rows.story)
        rows.wanted = SearchRowsOf(library::ReadClipDocuments(attributes, write.videoStandard));
    return rows;
}

SearchRowChanges PlanSearchRowChanges(const std::vector<SearchRow>& wanted, const std::vector<SearchRow>& stored)
{
    // A multimap, since several entries may hold the same text. The hash only finds candidates;
    // SameText decides.
    std::unordered_multimap<std::size_t, std::size_t> unclaimed;  // text hash -> index into stored
    unclaimed.reserve(stored.size());
    for (std::size_t k = 0; k < stored.size(); ++k)
        unclaimed.emplace(TextHash(stored[k]), k);
    SearchRowChanges changes;
    for (const SearchRow& row : wanted) {
        auto [first, last] = unclaimed.equal_range(TextHash(row));
        while (first != last && !stored[first->second].SameText(row))
            ++first;
        if (first == last) {
            // Points into wanted, so the caller must keep that vector alive and unchanged while it
            // uses the plan.
            changes.added.push_back(&row);
            continue;
        }
        const SearchRow& kept = stored[first->second];
        // If stored entries 1, 2, 3 hold A, B, C and A is deleted, B and C are renumbered to 1 and
        // 2, A's row is removed and nothing is added.
        if (kept.entry != row.entry)
            changes.renumbered.emplace_back(kept.id, row.entry);
        // A stored row serves one wanted row; a second entry with the same text needs another
        // stored row or is added.
        unclaimed.erase(first);
    }
    for (const auto& [hash, k] : unclaimed)
        changes.removed.push_back(stored[k].id);
    return changes;
}

namespace {

// Adds the row's texts that hold a match of the query to the hit, with the matches marked.
void AddMarkedTexts(SearchHit& hit, const std::string& field, const std::string& primary, const std::string& secondary,
                    const SearchQuery& query)
{
    // The entry number tells the two kinds of row apart: a log entry has two texts under fixed
    // names, a story field one text under its own name.
    const bool isLogEntry = hit.entry > 0;
    const std::pair<std::string, const std::string*> texts[] = {
        {isLogEntry ? "soundBite" : field, &primary},
        {"logNote", isLogEntry ? &secondary : nullptr},
    };
    for (const auto& [name, text] : texts) {
        if (!text)
            continue;
        auto marks = MarkSearchMatches(*text, query);
        if (!marks.empty())
            hit.texts.push_back({name, *text, std::move(marks)});
    }
}

}  // namespace

SearchResults FirstHitsInLibraryOrder(std::vector<PlacedHit> first, std::vector<PlacedHit> second, std::size_t limit,
                                      const SearchQuery& query)
{
    // Both lists must already be sorted by place, or the merge gives no library order.
    std::vector<PlacedHit> all;
    all.reserve(first.size() + second.size());
    std::merge(std::make_move_iterator(first.begin()), std::make_move_iterator(first.end()),
               std::make_move_iterator(second.begin()), std::make_move_iterator(second.end()), std::back_inserter(all));
    SearchResults results;
    // Judged before the cut: with a limit of 50, lists of 30 and 25 hits are truncated and the
    // first 50 stay.
    results.truncated = all.size() > limit;
    all.resize(std::min(all.size(), limit));
    // Marking tokenizes each text again, so it waits until the hits past the limit are gone.
    for (PlacedHit& placed : all) {
        AddMarkedTexts(placed.hit, placed.field, placed.primary, placed.secondary, query);
        results.hits.push_back(std::move(placed.hit));
    }
    return results;
}

}  // namespace workstation::search
