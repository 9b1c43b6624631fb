/*
 * Turns a clip's log into comma-separated text, a header row and then one row per entry, with the
 * columns taken from MarkerHeader and MarkerFields and the quoting done by AppendField.
 */
#include "workstation/exchange/ExchangeLog.h"

#include "workstation/exchange/ExchangeWriters.h"
#include "workstation/exchange/MarkerTable.h"

#include <cstddef>
#include <string>
#include <vector>

namespace workstation::exchange {

namespace {

// Quotes only a field that holds a comma, a quote or a line break, and doubles the quotes inside:
// say "hi" becomes "say ""hi""".
void AppendField(std::string& text, const std::string& field)
{
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        text += field;
        return;
    }
    text += '"';
    for (const char c : field) {
        if (c == '"')
            text += '"';
        text += c;
    }
    text += '"';
}

}  // namespace

Exported WriteCsv(const ClipLog& clip, bool byteOrderMark)
{
    Exported result;
    std::string& text = result.text;
    text.reserve(clip.entries.size() * 80 + 64);
    if (byteOrderMark)
        text += "\xEF\xBB\xBF";
    auto appendRow = [&](const std::vector<std::string>& fields) {
        for (std::size_t k = 0; k < fields.size(); ++k) {
            if (k > 0)
                text += ',';
            AppendField(text, fields[k]);
        }
        text += "\r\n";
    };
    appendRow(MarkerHeader(clip));
    int number = 0;
    for (const Entry& entry : clip.entries)
        appendRow(MarkerFields(clip, entry, ++number, result.losses));
    return result;
}

}  // namespace workstation::exchange
