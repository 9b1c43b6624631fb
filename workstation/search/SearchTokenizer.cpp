#include "workstation/search/SearchTokenizer.h"

#include "workstation/library/sqlite/Sqlite.h"
#include "workstation/search/SearchPairs.h"

#include <sqlite3.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace workstation::search {

namespace {

const icu::Normalizer2& FoldingNormalizer()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCCasefoldInstance(status);
    if (U_FAILURE(status) || !normalizer)
        throw std::runtime_error("ICU has no NFKC case-folding data");
    return *normalizer;
}

bool IsCjk(UChar32 c)
{
    UErrorCode status = U_ZERO_ERROR;
    switch (uscript_getScript(c, &status)) {
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_HANGUL: return true;
    default: return u_hasBinaryProperty(c, UCHAR_IDEOGRAPHIC);
    }
}

// A symbol beyond ASCII (©, ∑, €, ☂) is a token of its own, since it is what a writer chose to
// put there; ASCII's symbols (+ ^ $ |) separate words, as they always have in this index.
bool IsSymbol(UChar32 c)
{
    return c >= 0x80 && (U_GET_GC_MASK(c) & U_GC_S_MASK) != 0;
}

bool IsWordPart(UChar32 c)
{
    return u_isalnum(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}

// The CJK Unified Ideographs: most of any Chinese text. Each is its own token, and NFKC with case
// folding leaves each as it is (the compatibility ideographs, which it changes, lie elsewhere).
bool IsCommonHan(UChar32 c)
{
    return c >= 0x4E00 && c <= 0x9FFF;
}

bool IsRegionalIndicator(UChar32 c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

bool IsPictograph(UChar32 c)
{
    return u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC);
}

bool IsSkinTone(UChar32 c)
{
    return u_hasBinaryProperty(c, UCHAR_EMOJI_MODIFIER);
}

bool IsPresentationSelector(UChar32 c)
{
    return c == 0xFE0E || c == 0xFE0F;
}

bool IsTag(UChar32 c)
{
    return c >= 0xE0020 && c <= 0xE007F;
}

constexpr UChar32 kZeroWidthJoiner = 0x200D;

// ① ⑵ Ⓐ ㉑: a number or letter in a circle or brackets is a list's mark, folded to what it
// encloses and kept apart from its neighbours, so that ①② are two marks and not the number 12.
bool IsEnclosedMark(UChar32 c)
{
    switch (ublock_getCode(c)) {
    case UBLOCK_ENCLOSED_ALPHANUMERICS:
    case UBLOCK_ENCLOSED_ALPHANUMERIC_SUPPLEMENT:
    case UBLOCK_ENCLOSED_CJK_LETTERS_AND_MONTHS:
    case UBLOCK_DINGBATS: return true;
    default: return false;
    }
}

// An emoji as the reader sees one: a pictograph with what joins it to others (the family
// 👨‍👩‍👧, the flag of Scotland's tags), or a flag of two regional indicators. NFKC with case
// folding would drop the joiners, making the family three people, so such a sequence is read
// from the text as it stands. Its token leaves out the text-or-picture selectors, which only
// say how to draw it, and its skin tones, each of which is a token of its own after it: a search
// for 👍 finds every 👍, one for 👍🏽 that one alone.
struct EmojiSequence {
    std::string token;
    std::vector<std::pair<int, int>> skinTones;  // byte ranges in the text
    int end = 0;
};

class EmojiReader {
public:
    EmojiReader(const uint8_t* bytes, int length) : m_bytes(bytes), m_length(length) {}

    static bool Starts(UChar32 c) { return IsRegionalIndicator(c) || IsPictograph(c); }

    EmojiSequence Read(int start)
    {
        EmojiSequence sequence;
        int offset = start;
        UChar32 first = Next(offset);
        Append(sequence.token, first);
        if (IsRegionalIndicator(first)) {
            int after = offset;
            if (after < m_length && IsRegionalIndicator(Next(after))) {
                Append(sequence.token, Peek(offset));
                offset = after;
            }
            sequence.end = offset;
            return sequence;
        }
        while (offset < m_length) {
            int after = offset;
            const UChar32 c = Next(after);
            if (IsSkinTone(c)) {
                sequence.skinTones.emplace_back(offset, after);
            } else if (IsTag(c)) {
                Append(sequence.token, c);
            } else if (c == kZeroWidthJoiner && after < m_length && IsPictograph(Peek(after))) {
                Append(sequence.token, c);
                Append(sequence.token, Next(after));
            } else if (!IsPresentationSelector(c)) {
                break;
            }
            offset = after;
        }
        sequence.end = offset;
        return sequence;
    }

private:
    UChar32 Next(int& offset) const
    {
        UChar32 c = 0;
        U8_NEXT(m_bytes, offset, m_length, c);  // NOLINT(bugprone-inc-dec-in-conditions): ICU's own macro
        return c;
    }

    UChar32 Peek(int offset) const { return Next(offset); }

    static void Append(std::string& text, UChar32 c)
    {
        char bytes[U8_MAX_LENGTH];
        int length = 0;
        UBool error = false;
        U8_APPEND(bytes, length, U8_MAX_LENGTH, c, error);
        if (!error)
            text.append(bytes, static_cast<std::size_t>(length));
    }

    const uint8_t* m_bytes;
    int m_length;
};

// Builds tokens from the normalised characters of the text, each character carrying the byte
// range of the original text it came from, and hands each to the visitor as it is complete.
class TokenBuilder {
public:
    explicit TokenBuilder(const SearchTokenVisitor& visit) : m_visit(visit) {}

    void Add(UChar32 c, int start, int end)
    {
        if (IsCjk(c)) {
            char bytes[U8_MAX_LENGTH];
            const std::size_t length = Utf8(bytes, c);
            AddAlone(std::string_view(bytes, length), start, end);
        } else if (IsSymbol(c)) {
            char bytes[U8_MAX_LENGTH];
            AddAlone(std::string_view(bytes, Utf8(bytes, c)), start, end);
        } else if (IsWordPart(c)) {
            AddToWord(c, start, end);
        } else {
            EndWord();
        }
    }

    // A character of a word, or one that separates: ASCII is its own normal form but for capitals.
    void AddAscii(char c, int start)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            if (m_word.empty())
                m_wordStart = start;
            m_word += c;
            m_wordEnd = start + 1;
        } else {
            EndWord();
        }
    }

    // A token of one character, as normalised.
    void AddAlone(std::string_view utf8, int start, int end)
    {
        EndWord();
        Visit(utf8, start, end);
    }

    // Ends the word being built, as a separator would, without taking a character.
    void Separate() { EndWord(); }

    // False once the visitor has asked to stop.
    bool Going() const { return m_going; }

    void Finish() { EndWord(); }

