#include "workstation/search/PgSearchCandidates.h"

#include "workstation/library/postgres/Postgres.h"
#include "workstation/search/PgSearchText.h"
#include "workstation/search/PostingBucket.h"
#include "workstation/search/SearchQuery.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace workstation::search {

namespace {

// Past this many ids a phrase's lists are not read: the rows are walked instead.
constexpr std::size_t kMostIdsRead = 50000;
// Past this many candidates, visiting each is slower than walking the rows in order until the
// first hits are found.
constexpr std::size_t kMostCandidates = 4000;

// The marked clips come in the first row, with no bucket when none is found.
constexpr const char* kBucketsSql =
    "SELECT (SELECT string_agg(clip_guid, ' ') FROM search_pending), b.bucket, b.postings"
    " FROM (SELECT 1) AS one LEFT JOIN search_bucket b ON b.bucket = ANY($1::text[])";

using Buckets = std::map<std::string, std::span<const std::uint8_t>, std::less<>>;

// Clip GUIDs hold no spaces.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::vector<std::string> BucketsOf(const SearchPhrase& phrase)
{
    if (phrase.size() == 1)
        return TokenPostingBuckets(phrase[0]);
    std::vector<std::string> buckets;
    for (std::size_t i = 0; i + 1 < phrase.size(); ++i)
        buckets.push_back(PairPostingKey(phrase[i], phrase[i + 1]).bucket);
    return buckets;
}

// Calls found with each list the phrase is looked up by: every list of the token's buckets for
// one token, the list of each adjacent pair for more.
template <typename Found>
void ForEachList(const Buckets& buckets, const SearchPhrase& phrase, Found&& found)
{
    if (phrase.size() == 1) {
        for (const std::string& name : TokenPostingBuckets(phrase[0]))
            if (const auto bucket = buckets.find(name); bucket != buckets.end())
                for (PostingBucketReader reader(bucket->second); reader.Next();)
                    found(reader);
        return;
    }
    for (std::size_t i = 0; i + 1 < phrase.size(); ++i) {
        const PostingKey key = PairPostingKey(phrase[i], phrase[i + 1]);
        bool listed = false;
        if (const auto bucket = buckets.find(key.bucket); bucket != buckets.end())
            for (PostingBucketReader reader(bucket->second); reader.Next();)
                if (reader.NextToken() == key.next) {
                    found(reader);
                    listed = true;
                }
        if (!listed)
            found(PostingBucketReader({}));
    }
}

PostingList Intersected(const PostingList& a, const PostingList& b)
{
    PostingList both;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    return both;
}

// How many rows at most hold the phrase.
std::size_t MostRowsOf(const Buckets& buckets, const SearchPhrase& phrase)
{
    std::size_t one = 0, pairs = std::numeric_limits<std::size_t>::max();
    ForEachList(buckets, phrase, [&](const PostingBucketReader& list) {
        one += list.Count();
        pairs = std::min(pairs, list.Count());
    });
    return phrase.size() == 1 ? one : pairs;
}

PostingList RowsOf(const Buckets& buckets, const SearchPhrase& phrase)
{
    PostingList rows;
    bool first = true;
    ForEachList(buckets, phrase, [&](const PostingBucketReader& list) {
        PostingList ids = list.Count() ? list.Ids() : PostingList{};
        if (phrase.size() == 1)  // a token's lists may be thousands: joined in one sort below
            rows.insert(rows.end(), ids.begin(), ids.end());
        else
            rows = first ? std::move(ids) : Intersected(rows, ids);
        first = false;
    });
    if (phrase.size() == 1) {
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    }
    return rows;
}

}  // namespace

PgSearchCandidates FindPgSearchCandidates(library::PgConnection& db, const SearchQuery& query)
{
    std::vector<std::string> names;
    for (const SearchPhrase& phrase : query.phrases)
        for (std::string& name : BucketsOf(phrase))
            names.push_back(std::move(name));
    const library::PgResult stored = db.Query(
        kBucketsSql, library::PgParams().AddTextArray(std::vector<std::string_view>(names.begin(), names.end())));

    PgSearchCandidates candidates;
    if (stored.Rows() > 0 && !stored.IsNull(0, 0))
        candidates.marked = Words(stored.Text(0, 0));
    Buckets buckets;
    for (int i = 0; i < stored.Rows(); ++i)
        if (!stored.IsNull(i, 1))
            buckets.emplace(stored.Text(i, 1), stored.BytesView(i, 2));

    std::size_t most = std::numeric_limits<std::size_t>::max();
    for (const SearchPhrase& phrase : query.phrases)
        most = std::min(most, MostRowsOf(buckets, phrase));
    candidates.many = most > kMostIdsRead;
    if (candidates.many)
        return candidates;
    for (std::size_t p = 0; p < query.phrases.size(); ++p) {
        PostingList rows = RowsOf(buckets, query.phrases[p]);
        candidates.ids = p == 0 ? std::move(rows) : Intersected(candidates.ids, rows);
    }
    candidates.exact = std::ranges::all_of(query.phrases, PostingListsAreExact);
    candidates.many = candidates.ids.size() > kMostCandidates;
    if (candidates.many)
        candidates.ids.clear();
    return candidates;
}

}  // namespace workstation::search
