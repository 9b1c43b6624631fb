/*
 * Writes a clip's log as tab-separated text: a header row, then a row for each entry. The columns
 * come from MarkerHeader and MarkerFields, and the losses met on the way go into the same result.
 */
#include "workstation/exchange/ExchangeLog.h"

#include "workstation/exchange/ExchangeText.h"
#include "workstation/exchange/ExchangeWriters.h"
#include "workstation/exchange/MarkerTable.h"

#include <cstddef>
#include <string>
#include <vector>

namespace workstation::exchange {

Exported WriteTsv(const ClipLog& clip, bool byteOrderMark)
{
    Exported result;
    std::string& text = result.text;
    text.reserve(clip.entries.size() * 80 + 64);
    // The mark must be the first bytes of the text, so it goes in before the header.
    if (byteOrderMark)
        text += "\xEF\xBB\xBF";
    auto appendRow = [&](const std::vector<std::string>& fields) {
        for (std::size_t k = 0; k < fields.size(); ++k) {
            if (k > 0)
                text += '\t';
            text += fields[k];
        }
        text += '\n';
    };
    appendRow(MarkerHeader(clip));
    int number = 0;
    for (const Entry& entry : clip.entries) {
        ++number;
        // The first two fields must be the soundbite and the log note: they are picked by index
        // below and reported under those names.
        std::vector<std::string> fields = MarkerFields(clip, entry, number, result.losses);
        // A field holds neither the column separator nor the row end.
        fields[0] = OneLine(fields[0], true, number, "soundbite", result.losses);
        fields[1] = OneLine(fields[1], true, number, "log note", result.losses);
        appendRow(fields);
    }
    return result;
}

}  // namespace workstation::exchange
