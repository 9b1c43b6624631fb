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
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::search {

namespace {

// Past this many ids a phrase's lists are not read: the rows are walked instead.
constexpr std::size_t kMostIdsRead = 50000;
// Past this many candidates, visiting each is slower than walking the rows in order until the
// first hits are found.
constexpr std::size_t kMostCandidates = 4000;

// Past this many bytes a token's lists stand for far more ids than kMostIdsRead (a dense list
// takes a byte or two an id), and are not fetched at all: their size alone is read.
constexpr std::int64_t kMostBytesRead = kMostIdsRead * 16;

// The marked clips come in the first row, with no bucket when none is found. The lists are kept
// out of line and uncompressed, so their size is known without fetching them.
constexpr const char* kBucketSizesSql =
    "SELECT (SELECT string_agg(clip_guid, ' ') FROM search_pending), b.bucket, octet_length(b.postings)"
    " FROM (SELECT 1) AS one LEFT JOIN search_bucket b ON b.bucket = ANY($1::text[])";
constexpr const char* kBucketsSql = "SELECT bucket, postings FROM search_bucket WHERE bucket = ANY($1::text[])";

using BucketSizes = std::map<std::string, std::int64_t, std::less<>>;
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

// A single token whose lists are so long that walking the rows finds the first hits sooner
// than reading them; its needle alone then decides.
bool FarTooManyToRead(const BucketSizes& sizes, const SearchPhrase& phrase)
{
    if (phrase.size() != 1)
        return false;
    std::int64_t bytes = 0;
    for (const std::string& name : TokenPostingBuckets(phrase[0]))
        if (const auto size = sizes.find(name); size != sizes.end())
            bytes += size->second;
    return bytes > kMostBytesRead;
}

std::vector<std::string> BucketNames(const std::vector<const SearchPhrase*>& phrases)
{
    std::vector<std::string> names;
    for (const SearchPhrase* phrase : phrases)
        for (std::string& name : BucketsOf(*phrase))
            names.push_back(std::move(name));
    return names;
}

library::PgParams NamesParam(const std::vector<std::string>& names)
{
    return library::PgParams().AddTextArray(std::vector<std::string_view>(names.begin(), names.end()));
}

}  // namespace

PgSearchCandidates FindPgSearchCandidates(library::PgConnection& db, const SearchQuery& query)
{
    std::vector<const SearchPhrase*> phrases;
    for (const SearchPhrase& phrase : query.phrases)
        phrases.push_back(&phrase);
    const library::PgResult sized = db.Query(kBucketSizesSql, NamesParam(BucketNames(phrases)));
    PgSearchCandidates candidates;
    if (sized.Rows() > 0 && !sized.IsNull(0, 0))
        candidates.marked = Words(sized.Text(0, 0));
    BucketSizes sizes;
    for (int i = 0; i < sized.Rows(); ++i)
        if (!sized.IsNull(i, 1))
            sizes.emplace(sized.Text(i, 1), sized.Int(i, 2));

    // The phrases left out only widen the candidates: every needle is looked for then.
    std::erase_if(phrases, [&](const SearchPhrase* phrase) { return FarTooManyToRead(sizes, *phrase); });
    candidates.many = phrases.empty();
    if (candidates.many)
        return candidates;
    const library::PgResult stored = db.Query(kBucketsSql, NamesParam(BucketNames(phrases)));
    Buckets buckets;
    for (int i = 0; i < stored.Rows(); ++i)
        buckets.emplace(stored.Text(i, 0), stored.BytesView(i, 1));

    std::size_t most = std::numeric_limits<std::size_t>::max();
    for (const SearchPhrase* phrase : phrases)
        most = std::min(most, MostRowsOf(buckets, *phrase));
    candidates.many = most > kMostIdsRead;
    if (candidates.many)
        return candidates;
    for (std::size_t p = 0; p < phrases.size(); ++p) {
        PostingList rows = RowsOf(buckets, *phrases[p]);
        candidates.ids = p == 0 ? std::move(rows) : Intersected(candidates.ids, rows);
    }
    candidates.exact =
        phrases.size() == query.phrases.size() &&
        std::ranges::all_of(phrases, [](const SearchPhrase* phrase) { return PostingListsAreExact(*phrase); });
    candidates.many = candidates.ids.size() > kMostCandidates;
    if (candidates.many)
        candidates.ids.clear();
    return candidates;
}

}  // namespace workstation::search
