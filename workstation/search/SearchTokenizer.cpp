#include "workstation/search/SearchTokenizer.h"

#include "workstation/library/Sqlite.h"

#include <sqlite3.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <new>

namespace workstation {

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
    case USCRIPT_HANGUL:
        return true;
    default:
        return u_hasBinaryProperty(c, UCHAR_IDEOGRAPHIC);
    }
}

bool IsWordPart(UChar32 c)
{
    return u_isalnum(c) || (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}

// Builds tokens from the normalised characters of the text, each character carrying the byte
// range of the original text it came from.
class TokenBuilder {
public:
    void Add(UChar32 c, int start, int end)
    {
        if (IsCjk(c)) {
            EndWord();
            std::string text;
            AppendUtf8(text, c);
            m_tokens.push_back({std::move(text), start, end});
        } else if (IsWordPart(c)) {
            if (m_word.text.empty())
                m_word.start = start;
            AppendUtf8(m_word.text, c);
            m_word.end = end;
        } else {
            EndWord();
        }
    }

    std::vector<SearchToken> Finish()
    {
        EndWord();
        return std::move(m_tokens);
    }

private:
    static void AppendUtf8(std::string& text, UChar32 c)
    {
        char bytes[U8_MAX_LENGTH];
        int length = 0;
        UBool error = false;
        U8_APPEND(bytes, length, U8_MAX_LENGTH, c, error);
        if (!error)
            text.append(bytes, static_cast<size_t>(length));
    }

    void EndWord()
    {
        if (!m_word.text.empty())
            m_tokens.push_back(std::move(m_word));
        m_word = {};
    }

    std::vector<SearchToken> m_tokens;
    SearchToken m_word;
};

}  // namespace

std::vector<SearchToken> TokenizeSearchText(std::string_view utf8)
{
    const icu::Normalizer2& normalizer = FoldingNormalizer();
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const int length = static_cast<int>(utf8.size());
    TokenBuilder builder;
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
    while (offset < length) {
        const int start = offset;
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0) {
            // A byte that is not UTF-8 separates like a space.
            flush(start);
            builder.Add(U' ', start, offset);
            segmentStart = offset;
            continue;
        }
        if (normalizer.isInert(c)) {
            // Most Chinese text: characters that normalisation leaves as they are, alone.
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
    return builder.Finish();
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

    static int Tokenize(Fts5Tokenizer*, void* context, int, const char* text, int length,
                        int (*token)(void*, int, const char*, int, int, int))
    {
        try {
            for (const SearchToken& t : TokenizeSearchText(std::string_view(text, static_cast<size_t>(length)))) {
                const int rc = token(context, 0, t.text.data(), static_cast<int>(t.text.size()), t.start, t.end);
                if (rc != SQLITE_OK)
                    return rc;
            }
            return SQLITE_OK;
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
        throw SqliteError(sqlite3_extended_errcode(db), std::string("this SQLite has no FTS5: ") + sqlite3_errmsg(db));
    sqlite3_bind_pointer(statement, 1, &api, "fts5_api_ptr", nullptr);
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (!api)
        throw SqliteError(SQLITE_ERROR, "this SQLite has no FTS5");
    return api;
}

}  // namespace

void RegisterSearchTokenizer(sqlite3* db)
{
    static fts5_tokenizer tokenizer = {Fts5Words::Create, Fts5Words::Delete, Fts5Words::Tokenize};
    fts5_api* api = Fts5Api(db);
    const int rc = api->xCreateTokenizer(api, kSearchTokenizerName, nullptr, &tokenizer, nullptr);
    if (rc != SQLITE_OK)
        throw SqliteError(rc, "cannot register the search tokenizer");
}

}  // namespace workstation
