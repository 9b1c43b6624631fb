/*
 * Reads tab-separated marker rows. This code only splits lines into fields; MarkerRowReader takes
 * the rows one by one and gives the result through Finish.
 */
#include "workstation/exchange/ExchangeLog.h"

#include "workstation/exchange/ExchangeReaders.h"
#include "workstation/exchange/ExchangeText.h"
#include "workstation/exchange/MarkerTable.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace workstation::exchange {

Imported ReadTsv(const ClipLog& clip, std::string_view file)
{
    std::string error;
    const std::string_view text = TextBody(file, error);
    if (!error.empty())
        return {{}, {}, error};
    MarkerRowReader reader(clip);
    MarkerRow marker;
    int line = 0;
    for (std::string_view row : Lines(text)) {
        // Empty lines are counted as well, so that marker.line matches the file.
        ++line;
        if (row.empty())
            continue;
        marker.line = line;
        marker.fields.clear();
        std::size_t start = 0;
        while (true) {
            const std::size_t tab = row.find('\t', start);
            // In the last field tab is npos, and substr cuts the oversized length to what is left.
            // "a", two tabs and "b" give three fields, the middle one empty.
            marker.fields.emplace_back(row.substr(start, tab - start));
            if (tab == std::string_view::npos)
                break;
            start = tab + 1;
        }
        if (!reader.Take(marker))
            break;
    }
    return reader.Finish();
}

}  // namespace workstation::exchange