private:
    static std::size_t Utf8(char (&bytes)[U8_MAX_LENGTH], UChar32 c)
    {
        int length = 0;
        UBool error = false;
        U8_APPEND(bytes, length, U8_MAX_LENGTH, c, error);
        return error ? 0 : static_cast<std::size_t>(length);
    }

    void AddToWord(UChar32 c, int start, int end)
    {
        if (m_word.empty())
            m_wordStart = start;
        char bytes[U8_MAX_LENGTH];
        m_word.append(bytes, Utf8(bytes, c));
        m_wordEnd = end;
    }

    void EndWord()
    {
        if (m_word.empty())
            return;
        Visit(m_word, m_wordStart, m_wordEnd);
        m_word.clear();
    }

    void Visit(std::string_view text, int start, int end)
    {
        if (m_going && !text.empty())
            m_going = m_visit(text, start, end);
    }

    const SearchTokenVisitor& m_visit;
    std::string m_word;
    int m_wordStart = 0;
    int m_wordEnd = 0;
    bool m_going = true;
};

}  // namespace

void VisitSearchTokens(std::string_view utf8, const SearchTokenVisitor& visit)
{
    static const icu::Normalizer2& normalizer = FoldingNormalizer();
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const int length = static_cast<int>(utf8.size());
    TokenBuilder builder(visit);
    // The text is normalised a segment at a time, a segment ending where the next character
    // starts anew (a base letter and its combining marks stay together), so each normalised
    // character is known to come from one byte range of the original.
    icu::UnicodeString segment;
    int segmentStart = 0;
    auto flush = [&](int segmentEnd) {
        if (segment.isEmpty())
            return;
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString folded = normalizer.normalize(segment, status);
        if (U_SUCCESS(status)) {
            for (int32_t i = 0; i < folded.length(); i = folded.moveIndex32(i, 1))
                builder.Add(folded.char32At(i), segmentStart, segmentEnd);
        }
        segment.remove();
    };
    int offset = 0;
    while (offset < length && builder.Going()) {
        const int start = offset;
        // ASCII followed by ASCII (or nothing) cannot combine with what follows: alone, as is.
        if (bytes[start] < 0x80 && (start + 1 == length || bytes[start + 1] < 0x80)) {
            flush(start);
            builder.AddAscii(static_cast<char>(bytes[start]), start);
            segmentStart = offset = start + 1;
            continue;
        }
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);  // NOLINT(bugprone-inc-dec-in-conditions): ICU's own macro
        if (c < 0) {
            // A byte that is not UTF-8 separates like a space.
            flush(start);
            builder.Add(U' ', start, offset);
            segmentStart = offset;
            continue;
        }
        if (EmojiReader::Starts(c) && normalizer.isInert(c)) {
            // Emoji that normalisation would change (™ is "tm") go the way of other text.
            flush(start);
            const EmojiSequence emoji = EmojiReader(bytes, length).Read(start);
            builder.AddAlone(emoji.token, start, emoji.end);
            for (const auto& [toneStart, toneEnd] : emoji.skinTones)
                builder.AddAlone(
                    utf8.substr(static_cast<std::size_t>(toneStart), static_cast<std::size_t>(toneEnd - toneStart)),
                    toneStart, toneEnd);
            segmentStart = offset = emoji.end;
            continue;
        }
        if (IsCommonHan(c)) {
            flush(start);
            builder.AddAlone(utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - start)),
                             start, offset);
            segmentStart = offset;
            continue;
        }
        if (IsEnclosedMark(c) && !normalizer.isInert(c)) {
            flush(start);
            builder.Separate();
            segment.append(c);
            segmentStart = start;
            flush(offset);
            builder.Separate();
            segmentStart = offset;
            continue;
        }
        if (normalizer.isInert(c)) {
            // Characters that normalisation leaves as they are, alone.
            flush(start);
            builder.Add(c, start, offset);
            segmentStart = offset;
            continue;
        }
        if (normalizer.hasBoundaryBefore(c)) {
            flush(start);
            segmentStart = start;
        }
        segment.append(c);
    }
    flush(length);
    builder.Finish();
}

