/*
 * Gathers posting changes in memory and writes them to the search_bucket table. Add and Remove
 * both go through Note, which files the row's id under each key of its texts, by bucket and then
 * next token. ApplyTo reads the touched buckets in one query, merges the changes into their lists,
 * and writes back or deletes each bucket whole. It does not clear what was gathered.
 */
#include "workstation/search/PgPostingChanges.h"

#include "workstation/library/postgres/Postgres.h"
#include "workstation/search/PgSearchText.h"
#include "workstation/search/PostingBucket.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::search {

namespace {

// A bulk build writes thousands of buckets; they go to the server in statements of about this
// many bytes.
constexpr std::size_t kBytesPerWrite = 4 << 20;

// The set operations in Changed need ascending input, and an id may be noted more than once under
// one key.
std::vector<std::int64_t> Sorted(std::vector<std::int64_t> ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Removal comes first, so an id both removed and added stays: stored {1,2,3} with {2,3} removed
// and {3,5} added gives {1,3,5}.
PostingList Changed(const PostingList& stored, const std::vector<std::int64_t>& added,
                    const std::vector<std::int64_t>& removed)
{
    PostingList kept, changed;
    std::set_difference(stored.begin(), stored.end(), removed.begin(), removed.end(), std::back_inserter(kept));
    std::set_union(kept.begin(), kept.end(), added.begin(), added.end(), std::back_inserter(changed));
    return changed;
}

void WriteBuckets(library::PgConnection& db, const std::vector<std::string>& names,
                  const std::vector<std::vector<std::uint8_t>>& buckets)
{
    std::size_t from = 0;
    while (from < names.size()) {
        std::vector<std::string_view> batchNames;
        std::vector<std::span<const std::uint8_t>> batchBuckets;
        std::size_t bytes = 0;
        // The size is tested before a bucket is added, so a bucket larger than the limit still
        // goes out and the loop always advances.
        for (; from < names.size() && bytes < kBytesPerWrite; ++from) {
            batchNames.push_back(names[from]);
            batchBuckets.push_back(buckets[from]);
            bytes += buckets[from].size();
        }
        // One statement may not update the same row twice; the names come from map keys, so none
        // repeats.
        db.Query(
            "INSERT INTO search_bucket (bucket, postings) SELECT * FROM unnest($1::text[], $2::bytea[])"
            " ON CONFLICT (bucket) DO UPDATE SET postings = excluded.postings",
            library::PgParams().AddTextArray(batchNames).AddBytesArray(batchBuckets));
    }
}

}  // namespace

void PgPostingChanges::Add(std::int64_t id, std::string_view primaryTokens, std::string_view secondaryTokens)
{
    Note(id, primaryTokens, secondaryTokens, true);
}

void PgPostingChanges::Remove(std::int64_t id, std::string_view primaryTokens, std::string_view secondaryTokens)
{
    Note(id, primaryTokens, secondaryTokens, false);
}

void PgPostingChanges::Note(std::int64_t id, std::string_view primaryTokens, std::string_view secondaryTokens,
                            bool added)
{
    for (PostingKey& key : PostingKeysOf(primaryTokens, secondaryTokens)) {
        // Passes over every part from 0 to m_parts - 1 cover each bucket exactly once. They must
        // run in one process, since std::hash promises equal results only within a single run.
        if (m_parts > 1 && std::hash<std::string>{}(key.bucket) % m_parts != m_part)
            continue;
        Change& change = m_buckets[std::move(key.bucket)][std::move(key.next)];
        (added ? change.added : change.removed).push_back(id);
    }
}

void PgPostingChanges::ApplyTo(library::PgConnection& db) const
{
    if (m_buckets.empty())
        return;
    std::vector<std::string_view> touched;
    for (const auto& bucket : m_buckets)
        touched.push_back(bucket.first);
    const library::PgResult stored =
        db.Query("SELECT bucket, postings FROM search_bucket WHERE bucket = ANY($1::text[])",
                 library::PgParams().AddTextArray(touched));
    std::map<std::string, PostingLists, std::less<>> lists;
    for (int i = 0; i < stored.Rows(); ++i)
        lists[stored.Text(i, 0)] = DecodePostingBucket(stored.BytesView(i, 1));

    std::vector<std::string> written;
    std::vector<std::vector<std::uint8_t>> writtenBuckets;
    std::vector<std::string_view> emptied;
    for (const auto& [name, changes] : m_buckets) {
        // A bucket the table does not hold yet starts here as an empty set of lists.
        PostingLists& bucket = lists[name];
        for (const auto& [next, change] : changes) {
            PostingList changed = Changed(bucket[next], Sorted(change.added), Sorted(change.removed));
            // bucket[next] above creates the list if it was absent, so an empty result must be
            // erased or the bucket would never count as empty.
            if (changed.empty())
                bucket.erase(next);
            else
                bucket[next] = std::move(changed);
        }
        if (bucket.empty()) {
            emptied.push_back(name);
        } else {
            written.push_back(name);
            writtenBuckets.push_back(EncodePostingBucket(bucket));
        }
    }
    WriteBuckets(db, written, writtenBuckets);
    if (!emptied.empty())
        db.Query("DELETE FROM search_bucket WHERE bucket = ANY($1::text[])", library::PgParams().AddTextArray(emptied));
}

}  // namespace workstation::search
