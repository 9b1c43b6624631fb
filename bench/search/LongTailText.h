#pragma once
// Long-tailed log text for the search benchmarks: characters drawn from the whole CJK block
// (U+4E00-U+9FA5) by a Zipf law, with English words among them, and clips of four log entries
// and a story title written in it. One generator for the process, seeded the same every run.

#include "tests/workstation/search/LoggedClips.h"
#include "workstation/library/LibraryStore.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace workstation::bench {

constexpr char16_t kFirstHan = 0x4E00;
constexpr int kHanCount = 0x9FA5 - 0x4E00 + 1;
constexpr const char16_t* kEnglish[] = {u"police",  u"flood",    u"mayor",    u"river",   u"school",   u"market",
                                        u"storm",   u"bridge",   u"hospital", u"council", u"election", u"traffic",
                                        u"weather", u"festival", u"harbour",  u"station"};

// Characters by a Zipf law over their rank; the rank-to-character map is shuffled once, so that
// the common characters are spread over the block.
class LongTailText {
public:
    LongTailText() : m_random(20270104)
    {
        std::vector<double> weights(kHanCount);
        for (int rank = 0; rank < kHanCount; ++rank)
            weights[rank] = 1.0 / (rank + 1);
        m_rank = std::discrete_distribution<int>(weights.begin(), weights.end());
        for (int i = 0; i < kHanCount; ++i)
            m_byRank.push_back(static_cast<char16_t>(kFirstHan + i));
        std::shuffle(m_byRank.begin(), m_byRank.end(), m_random);
    }

    std::u16string Characters(int count)
    {
        std::u16string text;
        for (int i = 0; i < count; ++i) {
            if (m_random() % 12 == 0) {
                text += u' ';
                text += kEnglish[m_random() % std::size(kEnglish)];
                text += u' ';
            } else {
                text += m_byRank[static_cast<std::size_t>(m_rank(m_random))];
            }
        }
        return text;
    }

    std::string ByRank(std::initializer_list<int> ranks) const
    {
        std::u16string text;
        for (int rank : ranks)
            text += m_byRank[static_cast<std::size_t>(rank)];
        return ToUtf8(text);
    }

private:
    static std::string ToUtf8(const std::u16string& text)
    {
        std::string out;
        for (char16_t c : text) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        return out;
    }

    std::mt19937 m_random;
    std::discrete_distribution<int> m_rank;
    std::vector<char16_t> m_byRank;
};

inline LongTailText& Text()
{
    static LongTailText text;
    return text;
}

inline std::vector<library::ClipRecord> LongTailClips(int clips)
{
    std::vector<library::ClipRecord> records;
    records.reserve(static_cast<std::size_t>(clips));
    for (int c = 0; c < clips; ++c) {
        std::vector<testing::LoggedEntry> entries;
        for (unsigned e = 0; e < 4; ++e)
            entries.push_back({e * 250, e * 250 + 200, Text().Characters(16), Text().Characters(8)});
        TongGaoData story;
        story.strTongGaoTitle = Text().Characters(10);
        records.push_back(testing::LoggedClip("clip " + std::to_string(c), entries, &story));
    }
    return records;
}

}  // namespace workstation::bench