std::vector<SearchToken> TokenizeSearchText(std::string_view utf8)
{
    std::vector<SearchToken> tokens;
    VisitSearchTokens(utf8, [&](std::string_view text, int start, int end) {
        tokens.push_back({std::string(text), start, end});
        return true;
    });
    return tokens;
}

namespace {

// FTS5 hands the tokenizer a text and a callback; every token goes to the callback with its
// byte range. The tokenizer keeps no state, so one object serves every table.
struct Fts5Words {
    static int Create(void*, const char**, int, Fts5Tokenizer** out)
    {
        static int instance = 0;
        *out = reinterpret_cast<Fts5Tokenizer*>(&instance);
        return SQLITE_OK;
    }

    static void Delete(Fts5Tokenizer*) {}

    static int Tokenize(Fts5Tokenizer*, void* context, int flags, const char* text, int length,
                        int (*token)(void*, int, const char*, int, int, int))
    {
        try {
            int rc = SQLITE_OK;
            SearchPairs pairs(
                (flags & FTS5_TOKENIZE_QUERY) != 0 ? SearchPairs::Mode::query : SearchPairs::Mode::document,
                [&](std::string_view t, bool colocated, int start, int end) {
                    rc = token(context, colocated ? FTS5_TOKEN_COLOCATED : 0, t.data(), static_cast<int>(t.size()),
                               start, end);
                    return rc == SQLITE_OK;
                });
            VisitSearchTokens(std::string_view(text, static_cast<size_t>(length)),
                              [&pairs](std::string_view t, int start, int end) { return pairs.Add(t, start, end); });
            if (rc == SQLITE_OK)
                pairs.Finish();
            return rc;
        } catch (const std::bad_alloc&) {
            return SQLITE_NOMEM;
        } catch (const std::exception&) {
            return SQLITE_ERROR;
        }
    }
};

fts5_api* Fts5Api(sqlite3* db)
{
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) != SQLITE_OK)
        throw library::SqliteError(sqlite3_extended_errcode(db),
                                   std::string("this SQLite has no FTS5: ") + sqlite3_errmsg(db));
    sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (!api)
        throw library::SqliteError(SQLITE_ERROR, "this SQLite has no FTS5");
    return api;
}

}  // namespace

void RegisterSearchTokenizer(sqlite3* db)
{
    static fts5_tokenizer tokenizer = {Fts5Words::Create, Fts5Words::Delete, Fts5Words::Tokenize};
    fts5_api* api = Fts5Api(db);
    const int rc = api->xCreateTokenizer(api, kSearchTokenizerName, nullptr, &tokenizer, nullptr);
    if (rc != SQLITE_OK)
        throw library::SqliteError(rc, "cannot register the search tokenizer");
}

}  // namespace workstation::search
