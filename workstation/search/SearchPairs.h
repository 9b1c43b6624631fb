#pragma once

// Pairs of CJK characters as tokens of the full-text index. Each CJK character is a token of
// its own, so that a query of one character finds it; a query of two or more would then read
// the long lists of each of its characters. So the index also takes, at each character's place,
// the pair it makes with the next token when that is a CJK character too (what separates tokens
// has no place of its own, so a pair stands wherever a phrase of the two would match), and a
// query reads the pairs of its characters instead: "防汛演练" is 防汛 汛演 演练, a few rows each.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace workstation::search {

// Whether the token is one CJK character: the only tokens that pair.
bool IsLoneCjkToken(std::string_view token);

class SearchPairs {
public:
    enum class Mode {
        document,  // every token, each pair at its first character's place
        query,     // pairs in place of runs of characters
    };
    // text, colocated with the token before it, byte range; false stops.
    using Sink = std::function<bool(std::string_view text, bool colocated, int start, int end)>;

    SearchPairs(Mode mode, Sink sink) : m_mode(mode), m_sink(std::move(sink)) {}

    // The tokens of one text, in order; then Finish.
    bool Add(std::string_view text, int start, int end);
    bool Finish();

private:
    struct Held {
        std::string text;
        int start = 0, end = 0;
        bool cjk = false;
        bool paired = false;  // in a query: the pair before it already stands for it
    };

    bool Emit(const Held& token) { return m_sink(token.text, false, token.start, token.end); }

    Mode m_mode;
    Sink m_sink;
    Held m_held;
    bool m_bHolding = false;
};

}  // namespace workstation::search
