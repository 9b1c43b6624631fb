/*
 * Passes tokens to the sink one step late: Add holds the newest back until the next shows whether
 * the two make a pair, and Finish releases the last. A document gets each token and then its pair
 * at the same place, a query the pairs in place of the characters they cover.
 */
#include "workstation/search/SearchPairs.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace workstation::search {

bool IsLoneCjkToken(std::string_view token)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(token.data());
    const auto length = static_cast<std::int32_t>(token.size());
    std::int32_t offset = 0;
    UChar32 c = 0;
    // Moves offset past one character and makes c negative for malformed bytes, so offset reaches
    // length only if nothing follows that character.
    U8_NEXT(bytes, offset, length, c);  // NOLINT(bugprone-inc-dec-in-conditions): ICU's own macro
    if (c < 0 || offset != length)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    switch (uscript_getScript(c, &status)) {
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_HANGUL: return true;
    default: return u_hasBinaryProperty(c, UCHAR_IDEOGRAPHIC);
    }
}

bool SearchPairs::Add(std::string_view text, int start, int end)
{
    Held next{std::string(text), start, end, IsLoneCjkToken(text)};
    bool going = true;
    if (m_bHolding) {
        const bool pairs = m_held.cjk && next.cjk;
        const std::string pair = pairs ? m_held.text + next.text : std::string();
        if (m_mode == Mode::document) {
            going = Emit(m_held) && (!pairs || m_sink(pair, true, m_held.start, next.end));
        } else if (pairs) {
            // A query of the characters A, B, C sends AB and then BC; paired keeps Finish from
            // sending C again on its own.
            going = m_sink(pair, false, m_held.start, next.end);
            next.paired = true;
        } else {
            // What follows needs the character's place, also when a pair stood for it.
            going = Emit(m_held);
        }
    }
    m_held = std::move(next);
    m_bHolding = true;
    return going;
}

bool SearchPairs::Finish()
{
    if (!m_bHolding)
        return true;
    m_bHolding = false;
    return m_mode == Mode::query && m_held.paired ? true : Emit(m_held);
}

}  // namespace workstation::search
