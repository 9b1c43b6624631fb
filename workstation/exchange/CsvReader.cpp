/*
 * Splits comma-separated text into rows one character at a time and hands each non-empty row to a
 * MarkerRowReader, whose Finish gives the result. TextBody comes first, so the loop sees UTF-8
 * without a byte order mark. Parsing stops at a misplaced or unclosed quote, or at the first row
 * the MarkerRowReader refuses.
 */
#include "workstation/exchange/ExchangeLog.h"

#include "workstation/exchange/ExchangeReaders.h"
#include "workstation/exchange/ExchangeText.h"
#include "workstation/exchange/MarkerTable.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace workstation::exchange {

Imported ReadCsv(const ClipLog& clip, std::string_view file)
{
    std::string error;
    const std::string_view text = TextBody(file, error);
    if (!error.empty())
        return {{}, {}, error};
    MarkerRowReader reader(clip);
    bool taken = true;
    MarkerRow row;
    std::string field;
    int line = 1;
    row.line = 1;
    bool quoted = false, fieldStarted = false;
    // A line without characters gives no row, while a lone "" gives one empty field and "a," gives
    // two fields.
    auto endRow = [&] {
        if (fieldStarted || !row.fields.empty()) {
            row.fields.push_back(std::move(field));
            taken = taken && reader.Take(row);
        }
        row.fields.clear();
        // The caller has already raised line, so this is where the next row starts, even after
        // line breaks inside quotes.
        row.line = line;
        field.clear();
        fieldStarted = false;
    };
    int quoteLine = 0;
    for (std::size_t i = 0; i < text.size() && taken; ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                if (c == '\n')
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == '"' && !fieldStarted) {
            quoted = fieldStarted = true;
            quoteLine = line;
        } else if (c == ',') {
            row.fields.push_back(std::move(field));
            field.clear();
            fieldStarted = false;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            ++line;
            endRow();
        } else if (c == '"') {
            return {{}, {}, "line " + std::to_string(line) + ": a quote inside a field that does not start with one"};
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted && taken)
        return {{}, {}, "line " + std::to_string(quoteLine) + ": the quoted field that starts here is not closed"};
    // The last row may lack a line break; after one, nothing is pending and this adds no row.
    if (taken)
        endRow();
    return reader.Finish();
}

}  // namespace workstation::exchange
