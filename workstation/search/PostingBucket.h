#pragma once

// The stored form of a bucket of posting lists. A bucket holds the lists of the keys that share
// it, each key being the token that comes next, and each list the ascending ids of the rows the
// key is in. Per list, as unsigned LEB128 numbers: the next token's byte length and then its
// bytes, how many ids there are, the byte length of the ids, and the ids, each as its difference
// from the one before (the first from zero). The lists come in the order of their next tokens.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace workstation::search {

using PostingList = std::vector<std::int64_t>;
using PostingLists = std::map<std::string, PostingList, std::less<>>;

// Empty lists are left out.
std::vector<std::uint8_t> EncodePostingBucket(const PostingLists& lists);

// Throws std::runtime_error for bytes that are not a bucket.
PostingLists DecodePostingBucket(std::span<const std::uint8_t> bytes);

// Walks a bucket's lists, reading the ids only of those asked for.
class PostingBucketReader {
public:
    explicit PostingBucketReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    // Moves to the next list; false after the last. Throws std::runtime_error for damaged bytes.
    bool Next();
    std::string_view NextToken() const { return m_next; }
    std::size_t Count() const { return m_count; }
    PostingList Ids() const;

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
    std::string_view m_next;
    std::size_t m_count = 0;
    std::span<const std::uint8_t> m_ids;
};

}  // namespace workstation::search
