#pragma once
// The marker list as editors import it, one row an entry: name (the soundbite), description
// (the log note), in, out and duration as timecode labels. The tab-separated and the CSV files
// differ only in how a row is written and split.

#include "workstation/exchange/ExchangeLog.h"
#include "workstation/exchange/ExchangeText.h"

#include <string>
#include <vector>

namespace workstation::exchange {

struct MarkerRow {
    std::vector<std::string> fields;
    int line = 0;
};

inline const std::vector<std::string>& MarkerHeader()
{
    static const std::vector<std::string> header = {"Name", "Description", "In", "Out",
                                                    "Duration"};
    return header;
}

// The five fields of an entry, texts as given; a negative duration is reported and written as 0.
std::vector<std::string> MarkerFields(const ClipLog& clip, const Entry& entry, int number,
                                      std::vector<Loss>& losses);

// The entries of the rows; the first row is taken as the header when it names an In column,
// else the columns are read in the header's order. An error names the line.
Imported ReadMarkerRows(const ClipLog& clip, const std::vector<MarkerRow>& rows);

}  // namespace workstation::exchange
