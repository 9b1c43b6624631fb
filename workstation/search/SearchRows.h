#pragma once

// The index's own copy of a clip's logged text, the same on every store: one row per log entry
// that holds a soundbite or a note, one per story field a user would look for words in; and a
// hit made from such a row with the query's matches marked.

#include "workstation/library/ClipDocuments.h"
#include "workstation/library/ClipWriteObserver.h"
#include "workstation/search/SearchIndex.h"
#include "workstation/search/SearchQuery.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace workstation::search {

// A log entry (number from 1, field empty) or a story field (number 0).
struct SearchRow {
    std::int64_t id = 0;
    int entry = 0;
    std::string field;
    int in = 0;
    int out = 0;
    std::string inText, outText, primary, secondary;

    bool SameText(const SearchRow& other) const
    {
        return field == other.field && in == other.in && out == other.out && inText == other.inText &&
               outText == other.outText && primary == other.primary && secondary == other.secondary;
    }
};

// The log's texts are moved out of the documents.
std::vector<SearchRow> SearchRowsOf(library::ClipDocuments&& documents);

// The documents a write changed (the log, the story) and the rows they now make, from the values
// written.
struct ChangedSearchRows {
    bool log = false;
    bool story = false;
    std::vector<SearchRow> wanted;
};

ChangedSearchRows ChangedSearchRowsOf(const library::ClipWrite& write);

// What brings a clip's stored rows to the wanted ones while touching only what changed: a save
// usually changes one entry of many, and every row written costs the index work. An entry that
// only moved (one before it was deleted) keeps its row under its new number.
struct SearchRowChanges {
    std::vector<std::pair<std::int64_t, int>> renumbered;  // a stored row's id and its new number
    std::vector<std::int64_t> removed;                     // stored rows' ids
    std::vector<const SearchRow*> added;                   // wanted rows, pointing into wanted
};

SearchRowChanges PlanSearchRowChanges(const std::vector<SearchRow>& wanted, const std::vector<SearchRow>& stored);

// A hit as a store read it, its texts not marked yet, with its place in library order: its
// clip's, the story after the log's entries, the entry's number, the row's order in its clip.
struct PlacedHit {
    std::tuple<std::int64_t, bool, int, std::int64_t> place;
    SearchHit hit;
    std::string field, primary, secondary;

    bool operator<(const PlacedHit& other) const { return place < other.place; }
};

// The first limit hits of two lists, each in library order, with the query's matches marked in
// the texts that hold one.
SearchResults FirstHitsInLibraryOrder(std::vector<PlacedHit> first, std::vector<PlacedHit> second, std::size_t limit,
                                      const SearchQuery& query);

}  // namespace workstation::search
