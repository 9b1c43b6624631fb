#include "workstation/exchange/ExchangeReaders.h"
#include "workstation/exchange/MarkerTable.h"

namespace workstation::exchange {

Imported ReadTsv(const ClipLog& clip, std::string_view file)
{
    std::string error;
    const std::string_view text = TextBody(file, error);
    if (!error.empty())
        return {{}, {}, error};
    std::vector<MarkerRow> rows;
    int line = 0;
    for (std::string_view row : Lines(text)) {
        ++line;
        if (row.empty())
            continue;
        MarkerRow marker;
        marker.line = line;
        std::size_t start = 0;
        while (true) {
            const std::size_t tab = row.find('\t', start);
            marker.fields.emplace_back(row.substr(start, tab - start));
            if (tab == std::string_view::npos)
                break;
            start = tab + 1;
        }
        rows.push_back(std::move(marker));
    }
    return ReadMarkerRows(clip, rows);
}

}  // namespace workstation::exchange
