/*
 * Gives a connection the search tokenizer and an SQL function that tests two texts against a typed
 * query, row by row. Registration runs once per connection, before any statement that names
 * either. On each call the function fetches the parsed query from SQLite's auxiliary data, parsing
 * it if none is kept, then matches both texts against it.
 */
#include "workstation/search/SqliteSearchFunctions.h"

#include "workstation/library/sqlite/Sqlite.h"
#include "workstation/search/SearchQuery.h"
#include "workstation/search/SearchTokenizer.h"

#include <sqlite3.h>

#include <cstddef>
#include <exception>
#include <new>
#include <string_view>

namespace workstation::search {

namespace {

std::string_view TextArgument(sqlite3_value* value)
{
    // The text is asked for before its length: the first call may convert the value to UTF-8, and
    // the byte count must be that of the converted text. SQL NULL becomes an empty view.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(value))) : std::string_view();
}

void DeleteQuery(void* query)
{
    delete static_cast<SearchQuery*>(query);
}

// The typed query is parsed once per statement: SQLite keeps it with the constant argument.
const SearchQuery* ParsedQuery(sqlite3_context* context, sqlite3_value* typed)
{
    if (const auto* kept = static_cast<const SearchQuery*>(sqlite3_get_auxdata(context, 0)))
        return kept;
    auto* query = new SearchQuery(ParseSearchQuery(TextArgument(typed)));
    sqlite3_set_auxdata(context, 0, query, DeleteQuery);
    // Read back rather than returning query: SQLite owns it now and may already have deleted it,
    // as when memory runs out, which gives null here.
    return static_cast<const SearchQuery*>(sqlite3_get_auxdata(context, 0));
}

void SearchHolds(sqlite3_context* context, int, sqlite3_value** arguments)
{
    // No exception may pass through SQLite's C frames, so each becomes an SQL error.
    try {
        const SearchQuery* query = ParsedQuery(context, arguments[0]);
        if (!query) {
            sqlite3_result_error_nomem(context);
            return;
        }
        const std::string_view texts[] = {TextArgument(arguments[1]), TextArgument(arguments[2])};
        sqlite3_result_int(context, !query->IsEmpty() && HoldsEveryPhrase(texts, *query));
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(context);
    } catch (const std::exception& error) {
        sqlite3_result_error(context, error.what(), -1);
    }
}

}  // namespace

void RegisterSearchFunctions(library::SqliteDb& db)
{
    RegisterSearchTokenizer(db.Handle());
    const int rc = sqlite3_create_function_v2(db.Handle(), "tg_search_holds", 3,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                              SearchHolds, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw library::SqliteError(rc, "cannot register the search function");
}

}  // namespace workstation::search
