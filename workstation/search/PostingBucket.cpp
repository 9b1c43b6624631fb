/*
 * Turns posting lists into bytes and back. The encoder gathers a list's ids in a side buffer
 * first, because their byte length is written ahead of them; the reader uses that length to step
 * over the ids and decodes them only in Ids(). DecodePostingBucket is a loop over that reader, so
 * both ways of reading share the same checks. The reader holds views into the caller's bytes,
 * which must outlive it and the tokens it returns.
 */
#include "workstation/search/PostingBucket.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace workstation::search {

namespace {

[[noreturn]] void Damaged()
{
    throw std::runtime_error("a bucket of the search index is damaged");
}

// Seven bits go out at a time, lowest first, with the top bit set on every byte but the last: 300
// becomes AC 02.
void PutNumber(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

std::uint64_t TakeNumber(std::span<const std::uint8_t> bytes, std::size_t& at)
{
    std::uint64_t value = 0;
    // Shifts from 0 to 63 allow ten bytes; a number whose tenth byte still has its top bit set is
    // damaged.
    for (int shift = 0; shift < 64; shift += 7) {
        if (at >= bytes.size())
            Damaged();
        const std::uint8_t byte = bytes[at++];
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return value;
    }
    Damaged();
}

std::span<const std::uint8_t> TakeBytes(std::span<const std::uint8_t> bytes, std::size_t& at)
{
    const std::uint64_t length = TakeNumber(bytes, at);
    // Compared with what is left and not as at + length, which a huge length could overflow.
    if (length > bytes.size() - at)
        Damaged();
    const auto taken = bytes.subspan(at, static_cast<std::size_t>(length));
    at += taken.size();
    return taken;
}

}  // namespace

std::vector<std::uint8_t> EncodePostingBucket(const PostingLists& lists)
{
    std::vector<std::uint8_t> out, ids;
    for (const auto& [next, list] : lists) {
        if (list.empty())
            continue;
        ids.clear();
        std::int64_t previous = 0;
        for (const std::int64_t id : list) {
            // Ids 5, 9 and 12 are written as 5, 4 and 3, which keeps most numbers short when ids
            // lie close together.
            PutNumber(ids, static_cast<std::uint64_t>(id - previous));
            previous = id;
        }
        PutNumber(out, next.size());
        out.insert(out.end(), next.begin(), next.end());
        PutNumber(out, list.size());
        PutNumber(out, ids.size());
        out.insert(out.end(), ids.begin(), ids.end());
    }
    return out;
}

PostingLists DecodePostingBucket(std::span<const std::uint8_t> bytes)
{
    PostingLists lists;
    PostingBucketReader reader(bytes);
    while (reader.Next())
        lists.emplace(std::string(reader.NextToken()), reader.Ids());
    return lists;
}

bool PostingBucketReader::Next()
{
    if (m_at == m_bytes.size())
        return false;
    const auto next = TakeBytes(m_bytes, m_at);
    m_next = {reinterpret_cast<const char*>(next.data()), next.size()};
    const std::uint64_t count = TakeNumber(m_bytes, m_at);
    m_ids = TakeBytes(m_bytes, m_at);
    // Each id takes one byte at least.
    if (count == 0 || count > m_ids.size())
        Damaged();
    m_count = static_cast<std::size_t>(count);
    return true;
}

PostingList PostingBucketReader::Ids() const
{
    PostingList ids;
    ids.reserve(m_count);
    std::size_t at = 0;
    std::int64_t id = 0;
    while (at < m_ids.size()) {
        id += static_cast<std::int64_t>(TakeNumber(m_ids, at));
        ids.push_back(id);
    }
    // Next() can only bound the count by the byte length; the exact number is known once the ids
    // are decoded.
    if (ids.size() != m_count)
        Damaged();
    return ids;
}

}  // namespace workstation::search
