#pragma once
// The marker list as editors import it, one row an entry: name (the soundbite), description
// (the log note), in, out and duration as timecode labels. The tab-separated and the CSV files
// differ only in how a row is written and split.

#include "workstation/exchange/ExchangeLog.h"
#include "workstation/exchange/ExchangeText.h"
#include "workstation/exchange/FrameRate.h"

#include <optional>

#include <string>
#include <vector>

namespace workstation::exchange {

struct MarkerRow {
    std::vector<std::string> fields;
    int line = 0;
};

inline const std::vector<std::string>& MarkerHeader()
{
    static const std::vector<std::string> header = {"Name", "Description", "In", "Out", "Duration"};
    return header;
}

// The five fields of an entry, texts as given; a negative duration is reported and written as 0.
std::vector<std::string> MarkerFields(const ClipLog& clip, const Entry& entry, int number, std::vector<Loss>& losses);

// The entries of the rows, taken one row at a time as the file is split; the first row is taken
// as the header when it names an In column, else the columns are read in the header's order.
class MarkerRowReader {
public:
    explicit MarkerRowReader(const ClipLog& clip);

    // false when the row is malformed; Finish then gives the error, naming the line.
    bool Take(const MarkerRow& row);
    Imported Finish();

private:
    const ClipLog& m_clip;
    std::optional<FrameRate> m_rate;
    std::vector<int> m_columns = {0, 1, 2, 3, 4};
    bool m_first = true;
    std::vector<FoundEntry> m_found;
    std::vector<Loss> m_losses;
    std::string m_error;
};

}  // namespace workstation::exchange
